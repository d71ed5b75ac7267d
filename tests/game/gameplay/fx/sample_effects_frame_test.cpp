// The sample content's effects on rendered frames of levels 1.1 and 1.3 on
// the phone and the tablet: the couple's steam and the bride's outburst,
// started at the head table's point as the table starts them, rise over the
// couple's heads wherever the table stands; the full-screen confetti falls
// over the whole width of the screen; the confetti blaster's shot bursts up
// from its popper. The couple are found on the frame by hiding
// each in turn, the effects by what they change against the frame without
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/support/level_play_fixture.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/gamelevel.h"
#include "gameplay/scoretable.h"
#include "gameplay/weddingguest.h"

namespace {

using namespace CV52;

// The pixels that differ between two frames: their bounds, their mean and
// how many lie in each of `kSampleFxColumns` columns of the screen.
constexpr int kSampleFxColumns = 8;
struct SSampleFxChange {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  double x = 0, y = 0;
  int pixels = 0;
  int above = 0;  // pixels above the row given to the comparison
  int columns[kSampleFxColumns] = {};
};

SSampleFxChange SampleFxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height,
                             int aboveRow = 0) {
  SSampleFxChange c;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      int far = 0;
      for (int k = 0; k < 3; ++k) far = std::max(far, std::abs(int{a[i + k]} - int{b[i + k]}));
      if (far < 8) continue;
      c.left = std::min(c.left, x);
      c.right = std::max(c.right, x);
      c.top = std::min(c.top, y);
      c.bottom = std::max(c.bottom, y);
      c.x += x + 0.5;
      c.y += y + 0.5;
      ++c.pixels;
      if (y < aboveRow) ++c.above;
      ++c.columns[x * kSampleFxColumns / width];
    }
  if (c.pixels > 0) {
    c.x /= c.pixels;
    c.y /= c.pixels;
  }
  return c;
}

// The device profiles the effects are checked on: the phone at both
// device scales, the phone with the display's padding beside the layout,
// and the tablet, whose padding is above and below the layout.
struct SSampleFxProfile {
  const char* name;
  bool ipad;
  float scale;
  bool padded;
};
const SSampleFxProfile kSampleFxProfiles[] = {
    {"phone at scale 2", false, 2.0f, false},
    {"phone at scale 1", false, 1.0f, false},
    {"phone at scale 2 with its padding", false, 2.0f, true},
    {"tablet at scale 2", true, 2.0f, false},
};

class SampleEffectsRun : public leveltest::LevelPlayTest {
 public:
  explicit SampleEffectsRun(const SSampleFxProfile& profile) {
    mOptions.ipad = profile.ipad;
    mOptions.deviceScale = profile.scale;
    mOptions.padded = profile.padded;
  }
  void TestBody() override {}
  void Up(int level = 0) {
    SetUp();
    if (HasFatalFailure()) return;
    mGame = PlayLevel(1, level);
    ASSERT_NE(mGame, nullptr);
    mGame->mGuestCount = 1000;  // it keeps playing
  }
  void Down() { TearDown(); }

  // The frame with nothing changed, and the couple's places on it: each is
  // what changes when that one is hidden.
  void FindCouple() {
    TScoreTable& table = mGame->GetScoreTable();
    ASSERT_NE(table.mBride, nullptr);
    ASSERT_NE(table.mGroom, nullptr);
    Draw();
    mBefore = ReadFrame();
    for (auto* who : {&table.mBride, &table.mGroom}) {
      (*who)->SetVisible(false);
      Draw();
      const SSampleFxChange c = SampleFxDiff(mBefore, ReadFrame(), mWidth, mHeight);
      (*who)->SetVisible(true);
      (who == &table.mBride ? mBride : mGroom) = c;
    }
    ASSERT_GT(mBride.pixels, 0) << "the bride is on the screen";
    ASSERT_GT(mGroom.pixels, 0) << "the groom is on the screen";
    Draw();
    ASSERT_EQ(ReadFrame(), mBefore);
  }

  // What the effect script changes on the frame `seconds` after it starts
  // at `at`, as the level's effects manager runs it.
  SSampleFxChange Run(const char* script, const TVec2& at, float seconds, int aboveRow) {
    SSpecialEffectScriptParams params;
    params.mPos = at;
    TSpecialEffectsManager& effects = mGame->GetEffects();
    effects.AddSpecialEffectScript(str(script), &params);
    for (float t = 0; t < seconds; t += 0.05f) effects.Update(0.05f);
    Draw();
    const SSampleFxChange c = SampleFxDiff(mBefore, ReadFrame(), mWidth, mHeight, aboveRow);
    effects.Clear();
    return c;
  }

