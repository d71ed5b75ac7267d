// The host's main run loop. Every test steps a manual clock by hand except
// RunLoopRealClock, which checks that the loop sleeps until a perform is due.
#include "host/runloop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/timesource.h"

using namespace CV52;

namespace {

// Handles one queued item per poll; counts its polls.
class TQueueSource : public TRunLoopSource {
 public:
  bool Poll() override {
    ++mPolls;
    if (mOnPoll) mOnPoll();
    if (mWaiting == 0) return false;
    --mWaiting;
    return true;
  }
  int mWaiting = 0;
  int mPolls = 0;
  std::function<void()> mOnPoll;
};

}  // namespace

TEST(RunLoop, MainIsOneLoop) { EXPECT_EQ(&TRunLoop::Main(), &TRunLoop::Main()); }

TEST(RunLoop, PerformsFireInDueOrderThenInSchedulingOrder) {
  TManualTimeScope clock(1000);
  TRunLoop loop;
  std::vector<std::string> fired;
  auto note = [&](const char* name) { return [&fired, name] { fired.push_back(name); }; };
  loop.PerformAfterMs(30, note("a30"));
  loop.PerformAfterMs(10, note("b10"));
  loop.PerformAfter(0.020, note("c20"));
  loop.PerformAfter(0.010, note("d10"));
  loop.PerformAfterMs(0, note("e0"));
  loop.PerformAfterMs(10, note("f10"));
  loop.PerformAfter(-5.0, note("g0"));  // a negative delay counts as 0
  EXPECT_EQ(loop.PendingCount(), 7u);
  int64_t next = 0;
  ASSERT_TRUE(loop.NextDueNs(&next));
  EXPECT_EQ(next, 1000 * 1000000LL);

  EXPECT_EQ(loop.RunUntilIdle(), 1);
  EXPECT_EQ(fired, (std::vector<std::string>{"e0", "g0"}));

  clock.AdvanceMs(9);
  EXPECT_EQ(loop.RunUntilIdle(), 0);  // nothing is due yet
  EXPECT_EQ(fired.size(), 2u);

  clock.AdvanceMs(1);
  loop.RunUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"e0", "g0", "b10", "d10", "f10"}));

  // A jump past several due times fires them all, still in order.
  clock.AdvanceMs(500);
  loop.RunUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"e0", "g0", "b10", "d10", "f10", "c20", "a30"}));
  EXPECT_EQ(loop.PendingCount(), 0u);
  EXPECT_FALSE(loop.NextDueNs(&next));
}

TEST(RunLoop, CancelledPerformNeverFires) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  std::vector<std::string> fired;
  const auto a = loop.PerformAfterMs(10, [&] { fired.push_back("a"); });
  const auto b = loop.PerformAfterMs(10, [&] { fired.push_back("b"); });
  EXPECT_TRUE(loop.IsPending(a));
  EXPECT_TRUE(loop.Cancel(a));
  EXPECT_FALSE(loop.IsPending(a));
  EXPECT_FALSE(loop.Cancel(a));  // already cancelled
  EXPECT_FALSE(loop.Cancel(0));  // names none
  clock.AdvanceMs(100);
  loop.RunUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"b"}));
  EXPECT_FALSE(loop.Cancel(b));  // already fired
}

TEST(RunLoop, PerformCancelledByAnEarlierFiringInTheSameTurnNeverFires) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  std::vector<std::string> fired;
  TRunLoop::TPerformId victim = 0;
  loop.PerformAfterMs(5, [&] {
    fired.push_back("first");
    EXPECT_TRUE(loop.Cancel(victim));
  });
  victim = loop.PerformAfterMs(5, [&] { fired.push_back("victim"); });
  loop.PerformAfterMs(5, [&] { fired.push_back("last"); });
  clock.AdvanceMs(5);
  EXPECT_TRUE(loop.RunTurn());
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "last"}));
}

TEST(RunLoop, CancelAllDropsEverything) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  int fired = 0;
  loop.PerformAfterMs(0, [&] { ++fired; });
  loop.PerformAfterMs(10, [&] { ++fired; });
  loop.CancelAll();
  clock.AdvanceMs(20);
  EXPECT_EQ(loop.RunUntilIdle(), 0);
  EXPECT_EQ(fired, 0);
}

TEST(RunLoop, PerformScheduledInsideAFiringRunsOnALaterTurnNeverReentrantly) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  std::vector<std::string> fired;
  bool insideOuter = false;
  loop.PerformAfterMs(0, [&] {
    insideOuter = true;
    fired.push_back("outer");
    loop.PerformAfterMs(0, [&] {
      EXPECT_FALSE(insideOuter);
      fired.push_back("inner");
    });
    // The application's pumps run the loop from inside a perform: that run does not
    // fire the new perform (nor any other).
    EXPECT_EQ(loop.RunUntilIdle(), 0);
    EXPECT_FALSE(loop.RunTurn());
    insideOuter = false;
  });
  EXPECT_TRUE(loop.RunTurn());
  EXPECT_EQ(fired, (std::vector<std::string>{"outer"}));
  EXPECT_EQ(loop.PendingCount(), 1u);
  EXPECT_TRUE(loop.RunTurn());
  EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_FALSE(loop.RunTurn());
}

