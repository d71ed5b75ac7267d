// The invitation on the sample content: the level's number, couple, goals
// and clues (two clues, a clue the string table lacks, a level script
// without goals), the couple's numbers (1.1 and 12.6 fixed, stored, and the
// same couple at the level's head table), the block "Start_Level", the menu
// music, the plan and skip globals (also after the invitation has gone),
// the two names of a level script, and an invitation whose script never
// returns.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/file/file.h"
#include "frontend/musicmanager.h"
#include "game/frontend/wedding_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/scoretable.h"
#include "gameplay/weddingguest.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using frontendtest::WeddingHarness;

class Invitation : public WeddingHarness {
 protected:
  Invitation() {
    // Levels of a venue past the story's fifteen, which have no texts: 16.6
    // has a script without goals, 16.7 a goal with a fraction.
    mOverlayDir = jxTestMakeTempDir("jxinvitation");
    jxTestWriteFile(mOverlayDir + "/scripts/game16.6.lua", "levelSetting = { totalTime = 1000 }\n");
    jxTestWriteFile(mOverlayDir + "/scripts/game16.7.lua", "levelSetting = { passScore = 123.9, highScore = -4.5 }\n");
    mOptions.overlay = mOverlayDir;
  }
  ~Invitation() override { jxTestRemoveTree(mOverlayDir); }
  void SetUp() override {
    WeddingHarness::SetUp();
    if (HasFatalFailure()) return;
    TGameLevel::RegisterWindowType();
    ASSERT_TRUE(mScript->AddWindowType(str(TGameLevel::kWindowTypeName), TGameLevel::ClassId()));
    TGameplayBoostManager::Create();
  }
  void TearDown() override {
    TGameplayBoostManager::Destroy();
    WeddingHarness::TearDown();
  }
  int Pref(const char* key) {
    TSettings* settings = TSettings::GetInstance();
    return settings->GetPreferences()->GetInt(str(key), -1, settings->GetCurrentUser());
  }
  TInvitationPhoto* Photo() { return TWindow::GetCast<TInvitationPhoto>(FindWindow("photo")); }

  std::string mOverlayDir;
};

TEST_F(Invitation, ShowsTheLevelTheCoupleTheGoalsAndTheCluesItHas) {
  ASSERT_NE(OpenInvitation(1, 1), nullptr);
  EXPECT_EQ(TextOf("level_number"), "1.2");
  EXPECT_EQ(TextOf("bride_and_groom_name"), String("coupleName_1.2"));
  EXPECT_EQ(TextOf("goal_value"), Eval("levelSetting.passScore"));
  EXPECT_EQ(TextOf("expert_value"), Eval("levelSetting.highScore"));
  EXPECT_NE(TextOf("goal_value"), "1000");
  // Two clues: the third's bullet and text are hidden.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Shown(str::getFormatted("bullet%d_image", i).get_utf8()));
    EXPECT_TRUE(Shown(str::getFormatted("clue%d", i).get_utf8()));
    EXPECT_EQ(TextOf(str::getFormatted("clue%d", i).get_utf8()),
              String(str::getFormatted("clue_1.2_%d", i).get_utf8()));
  }
  EXPECT_FALSE(Shown("bullet2_image"));
  EXPECT_FALSE(Shown("clue2"));
  EXPECT_EQ(Block("Start_Level"),
            (std::vector<std::string>{"add-value=" + std::to_string(TSettings::GetInstance()->GetCurrentLevelGlobal())}));
  EXPECT_TRUE(TMusicManager::GetInstance()->IsMenuMusicPlaying());
  EXPECT_EQ(FindWindow("skip"), nullptr) << "only the first wedding may skip";
}

TEST_F(Invitation, GoalsDefaultTo1000AndCluesTheStringTableLacksAreHidden) {
  // An earlier level's goals do not stay.
  ASSERT_NE(OpenInvitation(1, 1), nullptr);
  const struct {
    int level;
    const char* goal;
    const char* expert;
  } cases[] = {{5, "1000", "1000"}, {6, "123", "-4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_TRUE(RunLua("PopModal('invitation')"));
    Ticks(2);
    ASSERT_NE(OpenInvitation(16, c.level), nullptr);
    EXPECT_EQ(TextOf("goal_value"), c.goal);
    EXPECT_EQ(TextOf("expert_value"), c.expert);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(Shown(str::getFormatted("bullet%d_image", i).get_utf8()));
      EXPECT_FALSE(Shown(str::getFormatted("clue%d", i).get_utf8()));
    }
  }
}

