// Swipe gestures driven through the touch manager, with their inertia run by
// the platform task list of a real (small) platform on the manual clock.
#include "core/touch/swipe.h"
#include "core/touch/swipepositiongesture.h"
#include "support/app_sandbox.h"
#include "support/input_events.h"

#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "base/debug.h"
#include "core/eventmanager.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/window/window.h"
#include "host/bundle.h"
#include "host/timesource.h"
#include "host/userdefaults.h"

using namespace CV52;

namespace {

using TInfo = TEvent::TTouchInfo;
constexpr float kNoLimit = TSwipeGesture::kNoStepLimit;

// The scroll kept as a plain value, as a content window would keep it.
class TFakeSwipe : public TSwipeGesture {
 public:
  // The base is built before mScroll, so the constructor of TSwipeGesture cannot see start; the
  // gesture reaches it later through GetScroll().
  TFakeSwipe(const TVec2& speed, float decay, const TVec2& maxStep = TVec2(kNoLimit, kNoLimit),
             const TVec2& start = TVec2())
      : TSwipeGesture(speed, decay, maxStep), mScroll(start) {}
  // Stores what it is given without clamping, so the 0 to 1 range the tests see has to come from
  // the gesture itself.
  void SetScroll(const TVec2& scroll) override { mScroll = scroll; }
  TVec2 GetScroll() const override { return mScroll; }

  TVec2 mScroll;
};

// Counts the swipe-ended events on the bus.
class TEndCounter : public TEventHandler {
 public:
  // Checks that an event carries nothing but its type: code and position are zero and no touches
  // are attached. Tests read mCount to tell an end reported once from one reported twice or not at
  // all.
  void HandleEvent(const TEvent& event) override {
    EXPECT_EQ(event.type, TSwipeGesture::kSwipeEndedEvent);
    EXPECT_EQ(event.code, 0);
    EXPECT_EQ(event.x, 0);
    EXPECT_EQ(event.y, 0);
    EXPECT_EQ(event.touches, nullptr);
    ++mCount;
  }
  int mCount = 0;
};

// Takes every finger offered to it.
class TGreedy : public TTouchHandler {
 public:
  // Records the id as well as taking the finger, so a test can tell when an offer went past the
  // gesture to an older handler.
  bool HandleUncaptured(const TTouch& touch) override {
    mTaken.push_back(touch.mId);
    return true;
  }
  bool HandleCaptured(const TTouch&) override { return true; }
  std::vector<uintptr_t> mTaken;
};

// Touches enter through jxTestSendTouchNow() and a coast advances when Frame() runs the task list,
// so a test decides how much time lies between two steps. The gestures are locals of the test
// bodies and are gone before TearDown() takes the services apart.
class Swipe : public testing::Test {
 protected:
  // The sandbox comes first because the services are assembled on top of it. A failed ASSERT here
  // makes gtest skip the test body, so the bodies can use TPlatform::GetInstance() without
  // checking it.
  void SetUp() override {
    mSandbox.emplace("jxswipe", TAppSandbox::InfoPlist("org.test.swipe"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    mBoot.AssembleServices();
    ASSERT_NE(TPlatform::GetInstance(), nullptr);
    TEventManager::Create()->RegisterEventHandler(&mEnds, TSwipeGesture::kSwipeEndedEvent);
    jxTestResetTouches();
  }

  // Undoes SetUp(): fingers first, then the services, the bus and last the sandbox they ran on.
  // The bus goes while mEnds, a member of the fixture, is still alive.
  void TearDown() override {
    jxTestResetTouches();
    mBoot.DestroyServices();
    TEventManager::Destroy();
    mSandbox.reset();
  }

  // One frame of the platform task list, ms after the previous one.
  void Frame(int ms = 16) {
    // The clock moves before the list runs, so the task finds this frame's time already elapsed;
    // the other way round, the first step after a lift would span no time.
    mClock.AdvanceMs(ms);
    TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kUpdateContext);
  }

  // A finger that lands at (x, y), moves by (dx, dy) in four 10 ms steps and
  // lifts 10 ms later where it stopped: a velocity of (dx, dy) / 100.
  void Flick(uintptr_t id, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    jxTestSendTouchNow(id, 0, x, y);
    for (int i = 1; i <= 4; ++i) {
      mClock.AdvanceMs(10);
      // Multiplying before dividing lands the last step exactly on dx: for -30 the steps are -7,
      // -15, -22 and -30, as integer division drops the fraction.
      jxTestSendTouchNow(id, 1, x + dx * i / 4, y + dy * i / 4);
    }
    mClock.AdvanceMs(10);
    // The lift adds time but no distance. The whole flick lasts 50 ms and so fits in the 100 ms
    // window; its velocity is the distance over those 100 ms, -20 pixels giving -0.2 per ms.
    jxTestSendTouchNow(id, 2, x + dx, y + dy);
  }

  TManualTimeScope mClock{50000};
  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  TEndCounter mEnds;
};

}  // namespace

TEST_F(Swipe, DragFollowsTheFingerAndStopsAtBothEnds) {
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.0f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  EXPECT_TRUE(jxTestSendTouchNow(1, 0, 100, 100));
  EXPECT_TRUE(swipe->IsTracking());
  EXPECT_TRUE(jxTestSendTouchNow(1, 1, 70, 110));  // content follows: left 30 scrolls on, down 10 scrolls back
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.8f);
  EXPECT_FLOAT_EQ(swipe->mScroll.y, 0.4f);
  jxTestSendTouchNow(1, 1, 0, 200);
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 1.0f);
  EXPECT_FLOAT_EQ(swipe->mScroll.y, 0.0f);
  // The step counts from the previous finger position and the clamped scroll, so 50 pixels to the
  // right take 1.0 straight to 0.5. If the overshoot were kept, the finger would first have to
  // travel back over it.
  jxTestSendTouchNow(1, 1, 50, 190);  // back from the ends at once
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.5f);
  EXPECT_FLOAT_EQ(swipe->mScroll.y, 0.1f);
  jxTestSendTouchNow(1, 2, 50, 190);
  EXPECT_FALSE(swipe->IsTracking());
  EXPECT_EQ(mEnds.mCount, 0);  // decay 0: no inertia and no event
}

