// The engine's threading layer over POSIX threads. Recursive locks with an
// optional time-out (TMutex over TMutexData), worker threads with a
// cooperative stop request (TThread), small integer thread identifiers, a
// thread-local slot of one value (TJxTLS) and sleeping.
//
// Points that matter to callers:
// - a thread that never started can be joined (KillThreadAndWait) and
//   destroyed safely;
// - a lock whose POSIX call fails with an error other than "busy" logs one
//   line and answers false instead of spinning;
// - thread identifiers are handed out with an atomic counter;
// - the stop flag handed to Task is a std::atomic<bool> (a plain bool written
//   by one thread and polled by another is a data race);
// - an unlock by a thread that does not hold the lock is refused with its
//   log line even while another thread holds it (checking only the hold
//   count would let another thread's stray unlock corrupt it);
// - lock data names use a per-process index in place of the 32-bit address;
// - Lock(-1) blocks in the POSIX lock instead of polling every millisecond,
//   and timed locks measure their time-out on the real monotonic clock (see
//   TMutexData::Lock).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/str.h"

namespace CV52 {

// One recursive POSIX mutex with its hold count and name. Usually reached
// through TMutex.
class TMutexData {
 public:
  TMutexData();
  ~TMutexData();
  TMutexData(const TMutexData&) = delete;
  TMutexData& operator=(const TMutexData&) = delete;

  // Takes the lock. timeoutMs -1 (or any negative value) waits without limit;
  // 0 makes exactly one try; otherwise tries until that many milliseconds of
  // real time have passed, sleeping 1 ms between tries. A lock not taken in
  // time logs "Failed to lock TMutex <name>." and answers false; a POSIX
  // error other than "busy" logs the same line with the error and answers
  // false at once. A lock wait is a real wait on another real thread, so its
  // time-out is measured on the real clock even while the engine's time
  // source is a manual one (which would never let the time-out pass).
  bool Lock(int timeoutMs);
  // Releases one hold. A caller that does not hold the lock gets the
  // "Attempt to unlock ..." log line and nothing else happens. Answers true
  // when a hold was released.
  bool Unlock();

  // True when the calling thread holds the lock.
  bool HeldByCaller() const;
  // "CorVaneMutex.%08x" with the index.
  const str& GetName() const { return mName; }
  // A per-process number that stands for the lock data's address in its
  // name and log lines (addresses do not fit 32 bits here).
  uint32_t GetIndex() const { return mIndex; }

 private:
  pthread_mutex_t mMutex;
  int32_t mHoldCount = 0;                    // changed only by the holding thread
  std::atomic<const void*> mHolder{nullptr};  // the holding thread's token, else null
  uint32_t mIndex;
  str mName;
};

// A recursive lock: the holding thread may lock again without waiting; each
// Lock that answered true needs its own Unlock.
class TMutex {
 public:
  TMutex();
  // Destroys the POSIX mutex; it must not be held.
  virtual ~TMutex();
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  // See TMutexData::Lock. On success records the caller as owner and adds 1
  // to the count.
  bool Lock(int timeoutMs = -1);
  // Subtracts 1 from the count and releases one hold; a stray unlock is
  // logged and changes nothing.
  void Unlock();

  // For inspection only (other threads may read them): the number of holds
  // and the engine thread identifier of the last thread that took the lock
  // (-1 before the first lock; not cleared on unlock).
  int32_t GetLockCount() const { return mCount.load(std::memory_order_seq_cst); }
  int32_t GetOwner() const { return mOwner.load(std::memory_order_seq_cst); }
  TMutexData* GetData() const { return mData; }

 private:
  TMutexData* mData;
  std::atomic<int32_t> mCount{0};
  std::atomic<int32_t> mOwner{-1};
};

// Holds a lock for the life of a scope, on every path out of it. A lock that
// failed (a persistent error, already logged) is not released.
class TMutexHold {
 public:
  explicit TMutexHold(TMutex& mutex) : mMutex(mutex), mHeld(mutex.Lock()) {}
  ~TMutexHold() {
    if (mHeld) mMutex.Unlock();
  }
  TMutexHold(const TMutexHold&) = delete;
  TMutexHold& operator=(const TMutexHold&) = delete;

 private:
  TMutex& mMutex;
  bool mHeld;
};

class TThreadData;

// A worker thread: derive, implement Task, call StartTask. Start, stop and
// join one TThread from one controlling thread at a time.
//
// A derived class whose Task uses its own members must call
// KillThreadAndWait() in its own destructor: by the time the base destructor
// runs, the derived part is already gone while Task may still be running.
class TThread {
 public:
  // Has no effect on this platform.
  enum EPriority { kLowPriority = 0, kNormalPriority = 1, kHighPriority = 2 };

  TThread();
  // KillThreadAndWait(), then releases the thread data. Safe for a thread
  // that never started.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // The thread's body; it must return soon after *stop becomes true.
  virtual void Task(std::atomic<bool>* stop) = 0;
  // Sets the stop flag. Overrides may also wake the body; they must call this.
  virtual void ExitRequest();

  // Starts a thread that takes the next engine thread identifier and runs
  // Task. Answers false (with a log line) when this thread is already started
  // and not yet joined, or when the system refuses to create a thread.
  bool StartTask(EPriority priority = kNormalPriority);
  // When started: ExitRequest() (virtually), wait for the thread to end,
  // then clear the stop flag so the thread can be started again. Does
  // nothing else for a thread that never started (or was already joined).
  void KillThreadAndWait();

  // True from a successful StartTask until the join.
  bool IsStarted() const;

 private:
  TThreadData* mData;
};

// A thread-local slot of one value per thread, 0 (null) until the thread sets
// it. Holds an int or a pointer.
class TJxTLS {
 public:
  TJxTLS();
  virtual ~TJxTLS();
  TJxTLS(const TJxTLS&) = delete;
  TJxTLS& operator=(const TJxTLS&) = delete;

  void SetValue(int value);
  int GetValue() const;
  void SetPointer(void* value);
  void* GetPointer() const;
  // False when the key could not be created (then the slot always reads 0).
  bool IsValid() const { return mValid; }

 private:
  pthread_key_t mKey;
  bool mValid;
};

// Gives the calling thread the next engine thread identifier (atomically),
// from 1 on; every thread started by TThread gets one before its Task runs.
void jxSetThreadId();
// Makes the calling thread the main thread, identifier 0. The start-up
// routine (jxCVInit) calls it, and calls it again on every start in one
// process, so the thread that starts the engine is always 0 however many
// identifiers were handed out before.
void jxSetMainThreadId();
// The calling thread's identifier: 0 for a thread that never received one.
int jxThreadId();
// The identifier slot, created on first use and kept until the process ends.
TJxTLS* jxGetThreadIdTLS();

// Blocks the calling thread for real time, whatever the engine's time source
// is (a manual clock does not move for it).
void jxSleepMs(uint32_t ms);
void jxSleepNs(int64_t ns);

// Test seam: the POSIX calls the lock data makes. Tests replace them to
// provoke errors that a real mutex does not give on demand; null restores the
// real calls. Not for use outside tests.
struct TMutexCalls {
  int (*lock)(pthread_mutex_t*);
  int (*tryLock)(pthread_mutex_t*);
  int (*unlock)(pthread_mutex_t*);
};
void jxSetMutexCallsForTest(const TMutexCalls* calls);

}  // namespace CV52
