/*
 * Builds the line from a fixed head, then one group per touch, then the text if there is any.
 */
#include "shell/eventtrace.h"

namespace CV52 {

str jxFormatTraceLine(int64_t nsSinceLaunch, const TEvent& event) {
  // Integer division cuts off and does not round: 1234567 ns gives 1234 us, shown as 1 ms and 234
  // thousandths.
  const int64_t us = nsSinceLaunch / 1000;
  str line = str::getFormatted("%d.%03d type=%d code=%d x=%d y=%d mod=%u", static_cast<long long>(us / 1000),
                               static_cast<int>(us % 1000), event.type, event.code, event.x, event.y, event.modifiers);
  if (event.touches) {
    for (auto it = event.touches->GetIter(); it.HasNext();) {
      const TEvent::TTouchInfo& t = it.GetNext();
      line += str::getFormatted(" touch=%u,%d,%d,%d,%u", static_cast<uint32_t>(t.touch), static_cast<int>(t.phase), t.x,
                                t.y, t.time);
    }
  }
  if (!event.text.empty()) {
    // One event is one line.
    str text = event.text;
    text.replace("\n", "\\n", str::kAllMatches);
    line += " text=";
    line += text;
  }
  return line;
}

}  // namespace CV52
