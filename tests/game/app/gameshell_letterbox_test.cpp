// The game's 960 x 640 area on the device: centred on a wider device (its
// padding, kDevicePaddingX, in the scripts), at the corner on one as wide.
// A window the game's scripts place at the area's (0, 0) is drawn at the
// letterbox's corner in the frame read back, and a scripted tap there
// reaches it, while one beside the area does not.
#include <array>

#include "gameshell_fixture.h"
#include "shell/pngimage.h"

namespace gameshelltest {
namespace {

using GameLetterbox = GameShellTest;

constexpr const char* kCornerScreen =
    "-- A button at the game's (0, 0) over the first screen.\n"
    "CornerTaps = 0\n"
    "MakeDialog {\n"
    "  name = 'corner',\n"
    "  Button { name = 'cornerbutton', x = kDevicePaddingX, y = kDevicePaddingY,\n"
    "           graphics = { 'images/ok_up', 'images/ok_down', 'images/ok_over' },\n"
    "           command = function() CornerTaps = CornerTaps + 1 end },\n"
    "}\n";

std::array<uint8_t, 3> Pixel(const TRgbaImage& image, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

}  // namespace

TEST_F(GameLetterbox, TheGamesCornerIsDrawnAndTappedAtTheLetterboxCorner) {
  const struct {
    const char* widthPoints;
    int deviceWidth;
    int padding;
  } cases[] = {{"568", 1136, 88}, {"480", 960, 0}};
  TRgbaImage button;
  ASSERT_TRUE(jxReadPng(str(Content("images/ok_up.png").c_str()), &button));
  TRgbaImage backdrop;
  ASSERT_TRUE(jxReadPng(str(Content("images/mainmenu_background.png").c_str()), &backdrop));
  WriteContent("scripts/corner.lua", kCornerScreen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceWidth);
    setenv("JX_DEVICE_WIDTH", c.widthPoints, 1);
    setenv("JX_DEVICE_HEIGHT", "320", 1);
    std::string padding;
    int taps = -1;
    mOnFrame = [&](int frame) {
      if (frame == 10) {
        padding = Eval("kDevicePaddingX .. ',' .. kDevicePaddingY");
        // As a button of the first screen would open it: a command of the
        // screen flow.
        TWindowManager* windows = TWindowManager::GetInstance();
        windows->DoLuaString(windows->GetScreen(), str("DoModal('scripts/corner.lua')"));
      }
      if (TopModalName() == "corner") taps = std::stoi(Eval("CornerTaps"));
    };
    const std::string shot = mSandbox->Root() + "/corner-" + std::to_string(c.deviceWidth) + ".png";
    const int x = c.padding;
    const std::string script = "800 screenshot " + shot + "\n" +
                               // Just beside the area (on the wider device), then inside its corner.
                               (x > 0 ? "900 touch down 1 " + std::to_string(x - 6) + " 6\n920 touch up 1 " +
                                            std::to_string(x - 6) + " 6\n"
                                      : std::string()) +
                               "1000 touch down 1 " + std::to_string(x + 6) + " 6\n1020 touch up 1 " +
                               std::to_string(x + 6) + " 6\n1200 terminate\n";
    ASSERT_EQ(RunGame(script), 0);
    EXPECT_EQ(padding, std::to_string(c.padding) + ",0");
    EXPECT_EQ(taps, 1);

    TRgbaImage frame;
    ASSERT_TRUE(jxReadPng(str(shot.c_str()), &frame));
    ASSERT_EQ(frame.width, c.deviceWidth);
    ASSERT_EQ(frame.height, 640);
    // The button's own pixels begin at the corner.
    for (const int dx : {2, 20, 60})
      EXPECT_EQ(Pixel(frame, x + dx, 20), Pixel(button, dx, 20)) << dx;
    // Beside the area, the backdrop of the main menu under the dialog.
    if (x > 0) {
      EXPECT_EQ(Pixel(frame, x - 20, 20), Pixel(backdrop, x - 20, 20));
    }
  }
}

}  // namespace gameshelltest
