// The run loop's waits between turns on the real clock: a run wakes as soon
// as a source has work (its descriptor readable, or the wait it allows
// over), and no source wakes a run that would not poll it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "host/runloop.h"
#include "host/timesource.h"

using namespace CV52;

namespace {

// A pipe's reading end as a source: Poll reads what has arrived.
class TPipeSource : public TRunLoopSource {
 public:
  TPipeSource() {
    if (pipe2(mFds, O_NONBLOCK | O_CLOEXEC) != 0) mFds[0] = mFds[1] = -1;
  }
  ~TPipeSource() override {
    for (int fd : mFds)
      if (fd >= 0) close(fd);
  }
  bool Poll() override {
    ++mPolls;
    if (mOnPoll) mOnPoll();
    char buffer[64];
    return read(mFds[0], buffer, sizeof buffer) > 0;
  }
  int WakeDescriptor() const override { return mFds[0]; }
  int64_t MaxWaitNs() const override { return mMaxWaitNs; }
  void Write() { (void)!write(mFds[1], "x", 1); }

  int mFds[2];
  std::atomic<int> mPolls{0};
  int64_t mMaxWaitNs = -1;
  std::function<void()> mOnPoll;
};

// Counts its polls; never has work.
class TIdleSource : public TRunLoopSource {
 public:
  bool Poll() override {
    ++mPolls;
    return false;
  }
  int mPolls = 0;
};

int64_t ElapsedMs(int64_t startNs) { return (jxTimeSource().NowNs() - startNs) / 1000000; }

}  // namespace

// A run waiting for a far perform ends as soon as a source's descriptor
// becomes readable (written from another thread once the source was polled
// and found nothing), not at its time-out.
TEST(RunLoopWaitThreaded, AWaitEndsWhenASourcesDescriptorBecomesReadable) {
  ASSERT_FALSE(jxTimeSource().IsManual());
  TRunLoop loop;
  TPipeSource source;
  ASSERT_GE(source.mFds[0], 0);
  loop.AddSource(&source);
  loop.PerformAfter(3600.0, [] {});
  std::thread writer([&] {
    const int64_t limit = jxTimeSource().NowNs() + 20 * 1000000000LL;
    while (source.mPolls.load() == 0 && jxTimeSource().NowNs() < limit) std::this_thread::yield();
    source.Write();
  });
  const int64_t start = jxTimeSource().NowNs();
  EXPECT_TRUE(loop.Run(30.0));
  writer.join();
  EXPECT_LT(ElapsedMs(start), 15000);
  EXPECT_LE(source.mPolls.load(), 3) << "waited, did not spin";
  loop.RemoveSource(&source);
}

TEST(RunLoopWait, ASourceShortensTheWaitAndOneBeingPolledDoesNotWakeANestedRun) {
  ASSERT_FALSE(jxTimeSource().IsManual());
  TRunLoop loop;
  TPipeSource source;
  ASSERT_GE(source.mFds[0], 0);
  loop.AddSource(&source);

  // Polled again once the wait it allows is over, long before the time-out.
  source.mMaxWaitNs = 20 * 1000000LL;
  source.mOnPoll = [&] {
    if (source.mPolls.load() == 2) source.Write();
  };
  int64_t start = jxTimeSource().NowNs();
  EXPECT_TRUE(loop.Run(30.0));
  EXPECT_GE(ElapsedMs(start), 20);
  EXPECT_LT(ElapsedMs(start), 15000);
  EXPECT_EQ(source.mPolls.load(), 2);

  // Readable for good, and on the stack: a run nested in its poll does not
  // poll it, so it must not wake for it either, and sleeps out its time-out.
  source.mMaxWaitNs = -1;
  source.Write();
  int nestedTurns = -1;
  TIdleSource counter;
  loop.AddSource(&counter);
  bool nested = false;
  source.mOnPoll = [&] {
    if (nested) return;
    nested = true;
    const int before = counter.mPolls;
    EXPECT_FALSE(loop.Run(0.05));
    nestedTurns = counter.mPolls - before;
  };
  start = jxTimeSource().NowNs();
  loop.RunTurn();
  EXPECT_GE(ElapsedMs(start), 50);
  EXPECT_GE(nestedTurns, 1);
  EXPECT_LE(nestedTurns, 3) << "slept, did not spin on the readable pipe";
  loop.RemoveSource(&counter);
  loop.RemoveSource(&source);
}
