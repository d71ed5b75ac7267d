// The heroine sliding in: her positions step by step on the phone and the
// tablet, a long step clamped to the mark, the bubble once she rests (and
// never without mShowBubble), the blink only after the previous one and at
// the rate its threshold gives, the frown through the whole slide, a second
// slide that keeps her where she is, and the global after she has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/random.h"
#include "game/frontend/wedding_fixture.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "mobile/utilities/uiutilities.h"

namespace {

using namespace CV52;
using frontendtest::WeddingHarness;

// The sample's heroine picture is 200 pixels wide; her frown 0x604040.
constexpr float kHeroineBodyWidth = 200.0f;
constexpr uint32_t kHeroineFrown = 0x604040;

class SlidingHeroine : public WeddingHarness {
 protected:
  // Where she starts: just off the right edge of the landscape device.
  static float StartX() {
    return static_cast<float>(THandheldPlatform::GetMaxDeviceDimensions(true).first) +
           kHeroineBodyWidth * 0.5f * THandheldPlatform::GetDrawScale();
  }
  // Her x after `steps` steps of 30 ms: the speed starts at 60, drops by 1.8
  // a step and keeps at least 4 (each times the speed scale), and she moves
  // by speed x 0.9 a step; never left of the mark.
  static float ExpectedX(int steps) {
    const float k = SpeedScale();
    float x = StartX();
    for (int i = 0; i < steps; ++i) x -= std::max(60.0f - 1.8f * static_cast<float>(i), 4.0f) * k * 0.9f;
    return std::max(x, static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X));
  }
  // Her steps taken by hand on the manual clock, `dt` ms apart.
  void StepPositions(TSlidingBriselWindow& heroine) {
    heroine.StartBriselWindowSlide();
    heroine.StopWindowAnimation();
    EXPECT_FLOAT_EQ(heroine.mPos.x, StartX());
    EXPECT_EQ(heroine.mPos.y, static_cast<float>(TUnit(400)));
    bool rested = false;
    for (int step = 1; step <= 80; ++step) {
      mClock->AdvanceMs(30);
      heroine.OnTaskAnimate();
      ASSERT_NEAR(heroine.mPos.x, ExpectedX(step), 0.01f * SpeedScale()) << "step " << step;
      rested = heroine.mPos.x == static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X);
    }
    EXPECT_TRUE(rested);
    EXPECT_FLOAT_EQ(heroine.mSpeed, 4.0f * SpeedScale());
  }
};

class SlidingHeroineTablet : public SlidingHeroine {
 protected:
  SlidingHeroineTablet() { mOptions.ipad = true; }
};

TEST_F(SlidingHeroine, SlidesInStepByStepAndStopsOnTheMarkOnThePhone) {
  auto heroine = std::make_unique<TSlidingBriselWindow>();
  EXPECT_EQ(TSlidingBriselWindow::BRISEL_FINAL_X, THandheldPlatform::GetDevicePaddingX() + TUnit(670));
  EXPECT_FLOAT_EQ(heroine->mSpeed, 60.0f * SpeedScale());
  StepPositions(*heroine);
}

TEST_F(SlidingHeroineTablet, SlidesInStepByStepAndStopsOnTheMarkOnTheTablet) {
  auto heroine = std::make_unique<TSlidingBriselWindow>();
  EXPECT_EQ(TSlidingBriselWindow::BRISEL_FINAL_X, THandheldPlatform::GetDevicePaddingX() + TUnit(670));
  StepPositions(*heroine);
}

TEST_F(SlidingHeroine, ALongStepClampsHerToTheMark) {
  auto heroine = std::make_unique<TSlidingBriselWindow>();
  heroine->StartBriselWindowSlide();
  heroine->StopWindowAnimation();
  mClock->AdvanceMs(600);
  ASSERT_LT(StartX() - 60.0f * SpeedScale() * 600 * 0.03f, TSlidingBriselWindow::BRISEL_FINAL_X)
      << "the step reaches past the mark";
  heroine->OnTaskAnimate();
  EXPECT_EQ(heroine->mPos.x, static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X));
  // The speed dropped by 2 x 600 x 0.03, not yet to its floor.
  EXPECT_FLOAT_EQ(heroine->mSpeed, 24.0f * SpeedScale());
}