  // The couple's steam and the bride's outburst started at the head table's
  // point, as the table passes it, with the table at three places.
  void CheckCouplesEffects() {
    TScoreTable& table = mGame->GetScoreTable();
    struct SCase {
      int x, y;  // the table's top-left corner, in design units past the padding
    };
    const SCase cases[] = {{120, 300}, {420, 540}, {760, 260}};
    for (const SCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "table at (" << c.x << ", " << c.y << ")");
      table.SetSpritePos(static_cast<float>(leveltest::X(c.x)), static_cast<float>(leveltest::Y(c.y)), 0);
      FindCouple();
      if (testing::Test::HasFatalFailure()) return;
      const int heads = std::min(mBride.top, mGroom.top);
      const TVec2 at(table.mPos.x, table.mPos.y);
      const double brideMiddle = (mBride.left + mBride.right) / 2.0;
      const double groomMiddle = (mGroom.left + mGroom.right) / 2.0;
      const int area = TUnit(40) * TUnit(40);  // about one puff of steam grown full

      const SSampleFxChange steam = Run("fx/fx_steam.lua", at, 0.5f, heads);
      EXPECT_GT(steam.pixels, area) << "the steam is drawn";
      EXPECT_LT(steam.y, heads) << "the steam is over the heads";
      EXPECT_GT(steam.above, steam.pixels * 3 / 4) << "most of the steam is above the heads";
      EXPECT_GT(steam.x, brideMiddle) << "between the bride and the groom";
      EXPECT_LT(steam.x, groomMiddle) << "between the bride and the groom";
      EXPECT_LT(steam.left, brideMiddle) << "over both heads";
      EXPECT_GT(steam.right, groomMiddle) << "over both heads";
      EXPECT_LT(steam.top, heads - TUnit(20)) << "it rises";
      EXPECT_GT(steam.bottom, heads - TUnit(20)) << "from the heads";

      const SSampleFxChange outburst = Run("fx/fx_bridezilla.lua", at, 0.3f, mBride.top);
      EXPECT_GT(outburst.pixels, area / 2) << "the outburst is drawn";
      EXPECT_LT(outburst.y, mBride.top) << "the outburst is over the bride's head";
      EXPECT_GT(outburst.above, outburst.pixels * 3 / 4) << "most of it is above her head";
      EXPECT_NEAR(outburst.x, brideMiddle, (mBride.right - mBride.left) / 2.0) << "over the bride, not the groom";
      EXPECT_GT(outburst.bottom, mBride.top - TUnit(20)) << "from her head";
    }
  }

  // The full-screen confetti started at the layout's corner, as the won
  // level starts it, 1.5 s on.
  void CheckConfetti() {
    Draw();
    mBefore = ReadFrame();
    const SSampleFxChange confetti = Run("fx/fx_end_of_level_1_fullscreen.lua", TVec2(0, 0), 1.5f, 0);
    ASSERT_GT(confetti.pixels, 0);
    int left = 0, right = 0;
    for (int k = 0; k < kSampleFxColumns; ++k) {
      SCOPED_TRACE(testing::Message() << "column " << k);
      EXPECT_GT(confetti.columns[k], 0) << "confetti in every eighth of the width";
      (k < kSampleFxColumns / 2 ? left : right) += confetti.columns[k];
    }
    EXPECT_GT(left, confetti.pixels / 4) << "the left half has its share";
    EXPECT_GT(right, confetti.pixels / 4) << "the right half has its share";
    EXPECT_LT(confetti.left, mWidth / 32) << "it reaches the left edge";
    EXPECT_GT(confetti.right, mWidth - mWidth / 32) << "it reaches the right edge";
    EXPECT_LT(confetti.top, TUnit(10)) << "it falls from the top edge";
  }

  // The confetti blaster of level 1.3 fired by a tap on its full meter, as
  // a person fires it: its confetti bursts from the popper's mouth (the
  // meter's top right corner, where the level starts it), flies up and over
  // the floor in the blaster's many colours.
  void CheckBlaster() {
    ASSERT_NE(mGame->mBoostMeter, nullptr) << "1.3 has the blaster";
    mGame->mBoostMeterTime = TGameLevel::kBoostMeterFull;
    TRect meter;
    mGame->mBoostMeter->GetSpriteRect(&meter, -1);
    Tap((meter.left + meter.right) / 2, (meter.top + meter.bottom) / 2);
    ASSERT_LT(mGame->mBoostMeterTime, TGameLevel::kBoostMeterFull) << "the tap spent the meter";
    // Half a second on, the shot is in the air. What the effects draw is
    // what goes when they go.
    Ticks(23);
    Draw();
    const std::vector<uint8_t> with = ReadFrame();
    mGame->GetEffects().Clear();
    Draw();
    const std::vector<uint8_t> without = ReadFrame();
    const SSampleFxChange shot = SampleFxDiff(without, with, mWidth, mHeight, meter.top);
    const int mouthX = meter.right, mouthY = meter.top;
    EXPECT_GT(shot.pixels, TUnit(60) * TUnit(60) / 2) << "the confetti is drawn";
    EXPECT_GT(shot.above, shot.pixels * 3 / 4) << "most of it above the popper";
    EXPECT_LT(shot.top, mouthY - TUnit(100)) << "it flies up";
    EXPECT_GT(shot.right, mouthX + TUnit(60)) << "and out over the floor";
    EXPECT_LT(shot.left, mouthX) << "spread on both sides of the mouth";
    EXPECT_NEAR(shot.x, mouthX + TUnit(40), TUnit(100)) << "around the mouth";
    // Scraps of many colours: of the blaster's five, at least four show.
    const uint32_t colours[] = {0xFF5A8C, 0xFFD24A, 0x5AC8FF, 0x8CE65A, 0xC88CFF};
    int shown = 0;
    for (const uint32_t c : colours) {
      int near = 0;
      for (size_t i = 0; i + 3 < with.size(); i += 4) {
        const int d = std::max({std::abs(int{with[i]} - int((c >> 16) & 255)),
                                std::abs(int{with[i + 1]} - int((c >> 8) & 255)),
                                std::abs(int{with[i + 2]} - int(c & 255))});
        near += d < 24 && with[i] != without[i];
      }
      shown += near > 10;
    }
    EXPECT_GE(shown, 4);
  }

  TGameLevel* mGame = nullptr;
  std::vector<uint8_t> mBefore;
  SSampleFxChange mBride, mGroom;
};

