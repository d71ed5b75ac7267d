#include "host/timesource.h"

#include <gtest/gtest.h>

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