TEST_F(Swipe, AxisWithoutScrollSpeedNeverMoves) {
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.0f), 0.01f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.0f));
  // The finger also covers 40 pixels upwards, so y has a velocity of its own and its zero speed is
  // what keeps it still. On x the drag gives 0.5 + 20 * 0.01 = 0.7, and the frame adds 16 * 0.2 *
  // 0.01 = 0.032.
  Flick(1, 100, 100, -20, -40);
  const float afterDrag = swipe->mScroll.x;
  EXPECT_FLOAT_EQ(afterDrag, 0.7f);
  EXPECT_EQ(swipe->mScroll.y, 0.0f);
  Frame();
  EXPECT_GT(swipe->mScroll.x, afterDrag);  // coasts on x
  EXPECT_EQ(swipe->mScroll.y, 0.0f);
}

TEST_F(Swipe, MaximumStepLimitsOnlyUpwardChanges) {
  // The cap works per axis on the change of one touch event: x asks for 0.3 and gets 0.05. On the
  // way back x drops by the full 0.3, from 0.55 to 0.25, and so ends below where it started.
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.0f, TVec2(0.05f, kNoLimit), TVec2(0.5f, 0.5f));
  jxTestSendTouchNow(1, 0, 100, 100);
  jxTestSendTouchNow(1, 1, 70, 70);  // +0.3 on both axes: x capped
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.55f);
  EXPECT_FLOAT_EQ(swipe->mScroll.y, 0.8f);
  jxTestSendTouchNow(1, 1, 100, 100);  // -0.3 on both: no cap downward
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.25f);
  EXPECT_FLOAT_EQ(swipe->mScroll.y, 0.5f);
}