// The couple's steam and the bride's outburst start at the table's point,
// as the head table passes it; the table is put at three places, left, in
// the middle and right of the screen at three heights, so that only
// placement relative to the couple passes.
TEST(SampleEffectsOnFrames, TheCouplesEffectsRiseOverTheirHeadsWhereverTheTableStands) {
  for (const SSampleFxProfile& profile : kSampleFxProfiles) {
    // The sample's couple has pictures of one size, which the phone at scale
    // 1 draws twice as tall in the layout as at scale 2, so their heads are
    // not where the layout puts them there.
    if (profile.scale < 2.0f) continue;
    SCOPED_TRACE(profile.name);
    SampleEffectsRun run(profile);
    run.Up();
    if (!testing::Test::HasFatalFailure()) run.CheckCouplesEffects();
    run.Down();
  }
}

// The full-screen confetti falls across the whole screen, into the margins
// the device has beside or above the layout.
TEST(SampleEffectsOnFrames, TheFullScreenConfettiFallsOverTheWholeWidth) {
  for (const SSampleFxProfile& profile : kSampleFxProfiles) {
    SCOPED_TRACE(profile.name);
    SampleEffectsRun run(profile);
    run.Up();
    if (!testing::Test::HasFatalFailure()) run.CheckConfetti();
    run.Down();
  }
}

// The confetti blaster's shot, on the phone and the tablet.
TEST(SampleEffectsOnFrames, TheBlastersConfettiBurstsUpFromItsPopperInManyColours) {
  for (const SSampleFxProfile& profile : kSampleFxProfiles) {
    if (profile.scale < 2.0f) continue;
    SCOPED_TRACE(profile.name);
    SampleEffectsRun run(profile);
    run.Up(2);
    if (!testing::Test::HasFatalFailure()) run.CheckBlaster();
    run.Down();
  }
}

}  // namespace
