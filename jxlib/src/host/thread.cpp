/*
 * Builds locks, worker threads, a per-thread value slot and sleeping on POSIX calls. A TMutex
 * passes each request to its TMutexData, which reaches the mutex through a replaceable table of
 * functions and knows the holder by a per-thread token. StartTask hands ThreadProc a heap record,
 * from which the new thread takes its stop flag before it enters Task; KillThreadAndWait raises
 * that flag, joins and lowers it for the next start. Thread identifiers live in one shared TJxTLS
 * slot, which TMutex::Lock reads to record the owner.
 */
#include "host/thread.h"

#include <cerrno>
#include <ctime>

#include "base/debug.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

// --- POSIX calls (replaceable by tests) -------------------------------------

const TMutexCalls kRealMutexCalls = {pthread_mutex_lock, pthread_mutex_trylock, pthread_mutex_unlock};
// The acquire load below pairs with the release store in jxSetMutexCallsForTest, so a thread that
// sees a new table also sees its filled-in entries.
std::atomic<const TMutexCalls*> gMutexCalls{&kRealMutexCalls};

const TMutexCalls& MutexCalls() { return *gMutexCalls.load(std::memory_order_acquire); }

// A token unique to each live thread: the address of a thread-local byte.
thread_local char tThreadToken;
// Jxlib identifiers could not serve here: each thread that never received one reads 0, so two such
// threads would look like the same holder.
const void* ThreadToken() { return &tThreadToken; }

std::atomic<uint32_t> gNextMutexIndex{1};

const char* MutexErrorText(int error) {
  switch (error) {
    case EINVAL:
      return "Invalid Mutex";
    case EPERM:
      return "Mutex not locked";
    case EAGAIN:
      return "Too many recursive locks";
    case EDEADLK:
      return "Deadlock";
    default:
      return "Unknown";
  }
}

int64_t RealNowNs() {
  static const TRealTimeSource sReal;
  return sReal.NowNs();
}

}  // namespace

// --- TMutexData --------------------------------------------------------------

TMutexData::TMutexData() : mIndex(gNextMutexIndex.fetch_add(1, std::memory_order_relaxed)) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // With this type the holder's second lock succeeds at once; mHoldCount follows the same depth.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mMutex, &attr);
  pthread_mutexattr_destroy(&attr);
  mName = str::getFormatted("CorVaneMutex.%08x", mIndex);
}

TMutexData::~TMutexData() {
  const int error = pthread_mutex_destroy(&mMutex);
  if (error != 0) {
    jxWriteDbg(str::getFormatted("TMutex %s destroyed while in use: error code %s(%d)", mName,
                                 MutexErrorText(error), error));
  }
}

bool TMutexData::Lock(int timeoutMs) {
  const TMutexCalls& calls = MutexCalls();
  int error = 0;
  if (timeoutMs < 0) {
    // Without a limit: block in the POSIX lock (polling every millisecond
    // would answer the same, later).
    error = calls.lock(&mMutex);
  } else {
    const int64_t start = RealNowNs();
    // Widened before multiplying: as a 32-bit product, anything above 2147 ms would overflow.
    const int64_t limitNs = static_cast<int64_t>(timeoutMs) * 1000000;
    // The try comes before the clock check, so a limit of 0 still gets its one try and then stops,
    // as elapsed >= 0 holds.
    for (;;) {
      error = calls.tryLock(&mMutex);
      if (error != EBUSY) break;  // taken, or an error that waiting will not mend
      if (RealNowNs() - start >= limitNs) break;
      jxSleepMs(1);
    }
  }
  if (error == 0) {
    // Runs with the mutex held, which is what protects the plain counter. Only the step from 0 to
    // 1 records the holder; nested locks find it already set.
    if (mHoldCount++ == 0) mHolder.store(ThreadToken(), std::memory_order_relaxed);
    return true;
  }
  if (error == EBUSY) {
    jxWriteDbg(str::getFormatted("Failed to lock TMutex %s.", mName));
  } else {
    jxWriteDbg(str::getFormatted("Failed to lock TMutex %s. Error code %s(%d)", mName, MutexErrorText(error), error));
  }
  return false;
}

