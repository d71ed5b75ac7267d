#include "host/timesource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

using namespace CV52;

TEST(TimeSource, ManualScopeReplacesAndRestores) {
  const int64_t realBefore = jxTimeSource().NowNs();
  {
    TManualTimeScope manual(1000);
    EXPECT_TRUE(jxTimeSource().IsManual());
    EXPECT_EQ(jxGetTimeMs(), 1000u);
    manual.AdvanceMs(250);
    EXPECT_EQ(jxGetTimeMs(), 1250u);
    EXPECT_DOUBLE_EQ(jxGetTimeSeconds(), 1.25);
    // The millisecond count is 32 bits and wraps.
    manual.SetMs((int64_t{1} << 32) + 5);
    EXPECT_EQ(jxGetTimeMs(), 5u);
  }
  EXPECT_FALSE(jxTimeSource().IsManual());
  EXPECT_GE(jxTimeSource().NowNs(), realBefore);
}

// Dates come from the same source: a manual clock's wall time starts at the
// real date and moves only with it, and a test can pin it.
TEST(TimeSource, WallClockFollowsTheSource) {
  const int64_t realWall = TRealTimeSource().WallNs() / 1000000000;
  TManualTimeScope manual(0);
  const int64_t start = jxGetWallSeconds();
  EXPECT_LE(std::abs(start - realWall), 5);
  manual.AdvanceMs(90000);
  EXPECT_EQ(jxGetWallSeconds(), start + 90);
  manual.SetWallSeconds(1700000000);
  EXPECT_EQ(jxGetWallSeconds(), 1700000000);
  manual.AdvanceMs(1500);
  EXPECT_EQ(jxGetWallSeconds(), 1700000001);
  EXPECT_EQ(jxTimeSource().WallNs(), 1700000001500000000);
  // Before 1970, whole seconds round down.
  manual.Source().SetWallNs(-1);
  EXPECT_EQ(jxGetWallSeconds(), -1);
}

namespace {

int64_t TimeSourceTestCpuReader() { return 42; }

}  // namespace

// The thread's processor time moves with the work the thread does, not with
// the game's clock: a manual source stepping ten seconds leaves it alone, so
// a headless run bounds its scripts as a real one does. A test may put its
// own reader in place; null brings the machine's back.
TEST(TimeSource, ThreadProcessorTimeMovesWithWorkNotWithTheGamesClock) {
  const int64_t start = jxGetThreadCpuNs();
  EXPECT_GT(start, 0);
  volatile uint64_t sink = 0;
  int64_t now = start;
  // The clock's grain is far finer than this loop's bound.
  for (uint64_t i = 0; i < 4000000000u && now == start; ++i) {
    sink = sink + i * i;
    if (i % 4096 == 0) now = jxGetThreadCpuNs();
  }
  EXPECT_GT(now, start) << "no processor time counted";
  {
    TManualTimeScope manual(0);
    const int64_t before = jxGetThreadCpuNs();
    manual.AdvanceMs(10000);
    EXPECT_LT(jxGetThreadCpuNs() - before, int64_t{10000000000});
  }
  jxSetThreadCpuReader(&TimeSourceTestCpuReader);
  EXPECT_EQ(jxGetThreadCpuNs(), 42);
  jxSetThreadCpuReader(nullptr);
  EXPECT_GE(jxGetThreadCpuNs(), now);
}
