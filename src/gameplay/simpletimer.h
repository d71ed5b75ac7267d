// A stopwatch on the platform's millisecond clock for the screens that wait
// in steps: Reset starts it, Tick answers whether the duration has passed
// since then. Its three times are int32 milliseconds of the uint32 clock;
// differences are taken in unsigned 32-bit arithmetic and then read as
// signed, so a clock that wraps between the two readings still counts
// forward and nothing overflows.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

class TSimpleTimer {
 public:
  // Start = now.
  void Reset();
  // Last tick = now; true when now - start >= duration.
  bool Tick();
  // The time elapsed from `from` to `to`, both readings of the uint32 clock.
  static int32_t Elapsed(int32_t from, int32_t to) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
  }

  int32_t mStartTime = 0;
  int32_t mLastTickTime = 0;
  int32_t mDuration = 0;
};
