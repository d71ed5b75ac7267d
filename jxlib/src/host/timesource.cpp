/*
 * Answers time queries from a process-wide source and a thread processor-time reader, both atomic
 * pointers where null selects the machine's own clocks. The game's timer builds on that source,
 * keeping its start and last answer under one lock.
 */
#include "host/timesource.h"

#include <time.h>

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

// Stores the wall time at source time 0: made at 5 s, it keeps the wall time less 5 s, so WallNs
// starts at the real time.
TManualTimeSource::TManualTimeSource(int64_t startNs) : mNow(startNs), mWallAtZero(RealSource().WallNs() - startNs) {}

TTimeSource& jxTimeSource() {
  TTimeSource* s = gSource.load(std::memory_order_acquire);
  return s ? *s : RealSource();
}

void jxSetTimeSource(TTimeSource* source) { gSource.store(source, std::memory_order_release); }

namespace {

std::atomic<TThreadCpuReader> sThreadCpuReader{nullptr};

int64_t MachineThreadCpuNs() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

int64_t jxGetThreadCpuNs() {
  const TThreadCpuReader reader = sThreadCpuReader.load(std::memory_order_acquire);
  return reader ? reader() : MachineThreadCpuNs();
}

void jxSetThreadCpuReader(TThreadCpuReader reader) { sThreadCpuReader.store(reader, std::memory_order_release); }

namespace {

// The game's timer: where it started and its last answer.
struct SMsSinceStart {
  std::mutex mLock;
  bool mStarted = false;
  int64_t mStartNs = 0;
  int64_t mLastMs = 0;
};

SMsSinceStart& MsSinceStart() {
  static SMsSinceStart sClock;
  return sClock;
}

}  // namespace

void jxRestartMsSinceStart() {
  SMsSinceStart& clock = MsSinceStart();
  std::lock_guard<std::mutex> hold(clock.mLock);
  // The next read sets the start and the last answer afresh.
  clock.mStarted = false;
}

uint32_t jxGetMsSinceStart() {
  // Any thread may ask: one lock keeps the answers in order.
  SMsSinceStart& clock = MsSinceStart();
  std::lock_guard<std::mutex> hold(clock.mLock);
  // Read under the lock; otherwise a thread with an older reading could enter later and look like
  // a clock set back.
  const int64_t now = jxTimeSource().NowNs();
  if (!clock.mStarted) {
    clock.mStarted = true;
    clock.mStartNs = now;
    clock.mLastMs = 0;
  }
  int64_t ms = (now - clock.mStartNs) / 1000000;
  // With start 0 and last answer 500, a source set back to 200 ms moves the start to -300 ms: this
  // read answers 500, and one at 210 ms answers 510.
  if (ms < clock.mLastMs) {
    // The clock went back: hold the last answer until time catches up.
    clock.mStartNs = now - clock.mLastMs * 1000000;
    ms = clock.mLastMs;
  }
  clock.mLastMs = ms;
  // Only the answer wraps; mLastMs stays 64-bit, so the comparison above survives the wrap.
  return static_cast<uint32_t>(ms);
}

}  // namespace CV52