// Every direction gets a fresh gesture at 0.5. For dx = 20 the drag lowers x to 0.3, the first
// frame takes off another 16 * 0.2 * 0.01 = 0.032, and further frames run until the end is
// reported.
TEST_F(Swipe, InertiaCoastsTheWayOfTheFlickThenEndsOnce) {
  const struct {
    int32_t dx, dy;
  } cases[] = {{20, 0}, {-20, 0}, {0, 20}, {0, -20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    mEnds.mCount = 0;
    auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.01f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
    Flick(1, 100, 100, c.dx, c.dy);
    EXPECT_EQ(swipe->GetCurrentVelocity().x, c.dx / 100.0f);
    EXPECT_EQ(swipe->GetCurrentVelocity().y, c.dy / 100.0f);
    const TVec2 lifted = swipe->mScroll;
    EXPECT_FLOAT_EQ(lifted.x, 0.5f - c.dx * 0.01f);
    EXPECT_FLOAT_EQ(lifted.y, 0.5f - c.dy * 0.01f);
    Frame();
    // Scroll moves on the way the drag moved it; 16 ms at the full speed.
    EXPECT_FLOAT_EQ(swipe->mScroll.x - lifted.x, -16 * c.dx / 100.0f * 0.01f);
    EXPECT_FLOAT_EQ(swipe->mScroll.y - lifted.y, -16 * c.dy / 100.0f * 0.01f);
    EXPECT_EQ(mEnds.mCount, 0);
    int frames = 1;
    // The bound keeps a coast that does not end from hanging the test; the count check after the
    // loop fails instead.
    while (mEnds.mCount == 0 && frames < 1000) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(mEnds.mCount, 1);
    EXPECT_GT(frames, 10);
    const TVec2 rest = swipe->mScroll;
    // The coast has to die out short of both ends, otherwise the clamp and not the decay could
    // have stopped it.
    EXPECT_GT(rest.x, 0.0f);
    EXPECT_LT(rest.x, 1.0f);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(swipe->mScroll.x, rest.x);
    EXPECT_EQ(swipe->mScroll.y, rest.y);
    EXPECT_EQ(mEnds.mCount, 1);
  }
}

TEST_F(Swipe, InertiaHeldAtTheEndWhileItsVelocityDecays) {
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.01f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  // The drag leaves 0.2 to go, and 0.3 pixels per ms cover up to 0.048 in a frame, so the end is
  // reached after a few frames with velocity to spare.
  Flick(1, 100, 100, -30, 0);
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.8f);
  int framesAtEnd = 0;
  for (int i = 0; i < 1000 && mEnds.mCount == 0; ++i) {
    Frame();
    EXPECT_LE(swipe->mScroll.x, 1.0f);
    // Counts the frames spent at the end before the event. A gesture that finished on hitting the
    // end would leave this at zero.
    if (swipe->mScroll.x == 1.0f && mEnds.mCount == 0) ++framesAtEnd;
  }
  EXPECT_EQ(swipe->mScroll.x, 1.0f);
  EXPECT_FLOAT_EQ(swipe->mScroll.y, 0.5f);
  EXPECT_GT(framesAtEnd, 5);  // the task kept running, clamped, until it came to rest
  EXPECT_EQ(mEnds.mCount, 1);
}

TEST_F(Swipe, SecondFingerIsRefusedWhileTheFirstIsTracked) {
  auto older = std::make_shared<TGreedy>();
  // Creation order matters: the newest handler is offered a finger first. Built the other way
  // round, older would take finger 1 and the gesture would track nothing.
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.0f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  EXPECT_TRUE(jxTestSendTouchNow(1, 0, 100, 100));
  EXPECT_TRUE(jxTestSendTouchNow(2, 0, 300, 300));  // refused by the gesture, taken by the older handler
  EXPECT_EQ(older->mTaken, (std::vector<uintptr_t>{2}));
  // Finger 2 now belongs to older, so its move of 100 pixels must leave the scroll alone.
  jxTestSendTouchNow(2, 1, 200, 200);
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.5f);
  jxTestSendTouchNow(1, 1, 90, 100);
  EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.6f);
  jxTestSendTouchNow(1, 2, 90, 100);
  jxTestSendTouchNow(2, 2, 200, 200);
  // The return value proves little by itself, since older would take finger 3 too; the unchanged
  // mTaken shows that the gesture got it.
  EXPECT_TRUE(jxTestSendTouchNow(3, 0, 0, 0));  // free again
  EXPECT_EQ(older->mTaken, (std::vector<uintptr_t>{2}));
}

TEST_F(Swipe, FingerRestingOverTheWindowLiftsWithoutInertia) {
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.01f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  jxTestSendTouchNow(1, 0, 100, 100);
  mClock.AdvanceMs(10);
  jxTestSendTouchNow(1, 1, 60, 100);
  // The pause puts the 40 pixel move more than 100 ms back, so the window holds nothing but a
  // resting finger and the velocity at the lift is zero. The event then comes from within the
  // lift, before a frame has run.
  mClock.AdvanceMs(101);
  jxTestSendTouchNow(1, 1, 60, 100);
  mClock.AdvanceMs(5);
  jxTestSendTouchNow(1, 2, 60, 100);
  EXPECT_EQ(mEnds.mCount, 1);  // at once, at the lift
  const float lifted = swipe->mScroll.x;
  EXPECT_FLOAT_EQ(lifted, 0.9f);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(swipe->mScroll.x, lifted);
  EXPECT_EQ(mEnds.mCount, 1);
}