TEST_F(Invitation, TheCoupleIsDrawnStoredAndSeatedAtTheHeadTable) {
  const struct {
    int venue, level;
    int bride;  // 0: drawn at random
  } cases[] = {{1, 0, 1}, {12, 5, 9}, {1, 1, 0}, {3, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.venue) + "." + std::to_string(c.level + 1));
    ASSERT_NE(OpenInvitation(c.venue, c.level), nullptr);
    TInvitationPhoto* photo = Photo();
    ASSERT_NE(photo, nullptr);
    if (c.bride) { EXPECT_EQ(photo->mBride, c.bride); }
    EXPECT_GE(photo->mBride, 1);
    EXPECT_LE(photo->mBride, 10);
    EXPECT_GE(photo->mGroom, 1);
    EXPECT_LE(photo->mGroom, 10);
    EXPECT_EQ(Pref("FutureBride"), photo->mBride);
    EXPECT_EQ(Pref("FutureGroom"), photo->mGroom);
    str bride, groom;
    TScoreTable::GetCharacterAssetPath(&bride, photo->mBride, 1, str("bride"), str());
    TScoreTable::GetCharacterAssetPath(&groom, photo->mGroom, 1, str("groom"), str());
    EXPECT_EQ(photo->mBrideTexture, TTexture::Get(bride));
    EXPECT_EQ(photo->mGroomTexture, TTexture::Get(groom));
    ASSERT_TRUE(RunLua("PopModal('invitation')"));
    Ticks(2);
  }
  // The level after the invitation seats the stored couple.
  ASSERT_NE(OpenInvitation(1, 1), nullptr);
  const int bride = Photo()->mBride, groom = Photo()->mGroom;
  OpenLevel(1, 1);
  ASSERT_TRUE(TickUntil(
      [this] {
        auto* level = TWindow::GetCast<TGameLevel>(FindWindow("GameWindow"));
        return level && level->GetScoreTable().mBride && !level->GetScoreTable().mBride->mStates.empty();
      },
      200));
  TScoreTable& table = TWindow::GetCast<TGameLevel>(FindWindow("GameWindow"))->GetScoreTable();
  str brideState, groomState;
  TScoreTable::GetCharacterAssetPath(&brideState, bride, 1, str("bride"), str());
  TScoreTable::GetCharacterAssetPath(&groomState, groom, 1, str("groom"), str());
  EXPECT_EQ(table.mBride->mStates.front(), brideState);
  ASSERT_TRUE(table.mGroom && !table.mGroom->mStates.empty());
  EXPECT_EQ(table.mGroom->mStates.front(), groomState);
}

