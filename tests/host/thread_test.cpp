// Locks, worker threads, thread identifiers and thread-local
// slots. Suites that start threads are named "...Threaded" and also run under
// ThreadSanitizer.
#include "host/thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "base/debug.h"
#include "base/str.h"
#include "host/timesource.h"

using namespace CV52;

namespace {

// As the start-up routine does before anything else: the main thread takes
// identifier 0.
const int kMainThreadId = [] {
  // Runs during static initialisation, before any test body, so the tests on this thread that
  // expect identifier 0 find it already set.
  jxSetMainThreadId();
  return jxThreadId();
}();

// Builds its own real clock instead of asking jxTimeSource(), so a manual clock installed by a
// test cannot distort a measured wait. The division drops the fraction: 1999999 ns reads as 1 ms.
int64_t RealMs() { return TRealTimeSource().NowNs() / 1000000; }

std::string Line(const str& s) { return s.get_utf8(); }

// Built from the mutex's own name, so a count of this line leaves out failures of other locks.
std::string FailedLockLine(const TMutex& m) {
  return Line(str::getFormatted("Failed to lock TMutex %s.", m.GetData()->GetName()));
}

std::string StrayUnlockLine(const TMutex& m) {
  return Line(str::getFormatted("Attempt to unlock %s by TMutexData 0x%08x that does not have lock.",
                                m.GetData()->GetName(), m.GetData()->GetIndex()));
}

// Lock(0) from a thread of its own; unlocks again when it got the lock.
bool TryFromOtherThread(TMutex& m) {
  // A plain bool is enough, because the join orders the worker's write before the read below.
  bool got = false;
  std::thread t([&] {
    got = m.Lock(0);
    // The unlock has to happen on the thread that locked, since an unlock from any other thread is
    // refused and the lock would stay held after this thread ended.
    if (got) m.Unlock();
  });
  t.join();
  return got;
}

// Restores the real POSIX calls when a test ends, however it ends.
struct TMutexCallsScope {
  // The tests declare the call table before this scope, so the table outlives the time it is
  // installed.
  explicit TMutexCallsScope(const TMutexCalls* calls) { jxSetMutexCallsForTest(calls); }
  ~TMutexCallsScope() { jxSetMutexCallsForTest(nullptr); }
};

}  // namespace

// --- Locks on one thread ------------------------------------------------------

TEST(Mutex, FreeLockWithTimeoutZeroAnswersTrue) {
  TMutex m;
  EXPECT_EQ(m.GetLockCount(), 0);
  // -1 stands for no owner so far. It cannot be 0, because that is the main thread's identifier.
  EXPECT_EQ(m.GetOwner(), -1);
  ASSERT_TRUE(m.Lock(0));
  EXPECT_EQ(m.GetLockCount(), 1);
  EXPECT_EQ(m.GetOwner(), jxThreadId());
  EXPECT_TRUE(m.GetData()->HeldByCaller());
  m.Unlock();
  EXPECT_EQ(m.GetLockCount(), 0);
  // HeldByCaller cannot rest on the owner alone: the owner still names this thread here, although
  // the lock is free.
  EXPECT_FALSE(m.GetData()->HeldByCaller());
  // The owner is not cleared on unlock.
  EXPECT_EQ(m.GetOwner(), jxThreadId());
}

TEST(Mutex, RecursiveLockNeedsOneUnlockPerLock) {
  TMutex m;
  ASSERT_TRUE(m.Lock());
  ASSERT_TRUE(m.Lock(0));
  ASSERT_TRUE(m.Lock(100));
  // The untimed, zero and timed forms all nest on the thread that holds the lock, and each adds
  // one to the same count.
  EXPECT_EQ(m.GetLockCount(), 3);
  m.Unlock();
  m.Unlock();
  EXPECT_TRUE(m.GetData()->HeldByCaller());
  EXPECT_EQ(m.GetLockCount(), 1);
  m.Unlock();
  EXPECT_FALSE(m.GetData()->HeldByCaller());
  EXPECT_EQ(m.GetLockCount(), 0);
}