TEST(RunLoop, SelfReschedulingChainAdvancesOneStepPerTurn) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  int firings = 0;
  std::function<void()> tick = [&] {
    ++firings;
    if (firings < 3) loop.PerformAfterMs(0, tick);
  };
  loop.PerformAfterMs(0, tick);
  EXPECT_EQ(loop.RunUntilIdle(), 3);
  EXPECT_EQ(firings, 3);
}

TEST(RunLoop, RunFromInsideAFiringStillPollsSources) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  TQueueSource source;
  source.mWaiting = 2;
  loop.AddSource(&source);
  std::vector<std::string> fired;
  loop.PerformAfterMs(0, [&] {
    fired.push_back("pump");
    EXPECT_EQ(loop.RunUntilIdle(), 2);  // handles both waiting items
    EXPECT_EQ(fired, (std::vector<std::string>{"pump"}));
  });
  loop.PerformAfterMs(0, [&] { fired.push_back("next"); });
  EXPECT_TRUE(loop.RunTurn());
  EXPECT_EQ(fired, (std::vector<std::string>{"pump", "next"}));
  EXPECT_EQ(source.mWaiting, 0);
  loop.RemoveSource(&source);
}

TEST(RunLoop, SourcesArePolledEachTurnUntilARunHandlesNothing) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  TQueueSource a, b;
  a.mWaiting = 3;
  b.mWaiting = 1;
  loop.AddSource(&a);
  loop.AddSource(&b);
  loop.AddSource(&a);  // once only
  EXPECT_EQ(loop.RunUntilIdle(), 3);
  EXPECT_EQ(a.mPolls, 4);
  EXPECT_EQ(b.mPolls, 4);
  EXPECT_EQ(a.mWaiting, 0);
  EXPECT_EQ(b.mWaiting, 0);

  loop.RemoveSource(&b);
  a.mWaiting = 1;
  b.mWaiting = 1;
  EXPECT_EQ(loop.RunUntilIdle(), 1);
  EXPECT_EQ(b.mPolls, 4);
  EXPECT_EQ(b.mWaiting, 1);
  loop.RemoveSource(&a);
}

TEST(RunLoop, SourceRemovedDuringATurnIsNotPolledAndNoSourceNests) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  TQueueSource a, b;
  int nestedTurns = 0;
  a.mOnPoll = [&] {
    loop.RemoveSource(&b);
    if (nestedTurns++ == 0) loop.RunTurn();  // a nested run skips a itself
  };
  loop.AddSource(&a);
  loop.AddSource(&b);
  loop.RunTurn();
  EXPECT_EQ(a.mPolls, 1);
  EXPECT_EQ(b.mPolls, 0);
  loop.RemoveSource(&a);
}

TEST(RunLoop, PerformScheduledFromAPollFiresOnTheNextTurn) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  TQueueSource source;
  bool fired = false;
  source.mOnPoll = [&] {
    if (source.mPolls == 1) loop.PerformAfterMs(0, [&] { fired = true; });
  };
  loop.AddSource(&source);
  EXPECT_FALSE(loop.RunTurn());  // the poll handled nothing; the perform waits
  EXPECT_FALSE(fired);
  EXPECT_TRUE(loop.RunTurn());
  EXPECT_TRUE(fired);
  loop.RemoveSource(&source);
}

TEST(RunLoop, ManualClockNeverSleeps) {
  TManualTimeScope clock(0);
  TRunLoop loop;
  bool fired = false;
  loop.PerformAfter(3600.0, [&] { fired = true; });
  const int64_t realStart = TRealTimeSource().NowNs();
  EXPECT_FALSE(loop.Run(10.0));  // one turn, no wait
  EXPECT_FALSE(loop.Run(0));
  EXPECT_LT(TRealTimeSource().NowNs() - realStart, 1000000000LL);
  EXPECT_FALSE(fired);
  clock.AdvanceMs(3600 * 1000 - 1);
  EXPECT_FALSE(loop.Run(1.0));
  clock.AdvanceMs(1);
  EXPECT_TRUE(loop.Run(1.0));
  EXPECT_TRUE(fired);
}

// The one test on the real clock: the loop sleeps until the perform is due,
// fires it on time, and does not spin while it waits.
TEST(RunLoopRealClock, PerformAfter20MsFiresAfter20MsAndNotMuchLater) {
  ASSERT_FALSE(jxTimeSource().IsManual());
  TRunLoop loop;
  TQueueSource source;
  loop.AddSource(&source);
  const int64_t start = jxTimeSource().NowNs();
  int64_t firedAt = -1;
  loop.PerformAfter(0.020, [&] { firedAt = jxTimeSource().NowNs(); });
  EXPECT_TRUE(loop.Run(5.0));
  ASSERT_GE(firedAt, 0);
  const int64_t elapsedMs = (firedAt - start) / 1000000;
  EXPECT_GE(elapsedMs, 20);
  EXPECT_LT(elapsedMs, 500);
  EXPECT_LT(source.mPolls, 10);  // slept, did not spin
  loop.RemoveSource(&source);

  // Nothing to do: Run waits out its time-out and answers false.
  const int64_t idleStart = jxTimeSource().NowNs();
  EXPECT_FALSE(loop.Run(0.010));
  EXPECT_GE(jxTimeSource().NowNs() - idleStart, 10 * 1000000LL);
}
