// Image and text windows on Mesa: image sizes from scale, draw scale and
// "rotate"; opacity from "alpha" and from the texture; mirrored and turned
// pictures read back; text labels translated or taken literally, font
// defaults, the size error line, links that press buttons, and the text's
// pixels inside its window.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/debug.h"
#include "core/display.h"
#include "core/services.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "core/window/image.h"
#include "core/window/text_window.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

using ImageWindows = WidgetTest;
using TextWindows = WidgetTest;

// A 4 x 2 picture: top row red, red, green, green; bottom row blue, blue,
// white, white.
std::string Quarters() {
  return Picture(4, 2, {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF});
}

// The pixel has the colour up to the mixing of linear filtering.
::testing::AssertionResult Near(uint32_t pixel, uint32_t colour) {
  for (int shift = 8; shift <= 24; shift += 8) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF);
    const int b = static_cast<int>((colour >> shift) & 0xFF);
    if (std::abs(a - b) > 0x30)
      return ::testing::AssertionFailure() << std::hex << pixel << " is not near " << colour;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ImageWindows, SizeFollowsScaleAndRotate) {
  AddFile("pic.png", jxtestimg::SolidPng(20, 10, 255, 0, 0));
  const struct {
    const char* style;
    int w, h;
  } cases[] = {
      {"image = 'pic'", 20, 10},
      {"image = 'pic', scale = 2", 40, 20},
      {"image = 'pic', scale = 0.25", 5, 3},  // rounded
      {"image = 'pic', rotate = true", 10, 20},
      {"image = 'missing'", 0, 0},
      // The picture's size is only the default: the style's own size wins,
      // laid out as for any window.
      {"image = 'pic', w = 50", 50, 10},
      {"image = 'pic', h = 30, scale = 2", 40, 30},
      {"image = 'pic', x = 10, w = kMax - 20", 290, 10},
      {"image = 'pic', rotate = true, w = 7, h = 9", 7, 9},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Build(std::string("Bitmap { name = 'i', ") + c.style + " }"));
    TImage* image = TWindow::GetCast<TImage>(mScreen->GetChild(0));
    ASSERT_NE(image, nullptr) << c.style;
    EXPECT_EQ(image->GetWindowWidth(), c.w) << c.style;
    EXPECT_EQ(image->GetWindowHeight(), c.h) << c.style;
    mScreen->OrphanChild(image);
    delete image;
  }
}

// A display of a given mode and draw scale, for "autoscale".
class TScaledModeDisplay : public TDisplay {
 public:
  TScaledModeDisplay(uint32_t w, uint32_t h, float drawScale) : mDrawScale(drawScale) {
    mMode.width = mMode.deviceWidth = w;
    mMode.height = mMode.deviceHeight = h;
  }
  bool SetDisplayMode(const TDisplayMode&) override { return false; }
  TDisplayMode GetDisplayMode() override { return mMode; }
  void Redraw() override {}
  float GetSpriteDrawScale() override { return mDrawScale; }
  TDisplayMode mMode;
  float mDrawScale;
};

