// The touch-scrolled window base through the engine's touch manager: which
// fingers become mouse calls, where the limits lie, and what a dialog above
// the window takes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/touch/touchmanager.h"
#include "frontend/customwindowtouch.h"
#include "support/window_system_fixture.h"

namespace {

using namespace CV52;

// Writes every mouse call it gets as "down|move|up x,y".
class TTouchProbeWindow : public TCustomWindowTouch {
 public:
  JX_CLASS_IDENTITY(TTouchProbeWindow, TCustomWindowTouch)
  bool OnMouseDown(const TPoint& p) override { return Note("down", p); }
  bool OnMouseMove(const TPoint& p) override { return Note("move", p); }
  bool OnMouseUp(const TPoint& p) override { return Note("up", p); }
  std::vector<std::string> mCalls;

 private:
  bool Note(const char* what, const TPoint& p) {
    mCalls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    return true;
  }
};

class CustomWindowTouch : public jxtest::WindowScriptFixture {
 protected:
  void SetUp() override {
    jxtest::WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mWm->AddWindowType(str("TouchProbe"), TTouchProbeWindow::ClassId()));
  }
  TTouchProbeWindow* BuildProbe(int x, int y) {
    const std::string text = "TouchProbe { name = 'probe', x = " + std::to_string(x) + ", y = " + std::to_string(y) +
                             ", w = 200, h = 400 }";
    if (!Build(text)) return nullptr;
    return TWindow::GetCast<TTouchProbeWindow>(mScreen->GetChildWindow(str("probe"), -1));
  }
};

TEST_F(CustomWindowTouch, TheLimitsStartAsTheClientRectangle) {
  TTouchProbeWindow* probe = BuildProbe(0, 0);
  ASSERT_NE(probe, nullptr);
  const TRect limits = probe->GetTouchLimits();
  EXPECT_EQ(limits.left, 0);
  EXPECT_EQ(limits.top, 0);
  EXPECT_EQ(limits.right, 200);
  EXPECT_EQ(limits.bottom, 400);
  EXPECT_STREQ(probe->GetTypeName(), "TTouchProbeWindow");
  EXPECT_TRUE(probe->IsKindOf(TCustomWindowTouch::ClassId()));
  EXPECT_TRUE(probe->IsKindOf(TWindow::ClassId()));
  TWindow* made = TWindow::CreateFromId(TCustomWindowTouch::ClassId());
  ASSERT_NE(made, nullptr) << "the base has a factory";
  EXPECT_STREQ(made->GetTypeName(), "TCustomWindowTouch");
  delete made;
}

// The window stands at (0, 0) or (100, 0) with its limits narrowed to the
// band y 80 to 300; every case is a list of finger events and the mouse
// calls they give.
TEST_F(CustomWindowTouch, FingersBecomeMouseCallsOnlyFromInsideTheLimitsAndOnlyWhileOnTop) {
  struct SFinger {
    uintptr_t id;
    int phase;
    int x, y;
  };
  const struct {
    const char* what;
    int windowX;
    bool dialogFirst;  // a dialog above the window before the first finger
    int dialogAfter;   // a dialog opened after this many events (-1 never)
    std::vector<SFinger> events;
    std::vector<std::string> calls;
  } cases[] = {
      {"a tap inside", 0, false, -1, {{1, TTouch::kBegan, 50, 100}, {1, TTouch::kEnded, 50, 100}},
       {"down 50,100", "up 50,100"}},
      {"begins in the top band and slides in", 0, false, -1,
       {{1, TTouch::kBegan, 50, 40}, {1, TTouch::kMoved, 50, 150}, {1, TTouch::kEnded, 50, 150}}, {}},
      {"begins in the bottom band", 0, false, -1, {{1, TTouch::kBegan, 50, 300}, {1, TTouch::kEnded, 50, 200}}, {}},
      {"leaves the limits and still ends", 0, false, -1,
       {{1, TTouch::kBegan, 50, 100}, {1, TTouch::kMoved, 250, 450}, {1, TTouch::kEnded, 260, 460}},
       {"down 50,100", "move 250,450", "up 260,460"}},
      {"a dialog above: nothing", 0, true, -1, {{1, TTouch::kBegan, 50, 100}, {1, TTouch::kEnded, 50, 100}}, {}},
      {"a dialog opened mid-drag: no release", 0, false, 2,
       {{1, TTouch::kBegan, 50, 100}, {1, TTouch::kMoved, 60, 100}, {1, TTouch::kMoved, 70, 100},
        {1, TTouch::kEnded, 70, 100}},
       {"down 50,100", "move 60,100"}},
      {"two fingers", 0, false, -1,
       {{1, TTouch::kBegan, 50, 100}, {2, TTouch::kBegan, 150, 200}, {2, TTouch::kEnded, 150, 200},
        {1, TTouch::kEnded, 50, 100}},
       {"down 50,100", "down 150,200", "up 150,200", "up 50,100"}},
      // The limits are offset by the window's own position once more, after
      // the point was made the window's own: a point 50 into a window at
      // x 100 lies left of 100 + 0.
      {"window at x 100: 50 into it is outside", 100, false, -1,
       {{1, TTouch::kBegan, 150, 100}, {1, TTouch::kEnded, 150, 100}}, {}},
      {"window at x 100: 150 into it is inside", 100, false, -1,
       {{1, TTouch::kBegan, 250, 100}, {1, TTouch::kEnded, 250, 100}}, {"down 150,100", "up 150,100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTouchProbeWindow* probe = BuildProbe(c.windowX, 0);
    ASSERT_NE(probe, nullptr);
    probe->SetTouchLimits(TRect(0, 80, 200, 300));
    TModalWindow* dialog = c.dialogFirst ? PushDialog("above") : nullptr;
    for (size_t i = 0; i < c.events.size(); ++i) {
      if (static_cast<int>(i) == c.dialogAfter) dialog = PushDialog("above");
      Touch(c.events[i].id, c.events[i].phase, c.events[i].x, c.events[i].y);
    }
    EXPECT_EQ(probe->mCalls, c.calls);
    if (dialog) mWm->PopModal(str("above"));
    mScreen->DestroyAllChildren();
    Frames(2);
    TTouchManager::GetInstance()->InvalidateAllTouches();
    jxTestSendTouches({});
  }
}

TEST_F(CustomWindowTouch, ADisabledWindowTakesNoFinger) {
  TTouchProbeWindow* probe = BuildProbe(0, 0);
  ASSERT_NE(probe, nullptr);
  probe->SetFlags(probe->GetFlags() & ~TWindow::kEnabled);
  EXPECT_FALSE(Touch(1, TTouch::kBegan, 50, 100));
  Touch(1, TTouch::kEnded, 50, 100);
  EXPECT_TRUE(probe->mCalls.empty());
}

}  // namespace