TEST(Mutex, NamesAreDistinctAndUseTheIndex) {
  TMutex a, b;
  EXPECT_NE(a.GetData()->GetIndex(), b.GetData()->GetIndex());
  EXPECT_EQ(Line(a.GetData()->GetName()), Line(str::getFormatted("CorVaneMutex.%08x", a.GetData()->GetIndex())));
  EXPECT_EQ(a.GetData()->GetName().bytes(), 21);  // "CorVaneMutex." + 8 hex digits
}

TEST(Mutex, StrayUnlockLogsAndTheLockStaysUsable) {
  TMutex m;
  TDbgCapture log;
  m.Unlock();
  EXPECT_EQ(log.Count(StrayUnlockLine(m)), 1u);
  // A refused unlock must not push the count to -1, or the next lock would bring it to 0 and look
  // free.
  EXPECT_EQ(m.GetLockCount(), 0);

  // One unlock too many after a recursive hold: the extra one is refused.
  ASSERT_TRUE(m.Lock(0));
  ASSERT_TRUE(m.Lock(0));
  m.Unlock();
  m.Unlock();
  m.Unlock();
  // The capture still holds the first stray unlock, so the extra one here makes two. The two
  // matched unlocks add nothing.
  EXPECT_EQ(log.Count(StrayUnlockLine(m)), 2u);
  EXPECT_EQ(m.GetLockCount(), 0);

  // Still a working lock.
  log.Clear();
  ASSERT_TRUE(m.Lock(0));
  EXPECT_EQ(m.GetLockCount(), 1);
  m.Unlock();
  EXPECT_TRUE(log.Lines().empty());
}

namespace {
// Atomic because the counting try-lock further down is called from a worker thread. Tests set it
// to 0 before they measure, as it keeps its value from one test to the next.
std::atomic<int> gFakeCalls{0};
int g_fakeError = EINVAL;
// Serves as both the lock and the try-lock entry. Like the POSIX calls, it hands the error back as
// its result and does not use errno.
int FailingLock(pthread_mutex_t*) {
  ++gFakeCalls;
  return g_fakeError;
}
int FailingUnlock(pthread_mutex_t*) {
  ++gFakeCalls;
  return EPERM;
}
}  // namespace

TEST(Mutex, PersistentLockErrorLogsAndFailsWithoutSpinning) {
  TMutex m;
  // The entries are lock, try-lock and unlock, in that order. Both ways of locking fail here, so
  // it does not matter which one a given time-out uses.
  const TMutexCalls failing = {FailingLock, FailingLock, pthread_mutex_unlock};
  TMutexCallsScope scope(&failing);
  TDbgCapture log;
  const std::string line = Line(str::getFormatted("Failed to lock TMutex %s. Error code Invalid Mutex(%d)",
                                                  m.GetData()->GetName(), EINVAL));
  // The three values cover waiting without limit, a single try and a timed wait. An error other
  // than a busy lock has to end all three at once.
  for (int timeout : {-1, 0, 5000}) {
    SCOPED_TRACE(timeout);
    gFakeCalls = 0;
    const int64_t start = RealMs();
    EXPECT_FALSE(m.Lock(timeout));
    EXPECT_LT(RealMs() - start, 1000);  // not the 5 s time-out
    EXPECT_EQ(gFakeCalls.load(), 1);    // one try, no spinning
  }
  // One line for each pass of the loop, since the capture spans all three.
  EXPECT_EQ(log.Count(line), 3u);
  EXPECT_EQ(m.GetLockCount(), 0);
  EXPECT_FALSE(m.GetData()->HeldByCaller());

  g_fakeError = EAGAIN;  // the recursion limit
  gFakeCalls = 0;
  EXPECT_FALSE(m.Lock(100));
  EXPECT_EQ(gFakeCalls.load(), 1);
  EXPECT_TRUE(log.Contains("Error code Too many recursive locks"));
  // The error code is shared by the whole file, so it goes back to its starting value for whatever
  // uses FailingLock next.
  g_fakeError = EINVAL;
}

