// The window system drawing on Mesa's OpenGL ES 1.1: the screen's clear and a
// dialog of coloured windows read back at probe points, hidden subtrees,
// clipping at a parent's edge, the opaque dialog that hides the modals below
// it (draw calls counted by the GL recorder), windows on a device larger than
// the display mode, and windows that pop modals or destroy windows while the
// frame is drawn.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/display.h"
#include "core/render/recorder/glrecorder.h"
#include "core/services.h"
#include "core/window/color_window.h"
#include "core/window/layered_window.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "support/gl_test_support.h"
#include "support/mode_display.h"

namespace jxtest {
namespace {

constexpr uint32_t kMagenta = 0xFF00FFFF;

struct SProbe {
  int x, y;
  uint32_t colour;
};

class WindowDraw : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    TEngineServices::Reset();
    mDisplay = static_cast<TModeDisplay*>(TEngineServices::Get().mDisplay.Own(std::make_unique<TModeDisplay>()));
    SetMode(kScreenW, kScreenH);
    NewWindowManager();
    Renderer();
    mLua = luaL_newstate();
    luaL_openlibs(mLua);
    luaL_dostring(mLua, "kCenter = 80000 kMax = 160000 kDeviceRelative = 32768");
    // What was on the surface before: the screen's clear must replace it.
    ClearScreen(1, 1, 1, 1);
  }
  void TearDown() override {
    TEngineServices::Reset();
    lua_close(mLua);
    GlTest::TearDown();
  }

  // A fresh window manager; the one before goes with its windows.
  void NewWindowManager() {
    TEngineServices::Get().mWindowManager.Clear();
    mWm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  }

  void SetMode(uint32_t w, uint32_t h) {
    TDisplayMode mode;
    mode.width = w;
    mode.height = h;
    mode.deviceWidth = kScreenW;
    mode.deviceHeight = kScreenH;
    mDisplay->SetDisplayMode(mode);
  }

  // The screen, cleared to blue.
  TScreen* MakeScreen() {
    TScreen* screen = new TScreen();
    screen->SetClearColor(TColor(0, 0, 1, 1));
    mWm->SetScreen(screen);
    return screen;
  }

  TModalWindow* PushDialog(const char* name, TRect rect) {
    TModalWindow* dialog = new TModalWindow();
    dialog->SetName(str(name));
    dialog->SetWindowPos(rect.left, rect.top);
    dialog->SetWindowSize(static_cast<unsigned>(rect.right - rect.left),
                          static_cast<unsigned>(rect.bottom - rect.top));
    mWm->PushModal(dialog);
    return dialog;
  }

  // Builds the windows of the Lua array `children` inside `parent`.
  void Build(TWindow* parent, const char* children) {
    ASSERT_EQ(luaL_dostring(mLua, (std::string("return ") + children).c_str()), 0) << lua_tostring(mLua, -1);
    TLuaTable list(mLua);
    for (int i = 1;; ++i) {
      std::unique_ptr<TLuaTable> child{list.GetTable(static_cast<double>(i))};
      if (!child) break;
      BuildColorWindows(parent, child.get());
    }
  }

  static TColorWindow* Find(TWindow* root, const char* name) {
    return TWindow::GetCast<TColorWindow>(root->GetChildWindow(str(name), -1));
  }

  void ExpectPixels(const std::vector<SProbe>& probes, const std::string& what) {
    for (const SProbe& p : probes)
      EXPECT_EQ(Pixel(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)), p.colour)
          << what << ": pixel " << p.x << "," << p.y;
  }

  TModeDisplay* mDisplay = nullptr;
  TWindowManager* mWm = nullptr;
  lua_State* mLua = nullptr;
};

// A dialog at (20, 40)-(300, 440): red with a yellow child, green placed at
// the dialog's centre by the layout, cyan above green where they overlap.
const char kDialogWindows[] = R"({
  { name = "red", x = 10, y = 10, w = 100, h = 50, color = {1, 0, 0, 1},
    children = { { name = "yellow", x = 20, y = 10, w = 30, h = 20, color = {1, 1, 0, 1} } } },
  { name = "green", x = kCenter, y = 100, w = 100, h = 60, color = {0, 1, 0, 1} },
  { name = "cyan", x = 150, y = 120, w = 100, h = 60, color = {0, 1, 1, 1} },
})";

