/*
 * Drives task lists, clocks and timed animation tasks with scripted tasks and a hand-set time
 * source, and checks what ran, in which order, and who deleted it. Probe tasks write their runs
 * and deletions to a shared log, so comparing one list of names proves order and ownership
 * together. The log is declared before the list because tasks the list still owns write to it when
 * the list is destroyed. The clock and animation tests step the time explicitly, which lets them
 * name exact milliseconds, also across the 32-bit wrap.
 */
#include "core/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "host/timesource.h"

using namespace CV52;

namespace {

// Held in 64 bits so that kWrap + 99 can be handed to the time source; a task reading the 32-bit
// count then sees 99.
constexpr int64_t kWrap = int64_t{1} << 32;  // where the millisecond count wraps

// What the probe tasks did, in order: "name" for a run, "~name" for a deletion.
struct TTaskLog {
  std::vector<std::string> events;
  // Kept apart from events so that the counts survive the clear() calls between passes. Comparing
  // the whole map also shows that no other task was deleted.
  std::map<std::string, int> deletions;
};

// A task whose behaviour is a closure. The body gets the task itself, and its answer becomes
// DoTask's: true keeps the task in the list, false ends it.
class TProbeTask : public TTask {
 public:
  using TBody = std::function<bool(TProbeTask&)>;
  // The log is held by reference and must outlive the task, since the destructor writes to it.
  // Without a body the task stays in the list at each run.
  TProbeTask(std::string name, TTaskLog& log, TBody body = {}, bool ready = true)
      : mName(std::move(name)), mLog(log), mBody(std::move(body)), mReady(ready) {}
  ~TProbeTask() override {
    mLog.events.push_back("~" + mName);
    ++mLog.deletions[mName];
  }
  // With ready set to false the task is owned by a list but does not run there, which separates
  // ownership from running.
  bool Ready(ETaskContext context) override { return mReady && context == kUpdateContext; }
  bool DoTask() override {
    // Logged before the body is called, so whatever the body causes, such as a nested pass,
    // appears after this task's own name.
    mLog.events.push_back(mName);
    return mBody ? mBody(*this) : true;
  }

 private:
  std::string mName;
  TTaskLog& mLog;
  TBody mBody;
  bool mReady;
};

using TEvents = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------------------

TEST(Task, DefaultReadyInBothContexts) {
  // Overrides DoTask alone, so the answers below come from the base class's Ready.
  struct TPlain : TTask {
    bool DoTask() override { return true; }
  } plain;
  EXPECT_TRUE(plain.Ready(TTask::kUpdateContext));
  EXPECT_TRUE(plain.Ready(TTask::kDrawContext));
}

TEST(TaskList, FinishedTaskIsDeletedInTheSamePass) {
  TTaskLog log;
  {
    TTaskList list;
    list.AdoptTask(new TProbeTask("a", log));
    // Answers false, so "~b" must appear before "c" runs: the list deletes it during the pass, not
    // at the end.
    list.AdoptTask(new TProbeTask("b", log, [](TProbeTask&) { return false; }));
    list.AdoptTask(new TProbeTask("c", log));
    list.AdoptTask(new TProbeTask("idle", log, {}, false));
    list.DoAll(TTask::kUpdateContext);
    EXPECT_EQ(log.events, (TEvents{"a", "b", "~b", "c"}));
    log.events.clear();
    list.DoAll(TTask::kUpdateContext);
    list.DoAll(TTask::kDrawContext);  // the probes are ready in the update context only
    EXPECT_EQ(log.events, (TEvents{"a", "c"}));
    // Emptied just before the scope closes, so the entries checked next come from the list's
    // destructor alone.
    log.events.clear();
  }
  // The list's destructor deletes what it still owns.
  EXPECT_EQ(log.events, (TEvents{"~a", "~c", "~idle"}));
  // One deletion each over the whole life of the list, whether the task finished by itself, stayed
  // to the end or was not run at all.
  EXPECT_EQ(log.deletions, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"idle", 1}}));
}