TEST(Mutex, FailedPosixUnlockIsLoggedAndTheHoldKept) {
  TMutex m;
  ASSERT_TRUE(m.Lock(0));
  {
    // Only the unlock is replaced, and the lock was taken with the real calls. The mutex is
    // therefore truly still locked when the failure is reported.
    const TMutexCalls failing = {pthread_mutex_lock, pthread_mutex_trylock, FailingUnlock};
    TMutexCallsScope scope(&failing);
    TDbgCapture log;
    m.Unlock();
    EXPECT_EQ(log.Count(Line(str::getFormatted("TMutex::Unlock : Failed with error code Mutex not locked(%d)", EPERM))),
              1u);
    // Had the count dropped to 0 here, the lock would claim to be free while the POSIX mutex was
    // still held, and the real unlock below would be refused as a stray one.
    EXPECT_EQ(m.GetLockCount(), 1);
    EXPECT_TRUE(m.GetData()->HeldByCaller());
  }
  m.Unlock();
  EXPECT_EQ(m.GetLockCount(), 0);
  EXPECT_FALSE(m.GetData()->HeldByCaller());
}

// --- Locks across threads ------------------------------------------------------

namespace {
// Counts the call and then does the real work, so the lock behaves normally while its tries are
// being counted.
int RealTryLock(pthread_mutex_t* m) {
  ++gFakeCalls;
  return pthread_mutex_trylock(m);
}
}  // namespace

TEST(MutexThreaded, TimeoutZeroOnAHeldLockTriesOnceAndLogs) {
  TMutex m;
  ASSERT_TRUE(m.Lock(0));
  const TMutexCalls counting = {pthread_mutex_lock, RealTryLock, pthread_mutex_unlock};
  TMutexCallsScope scope(&counting);
  TDbgCapture log;
  gFakeCalls = 0;
  EXPECT_FALSE(TryFromOtherThread(m));
  // The holder's own Lock(0) came before the table was installed and the counter was reset, so the
  // one call is the other thread's.
  EXPECT_EQ(gFakeCalls.load(), 1);
  EXPECT_EQ(log.Count(FailedLockLine(m)), 1u);
  EXPECT_EQ(m.GetLockCount(), 1);
  m.Unlock();
  EXPECT_TRUE(TryFromOtherThread(m));
}

TEST(MutexThreaded, TimedLockWaitsItsTimeOutThenFails) {
  TMutex m;
  ASSERT_TRUE(m.Lock());
  TDbgCapture log;
  int64_t waited = 0;
  // Starts as the opposite of the expected answer, so the check fails if the worker never stores a
  // result.
  bool got = true;
  std::thread t([&] {
    const int64_t start = RealMs();
    got = m.Lock(40);
    waited = RealMs() - start;
  });
  t.join();
  EXPECT_FALSE(got);
  // Rounding both readings down cannot shorten a full wait below 40: from 10.9 ms to 50.9 ms gives
  // 50 - 10 = 40.
  EXPECT_GE(waited, 40);
  EXPECT_EQ(log.Count(FailedLockLine(m)), 1u);
  m.Unlock();
}

TEST(MutexThreaded, TimedLockMeasuresRealTimeUnderAManualClock) {
  TManualTimeScope manual(0);  // never advanced: a time-out on it would never pass
  TMutex m;
  ASSERT_TRUE(m.Lock());
  bool got = true;
  std::thread t([&] { got = m.Lock(20); });
  // Coming back from this join is part of the check. A wait measured on the stopped manual clock
  // would hang here.
  t.join();
  EXPECT_FALSE(got);
  m.Unlock();
}

TEST(MutexThreaded, TimedLockSucceedsWhenReleasedInTime) {
  TMutex m;
  ASSERT_TRUE(m.Lock());
  std::atomic<bool> trying{false};
  bool got = false;
  std::thread t([&] {
    // Set just before the lock call, so the release below usually falls into the wait. If the
    // release comes first the lock is simply free, and the expected answer is the same.
    trying = true;
    got = m.Lock(10000);
    if (got) m.Unlock();
  });
  while (!trying) std::this_thread::yield();
  m.Unlock();
  t.join();
  EXPECT_TRUE(got);
}

TEST(MutexThreaded, RecursiveHoldKeepsOtherThreadsOutUntilTheLastUnlock) {
  TMutex m;
  ASSERT_TRUE(m.Lock(0));
  ASSERT_TRUE(m.Lock(0));
  // Two holds are open at this point. One unlock leaves a count of 1, which still shuts others
  // out; only the second lets them in.
  EXPECT_FALSE(TryFromOtherThread(m));
  m.Unlock();
  EXPECT_FALSE(TryFromOtherThread(m));
  m.Unlock();
  EXPECT_TRUE(TryFromOtherThread(m));
}