TEST_F(Swipe, NewFingerStopsTheInertiaAtOnce) {
  // The small decay keeps the coast going well past its first frame, which brings 0.7 to 0.732, so
  // it is the landing of finger 2 that halts it and not the decay.
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.001f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  Flick(1, 100, 100, -20, 0);
  Frame();
  const float caught = swipe->mScroll.x;
  EXPECT_GT(caught, 0.7f);
  EXPECT_TRUE(jxTestSendTouchNow(2, 0, 10, 10));
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(swipe->mScroll.x, caught);
  EXPECT_EQ(mEnds.mCount, 0);  // the stopped inertia does not report
  // Finger 2 has not moved, so its lift ends the swipe without a coast. The caught coast and the
  // resting finger together make one event.
  mClock.AdvanceMs(200);
  jxTestSendTouchNow(2, 2, 10, 10);
  EXPECT_EQ(mEnds.mCount, 1);
}

TEST_F(Swipe, QuickSecondFlickCoastsItsOwnWay) {
  // A tenth of the usual speed keeps both flicks far from the ends: the first takes 0.5 to 0.46,
  // the second brings it back to 0.5.
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.001f, 0.001f), 0.001f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  Flick(1, 100, 100, 40, 0);  // rightwards: scroll goes down
  mClock.AdvanceMs(20);       // well within the 100 ms window
  // Finger 2 lands 260 pixels to the right of where finger 1 lifted. Were the touches of the first
  // flick still counted, that jump would outweigh the 40 pixels to the left and the coast would
  // run backwards, so a landing has to start afresh.
  Flick(2, 400, 100, -40, 0);
  const float lifted = swipe->mScroll.x;
  Frame();
  EXPECT_GT(swipe->mScroll.x, lifted);
}

TEST_F(Swipe, CancelledFingerEndsTheSwipe) {
  for (bool resign : {false, true}) {
    SCOPED_TRACE(resign ? "all touches cancelled" : "platform cancel");
    mEnds.mCount = 0;
    auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.01f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
    jxTestSendTouchNow(1, 0, 100, 100);
    mClock.AdvanceMs(10);
    jxTestSendTouchNow(1, 1, 80, 100);
    mClock.AdvanceMs(10);
    // Both ways reach the gesture as a cancelled touch. The finger moved 20 pixels within the
    // window, so the missing coast is due to the cancel and not to a zero velocity.
    if (resign) TTouchManager::GetInstance()->InvalidateAllTouches();
    else jxTestSendTouchNow(1, 3, 60, 100);
    EXPECT_FALSE(swipe->IsTracking());
    EXPECT_EQ(mEnds.mCount, 1);
    // Read after the cancel, so the test does not depend on whether the cancel's own position
    // still counts as a drag.
    const float cancelledAt = swipe->mScroll.x;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(swipe->mScroll.x, cancelledAt);  // no inertia from a cancel
    EXPECT_TRUE(jxTestSendTouchNow(2, 0, 0, 0));            // the gesture takes fingers again
    jxTestSendTouchNow(2, 3, 0, 0);
  }
}

TEST_F(Swipe, DecayOutsideZeroToOneIsClamped) {
  {
    // Opened before the gesture is built, because the warning about the decay is expected from the
    // constructor.
    TDbgCapture log;
    // A decay of 5 is taken as 1, which uses up the velocity in one step: the drag ends at 0.7,
    // the first frame adds 0.032 and reports the end, and the second adds nothing.
    auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 5.0f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
    EXPECT_EQ(log.Count("TSwipeGesture: decay"), 1u);
    Flick(1, 100, 100, -20, 0);
    EXPECT_EQ(mEnds.mCount, 0);
    Frame();  // one step at the flick's speed, then nothing is left
    EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.7f + 16 * 0.2f * 0.01f);
    EXPECT_EQ(mEnds.mCount, 1);
    Frame();
    EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.7f + 16 * 0.2f * 0.01f);
  }
  {
    mEnds.mCount = 0;
    TDbgCapture log;
    auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), -0.5f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
    EXPECT_EQ(log.Count("TSwipeGesture: decay"), 1u);
    Flick(1, 100, 100, -20, 0);
    Frame();
    EXPECT_FLOAT_EQ(swipe->mScroll.x, 0.7f);  // as decay 0: no inertia
    EXPECT_EQ(mEnds.mCount, 0);
  }
}

