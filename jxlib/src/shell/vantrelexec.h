// The entry through which the game hands the engine its five lifecycle
// routines and the platform's application loop starts.
#pragma once

#include "core/gameroutines.h"

namespace CV52 {

class TEvent;

// Stores the routines and the command line and runs the application until
// it ends; answers the process's exit status. Does not return while the
// application runs.
int VantrelExec(int argc, char** argv, bool (*init)(const char* commandLine), bool (*event)(const TEvent& event),
                void (*draw)(), void (*update)(float seconds), void (*shutdown)(), bool flag);

}  // namespace CV52