// Where those windows are on the screen.
const std::vector<SProbe> kDialogProbes = {
    {5, 5, kBlue},        {319, 479, kBlue},                        // the screen around the dialog
    {30, 50, kRed},       {129, 99, kRed},     {35, 55, kRed},      // red's first and last pixels
    {130, 55, kBlue},     {35, 100, kBlue},                         // right and bottom edges are outside
    {50, 60, kYellow},    {79, 79, kYellow},   {80, 79, kRed},      // yellow inside red
    {110, 140, kGreen},   {169, 199, kGreen},  {209, 159, kGreen},  {109, 140, kBlue},   // green centred: 20 + (280 - 100) / 2
    {180, 170, kCyan},    {269, 219, kCyan},   {270, 219, kBlue},   // cyan above green where they overlap
};

TEST_F(WindowDraw, TheScreenClearsToItsColourAndTheDialogsWindowsShowAtTheirPlaces) {
  MakeScreen();
  TModalWindow* dialog = PushDialog("dialog", TRect(20, 40, 300, 440));
  Build(dialog, kDialogWindows);
  mWm->DrawStack();
  ExpectPixels(kDialogProbes, "first frame");
  EXPECT_FALSE(mWm->NeedsRedraw());
  // Each window drew once, and a second frame draws the same picture.
  for (const char* name : {"red", "yellow", "green", "cyan"}) EXPECT_EQ(Find(dialog, name)->mDraws, 1) << name;
  mWm->DrawStack();
  ExpectPixels(kDialogProbes, "second frame");
}

TEST_F(WindowDraw, AHiddenWindowAndItsSubtreeAreNotDrawn) {
  MakeScreen();
  TModalWindow* dialog = PushDialog("dialog", TRect(20, 40, 300, 440));
  Build(dialog, kDialogWindows);
  const struct {
    const char* hidden;
    std::vector<SProbe> probes;
    std::vector<const char*> undrawn;
  } kCases[] = {
      {"red", {{35, 55, kBlue}, {60, 70, kBlue}, {150, 150, kGreen}}, {"red", "yellow"}},
      {"yellow", {{35, 55, kRed}, {60, 70, kRed}}, {"yellow"}},
      {"cyan", {{180, 170, kGreen}, {260, 210, kBlue}}, {"cyan"}},
      {"dialog", {{35, 55, kBlue}, {60, 70, kBlue}, {150, 150, kBlue}, {260, 210, kBlue}},
       {"red", "yellow", "green", "cyan"}},
  };
  for (const auto& c : kCases) {
    TWindow* hidden = dialog->GetChildWindow(str(c.hidden), -1);
    ASSERT_NE(hidden, nullptr) << c.hidden;
    for (const char* name : {"red", "yellow", "green", "cyan"}) Find(dialog, name)->mDraws = 0;
    hidden->SetFlags(hidden->GetFlags() & ~TWindow::kVisible);
    EXPECT_TRUE(mWm->NeedsRedraw()) << c.hidden;
    mWm->DrawStack();
    ExpectPixels(c.probes, std::string("hidden ") + c.hidden);
    for (const char* name : c.undrawn) EXPECT_EQ(Find(dialog, name)->mDraws, 0) << c.hidden << " hides " << name;
    hidden->SetFlags(hidden->GetFlags() | TWindow::kVisible);
    mWm->DrawStack();
    ExpectPixels(kDialogProbes, std::string("shown again ") + c.hidden);
  }
}

TEST_F(WindowDraw, AChildReachingOutsideItsParentIsClippedAtTheParentsEdges) {
  MakeScreen();
  TModalWindow* dialog = PushDialog("dialog", TRect(20, 40, 300, 440));
  // Red spans (30, 50)-(130, 100) on the screen. Its magenta child starts
  // left of it and ends below and right of it; the child's own white child
  // reaches further still and is held by red's edges too. Green reaches past
  // the dialog's right and bottom edges (300, 440).
  Build(dialog, R"({
    { name = "red", x = 10, y = 10, w = 100, h = 50, color = {1, 0, 0, 1},
      children = { { name = "magenta", x = -15, y = 20, w = 200, h = 100, color = {1, 0, 1, 1},
                     children = { { name = "white", x = 90, y = 20, w = 300, h = 300, color = {1, 1, 1, 1} } } } } },
    { name = "green", x = 200, y = 300, w = 200, h = 200, color = {0, 1, 0, 1} },
  })");
  mWm->DrawStack();
  ExpectPixels({{30, 70, kMagenta},    {29, 70, kBlue},      // magenta clipped at red's left edge
                {35, 69, kRed},        {35, 70, kMagenta},   // above magenta: red
                {104, 95, kMagenta},   {105, 95, kWhite},    // white starts at 30 - 15 + 90 ...
                {105, 89, kMagenta},   {129, 99, kWhite},    // ... and ends at red's right edge
                {130, 99, kBlue},      {125, 100, kBlue},    // and at red's bottom edge
                {220, 340, kGreen},    {299, 439, kGreen},   // green up to the dialog's edges
                {300, 439, kBlue},     {299, 440, kBlue}},
               "clipped");
  // A window wholly outside its parent's clip draws nothing but counts as
  // drawn.
  TColorWindow* white = Find(dialog, "white");
  white->SetWindowPos(500, 500);
  white->mDraws = 0;
  EXPECT_TRUE(white->DoDraw(TWindow::kNormalDraw));
  EXPECT_EQ(white->mDraws, 0);
}