TEST_F(SlidingHeroine, OnceSheRestsTheBubbleShowsOnEveryStepAndNeverWithoutShowBubble) {
  // Level 1.2: the bubble is allowed.
  ASSERT_NE(OpenInvitation(1, 1), nullptr);
  TSlidingBriselWindow* heroine = Heroine();
  ASSERT_NE(heroine, nullptr);
  EXPECT_TRUE(heroine->mShowBubble);
  const float mark = static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X);
  ASSERT_TRUE(TickUntil(
      [&] {
        EXPECT_TRUE(heroine->mPos.x == mark || !Shown("brisel_bubble")) << "shown while she slides";
        return heroine->mPos.x == mark;
      },
      200));
  Ticks(2);
  EXPECT_TRUE(Shown("brisel_bubble"));
  EXPECT_EQ(TextOf("brisel_speech"), String("brisel_invitation_bubble"));
  UIUtilities::ShowWindow(FindWindow("brisel_bubble"), false);
  Ticks(3);
  EXPECT_TRUE(Shown("brisel_bubble")) << "shown again on the next step";

  // The first wedding: never.
  ASSERT_NE(OpenInvitation(1, 0), nullptr);
  heroine = Heroine();
  ASSERT_NE(heroine, nullptr);
  EXPECT_FALSE(heroine->mShowBubble);
  ASSERT_TRUE(TickUntil([&] { return heroine->mPos.x == mark; }, 200));
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(Shown("brisel_bubble"));
    Tick();
  }
}

TEST_F(SlidingHeroine, ABlinkStartsOnlyAfterThePreviousOneAtTheThresholdsRate) {
  auto heroine = std::make_unique<TSlidingBriselWindow>();
  heroine->mRandom.Seed(4242);
  // The same draws, made where a blink may start.
  TRandom oracle;
  oracle.Seed(4242);
  heroine->StartBriselWindowSlide();
  heroine->StopWindowAnimation();
  int starts = 0, chances = 0, finished = 0;
  for (int step = 0; step < 3000; ++step) {
    const bool wasDone = heroine->mBlinkAnim->IsDone();
    Tick();
    // The animation may have ended with the tick: that is what the step sees.
    const bool done = heroine->mBlinkAnim->IsDone();
    finished += !wasDone && done;
    heroine->OnTaskAnimate();
    if (!done) {
      ASSERT_FALSE(heroine->mBlinkAnim->IsDone());
      continue;
    }
    ++chances;
    const uint32_t r1 = oracle.Rand32(), r2 = oracle.Rand32();
    const double u = 1.0 - ((r1 >> 5) * 67108864.0 + (r2 >> 6)) * std::ldexp(1.0, -53);
    ASSERT_EQ(!heroine->mBlinkAnim->IsDone(), u < 0.02) << "step " << step;
    starts += u < 0.02;
  }
  // With the generator in step, the rate is the threshold's: 0.02 of the
  // chances, within a wide band of a binomial's spread.
  EXPECT_GE(finished, 2) << "blinks end and others follow";
  EXPECT_GT(starts, 0);
  EXPECT_NEAR(static_cast<double>(starts) / chances, 0.02, 0.012) << starts << " of " << chances;
}

TEST_F(SlidingHeroine, AFrownSetBeforeTheSlideShowsAllThroughIt) {
  ASSERT_NE(OpenInvitation(1, 1), nullptr);
  TSlidingBriselWindow* heroine = Heroine();
  ASSERT_NE(heroine, nullptr);
  heroine->mFrown = true;
  const float mark = static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X);
  int probes = 0;
  while (heroine->mPos.x > mark && probes < 400) {
    Tick();
    const int x = static_cast<int>(heroine->mPos.x) + TUnit(-8), y = static_cast<int>(heroine->mPos.y) + TUnit(-128);
    if (x < 0 || x >= mWidth) continue;
    Draw();
    EXPECT_EQ(Pixel(x, y), kHeroineFrown) << "x " << x;
    ++probes;
  }
  EXPECT_GT(probes, 3);
  heroine->mFrown = false;
  Draw();
  EXPECT_NE(Pixel(static_cast<int>(mark) + TUnit(-8), static_cast<int>(heroine->mPos.y) + TUnit(-128)), kHeroineFrown);
}

TEST_F(SlidingHeroine, ASecondSlideKeepsHerWhereSheIsAndALateCallDoesNothing) {
  ASSERT_NE(OpenInvitation(1, 1), nullptr);
  TSlidingBriselWindow* heroine = Heroine();
  ASSERT_NE(heroine, nullptr);
  const float mark = static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X);
  ASSERT_TRUE(TickUntil([&] { return heroine->mPos.x == mark; }, 200));
  const float speed = heroine->mSpeed;
  ASSERT_TRUE(RunLua("StartBriselWindowSlide()"));
  for (int i = 0; i < 5; ++i) {
    Tick();
    EXPECT_EQ(heroine->mPos.x, mark);
  }
  EXPECT_LT(heroine->mSpeed, speed) << "the speed goes on falling, not back to its start";
  // The invitation gives way to the planning screen: the next heroine takes
  // the global; a call kept from the first does nothing.
  ASSERT_TRUE(RunLua("gOldSlide = StartBriselWindowSlide"));
  ASSERT_TRUE(RunLua("FinishInvitation()"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "selection"; }, 50));
  Ticks(2);
  ASSERT_TRUE(RunLua("gOldSlide()"));
  EXPECT_TRUE(Logged("StartBriselWindowSlide")) << "one line names the global";
}

}  // namespace

