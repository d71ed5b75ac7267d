// The arcade as a player reaches it on the sample content: the main menu's
// "Arcade" sets the arcade game mode and, through the reception's card,
// starts the venue's endless reception (an arcade level), while the story's
// buttons set the story mode and open story levels; the reception played
// headless with the scripted player, its one upgrade pick opened from the
// level's "Upgrade" button and answered, then left to fall apart until the
// bride has fumed long enough, its score in the arcade's table and not the
// story's, its records in the arcade's metrics, and the card offered again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "app/settings.h"
#include "core/hiscores/jxhiscores.h"
#include "core/hiscores/jxhiscoresdata.h"
#include "core/stringtable.h"
#include "core/platform.h"
#include "game/support/harness_script_world.h"
#include "gameplay/gamelevel.h"
#include "gameplay/hintbox.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingwaitress.h"

namespace {

using namespace CV52;

// The main menu of a player's profile ("ann") on the sample content, the
// level's types registered as the game's start registers them.
class ArcadeTest : public leveltest::THarnessScriptWorld {
 protected:
  void SetUp() override {
    THarnessScriptWorld::SetUp();
    if (HasFatalFailure()) return;
    TSettings::GetInstance()->CreateNewUser(str("ann"));
    TSettings::GetInstance()->SetCurrentUser(0);
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  }
  void TearDown() override {
    if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->SetLineSink(nullptr);
    THarnessScriptWorld::TearDown();
  }

  static int GameMode() { return TSettings::GetInstance()->GetCurrentGameMode(); }

  // The rows of the device's high-score table of that name as "name:score".
  static std::vector<std::string> ArcadeTableRows(const char* name) {
    std::vector<std::string> rows;
    const auto& tables = TSettings::GetInstance()->GetHiscores()->GetData().mLocalTables;
    const auto it = tables.find(str(name));
    if (it == tables.end() || !it->second) return rows;
    for (const TJxHiscoreRow& row : it->second->mRows)
      rows.push_back(std::string(row.mName.get_utf8()) + ":" + std::to_string(row.mScore));
    return rows;
  }

  // From the main menu through "Arcade" and the reception's card into the
  // reception, in play; the level, or null.
  TGameLevel* EnterTheArcade() {
    if (!TapWindow("arcade")) return nullptr;
    if (!TickUntil([this] { return FindWindow("start") != nullptr; }, 50)) return nullptr;
    if (!TapWindow("start")) return nullptr;
    TGameLevel* level = nullptr;
    TickUntil(
        [&] {
          level = Level();
          return level && level->GetGameMode() == TGameLevel::GM_PLAY;
        },
        200);
    return level && level->GetGameMode() == TGameLevel::GM_PLAY ? level : nullptr;
  }
};

// Each way in from the main menu sets its game mode and opens its kind of
// level: the arcade's an endless reception (its file, its note, its upgrade
// button), the story's (through the map, or the first level at once) a
// story level, whichever mode the menu was left in.
TEST_F(ArcadeTest, TheMenuSWaysInSetTheirGameModeAndOpenTheirKindOfLevel) {
  mOptions.closeTalkBubble = false;
  // Into the arcade: the card says what the reception is before it starts.
  ASSERT_TRUE(TapWindow("arcade"));
  ASSERT_TRUE(TickUntil([this] { return FindWindow("start") != nullptr; }, 50)) << TopModalName();
  EXPECT_EQ(GameMode(), 1);
  EXPECT_EQ(TopModalName(), "invitation");
  EXPECT_TRUE(Shown("endlessAbout") && Shown("endlessUpgrade") && Shown("endlessEnd"));
  EXPECT_EQ(FindWindow("plan"), nullptr) << "no story wedding's invitation";
  ASSERT_TRUE(TapWindow("start"));
  TGameLevel* level = nullptr;
  ASSERT_TRUE(TickUntil(
      [&] {
        level = Level();
        return level && level->mTalkBubbleShown;
      },
      200));
  EXPECT_TRUE(level->mArcade);
  EXPECT_EQ(Eval("levelSetting.mode"), "endless");
  EXPECT_EQ(Eval("#gameObject.guestList"), "150") << "the reception's own file, not level 1.1's";
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 0);
  const str note = TPlatform::GetInstance()->GetStringTable()->GetString(str("arcadeNoteText1"));
  EXPECT_EQ(std::string(level->mTalkBubble->GetHint().get_utf8()), std::string(note.get_utf8()));
  EXPECT_NE(std::string(note.get_utf8()).find("Upgrade"), std::string::npos) << "the note names the button";
  EXPECT_TRUE(Shown("upgrade"));
  EXPECT_TRUE(level->mUseRequestResit) << "reseating is always on in the arcade";
  // What the story brought before the reception comes to it too: wedding
  // crashers, and guests who will not sit next to a kind of guest.
  const auto& guests = level->mGuests;
  EXPECT_TRUE(std::any_of(guests.begin(), guests.end(),
                          [](const TWeddingGuest* g) { return g && (g->mGuestType == 19 || g->mGuestType == 20); }));
  EXPECT_TRUE(std::any_of(guests.begin(), guests.end(),
                          [](const TWeddingGuest* g) { return g && g->mMatchType >= 20 && g->mMatchType < 100; }));
  RunLua("ReturnToMainMenu()");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  EXPECT_EQ(GameMode(), 1) << "the menu keeps the mode until a way in sets another";

