// The game played from its main menu on the sample content, headless, from
// a fresh user folder, on the manual clock with one seed: scenario files
// (tests/game/frontend/playthrough/) tap through the screens as a player
// does, and the scripted player plays the levels. Each screenshot of a
// scenario is a step: its frame is written and the step's screen and
// preferences are checked. Every run is made twice and gives the same trace
// (the scenario's touches, the screens, the sounds, the Lua texts, the
// preference writes and the log lines, each with its tick) and the same
// frames, byte for byte; no run logs a Lua error, a failed script, an
// effect script that did not run or a missing text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/prefs.h"
#include "frontend/outrowindow.h"
#include "game/support/playthrough_run.h"
#include "gameplay/planningselections.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::RunScripted;
using leveltest::SScriptedRunResult;
using leveltest::SScriptOptions;
using leveltest::PlaythroughRun;

// The sample's star pictures (tools/make-sample-level.py).
constexpr uint32_t kPlaythroughEmptyStar = 0x505050;
constexpr uint32_t kPlaythroughFilledStar = 0xFFD700;

// What a run leaves to compare with the other: its trace and its frames.
struct SPlaythroughRecord {
  std::vector<std::string> trace;
  std::vector<std::string> shots;
  std::string folder;
  void Take(const PlaythroughRun& run, const std::string& out) {
    trace = run.mTrace;
    shots = run.mShots;
    folder = out;
  }
};

// Both runs' traces alike line by line, and every frame alike byte by byte.
void ExpectPlaythroughRunsAlike(const SPlaythroughRecord& first, const SPlaythroughRecord& second) {
  for (size_t i = 0; i < std::min(first.trace.size(), second.trace.size()); ++i)
    ASSERT_EQ(first.trace[i], second.trace[i]) << "trace line " << i;
  EXPECT_EQ(first.trace.size(), second.trace.size());
  ASSERT_EQ(first.shots, second.shots);
  for (const std::string& shot : first.shots) {
    const std::string a = jxTestReadFile(first.folder + "/" + shot);
    EXPECT_FALSE(a.empty()) << shot;
    EXPECT_TRUE(a == jxTestReadFile(second.folder + "/" + shot)) << shot << " differs between the runs";
  }
}

class Playthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    mOut = jxTestMakeTempDir("jxplaythrough");
    ASSERT_FALSE(mOut.empty());
  }
  void TearDown() override { jxTestRemoveTree(mOut); }

  // Runs `body` on two fresh runs, one after the other, and compares them;
  // each run must log no script failure and no missing content.
  void TwiceAlike(const std::function<void(PlaythroughRun&)>& body) {
    SPlaythroughRecord records[2];
    for (int r = 0; r < 2; ++r) {
      SCOPED_TRACE("run " + std::to_string(r + 1));
      const std::string folder = mOut + "/run" + std::to_string(r);
      PlaythroughRun run(folder);
      ASSERT_TRUE(run.Start());
      body(run);
      if (HasFatalFailure()) return;
      EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
      records[r].Take(run, folder);
    }
    ExpectPlaythroughRunsAlike(records[0], records[1]);
  }
  std::string mOut;
};

// The text of a button's label (its child "label"), "<none>" without one.
std::string PlaythroughButtonLabel(PlaythroughRun& run, const std::string& button) {
  TWindow* window = run.FindWindow(button);
  TText* label = window ? TWindow::GetCast<TText>(window->GetChildWindow(str("label"), -1)) : nullptr;
  return label ? std::string(label->GetText().get_utf8()) : std::string("<none>");
}

// What the first main menu left standing: the windows alive and the touch
// handlers registered, for a return to the menu to be compared with.
struct SPlaythroughMenuCounts {
  int windows = -1;
  size_t handlers = 0;
};

