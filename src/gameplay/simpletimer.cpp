/*
 * Stamps the platform clock; after Reset, a Tick with mDuration 0 is true at once.
 */
#include "gameplay/simpletimer.h"

#include "gameplay/lookups.h"

void TSimpleTimer::Reset() { mStartTime = static_cast<int32_t>(PlatformTime()); }

bool TSimpleTimer::Tick() {
  mLastTickTime = static_cast<int32_t>(PlatformTime());
  return Elapsed(mStartTime, mLastTickTime) >= mDuration;
}
