#include "host/timesource.h"

#include <chrono>
#include <mutex>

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

uint32_t jxGetMsSinceStart() {
  // Any thread may ask: one lock keeps the answers in order.
  static std::mutex sLock;
  static bool sStarted = false;
  static int64_t sStartNs = 0;
  static int64_t sLastMs = 0;
  std::lock_guard<std::mutex> hold(sLock);
  const int64_t now = jxTimeSource().NowNs();
  if (!sStarted) {
    sStarted = true;
    sStartNs = now;
    sLastMs = 0;
  }
  int64_t ms = (now - sStartNs) / 1000000;
  if (ms < sLastMs) {
    // The clock went back: hold the last answer until time catches up.
    sStartNs = now - sLastMs * 1000000;
    ms = sLastMs;
  }
  sLastMs = ms;
  return static_cast<uint32_t>(ms);
}

}  // namespace CV52
