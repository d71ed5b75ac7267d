// The swipe window: made from a style inside a viewport window, dragged by
// touch lists through the touch manager, coasting on the platform task list
// of a small platform on the manual clock; its registration with the
// window script.
#include "core/window/swipe_window.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <optional>
#include <string>

#include "core/bootstrapper.h"
#include "base/debug.h"
#include "core/eventmanager.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/touch/swipepositiongesture.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "host/timesource.h"
#include "support/app_sandbox.h"
#include "support/input_events.h"

namespace jxtest {
namespace {

using namespace CV52;

class SwipeWindow : public testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxswipewin", TAppSandbox::InfoPlist("org.test.swipewin"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    mBoot.AssembleServices();
    ASSERT_NE(TPlatform::GetInstance(), nullptr);
    TEventManager::Create();
    jxTestResetTouches();
    mLua = luaL_newstate();
    mViewport.SetWindowSize(400, 300);
  }
  void TearDown() override {
    Destroy();
    lua_close(mLua);
    jxTestResetTouches();
    mBoot.DestroyServices();
    TEventManager::Destroy();
    mSandbox.reset();
  }

  // A swipe window made from `style` inside the 400 x 300 viewport, the way
  // the window script makes one.
  TSwipeWindow* Make(const std::string& style) {
    Destroy();
    mWindow = new TSwipeWindow();
    mWindow->SetFlags(mWindow->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
    mViewport.AdoptChild(mWindow, true);
    EXPECT_EQ(luaL_dostring(mLua, ("return " + style).c_str()), 0) << lua_tostring(mLua, -1);
    TLuaTable table(mLua);
    TWindowStyle s(&table);
    mWindow->Init(s);
    mWindow->PostChildrenInit(s);
    lua_settop(mLua, 0);
    return mWindow;
  }

  void Destroy() {
    if (!mWindow) return;
    mViewport.OrphanChild(mWindow);
    delete mWindow;
    mWindow = nullptr;
  }

  // One frame of the platform task list, ms after the previous one.
  void Frame(int ms = 16) {
    mClock.AdvanceMs(ms);
    TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kUpdateContext);
  }

  // A finger that lands at (x, y), moves by (dx, dy) in four 10 ms steps and
  // lifts 10 ms later where it stopped.
  void Flick(uintptr_t id, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    jxTestSendTouchNow(id, 0, x, y);
    for (int i = 1; i <= 4; ++i) {
      mClock.AdvanceMs(10);
      jxTestSendTouchNow(id, 1, x + dx * i / 4, y + dy * i / 4);
    }
    mClock.AdvanceMs(10);
    jxTestSendTouchNow(id, 2, x + dx, y + dy);
  }

  std::string Pos() const {
    const TRect r = mWindow->GetLocalRect();
    return std::to_string(r.left) + "," + std::to_string(r.top);
  }

  TManualTimeScope mClock{50000};
  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  lua_State* mLua = nullptr;
  TWindow mViewport;
  TSwipeWindow* mWindow = nullptr;
};

// The sizes leave a power of two to scroll, so every scroll position maps
// onto whole pixels exactly.
TEST_F(SwipeWindow, ItFollowsTheFingerOnlyOnAxesWhereItIsLargerThanItsParent) {
  const struct {
    const char* style;
    const char* after;  // the position after a drag of (-100, -60)
    const char* far;    // after a drag far past both ends
  } kCases[] = {
      {"{x = 0, y = 7, w = 912, h = 300}", "-100,7", "-512,7"},   // only wider
      {"{x = 5, y = 0, w = 400, h = 556}", "5,-60", "5,-256"},    // only higher
      {"{x = 0, y = 0, w = 528, h = 428}", "-100,-60", "-128,-128"},
      {"{x = 3, y = 4, w = 200, h = 100}", "3,4", "3,4"},          // smaller than the parent
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    Make(c.style);
    ASSERT_NE(mWindow->GetGesture(), nullptr);
    EXPECT_EQ(mWindow->GetGesture()->GetContent(), mWindow);
    EXPECT_EQ(mWindow->GetGesture()->GetViewport(), &mViewport);
    jxTestSendTouchNow(1, 0, 300, 200);
    mClock.AdvanceMs(10);
    jxTestSendTouchNow(1, 1, 200, 140);
    EXPECT_EQ(Pos(), c.after);
    mClock.AdvanceMs(10);
    jxTestSendTouchNow(1, 1, -2000, -2000);
    mClock.AdvanceMs(10);
    jxTestSendTouchNow(1, 2, -2000, -2000);
    EXPECT_EQ(Pos(), c.far);
    Frame();
    EXPECT_EQ(Pos(), c.far) << "no decay: no coasting";
  }
}

