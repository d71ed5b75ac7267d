// Opening a web or mail address on the desktop: the desktop's own handler
// ("xdg-open") is started directly, without a shell, and not waited for.
//
// Only "http://" and "https://" addresses with a host and "mailto:"
// addresses with a recipient leave the program (schemes compared without
// regard to case), and only when they hold no blank or control character:
// anything else (a file, another scheme, an option-like text) could make
// the handler run another program.
//
// Main thread only.
#pragma once

#include <functional>

#include "base/str.h"

namespace CV52 {

// Answers whether the handler was started for the address. A refused address
// or a handler that cannot be started writes one log line.
bool jxOpenUrl(const str& url);

// True when jxOpenUrl would hand the address on.
bool jxIsOpenableUrl(const str& url);

// Test seam: replaces the start of the handler. It receives the program and
// the address (the whole argument list after the program name) and answers
// whether it started. An empty function restores the real start.
using TUrlLauncher = std::function<bool(const char* program, const char* url)>;
void jxSetUrlLauncher(TUrlLauncher launcher);

}  // namespace CV52