TEST_F(Swipe, GestureGoneBeforeItsInertiaTask) {
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.001f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  Flick(1, 100, 100, -20, 0);
  Frame();
  // Drops the gesture with its coast still in the task list. Later frames must not reach into it,
  // and a destroyed gesture reports no end.
  swipe.reset();
  for (int i = 0; i < 5; ++i) Frame();  // the task ends itself, silently
  EXPECT_EQ(mEnds.mCount, 0);
}

TEST_F(Swipe, TaskListTornDownBeforeTheGesture) {
  auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.001f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
  Flick(1, 100, 100, -20, 0);
  Frame();
  // The reverse order: the gesture outlives its task, so its destructor must not touch what the
  // list has deleted. TearDown() calls DestroyServices() again, so a second call has to be
  // harmless.
  mBoot.DestroyServices();  // deletes the task with the list
  swipe.reset();
  EXPECT_EQ(mEnds.mCount, 0);
}

// A content window 912 pixels wide inside a 400 by 300 viewport: 512 pixels
// to scroll, so every scroll position maps onto whole pixels exactly.
class SwipePosition : public Swipe {
 protected:
  // The content starts at top 7 so that a gesture writing 0 on the axis without scroll would show
  // up in Pos(). The viewport adopts the content; the fixture keeps a plain pointer and does not
  // delete it.
  void SetUp() override {
    Swipe::SetUp();
    mViewport.SetWindowSize(400, 300);
    mContent = new TWindow();
    mViewport.AdoptChild(mContent, false);
    mContent->SetWindowPos(0, 7);
    mContent->SetWindowSize(912, 300);
  }
  std::string Pos() const {
    const TRect r = mContent->GetLocalRect();
    return std::to_string(r.left) + "," + std::to_string(r.top);
  }
  TWindow mViewport;
  TWindow* mContent = nullptr;
};

TEST_F(SwipePosition, ScrollSpeedFromTheWindowSizes) {
  // Speed is 1 over the pixels by which the content exceeds the viewport, taken per axis: 912 -
  // 400 = 512 gives 1/512, and one spare pixel gives 1. Content that is smaller gets 0, not a
  // negative speed.
  const struct {
    int contentW, contentH, viewportW, viewportH;
    float x, y;
  } kCases[] = {
      {912, 300, 400, 300, 1.0f / 512, 0.0f}, {400, 812, 400, 300, 0.0f, 1.0f / 512},
      {300, 200, 400, 300, 0.0f, 0.0f},       {401, 301, 400, 300, 1.0f, 1.0f},
  };
  for (const auto& c : kCases) {
    TWindow content;
    TWindow viewport;
    content.SetWindowSize(static_cast<unsigned>(c.contentW), static_cast<unsigned>(c.contentH));
    viewport.SetWindowSize(static_cast<unsigned>(c.viewportW), static_cast<unsigned>(c.viewportH));
    const TVec2 speed = TSwipePositionGesture::CalculateScrollSpeedFromWindows(&content, &viewport);
    EXPECT_EQ(speed.x, c.x) << c.contentW << "x" << c.contentH;
    EXPECT_EQ(speed.y, c.y) << c.contentW << "x" << c.contentH;
  }
  // Without a viewport the content's parent is the viewport.
  TSwipePositionGesture gesture(mContent, nullptr, 0.0f, TVec2(kNoLimit, kNoLimit));
  EXPECT_EQ(gesture.GetViewport(), &mViewport);
  EXPECT_TRUE(gesture.IsKindOf(TSwipePositionGesture::ClassId()));
  EXPECT_TRUE(gesture.IsKindOf(TSwipeGesture::ClassId()));
  EXPECT_TRUE(gesture.IsKindOf(TTouchHandler::ClassId()));
  EXPECT_STREQ(gesture.GetTypeName(), "TSwipePositionGesture");
}