// The steps of "to-level-1.1.txt": from the main menu of a fresh user
// folder, through the name entry, into level 1.1, paused and resumed.
PlaythroughRun::TSteps PlaythroughIntoLevelOneSteps(PlaythroughRun& run, SPlaythroughMenuCounts* menu) {
  TSettings* settings = TSettings::GetInstance();
  return {
      {"01-menu.png",
       [&run, menu] {
         EXPECT_EQ(run.TopModalName(), "mainmenu");
         EXPECT_TRUE(run.TopCoversTheScreen());
         EXPECT_EQ(run.Pref("curuser", -999, true), -1) << "no profile yet";
         menu->windows = PlaythroughRun::LiveWindows();
         menu->handlers = PlaythroughRun::TouchHandlers();
       }},
      {"02-name.png",
       [&run, settings] {
         EXPECT_EQ(run.TopModalName(), "entername") << "Play without a profile asks for a name first";
         EXPECT_EQ(settings->GetNumUsers(), 0);
         EXPECT_FALSE(run.Shown("enterok")) << "nothing typed yet";
       }},
      {"03-typed.png",
       [&run] {
         EXPECT_EQ(run.TextOf("nameedit"), "Ann");
         EXPECT_TRUE(run.Shown("enterok"));
       }},
      {"04-profile.png",
       [&run, settings] {
         EXPECT_EQ(run.TopModalName(), "metamap_window");
         EXPECT_EQ(settings->GetNumUsers(), 1);
         EXPECT_EQ(run.Pref("curuser", -999, true), 0);
         EXPECT_EQ(std::string(settings->GetCurrentUserName().get_utf8()), "Ann");
       }},
      {"05-map.png",
       [&run, settings] {
         EXPECT_EQ(run.TopModalName(), "metamap_window");
         EXPECT_TRUE(run.TopCoversTheScreen());
         EXPECT_EQ(run.Pref("FirstTimeMetamap"), 1);
         EXPECT_EQ(settings->GetCurrentVenue(), 1);
       }},
      {"06-levels.png",
       [&run] {
         EXPECT_EQ(run.TopModalName(), "LevelSelectionDialog");
         EXPECT_TRUE(run.TopCoversTheScreen());
         EXPECT_EQ(run.Pref("venue_1_lastlevel"), 0) << "the first level open";
       }},
      {"07-invitation.png",
       [&run, settings] {
         EXPECT_EQ(run.TopModalName(), "invitation");
         EXPECT_TRUE(run.TopCoversTheScreen());
         EXPECT_EQ(settings->GetCurrentVenue(), 1);
         EXPECT_EQ(settings->GetCurrentLevel(), 0);
         EXPECT_GE(run.Pref("FutureBride"), 0) << "the couple chosen for the photo";
       }},
      {"08-planning.png",
       [&run] {
         EXPECT_EQ(run.TopModalName(), "selection");
         EXPECT_TRUE(run.TopCoversTheScreen());
       }},
      {"09-planned.png",
       [&run] {
         EXPECT_EQ(run.TopModalName(), "selection");
         EXPECT_EQ(run.Pref("correctPlanningChoicesCount", -999, true), 2);
         EXPECT_EQ(TPlanningSelections::GetInstance()->mCorrectChoices, 2);
       }},
      {"10-intro.png",
       [&run] {
         EXPECT_EQ(run.TopModalName(), "levelintro");
         // The wedding's own introduction: its couple, its note, its goal.
         EXPECT_EQ(run.TextOf("couple"), "Ada and Ben");
         EXPECT_EQ(run.TextOf("note").rfind("Drag guests to the seats they wish.", 0), 0u) << run.TextOf("note");
         EXPECT_EQ(run.TextOf("goal"), "Goal: 400") << "the goal of the tests' quick 1.1";
         EXPECT_TRUE(run.Shown("start"));
       }},
      {"11-level.png",
       [&run] {
         EXPECT_EQ(run.TopModalName(), "maingamewindow");
         EXPECT_TRUE(run.TopCoversTheScreen());
         ASSERT_NE(run.Level(), nullptr);
         EXPECT_EQ(run.Level()->GetGameMode(), TGameLevel::GM_PLAY);
         EXPECT_TRUE(run.Level()->mTalkBubbleShown);
       }},
      {"12-playing.png",
       [&run] {
         ASSERT_NE(run.Level(), nullptr);
         EXPECT_FALSE(run.Level()->mTalkBubbleShown) << "the tap closed the talk";
       }},
      {"13-paused.png",
       [&run] {
         EXPECT_EQ(run.TopModalName(), "pausemenu");
         ASSERT_NE(run.Level(), nullptr);
         EXPECT_EQ(run.Level()->GetGameMode(), TGameLevel::GM_PAUSED);
       }},
      {"14-resumed.png",
       [&run] {
         EXPECT_EQ(run.TopModalName(), "maingamewindow");
         ASSERT_NE(run.Level(), nullptr);
         EXPECT_EQ(run.Level()->GetGameMode(), TGameLevel::GM_PLAY);
       }},
  };
}