TEST(TaskList, OrphaningTheFollowingTask) {
  TTaskLog log;
  TTaskList list;
  auto* b = new TProbeTask("b", log);
  bool orphaned = false;
  // a is ahead of b in the list, so it takes out the very task the pass would visit next. The pass
  // must go on to c without touching b.
  list.AdoptTask(new TProbeTask("a", log, [&](TProbeTask&) {
    orphaned = list.OrphanTask(b);
    return true;
  }));
  list.AdoptTask(b);
  list.AdoptTask(new TProbeTask("c", log));
  list.DoAll(TTask::kUpdateContext);
  EXPECT_TRUE(orphaned);
  EXPECT_EQ(log.events, (TEvents{"a", "c"}));

  // Out of the list after the pass: not run, not found, ours to delete.
  orphaned = true;
  log.events.clear();
  list.DoAll(TTask::kUpdateContext);
  // The flag was set to true before this pass, so false proves that a ran again and that its
  // second OrphanTask(b) found nothing.
  EXPECT_FALSE(orphaned);
  EXPECT_EQ(log.events, (TEvents{"a", "c"}));
  EXPECT_FALSE(list.OrphanTask(b));
  // Ownership came back with the successful OrphanTask. A count of 1 after the reset shows that
  // the list had not deleted b as well.
  std::unique_ptr<TProbeTask> owned(b);
  owned.reset();
  EXPECT_EQ(log.deletions["b"], 1);
}

// b empties the list from inside its own run, with a already run and c and d still to come. The
// cases cross one or two DestroyAll calls with both answers of b.
TEST(TaskList, DestroyAllInsideDoTask) {
  struct TCase {
    const char* name;
    int calls;         // DestroyAll calls made by b
    bool bStays;       // b's answer
  } cases[] = {{"once", 1, true}, {"twice", 2, true}, {"then finishes", 1, false}, {"twice then finishes", 2, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTaskLog log;
    TTaskList list;
    list.AdoptTask(new TProbeTask("a", log));
    list.AdoptTask(new TProbeTask("b", log, [&](TProbeTask&) {
      for (int i = 0; i < c.calls; ++i) list.DestroyAll();
      // An answer of false asks for b's deletion a second time, after DestroyAll has already asked
      // for it; the count must still be 1.
      return c.bStays;
    }));
    list.AdoptTask(new TProbeTask("c", log));
    list.AdoptTask(new TProbeTask("d", log));
    list.DoAll(TTask::kUpdateContext);
    // The remaining tasks do not run; every task is deleted once, after b returned.
    ASSERT_GE(log.events.size(), 2u);
    // Only the first two entries are compared, which leaves the order of the deletions open; the
    // map below checks that each one happened once.
    EXPECT_EQ(TEvents(log.events.begin(), log.events.begin() + 2), (TEvents{"a", "b"}));
    EXPECT_EQ(log.deletions, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}));
    log.events.clear();
    // A second pass on the same list shows that it is empty and can still be run.
    list.DoAll(TTask::kUpdateContext);
    EXPECT_TRUE(log.events.empty());
  }
}

TEST(TaskList, TaskThatOrphansItselfAndFinishesBelongsToTheCaller) {
  TTaskLog log;
  TTaskList list;
  TProbeTask* self = nullptr;
  auto* a = new TProbeTask("a", log, [&](TProbeTask& t) {
    // self is set only if the list really gave the task up. The false that follows would normally
    // delete the task, but by then the list no longer owns it.
    if (list.OrphanTask(&t)) self = &t;
    return false;
  });
  list.AdoptTask(a);
  list.AdoptTask(new TProbeTask("b", log));
  list.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(log.events, (TEvents{"a", "b"}));
  ASSERT_EQ(self, a);
  // Uses count() because deletions["a"] would insert a zero entry for a.
  EXPECT_EQ(log.deletions.count("a"), 0u);  // the caller owns it now

  // Taken off the list: not run, not found, and still alive for its owner.
  log.events.clear();
  list.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(log.events, (TEvents{"b"}));
  EXPECT_FALSE(list.OrphanTask(a));
  delete a;
  EXPECT_EQ(log.deletions["a"], 1);
}

