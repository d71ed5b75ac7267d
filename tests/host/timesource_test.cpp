#include "host/timesource.h"

#include <gtest/gtest.h>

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
