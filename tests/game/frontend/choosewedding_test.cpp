// The level choice over the venue map on the sample content: which cakes are
// open, their tint, the stars from the stored scores against each level
// script's thresholds, taps on dark and open cakes, the touch bands, a
// dialog without a map, and the window script's globals left as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sprite/sprite.h"
#include "gameplay/unit.h"
#include "game/frontend/metamap_fixture.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using frontendtest::MapHarness;

// Venue 3's first levels come from a fixture: a pass score with a fraction,
// a script without levelSetting, and one that builds on the first with
// dofile. "scripts/levelchoice_bare.lua" is the dialog without the colour
// and position tables.
class ChooseWeddingTest : public MapHarness {
 protected:
  ChooseWeddingTest() {
    mOverlayDir = jxTestMakeTempDir("choosewedding");
    const std::filesystem::path scripts = std::filesystem::path(mOverlayDir) / "scripts";
    std::filesystem::create_directories(scripts);
    const auto write = [&scripts](const char* name, const char* text) { std::ofstream(scripts / name) << text; };
    write("game3.1.lua", "levelSetting = { passScore = 1000.9, highScore = 2000 }\nleakedByLevel = 1\n");
    write("game3.2.lua", "basicSetting = {}\n");
    write("game3.3.lua", "dofile('scripts/game3.1.lua')\nlevelSetting.highScore = 1500\n");
    write("levelchoice_bare.lua",
          "MakeDialog { name = 'LevelSelectionDialog', ChooseWedding { name = 'levels', x = 0, y = 0, w = 1136, "
          "h = 640 } }\n");
    mOptions.overlay = mOverlayDir;
  }
  ~ChooseWeddingTest() override { jxTestRemoveTree(mOverlayDir); }

  void SetScore(int venue, int level, int score) {
    TSettings* settings = TSettings::GetInstance();
    settings->GetPreferences()->SetInt(str::getFormatted("Score%d.%d", venue, level), score,
                                       settings->GetCurrentUser(), true);
  }
  static int LitStars(const TChooseWedding::CakeLevel& level) {
    int lit = 0;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NE(level.mStarOn[i]->mVisible, level.mStarOff[i]->mVisible);
      lit += level.mStarOn[i]->mVisible;
    }
    return lit;
  }
  // The centre of a level's cake on the screen.
  static TPoint CakeCentre(const TChooseWedding::CakeLevel& level) {
    const TRect r = level.mCake->GetRect(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
    return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  size_t Invitations() const {
    size_t n = 0;
    for (const auto& t : mLuaTexts) n += t.text == "SwapToModal('scripts/invitation.lua')";
    return n;
  }

  std::string mOverlayDir;
};

TEST_F(ChooseWeddingTest, OpenCakesFollowTheVenuesProgressOrAllWithEnableAllLevels) {
  const struct {
    bool all;
    int venue;
    int lastLevel;  // written as stored; -1 never reached
    int open;
  } cases[] = {{false, 2, 3, 4}, {false, 2, 9, 10}, {false, 7, -1, 0}, {false, 4, 0, 1}, {true, 7, -1, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.venue) + " " + std::to_string(c.lastLevel));
    TMetaMap* map = OpenMap(10, c.venue);
    ASSERT_NE(map, nullptr);
    TSettings* settings = TSettings::GetInstance();
    settings->GetPreferences()->SetInt(str::getFormatted("venue_%d_lastlevel", c.venue), c.lastLevel,
                                       settings->GetCurrentUser(), true);
    if (c.all) {
      ASSERT_TRUE(RunLua("EnableAllLevels()"));
    }
    EXPECT_EQ(map->GetNumLevelsAvailable(), c.open);
    TChooseWedding* choice = OpenLevelChoice();
    ASSERT_NE(choice, nullptr);
    int open = 0;
    for (int i = 0; i < 10; ++i) {
      const TChooseWedding::CakeLevel& level = choice->mLevels[i];
      EXPECT_EQ(level.mEnabled, i < c.open) << i;
      open += level.mEnabled;
      if (level.mEnabled) {
        // The venue's colour, the alpha given as 255.
        char name[32];
        std::snprintf(name, sizeof name, "kColorCakeVenue%d.r", c.venue);
        EXPECT_FLOAT_EQ(level.mCake->mDrawSpec.mTint.red, std::stof(Eval(name)) / 255.0f);
        EXPECT_FLOAT_EQ(level.mCake->mDrawSpec.mTint.alpha, 255.0f);
      } else {
        for (const auto* sprite : {&level.mCake, &level.mOverlay, &level.mPlate}) {
          EXPECT_FLOAT_EQ((*sprite)->mDrawSpec.mTint.red, 0.2f);
          EXPECT_FLOAT_EQ((*sprite)->mDrawSpec.mTint.alpha, 1.0f);
        }
        EXPECT_EQ(LitStars(level), 0);
      }
    }
    EXPECT_EQ(open, c.open);
    RunLua("PopModal('LevelSelectionDialog') PopModal('metamap_window')");
    ASSERT_TRUE(TickUntil([] { return TMetaMap::GetInstance() == nullptr; }, 20));
  }
}

