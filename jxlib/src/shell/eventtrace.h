// The trace of the events handed to the game, one line per event:
//
//   <ms since launch, 3 decimals> type=<type> code=<code> x=<x> y=<y> mod=<modifiers>
//     followed, for touches, by " touch=<id>,<phase>,<x>,<y>,<time>" per touch
//     and, for URL events, by " text=<url>"
//
// The shell formats the lines; the host that keeps a trace writes them.
#pragma once

#include <cstdint>

#include "core/event.h"
#include "base/str.h"

namespace CV52 {

// One trace line (without the newline) for an event at `nsSinceLaunch`.
str jxFormatTraceLine(int64_t nsSinceLaunch, const TEvent& event);

}  // namespace CV52
