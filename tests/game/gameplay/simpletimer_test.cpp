// The stopwatch's arithmetic on the uint32 clock: differences taken
// unsigned and read as signed, so a reading past the wrap still counts
// forward and a start far from now never overflows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "gameplay/lookups.h"
#include "gameplay/simpletimer.h"

namespace {

TEST(SimpleTimer, ElapsedCountsAcrossTheWrapAndNeverOverflows) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t from, to, elapsed;
  } cases[] = {
      {1000, 1350, 350},
      {1350, 1000, -350},
      // 0xFFFFFF9C to 50 on the uint32 clock: 150 ms across its wrap.
      {-100, 50, 150},
      // Across the signed boundary of the int32 readings.
      {kMax - 10, kMin + 10, 21},
      // Half the clock apart reads as the farthest past.
      {0, kMin, kMin},
      {kMin, 0, kMin},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TSimpleTimer::Elapsed(c.from, c.to), c.elapsed) << c.from << " to " << c.to;
}

TEST(SimpleTimer, TickAnswersWhetherTheDurationHasPassedSinceTheStart) {
  // The platform's clock as it stands (0 without a platform); it does not
  // move during the test.
  const uint32_t now = PlatformTime();
  const auto at = [now](int32_t offset) { return static_cast<int32_t>(now + static_cast<uint32_t>(offset)); };
  TSimpleTimer timer;
  EXPECT_EQ(timer.mStartTime, 0);
  EXPECT_EQ(timer.mLastTickTime, 0);
  EXPECT_EQ(timer.mDuration, 0);
  const struct {
    int32_t start, duration;
    bool due;
  } cases[] = {
      {-350, 350, true},
      {-349, 350, false},
      {-100, 350, false},
      {0, 0, true},
      // A start half the clock away is far in the past, not due: read as
      // signed, the difference is the most negative number.
      {std::numeric_limits<int32_t>::min(), 0, false},
  };
  for (const auto& c : cases) {
    timer.mStartTime = at(c.start);
    timer.mDuration = c.duration;
    timer.mLastTickTime = 77;
    EXPECT_EQ(timer.Tick(), c.due) << c.start << " / " << c.duration;
    EXPECT_EQ(timer.mLastTickTime, at(0));
  }
  timer.mStartTime = at(5);
  timer.Reset();
  EXPECT_EQ(timer.mStartTime, at(0));
}

}  // namespace