// Main menu, profile, map, venue 1, level 1, invitation, planning, level
// 1.1 paused and resumed and played to a win, the level-end screen with its
// stars and scores, and its button on to the invitation of 1.2.
TEST_F(Playthrough, FromTheMainMenuThroughLevelOneToTheNextInvitationAlikeTwice) {
  TwiceAlike([](PlaythroughRun& run) {
    SPlaythroughMenuCounts menu;
    ASSERT_TRUE(run.PlayScenario("to-level-1.1.txt", PlaythroughIntoLevelOneSteps(run, &menu)));

    const SScriptedRunResult played = run.PlayLevel();
    ASSERT_TRUE(played.finished) << played.failure;
    EXPECT_EQ(played.lastMode, TGameLevel::GM_WON);
    TOutroWindow* outro = run.Outro();
    ASSERT_NE(outro, nullptr);
    EXPECT_TRUE(outro->mWon);
    const int score = played.lastScore;
    EXPECT_GE(score, 400) << "the goal";
    EXPECT_EQ(run.Pref("Score1.1"), score);
    const int total = run.Pref("totalScore");
    EXPECT_GE(total, score);
    EXPECT_EQ(run.Pref("venue_1_lastlevel"), 1) << "the next level open";

    TSettings* settings = TSettings::GetInstance();
    ASSERT_TRUE(run.PlayScenario(
        "level-end.txt",
        {
            {"20-end-empty.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "outro");
               for (int i = 0; i < 3; ++i) EXPECT_EQ(run.StarPixel(i), kPlaythroughEmptyStar) << "star " << i + 1;
             }},
            {"21-end-star1.png",
             [&] {
               EXPECT_EQ(run.StarPixel(0), kPlaythroughFilledStar);
               EXPECT_EQ(run.StarPixel(1), kPlaythroughEmptyStar);
               EXPECT_EQ(run.StarPixel(2), kPlaythroughEmptyStar);
             }},
            {"22-end-star2.png",
             [&] {
               EXPECT_EQ(run.StarPixel(0), kPlaythroughFilledStar);
               EXPECT_EQ(run.StarPixel(1), kPlaythroughFilledStar);
               EXPECT_EQ(run.StarPixel(2), kPlaythroughEmptyStar) << "the expert star fills last, if at all";
               EXPECT_EQ(run.TextOf("yourscore_value"), std::to_string(score));
               EXPECT_EQ(run.TextOf("totalscore_value"), std::to_string(total));
             }},
            {"23-next.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "invitation");
               EXPECT_EQ(settings->GetCurrentVenue(), 1);
               EXPECT_EQ(settings->GetCurrentLevel(), 1);
               EXPECT_EQ(run.Pref("currentLevel"), 1);
               EXPECT_EQ(run.Pref("Score1.1"), score) << "kept";
             }},
        }));
  });
}