// A coloured window that notes the viewport and clipping rectangle it is
// given for Draw and for PostDraw, and in PostDraw paints a white bar over
// its top four rows, above its children.
class TPostDrawWindow : public TColorWindow {
 public:
  struct SState {
    TRect viewport;
    TURect clip;
  };
  void Draw() override {
    mDrawState = Current();
    TColorWindow::Draw();
  }
  void PostDraw() override {
    mPostDrawState = Current();
    TRenderer::GetInstance()->FillRect(TURect(0, 0, GetWindowWidth() - 1, 3), TColor(1, 1, 1, 1), nullptr);
  }
  static SState Current() {
    TRenderer* renderer = TRenderer::GetInstance();
    return SState{renderer->GetViewport(), renderer->GetClippingRectangle()};
  }
  SState mDrawState, mPostDrawState;
};

::testing::AssertionResult SameState(const TPostDrawWindow::SState& state, const TRect& viewport,
                                     const TURect& clip) {
  const TRect& v = state.viewport;
  const TURect& c = state.clip;
  if (v.left == viewport.left && v.top == viewport.top && v.right == viewport.right &&
      v.bottom == viewport.bottom && c.left == clip.left && c.top == clip.top && c.right == clip.right &&
      c.bottom == clip.bottom)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "viewport (" << v.left << ", " << v.top << ")-(" << v.right << ", "
                                       << v.bottom << "), clip (" << c.left << ", " << c.top << ")-(" << c.right
                                       << ", " << c.bottom << ")";
}

