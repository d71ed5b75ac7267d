// The main menu's overlay with a seeded generator: a sparkle every half
// second at the spot the generator draws, none while no redraw was asked
// for since the last drawing; the blink once more than 6000 ms passed since
// the last start, counted up to 5300 ms early but for the first of the
// process; nothing of it after DisableOverlaySFX; and both across the
// platform clock's wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frontend/mainmenu.h"
#include "frontend/mainmenuoverlay.h"
#include "game/frontend/mainmenu_fixture.h"
#include "gameplay/fx/effect.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/lookups.h"
#include "gameplay/weddingstateanim.h"

namespace {

using namespace CV52;
using frontendtest::FrontEndFixtureDir;
using frontendtest::MainMenuTest;

struct SSparkle {
  int tick;
  int spot;
  TVec2 pos;
};

class MainMenuOverlayTest : public MainMenuTest {
 protected:
  // Ticks `n` times (drawing after each when `draw`), recording the
  // sparkles the menu's overlay starts.
  std::vector<SSparkle> Watch(int n, bool draw = false) {
    std::vector<SSparkle> out;
    for (int i = 0; i < n; ++i) {
      const int32_t before = TSpecialEffectsManager::GetID();
      Tick();
      if (draw) Draw();
      TMainMenu* menu = Menu();
      if (!menu || TSpecialEffectsManager::GetID() == before) continue;
      const int32_t group = TSpecialEffectsManager::GetID() / 100 * 100;
      const TSpecialEffect* effect = menu->mOverlay.mEffects.GetSpecialEffect(group);
      out.push_back({mTick, menu->mOverlay.mLastSparkleSpot, effect ? effect->mPos : TVec2(-1.0f, -1.0f)});
    }
    return out;
  }
  // Ticks until the blink shows (false after `max` ticks).
  bool UntilBlinkShows(int max) {
    return TickUntil([this] { return Menu() && Menu()->mOverlay.mBlink->mVisible; }, max);
  }
  bool UntilBlinkEnds(int max) {
    return TickUntil([this] { return Menu() && !Menu()->mOverlay.mBlink->mVisible; }, max);
  }
};

// Spots in pixels at scale 2: one pixel a design unit.
TEST_F(MainMenuOverlayTest, ASparkleEveryHalfSecondAtTheDrawnSpot) {
  OpenMainMenu();
  TMainMenu* menu = Menu();
  for (size_t i = 0; i < menu->mOverlay.mSparkleSpots.size(); ++i) {
    EXPECT_EQ(menu->mOverlay.mSparkleSpots[i].x, TMainMenuOverlay::kSparkleSpotUnits[i][0]) << i;
    EXPECT_EQ(menu->mOverlay.mSparkleSpots[i].y, TMainMenuOverlay::kSparkleSpotUnits[i][1]) << i;
  }
  // Let a sparkle happen, then seed: the next ones draw from the seed.
  ASSERT_FALSE(Watch(30).empty());
  std::srand(4321);
  std::vector<int> expected;
  for (int i = 0; i < 6; ++i) expected.push_back(std::rand() % TMainMenuOverlay::kSparkleSpotCount);
  std::srand(4321);
  const std::vector<SSparkle> sparkles = Watch(6 * 25 + 10);
  ASSERT_GE(sparkles.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sparkles[i].spot, expected[i]);
    EXPECT_EQ(sparkles[i].pos.x, TMainMenuOverlay::kSparkleSpotUnits[static_cast<size_t>(expected[i])][0]);
    EXPECT_EQ(sparkles[i].pos.y, TMainMenuOverlay::kSparkleSpotUnits[static_cast<size_t>(expected[i])][1]);
    // 0.5 s of 20 ms updates, give or take the float sum's last one.
    if (i > 0) {
      EXPECT_GE(sparkles[i].tick - sparkles[i - 1].tick, 25);
      EXPECT_LE(sparkles[i].tick - sparkles[i - 1].tick, 26);
    }
  }
}

// A drawing between two updates clears the redraw flag: no sparkle starts
// while the screen is drawn after every update, though the timer runs on,
// so the first update with no drawing since the one before starts one.
TEST_F(MainMenuOverlayTest, NoSparkleWhileTheRedrawFlagIsClear) {
  OpenMainMenu();
  Watch(5);
  EXPECT_TRUE(Watch(100, true).empty());
  EXPECT_FALSE(Menu()->mOverlay.mRedrawRequested) << "the last drawing cleared it";
  const std::vector<SSparkle> after = Watch(2);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].tick, mTick);
}

