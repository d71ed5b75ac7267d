// Presenting paced to a display's refresh: on the manual clock the pacer is
// the display and moves the clock to its next refresh; on the real clock it
// holds back only the presents that nothing held back.
#include "host/refreshpacer.h"

#include <gtest/gtest.h>

#include "host/timesource.h"

using namespace CV52;

namespace {

// Refresh tick k of a display that started at `originNs`.
int64_t Tick(int64_t originNs, int hz, int64_t k) { return originNs + k * 1000000000 / hz; }

}  // namespace

// A frame loop that re-arms 1 ms after each present, as the frame timer
// does, makes one frame per refresh, each shown exactly on its tick, with no
// drift over an hour of frames and at every rate.
TEST(RefreshPacer, ManualClockShowsEachFrameAtTheNextTick) {
  for (const int hz : {60, 50, 144, 1}) {
    TManualTimeSource clock(5000000);
    TRefreshPacer pacer(hz, &clock);
    ASSERT_EQ(pacer.RefreshRate(), hz);
    // The first present waits for the first tick after the display started.
    EXPECT_EQ(pacer.WaitForRefresh(), Tick(0, hz, 1)) << hz;
    EXPECT_EQ(clock.NowNs(), Tick(5000000, hz, 1)) << hz;
    const int64_t frames = int64_t{3600} * hz;
    bool exact = true;
    for (int64_t k = 2; k <= frames; ++k) {
      clock.AdvanceMs(1);
      const int64_t waited = pacer.WaitForRefresh();
      if (clock.NowNs() != Tick(5000000, hz, k) || waited != Tick(5000000, hz, k) - Tick(5000000, hz, k - 1) - 1000000) {
        exact = false;
        ADD_FAILURE() << hz << " Hz, frame " << k << " shown at " << clock.NowNs();
        break;
      }
    }
    EXPECT_TRUE(exact);
    EXPECT_EQ(clock.NowNs(), 5000000 + int64_t{3600} * 1000000000) << hz << " Hz: an hour of frames ends on the hour";
  }
}

// After a pause, or with time set back, a frame shows at the first tick
// after the present, never at one already past and never a period late.
TEST(RefreshPacer, ManualClockAfterAPauseOrASetBack) {
  TManualTimeSource clock(0);
  TRefreshPacer pacer(60, &clock);
  pacer.WaitForRefresh();  // tick 1
  clock.AdvanceNs(100500000);  // 117.167 ms: between ticks 7 and 8
  EXPECT_EQ(pacer.WaitForRefresh(), Tick(0, 60, 8) - 117166666);
  EXPECT_EQ(clock.NowNs(), Tick(0, 60, 8));
  // Presented exactly on a tick: that refresh has begun, so the next one.
  clock.AdvanceNs(Tick(0, 60, 9) - clock.NowNs());
  pacer.WaitForRefresh();
  EXPECT_EQ(clock.NowNs(), Tick(0, 60, 10));
  // Time set back before the display's start: the ticks count afresh from there.
  clock.SetMs(-40);
  pacer.WaitForRefresh();
  EXPECT_EQ(clock.NowNs(), Tick(-40000000, 60, 1));
  clock.SetMs(200);
  pacer.WaitForRefresh();
  EXPECT_EQ(clock.NowNs(), Tick(-40000000, 60, 15));
  // Set back behind the last frame shown, but still after the start: the
  // first tick after the present.
  clock.SetMs(5);
  pacer.WaitForRefresh();
  EXPECT_EQ(clock.NowNs(), Tick(-40000000, 60, 3));
  // A new rate starts the ticks from the moment it is set.
  pacer.SetRefreshRate(50);
  pacer.WaitForRefresh();
  EXPECT_EQ(clock.NowNs(), Tick(-40000000, 60, 3) + 20000000);
}

TEST(RefreshPacer, RatesOutsideTheRangeAreTheDevicesRate) {
  TManualTimeSource clock(0);
  for (const int hz : {0, -60, TRefreshPacer::kMaxRefreshHz + 1}) {
    TRefreshPacer pacer(hz, &clock);
    EXPECT_EQ(pacer.RefreshRate(), TRefreshPacer::kDeviceRefreshHz) << hz;
    pacer.SetRefreshRate(hz);
    EXPECT_EQ(pacer.RefreshRate(), TRefreshPacer::kDeviceRefreshHz) << hz;
  }
  TRefreshPacer fastest(TRefreshPacer::kMaxRefreshHz, &clock);
  EXPECT_EQ(fastest.PeriodNs(), 1000000);
}

// On the real clock the driver may already have waited for the display: a
// present that comes at least three quarters of a period after the last is
// shown at once and the next period counts from it; a quicker one (nothing
// held it back) is held to one period after the last.
TEST(RefreshPacer, RealClockHoldsBackOnlyPresentsNothingHeldBack) {
  TManualTimeScope scope(0);  // only read for the start; Schedule decides without waiting
  TRefreshPacer pacer(60);
  const int64_t P = pacer.PeriodNs();
  ASSERT_EQ(P, 16666666);
  const struct {
    const char* what;
    int64_t presentedNs;
    int64_t shownNs;
  } steps[] = {
      {"the first present", 1000000, 1000000},
      {"a driver that did not wait: 3 ms later", 4000000, 1000000 + P},
      {"again 2.5 ms after the last shown", 1000000 + P + 2500000, 1000000 + 2 * P},
      {"a driver that waited, a little early", 1000000 + 3 * P - 800000, 1000000 + 3 * P - 800000},
      {"a driver that waited, a little late", 1000000 + 4 * P + 500000, 1000000 + 4 * P + 500000},
      {"a slow frame: 40 ms", 1000000 + 4 * P + 40500000, 1000000 + 4 * P + 40500000},
      {"no burst after it", 1000000 + 4 * P + 41500000, 1000000 + 5 * P + 40500000},
      {"just under three quarters of a period", 1000000 + 5 * P + 40500000 + (P - P / 4) - 1,
       1000000 + 6 * P + 40500000},
      {"three quarters of a period", 1000000 + 6 * P + 40500000 + (P - P / 4), 1000000 + 6 * P + 40500000 + (P - P / 4)},
  };
  for (const auto& s : steps) EXPECT_EQ(pacer.Schedule(s.presentedNs), s.shownNs) << s.what;
}