TEST_F(WindowDraw, PostDrawPaintsAboveTheChildrenInTheWindowsOwnViewportAndClip) {
  // The window is red, 100 x 50, inside the dialog at (20, 40)-(300, 440);
  // its yellow child starts 40 pixels in and reaches past its right edge,
  // and a green child beside it is drawn after it. Placed at x = 230 the
  // window itself reaches past the dialog's right edge.
  const struct {
    int x;
    TRect viewport;
    TURect clip;
    std::vector<SProbe> probes;
  } kCases[] = {
      {10, TRect(30, 50, 130, 100), TURect(30, 50, 130, 100),
       {{35, 51, kWhite}, {75, 51, kWhite}, {129, 53, kWhite}, {130, 52, kBlue}, {35, 54, kRed},
        {75, 60, kYellow}, {129, 60, kYellow}, {130, 60, kBlue}, {35, 90, kGreen}}},
      {230, TRect(250, 50, 350, 100), TURect(250, 50, 300, 100),
       {{255, 51, kWhite}, {295, 51, kWhite}, {299, 53, kWhite}, {300, 52, kBlue}, {255, 54, kRed},
        {295, 60, kYellow}, {300, 60, kBlue}, {255, 90, kGreen}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    NewWindowManager();
    MakeScreen();
    TModalWindow* dialog = PushDialog("dialog", TRect(20, 40, 300, 440));
    auto* window = new TPostDrawWindow();
    window->mColor = TColor(1, 0, 0, 1);
    dialog->AdoptChild(window, true);
    window->SetWindowPos(c.x, 10);
    window->SetWindowSize(100, 50);
    Build(window, R"({ { name = "yellow", x = 40, y = 0, w = 100, h = 30, color = {1, 1, 0, 1} },
                       { name = "green", x = 0, y = 35, w = 30, h = 15, color = {0, 1, 0, 1} } })");
    TRenderer* renderer = TRenderer::GetInstance();
    const TPostDrawWindow::SState before = TPostDrawWindow::Current();
    mWm->DrawStack();
    ExpectPixels(c.probes, "post-drawn");
    EXPECT_TRUE(SameState(window->mDrawState, c.viewport, c.clip));
    EXPECT_TRUE(SameState(window->mPostDrawState, c.viewport, c.clip));
    // The frame leaves the viewport and clipping rectangle as it found them.
    EXPECT_TRUE(SameState(TPostDrawWindow::Current(), before.viewport, before.clip));
    EXPECT_TRUE(SameState(TPostDrawWindow::Current(), renderer->GetViewport(), renderer->GetClippingRectangle()));
  }
}

TEST_F(WindowDraw, ALayeredWindowShowsItsLayerClippedAtItsOwnAndItsParentsEdges) {
  MakeScreen();
  TModalWindow* dialog = PushDialog("dialog", TRect(20, 40, 300, 440));
  // The layered window spans (220, 340)-(370, 390) on the screen and the
  // dialog ends at x = 300. Layer 0 is red, layer 1 a green strip that
  // reaches past both right edges and a yellow square that starts left of
  // the layered window and reaches below it.
  auto* layered = new TLayeredWindow(2);
  dialog->AdoptChild(layered, true);
  layered->SetWindowPos(200, 300);
  layered->SetWindowSize(150, 50);
  auto add = [layered](int layer, TColor colour, TRect r) {
    auto* child = new TColorWindow();
    child->mColor = colour;
    layered->SetCurrentLayer(layer);
    layered->AdoptChild(child, true);
    child->SetWindowPos(r.left, r.top);
    child->SetWindowSize(static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
    return child;
  };
  TColorWindow* red = add(0, TColor(1, 0, 0, 1), TRect(0, 0, 150, 50));
  TColorWindow* green = add(1, TColor(0, 1, 0, 1), TRect(0, 0, 200, 20));
  TColorWindow* yellow = add(1, TColor(1, 1, 0, 1), TRect(-10, 30, 20, 60));
  ASSERT_TRUE(layered->SetCurrentLayer(1));
  mWm->DrawStack();
  EXPECT_EQ(red->mDraws, 0);
  EXPECT_EQ(green->mDraws, 1);
  EXPECT_EQ(yellow->mDraws, 1);
  ExpectPixels({{220, 340, kGreen},   {299, 359, kGreen},   {300, 350, kBlue},    // held by the dialog
                {219, 380, kBlue},    {220, 380, kYellow},  {239, 389, kYellow},  // held by the layered window
                {230, 390, kBlue},    {240, 380, kBlue},    {250, 365, kBlue}},   // nothing of layer 0
               "layer 1");
  ASSERT_TRUE(layered->SetCurrentLayer(0));
  mWm->DrawStack();
  ExpectPixels({{220, 340, kRed}, {299, 389, kRed}, {300, 389, kBlue}, {219, 380, kBlue}}, "layer 0");
}

TEST_F(WindowDraw, AFullScreenOpaqueDialogLeavesTheModalsBelowUndrawn) {
  const struct {
    const char* what;
    TRect top;          // the top dialog
    bool opaqueFill;    // its full-size window is opaque
    bool belowDrawn;    // the screen and the dialog below are drawn
    uint32_t corner;    // the pixel at (2, 2)
  } kCases[] = {
      {"full-screen opaque", TRect(0, 0, 320, 480), true, false, kMagenta},
      {"smaller opaque", TRect(10, 10, 310, 470), true, true, kRed},
      {"full-screen transparent", TRect(0, 0, 320, 480), false, true, kMagenta},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    NewWindowManager();
    MakeScreen();
    TModalWindow* below = PushDialog("below", TRect(0, 0, 320, 480));
    Build(below, R"({ { name = "red", x = 0, y = 0, w = 100, h = 100, color = {1, 0, 0, 1} },
                      { name = "green", x = 200, y = 300, w = 100, h = 100, color = {0, 1, 0, 1} } })");
    TModalWindow* top = PushDialog("top", c.top);
    const TRect r = c.top;
    Build(top, (std::string("{ { name = 'fill', x = 0, y = 0, w = ") + std::to_string(r.right - r.left) +
                ", h = " + std::to_string(r.bottom - r.top) + ", color = {1, 0, 1, 1}, opaque = " +
                (c.opaqueFill ? "true" : "false") +
                " }, { name = 'yellow', x = 100, y = 100, w = 20, h = 20, color = {1, 1, 0, 1} } }")
                   .c_str());
    EXPECT_EQ((top->GetFlags() & TWindow::kOpaque) != 0, c.opaqueFill);
    const int belowFills = c.belowDrawn ? 3 : 0;  // the screen's clear, red and green

    TGlRecorder recorder(TGlRecorder::kForward);
    mWm->DrawStack();
    EXPECT_EQ(recorder.Counts().mDrawCalls, static_cast<uint64_t>(belowFills + 2));
    EXPECT_EQ(Find(below, "red")->mDraws, c.belowDrawn ? 1 : 0);
    EXPECT_EQ(Find(below, "green")->mDraws, c.belowDrawn ? 1 : 0);
    EXPECT_EQ(Find(top, "fill")->mDraws, 1);
    EXPECT_EQ(Pixel(2, 2), c.corner);
    EXPECT_EQ(Pixel(115, 115), kYellow);
  }
}

TEST_F(WindowDraw, OnADeviceLargerThanTheModeWindowsSitInTheCentredModeArea) {
  // A 240 x 400 mode on the 320 x 480 device: the mode's area is
  // (40, 40)-(280, 440).
  SetMode(240, 400);
  TScreen* screen = MakeScreen();
  Build(screen, R"({
    { name = "device", x = 0, y = 0, w = 20, h = 20, color = {1, 0, 0, 1}, coordframe = kDeviceRelative },
    { name = "mode", x = 200, y = 0, w = 40, h = 20, color = {0, 1, 0, 1} },
  })");
  TModalWindow* dialog = PushDialog("dialog", TRect(0, 0, 240, 400));
  // Inside the dialog, a device-relative window placed at the far edge of
  // its parent's device width lies at the mode area's right edge.
  Build(dialog, R"({
    { name = "plain", x = 0, y = 30, w = 20, h = 20, color = {1, 1, 0, 1} },
    { name = "edge", x = kMax - 10, y = kMax - 10, w = 10, h = 10, color = {0, 1, 1, 1},
      coordframe = kDeviceRelative },
  })");
  TWindow* edge = dialog->GetChildWindow(str("edge"), -1);
  EXPECT_EQ(edge->GetDeviceWindowRect().left, 270);
  mWm->DrawStack();
  ExpectPixels({{0, 0, kRed},        {19, 19, kRed},                        // device-relative on the screen
                {240, 40, kGreen},   {279, 59, kGreen},  {239, 40, kBlue},  // mode-relative on the screen
                {40, 70, kYellow},   {59, 89, kYellow},  {39, 70, kBlue},   // the dialog's own frame is the mode's
                {270, 430, kCyan},   {279, 439, kCyan},  {280, 439, kBlue}, {279, 440, kBlue}},
               "letterboxed");
}

