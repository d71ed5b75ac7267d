// The desktop back end: an SDL2 window at the device's landscape pixel size
// with an OpenGL ES 1.1 context (Mesa through EGL), real time, input as
// host/desktopinput.h says. A scenario script, when given, is played at real
// time by posting the matching window-system events (fingers, text, keys,
// focus, window close), raising SIGTERM for "terminate" and SIGUSR1 for
// "memory-warning", so a script exercises the same paths a person does.
// Screenshots are read from the frame being presented.
#pragma once

#include <memory>

#include "host/hostapp.h"

namespace CV52 {

std::unique_ptr<THostApp> jxMakeDesktopApp();

}  // namespace CV52
