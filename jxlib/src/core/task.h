// Per-frame work: tasks, the lists that own and run them, the pausable
// millisecond clock, and tasks that fire on a schedule of such a clock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/classidentity.h"

namespace CV52 {

class TTask {
 public:
  enum ETaskContext : int { kUpdateContext = 0, kDrawContext = 1 };

  virtual ~TTask() = default;
  // Asked before each run; true in both contexts unless overridden.
  virtual bool Ready(ETaskContext) { return true; }
  // True to stay in the list, false when finished (the list deletes it).
  virtual bool DoTask() = 0;
};

// Owns its tasks and runs them in the order they were adopted. Tasks may
// adopt, orphan and destroy tasks of the list they run in, themselves
// included, and may run the list again from inside a pass.
class TTaskList {
 public:
  TTaskList() = default;
  ~TTaskList();
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;

  // The list owns the task from now on. A task adopted during a pass is
  // reached in that pass unless it was adopted by the last task.
  void AdoptTask(TTask* task);
  // Gives the task back to the caller without deleting it; false when it is
  // not in the list. During a pass it is not run again.
  bool OrphanTask(TTask* task);
  // One pass: runs every ready task; deletes those whose DoTask returns
  // false, unless they left the list during their own run.
  void DoAll(TTask::ETaskContext context);
  // Deletes every task. During a pass the tasks are not run any more and are
  // deleted when the pass ends.
  void DestroyAll();

 private:
  void Unlink(size_t slot);
  void EndPass();

  int mPassDepth = 0;             // passes running, nested ones included
  std::vector<TTask*> mTasks;     // in adoption order; null: left the list during a pass
  bool mHasGaps = false;          // mTasks holds nulls to drop when the pass ends
  std::vector<TTask*> mDoomed;    // left the list during a pass, deleted when it ends
};

// A pausable millisecond clock on the platform time, always held by a shared
// handle. Created paused and not started; the first Start sets it to 0.
class TClock : public std::enable_shared_from_this<TClock> {
 public:
  static std::shared_ptr<TClock> Create();
  // Class identity (core/classidentity.h): ids are small counters.
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char*) {
    return NewClassId();
  }
  // The next unused class id of the clock family.
  static int NewClassId();

  JX_ROOT_CLASS_IDENTITY(TClock, false)
  virtual ~TClock() = default;
  // Starts, or resumes from the time it was paused at; nothing when running.
  virtual void Start();
  // True (and nothing done) when already paused.
  virtual bool Pause();
  // Time 0, paused; a following Start resumes from 0. Returns true.
  virtual bool Reset();
  virtual uint32_t GetTime() const;
  // The clock reads t from now on; paused or running stays as it was.
  virtual void SetTime(unsigned t);

 protected:
  TClock() = default;

 private:
  uint32_t RunningTime() const;

  bool mPaused = true;
  bool mStarted = false;
  uint32_t mStart = 0;        // platform time when the time was last set
  uint32_t mBase = 0;         // the time set then
  uint32_t mPausedAt = 0;     // the time at the last pause
  uint32_t mPausedTotal = 0;  // ms spent paused since the time was last set
};

// A task that runs Animate when its clock reaches the due time. Times are
// 32-bit milliseconds compared by signed difference, so schedules survive
// the wrap of the count.
class TAnimTask : public TTask {
 public:
  enum ERepeatType : int { kOnce = 0, kRepeatFromNow = 1, kRepeat = 2, kRepeatCatchUp = 3 };

  // An empty clock means the platform time. Due at once.
  explicit TAnimTask(std::shared_ptr<TClock> clock);

  bool Ready(ETaskContext context) override;
  bool DoTask() override;
  // True to stay alive.
  virtual bool Animate() = 0;

  // The clock's time, or the platform time without a clock.
  uint32_t GetTime() const;
  // 0 once: due delay ms after the current due time, fires at every update
  // until re-armed; 1: due delay ms from now, each firing re-arms from its
  // own time; 2 (and unknown types): the due time advances one period per
  // firing; 3: as 2, with every missed period run in one DoTask.
  void SetDelay(unsigned delay, ERepeatType type);
  // -1 when paused; otherwise now - due time (positive when overdue). -1 is
  // also "due in 1 ms" and GetNext's -1 also the due time 0xFFFFFFFF: ask
  // IsPaused to tell.
  int32_t GetTimeUntilReady() const;
  // No due time until re-armed by SetDelay; clears drawReady.
  void Pause();
  bool IsPaused() const { return mPaused; }
  // The due time, -1 while paused.
  int32_t GetNext() const { return mPaused ? -1 : static_cast<int32_t>(mNext); }
  // Keeps the time left until due when moving to the other clock.
  void SetClock(std::shared_ptr<TClock> clock);

 protected:
  bool mDrawReady = false;  // the answer of Ready in the draw context

 private:
  void SetNext(uint32_t next) {
    mNext = next;
    mPaused = false;
  }

  uint32_t mNext = 0;
  bool mPaused = false;  // its own flag: every 32-bit due time is a real one
  uint32_t mPeriod = 0;
  bool mFromNow = false;
  bool mCatchUp = false;
  std::shared_ptr<TClock> mClock;
};

}  // namespace CV52