TEST_F(WindowDraw, AModalPoppedWhileDrawingStopsTheRestOfTheFrame) {
  for (const char* popped : {"top", "middle"}) {
    SCOPED_TRACE(popped);
    NewWindowManager();
    MakeScreen();
    TModalWindow* middle = PushDialog("middle", TRect(0, 0, 160, 480));
    Build(middle, R"({ { name = "popper", x = 0, y = 0, w = 50, h = 50, color = {1, 0, 0, 1} } })");
    TModalWindow* top = PushDialog("top", TRect(160, 0, 320, 480));
    Build(top, R"({ { name = "green", x = 0, y = 0, w = 50, h = 50, color = {0, 1, 0, 1} } })");
    TColorWindow* popper = Find(middle, "popper");
    TColorWindow* green = Find(top, "green");
    popper->mOnDraw = [this, popped](TColorWindow* self) {
      if (self->mDraws == 1) mWm->PopModal(str(popped));
    };
    mWm->DrawStack();
    EXPECT_EQ(popper->mDraws, 1);
    EXPECT_EQ(green->mDraws, 0);
    EXPECT_EQ(Pixel(170, 10), kBlue);
    EXPECT_TRUE(mWm->IsDrawAborted());
    // The popped windows go at the next safe point; the next frame draws
    // what is left.
    mWm->ClearDestroyedWindows();
    mWm->DrawStack();
    EXPECT_FALSE(mWm->IsDrawAborted());
    EXPECT_EQ(Pixel(170, 10), kBlue);
    EXPECT_EQ(Pixel(10, 10), std::string(popped) == "middle" ? kBlue : kRed);
  }
}

