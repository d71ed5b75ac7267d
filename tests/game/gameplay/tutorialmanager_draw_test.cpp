// The tutorial's overlay drawn on a headless GL surface and read back: the
// hand at half size about its position and at 70 % opacity.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "gameplay_fixture.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/weddingstateanim.h"
#include "shell/handheldplatform.h"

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
  }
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

}  // namespace
