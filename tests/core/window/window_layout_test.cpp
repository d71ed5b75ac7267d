/*
 * Checks how a child window's position and size are worked out from the numbers of a style table,
 * the size of its parent and the alignment bits. The first test calls FixSize directly on one
 * axis. The others build a style from Lua text and run the two passes of construction, Init and
 * then PostChildrenInit, comparing the local rectangle as text after one or both. Values near
 * kCenter and kMax count from the middle and the far edge of the parent, so a window may have to
 * wait for the second pass until the sizes it depends on exist.
 */
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <memory>
#include <string>

#include "base/debug.h"
#include "core/display.h"
#include "core/window/window_style.h"
#include "core/window/window_support.h"
#include "support/mode_display.h"

namespace jxtest {
namespace {

using WindowLayout = WindowFixture;

// Offsets are added to these markers: in a parent 480 wide, kCenter + 20 means 20 right of the
// middle at 240, and kMax - 50 means 430.
const int kCenter = 80000;
const int kMax = 160000;

// A far-edge size names where the window ends: x = 10 with kMax - 20 ends at 460, so the width is
// 450. Around the centre the window stays symmetric, so an offset costs width twice: kCenter + 10
// with kMax - 40 gives 440 - 20 = 420, centred on 250, hence left 40. A small negative size
// extends to the left of the position: 300 with -100 gives left 200 and width 100.
TEST_F(WindowLayout, TheWorkedValuesForAParent480Wide) {
  const struct {
    int x, w, align, left, width;
  } kCases[] = {
      {kCenter, 100, 0, 190, 100},       {kCenter + 20, 100, 0, 210, 100},      {kMax - 50, 40, 0, 430, 40},
      {10, kMax - 20, 0, 10, 450},       {0, kMax, 0, 0, 480},                  {kCenter, kMax - 40, 0, 20, 440},
      {kCenter + 10, kMax - 40, 0, 40, 420}, {kCenter - 10, kMax - 40, 0, 20, 420}, {kMax - 100, kMax - 10, 0, 380, 90},
      {300, -100, 0, 200, 100},          {kMax - 20, -100, 0, 360, 100},        {kCenter, -100, 0, 90, 100},
      {kCenter, 101, 0, 189, 101},       {240, 100, 1, 190, 100},               {470, 100, 2, 370, 100},
      {kMax - 10, 100, 2, 370, 100},
      // A negative far-edge size with an absolute position: as the positive one.
      {10, -(kMax - 20), 0, 10, 450},
  };
  TWindow parent;
  parent.SetWindowSize(480, 320);
  TWindow* child = new TWindow();
  parent.AdoptChild(child, false);
  for (const auto& c : kCases) {
    int pos = c.x;
    int size = c.w;
    // Both values are passed by pointer and overwritten, so each row works on copies. Bit 1 of
    // align centres the window on x and bit 2 puts its right edge there: 240 becomes 190, and 470
    // becomes 370, for a width of 100.
    child->FixSize(&pos, &size, &TWindow::GetWindowWidth, (c.align & 1) != 0, (c.align & 2) != 0);
    EXPECT_EQ(pos, c.left) << c.x << " " << c.w << " align " << c.align;
    EXPECT_EQ(size, c.width) << c.x << " " << c.w << " align " << c.align;
  }
}

// Both passes of construction, driven by style tables in a Lua state.
class WindowLayoutPasses : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    mL = luaL_newstate();
    ASSERT_NE(mL, nullptr);
    luaL_openlibs(mL);
    // The style texts are evaluated as Lua, so the two markers must exist there as globals under
    // the names the C++ rows use.
    lua_pushnumber(mL, kCenter);
    lua_setglobal(mL, "kCenter");
    lua_pushnumber(mL, kMax);
    lua_setglobal(mL, "kMax");
  }
  // Styles hold pointers to the tables, and the tables were made from the Lua state, so they are
  // released in that order and the state is closed last.
  void TearDown() override {
    mStyles.clear();
    mTables.clear();
    WindowFixture::TearDown();
    lua_close(mL);
  }

  // A style of the Lua table `text`, kept until the test ends.
  TWindowStyle& Style(const std::string& text) {
    // The added "return" makes the chunk leave its table on the Lua stack for TLuaTable. A failure
    // is only an EXPECT because the fatal ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_EQ(luaL_dostring(mL, ("return " + text).c_str()), 0) << text;
    mTables.push_back(std::make_unique<TLuaTable>(mL));
    // Both objects live on the heap behind unique_ptr, so the table pointer and the returned
    // reference stay valid when a later call makes the vectors grow.
    mStyles.push_back(std::make_unique<TWindowStyle>(mTables.back().get()));
    return *mStyles.back();
  }

