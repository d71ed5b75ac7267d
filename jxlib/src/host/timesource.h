// The one source of time every clock of the engine reads: the real monotonic
// clock in the program, a manual clock that tests step by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace CV52 {

class TTimeSource {
 public:
  virtual ~TTimeSource() = default;
  // Monotonic time in nanoseconds since an arbitrary origin.
  virtual int64_t NowNs() const = 0;
  // True for a clock that only moves when told to; a run loop on such a clock
  // never sleeps.
  virtual bool IsManual() const { return false; }
};

class TRealTimeSource : public TTimeSource {
 public:
  int64_t NowNs() const override;
};

// Starts at the given time and moves only by Advance or Set; safe to read
// from any thread.
class TManualTimeSource : public TTimeSource {
 public:
  explicit TManualTimeSource(int64_t startNs = 0) : mNow(startNs) {}
  int64_t NowNs() const override { return mNow.load(std::memory_order_acquire); }
  bool IsManual() const override { return true; }
  void AdvanceNs(int64_t ns) { mNow.fetch_add(ns, std::memory_order_acq_rel); }
  void AdvanceMs(int64_t ms) { AdvanceNs(ms * 1000000); }
  void SetMs(int64_t ms) { mNow.store(ms * 1000000, std::memory_order_release); }

 private:
  std::atomic<int64_t> mNow;
};

// The process-wide source (the real one unless replaced).
TTimeSource& jxTimeSource();
// Replaces the process-wide source; null restores the real one. The caller
// keeps ownership and must restore before the source dies.
void jxSetTimeSource(TTimeSource* source);

// Milliseconds on the process-wide source, as the 32-bit count that wraps
// every 49.7 days.
inline uint32_t jxGetTimeMs() { return static_cast<uint32_t>(jxTimeSource().NowNs() / 1000000); }
// Seconds on the process-wide source.
inline double jxGetTimeSeconds() { return static_cast<double>(jxTimeSource().NowNs()) / 1e9; }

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

 private:
  TManualTimeSource mSource;
};

}  // namespace CV52
