#include "host/timesource.h"

#include <chrono>

namespace CV52 {

namespace {

TRealTimeSource& RealSource() {
  static TRealTimeSource sReal;
  return sReal;
}

std::atomic<TTimeSource*> gSource{nullptr};

}  // namespace

int64_t TRealTimeSource::NowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t TRealTimeSource::WallNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TManualTimeSource::TManualTimeSource(int64_t startNs) : mNow(startNs), mWallAtZero(RealSource().WallNs() - startNs) {}

TTimeSource& jxTimeSource() {
  TTimeSource* s = gSource.load(std::memory_order_acquire);
  return s ? *s : RealSource();
}

void jxSetTimeSource(TTimeSource* source) { gSource.store(source, std::memory_order_release); }

}  // namespace CV52
