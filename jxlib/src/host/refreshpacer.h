// Paces the presenting of frames to a display's refresh rate, for the
// presenters that do not wait for the display themselves: the headless
// surface (which has no display at all) and a window whose driver ignores
// the swap interval. Presenting is what waits, as on the device, whose
// frame timer re-arms after 1 ms and is held back by the present.
//
// Two clocks, two models of the display:
// - On a manual clock the pacer is the display: it refreshes at fixed ticks,
//   one period apart from the moment the pacer was made, and a frame handed
//   over shows at the first tick after the present; the wait moves the
//   clock to that tick. So a run on the manual clock makes as many frames as
//   the device would, whatever the machine's speed, and the same run always
//   makes the same frames.
// - On the real clock the driver may already have waited for the display,
//   at a phase the pacer cannot know. A present that comes less than three
//   quarters of a period after the last one was not held back by anything:
//   it sleeps until one period after the last. A later one (the driver
//   waited, or the frame was slow) does not wait, and the next period counts
//   from it, so a slow frame is not followed by a burst of quick ones.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace CV52 {

class TManualTimeSource;

class TRefreshPacer {
 public:
  // The handheld's display, and what a display that reports no rate is
  // taken to refresh at.
  static constexpr int kDeviceRefreshHz = 60;
  static constexpr int kMaxRefreshHz = 1000;

  // On `manual` when given, else on the real clock (the process-wide time
  // source, slept on). A rate outside 1 to kMaxRefreshHz counts as
  // kDeviceRefreshHz.
  explicit TRefreshPacer(int refreshHz = kDeviceRefreshHz, TManualTimeSource* manual = nullptr);

  // A new rate (the window moved to another display); the count of periods
  // starts afresh.
  void SetRefreshRate(int refreshHz);
  int RefreshRate() const { return mRefreshHz; }

  // Called right after a frame was handed over: waits until the display
  // shows it. Answers the nanoseconds waited.
  int64_t WaitForRefresh();

  // The decision alone: when a frame handed over at `nowNs` shows (never
  // before `nowNs`), recorded as the last frame shown. WaitForRefresh is this
  // on the clock's present time, followed by the wait.
  int64_t Schedule(int64_t nowNs);

  int64_t PeriodNs() const { return TickNs(1) - mOriginNs; }

 private:
  // The time of refresh tick `k` counted from the origin.
  int64_t TickNs(int64_t k) const;

  TManualTimeSource* mManual;
  int mRefreshHz = kDeviceRefreshHz;
  int64_t mOriginNs = 0;
  int64_t mLastShownNs = 0;
  int64_t mLastTick = 0;  // manual clock: the tick the last frame showed at
  bool mShownAny = false;
};

}  // namespace CV52
