/*
 * Resolves the values of a status block against the game data at the moment they are asked for.
 */
#include "core/metrics/gamestatevalue.h"

#include "core/metrics/gamedata.h"

namespace CV52 {

str TStatusValue::GetValue(const TGameData& data) const { return data.GetValue(mKey); }

str TElapsedTimeValue::GetValue(const TGameData& data) const {
  return str::getFormatted("%d", data.GetTimerMs(mTimer) / 1000);
}

}  // namespace CV52