TEST_F(SwipePosition, DraggingMovesTheContentWithTheFingerWithinItsEnds) {
  auto swipe = std::make_shared<TSwipePositionGesture>(mContent, nullptr, 0.0f, TVec2(kNoLimit, kNoLimit));
  const struct {
    int phase, x, y;
    const char* pos;
    float scroll;
  } kSteps[] = {
      {0, 300, 100, "0,7", 0.0f},
      {1, 200, 140, "-100,7", 100.0f / 512},  // follows on x; y has nothing to scroll
      {1, 150, 60, "-150,7", 150.0f / 512},
      {1, -900, 60, "-512,7", 1.0f},           // held at the far end
      {1, -800, 60, "-412,7", 412.0f / 512},   // and back from it at once
      {1, 2000, 60, "0,7", 0.0f},              // held at the near end
      {2, 1990, 60, "-10,7", 10.0f / 512},
  };
  // The rows build on each other. From x 150 the jump to -900 asks for 1050 more pixels and is
  // held at 512; 100 back give 412. The lift in the last row counts as a drag step too, worth 10
  // pixels.
  for (const auto& s : kSteps) {
    mClock.AdvanceMs(10);
    jxTestSendTouchNow(1, static_cast<uint8_t>(s.phase), s.x, s.y);
    EXPECT_EQ(Pos(), s.pos) << s.x;
    EXPECT_EQ(swipe->GetScroll().x, s.scroll) << s.x;
    EXPECT_EQ(swipe->GetScroll().y, 0.0f) << s.x;
  }
  EXPECT_FALSE(swipe->IsTracking());
  // Set directly: the integer part of the offset; a y without speed stays.
  swipe->SetScroll(TVec2(0.5f, 0.75f));
  // Half of 512 pixels is 256. The next value, 1/1024, comes to half a pixel and is cut to 0.
  EXPECT_EQ(Pos(), "-256,7");
  swipe->SetScroll(TVec2(1.0f / 1024, 1.0f));
  EXPECT_EQ(Pos(), "0,7");
}

TEST_F(SwipePosition, AFlickCoastsTheContentAndStopsItAtTheEnd) {
  auto swipe = std::make_shared<TSwipePositionGesture>(mContent, nullptr, 0.01f, TVec2(kNoLimit, kNoLimit));
  // The drag uses 300 of the 512 pixels. At 48 pixels a frame the velocity is ample for the
  // remaining 212, so the coast is stopped by the end.
  Flick(1, 300, 100, -300, 0);
  EXPECT_EQ(Pos(), "-300,7");
  Frame();  // 16 ms at 3 pixels a millisecond
  EXPECT_EQ(Pos(), "-348,7");
  for (int i = 0; i < 1000 && mEnds.mCount == 0; ++i) {
    Frame();
    EXPECT_GE(mContent->GetLocalRect().left, -512);
  }
  EXPECT_EQ(Pos(), "-512,7");
  EXPECT_EQ(mEnds.mCount, 1);
}

TEST_F(SwipePosition, WithoutAContentWindowNothingScrolls) {
  TWindow orphan;
  // Two ways to have nothing to scroll: no content at all, and content without a parent to serve
  // as the viewport. Each warns once and leaves scroll and window where they are, although the
  // flick has a velocity.
  for (TWindow* content : {static_cast<TWindow*>(nullptr), &orphan}) {
    TDbgCapture log;
    auto swipe = std::make_shared<TSwipePositionGesture>(content, nullptr, 0.01f, TVec2(kNoLimit, kNoLimit));
    EXPECT_EQ(log.Count("TSwipePositionGesture: no "), 1u);
    Flick(1, 300, 100, -300, 0);
    Frame();
    EXPECT_EQ(swipe->GetScroll().x, 0.0f);
    EXPECT_EQ(orphan.GetLocalRect().left, 0);
    jxTestSendTouchNow(2, 0, 0, 0);
    jxTestSendTouchNow(2, 2, 0, 0);
  }
}

