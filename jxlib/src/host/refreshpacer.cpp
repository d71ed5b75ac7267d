#include "host/refreshpacer.h"

#include <cstdint>

#include "host/thread.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

int64_t NowNs(const TManualTimeSource* manual) { return manual ? manual->NowNs() : jxTimeSource().NowNs(); }

}  // namespace

TRefreshPacer::TRefreshPacer(int refreshHz, TManualTimeSource* manual) : mManual(manual) {
  SetRefreshRate(refreshHz);
}

void TRefreshPacer::SetRefreshRate(int refreshHz) {
  mRefreshHz = refreshHz >= 1 && refreshHz <= kMaxRefreshHz ? refreshHz : kDeviceRefreshHz;
  mOriginNs = NowNs(mManual);
  mLastShownNs = mOriginNs;
  mLastTick = 0;
  mShownAny = false;
}

int64_t TRefreshPacer::TickNs(int64_t k) const {
  // Exact to the nanosecond however far the count has gone: the period of
  // most rates is no whole number of nanoseconds.
  constexpr int64_t kPlainTicks = INT64_MAX / 1000000000;  // 292 years of nanoseconds
  if (k >= 0 && k <= kPlainTicks) return mOriginNs + k * 1000000000 / mRefreshHz;
  return mOriginNs + static_cast<int64_t>(static_cast<__int128>(k) * 1000000000 / mRefreshHz);
}

int64_t TRefreshPacer::Schedule(int64_t nowNs) {
  int64_t shown = nowNs;
  if (mManual) {
    // The first tick after now. Frames come one a tick, so the tick after
    // the last one shown is nearly always it; after a pause the count is
    // found from the rate.
    int64_t k = mLastTick + 1;
    shown = TickNs(k);
    if (nowNs < mOriginNs) {
      // A clock set back starts the ticks afresh.
      mOriginNs = nowNs;
      k = 1;
      shown = TickNs(k);
    } else if (shown <= nowNs || nowNs < mLastShownNs) {
      k = static_cast<int64_t>(static_cast<__int128>(nowNs - mOriginNs) * mRefreshHz / 1000000000) + 1;
      while ((shown = TickNs(k)) <= nowNs) ++k;
    }
    mLastTick = k;
  } else {
    const int64_t period = PeriodNs();
    if (mShownAny && nowNs >= mLastShownNs && nowNs - mLastShownNs < period - period / 4)
      shown = mLastShownNs + period;
  }
  mLastShownNs = shown;
  mShownAny = true;
  return shown;
}

int64_t TRefreshPacer::WaitForRefresh() {
  const int64_t now = NowNs(mManual);
  const int64_t shown = Schedule(now);
  if (shown > now) {
    if (mManual) mManual->AdvanceNs(shown - now);
    else jxSleepNs(shown - now);
  }
  return shown - now;
}

}  // namespace CV52