TEST_F(WindowDraw, WindowsDestroyedOrAddedWhileDrawingAreDrawnAtMostOnce) {
  MakeScreen();
  TModalWindow* dialog = PushDialog("dialog", TRect(0, 0, 320, 480));
  // Drawn bottom first: a, b, c, d.
  Build(dialog, R"({
    { name = "a", x = 0, y = 0, w = 40, h = 40, color = {1, 0, 0, 1} },
    { name = "b", x = 50, y = 0, w = 40, h = 40, color = {0, 1, 0, 1} },
    { name = "c", x = 100, y = 0, w = 40, h = 40, color = {1, 1, 0, 1} },
    { name = "d", x = 150, y = 0, w = 40, h = 40, color = {0, 1, 1, 1} },
  })");
  TColorWindow* a = Find(dialog, "a");
  TColorWindow* b = Find(dialog, "b");
  TColorWindow* c = Find(dialog, "c");
  TColorWindow* d = Find(dialog, "d");
  // a destroys b, the sibling drawn next; c destroys itself and adds a new
  // window on top of everything.
  a->mOnDraw = [this, b](TColorWindow*) { mWm->SafeDestroyWindow(b); };
  TColorWindow* added = new TColorWindow();
  added->SetWindowPos(200, 0);
  added->SetWindowSize(40, 40);
  added->mColor = TColor(1, 0, 1, 1);
  c->mOnDraw = [this, dialog, added](TColorWindow* self) {
    mWm->SafeDestroyWindow(self);
    dialog->AdoptChild(added, false);
  };
  mWm->DrawStack();
  EXPECT_EQ(a->mDraws, 1);
  EXPECT_EQ(b->mDraws, 0);
  EXPECT_EQ(c->mDraws, 1);
  EXPECT_EQ(d->mDraws, 1);
  EXPECT_LE(added->mDraws, 1);
  EXPECT_EQ(Pixel(60, 10), kBlue);   // b was not drawn
  EXPECT_EQ(Pixel(160, 10), kCyan);  // d was
  mWm->ClearDestroyedWindows();
  a->mOnDraw = nullptr;
  mWm->DrawStack();
  EXPECT_EQ(Pixel(110, 10), kBlue);      // c is gone
  EXPECT_EQ(Pixel(210, 10), kMagenta);   // the added window stays
  EXPECT_EQ(dialog->GetChildCount(), 3);
}

TEST_F(WindowDraw, OverlaysAddedOrRemovedWhileDrawingAreDrawnAtMostOnceAndNoneIsSkipped) {
  MakeScreen();
  PushDialog("dialog", TRect(0, 0, 320, 480));
  auto makeOverlay = [](int x, TColor color) {
    auto* w = new TColorWindow();
    w->SetWindowPos(x, 0);
    w->SetWindowSize(40, 40);
    w->mColor = color;
    return w;
  };
  // Adopted overlays go in front: the walk draws first, second, third.
  TColorWindow* third = makeOverlay(100, TColor(1, 1, 0, 1));
  TColorWindow* second = makeOverlay(50, TColor(0, 1, 0, 1));
  TColorWindow* first = makeOverlay(0, TColor(1, 0, 0, 1));
  for (TColorWindow* w : {third, second, first}) mWm->AdoptOverlayWindow(w);
  TColorWindow* added = makeOverlay(150, TColor(1, 0, 1, 1));
  // first leaves the overlays as it draws (second moves to its place);
  // second adds one in front of everything (itself moves one place back).
  first->mOnDraw = [this](TColorWindow* self) { mWm->OrphanOverlayWindow(self); };
  second->mOnDraw = [this, added](TColorWindow*) { mWm->AdoptOverlayWindow(added); };
  mWm->DrawStack();
  EXPECT_EQ(first->mDraws, 1);
  EXPECT_EQ(second->mDraws, 1);
  EXPECT_EQ(third->mDraws, 1);
  EXPECT_EQ(added->mDraws, 0) << "added in front of the one drawing: from the next frame";
  EXPECT_EQ(Pixel(60, 10), kGreen);
  EXPECT_EQ(Pixel(110, 10), kYellow);
  second->mOnDraw = nullptr;
  mWm->DrawStack();
  EXPECT_EQ(first->mDraws, 1);
  EXPECT_EQ(second->mDraws, 2);
  EXPECT_EQ(added->mDraws, 1);
  EXPECT_EQ(Pixel(160, 10), kMagenta);
  delete first;
}

}  // namespace
}  // namespace jxtest