  // The story through the map, and its first level at once: story mode,
  // story levels, without the arcade's button.
  ASSERT_TRUE(TapWindow("play"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "metamap_window"; }, 50)) << TopModalName();
  EXPECT_EQ(GameMode(), 0);
  RunLua("ReturnToMainMenu()");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  RunLua("SetCurrentGameMode(1)");
  ASSERT_TRUE(TickUntil([] { return GameMode() == 1; }, 20));
  ASSERT_TRUE(TapWindow("playlevel"));
  ASSERT_TRUE(TickUntil(
      [&] {
        level = Level();
        return level && level->GetGameMode() == TGameLevel::GM_PLAY;
      },
      200));
  EXPECT_EQ(GameMode(), 0);
  EXPECT_FALSE(level->mArcade);
  EXPECT_NE(Eval("levelSetting.mode"), "endless");
  EXPECT_EQ(FindWindow("upgrade"), nullptr);
  // A story level's invitation is the wedding's, not the reception's card.
  RunLua("SwapToModal('scripts/invitation.lua')");
  ASSERT_TRUE(TickUntil([this] { return FindWindow("plan") != nullptr; }, 50)) << TopModalName();
  EXPECT_EQ(FindWindow("endlessAbout"), nullptr);
}

// The reception played by the scripted player, its upgrade pick taken from
// the level's button after 15 s; then nobody serves: the guests' patience
// runs out, the bride fumes six seconds in all and the night ends lost. The
// pick is applied at once and stored as the arcade's, the button goes, the
// night's own score lands in the arcade's table only, the arcade's clock
// and records count it, and the reception's card is offered again.
TEST_F(ArcadeTest, AReceptionPlayedThroughItsUpgradePickFilesItsScoreInTheArcadeTable) {
  std::vector<std::string> metrics;
  TGameMetricsManager::Instance()->SetLineSink([&](const str& line) { metrics.push_back(line.get_utf8()); });
  TGameLevel* level = EnterTheArcade();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->mArcade);
  EXPECT_EQ(GameMode(), 1);
  const float serverSpeed = level->mWaitressSpeed;
  const float planner = level->mWaitresses.front()->mSpeed;

  leveltest::SScriptOptions options;
  options.upgradeAtPlayMs = 15000;
  // Venue 1 offers the appetizers' points, a faster server and a faster
  // planner: the server.
  options.upgradeButton = "button2";
  options.upgradeConfirm = "chooseok";
  options.ticksAfterUpgrade = 1500;
  options.hashEvery = 0;
  const leveltest::SScriptedRunResult run = leveltest::RunScripted(*this, options);
  ASSERT_TRUE(run.finished) << run.failure;
  ASSERT_EQ(Level(), level);
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);
  EXPECT_GT(run.seatings, 0);

  // The pick: applied to the server on the floor at once, kept as the
  // arcade's and not as the venue's story pick; the button is gone.
  EXPECT_EQ(level->mArcadeUpgradesTaken, 1);
  EXPECT_GT(level->mWaitressSpeed, serverSpeed);
  EXPECT_EQ(level->mWaitresses.back()->mSpeed, level->mWaitressSpeed) << "the server walks faster now";
  EXPECT_NE(level->mWaitresses.front()->mSpeed, planner) << "in the arcade the planner too";
  ASSERT_NE(LastWrite("arcadeUpgradeFlag"), nullptr);
  int32_t slots[10] = {};
  ASSERT_EQ(TSettings::GetInstance()->GetPreferences()->GetBinary(str("arcadeUpgradeFlag"), slots, sizeof slots,
                                                                  TSettings::GetInstance()->GetCurrentUser()),
            0);
  EXPECT_EQ(slots[0], 24);
  ASSERT_NE(LastWrite("waitingUpgrade"), nullptr);
  EXPECT_EQ(LastWrite("waitingUpgrade")->value, "0");
  EXPECT_EQ(LastWrite("levelUpgrade1"), nullptr);
  EXPECT_EQ(FindWindow("upgrade"), nullptr);

  // However many guests are done, the night goes on until the bride has
  // fumed long enough; nobody serves now.
  bool fumed = false;
  ASSERT_TRUE(TickUntil(
      [&] {
        fumed = fumed || level->GetScoreTable().mBridePanic;
        return level->GetGameMode() == TGameLevel::GM_LOST;
      },
      8000))
      << "mode " << level->GetGameMode() << ", score " << level->GetScoreTable().GetScore();
  EXPECT_TRUE(fumed);
  const int score = level->GetScoreTable().GetScore();
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "outro"; }, 200)) << TopModalName();

  EXPECT_EQ(ArcadeTableRows(TSettings::kEndlessTable), std::vector<std::string>{"ann:" + std::to_string(score)});
  EXPECT_EQ(ArcadeTableRows(TSettings::kCareerTable), std::vector<std::string>{});
  EXPECT_EQ(LastWrite("Score1.1"), nullptr) << "no story best from the arcade";
  const auto arcadeLine = std::find_if(metrics.begin(), metrics.end(), [](const std::string& line) {
    return line.rfind("LevelCompleteArcade, ", 0) == 0;
  });
  ASSERT_NE(arcadeLine, metrics.end()) << ::testing::PrintToString(metrics);
  // The level, then the play seconds and the score among the shared fields.
  EXPECT_NE(arcadeLine->find(", 1, "), std::string::npos) << *arcadeLine;
  EXPECT_NE(arcadeLine->find(", " + std::to_string(score) + ", "), std::string::npos) << *arcadeLine;
  EXPECT_EQ(std::count_if(metrics.begin(), metrics.end(),
                          [](const std::string& line) { return line.rfind("LevelCompleteStory", 0) == 0; }),
            0);
  // The session's line: the arcade's clock ran for the night, the story's
  // not at all (session, story, arcade and comic seconds).
  metrics.clear();
  TGameMetricsManager::Instance()->DumpSessionData();
  ASSERT_EQ(metrics.size(), 1u);
  const std::string session = metrics[0];
  const size_t at = session.rfind("1.0, ");
  ASSERT_NE(at, std::string::npos) << session;
  int sessionSeconds = -1, storySeconds = -1, arcadeSeconds = -1;
  ASSERT_EQ(std::sscanf(session.c_str() + at, "1.0, %d, %d, %d", &sessionSeconds, &storySeconds, &arcadeSeconds), 3)
      << session;
  EXPECT_EQ(storySeconds, 0) << session;
  EXPECT_GE(arcadeSeconds, level->GetPlayTime() / 1000 - 1) << session;
  EXPECT_GT(arcadeSeconds, 30) << session;

  // The level-end window's button: the reception is offered again.
  ASSERT_TRUE(TapWindow("continue"));
  ASSERT_TRUE(TickUntil([this] { return FindWindow("start") != nullptr; }, 200)) << TopModalName();
  EXPECT_EQ(Level(), nullptr);
  EXPECT_TRUE(Shown("endlessAbout"));
  EXPECT_EQ(GameMode(), 1);
}

}  // namespace