// Relaxed order is enough: only the calling thread ever stores its own token, and a thread sees
// its own stores in order.
bool TMutexData::HeldByCaller() const { return mHolder.load(std::memory_order_relaxed) == ThreadToken(); }

bool TMutexData::Unlock() {
  // Only the holder reads the hold count, so another thread's stray unlock
  // never touches it.
  if (!HeldByCaller() || mHoldCount == 0) {
    jxWriteDbg(str::getFormatted("Attempt to unlock %s by TMutexData 0x%08x that does not have lock.", mName,
                                 mIndex));
    return false;
  }
  // Count and holder change before the POSIX unlock. Once that returns, another thread may own the
  // mutex, and a late clear would wipe out its token.
  const bool last = --mHoldCount == 0;
  if (last) mHolder.store(nullptr, std::memory_order_relaxed);
  const int error = MutexCalls().unlock(&mMutex);
  if (error != 0) {
    jxWriteDbg(str::getFormatted("TMutex::Unlock : Failed with error code %s(%d)",
                                 error == EINVAL ? "Invalid Mutex" : error == EPERM ? "Mutex not locked" : "Unknown",
                                 error));
    // The mutex is still held, so the hold is put back: a count that went from 1 to 0 returns to 1
    // and the token is stored again.
    if (mHoldCount++ == 0) mHolder.store(ThreadToken(), std::memory_order_relaxed);
    return false;
  }
  return true;
}

// --- TMutex ------------------------------------------------------------------

TMutex::TMutex() : mData(new TMutexData) {}

TMutex::~TMutex() { delete mData; }

bool TMutex::Lock(int timeoutMs) {
  if (!mData->Lock(timeoutMs)) return false;
  mOwner.store(jxThreadId(), std::memory_order_seq_cst);
  mCount.fetch_add(1, std::memory_order_seq_cst);
  return true;
}

void TMutex::Unlock() {
  if (!mData->HeldByCaller()) {
    mData->Unlock();  // logs the stray unlock
    return;
  }
  // Lowered while the lock is still held; after the release, another thread's Lock could add its
  // hold first and readers would see one too many. A failed release adds it back.
  mCount.fetch_sub(1, std::memory_order_seq_cst);
  if (!mData->Unlock()) mCount.fetch_add(1, std::memory_order_seq_cst);
}

// --- TThread -----------------------------------------------------------------

class TThreadData {
 public:
  TThreadData() : mStop(std::make_shared<std::atomic<bool>>(false)) {
    pthread_attr_init(&mAttributes);
    pthread_attr_setdetachstate(&mAttributes, PTHREAD_CREATE_JOINABLE);
  }
  ~TThreadData() { pthread_attr_destroy(&mAttributes); }

  // One flag serves all starts of this object, so it has to be false again before the next Task.
  std::shared_ptr<std::atomic<bool>> mStop;
  // Meaningful only while mStarted is true.
  pthread_t mHandle{};
  pthread_attr_t mAttributes;
  // Set by a successful start, cleared by the join; only the controlling
  // thread touches it.
  bool mStarted = false;
};

namespace {

struct TThreadStart {
  TThread* thread;
  std::shared_ptr<std::atomic<bool>> stop;  // keeps the flag alive while Task runs
};

// Owns the record from StartTask and frees it before Task, however long that runs. The identifier
// is set first so that locks taken in Task record the right owner.
void* ThreadProc(void* arg) {
  TThreadStart* start = static_cast<TThreadStart*>(arg);
  jxSetThreadId();
  std::shared_ptr<std::atomic<bool>> stop = std::move(start->stop);
  TThread* thread = start->thread;
  delete start;
  thread->Task(stop.get());
  return nullptr;
}

}  // namespace

TThread::TThread() : mData(new TThreadData) {}

TThread::~TThread() {
  // In this destructor the virtual ExitRequest resolves to the base version, so a wake-up added by
  // an override does not happen here.
  KillThreadAndWait();
  delete mData;
  mData = nullptr;
}

void TThread::ExitRequest() {
  if (mData) mData->mStop->store(true, std::memory_order_seq_cst);
}