TEST_F(ImageWindows, AutoscaleFitsThePictureToTheDisplayOnlyAtScaleOne) {
  AddFile("pic.png", jxtestimg::SolidPng(20, 10, 255, 0, 0));
  AddFile("tall.png", jxtestimg::SolidPng(10, 40, 255, 0, 0));
  const struct {
    uint32_t displayW, displayH;
    float drawScale;
    const char* style;
    int w, h;
  } cases[] = {
      // Higher than the picture: the height decides (40 / 10 = 4).
      {60, 40, 1, "image = 'pic', autoscale = true", 80, 40},
      // No higher: the width decides (30 / 20), even when that shrinks.
      {30, 10, 1, "image = 'pic', autoscale = true", 30, 15},
      {30, 20, 1, "image = 'tall', autoscale = true", 30, 120},
      // The device draw scale multiplies what autoscale chose.
      {60, 40, 2, "image = 'pic', autoscale = true", 160, 80},
      // Read only at scale 1 and with a texture.
      {60, 40, 1, "image = 'pic', autoscale = true, scale = 2", 40, 20},
      {60, 40, 1, "image = 'missing', autoscale = true", 0, 0},
      {60, 40, 1, "image = 'pic', autoscale = false", 20, 10},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.style) + " on " + std::to_string(c.displayW) + " x " +
                             std::to_string(c.displayH) + " at draw scale " + std::to_string(c.drawScale);
    TEngineServices::Get().mDisplay.Own(std::make_unique<TScaledModeDisplay>(c.displayW, c.displayH, c.drawScale));
    ASSERT_TRUE(Build(std::string("Bitmap { name = 'i', ") + c.style + " }")) << what;
    TImage* image = TWindow::GetCast<TImage>(mScreen->GetChild(0));
    ASSERT_NE(image, nullptr) << what;
    EXPECT_EQ(image->GetWindowWidth(), c.w) << what;
    EXPECT_EQ(image->GetWindowHeight(), c.h) << what;
    mScreen->OrphanChild(image);
    delete image;
    TEngineServices::Get().mDisplay.Clear();
  }
}

TEST_F(ImageWindows, OpacityFollowsTheAlphaKeyAndTheTexture) {
  AddFile("solid.png", jxtestimg::SolidPng(20, 10, 255, 0, 0));
  AddFile("clear.png", jxtestimg::SolidPng(20, 10, 255, 0, 0, true));
  ASSERT_TRUE(Build("Bitmap { name = 'a', image = 'solid' }, Bitmap { name = 'b', image = 'solid', alpha = true },"
                    "Bitmap { name = 'c', image = 'clear' }"));
  const auto opaque = [&](const char* name) {
    return (mScreen->GetChildWindow(str(name), -1)->GetFlags() & TWindow::kOpaque) != 0;
  };
  EXPECT_TRUE(opaque("a"));
  EXPECT_FALSE(opaque("b"));
  EXPECT_FALSE(opaque("c"));
  EXPECT_EQ(Eval("ImageLoaded('a')"), "true");

  // A full-size opaque image registers as an opaque child of its dialog.
  AddFile("full.png", jxtestimg::SolidPng(kScreenW, kScreenH, 0, 0, 255));
  TModalWindow* dialog = PushDialog("dlg");
  ASSERT_TRUE(Run("MakeDialog { name = 'dlg', Bitmap { name = 'bg', image = 'full' } }", dialog));
  EXPECT_TRUE(dialog->IsOpaqueChild(dialog->GetChildWindow(str("bg"), -1)));
  EXPECT_TRUE(dialog->GetFlags() & TWindow::kOpaque);
}

TEST_F(ImageWindows, MirroredAndTurnedPicturesAndAlphaZero) {
  AddFile("q.png", Quarters());
  const struct {
    const char* style;
    // Expected colours of the window's four corners: top-left, top-right,
    // bottom-left, bottom-right.
    uint32_t tl, tr, bl, br;
  } cases[] = {
      {"", kRed, kGreen, kBlue, kWhite},
      {"hflip = true", kGreen, kRed, kWhite, kBlue},
      {"vflip = true", kBlue, kWhite, kRed, kGreen},
      {"hflip = true, vflip = true", kWhite, kBlue, kGreen, kRed},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Build(std::string("Bitmap { name = 'q', x = 10, y = 10, scale = 10, image = 'q', ") + c.style + " }"));
    TImage* image = TWindow::GetCast<TImage>(mScreen->GetChild(0));
    ASSERT_EQ(image->GetWindowWidth(), 40);
    Draw();
    // Texel centres, where filtering mixes nothing in.
    EXPECT_TRUE(Near(Pixel(15, 15), c.tl)) << c.style;
    EXPECT_TRUE(Near(Pixel(45, 15), c.tr)) << c.style;
    EXPECT_TRUE(Near(Pixel(15, 25), c.bl)) << c.style;
    EXPECT_TRUE(Near(Pixel(45, 25), c.br)) << c.style;
    EXPECT_EQ(Pixel(52, 12), kBlack) << c.style;
    mScreen->OrphanChild(image);
    delete image;
  }

  // Turned a quarter: 20 wide and 40 high, all four colours inside it.
  ASSERT_TRUE(Build("Bitmap { name = 'r', x = 10, y = 10, scale = 10, image = 'q', rotate = true }"));
  TImage* turned = TWindow::GetCast<TImage>(mScreen->GetChild(0));
  ASSERT_EQ(turned->GetWindowWidth(), 20);
  ASSERT_EQ(turned->GetWindowHeight(), 40);
  Draw();
  std::vector<uint32_t> seen;
  for (int y : {15, 45})
    for (int x : {15, 25}) seen.push_back(Pixel(x, y));
  for (uint32_t colour : {kRed, kGreen, kBlue, kWhite})
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [&](uint32_t p) { return static_cast<bool>(Near(p, colour)); }), 1)
        << std::hex << colour;
  EXPECT_EQ(Pixel(32, 12), kBlack);

  turned->SetAlpha(0);
  Draw();
  EXPECT_EQ(Pixel(15, 20), kBlack) << "alpha 0 draws nothing";
}