TEST(TaskList, SelfOrphanedTaskAdoptedAgainInTheSamePassStays) {
  // No stale record of the orphaning may take the re-adopted task off again.
  TTaskLog log;
  TTaskList list;
  int aRuns = 0;
  auto* a = new TProbeTask("a", log, [&](TProbeTask& t) {
    if (++aRuns == 1) list.OrphanTask(&t);
    // The first run orphans the task and answers false; later runs answer true, so the task stays
    // once it has been adopted again.
    return aRuns != 1;
  });
  list.AdoptTask(a);
  list.AdoptTask(new TProbeTask("b", log, [&](TProbeTask&) {
    // True only in the first pass, after a's first run. In the second pass b comes before a and
    // aRuns is already 2, so a is not adopted twice.
    if (aRuns == 1) list.AdoptTask(a);
    return true;
  }));
  list.AdoptTask(new TProbeTask("c", log));
  list.DoAll(TTask::kUpdateContext);
  // a was appended by b and reached in the same pass.
  EXPECT_EQ(log.events, (TEvents{"a", "b", "c", "a"}));
  log.events.clear();
  list.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(log.events, (TEvents{"b", "c", "a"}));
  // Success proves that a is still in the list after its second and third runs, and hands it back
  // for the delete below.
  EXPECT_TRUE(list.OrphanTask(a));
  delete a;
  EXPECT_EQ(log.deletions["a"], 1);
}

TEST(TaskList, DestroyAllSparesTasksOrphanedEarlierInThePass) {
  TTaskLog log;
  TTaskList list;
  auto* c = new TProbeTask("c", log);
  TProbeTask* d = nullptr;
  // Starts as true so that the false expected below can only come from the call in b.
  bool orphanAfterDestroy = true;
  // Passes on OrphanTask's answer: true on success, which keeps a in the list until b destroys
  // everything.
  list.AdoptTask(new TProbeTask("a", log, [&](TProbeTask&) { return list.OrphanTask(c); }));
  list.AdoptTask(new TProbeTask("b", log, [&](TProbeTask&) {
    list.DestroyAll();
    orphanAfterDestroy = list.OrphanTask(d);  // already being destroyed: not given back
    return true;
  }));
  list.AdoptTask(c);
  // The closure of b holds d by reference, so it is enough that d is set before the pass starts.
  d = new TProbeTask("d", log);
  list.AdoptTask(d);
  list.DoAll(TTask::kUpdateContext);
  EXPECT_FALSE(orphanAfterDestroy);
  // c is missing from the map: it left the list before DestroyAll and was spared, although the
  // pass was still going on.
  EXPECT_EQ(log.deletions, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"d", 1}}));
  delete c;
  EXPECT_EQ(log.deletions["c"], 1);
}

TEST(TaskList, TasksAdoptedDuringAPass) {
  TTaskLog log;
  TTaskList list;
  // a appends x behind b and then finishes, giving the order b, x. b still lies between the two
  // when x is added, so this pass gets to x.
  list.AdoptTask(new TProbeTask("a", log, [&](TProbeTask&) {
    list.AdoptTask(new TProbeTask("x", log, [&](TProbeTask&) {
      list.AdoptTask(new TProbeTask("y", log, [](TProbeTask&) { return false; }));
      return false;
    }));
    return false;
  }));
  list.AdoptTask(new TProbeTask("b", log));
  list.DoAll(TTask::kUpdateContext);
  // x is reached; y, adopted by x while x was the last task, waits.
  EXPECT_EQ(log.events, (TEvents{"a", "~a", "b", "x", "~x"}));
  log.events.clear();
  list.DoAll(TTask::kUpdateContext);
  // x is gone, and y, which had waited for this pass, runs once and ends.
  EXPECT_EQ(log.events, (TEvents{"b", "y", "~y"}));
}