TEST(MutexThreaded, StrayUnlockFromAnotherThreadLeavesTheHolderIntact) {
  TMutex m;
  ASSERT_TRUE(m.Lock(0));
  TDbgCapture log;
  // The count is 1 at this moment, so the refusal has to come from who is calling and not from
  // whether the lock is held.
  std::thread t([&] { m.Unlock(); });
  t.join();
  EXPECT_EQ(log.Count(StrayUnlockLine(m)), 1u);
  EXPECT_EQ(m.GetLockCount(), 1);
  EXPECT_TRUE(m.GetData()->HeldByCaller());
  EXPECT_FALSE(TryFromOtherThread(m));
  m.Unlock();
  EXPECT_TRUE(TryFromOtherThread(m));
}

namespace {

// Takes one shared lock many times and bumps a plain counter inside it.
class THammer : public TThread {
 public:
  // Keeps references, so the mutex, the counter and the start flag must outlive the object. The
  // test declares them before the vector of threads for that reason.
  THammer(TMutex& m, long& counter, int rounds, const std::atomic<bool>& go)
      : mMutex(m), mCounter(counter), mRounds(rounds), mGo(go) {}
  // The join belongs in this destructor and not in the base class's: Task uses this class's
  // members, which are gone by the time a base destructor runs.
  ~THammer() override { KillThreadAndWait(); }
  // Leaves the stop flag unread, so KillThreadAndWait waits for all the rounds. The exact total in
  // the test depends on that.
  void Task(std::atomic<bool>*) override {
    while (!mGo) std::this_thread::yield();  // all four start together
    for (int i = 0; i < mRounds; ++i) {
      // Rounds 0, 16, 32 and so on take the timed path and the others wait without limit, so both
      // compete for the same lock.
      const int timeout = (i % 16 == 0) ? 10000 : -1;
      if (!mMutex.Lock(timeout)) {
        ++mFailures;
        // Without the lock there is nothing to unlock, and the counter may not be touched.
        continue;
      }
      ++mCounter;
      if (i % 4 == 0) {  // a nested hold now and then
        // Must succeed at once although three other threads want the lock, because this thread
        // already holds it.
        if (mMutex.Lock(0)) {
          ++mCounter;
          mMutex.Unlock();
        } else {
          ++mFailures;
        }
      }
      mMutex.Unlock();
    }
  }
  // Plain int: the worker alone writes it, and the test reads it after the join.
  int mFailures = 0;

 private:
  TMutex& mMutex;
  long& mCounter;
  int mRounds;
  const std::atomic<bool>& mGo;
};

}  // namespace

TEST(MutexThreaded, FourThreadsHammerOneLock) {
  TMutex m;
  long counter = 0;
  constexpr int kRounds = 100000;
  std::atomic<bool> go{false};
  std::vector<std::unique_ptr<THammer>> threads;
  for (int i = 0; i < 4; ++i) threads.push_back(std::make_unique<THammer>(m, counter, kRounds, go));
  for (auto& t : threads) ASSERT_TRUE(t->StartTask());
  go = true;
  for (auto& t : threads) t->KillThreadAndWait();
  for (auto& t : threads) EXPECT_EQ(t->mFailures, 0);
  // Each thread adds 100000 plus 25000 nested rounds, so four make 500000. The counter is not
  // atomic, so two threads inside the lock together could lose additions and fall short.
  EXPECT_EQ(counter, 4L * (kRounds + kRounds / 4));
  EXPECT_EQ(m.GetLockCount(), 0);
  EXPECT_TRUE(TryFromOtherThread(m));
}

// --- Worker threads ------------------------------------------------------------