// The first blink of the process starts once the platform time is past
// 6000 ms and counts from that very time; a later one starts once more
// than 6000 ms passed since the last start and counts from 1 to 5300 ms
// earlier. A second menu goes on from the first one's last start.
TEST_F(MainMenuOverlayTest, TheBlinkKeepsItsPaceAcrossMenus) {
  OpenMainMenu();
  SMainMenuProcessState& process = SMainMenuProcessState::Get();
  EXPECT_EQ(process.mLastBlinkStart, 0u);
  ASSERT_TRUE(UntilBlinkShows(400));
  uint32_t now = PlatformTime();
  EXPECT_GT(now, TMainMenuOverlay::kBlinkGapMs);
  EXPECT_LE(now, TMainMenuOverlay::kBlinkGapMs + 2 * kTickMs);
  EXPECT_EQ(process.mLastBlinkStart, now) << "the first is not counted early";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const uint32_t last = process.mLastBlinkStart;
    ASSERT_TRUE(UntilBlinkEnds(100));
    if (round == 2) {
      // A menu of its own, with its own overlay: the pace is the process's.
      OpenMenuScreen("scripts/menu_empty.lua", "emptymenu");
    }
    ASSERT_TRUE(UntilBlinkShows(400));
    now = PlatformTime();
    EXPECT_GT(now - last, TMainMenuOverlay::kBlinkGapMs);
    EXPECT_LE(now - last, TMainMenuOverlay::kBlinkGapMs + 2 * kTickMs);
    EXPECT_GE(now - process.mLastBlinkStart, 1u);
    EXPECT_LE(now - process.mLastBlinkStart, static_cast<uint32_t>(TMainMenuOverlay::kBlinkEarlyMs));
  }
}

// The overlay's times are uint32 milliseconds: sparkles and blinks go on
// across the clock's wrap.
TEST_F(MainMenuOverlayTest, SparklesAndBlinksGoOnAcrossTheClocksWrap) {
  OpenMainMenu();
  Watch(10);
  // Toward the wrap in jumps well under half the clock's range, so the
  // tasks' own clock sees time go forward.
  const uint32_t quarter = 0x40000000u;
  const uint32_t last = static_cast<uint32_t>(0u - 3000u - PlatformTime() - 2 * quarter);
  for (const uint32_t jump : {quarter, quarter, last}) {
    mClock->AdvanceMs(jump);
    Watch(1);
  }
  EXPECT_EQ(PlatformTime(), 0u - 3000u + 3 * kTickMs);
  ASSERT_TRUE(TickUntil([] { return SMainMenuProcessState::Get().mLastBlinkStart > 0xC0000000u; }, 50))
      << "a blink just before the wrap";
  ASSERT_TRUE(TickUntil([] { return PlatformTime() < 1000; }, 200)) << "the clock wrapped";
  EXPECT_GE(Watch(100).size(), 3u) << "sparkles after the wrap";
  ASSERT_TRUE(TickUntil([] { return SMainMenuProcessState::Get().mLastBlinkStart < 0x80000000u; }, 800))
      << "a blink after the wrap";
}

class MainMenuStill : public MainMenuTest {
 protected:
  MainMenuStill() { mOptions.overlay = FrontEndFixtureDir("stillmenu").string(); }
};

// A menu whose overlay was stopped before its first update starts no
// sparkle and no blink, draws nothing over the screen and leaves the
// notification question alone.
TEST_F(MainMenuStill, AfterDisableOverlaySFXNothingOfTheOverlayHappens) {
  TSettings::GetInstance()->SetNotificationsSettingsConfirmed(false);
  const int32_t ids = TSpecialEffectsManager::GetID();
  ASSERT_TRUE(StartContent());
  ASSERT_TRUE(TickUntil([this] { return Menu() != nullptr; }, 50));
  TMainMenu* menu = Menu();
  EXPECT_FALSE(menu->mOverlayRunning);
  Draw();
  const std::vector<uint8_t> before = ReadFrame();
  for (int i = 0; i < 400; ++i) {
    Tick();
    EXPECT_FALSE(menu->mOverlay.mBlink->mVisible);
    if (HasFailure()) break;
  }
  EXPECT_EQ(TSpecialEffectsManager::GetID(), ids);
  EXPECT_FALSE(menu->mOverlay.mRedrawRequested);
  EXPECT_EQ(menu->mOverlay.mEffects.GetCount(), 0u);
  EXPECT_FALSE(SMainMenuProcessState::Get().mFirstUpdateDone);
  EXPECT_FALSE(TSettings::GetInstance()->GetNotificationsSettingsConfirmed());
  Draw();
  EXPECT_TRUE(ReadFrame() == before) << "the overlay drew something";
}

}  // namespace