// A saved last level no level index can mean (the store is the player's
// file) opens every level or none, with one line naming the key: the map's
// count of open levels adds one to it.
TEST_F(ChooseWeddingTest, ASavedLastLevelBeyondAnyLevelIsHeldWithOneLine) {
  const struct {
    int venue;
    int32_t stored;
    int open;
    const char* line;
  } cases[] = {
      {1, INT32_MAX, 10,
       "TSettings: the store's venue_1_lastlevel is 2147483647 (-100000000 to 100000000); 100000000 taken"},
      {2, INT32_MIN, 0,
       "TSettings: the store's venue_2_lastlevel is -2147483648 (-100000000 to 100000000); -100000000 taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.venue);
    TMetaMap* map = OpenMap(10, c.venue);
    ASSERT_NE(map, nullptr);
    TSettings* settings = TSettings::GetInstance();
    settings->GetPreferences()->SetInt(str::getFormatted("venue_%d_lastlevel", c.venue), c.stored,
                                       settings->GetCurrentUser(), true);
    EXPECT_EQ(map->GetNumLevelsAvailable(), c.stored > 0 ? 100000001 : 0);
    TChooseWedding* choice = OpenLevelChoice();
    ASSERT_NE(choice, nullptr);
    int open = 0;
    for (const TChooseWedding::CakeLevel& level : choice->mLevels) open += level.mEnabled;
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(LoggedCount(c.line), 1u);
    EXPECT_EQ(LoggedCount(str::getFormatted("venue_%d_lastlevel is", c.venue).get_utf8()), 1u) << "once";
    RunLua("PopModal('LevelSelectionDialog') PopModal('metamap_window')");
    ASSERT_TRUE(TickUntil([] { return TMetaMap::GetInstance() == nullptr; }, 20));
  }
}

// Stars: a score of 1 lights the left one, the pass score the middle one,
// the high score the right one and the expert icon. Venue 1's sample
// levels pass at 400 and are expert at 600.
TEST_F(ChooseWeddingTest, StarsCompareTheStoredScoreWithTheLevelScriptsThresholds) {
  const struct {
    int venue, level, score, stars;
  } cases[] = {
      {1, 1, 0, 0},    {1, 1, 1, 1},    {1, 1, 399, 1},  {1, 1, 400, 2}, {1, 1, 599, 2}, {1, 1, 600, 3},
      {3, 1, 999, 1},  {3, 1, 1000, 2}, {3, 1, 2000, 3},  // a pass score of 1000.9 is 1000
      {3, 2, 999, 1},  {3, 2, 1000, 3},                   // no levelSetting: 1000 and 1000
      {3, 3, 1000, 2}, {3, 3, 1500, 3},                   // built on 3.1 with dofile
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.venue) + "." + std::to_string(c.level) + " " + std::to_string(c.score));
    SetScore(c.venue, c.level, c.score);
    ASSERT_NE(OpenMap(10, c.venue), nullptr);
    ASSERT_TRUE(RunLua("EnableAllLevels()"));
    TChooseWedding* choice = OpenLevelChoice();
    ASSERT_NE(choice, nullptr);
    const TChooseWedding::CakeLevel& level = choice->mLevels[c.level - 1];
    EXPECT_EQ(LitStars(level), c.stars);
    EXPECT_EQ(level.mExpertIcon->mVisible, c.stars == 3);
    RunLua("PopModal('LevelSelectionDialog') PopModal('metamap_window')");
    ASSERT_TRUE(TickUntil([] { return TMetaMap::GetInstance() == nullptr; }, 20));
  }
}