// A profile that has won 1.1: the menu, the map and the level choice lead
// to level 1.2, whose win opens the upgrade dialog after the level-end
// screen; a pick there leads on to the invitation of 1.3.
TEST_F(Playthrough, FromLevelTwoAWinLeadsThroughTheUpgradeToTheThirdInvitation) {
  TwiceAlike([](PlaythroughRun& run) {
    TSettings* settings = TSettings::GetInstance();
    ASSERT_TRUE(run.PlayScenario(
        "to-level-1.2.txt",
        {
            {"01-profile.png",
             [&] {
               ASSERT_EQ(run.Pref("curuser", -999, true), 0);
               // What winning 1.1 left behind.
               settings->SetLastLevelReachedForVenue(1, 1);
               TPrefsBase* prefs = settings->GetPreferences();
               prefs->SetInt(str("Score1.1"), 700, 0, true);
               prefs->SetInt(str("totalScore"), 700, 0, true);
             }},
            {"02-levels.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "LevelSelectionDialog");
               EXPECT_EQ(run.Pref("venue_1_lastlevel"), 1);
             }},
            {"03-invitation.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "invitation");
               EXPECT_EQ(settings->GetCurrentLevel(), 1);
             }},
            {"04-planned.png", [&] { EXPECT_EQ(run.TopModalName(), "selection"); }},
            {"05-level.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "maingamewindow");
               ASSERT_NE(run.Level(), nullptr);
               EXPECT_EQ(run.Level()->GetGameMode(), TGameLevel::GM_PLAY);
             }},
        }));
    const SScriptedRunResult played = run.PlayLevel();
    ASSERT_TRUE(played.finished) << played.failure;
    EXPECT_EQ(played.lastMode, TGameLevel::GM_WON);
    EXPECT_EQ(run.Pref("Score1.2"), played.lastScore);
    EXPECT_EQ(run.Pref("totalScore"), 700 + played.lastScore);
    EXPECT_EQ(run.Pref("venue_1_lastlevel"), 2);
    ASSERT_TRUE(run.PlayScenario(
        "upgrade.txt",
        {
            {"20-upgrade.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "UpgradeWindow");
               EXPECT_TRUE(run.Shown("button1"));
             }},
            {"21-picked.png", [&] { EXPECT_TRUE(run.Shown("chooseok")); }},
            {"22-next.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "invitation");
               EXPECT_EQ(settings->GetCurrentVenue(), 1);
               EXPECT_EQ(settings->GetCurrentLevel(), 2);
               EXPECT_NE(run.LastWrite("levelUpgrade1"), nullptr) << "the pick stored for the venue";
             }},
        }));
  });
}

// Level 1.1 lost: a story level does not end by itself while nobody plays
// (its end waits for every guest), so the loss comes from the testers'
// "instantlose" switch of the pause button. The level-end screen shows the
// level's lose text and two ways on instead of "continue"; "Try again"
// records "Replay_Level" and offers the invitation of 1.1 again.
TEST_F(Playthrough, ALostLevelShowsItsLoseTextAndOffersTheSameInvitationAgain) {
  TwiceAlike([](PlaythroughRun& run) {
    SPlaythroughMenuCounts menu;
    ASSERT_TRUE(run.PlayScenario("to-level-1.1.txt", PlaythroughIntoLevelOneSteps(run, &menu)));
    TSettings* settings = TSettings::GetInstance();
    ASSERT_TRUE(run.PlayScenario(
        "lost.txt",
        {
            {"40-playing.png",
             [&] {
               ASSERT_NE(run.Level(), nullptr);
               EXPECT_EQ(run.Level()->GetGameMode(), TGameLevel::GM_PLAY);
               settings->GetPreferences()->SetInt(str("instantlose"), 1, -1, true);
             }},
            {"41-lost.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "outro");
               ASSERT_NE(run.Outro(), nullptr);
               EXPECT_FALSE(run.Outro()->mWon);
               EXPECT_EQ(run.TextOf("dialogBody"), "Level 1.1 did not reach its goal. Try again!");
               EXPECT_EQ(run.Pref("venue_1_lastlevel"), 0) << "no further level opened";
               EXPECT_FALSE(run.Shown("continue"));
               EXPECT_TRUE(run.Shown("again"));
               EXPECT_TRUE(run.Shown("map"));
               EXPECT_EQ(PlaythroughButtonLabel(run, "again"), "Try again");
               EXPECT_EQ(PlaythroughButtonLabel(run, "map"), "Venue map");
             }},
            {"42-again.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "invitation");
               EXPECT_EQ(settings->GetCurrentVenue(), 1);
               EXPECT_EQ(settings->GetCurrentLevel(), 0) << "the same level is offered again";
               const auto replay = std::find(run.mStates.begin(), run.mStates.end(), "begin-status=Replay_Level");
               ASSERT_NE(replay, run.mStates.end());
               ASSERT_GE(std::distance(replay, run.mStates.end()), 3);
               EXPECT_EQ(replay[2], "end-status=Replay_Level");
             }},
        }));
  });
}