TEST(TaskList, NestedPassDefersDeletionToTheOuterPass) {
  TTaskLog log;
  TTaskList list;
  int aRuns = 0;
  // a runs the list again from inside its own run; the inner pass runs a
  // again, which finishes there while the outer call is still inside it.
  list.AdoptTask(new TProbeTask("a", log, [&](TProbeTask&) {
    if (++aRuns == 1) list.DoAll(TTask::kUpdateContext);
    // Evaluated after the nested pass, when aRuns is already 2, so the outer call answers false as
    // well. Two false answers for a must still give one deletion.
    return aRuns == 1;
  }));
  list.AdoptTask(new TProbeTask("b", log, [](TProbeTask&) { return false; }));
  list.AdoptTask(new TProbeTask("c", log));
  list.DoAll(TTask::kUpdateContext);
  // The inner pass runs a, b and c. The outer one then skips b, which has finished, and runs c
  // again; the deletions follow once no call is inside a task any more.
  EXPECT_EQ(log.events, (TEvents{"a", "a", "b", "c", "c", "~a", "~b"}));
  EXPECT_EQ(log.deletions, (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
  log.events.clear();
  list.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(log.events, (TEvents{"c"}));
}

TEST(TaskList, OrphanAndAdoptOutsideAPass) {
  TTaskLog log;
  TTaskList list;
  // Lives on the stack and is not adopted, so a list that took it over would delete memory it does
  // not own.
  TProbeTask stranger("s", log);
  auto* a = new TProbeTask("a", log);
  list.AdoptTask(a);
  EXPECT_FALSE(list.OrphanTask(&stranger));
  EXPECT_FALSE(list.OrphanTask(nullptr));
  EXPECT_TRUE(list.OrphanTask(a));
  EXPECT_FALSE(list.OrphanTask(a));
  {
    TDbgCapture capture;
    list.AdoptTask(nullptr);
    EXPECT_EQ(capture.Count("null task"), 1u);
  }
  // Nothing runs: a was taken out above, and the null task was reported without being added.
  list.DoAll(TTask::kUpdateContext);
  EXPECT_TRUE(log.events.empty());
  list.AdoptTask(a);
  // Outside a pass the deletion is immediate, as the count on the next line shows.
  list.DestroyAll();
  EXPECT_EQ(log.deletions["a"], 1);
  list.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(log.events, (TEvents{"~a"}));
}

// ---------------------------------------------------------------------------

TEST(Clock, PauseAndResume) {
  TManualTimeScope time(1000);
  std::shared_ptr<TClock> clock = TClock::Create();
  clock->Start();
  time.SetMs(1500);
  // Pause answers whether the clock was already paused, hence false here. The clock ran from 1000
  // to 1500 and holds 500 however far the platform time moves on.
  EXPECT_FALSE(clock->Pause());
  time.SetMs(4000);
  EXPECT_EQ(clock->GetTime(), 500u);
  clock->Start();
  EXPECT_EQ(clock->GetTime(), 500u);
  time.SetMs(4100);
  EXPECT_EQ(clock->GetTime(), 600u);
  // Reset also stops the clock: 400 ms later it still reads 0, and it counts again only after
  // Start.
  EXPECT_TRUE(clock->Reset());
  time.SetMs(4500);
  EXPECT_EQ(clock->GetTime(), 0u);
  clock->Start();
  time.SetMs(4520);
  EXPECT_EQ(clock->GetTime(), 20u);
}

TEST(Clock, CreatedPausedAndUnstarted) {
  TManualTimeScope time(700);
  auto clock = TClock::Create();
  time.AdvanceMs(300);
  EXPECT_EQ(clock->GetTime(), 0u);
  EXPECT_TRUE(clock->Pause());  // already paused
  clock->Start();
  clock->Start();  // running: nothing
  time.AdvanceMs(50);
  EXPECT_EQ(clock->GetTime(), 50u);
  EXPECT_FALSE(clock->Pause());
  EXPECT_TRUE(clock->Pause());
  time.AdvanceMs(1000);
  EXPECT_EQ(clock->GetTime(), 50u);
  // Create must hand out a clock owned by a shared_ptr; otherwise shared_from_this would throw.
  EXPECT_EQ(clock.get(), clock->shared_from_this().get());
}

TEST(Clock, SetTimeKeepsThePausedState) {
  TManualTimeScope time(10);
  auto clock = TClock::Create();
  clock->Start();
  time.AdvanceMs(100);
  clock->SetTime(5000);
  EXPECT_EQ(clock->GetTime(), 5000u);
  time.AdvanceMs(25);
  EXPECT_EQ(clock->GetTime(), 5025u);
  clock->Pause();
  // Set while paused, the new time is held: 400 ms of platform time leave it at 70.
  clock->SetTime(70);
  time.AdvanceMs(400);
  EXPECT_EQ(clock->GetTime(), 70u);
  clock->Start();  // continues from the time set
  time.AdvanceMs(5);
  EXPECT_EQ(clock->GetTime(), 75u);
}

TEST(Clock, AcrossTheWrapOfThePlatformCount) {
  TManualTimeScope time(kWrap - 100);
  auto clock = TClock::Create();
  clock->Start();
  time.AdvanceMs(80);
  clock->Pause();
  time.AdvanceMs(1000);  // paused across the wrap
  clock->Start();
  time.AdvanceMs(220);
  // 80 ms before the pause plus 220 ms after it. The 1000 ms in between, during which the platform
  // count wraps, do not count.
  EXPECT_EQ(clock->GetTime(), 300u);
  clock->SetTime(0xFFFFFFF0u);
  time.AdvanceMs(0x20);
  EXPECT_EQ(clock->GetTime(), 0x10u);  // the clock's own count wraps too
}

TEST(Clock, TypeIdentity) {
  auto clock = TClock::Create();
  EXPECT_STREQ(clock->GetTypeName(), "TClock");
  EXPECT_EQ(TClock::ClassId(), TClock::ClassId());
  EXPECT_TRUE(clock->IsKindOf(TClock::ClassId()));
  EXPECT_TRUE(clock->_IsKindOf(TClock::ClassId()));
  // An id that is not the clock's own must be refused, and so must 0.
  EXPECT_FALSE(clock->IsKindOf(TClock::ClassId() + 1));
  EXPECT_FALSE(clock->IsKindOf(0));
}

// ---------------------------------------------------------------------------

namespace {

// Records the time of each firing and the due time that firing set.
class TRecordingAnim : public TAnimTask {
 public:
  using TAnimTask::TAnimTask;
  // GetNext already gives the following due time here, because a repeating task is moved on before
  // Animate is called. The body can therefore replace it with SetDelay or stop it with Pause.
  bool Animate() override {
    firedAt.push_back(GetTime());
    nextAfter.push_back(GetNext());
    return body ? body(*this) : true;
  }
  void SetDrawReady(bool ready) { mDrawReady = ready; }
  // One frame of the update context, as a task list runs it.
  bool Update() { return Ready(kUpdateContext) ? DoTask() : true; }

  std::vector<uint32_t> firedAt;
  // Signed, so a due time shortly before the wrap reads as negative: kWrap - 50 is recorded as
  // -50.
  std::vector<int32_t> nextAfter;
  std::function<bool(TRecordingAnim&)> body;
};

}  // namespace

TEST(AnimTask, DueAtOnceWhenCreated) {
  TManualTimeScope time(5000);
  TRecordingAnim onPlatform(nullptr);
  EXPECT_EQ(onPlatform.GetNext(), 5000);
  EXPECT_EQ(onPlatform.GetTimeUntilReady(), 0);
  EXPECT_TRUE(onPlatform.Ready(TTask::kUpdateContext));
  // The draw context depends on a separate flag, which is off until SetDrawReady turns it on.
  EXPECT_FALSE(onPlatform.Ready(TTask::kDrawContext));

  auto clock = TClock::Create();
  // The clock has not been started, so it stands at 40 and the task is due at exactly that time.
  clock->SetTime(40);
  TRecordingAnim onClock(clock);
  EXPECT_EQ(onClock.GetTime(), 40u);
  EXPECT_EQ(onClock.GetNext(), 40);
  EXPECT_TRUE(onClock.Ready(TTask::kUpdateContext));
}

TEST(AnimTask, RepeatTypes) {
  struct TCase {
    const char* name;
    TAnimTask::ERepeatType type;
    std::vector<uint32_t> updates;  // platform times of the updates
    // For the cadence, the update at 250 fires for 100 and moves the due time to 200. That is
    // still past at 260, so it fires again and moves to 300; 280 is too early.
    std::vector<uint32_t> firedAt;
    // Counting from now, the firing at 250 sets 350, so the missed 200 is dropped and 349 is still
    // one millisecond early.
    std::vector<int32_t> nextAfter;
  } cases[] = {
      // No period: stays due and fires at every update.
      {"once", TAnimTask::kOnce, {50, 100, 101, 150}, {100, 101, 150}, {100, 100, 100}},
      {"from now", TAnimTask::kRepeatFromNow, {0, 250, 260, 280, 349, 350}, {250, 350}, {350, 450}},
      {"cadence", TAnimTask::kRepeat, {0, 250, 260, 280, 300}, {250, 260, 300}, {200, 300, 400}},
      {"unknown type keeps the cadence", static_cast<TAnimTask::ERepeatType>(9), {0, 250, 260, 280, 300},
       {250, 260, 300}, {200, 300, 400}},
      {"catch up", TAnimTask::kRepeatCatchUp, {0, 450, 460, 500}, {450, 450, 450, 450, 500},
       {200, 300, 400, 500, 600}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TManualTimeScope time(0);
    TRecordingAnim task(nullptr);
    task.SetDelay(100, c.type);
    EXPECT_EQ(task.GetNext(), 100);
    // With catch-up the single update at 450 fires four times, for 100, 200, 300 and 400. Each
    // firing records 450 as its time, and the last leaves 500 as the due time.
    for (uint32_t t : c.updates) {
      time.SetMs(t);
      EXPECT_TRUE(task.Update());
    }
    EXPECT_EQ(task.firedAt, c.firedAt);
    EXPECT_EQ(task.nextAfter, c.nextAfter);
  }
}

TEST(AnimTask, OnceIsReArmedFromItsDueTime) {
  TManualTimeScope time(0);
  TRecordingAnim task(nullptr);
  task.SetDelay(100, TAnimTask::kOnce);
  task.body = [](TRecordingAnim& t) {
    // The delay counts from the due time of 100, not from the firing at 110, so the next one is
    // 130 and not 140.
    t.SetDelay(30, TAnimTask::kOnce);
    return true;
  };
  time.SetMs(110);
  task.Update();
  EXPECT_EQ(task.GetNext(), 130);
  time.SetMs(129);
  task.Update();
  EXPECT_EQ(task.firedAt, (std::vector<uint32_t>{110}));
}

TEST(AnimTask, ResynchronisesWhenMoreThanASecondLate) {
  struct TCase {
    TAnimTask::ERepeatType type;
    uint32_t late;
    int fired;
    // Counted as now minus due: positive means overdue, negative means still ahead.
    int32_t untilReady;  // after the update
  } cases[] = {
      {TAnimTask::kRepeat, 1000, 1, 900},  // keeps its phase, still overdue
      {TAnimTask::kRepeat, 1001, 1, -100},
      {TAnimTask::kRepeat, 1500, 1, -100},  // due one period after now
      {TAnimTask::kRepeatCatchUp, 1000, 10, 0},
      {TAnimTask::kRepeatCatchUp, 1001, 1, -100},
      {TAnimTask::kRepeatFromNow, 5000, 1, -100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " late " << c.late);
    TManualTimeScope time(0);
    TRecordingAnim task(nullptr);
    task.SetDelay(100, c.type);
    // The first due time is 100. At 1000 late the repeat moves only to 200 and is 900 overdue; at
    // 1001 the time is 1101 and the due time becomes 1201. Catch-up at 1000 late fires ten times
    // and stops when the due time equals now, hence 0.
    time.SetMs(100 + c.late);
    task.Update();
    EXPECT_EQ(static_cast<int>(task.firedAt.size()), c.fired);
    EXPECT_EQ(task.GetTimeUntilReady(), c.untilReady);
  }
}

TEST(AnimTask, PauseAndReArm) {
  TManualTimeScope time(0);
  TRecordingAnim task(nullptr);
  task.SetDelay(100, TAnimTask::kRepeat);
  task.SetDrawReady(true);
  EXPECT_TRUE(task.Ready(TTask::kDrawContext));
  time.SetMs(40);
  // Pausing also withdraws the draw readiness set above, so neither context finds the task ready.
  task.Pause();
  EXPECT_TRUE(task.IsPaused());
  EXPECT_EQ(task.GetNext(), -1);
  // The same -1 would mean a task due in one millisecond; IsPaused tells the two apart.
  EXPECT_EQ(task.GetTimeUntilReady(), -1);
  EXPECT_FALSE(task.Ready(TTask::kDrawContext));
  time.SetMs(5000);
  EXPECT_FALSE(task.Ready(TTask::kUpdateContext));
  EXPECT_EQ(task.GetTimeUntilReady(), -1);

  // A paused task is re-armed from the present.
  task.SetDelay(50, TAnimTask::kRepeat);
  EXPECT_FALSE(task.IsPaused());
  // 5000 + 50. Counting from the old due time of 100 would give 150, long past.
  EXPECT_EQ(task.GetNext(), 5050);
  task.Pause();
  task.SetDelay(50, TAnimTask::kOnce);
  EXPECT_EQ(task.GetNext(), 5050);
  EXPECT_TRUE(task.firedAt.empty());
}

TEST(AnimTask, FiredWhilePausedStartsFromThePresent) {
  // The draw context asks only drawReady, so a paused task can be fired.
  TManualTimeScope time(0);
  TRecordingAnim task(nullptr);
  task.SetDelay(100, TAnimTask::kRepeat);
  task.Pause();
  // Must follow Pause, which clears the flag.
  task.SetDrawReady(true);
  time.SetMs(500);
  ASSERT_TRUE(task.Ready(TTask::kDrawContext));
  EXPECT_TRUE(task.DoTask());
  // 500 + 100, as the paused task has no due time to advance from. Firing also ends the pause.
  EXPECT_EQ(task.nextAfter, (std::vector<int32_t>{600}));
  EXPECT_FALSE(task.IsPaused());
}

TEST(AnimTask, DueTimeOfAllOnesIsNotPaused) {
  TManualTimeScope time(0xFFFFFF00);
  TRecordingAnim task(nullptr);
  // As a signed number this due time is -1, the value GetNext gives for a paused task, so the
  // paused state cannot be read from the due time.
  task.SetDelay(0xFF, TAnimTask::kRepeat);  // due at 0xFFFFFFFF
  EXPECT_FALSE(task.IsPaused());
  EXPECT_EQ(task.GetTimeUntilReady(), -255);
  EXPECT_FALSE(task.Ready(TTask::kUpdateContext));
  // Advances from the due time, not from now as for a paused task.
  task.SetDelay(100, TAnimTask::kRepeat);
  // 0xFFFFFFFF + 100 wraps to 99. Seen from 0xFFFFFF00 that is 256 + 99 = 355 ms ahead.
  EXPECT_EQ(task.GetNext(), 99);
  EXPECT_EQ(task.GetTimeUntilReady(), -355);
  time.SetMs(kWrap + 99);
  EXPECT_TRUE(task.Ready(TTask::kUpdateContext));
}

TEST(AnimTask, SchedulesAcrossTheWrap) {
  {
    TManualTimeScope time(kWrap - 50);
    TRecordingAnim task(nullptr);
    task.SetDelay(100, TAnimTask::kRepeat);
    EXPECT_EQ(task.GetNext(), 50);
    time.SetMs(kWrap - 1);
    // The count reads 0xFFFFFFFF and the due time is 50. A plain unsigned comparison would call
    // the task overdue; the signed difference, -51, does not.
    EXPECT_FALSE(task.Ready(TTask::kUpdateContext));
    EXPECT_EQ(task.GetTimeUntilReady(), -51);
    time.SetMs(kWrap + 50);
    task.Update();
    EXPECT_EQ(task.firedAt, (std::vector<uint32_t>{50}));
    EXPECT_EQ(task.GetNext(), 150);
  }
  {
    // Catching up over the wrap runs every missed period.
    TManualTimeScope time(kWrap - 250);
    TRecordingAnim task(nullptr);
    task.SetDelay(100, TAnimTask::kRepeatCatchUp);
    time.SetMs(kWrap + 160);
    task.Update();
    // The first due time is kWrap - 150. Firings for -150, -50, 50 and 150 each move it on by 100,
    // and 250 lies ahead of 160.
    EXPECT_EQ(task.nextAfter, (std::vector<int32_t>{-50, 50, 150, 250}));
  }
  {
    // A due time that wraps past the end of the count is ahead of now.
    TManualTimeScope time(kWrap - 0x40);
    TRecordingAnim task(nullptr);
    task.SetDelay(0x20, TAnimTask::kRepeatCatchUp);
    task.body = [](TRecordingAnim& t) { return t.firedAt.size() < 100; };  // ends a runaway catch-up
    time.SetMs(kWrap - 0x10);
    EXPECT_TRUE(task.Update());
    // One firing moves the due time from kWrap - 0x20 to 0, which is 16 ms ahead. Compared as
    // plain numbers, 0 would look long past and the loop would go on.
    EXPECT_EQ(task.nextAfter, (std::vector<int32_t>{0}));
  }
}

TEST(AnimTask, AnimateCanPauseOrEndACatchUp) {
  TManualTimeScope time(0);
  TRecordingAnim pausing(nullptr), ending(nullptr);
  for (TRecordingAnim* task : {&pausing, &ending}) task->SetDelay(100, TAnimTask::kRepeatCatchUp);
  pausing.body = [](TRecordingAnim& t) {
    if (t.firedAt.size() == 2) t.Pause();
    return true;
  };
  ending.body = [](TRecordingAnim& t) { return t.firedAt.size() < 3; };
  // 800 ms late is within the second allowed for catching up, so without the bodies both tasks
  // would fire eight times in this update.
  time.SetMs(900);
  EXPECT_TRUE(pausing.Update());
  // An answer of false stops the catch-up at once and is passed on, so a list would delete the
  // task; the paused one answers true and stays.
  EXPECT_FALSE(ending.Update());
  EXPECT_EQ(pausing.firedAt.size(), 2u);
  EXPECT_TRUE(pausing.IsPaused());
  EXPECT_EQ(ending.firedAt.size(), 3u);
}

TEST(AnimTask, RunsOnItsClock) {
  TManualTimeScope time(1000);
  auto clock = TClock::Create();
  TRecordingAnim task(nullptr);
  task.SetDelay(300, TAnimTask::kRepeat);  // due at platform time 1300
  clock->Start();                          // reads 0 at platform time 1000
  task.SetClock(clock);
  // Changing the clock keeps the time left: 300 ms before platform time 1300 becomes 300 ms on a
  // clock that reads 0.
  EXPECT_EQ(task.GetNext(), 300);
  EXPECT_EQ(task.GetTimeUntilReady(), -300);

  time.AdvanceMs(200);
  clock->Pause();
  time.AdvanceMs(5000);  // the clock stands still
  EXPECT_FALSE(task.Ready(TTask::kUpdateContext));
  clock->Start();
  // The clock held 200 during the pause and now reaches 300, while the platform time is already
  // 6300.
  time.AdvanceMs(100);
  EXPECT_TRUE(task.Update());
  EXPECT_EQ(task.firedAt, (std::vector<uint32_t>{300}));

  // Back on the platform time with the time left kept; a paused task stays paused.
  task.SetClock(nullptr);
  // The firing at 300 set the next due time to 600, so 300 ms were left on the clock and are left
  // on the platform time too.
  EXPECT_EQ(task.GetTimeUntilReady(), -300);
  task.Pause();
  task.SetClock(clock);
  EXPECT_TRUE(task.IsPaused());
}

TEST(AnimTask, EndsInItsTaskList) {
  TManualTimeScope time(0);
  struct TCountdown : TAnimTask {
    TCountdown(int& runs, int& deleted) : TAnimTask(nullptr), mRuns(runs), mDeleted(deleted) {
      SetDelay(10, kRepeat);
    }
    ~TCountdown() override { ++mDeleted; }
    bool Animate() override { return ++mRuns < 3; }
    // References to the test's own counters, because the task is deleted before they are checked.
    int& mRuns;
    int& mDeleted;
  };
  int runs = 0, deleted = 0;
  TTaskList list;
  list.AdoptTask(new TCountdown(runs, deleted));
  for (int frame = 0; frame < 10; ++frame) {
    time.AdvanceMs(10);
    list.DoAll(TTask::kUpdateContext);
    // The task is not ready to draw, so this pass adds no runs.
    list.DoAll(TTask::kDrawContext);
  }
  // Each frame advances by one period and fires once. The third firing answers false, the list
  // deletes the task, and the other seven frames find nothing to run.
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(deleted, 1);
}
