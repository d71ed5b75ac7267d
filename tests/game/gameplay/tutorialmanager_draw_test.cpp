// The tutorial's overlay drawn on a headless GL surface and read back: the
// hand at half size about its position and at 70 % opacity; the text box,
// a hint box, in its two looks.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gameplay_fixture.h"
#include "core/texture/texture.h"
#include "gameplay/hintbox.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtext.h"
#include "shell/handheldplatform.h"
#include "support/image_encoders.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;
using gameplaytest::FixtureDir;

class TutorialDraw : public GameplayTest {
 protected:
  // The hand is the fixtures' three-frame animation: 40 x 20 green frames
  // with their registration point at (10, 5).
  void WriteFiles() override {
    for (const char* name : {"three.xml", "green.png"}) {
      std::ifstream in(FixtureDir() / "anims" / name, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Put(std::string("ui/") + (std::string(name) == "three.xml" ? "tutorialhand.xml" : name), bytes);
    }
    // The text box's two pictures, of different sizes and colours.
    Put("ui/tutorial_box_1.png", jxtestimg::SolidPng(120, 40, kBoxColour));
    Put("ui/tutorial_box_2.png", jxtestimg::SolidPng(80, 60, kBubbleColour));
  }
  static constexpr uint32_t kBoxColour = 0xFF0000FF;
  static constexpr uint32_t kBubbleColour = 0x0000FFFF;
  static constexpr uint32_t kBlack = 0x000000FF;
  static std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  static int Green(uint32_t rgba) { return static_cast<int>((rgba >> 16) & 0xFF); }
};

TEST_F(TutorialDraw, TheHandIsDrawnAtHalfSizeAndSeventyPercent) {
  TTutorialManager tutorial;
  tutorial.Initialize(nullptr);
  const int px = THandheldPlatform::GetDevicePaddingX() / 2;
  const int py = THandheldPlatform::GetDevicePaddingY() / 2;
  tutorial.PlaceTutorialHand(100, 100, 300, 100);
  ASSERT_NE(tutorial.GetHand(), nullptr);
  ASSERT_GT(tutorial.GetHand()->CV40::TAnimatedSprite40::GetNumFrames(), 0);
  Draw([&] { tutorial.Draw(TDrawSpec()); });
  // Full size would cover 90..129 x 95..114; half size about (100, 100)
  // covers 95..114 x 97..106.
  struct Probe {
    int x, y;
    bool inside;
  };
  for (const Probe& p : {Probe{96, 98, true}, Probe{113, 105, true}, Probe{100, 100, true}, Probe{92, 96, false},
                         Probe{120, 100, false}, Probe{100, 110, false}}) {
    const int green = Green(Pixel(p.x + px, p.y + py));
    if (p.inside)
      EXPECT_NEAR(green, 178, 3) << p.x << "," << p.y;
    else
      EXPECT_EQ(green, 0) << p.x << "," << p.y;
  }
  tutorial.HideTutorialHand();
  Draw([&] { tutorial.Draw(TDrawSpec()); });
  EXPECT_EQ(Green(Pixel(100 + px, 100 + py)), 0);
}

TEST_F(TutorialDraw, TheTextBoxIsAHintBoxInEitherLookAndKeepsItsPictureForAnUnknownName) {
  TTutorialManager tutorial;
  tutorial.Initialize(nullptr);
  const std::shared_ptr<THintBox>& box = tutorial.GetTextBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->mLayer, TTutorialManager::kTextBoxLayer);
  EXPECT_EQ(box->mHint, tutorial.GetTextBoxText());
  EXPECT_FALSE(box->mVisible);
  const auto boxPicture = TTexture::Get(str("ui/tutorial_box_1"));
  const auto bubblePicture = TTexture::Get(str("ui/tutorial_box_2"));
  ASSERT_NE(boxPicture, nullptr);
  ASSERT_NE(bubblePicture, nullptr);
  auto textBox = [&] {
    return P(static_cast<int>(box->mHint->mTextSize.x), static_cast<int>(box->mHint->mTextSize.y));
  };
  // As made: the box's look with a fixed height.
  EXPECT_EQ(box->mTexture, boxPicture);
  EXPECT_EQ(textBox(), P(TUnit(520), TUnit(124)));

  const int px = THandheldPlatform::GetDevicePaddingX();
  const int py = THandheldPlatform::GetDevicePaddingY();
  struct Case {
    const char* type;
    std::shared_ptr<TTexture> picture;
    uint32_t colour;
    int w, h;
    int textX, textY;
    std::function<std::string()> size;
  };
  const std::vector<Case> cases = {
      {"speechBubble", bubblePicture, kBubbleColour, 80, 60, TUnit(10), TUnit(-15),
       [&] { return P(80 - TUnit(32), 60); }},
      {"textBox", boxPicture, kBoxColour, 120, 40, TUnit(40), TUnit(12), [&] { return P(TUnit(520), 40); }},
      {"speechBubble", bubblePicture, kBubbleColour, 80, 60, TUnit(10), TUnit(-15),
       [&] { return P(80 - TUnit(32), 60); }},
      // Unknown after the bubble: the bubble's picture stays, the text
      // shrinks to nothing.
      {"SpeechBubble", bubblePicture, kBubbleColour, 80, 60, 1, 1, [] { return P(1, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    tutorial.TextBox(30, 20, str("tutorialWelcome"), 0);
    ASSERT_NE(box->GetHint(), str());
    tutorial.SetTextBoxType(str(c.type));
    EXPECT_EQ(box->mTexture, c.picture);
    EXPECT_EQ(P(box->mHint->GetSpritePos().x, box->mHint->GetSpritePos().y), P(c.textX, c.textY));
    EXPECT_EQ(textBox(), c.size());
    EXPECT_EQ(box->GetHint(), str()) << "the text is made anew, empty";
    EXPECT_EQ(box->mHint->mParent, box.get());
    // Drawn by the manager where the script put it, with its top-left there.
    tutorial.TextBox(30, 20, str("tutorialWelcome"), 0);
    Draw([&] { tutorial.Draw(TDrawSpec()); });
    EXPECT_EQ(Pixel(30 + px + 1, 20 + py + 1), c.colour);
    EXPECT_EQ(Pixel(30 + px + c.w - 2, 20 + py + c.h - 2), c.colour);
    EXPECT_EQ(Pixel(30 + px + c.w + 1, 20 + py + 1), kBlack);
    EXPECT_EQ(Pixel(30 + px - 1, 20 + py + c.h / 2), kBlack);
  }
  tutorial.HideTextBox();
  Draw([&] { tutorial.Draw(TDrawSpec()); });
  EXPECT_EQ(Pixel(30 + px + 1, 20 + py + 1), kBlack);
}

}  // namespace