// Level 1.1 lost and left through the level-end screen's other way on:
// the venue map takes the level's place, the level is gone, nothing of the
// story moved on and no replay is recorded; the map's way back to the main
// menu leaves what the first menu had.
TEST_F(Playthrough, ALostLevelLeftForTheVenueMapShowsTheMapWithTheSameLevelOpen) {
  TwiceAlike([](PlaythroughRun& run) {
    SPlaythroughMenuCounts menu;
    ASSERT_TRUE(run.PlayScenario("to-level-1.1.txt", PlaythroughIntoLevelOneSteps(run, &menu)));
    TSettings* settings = TSettings::GetInstance();
    ASSERT_TRUE(run.PlayScenario(
        "lost-to-map.txt",
        {
            {"50-playing.png",
             [&] {
               ASSERT_NE(run.Level(), nullptr);
               settings->GetPreferences()->SetInt(str("instantlose"), 1, -1, true);
             }},
            {"51-lost.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "outro");
               EXPECT_TRUE(run.Shown("map"));
             }},
            {"52-map.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "metamap_window");
               EXPECT_TRUE(run.TopCoversTheScreen());
               EXPECT_EQ(run.Level(), nullptr) << "the level is gone";
               EXPECT_EQ(run.Outro(), nullptr);
               EXPECT_EQ(settings->GetCurrentVenue(), 1);
               EXPECT_EQ(settings->GetCurrentLevel(), 0);
               EXPECT_EQ(run.Pref("venue_1_lastlevel"), 0) << "the lost level is still the one open";
               EXPECT_EQ(std::find(run.mStates.begin(), run.mStates.end(), "begin-status=Replay_Level"),
                         run.mStates.end())
                   << "leaving is no replay";
             }},
            {"53-menu.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "mainmenu");
               EXPECT_EQ(PlaythroughRun::LiveWindows(), menu.windows);
               EXPECT_EQ(PlaythroughRun::TouchHandlers(), menu.handlers);
             }},
        }));
  });
}

// Level 1.1 left through the pause menu's way to the main menu: the menu
// is back on top, with as many windows alive and touch handlers registered
// as at the first main menu.
TEST_F(Playthrough, QuittingALevelThroughThePauseMenuLeavesWhatTheFirstMenuHad) {
  TwiceAlike([](PlaythroughRun& run) {
    SPlaythroughMenuCounts menu;
    ASSERT_TRUE(run.PlayScenario("to-level-1.1.txt", PlaythroughIntoLevelOneSteps(run, &menu)));
    ASSERT_GT(menu.windows, 0);
    ASSERT_GT(menu.handlers, 0u);
    ASSERT_TRUE(run.PlayScenario(
        "quit-to-menu.txt",
        {
            {"30-paused.png", [&] { EXPECT_EQ(run.TopModalName(), "pausemenu"); }},
            {"31-menu.png",
             [&] {
               EXPECT_EQ(run.TopModalName(), "mainmenu");
               EXPECT_EQ(run.Level(), nullptr) << "the level is gone";
               EXPECT_EQ(PlaythroughRun::LiveWindows(), menu.windows);
               EXPECT_EQ(PlaythroughRun::TouchHandlers(), menu.handlers);
             }},
        }));
  });
}

}  // namespace