  // Marks a window as the window script makes one: both passes pending.
  static TWindow* Made(TWindow* w) {
    w->SetFlags(w->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
    return w;
  }

  // Prints "left,top widthxheight"; the size is the difference of the edges, so a window from 190
  // to 290 across shows a width of 100.
  static std::string Rect(const TWindow* w) {
    const TRect r = w->GetLocalRect();
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
  }

  lua_State* mL = nullptr;
  std::vector<std::unique_ptr<TLuaTable>> mTables;
  std::vector<std::unique_ptr<TWindowStyle>> mStyles;
};

// Each axis waits on its own: in the first row y and h are plain numbers and apply at once, giving
// "0,10 0x20", while the centred x and its w stay at zero until the second pass. A negative size
// or an alignment makes the axis wait too, even when the numbers themselves are absolute.
TEST_F(WindowLayoutPasses, RelativePlacementWaitsForTheParentsSize) {
  TWindow parent;
  const struct {
    const char* style;
    const char* afterInit;  // in a parent of 0 x 0
    const char* afterPost;  // once the parent is 480 x 320
  } kCases[] = {
      {"{x = kCenter, w = 100, y = 10, h = 20}", "0,10 0x20", "190,10 100x20"},
      {"{x = kMax - 50, w = 40}", "0,0 0x0", "430,0 40x0"},
      {"{x = 10, w = kMax - 20}", "0,0 0x0", "10,0 450x0"},
      {"{x = 300, w = -100}", "0,0 0x0", "200,0 100x0"},
      {"{x = 240, w = 100, align = 1}", "0,0 0x0", "190,0 100x0"},
      {"{y = kCenter, h = 20, x = 5, w = 6}", "5,0 6x0", "5,150 6x20"},
      // Absolute numbers need no parent size.
      {"{x = 10, w = 100, y = 5, h = 6}", "10,5 100x6", "10,5 100x6"},
      // Without "x" and "w" nothing moves.
      {"{}", "0,0 0x0", "0,0 0x0"},
  };
  for (const auto& c : kCases) {
    // The previous row left the parent at 480 x 320, so it has to be emptied again before the
    // first pass.
    parent.SetWindowSize(0, 0);
    TWindow* child = Made(new TWindow());
    parent.AdoptChild(child, false);
    TWindowStyle& style = Style(c.style);
    child->Init(style);
    EXPECT_EQ(Rect(child), c.afterInit) << c.style;
    parent.SetWindowSize(480, 320);
    child->PostChildrenInit(style);
    EXPECT_EQ(Rect(child), c.afterPost) << c.style;
    // The child leaves the parent before it is deleted, so that the parent on the stack, reused by
    // the next row, no longer holds it.
    parent.OrphanChild(child);
    delete child;
  }
}

TEST_F(WindowLayoutPasses, ACentredWindowWithoutAWidthIsPlacedAfterItFitsItsChildren) {
  TWindow parent;
  parent.SetWindowSize(480, 320);
  TWindow* dialog = Made(new TWindow());
  parent.AdoptChild(dialog, false);
  TWindowStyle& style = Style("{x = kCenter, y = kCenter, fit = true}");
  dialog->Init(style);
  EXPECT_EQ(Rect(dialog), "0,0 0x0") << "the first pass leaves it for the second";
  TWindow* content = new TWindow();
  content->SetWindowSize(101, 50);
  dialog->AdoptChild(content, false);
  // The content is adopted between the passes because fitting takes its size. Only then can the
  // dialog be centred: (480 - 101) / 2 is 189 and (320 - 50) / 2 is 135.
  dialog->PostChildrenInit(style);
  EXPECT_EQ(Rect(dialog), "189,135 101x50") << "the odd leftover's half is truncated";
  // A further second pass is reported and changes nothing.
  TDbgCapture lines;
  dialog->PostChildrenInit(style);
  EXPECT_EQ(Rect(dialog), "189,135 101x50");
  EXPECT_EQ(lines.Count("TWindow::PostChildrenInit()"), 0u);
  EXPECT_EQ(lines.Count(":TWindow:]::PostChildrenInit()"), 1u);
}

// A nonzero coordinate or extent set beforehand wins over the style, and zero counts as not set,
// separately for each of the four values. In the second row left 7 and width 50 stay, while top 0
// and height 0 are filled in as 320 - 40 = 280 and 30.
TEST_F(WindowLayoutPasses, AWindowAlreadyPlacedKeepsItsPositionAndWidth) {
  TWindow parent;
  parent.SetWindowSize(480, 320);
  const struct {
    int left, top, width, height;  // where code put it before Init
    const char* style;
    const char* afterInit;
    const char* afterPost;
  } kCases[] = {
      {7, 9, 0, 0, "{x = kCenter, w = 100, y = 20, h = 30}", "7,9 100x30", "7,9 100x30"},
      {7, 0, 50, 0, "{x = 300, w = 100, y = kMax - 40, h = 30}", "7,280 50x30", "7,280 50x30"},
      {0, 0, 0, 0, "{x = 30, w = 100}", "30,0 100x0", "30,0 100x0"},
  };
  for (const auto& c : kCases) {
    TWindow* w = Made(new TWindow());
    parent.AdoptChild(w, false);
    w->SetWindowPos(c.left, c.top);
    w->SetWindowSize(static_cast<unsigned>(c.width), static_cast<unsigned>(c.height));
    TWindowStyle& style = Style(c.style);
    w->Init(style);
    EXPECT_EQ(Rect(w), c.afterInit) << c.style;
    w->PostChildrenInit(style);
    EXPECT_EQ(Rect(w), c.afterPost) << c.style;
    parent.OrphanChild(w);
    delete w;
  }
}

TEST_F(WindowLayoutPasses, ScriptNumbersBeyondAnyScreenAreBounded) {
  // Numbers a script can write that no int holds, or whose sums overflow
  // one: each is kept within 2^24 either way (the sanitizer build
  // catches an overflow on the way).
  TWindow parent;
  parent.SetWindowSize(480, 320);
  // After bounding, a huge size still counts as a far edge: -2^31 becomes 2^24 in magnitude, and
  // 16777216 - 160000 + 480 = 16617696. Centring that width gives (480 - 16617696) / 2 = -8308608,
  // as in the last row. A NaN position ends up as 0.
  const struct {
    const char* style;
    const char* placed;
  } kCases[] = {
      {"{x = -1e12, w = 100}", "-16777216,0 100x0"},
      {"{x = 0, w = -2^31}", "0,0 16617696x0"},
      {"{x = 2^31, w = 2^31, align = 2}", "0,0 16617696x0"},
      {"{x = -2^31, w = -2^31, align = 1}", "-8388608,0 25006304x0"},
      {"{x = -2^40, w = 2^40, align = 2}", "-33554432,0 50172128x0"},
      {"{x = 0/0, w = 1/0}", "0,0 16617696x0"},
      {"{x = kCenter, w = -1e300}", "-8308608,0 16617696x0"},
  };
  for (const auto& c : kCases) {
    TWindow* w = Made(new TWindow());
    parent.AdoptChild(w, false);
    TWindowStyle& style = Style(c.style);
    w->Init(style);
    w->PostChildrenInit(style);
    EXPECT_EQ(Rect(w), c.placed) << c.style;
    parent.OrphanChild(w);
    delete w;
  }
}

TEST_F(WindowLayoutPasses, CoordframeResolvesAgainstTheParentsDeviceWidth) {
  TDisplayMode mode;
  mode.width = 480;
  mode.height = 320;
  mode.deviceWidth = 568;
  mode.deviceHeight = 320;
  // The display must be in place before the root is asked for its device width, which comes from
  // this mode.
  TEngineServices::Get().mDisplay.Own(std::make_unique<TModeDisplay>(mode));
  // A device-relative root as wide as the game, on a wider device.
  TWindow root;
  root.SetFlags(root.GetFlags() | TWindow::kDeviceRelative);
  root.SetWindowSize(480, 320);
  // If the root reported 480 here, both children would be centred alike and the comparison below
  // would show nothing.
  ASSERT_EQ(root.GetDeviceWindowWidth(), 568);
  TWindow* device = Made(new TWindow());
  TWindow* game = Made(new TWindow());
  root.AdoptChild(device, false);
  root.AdoptChild(game, false);
  // The same numbers are used in both frames, so only the width differs: (568 - 100) / 2 = 234
  // against (480 - 100) / 2 = 190. Vertically both are 320 high, and h = -20 from the bottom edge
  // gives top 300.
  device->Init(Style("{coordframe = 0x8000, x = kCenter, w = 100, y = kMax, h = -20}"));
  game->Init(Style("{coordframe = 0x10, x = kCenter, w = 100, y = kMax, h = -20}"));
  EXPECT_TRUE(device->GetFlags() & TWindow::kDeviceRelative);
  EXPECT_FALSE(game->GetFlags() & TWindow::kDeviceRelative);
  EXPECT_EQ(Rect(device), "234,300 100x20");
  EXPECT_EQ(Rect(game), "190,300 100x20");
}

}  // namespace
}  // namespace jxtest