namespace {

// Polls its stop flag, sleeping the given time between polls.
class TPoller : public TThread {
 public:
  explicit TPoller(uint32_t pollMs) : mPollMs(pollMs) {}
  ~TPoller() override { KillThreadAndWait(); }
  void Task(std::atomic<bool>* stop) override {
    mStopAtStart = stop->load();
    mId = jxThreadId();
    // Set after mStopAtStart and mId, so a thread released by WaitUntilRunning can read both.
    // mRuns is raised later, and the tests read it after the join.
    mRunning = true;
    ++mRuns;
    while (!*stop) jxSleepMs(mPollMs);
    mRunning = false;
  }
  // Spins without a limit, so the tests call it only after a successful StartTask and before
  // asking the thread to stop.
  void WaitUntilRunning() const {
    while (!mRunning) std::this_thread::yield();
  }
  std::atomic<bool> mRunning{false};
  std::atomic<int> mRuns{0};
  std::atomic<int> mId{-1};
  // Starts as true, so a test expecting false passes only if Task really ran and found the flag
  // clear.
  std::atomic<bool> mStopAtStart{true};

 private:
  uint32_t mPollMs;
};

}  // namespace

TEST(Thread, NeverStartedThreadCanBeJoinedAndDestroyed) {
  {
    TPoller idle(1);
    EXPECT_FALSE(idle.IsStarted());
    idle.KillThreadAndWait();
    idle.KillThreadAndWait();
    EXPECT_FALSE(idle.IsStarted());
  }  // destroyed without ever starting
  SUCCEED();
}

TEST(ThreadThreaded, WorkerPollingEvery300MsStopsWithinAboutThatTime) {
  TPoller worker(300);
  ASSERT_TRUE(worker.StartTask(TThread::kHighPriority));
  worker.WaitUntilRunning();
  // The request may arrive just after a poll, so the worker can sleep almost a full 300 ms before
  // it sees the flag.
  const int64_t start = RealMs();
  worker.KillThreadAndWait();
  const int64_t took = RealMs() - start;
  EXPECT_FALSE(worker.mRunning);
  EXPECT_FALSE(worker.IsStarted());
  EXPECT_LT(took, 300 + 700);  // generous for a loaded CI machine
}

TEST(ThreadThreaded, WorkerPollingOftenStopsPromptly) {
  TPoller worker(1);
  ASSERT_TRUE(worker.StartTask());
  worker.WaitUntilRunning();
  const int64_t start = RealMs();
  worker.KillThreadAndWait();
  EXPECT_LT(RealMs() - start, 250);
  EXPECT_FALSE(worker.mRunning);
}

TEST(ThreadThreaded, StopFlagIsClearedAfterTheJoinSoTheThreadRestarts) {
  TPoller worker(1);
  // If this request survived into the first run, Task would leave its loop at once.
  worker.ExitRequest();       // asked to stop before it ever ran
  worker.KillThreadAndWait();  // not started: clears the flag, joins nothing
  for (int run = 1; run <= 3; ++run) {
    ASSERT_TRUE(worker.StartTask());
    worker.WaitUntilRunning();
    EXPECT_FALSE(worker.mStopAtStart);
    worker.KillThreadAndWait();
    EXPECT_EQ(worker.mRuns.load(), run);
  }
}

TEST(ThreadThreaded, StartingARunningThreadIsRefused) {
  TPoller worker(1);
  ASSERT_TRUE(worker.StartTask());
  TDbgCapture log;
  EXPECT_FALSE(worker.StartTask());
  EXPECT_TRUE(log.Contains("TThread::StartTask : the thread is already running."));
  worker.KillThreadAndWait();
  // A single run shows that the refused start did not launch Task a second time.
  EXPECT_EQ(worker.mRuns.load(), 1);
}

TEST(ThreadThreaded, DestructorStopsAndJoinsARunningThread) {
  auto worker = std::make_unique<TPoller>(1);
  ASSERT_TRUE(worker->StartTask());
  worker->WaitUntilRunning();
  worker.reset();  // must not hang
  SUCCEED();
}

namespace {

// Ends on its own without looking at the flag.
class TOneShot : public TThread {
 public:
  ~TOneShot() override { KillThreadAndWait(); }
  void Task(std::atomic<bool>*) override { mDone = true; }
  std::atomic<bool> mDone{false};
};

}  // namespace

