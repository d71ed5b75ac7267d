// The host's main run loop: the Linux stand-in for the iOS main run loop, as
// far as the application shell and the platform services use it: one-shot delayed performs that can be
// cancelled, sources polled each turn (input, HTTP and notifications register
// later), and "run with a zero time-out until a run handles nothing".
//
// Main thread only: no call may come from another thread, and nothing in it is
// locked.
//
// Time is the engine's time source (host/timesource.h). On the real clock a
// run that finds nothing to do sleeps until the next due perform or its
// time-out, whichever comes first, or until a source says it has work (its
// wake descriptor becomes readable, or the wait it allows is over). On a
// manual clock it never sleeps: a test advances the clock and runs the loop,
// and the performs that came due fire in order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace CV52 {

// Something the loop polls once per turn.
class TRunLoopSource {
 public:
  virtual ~TRunLoopSource() = default;
  // Handles what is waiting, without blocking; answers true when it handled
  // something.
  virtual bool Poll() = 0;
  // For a run that waits between turns on the real clock: a descriptor that
  // becomes readable when Poll has work (-1: none), so that the wait ends
  // at once rather than at the next timer ...
  virtual int WakeDescriptor() const { return -1; }
  // ... and the longest such a wait may last before the source wants a poll
  // anyway, in nanoseconds (negative: no limit).
  virtual int64_t MaxWaitNs() const { return -1; }
};

class TRunLoop {
 public:
  // Names one scheduled perform; 0 names none.
  using TPerformId = uint64_t;

  TRunLoop() = default;
  ~TRunLoop() = default;
  TRunLoop(const TRunLoop&) = delete;
  TRunLoop& operator=(const TRunLoop&) = delete;

  // The process's main run loop.
  static TRunLoop& Main();

  // Schedules a one-shot call after the delay (negative counts as 0). Due
  // performs fire in order of due time, then of scheduling. A perform
  // scheduled during a turn (from inside a firing or a poll) fires on a later
  // turn, even with delay 0.
  TPerformId PerformAfter(double delaySeconds, std::function<void()> call);
  TPerformId PerformAfterMs(int64_t delayMs, std::function<void()> call);
  // Removes a perform that has not fired; answers false when there was none
  // (already fired, cancelled, or never scheduled). A cancelled perform never
  // fires, even when it was due in the turn that is running.
  bool Cancel(TPerformId id);
  // Drops every pending perform.
  void CancelAll();
  bool IsPending(TPerformId id) const { return mDueOf.count(id) != 0; }
  size_t PendingCount() const { return mDueOf.size(); }
  // The time (engine time source, ns) at which the earliest pending perform
  // is due; false when none is pending.
  bool NextDueNs(int64_t* dueNs) const;

  // Sources are polled in the order added. The loop does not own them; a
  // source must be removed before it dies. Adding one twice adds it once.
  void AddSource(TRunLoopSource* source);
  void RemoveSource(TRunLoopSource* source);

  // One turn, never waiting: fires every perform that was due when the turn
  // began (in order), then polls each source once. Answers true when a
  // perform fired or a source handled something.
  //
  // A turn run from inside a firing perform or a source's poll (the
  // application's frame timer and message-queue pump run the loop from a
  // perform) fires no
  // performs: it only polls the sources that are not already being polled
  // further up the stack. So a perform never runs inside another perform or
  // poll, and a source is never polled inside its own poll.
  bool RunTurn();
  // "Run with a zero time-out until a run handles nothing": turns until one
  // handles nothing. Answers the number of turns that handled something.
  int RunUntilIdle();
  // Turns until one handles something (true) or the time-out has passed
  // (false). Between turns, on the real clock, sleeps until the next due
  // perform or the time-out, whichever is first, and wakes early when a
  // source has work (see TRunLoopSource); on a manual clock makes one turn
  // and never sleeps. A time-out of 0 makes one turn.
  bool Run(double timeoutSeconds);

 private:
  struct TKey {
    int64_t due;
    TPerformId id;
    bool operator<(const TKey& o) const { return due != o.due ? due < o.due : id < o.id; }
  };
  TPerformId Schedule(int64_t delayNs, std::function<void()> call);
  bool FireDuePerforms(int64_t now);
  bool PollSources();
  // Sleeps up to `ns`, or until a source that this run would poll has work.
  void Wait(int64_t ns);

  std::map<TKey, std::function<void()>> mPerforms;  // by due time, then scheduling order
  std::map<TPerformId, int64_t> mDueOf;             // pending id -> due time
  TPerformId mNextId = 1;
  std::vector<TRunLoopSource*> mSources;
  std::vector<TRunLoopSource*> mPolling;  // sources being polled now (outermost first)
  int mFiringDepth = 0;
  std::vector<int> mWakeDescriptors;  // kept between waits, so a wait allocates nothing
};

}  // namespace CV52
