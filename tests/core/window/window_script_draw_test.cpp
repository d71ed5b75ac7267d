// The window script's screens drawn by the window manager on Mesa's
// OpenGL ES 1.1, read back pixel by pixel: the test screen's layout, and
// FillRect from a script inside and outside a frame.
#include <fstream>
#include <iterator>

#include "core/lua/lua_table.h"
#include "core/services.h"
#include "support/gl_test_support.h"
#include "support/window_system_fixture.h"

namespace jxtest {

using WindowScriptDraw = WindowSystemTest<TDrawnWindowWorld>;

TEST_F(WindowScriptDraw, TheTestScreenIsDrawnAsItsLayoutSays) {
  std::ifstream file(jxScreenFixtureDir() / "test_screen.lua");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(mWm->DoLuaString(mScreen, str(text.c_str())), 0);
  mWm->DrawStack();
  // The centred box: 100 x 60 around the middle of 320 x 480.
  const struct {
    uint32_t x, y, colour;
  } probes[] = {
      {110, 210, kRed},   {209, 210, kRed},   {110, 269, kRed},  {209, 269, kRed},  {109, 240, kBlack},
      {210, 240, kBlack}, {160, 209, kBlack}, {160, 270, kBlack},
      // The far-edge box: 40 x 30 in the bottom right corner.
      {280, 450, kBlue},  {319, 479, kBlue},  {279, 460, kBlack}, {300, 449, kBlack},
      // The plain box at (10, 20), 50 x 40.
      {10, 20, kGreen},   {59, 59, kGreen},   {60, 40, kBlack},   {30, 60, kBlack},
  };
  for (const auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(WindowScriptDraw, FillRectIsClippedToTheRootWindowInsideAndOutsideAFrame) {
  // A root window smaller than the surface: the fill stops at its edges.
  mScreen->SetWindowSize(200, 300);
  TRenderer* renderer = TRenderer::Peek();
  ClearScreen(0, 0, 0, 1);

  // Outside a frame: the fill opens and closes one of its own.
  ASSERT_FALSE(renderer->InDraw());
  ASSERT_EQ(mScript->DoLuaString(str("FillRect({150, 250, 400, 600}, {1, 0, 0, 1})")), 0);
  EXPECT_FALSE(renderer->InDraw());
  EXPECT_EQ(Pixel(150, 250), kRed);
  EXPECT_EQ(Pixel(199, 299), kRed);
  EXPECT_EQ(Pixel(200, 299), kBlack);
  EXPECT_EQ(Pixel(199, 300), kBlack);
  EXPECT_EQ(Pixel(149, 250), kBlack);
  const TURect clip = renderer->GetClippingRectangle();

  // Inside a frame (negative edges read 0).
  ASSERT_TRUE(renderer->BeginDraw());
  ASSERT_EQ(mScript->DoLuaString(str("FillRect({-5, -5, 9, 9}, {0, 0, 1, 1})")), 0);
  EXPECT_TRUE(renderer->InDraw());
  renderer->EndDraw(false);
  EXPECT_EQ(Pixel(0, 0), kBlue);
  EXPECT_EQ(Pixel(9, 9), kBlue);
  EXPECT_EQ(Pixel(10, 10), kBlack);
  EXPECT_EQ(renderer->GetClippingRectangle().right, clip.right);
  EXPECT_EQ(renderer->GetClippingRectangle().bottom, clip.bottom);

  // The next frame draws as if nothing had happened: the screen clears the
  // whole surface.
  mScreen->SetWindowSize(kScreenW, kScreenH);
  mWm->DrawStack();
  EXPECT_EQ(Pixel(0, 0), kBlack);
  EXPECT_EQ(Pixel(199, 299), kBlack);
  EXPECT_FALSE(renderer->InDraw());
}

}  // namespace jxtest