bool TThread::StartTask(EPriority /*priority*/) {
  if (!mData) return false;
  if (mData->mStarted) {
    jxWriteDbg("TThread::StartTask : the thread is already running.");
    return false;
  }
  // Freed by ThreadProc once the thread exists, or below when creation fails.
  TThreadStart* start = new TThreadStart{this, mData->mStop};
  const int error = pthread_create(&mData->mHandle, &mData->mAttributes, ThreadProc, start);
  if (error != 0) {
    delete start;
    jxWriteDbg(str::getFormatted("TThread::StartTask : pthread_create failed with error code %d", error));
    return false;
  }
  mData->mStarted = true;
  return true;
}

void TThread::KillThreadAndWait() {
  if (!mData) return;
  if (mData->mStarted) {
    if (pthread_equal(mData->mHandle, pthread_self())) {
      // Joining itself would never end; the controlling thread joins later.
      jxWriteDbg("TThread::KillThreadAndWait : called from the thread itself; not joined.");
      // mStarted stays true and the flag stays raised, so the later join still finds a thread to
      // wait for.
      ExitRequest();
      return;
    }
    ExitRequest();
    pthread_join(mData->mHandle, nullptr);
    mData->mStarted = false;
  }
  // Reached without a started thread too, which drops an earlier ExitRequest. StartTask does not
  // clear the flag, so otherwise the next Task would find it already set.
  mData->mStop->store(false, std::memory_order_seq_cst);
}

bool TThread::IsStarted() const { return mData && mData->mStarted; }

// --- TJxTLS ------------------------------------------------------------------

TJxTLS::TJxTLS() : mKey(), mValid(false) {
  // No destructor is registered: a pointer left in the slot is not freed when its thread ends.
  const int error = pthread_key_create(&mKey, nullptr);
  if (error != 0) {
    jxWriteDbg(str::getFormatted("ERROR: TJxTLS failed pthread_key_create.  error code = %d", error));
    return;
  }
  mValid = true;
}

TJxTLS::~TJxTLS() {
  if (!mValid) return;
  const int error = pthread_key_delete(mKey);
  if (error != 0) jxWriteDbg(str::getFormatted("ERROR: TJxTLS failed pthread_key_delete.  error code = %d", error));
}

// The integer itself is stored as the pointer's bits, so 0 and a slot never set read the same.
void TJxTLS::SetValue(int value) { SetPointer(reinterpret_cast<void*>(static_cast<intptr_t>(value))); }

int TJxTLS::GetValue() const { return static_cast<int>(reinterpret_cast<intptr_t>(GetPointer())); }

void TJxTLS::SetPointer(void* value) {
  if (mValid) pthread_setspecific(mKey, value);
}

void* TJxTLS::GetPointer() const { return mValid ? pthread_getspecific(mKey) : nullptr; }

// --- Thread identifiers ------------------------------------------------------

namespace {
// 0 is the main thread's, given by jxSetMainThreadId.
std::atomic<int32_t> gNextThreadId{1};
}  // namespace

TJxTLS* jxGetThreadIdTLS() {
  // Made once, thread-safely, and never destroyed: threads may still ask for
  // their identifier while the process ends.
  static TJxTLS* const sSlot = new TJxTLS;
  return sSlot;
}

// fetch_add answers the old value, so the first caller gets 1. A second call by the same thread
// replaces its identifier.
void jxSetThreadId() { jxGetThreadIdTLS()->SetValue(gNextThreadId.fetch_add(1, std::memory_order_relaxed)); }

void jxSetMainThreadId() { jxGetThreadIdTLS()->SetValue(0); }

int jxThreadId() { return jxGetThreadIdTLS()->GetValue(); }

// --- Sleeping ----------------------------------------------------------------

void jxSleepNs(int64_t ns) {
  if (ns <= 0) return;
  // 1500000000 ns becomes 1 s and 500000000 ns, as nanosleep refuses a nanosecond part of a full
  // second or more.
  timespec left{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  // An interrupted nanosleep leaves the remaining time in `left`, so a signal neither shortens the
  // sleep nor restarts it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void jxSleepMs(uint32_t ms) { jxSleepNs(static_cast<int64_t>(ms) * 1000000); }

// --- Test seam ---------------------------------------------------------------

void jxSetMutexCallsForTest(const TMutexCalls* calls) {
  // Only the pointer is kept, so the table must outlive its use.
  gMutexCalls.store(calls ? calls : &kRealMutexCalls, std::memory_order_release);
}

}  // namespace CV52
