// The one source of time every clock of the engine reads: the real monotonic
// and wall clocks in the program, a manual clock that tests step by hand.
// Nothing outside this file reads the machine's clocks.
#pragma once

#include <atomic>
#include <cstdint>

namespace CV52 {

class TTimeSource {
 public:
  virtual ~TTimeSource() = default;
  // Monotonic time in nanoseconds since an arbitrary origin.
  virtual int64_t NowNs() const = 0;
  // Wall-clock time in nanoseconds since 1970-01-01 00:00 UTC (dates, time
  // stamps); it may jump.
  virtual int64_t WallNs() const = 0;
  // True for a clock that only moves when told to; a run loop on such a clock
  // never sleeps.
  virtual bool IsManual() const { return false; }
};

class TRealTimeSource : public TTimeSource {
 public:
  int64_t NowNs() const override;
  int64_t WallNs() const override;
};

// Starts at the given time and moves only by Advance or Set; safe to read
// from any thread. Its wall clock moves with it: it reads the real wall time
// of the moment the source was made, plus how far the source has moved since
// then, unless a test sets it (SetWallNs).
class TManualTimeSource : public TTimeSource {
 public:
  explicit TManualTimeSource(int64_t startNs = 0);
  int64_t NowNs() const override { return mNow.load(std::memory_order_acquire); }
  int64_t WallNs() const override { return mWallAtZero.load(std::memory_order_acquire) + NowNs(); }
  // Makes the wall clock read `wallNs` now; it moves on with the source.
  void SetWallNs(int64_t wallNs) { mWallAtZero.store(wallNs - NowNs(), std::memory_order_release); }
  bool IsManual() const override { return true; }
  void AdvanceNs(int64_t ns) { mNow.fetch_add(ns, std::memory_order_acq_rel); }
  void AdvanceMs(int64_t ms) { AdvanceNs(ms * 1000000); }
  void SetMs(int64_t ms) { mNow.store(ms * 1000000, std::memory_order_release); }

 private:
  std::atomic<int64_t> mNow;
  std::atomic<int64_t> mWallAtZero;
};

// The process-wide source (the real one unless replaced).
TTimeSource& jxTimeSource();
// Replaces the process-wide source; null restores the real one. The caller
// keeps ownership and must restore before the source dies.
void jxSetTimeSource(TTimeSource* source);

// Milliseconds on the process-wide source, as the 32-bit count that wraps
// every 49.7 days.
inline uint32_t jxGetTimeMs() { return static_cast<uint32_t>(jxTimeSource().NowNs() / 1000000); }
// Milliseconds since the first call (the game's timer, the times of touches
// and the swipe gesture's): never decreasing, so a source set back holds the
// last answer until it catches up. Any thread.
uint32_t jxGetMsSinceStart();
// Starts the game's timer again at its next read, as a new process has it
// (the engine's reset for the next test; a test that changes the time source
// would otherwise inherit a start from another clock).
void jxRestartMsSinceStart();
// Whole seconds since 1970-01-01 00:00 UTC on the process-wide source.
inline int64_t jxGetWallSeconds() {
  const int64_t ns = jxTimeSource().WallNs();
  return ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
}
// Seconds on the process-wide source.
inline double jxGetTimeSeconds() { return static_cast<double>(jxTimeSource().NowNs()) / 1e9; }

// Processor time the calling thread has spent, in nanoseconds: what bounds a
// script's run between two waits (core/lua/instruction_budget.h). It is not
// the game's time, so a manual source leaves it alone and a headless run
// bounds its scripts as a real one does. Each read is a system call: read it
// every few thousand instructions, never on every one.
int64_t jxGetThreadCpuNs();
// Replaces the processor-time reader of every thread; null restores the
// machine's (tests: a script's processor time without spending it).
using TThreadCpuReader = int64_t (*)();
void jxSetThreadCpuReader(TThreadCpuReader reader);

// Installs a manual source for the life of the object (tests).
class TManualTimeScope {
 public:
  explicit TManualTimeScope(int64_t startMs = 0) : mSource(startMs * 1000000) { jxSetTimeSource(&mSource); }
  ~TManualTimeScope() { jxSetTimeSource(nullptr); }
  TManualTimeScope(const TManualTimeScope&) = delete;
  TManualTimeScope& operator=(const TManualTimeScope&) = delete;
  TManualTimeSource& Source() { return mSource; }
  void AdvanceMs(int64_t ms) { mSource.AdvanceMs(ms); }
  void SetMs(int64_t ms) { mSource.SetMs(ms); }
  void SetWallSeconds(int64_t seconds) { mSource.SetWallNs(seconds * 1000000000); }

 private:
  TManualTimeSource mSource;
};

}  // namespace CV52