// Laid out as the executable lays the phone out (the device's padding at the
// sides), and on the sample's heroine: her face's skin and her eyes' ink
// (tools/sample_pictures.py).
class SlidingHeroineFace : public SlidingHeroine {
 protected:
  SlidingHeroineFace() { mOptions.padded = true; }
  static constexpr uint32_t kSkin = 0xF2C9A8;
  static constexpr uint32_t kInk = 0x2A1E1E;
  uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4;
    return uint32_t{frame[i]} << 16 | uint32_t{frame[i + 1]} << 8 | frame[i + 2];
  }
};

// On the invitation and the planning, once she rests: her blink changes
// only her face, no wider than it, and closes both her eyes.
TEST_F(SlidingHeroineFace, HerBlinkClosesHerOwnEyes) {
  for (const bool planning : {false, true}) {
    SCOPED_TRACE(planning ? "planning" : "invitation");
    if (planning)
      ASSERT_NE(OpenPlanning(1, 1), nullptr);
    else
      ASSERT_NE(OpenInvitation(1, 1), nullptr);
    TSlidingBriselWindow* heroine = Heroine();
    ASSERT_NE(heroine, nullptr);
    // The planning slides her in once the picks are scored.
    if (planning) heroine->StartBriselWindowSlide();
    const float mark = static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X);
    ASSERT_TRUE(TickUntil([&] { return heroine->mPos.x == mark && heroine->mBlinkAnim->IsDone(); }, 400));
    Draw();
    const std::vector<uint8_t> open = ReadFrame();
    heroine->mBlinkAnim->PlayState(0, 1);
    Draw();
    const std::vector<uint8_t> shut = ReadFrame();

    // Her face: the skin in the top quarter of her picture, which is
    // centred on her point.
    const float scale = THandheldPlatform::GetDrawScale();
    const int left = static_cast<int>(heroine->mPos.x - 0.5f * kHeroineBodyWidth * scale);
    const int right = static_cast<int>(heroine->mPos.x + 0.5f * kHeroineBodyWidth * scale);
    const int top = static_cast<int>(heroine->mPos.y - 200.0f * scale);
    const int bottom = top + static_cast<int>(100.0f * scale);
    int faceLeft = mWidth, faceRight = -1, faceTop = mHeight, faceBottom = -1;
    for (int y = std::max(0, top); y < std::min(mHeight, bottom); ++y)
      for (int x = std::max(0, left); x < std::min(mWidth, right); ++x)
        if (At(open, x, y) == kSkin) {
          faceLeft = std::min(faceLeft, x), faceRight = std::max(faceRight, x);
          faceTop = std::min(faceTop, y), faceBottom = std::max(faceBottom, y);
        }
    ASSERT_LE(faceLeft, faceRight) << "no face in her picture";
    std::vector<std::pair<int, int>> eyes;
    for (int y = faceTop; y <= faceBottom; ++y)
      for (int x = faceLeft; x <= faceRight; ++x)
        if (At(open, x, y) == kInk) eyes.emplace_back(x, y);
    ASSERT_GE(eyes.size(), 2u) << "her open eyes";

    int blinkLeft = mWidth, blinkRight = -1, blinkTop = mHeight, blinkBottom = -1;
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x)
        if (At(open, x, y) != At(shut, x, y)) {
          blinkLeft = std::min(blinkLeft, x), blinkRight = std::max(blinkRight, x);
          blinkTop = std::min(blinkTop, y), blinkBottom = std::max(blinkBottom, y);
        }
    ASSERT_LE(blinkLeft, blinkRight) << "the blink drew nothing";
    EXPECT_TRUE(blinkLeft >= faceLeft && blinkRight <= faceRight && blinkTop >= faceTop && blinkBottom <= faceBottom)
        << "the blink " << blinkLeft << "," << blinkTop << "-" << blinkRight << "," << blinkBottom
        << " leaves her face " << faceLeft << "," << faceTop << "-" << faceRight << "," << faceBottom;
    EXPECT_LT(blinkRight - blinkLeft, faceRight - faceLeft) << "the eyelids are wider than her face";
    // The middle of each eye is lid now (the lid's lashes are of the eyes'
    // ink, along its lower edge).
    const int middle = (faceLeft + faceRight) / 2;
    for (const bool leftEye : {true, false}) {
      int sumX = 0, sumY = 0, n = 0;
      for (const auto& [x, y] : eyes)
        if ((x < middle) == leftEye) sumX += x, sumY += y, ++n;
      ASSERT_GT(n, 0) << (leftEye ? "no left eye" : "no right eye");
      EXPECT_NE(At(shut, sumX / n, sumY / n), kInk) << "an eye open at " << sumX / n << "," << sumY / n;
    }
  }
}
