#include "core/task.h"

#include <algorithm>
#include <atomic>

#include "base/debug.h"
#include "host/timesource.h"

namespace CV52 {

// Class ids are handed out in order of first use, so they stay small and
// unique on a 64-bit build where a function address would not fit.
int TClock::NewClassId() {
  static std::atomic<int> sNext{1};
  return sNext.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Tasks and task lists.

TTaskList::~TTaskList() { DestroyAll(); }

void TTaskList::AdoptTask(TTask* task) {
  if (!task) {
    jxWriteDbg("TTaskList::AdoptTask: null task ignored");
    return;
  }
  mTasks.push_back(task);
}

bool TTaskList::OrphanTask(TTask* task) {
  if (!task) return false;
  const auto it = std::find(mTasks.begin(), mTasks.end(), task);
  if (it == mTasks.end()) return false;
  if (mPassDepth)
    Unlink(static_cast<size_t>(it - mTasks.begin()));
  else
    mTasks.erase(it);
  return true;
}

// During a pass slots stay where they are, so the pass can keep walking by
// index; the gaps are closed when it ends.
void TTaskList::Unlink(size_t slot) {
  mTasks[slot] = nullptr;
  mHasGaps = true;
}

void TTaskList::DoAll(TTask::ETaskContext context) {
  const bool nested = mPassDepth++ > 0;
  for (size_t i = 0; i < mTasks.size(); ++i) {
    // The successor is read before the task runs: a task adopted by the last
    // one waits for the next pass, so a task that adopts a new one at every
    // run cannot keep a pass going for ever.
    const bool last = i + 1 == mTasks.size();
    TTask* task = mTasks[i];
    // A task that left its slot during its own run (orphaned, destroyed) is
    // no longer the list's to delete here.
    if (task && task->Ready(context) && !task->DoTask() && mTasks[i] == task) {
      Unlink(i);
      // An enclosing pass may be inside this very task's DoTask.
      if (nested)
        mDoomed.push_back(task);
      else
        delete task;
    }
    if (last) break;
  }
  if (--mPassDepth == 0) EndPass();
}

void TTaskList::EndPass() {
  if (mHasGaps) {
    std::erase(mTasks, nullptr);
    mHasGaps = false;
  }
  // Swapped out first: the destructors may use the list again.
  std::vector<TTask*> doomed;
  doomed.swap(mDoomed);
  for (TTask* task : doomed) delete task;
}

void TTaskList::DestroyAll() {
  if (mPassDepth) {
    // Each task leaves its slot once, so a second call in the same pass
    // cannot queue it twice, and tasks already orphaned stay the caller's.
    for (size_t i = 0; i < mTasks.size(); ++i) {
      if (!mTasks[i]) continue;
      mDoomed.push_back(mTasks[i]);
      Unlink(i);
    }
    return;
  }
  std::vector<TTask*> tasks;
  tasks.swap(mTasks);
  mHasGaps = false;
  for (TTask* task : tasks) delete task;
}

// ---------------------------------------------------------------------------
// Clock.

std::shared_ptr<TClock> TClock::Create() { return std::shared_ptr<TClock>(new TClock()); }

uint32_t TClock::RunningTime() const { return jxGetTimeMs() + mBase - mStart - mPausedTotal; }

uint32_t TClock::GetTime() const { return mPaused ? mPausedAt : RunningTime(); }

void TClock::SetTime(unsigned t) {
  mStart = jxGetTimeMs();
  mBase = t;
  mPausedAt = t;
  mPausedTotal = 0;
}

void TClock::Start() {
  if (!mPaused) return;
  mPaused = false;
  if (mStarted) {
    mPausedTotal += RunningTime() - mPausedAt;
  } else {
    mStarted = true;
    SetTime(0);
  }
}

bool TClock::Pause() {
  if (mPaused) return true;
  mPausedAt = RunningTime();
  mPaused = true;
  return false;
}

bool TClock::Reset() {
  SetTime(0);
  mPaused = true;
  return true;
}

// ---------------------------------------------------------------------------
// Animation tasks.

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : mClock(std::move(clock)) { mNext = GetTime(); }

uint32_t TAnimTask::GetTime() const { return mClock ? mClock->GetTime() : jxGetTimeMs(); }

bool TAnimTask::Ready(ETaskContext context) {
  if (context == kDrawContext) return mDrawReady;
  return !mPaused && static_cast<int32_t>(GetTime() - mNext) >= 0;
}

void TAnimTask::SetDelay(unsigned delay, ERepeatType type) {
  mPeriod = delay;
  mFromNow = false;
  mCatchUp = false;
  if (type == kRepeatFromNow) {
    mFromNow = true;
    SetNext(GetTime() + delay);
    return;
  }
  if (type == kOnce) mPeriod = 0;
  if (type == kRepeatCatchUp) mCatchUp = true;
  SetNext((mPaused ? GetTime() : mNext) + delay);
}

int32_t TAnimTask::GetTimeUntilReady() const {
  return mPaused ? -1 : static_cast<int32_t>(GetTime() - mNext);
}

void TAnimTask::Pause() {
  mPaused = true;
  mDrawReady = false;
}

bool TAnimTask::DoTask() {
  const uint32_t now = GetTime();
  // More than a second behind (or fired while paused, which the draw context
  // allows): start again from the present rather than replay the gap.
  if (mPaused || static_cast<int32_t>(now - mNext) > 1000) SetNext(GetTime());
  bool alive;
  do {
    SetNext(mPeriod + (mFromNow ? now : mNext));
    alive = Animate();
    // "Still behind" is a signed difference too: an unsigned test would stop
    // catching up across the wrap, or run ~2^32 / period times when the due
    // time wraps past the end of the count.
  } while (alive && mCatchUp && mPeriod && !mPaused && static_cast<int32_t>(now - mNext) > 0);
  return alive;
}

void TAnimTask::SetClock(std::shared_ptr<TClock> clock) {
  const uint32_t ahead = mNext - GetTime();
  mClock = std::move(clock);
  if (!mPaused) mNext = GetTime() + ahead;
}

}  // namespace CV52