TEST_F(ChooseWeddingTest, LevelScriptsLeaveTheWindowScriptsGlobalsAsTheyWere) {
  ASSERT_NE(OpenMap(10, 3), nullptr);
  ASSERT_TRUE(RunLua("EnableAllLevels() levelSetting = 'before' basicSetting = nil leakedByLevel = nil"));
  ASSERT_NE(OpenLevelChoice(), nullptr);
  EXPECT_EQ(Eval("levelSetting"), "before");
  EXPECT_EQ(Eval("type(basicSetting)"), "nil");
  EXPECT_EQ(Eval("type(leakedByLevel)"), "nil") << "not even through dofile";
  EXPECT_EQ(Eval("type(dofile)"), "function");
}

// A tap on a dark cake does nothing; on an open one it goes on once with
// the level from 1; a cake moved into the top band cannot be tapped.
TEST_F(ChooseWeddingTest, TapsOnOpenCakesGoOnAndTheBandsAreIgnored) {
  TSettings* settings = TSettings::GetInstance();
  TMetaMap* map = OpenMap(10, 2);
  ASSERT_NE(map, nullptr);
  settings->SetLastLevelReachedForVenue(2, 2);
  TChooseWedding* choice = OpenLevelChoice();
  ASSERT_NE(choice, nullptr);
  const TRect limits = choice->GetTouchLimits();
  EXPECT_EQ(limits.top, static_cast<int>(TUnit(80)));
  EXPECT_EQ(limits.bottom, choice->GetWindowHeight() - static_cast<int>(TUnit(140)));
  TPoint dark = CakeCentre(choice->mLevels[5]);
  Tap(dark.x, dark.y);
  EXPECT_EQ(Invitations(), 0u);
  EXPECT_EQ(TopModalName(), "LevelSelectionDialog");
  // Level 2's cake in the top band.
  const TPoint open = CakeCentre(choice->mLevels[1]);
  choice->mLevels[1].SetPosition(open.x, static_cast<int>(TUnit(40)));
  const TPoint banded = CakeCentre(choice->mLevels[1]);
  ASSERT_LT(banded.y, limits.top);
  Tap(banded.x, banded.y);
  EXPECT_EQ(Invitations(), 0u);
  choice->mLevels[1].SetPosition(open.x, open.y);
  Tap(open.x, open.y);
  EXPECT_EQ(Invitations(), 1u);
  EXPECT_EQ(settings->GetCurrentLevel(), 1);
  Ticks(3);
  EXPECT_EQ(TopModalName(), "invitation");
  EXPECT_EQ(FindWindow("levels"), nullptr);
}

TEST_F(ChooseWeddingTest, WithoutColourOrPositionsTheCakesAreUntintedAndStacked) {
  ASSERT_NE(OpenMap(10, 2), nullptr);
  ASSERT_TRUE(RunLua("EnableAllLevels() kColorCakeVenue2 = nil kPositionCake = nil"));
  OpenScreen("scripts/levelchoice_bare.lua");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "LevelSelectionDialog"; }, 50));
  auto* choice = TWindow::GetCast<TChooseWedding>(FindWindow("levels"));
  ASSERT_NE(choice, nullptr);
  for (const auto& level : choice->mLevels) {
    EXPECT_FLOAT_EQ(level.mCake->mDrawSpec.mTint.red, 255.0f);
    EXPECT_FLOAT_EQ(level.mCake->mDrawSpec.mTint.blue, 255.0f);
    EXPECT_FLOAT_EQ(level.mCake->mDrawSpec.mMatrix.m[2][0], 0.0f);
    EXPECT_FLOAT_EQ(level.mCake->mDrawSpec.mMatrix.m[2][1], 0.0f);
  }
}

TEST_F(ChooseWeddingTest, WithoutAMapTheDialogShowsNothing) {
  OpenScreen("scripts/levelselection.lua");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "LevelSelectionDialog"; }, 50));
  auto* choice = TWindow::GetCast<TChooseWedding>(FindWindow("levels"));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->mCanvas, nullptr);
  for (const auto& level : choice->mLevels) EXPECT_FALSE(level.mEnabled);
  Tap(400, 300);
  Draw();
  EXPECT_EQ(Invitations(), 0u);
}

}  // namespace