TEST_F(TextWindows, LabelsAreTranslatedOrTakenLiterally) {
  AddFile("strings.xml",
          "<?xml version=\"1.0\"?><Workbook><Worksheet><Table><Row><Cell><Data>title</Data></Cell>"
          "<Cell><Data>Test Game</Data></Cell></Row></Table></Worksheet></Workbook>");
  auto table = std::make_unique<TStringTable>();
  ASSERT_TRUE(table->LoadStringTable(str("strings.xml")));
  TEngineServices::Get().mStringTable.Own(std::move(table));
  mWm->EnableStringTable(true);
  const struct {
    const char* label;
    const char* shown;
  } cases[] = {{"#x", "x"}, {"3.5", "3.5"}, {"title", "Test Game"}, {"nope", "#####"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Build(std::string("Text { name = 't', w = 100, h = 20, label = '") + c.label + "' }"));
    EXPECT_EQ(Eval("GetLabel('t')"), c.shown) << c.label;
    mScreen->DestroyAllChildren();
    mWm->ClearDestroyedWindows();
  }
}

TEST_F(TextWindows, FontDefaultsAndTheSizeErrorLine) {
  ASSERT_TRUE(Build("Text { name = 'f', w = 100, h = 20, label = 'A', font = { '__DEFAULT' } }"));
  TText* text = TWindow::GetCast<TText>(mScreen->GetChild(0));
  ASSERT_NE(text->GetGraphic(), nullptr);
  EXPECT_EQ(text->GetGraphic()->GetRequestedLineHeight(), 16u);
  const TColor colour = text->GetGraphic()->GetColor();
  EXPECT_EQ(colour.red, 0.0f);
  EXPECT_EQ(colour.green, 1.0f);
  EXPECT_EQ(colour.blue, 0.0f);

  TDbgCapture errors;
  ASSERT_TRUE(Build("Text { name = 'zero', w = 0, h = 20, label = 'hi' }"));
  EXPECT_EQ(errors.Count("ERROR: Attempting to create text window of size(0,0): named 'zero', label 'hi'"), 1u);
  TText* empty = TWindow::GetCast<TText>(mScreen->GetChildWindow(str("zero"), -1));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetGraphic(), nullptr);
  empty->SetText(str("x"));
  EXPECT_EQ(empty->GetText(), str());
}

