// The five routines the game hands the engine at start-up, and the command
// line they start with.
#pragma once

#include "base/str.h"

namespace CV52 {

class TEvent;

struct GameRoutines {
  str commandLine;                          // the arguments joined by single blanks
  bool (*init)(const char* commandLine) = nullptr;  // false asks for termination
  bool (*event)(const TEvent& event) = nullptr;
  void (*draw)() = nullptr;
  void (*update)(float seconds) = nullptr;
  void (*shutdown)() = nullptr;
  bool flag = false;  // stored, never read
};

extern GameRoutines gGameRoutines;

}  // namespace CV52
