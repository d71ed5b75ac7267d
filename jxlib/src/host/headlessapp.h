// The headless back end: an EGL pbuffer at the device's landscape pixel
// size, the manual clock, and a scenario script. The run fires the run
// loop's performs and the script's actions in time order, stepping the clock
// straight to the next one (performs due at a moment fire before the
// script's actions at that moment), and terminates after the script's last
// action. Every event handed to the game becomes one trace line:
//
//   <ms since launch, 3 decimals> type=<type> code=<code> x=<x> y=<y> mod=<modifiers>
//     followed, for touches, by " touch=<id>,<phase>,<x>,<y>,<time>" per touch
//     and, for URL events, by " text=<url>"
//
// Without a script the run lasts kDefaultHeadlessRunMs and then terminates.
// The host's own clock starts at 0, so a run depends on nothing but its
// script (when nothing read the engine's clock before the host started).
#pragma once

#include <memory>

#include "host/hostapp.h"

namespace CV52 {

std::unique_ptr<THostApp> jxMakeHeadlessApp();

// How long a run without a script lasts.
inline constexpr int64_t kDefaultHeadlessRunMs = 1000;

// One trace line (without the newline) for an event at `nsSinceLaunch`.
str jxFormatTraceLine(int64_t nsSinceLaunch, const TEvent& event);

}  // namespace CV52