TEST_F(SwipeWindow, WithoutDecayItStopsWhenTheFingerLiftsAndWithDecayItCoasts) {
  const struct {
    const char* style;
    bool coasts;
  } kCases[] = {{"{w = 912, h = 300}", false}, {"{w = 912, h = 300, decay = 0}", false},
                {"{w = 912, h = 300, decay = 0.01}", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    Make(c.style);
    Flick(1, 300, 100, -100, 0);
    EXPECT_EQ(Pos(), "-100,0");
    Frame();
    if (!c.coasts) {
      EXPECT_EQ(Pos(), "-100,0");
      continue;
    }
    // A millisecond's speed of one pixel: 16 pixels in the first frame,
    // and on until it stops.
    EXPECT_EQ(Pos(), "-116,0");
    int left = -116;
    for (int i = 0; i < 200; ++i) {
      Frame();
      EXPECT_LE(mWindow->GetLocalRect().left, left);
      left = mWindow->GetLocalRect().left;
    }
    EXPECT_LT(left, -116);
    Frame();
    EXPECT_EQ(mWindow->GetLocalRect().left, left) << "the inertia has run out";
  }
}

TEST_F(SwipeWindow, ResizingAfterwardsKeepsTheScrollSpeedOfItsMaking) {
  Make("{w = 912, h = 300}");
  // Narrower and a larger parent afterwards: the drag still ends 512 pixels
  // in, as the sizes at its making say.
  mWindow->SetWindowSize(600, 300);
  mViewport.SetWindowSize(500, 300);
  jxTestSendTouchNow(1, 0, 300, 100);
  mClock.AdvanceMs(10);
  jxTestSendTouchNow(1, 1, 200, 100);
  EXPECT_EQ(Pos(), "-100,0");
  mClock.AdvanceMs(10);
  jxTestSendTouchNow(1, 2, -3000, 100);
  EXPECT_EQ(Pos(), "-512,0");
}

TEST_F(SwipeWindow, DestroyedWhileItCoastsTheGestureGoesWithIt) {
  Make("{w = 912, h = 300, decay = 0.001}");
  Flick(1, 300, 100, -200, 0);
  Frame();
  Destroy();
  // The inertia no longer moves anything, and a new finger finds no gesture.
  Frame();
  Frame();
  EXPECT_FALSE(jxTestSendTouchNow(2, 0, 100, 100));
  jxTestSendTouchNow(2, 2, 100, 100);
}

TEST_F(SwipeWindow, RegisterAddsTheScrollingWindowTypeToTheScript) {
  TWindowManager* wm = TWindowManager::GetInstance();
  ASSERT_NE(wm, nullptr);
  ASSERT_NE(wm->GetScript(), nullptr);
  EXPECT_EQ(wm->GetScript()->GetWindowType(str("ScrollingWindow")), 0);
  EXPECT_TRUE(TSwipeWindow::Register());
  EXPECT_EQ(wm->GetScript()->GetWindowType(str("ScrollingWindow")), TSwipeWindow::ClassId());
  TWindow* made = TWindow::CreateFromId(TSwipeWindow::ClassId());
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTypeName(), "TSwipeWindow");
  EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
  EXPECT_EQ(TWindow::GetCast<TSwipeWindow>(made)->GetGesture(), nullptr);
  delete made;
}

TEST(SwipeWindowRegister, WithoutAWindowManagerItIsRefusedWithOneLine) {
  TEngineServices::Reset();
  TDbgCapture log;
  EXPECT_FALSE(TSwipeWindow::Register());
  EXPECT_EQ(log.Count("TSwipeWindow::Register"), 1u);
}

}  // namespace
}  // namespace jxtest