// The scroll is the fraction of (the largest first line + the margin of half
// a line). The new value is compared with the line count, not with the
// current scroll, so a value that equals the line count is not applied. The
// slip has no visible effect (such a value scrolls past every line, as the
// current one then nearly does) and is kept; these cases pin it.
TEST_F(TextWindows, SetScrollSkipsOnlyAValueEqualToTheLineCount) {
  ASSERT_TRUE(Build("Text { name = 'one', w = 100, h = 40, label = '#A' },"
                    "Text { name = 'five', w = 100, h = 20, label = '#A\\nB\\nC\\nD\\nE' }"));
  TText* one = TWindow::GetCast<TText>(mScreen->GetChildWindow(str("one"), -1));
  TText* five = TWindow::GetCast<TText>(mScreen->GetChildWindow(str("five"), -1));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(five, nullptr);
  ASSERT_EQ(one->GetGraphic()->GetLineCount(), 1u);
  ASSERT_EQ(one->GetGraphic()->GetMaxScroll(1.0f), 0u) << "one line fits";
  const struct {
    float fraction;
    float scroll;  // afterwards
  } cases[] = {
      {1.0f, 0.5f},  // (0 + 0.5) x 1
      {2.0f, 0.5f},  // 1 is the line count: not applied
      {4.0f, 2.0f},
      {0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    one->SetScroll(c.fraction, 123.0f);
    EXPECT_EQ(one->GetGraphic()->mScroll, c.scroll) << c.fraction;
  }

  ASSERT_EQ(five->GetGraphic()->GetLineCount(), 5u);
  const uint32_t max = five->GetGraphic()->GetMaxScroll(1.0f);
  ASSERT_GT(max, 0u) << "five lines do not fit in 20 pixels";
  five->SetScroll(1.0f, 0.0f);
  EXPECT_EQ(five->GetGraphic()->mScroll, static_cast<float>(max) + 0.5f);
}

TEST_F(TextWindows, ALinkPressesTheNamedButtonAndItsPixelsStayInsideTheWindow) {
  AddFile("up.png", jxtestimg::SolidPng(10, 10, 255, 0, 0));
  ASSERT_EQ(mScript->DoLuaString(str("return function() while true do WaitForMessage() end end")), 0);
  ASSERT_TRUE(Build("Text { name = 't', x = 40, y = 40, w = 100, h = 20, font = { '__DEFAULT', 20, { 1, 1, 1, 1 } },"
                    " label = 'A<a id=\"go\">BB</a>C <a id=\"plain\">D</a> <a id=\"gone\">E</a>' },"
                    "Button { name = 'go', x = 200, y = 200, graphics = { 'up' },"
                    " command = function() table.insert(gTestLog, 'go') end },"
                    "Window { name = 'plain', x = 0, y = 300, w = 5, h = 5 }"));
  TText* text = TWindow::GetCast<TText>(mScreen->GetChildWindow(str("t"), -1));
  ASSERT_NE(text, nullptr);
  // The box font at size 20: 10 px a letter, so "BB" spans about x 14 .. 36.
  EXPECT_TRUE(text->OnMouseDown(TPoint(20, 10)));
  EXPECT_TRUE(text->OnMouseUp(TPoint(30, 10)));
  EXPECT_EQ(Log(), "go");

  // Moving off the link before releasing runs nothing.
  EXPECT_TRUE(text->OnMouseDown(TPoint(20, 10)));
  EXPECT_TRUE(text->OnMouseUp(TPoint(2, 10)));
  EXPECT_EQ(Log(), "go");
  EXPECT_FALSE(text->OnMouseDown(TPoint(2, 10)));

  TDbgCapture errors;
  for (int x : {58, 76}) {  // "D" and "E"
    ASSERT_TRUE(text->OnMouseDown(TPoint(x, 10))) << x;
    EXPECT_TRUE(text->OnMouseUp(TPoint(x, 10)));
  }
  EXPECT_EQ(errors.Count("ERROR: Command window plain not a derived class of TButton"), 1u);
  EXPECT_EQ(errors.Count("ERROR: Command window gone not found"), 1u);

  // The text's ink lies inside the window.
  Draw();
  int inside = 0, outside = 0;
  for (uint32_t y = 0; y < 120; ++y)
    for (uint32_t x = 0; x < 190; ++x) {
      if (Pixel(x, y) == kBlack) continue;
      if (x >= 40 && x < 140 && y >= 40 && y < 60)
        ++inside;
      else
        ++outside;
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace jxtest