TEST_F(Invitation, TheSkipStartsTheCurrentLevelWithTheDefaultPicksAlsoAfterTheInvitationHasGone) {
  ASSERT_NE(OpenInvitation(1, 0), nullptr);
  ASSERT_NE(Heroine(), nullptr);
  EXPECT_FALSE(Heroine()->mShowBubble) << "no bubble at the first wedding";
  TPlanningSelections* picks = TPlanningSelections::GetInstance();
  picks->mCorrectChoices = 0;
  picks->mFlowersImage = str("before");
  const int total = TSettings::GetInstance()->GetCorrectPlanningChoicesCount();
  ASSERT_TRUE(TapWindow("skip"));
  EXPECT_EQ(picks->mCakeImage, str("ui/wedding_planning/cake_whitetower"));
  EXPECT_EQ(picks->mCakeTippedImage, str("ui/wedding_planning/cake_whitetower"));
  EXPECT_EQ(picks->mFlowersImage, str("ui/wedding_planning/flowers_lillies"));
  EXPECT_EQ(picks->mHeadTableImage, str("assets/tables/tables_head"));
  EXPECT_EQ(picks->mGuestTableStyle, str());
  EXPECT_EQ(picks->mCourses[0].mFood, str("food/food_cheese"));
  EXPECT_EQ(picks->mCourses[0].mIcon, str("food/icon_cheese"));
  EXPECT_EQ(picks->mCourses[0].mServing, str("food/serving_cheese"));
  EXPECT_EQ(picks->mCourses[1].mFood, str("food/food_chicken"));
  EXPECT_EQ(picks->mCourses[2].mFood, str("food/food_cakewhite"));
  EXPECT_EQ(picks->mCorrectChoices, 3);
  EXPECT_EQ(TSettings::GetInstance()->GetCorrectPlanningChoicesCount(), total + 3);
  EXPECT_EQ(Block("Complete_Tutorial"), (std::vector<std::string>{"add-value=1"}));
  EXPECT_TRUE(RanText("DoDataFile(\"assets/scripts/game1.1.lua\")") ||
              RanText("DoDataFile('assets/scripts/game1.1.lua')"));
  EXPECT_EQ(RanCount("SwapToModal('scripts/leveldialoggenerator.lua');"), 1u);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "levelintro"; }, 50)) << TopModalName();

  // The invitation is gone; its globals act on the current level: 1.3's
  // own script (not 1.1's), no tutorial block, and 1.3's planning.
  mStates.clear();
  TSettings::GetInstance()->SetCurrentLevel(2);
  // Run as a screen runs it, so that what it runs is recorded.
  ASSERT_EQ(mWm->DoLuaString(mScreen, str("SkipWeddingPlanningStage()")), 0);
  EXPECT_TRUE(RanText("assets/scripts/game1.3.lua"));
  EXPECT_EQ(Eval("levelSetting.passScore"), Eval("(function() DoDataFile('scripts/game1.3.lua') "
                                                  "return levelSetting.passScore end)()"));
  EXPECT_TRUE(Block("Complete_Tutorial").empty());
  EXPECT_EQ(TSettings::GetInstance()->GetCorrectPlanningChoicesCount(), total + 6);
  EXPECT_EQ(RanCount("SwapToModal('scripts/leveldialoggenerator.lua');"), 2u);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "levelintro"; }, 50));
  ASSERT_EQ(mWm->DoLuaString(mScreen, str("FinishInvitation()")), 0);
  EXPECT_EQ(RanCount("SwapToModal('scripts/selection_scripts/selection1.3.lua');"), 1u);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "selection"; }, 50)) << TopModalName();
  EXPECT_FALSE(Logged("Lua global FinishInvitation"));
  EXPECT_FALSE(Logged("Lua global SkipWeddingPlanningStage"));
}

TEST_F(Invitation, TheTwoNamesOfALevelScriptAreOneFile) {
  // The invitation and the level choice read "scripts/game%d.%d.lua", the
  // planning and the skip run "assets/scripts/game%d.%d.lua".
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE(level);
    const std::string a = str::getFormatted("scripts/game1.%d.lua", level).get_utf8();
    const std::string b = "assets/" + a;
    ASSERT_TRUE(TFile::Exists(str(a.c_str())));
    ASSERT_TRUE(TFile::Exists(str(b.c_str())));
    EXPECT_EQ(Eval("(function() levelSetting = nil DoDataFile('" + a + "') return levelSetting.passScore end)()"),
              Eval("(function() levelSetting = nil DoDataFile('" + b + "') return levelSetting.passScore end)()"));
  }
  std::ifstream in(leveltest::SampleContentDir() / "assets/scripts/game1.1.lua");
  EXPECT_TRUE(in.good()) << "one file on disk";
}

// An invitation whose script never returns: past the window script's bound
// its run ends as a failing screen's does, with one line naming the script
// and the line the loop was on, and the game goes on: frames come, and the
// next screen the flow is given opens.
class InvitationThatLoops : public WeddingHarness {
 protected:
  InvitationThatLoops() {
    mOverlayDir = jxTestMakeTempDir("jxinvitationloop");
    jxTestWriteFile(mOverlayDir + "/scripts/invitation.lua", "MakeDialog { name = 'invitation' }\nwhile true do end\n");
    mOptions.overlay = mOverlayDir;
  }
  ~InvitationThatLoops() override { jxTestRemoveTree(mOverlayDir); }

  std::string mOverlayDir;
};

TEST_F(InvitationThatLoops, EndsWithOneLineAndTheGameGoesOn) {
  OpenScreen("scripts/invitation.lua");
  EXPECT_EQ(LoggedCount("Lua error: scripts/invitation.lua:2: ran 100000000 instructions without waiting; the window "
                        "script's run is ended as on an error"),
            1u);
  Ticks(5);
  EXPECT_NE(TopModalName(), "invitation");
  OpenScreen("scripts/credits.lua");
  EXPECT_TRUE(TickUntil([this] { return TopModalName() == "credits"; }, 50)) << TopModalName();
  EXPECT_EQ(LoggedCount("ran 100000000 instructions"), 1u);
}

}  // namespace