TEST(ThreadThreaded, ThreadWhoseTaskEndedIsJoinedAndRestartable) {
  TOneShot t;
  ASSERT_TRUE(t.StartTask());
  while (!t.mDone) std::this_thread::yield();
  t.KillThreadAndWait();
  // Cleared so that the last check can only be met by the second run.
  t.mDone = false;
  ASSERT_TRUE(t.StartTask());
  // Stopping straight after the start must not skip Task: the stop is a request that Task may
  // ignore, so mDone is still expected to be set.
  t.KillThreadAndWait();
  EXPECT_TRUE(t.mDone);
}

// --- Thread identifiers ----------------------------------------------------------

TEST(ThreadId, MainThreadIsZero) {
  EXPECT_EQ(kMainThreadId, 0);
  EXPECT_EQ(jxThreadId(), 0);
  EXPECT_NE(jxGetThreadIdTLS(), nullptr);
  EXPECT_EQ(jxGetThreadIdTLS(), jxGetThreadIdTLS());
}

// A process that starts the engine again (every test of the platform does)
// keeps its main thread 0: textures load on thread 0 only.
TEST(ThreadIdThreaded, EveryStartMakesTheStartingThreadZeroAndNoOtherThreadGetsZero) {
  for (int start = 0; start < 3; ++start) {
    jxSetThreadId();
    EXPECT_NE(jxThreadId(), 0) << "a handed-out identifier is never the main thread's";
    int worker = 0;
    std::thread t([&] {
      jxSetThreadId();
      worker = jxThreadId();
    });
    t.join();
    EXPECT_NE(worker, 0);
    // Undoes the identifier handed out above. Later tests also rely on this thread being 0 again.
    jxSetMainThreadId();
    EXPECT_EQ(jxThreadId(), 0) << "start " << start;
  }
}

TEST(ThreadIdThreaded, AThreadThatNeverReceivedOneAnswersZero) {
  int id = -1;
  std::thread t([&] { id = jxThreadId(); });
  t.join();
  // 0 is also what an unset slot reads, so this answer alone does not prove that the caller is the
  // main thread.
  EXPECT_EQ(id, 0);
}

TEST(ThreadIdThreaded, StartedThreadsGetDistinctIdentifiersAfterTheMainThread) {
  std::vector<std::unique_ptr<TPoller>> workers;
  for (int i = 0; i < 8; ++i) workers.push_back(std::make_unique<TPoller>(1));
  for (auto& w : workers) ASSERT_TRUE(w->StartTask());
  std::set<int> ids;
  for (auto& w : workers) {
    w->WaitUntilRunning();
    ids.insert(w->mId.load());
  }
  for (auto& w : workers) w->KillThreadAndWait();
  EXPECT_EQ(ids.size(), 8u);
  // The set is sorted, so its first element is the smallest identifier, and checking it covers all
  // eight.
  EXPECT_GE(*ids.begin(), 1);
  EXPECT_EQ(jxThreadId(), 0);
}

TEST(ThreadIdThreaded, IdentifiersAreHandedOutAtomically) {
  constexpr int kThreads = 16;
  std::vector<int> ids(kThreads, -1);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by copy, because the loop changes it while threads start. Each thread
    // then writes its own element, so the vector needs no lock.
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      jxSetThreadId();
      ids[i] = jxThreadId();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  // Duplicates collapse in a set: two threads given the same identifier would leave 15 instead of
  // 16.
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), static_cast<size_t>(kThreads));
}

// --- Thread-local slots -----------------------------------------------------------

TEST(JxTLS, ReadsZeroUntilSetAndHoldsIntsAndPointers) {
  TJxTLS slot;
  ASSERT_TRUE(slot.IsValid());
  EXPECT_EQ(slot.GetValue(), 0);
  EXPECT_EQ(slot.GetPointer(), nullptr);
  slot.SetValue(-7);
  EXPECT_EQ(slot.GetValue(), -7);
  int x = 0;
  slot.SetPointer(&x);
  EXPECT_EQ(slot.GetPointer(), &x);
}

TEST(JxTLSThreaded, EachThreadHasItsOwnValue) {
  TJxTLS slot;
  slot.SetValue(42);
  // -1 differs from both expected readings, so a worker that never ran cannot pass.
  int before = -1, after = -1;
  std::thread t([&] {
    before = slot.GetValue();
    slot.SetValue(7);
    after = slot.GetValue();
  });
  t.join();
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 7);
  EXPECT_EQ(slot.GetValue(), 42);
}