// Expected values divide the counted distance by the full 100 ms, not by the time it took: 30
// pixels in 20 ms give 0.3. In the second case the 50 pixel step takes no time and is dropped,
// leaving 10. In the last, 0xFFFFFFF6 is 10 ms before the wrap, so 6 lies 16 ms later by unsigned
// subtraction.
TEST(SwipeGesture, VelocityOverTheRecentTouches) {
  struct TStep {
    int32_t x;
    uint32_t time;
  };
  const struct {
    const char* name;
    std::vector<TStep> steps;
    float expected;
  } cases[] = {
      {"even steps", {{0, 1000}, {10, 1010}, {30, 1020}}, 0.3f},
      {"steps at one time carry no weight", {{0, 1000}, {50, 1000}, {60, 1010}}, 0.1f},
      {"older than 100 ms is forgotten", {{0, 1000}, {100, 1050}, {100, 1200}}, 0.0f},
      {"exactly 100 ms still counts", {{0, 1000}, {40, 1100}}, 0.4f},
      {"times across the wrap of the count", {{0, 0xFFFFFFF6u}, {20, 6}}, 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.0f);
    for (const TStep& s : c.steps) {
      TTouch t;
      t.mX = s.x;
      // Mirrors x, so each case also checks the other axis with the opposite sign.
      t.mY = -s.x;
      t.mTime = s.time;
      probe->UpdateRecentTouches(t);
    }
    EXPECT_FLOAT_EQ(probe->GetCurrentVelocity().x, c.expected);
    EXPECT_FLOAT_EQ(probe->GetCurrentVelocity().y, -c.expected);
  }
}

TEST(SwipeGesture, ScrollSpeedFromWindowSizes) {
  // One over the spare size again, now with fractions: 300 - 100 gives 0.005 and 100.5 - 100 gives
  // 2. Equal sizes must yield 0, as the division would otherwise be by zero.
  const struct {
    TVec2 content, viewport, speed;
  } cases[] = {
      {{300, 200}, {100, 100}, {0.005f, 0.01f}},
      {{100, 50}, {100, 100}, {0.0f, 0.0f}},  // no larger than the viewport
      {{100.5f, 100}, {100, 0}, {2.0f, 0.01f}},
  };
  for (const auto& c : cases) {
    const TVec2 speed = TSwipeGesture::CalculateScrollSpeedFromWindowSizes(c.content, c.viewport);
    EXPECT_FLOAT_EQ(speed.x, c.speed.x);
    EXPECT_FLOAT_EQ(speed.y, c.speed.y);
  }
}

TEST(SwipeGesture, TypeAndKind) {
  // TFakeSwipe declares no type of its own, so it answers with the name of its base.
  TFakeSwipe swipe(TVec2(), 0.0f);
  EXPECT_STREQ(swipe.GetTypeName(), "TSwipeGesture");
  EXPECT_TRUE(swipe.IsKindOf(TSwipeGesture::ClassId()));
  EXPECT_TRUE(swipe.IsKindOf(TTouchHandler::ClassId()));
  EXPECT_NE(TSwipeGesture::ClassId(), TTouchHandler::ClassId());
}

// Without a platform there is no task list to coast in: the lift ends the
// swipe at once; without a bus the end reaches nobody and nothing breaks.
TEST(SwipeGesture, WithoutPlatformOrBus) {
  TManualTimeScope clock(1000);
  // Without the Swipe fixture no services are assembled here; the assertion also catches a
  // platform left behind by an earlier test.
  ASSERT_EQ(TPlatform::GetInstance(), nullptr);
  jxTestResetTouches();
  for (bool bus : {true, false}) {
    SCOPED_TRACE(bus ? "bus" : "no bus");
    TEndCounter ends;
    if (bus) TEventManager::Create()->RegisterEventHandler(&ends, TSwipeGesture::kSwipeEndedEvent);
    TDbgCapture log;
    auto swipe = std::make_shared<TFakeSwipe>(TVec2(0.01f, 0.01f), 0.01f, TVec2(kNoLimit, kNoLimit), TVec2(0.5f, 0.5f));
    jxTestSendTouchNow(1, 0, 100, 100);
    clock.AdvanceMs(10);
    jxTestSendTouchNow(1, 1, 80, 100);
    clock.AdvanceMs(10);
    jxTestSendTouchNow(1, 2, 80, 100);
    EXPECT_TRUE(log.Contains("no platform task list"));
    EXPECT_EQ(ends.mCount, bus ? 1 : 0);
    swipe.reset();
    // The bus goes before ends leaves scope, so it is not left holding a dead counter, and the
    // second pass starts without a bus.
    TEventManager::Destroy();
    jxTestResetTouches();
  }
}
