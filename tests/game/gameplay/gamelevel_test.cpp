// The level window in the engine as the game runs it: the level made inside
// its screen "maingamewindow" beside the HUD buttons, a small level file run
// into the window script, the loop stepped tick by tick on the manual
// clock; its Lua globals (also after the level is gone), pause, the arcade
// upgrade wait, upgrades, boosts, cheats, notifications, the music fade,
// the level end and the hand-over, and the seeding of the generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "compat/cv35/lua_particle_system.h"
#include "compat/cv35/particle_processes.h"
#include "app/settings.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/game_state.h"
#include "core/prefs.h"
#include "base/random.h"
#include "core/services.h"
#include "core/sound/sound_test_support.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/file/file.h"
#include "core/window/text_window.h"
#include "game/support/owned_boosts.h"
#include "gameplay/gamelevel.h"
#include "gameplay/planningselections.h"
#include "gameplay/statuswidget.h"
#include "gameplay/fx/effect.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/unit.h"
#include "gameplay/updategameleveltask.h"
#include "core/window/message.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "mobile/profiles/profilesmodule.h"
#include "shell/glview.h"
#include "shell/handheldplatform.h"
#include "shell/iphonedisplay.h"
#include "support/window_system_fixture.h"

using namespace CV52;

namespace {

// Drives a TGameLevel through its own calls, its Lua globals and its window messages, and checks
// the mode, timers, scores and stored preferences that follow. The fixture builds settings,
// boosts, a screen with the HUD windows and the level's Lua tables; StartLevel then makes a level
// and ticks it ten times into play. Tables, preferences, venue and level index are read while
// loading, so a test changes them before StartLevel. In play a story level with no guest left
// winds down on the next tick, which is why many tests set mGuestCount first. Window calls from
// the level land in a Lua log instead of opening anything.
constexpr const char* kHud[] = {"pause",     "gameplayboostsmenubutton", "boostCountImage", "boostCount",
                                "boostGlow", "boostArrow"};

// A level file as small as the loader takes: two speeds steps, the
// settings the loop reads and a reseat schedule.
constexpr const char* kStoryLevel = R"(
basicSetting = { waitressSpeed1 = 100, waitressSpeed2 = 130, waitressSpeed3 = 170,
                 briselSpeed1 = 110, briselSpeed2 = 150, briselSpeed3 = 200 }
levelSetting = { passScore = 300, highScore = 600, totalTime = 90000 }
gameObject = { reseatingList = { 3, 5 } }
charImg = { { "guests/a1", "guests/a2", "" } }
guestHighlightImages = { "guests/a_hi", "" }
headIcon = { "" }
charImgFrameNum = {}
charImgClickArea = {}
)";

// Holds one screen and at most one tracked level. TearDown destroys whatever mLevel points to, so
// a test that makes a second level must delete it itself, and one that gets its level from a
// window script must store it in mLevel.
class GameLevelTest : public jxtest::WindowScriptFixture {
 protected:
  // The steps build on each other: profiles and settings with a current user come first, then the
  // boost file and its manager, then the seed and the screen, and last the Lua tables a level
  // reads. A new step that needs the user or the screen has to go after the line that makes it.
  void SetUp() override {
    jxtest::WindowScriptFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so this one has to
    // check for it and stop before it uses a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    TSettings::GetInstance()->CreateNewUser(str("Ann"));
    // The boosts the level spends, as the sample defines them; none owned.
    jxTestWriteFile(mSandbox->Content("assets/gameplayboosts.json"), leveltest::SampleBoostDefinitions());
    // The boost file was written just above, so the resource scan has to come after it. Tests that
    // write their own sounds or effects scan again for the same reason.
    TFile::ScanForResources();
    TGameplayBoostManager::Create();
    // A fixed seed makes the generators give the same draws in each run; the seeding test below
    // replaces the value to show its effect.
    TConfig::Set(str(TGameLevel::kSeedKey), str("77"));
    mLevelScreen = PushDialog(TGameLevel::kLevelScreenName);
    // This one window comes from a script because it must be a TText: the level writes the number
    // of boosts into it and a test reads the text back. The other HUD windows need only their
    // flags, so plain windows do.
    ASSERT_TRUE(Run("MakeDialog { Text { name = 'boostCount', w = 100, h = 20, label = 'x' } }", mLevelScreen));
    ASSERT_NE(mLevelScreen->GetChildWindow(str("boostCount"), 1), nullptr);
    for (const char* name : kHud) {
      // boostCount exists already, made by the script above. A second window of that name would
      // make the lookup by name ambiguous.
      if (std::strcmp(name, "boostCount") == 0) continue;
      TWindow* button = new TWindow();
      button->SetName(str(name));
      // The windows start enabled and visible, so a check that one is hidden during loading proves
      // that the level hid it.
      button->SetFlags(button->GetFlags() | TWindow::kEnabled | TWindow::kVisible);
      mLevelScreen->AdoptChild(button, false);
    }
    Lua("gCommandQueue = {} "
        "function DoModal(n) table.insert(gTestLog, 'DoModal ' .. n) end "
        "function SwapToModal(n) table.insert(gTestLog, 'SwapToModal ' .. n) end "
        "function DisplayDialog(t) table.insert(gTestLog, 'DisplayDialog ' .. t[1] .. ' ' .. t.title .. ' ' .. t.name) end");
    // Run as plain Lua globals, so a test can alter one entry afterwards, as with
    // levelSetting.mode = 'endless', before it starts a level. Such a change lasts to the end of
    // the test, across several levels.
    Lua(kStoryLevel);
  }
  // Takes things down in reverse: the level goes first, while the settings, the boost manager and
  // the window system it works with still exist. DestroyLevel accepts null, so tests that already
  // destroyed their level pass through here too.
  void TearDown() override {
    DestroyLevel(mLevel);
    TGameplayBoostManager::Destroy();
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    jxtest::WindowScriptFixture::TearDown();
  }

  TSettings& Settings() { return *TSettings::GetInstance(); }
  TPrefsBase& Prefs() { return *Settings().GetPreferences(); }
  int User() { return Settings().GetCurrentUser(); }
  // The boost menu's call that spends the sample's dance-floor boost.
  static std::string UseBoostLua() { return std::string("UseBoost('") + leveltest::kDanceFloorBoost + "')"; }

  // The level is put under the screen at once, because it finds its HUD buttons through its
  // parent. It is still in loading mode and has run no tick.
  TGameLevel* MakeLevel() {
    TGameLevel* level = new TGameLevel();
    mLevelScreen->AdoptChild(level, false);
    return level;
  }
  // Takes the pointer by reference and sets it to null, so a later call, such as the one in
  // TearDown, does nothing. The level is taken from its parent before the delete, or the screen
  // would keep a pointer to freed memory.
  void DestroyLevel(TGameLevel*& level) {
    if (!level) return;
    if (level->GetParent()) level->GetParent()->OrphanChild(level);
    delete level;
    level = nullptr;
  }
  // One tick `ms` after the previous one.
  void Tick(int ms = 20) {
    // The clock must move before the update, since UpdateGame takes its delta from the clock and
    // not from an argument. With the order swapped each delta would be that of the tick before.
    AdvanceMs(ms);
    mLevel->UpdateGame();
  }
  // A level made and loaded (ten ticks), in play, the planner's opening
  // talk bubble closed as a first tap would.
  void StartLevel() {
    mLevel = MakeLevel();
    // The scores here start from 0: no right planning picks, no bonus.
    if (TPlanningSelections* planning = TPlanningSelections::GetInstance()) planning->mCorrectChoices = 0;
    // Nine ticks stay in loading and the tenth enters play. Shorter or longer loading makes the
    // assertion below fail, but that assertion leaves only this helper; the calling test goes on.
    for (int i = 0; i < 10; ++i) Tick();
    ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
    // An open talk bubble holds play still for twelve seconds. Left open it would stop the level
    // clock and the countdowns that most tests measure right after this call.
    mLevel->CloseBriselTalkBubble();
  }
  // Needs both flags, enabled and visible. A window that is not found counts as not shown, so a
  // misspelt name would pass any check that expects false.
  bool Shown(const char* name) {
    TWindow* w = mLevelScreen->GetChildWindow(str(name), -1);
    return w && w->IsEnabled() && w->IsVisible();
  }

  TModalWindow* mLevelScreen = nullptr;
  TGameLevel* mLevel = nullptr;
};

}  // namespace

TEST_F(GameLevelTest, LoadingTakesTenTicksAndStartsPlay) {
  // A stale value of 5 is stored first, so that the 0 read after loading can come only from the
  // level, which clears the mark for a level that is not arcade.
  Prefs().SetInt(str("endless"), 5, User(), true);
  TDbgCapture log;
  mLevel = MakeLevel();
  EXPECT_TRUE(TGameLevel::IsInGame());
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOADING);
  for (int i = 1; i <= 9; ++i) {
    Tick();
    EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOADING) << "tick " << i;
    EXPECT_EQ(mLevel->GetLoadStage(), i);
    for (const char* name : {"pause", "gameplayboostsmenubutton", "boostCountImage", "boostGlow", "boostArrow"})
      EXPECT_FALSE(Shown(name)) << name << " at tick " << i;
  }
  Tick();
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  EXPECT_EQ(mLevel->GetLoadStage(), 10);
  EXPECT_TRUE(Shown("pause"));
  // Venue 1, level index 0: no boost buttons yet.
  EXPECT_FALSE(Shown("gameplayboostsmenubutton"));
  EXPECT_EQ(log.Count("Precaching assets - stage 0."), 1u);
  EXPECT_EQ(log.Count("Load time: "), 1u);
  EXPECT_EQ(Prefs().GetInt(str("endless"), -1, User()), 0);
  // Checks both ends of the list and the step from index 14 to 15, where the names change from
  // effect scripts to pictures. Adding or moving an asset shifts these positions, so the count and
  // the indices have to be changed together.
  const std::vector<str>& precached = mLevel->GetPrecached();
  ASSERT_EQ(precached.size(), 21u);
  EXPECT_EQ(precached.front(), str("fx/fx_kiss.lua"));
  EXPECT_EQ(precached[14], str("fx/pfx_confetti_small.lua"));
  EXPECT_EQ(precached[15], str("fx/flash"));
  EXPECT_EQ(precached.back(), str("ui/cross?mipmap"));
  // What the stages read.
  EXPECT_FLOAT_EQ(mLevel->mWaitressSpeed, 100.0f);
  EXPECT_FLOAT_EQ(mLevel->mPlannerSpeed, 110.0f);
  EXPECT_EQ(mLevel->mTotalTime, 90000);
  EXPECT_EQ(mLevel->GetScoreTable().mGoalScore, 300);
  EXPECT_EQ(mLevel->GetScoreTable().mExpertScore, 600);
  EXPECT_EQ(mLevel->mCharImages[0][1], str("guests/a2"));
  EXPECT_EQ(mLevel->mGuestHighlightImages[0], str("guests/a_hi"));
  EXPECT_EQ(mLevel->mReseatingList, (std::list<int32_t>{3, 5}));
  EXPECT_EQ(mLevel->mDinnerPoints, 20);
  EXPECT_EQ(mLevel->mSongPoints, 200);
  // Later calls do nothing.
  mLevel->LoadLevelSetting();
  EXPECT_EQ(mLevel->GetLoadStage(), 10);
  EXPECT_EQ(log.Count("Precaching assets - stage 0."), 1u);
}

TEST_F(GameLevelTest, BoostButtonsShowFromTheSecondLevel) {
  // Level indices count from 0, so 1 is the second level.
  Settings().SetCurrentLevel(1);
  StartLevel();
  EXPECT_TRUE(Shown("gameplayboostsmenubutton"));
  // No boost owned: the count image is hidden again by the refresh.
  EXPECT_FALSE(Shown("boostCountImage"));
  // The level wraps the count in outline markup, so the whole string is compared and not the bare
  // number. The outline's size is cast to int because the format reads it with %d.
  auto* count = mLevelScreen->GetChildWindow(str("boostCount"), -1)->GetCast<TText>();
  ASSERT_NE(count, nullptr);
  // 2 design units at the device's scale.
  EXPECT_EQ(count->GetText(),
            str::getFormatted("<outline size='%d' color='000000'>0</outline>", static_cast<int>(TUnit(2))));
}

TEST_F(GameLevelTest, TheLoopMeasuresAndClampsItsDelta) {
  StartLevel();
  mLevel->mGuestCount = 1;  // play goes on while a guest is still to come
  const int32_t start = mLevel->GetPlayTime();
  Tick(20);
  EXPECT_EQ(mLevel->GetPlayTime() - start, 20);
  Tick(900);
  // The 900 ms step is cut to 250, so play time is 20 + 250 = 270. The clamp keeps one long frame
  // from skipping a large part of the level.
  EXPECT_EQ(mLevel->GetPlayTime() - start, 270);
  const int32_t clock = mLevel->GetLevelClock();
  // A pause of any length: the first delta runs from the resume.
  mLevel->DoPauseExt(false);
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  // No tick runs during this minute. Resuming has to take a new starting time, so the next tick
  // adds its own 30 ms (270 + 30 = 300) and not a clamped 250.
  AdvanceMs(60000);
  mLevel->DoPauseExt(false);
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  Tick(30);
  EXPECT_EQ(mLevel->GetPlayTime() - start, 300);
  EXPECT_EQ(mLevel->GetLevelClock() - clock, 30);
  // Mode 14: nothing runs, the time is not even noted.
  mLevel->mGameMode = TGameLevel::GM_ENDED;
  // The mark of the last update is kept as well as the play time: in this mode the tick returns
  // before it stores the clock.
  const uint32_t last = mLevel->mLastUpdateTime;
  Tick(100);
  EXPECT_EQ(mLevel->GetPlayTime() - start, 300);
  EXPECT_EQ(mLevel->mLastUpdateTime, last);
}

// The game's clock never goes back, but a last time ahead of the clock
// (as after a clock set back) is a difference read as unsigned: 250 ms.
TEST_F(GameLevelTest, AClockBehindTheLastTickCountsAsAQuarterSecond) {
  StartLevel();
  mLevel->mGuestCount = 1;
  const int32_t start = mLevel->GetPlayTime();
  Tick(20);
  // The next tick comes 20 ms later, so the clock is 980 ms behind this mark. As an unsigned
  // 32-bit number -980 is 4294966316, which the clamp cuts to 250. Read as signed it would move
  // play time backwards.
  mLevel->mLastUpdateTime += 1000;
  Tick(20);
  EXPECT_EQ(mLevel->GetPlayTime() - start, 20 + 250);
}

// With no earlier tick to measure from, the first one only notes the time. Otherwise the 5000 ms
// between making the level and its first update would count as a clamped step.
TEST_F(GameLevelTest, TheFirstTickOfALevelCountsNoTime) {
  mLevel = MakeLevel();
  AdvanceMs(5000);
  mLevel->UpdateGame();
  EXPECT_EQ(mLevel->GetPlayTime(), 0);
}

TEST_F(GameLevelTest, TheTaskRunsTheLevelEveryTwentyMs) {
  mLevel = MakeLevel();
  TUpdateGameLevelTask* task = mLevel->GetUpdateTask();
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->Animate());
  // One run of the task is one update of the level, seen by the load stage going from 0 to 1.
  EXPECT_EQ(mLevel->GetLoadStage(), 1);
  EXPECT_EQ(task->GetTimeUntilReady(), -20);
}

TEST_F(GameLevelTest, PlayWithEveryGuestDoneWindsDownAndEndsLost) {
  StartLevel();
  // No guests are expected and none are left, so the first tick of play starts the wind-down. The
  // score of 0 is below the goal of 300, which makes the pending result a loss. The timer still
  // reads its full 10000 after this tick.
  Tick();
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_TIMEOUT);
  EXPECT_EQ(mLevel->mPendingResult, TGameLevel::GM_LOST);
  EXPECT_EQ(mLevel->mTimeoutTimer, 10000);
  // 39 ticks of 250 ms take 9750 off the timer and leave 250, so the level is still winding down.
  // The fortieth brings it to 0 and ends the level.
  for (int t = 0; t < 10000 / 250 - 1; ++t) Tick(250);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_TIMEOUT);
  Tick(250);
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOST);
  // The outro runs, then the level waits for FinishOutro (under the outro
  // window, which the stand-in here does not open).
  Tick();
  EXPECT_EQ(Log(), "DoModal scripts/outro.lua");
  EXPECT_FALSE(Shown("pause"));
  // The hand-over waits for this call. The tick after it swaps to the next window, and for a lost
  // level leaves both states at Replay_Level, so that the same level is offered again.
  Lua("FinishOutro()");
  Tick();
  EXPECT_EQ(Log(), "DoModal scripts/outro.lua|SwapToModal scripts/invitation.lua");
  EXPECT_EQ(TGameState::GetInstance()->GetState(str("begin-status")), str("Replay_Level"));
  EXPECT_EQ(TGameState::GetInstance()->GetState(str("end-status")), str("Replay_Level"));
}

TEST_F(GameLevelTest, AScoreThatReachesTheGoalInTheWindDownWins) {
  StartLevel();
  Tick();
  ASSERT_EQ(mLevel->mPendingResult, TGameLevel::GM_LOST);
  // The pending result was already a loss. The 300 points meet the goal exactly, and the result is
  // decided again when the timer runs out, after 40 ticks of 250 ms, so late points still count.
  mLevel->GetScoreTable().AddScore(300);
  for (int t = 0; t < 40; ++t) Tick(250);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WON);
}

TEST_F(GameLevelTest, TheWonHandOverFollowsTheLevelAndVenue) {
  struct SCase {
    int venue, level;
    const char* log;
    int venueAfter, levelAfter;
  };
  // Both indices are as stored, so level 9 is the tenth. Indices 1 and 7 open the upgrade window
  // and leave the level where it is; index 2 moves on to 3. After index 9, venues 1 and 3 move to
  // the next venue at level 0, while venues 5 and 6 stay where they are.
  const SCase cases[] = {
      {1, 1, "DisplayDialog scripts/upgradeswindow.lua Select Upgrade UpgradeWindow", 1, 1},
      {1, 7, "DisplayDialog scripts/upgradeswindow.lua Select Upgrade UpgradeWindow", 1, 7},
      {1, 2, "SwapToModal scripts/invitation.lua", 1, 3},
      {1, 9, "DoModal scripts/comicflow2.lua", 2, 0},
      {3, 9, "SwapToModal scripts/metamap.lua", 4, 0},
      {5, 9, "DoModal scripts/comicflow3.lua", 5, 9},
      {6, 9, "SwapToModal scripts/metamap.lua", 6, 9},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "venue " << c.venue << " level " << c.level);
    // The log and the queue outlive a level, so they are emptied for each case; otherwise the
    // lines of the case before would be in the comparison.
    Lua("gTestLog = {} gCommandQueue = {}");
    Settings().SetCurrentVenue(c.venue);
    Settings().SetCurrentLevel(c.level);
    StartLevel();
    // The cheat leaves a wind-down of 100 ms. One tick of 100 wins the level, the next opens the
    // outro, and after FinishOutro one more does the hand-over.
    Lua("CheatWinLevel()");
    EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_TIMEOUT);
    EXPECT_EQ(mLevel->mTimeoutTimer, 100);
    Tick(100);
    ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WON);
    Tick();
    Lua("FinishOutro()");
    Tick();
    // A hand-over may queue its window instead of opening it at once. Running the queue brings
    // such a window into the log, so both kinds compare alike.
    Lua("for _, f in ipairs(gCommandQueue) do f() end");
    EXPECT_EQ(Log(), std::string("DoModal scripts/outro.lua|") + c.log);
    EXPECT_EQ(Settings().GetCurrentVenue(), c.venueAfter);
    EXPECT_EQ(Settings().GetCurrentLevel(), c.levelAfter);
    DestroyLevel(mLevel);
  }
}

TEST_F(GameLevelTest, WinningRaisesTheLastLevelReachedOnlyBelowNine) {
  Settings().SetCurrentVenue(2);
  Settings().SetCurrentLevel(4);
  StartLevel();
  Lua("CheatWinLevel()");
  Tick(100);
  Tick();
  // Winning index 4 unlocks 4 + 1 = 5. In the second part index 9 is the last of its venue, and
  // the stored 9 must not become 10.
  EXPECT_EQ(Settings().GetLastLevelReachedForVenue(2), 5);
  DestroyLevel(mLevel);
  Settings().SetCurrentLevel(9);
  Settings().SetLastLevelReachedForVenue(2, 9);
  StartLevel();
  Lua("CheatWinLevel()");
  Tick(100);
  Tick();
  EXPECT_EQ(Settings().GetLastLevelReachedForVenue(2), 9);
}

TEST_F(GameLevelTest, PauseTogglesAndQueuesTheMenu) {
  StartLevel();
  mLevel->mGuestCount = 1;
  Lua("DoPause()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  EXPECT_TRUE(mLevel->mAnimsPaused);
  EXPECT_TRUE(mLevel->mMusicPaused);
  // One function is queued, which is the pause menu's request. Resuming adds none: the count is 2
  // only after the second pause below.
  EXPECT_EQ(Eval("#gCommandQueue"), "1");
  // Deactivation while paused keeps it paused.
  mLevel->CanAcceptFocus();
  mLevel->CanAcceptFocus();
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  Lua("Resume()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  EXPECT_FALSE(mLevel->mAnimsPaused);
  EXPECT_FALSE(mLevel->mMusicPaused);
  // Resume on a running level pauses it (it toggles).
  Lua("Resume()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  EXPECT_EQ(Eval("#gCommandQueue"), "2");
  // A paused level resumes under another modal; a running one does not pause.
  TModalWindow* other = PushDialog("pausemenu");
  // With another modal on top the toggle works one way: this call resumes the paused level, and
  // the same call on the running level is refused. It keeps a window over the level from pausing
  // it a second time.
  Lua("DoPauseExt(false)");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  Lua("DoPauseExt(false)");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  // The level's screen has to be on top again, so that the refusal checked next is due to the
  // spent boost and not to the modal.
  mWm->PopModal(other->GetName());
  // After a boost no pause any more.
  ASSERT_NE(leveltest::OwnDanceFloorBoosts(1), nullptr);
  Lua(UseBoostLua());
  Lua("DoPause()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
}

TEST_F(GameLevelTest, PauseIsIgnoredWhileLoading) {
  mLevel = MakeLevel();
  Tick();
  Lua("DoPause()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOADING);
}

TEST_F(GameLevelTest, InstantWinAndLoseActAtThePause) {
  // The instant switches are stored under user -1, unlike preferences such as "endless", which go
  // under the current user.
  Prefs().SetInt(str("instantwin"), 1, -1, true);
  StartLevel();
  Lua("DoPause()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WON);
  DestroyLevel(mLevel);
  // An arcade level skips the instant win and pauses.
  Lua("levelSetting.mode = 'endless'");
  StartLevel();
  Lua("DoPause()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  DestroyLevel(mLevel);
  Prefs().SetInt(str("instantwin"), 0, -1, true);
  Prefs().SetInt(str("instantlose"), 1, -1, true);
  // Nothing has set levelSetting.mode back, so this level is still an arcade one: the instant loss
  // acts there, although the instant win did not.
  StartLevel();
  Lua("DoPause()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOST);
}

TEST_F(GameLevelTest, ArcadeWaitsForTheUpgradePick) {
  Lua("levelSetting.mode = 'endless'");
  StartLevel();
  ASSERT_TRUE(mLevel->mArcade);
  // Five seconds of play without a guest. A story level would have started its wind-down on the
  // first of these ticks.
  for (int t = 0; t < 20; ++t) Tick(250);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY) << "an arcade level never winds down";
  Lua("OpenArcadeUpgrade()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WAITING_UPGRADE);
  EXPECT_EQ(Prefs().GetInt(str("waitingUpgrade"), 0, User()), 1);
  EXPECT_EQ(Eval("#gCommandQueue"), "1");
  // The level clock must stand still while the player chooses, however many ticks pass.
  const int32_t clock = mLevel->GetLevelClock();
  Tick();
  Tick();
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WAITING_UPGRADE);
  EXPECT_EQ(mLevel->GetLevelClock(), clock);
  // Plays the part of the upgrade window: it clears the waiting mark and leaves the chosen id. The
  // next tick sees the cleared mark, applies upgrade 24 (speed 100 to 130), stores the pick and
  // sets the id back to -1 so that it is not applied twice.
  Prefs().SetInt(str("waitingUpgrade"), 0, User(), true);
  Prefs().SetInt(str("arcadeUpgrade"), 24, User(), true);
  Tick();
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  EXPECT_EQ(Prefs().GetInt(str("arcadeUpgrade"), 0, User()), -1);
  EXPECT_FLOAT_EQ(mLevel->mWaitressSpeed, 130.0f);
  std::array<int32_t, 10> stored{};
  Prefs().GetBinary(str("arcadeUpgradeFlag"), stored.data(), 40, User());
  EXPECT_EQ(stored[0], 24);
  // Ten more picks: the eleventh is applied, not stored.
  TDbgCapture log;
  // The stored list has ten places of four bytes, 40 in all, and 24 holds the first. Nine of these
  // picks fill the rest; the tenth still adds its points, so appetizers reach 20 + 10 * 10 = 120,
  // but finds no place and leaves one line in the log.
  for (int pick = 0; pick < 10; ++pick) {
    Lua("OpenArcadeUpgrade()");
    Prefs().SetInt(str("waitingUpgrade"), 0, User(), true);
    Prefs().SetInt(str("arcadeUpgrade"), 1, User(), true);
    Tick();
  }
  EXPECT_EQ(mLevel->mAppetizerPoints, 20 + 10 * 10);
  Prefs().GetBinary(str("arcadeUpgradeFlag"), stored.data(), 40, User());
  EXPECT_EQ(stored, (std::array<int32_t, 10>{24, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(log.Count("applied but not stored"), 1u);
}

TEST_F(GameLevelTest, ThePauseDuringTheUpgradeWaitActsOnlyFromTheLevelsScreen) {
  Lua("levelSetting.mode = 'endless'");
  StartLevel();
  Lua("OpenArcadeUpgrade()");
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WAITING_UPGRADE);
  TModalWindow* window = PushDialog("UpgradeWindow");
  Lua("DoPause()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WAITING_UPGRADE) << "the upgrade window is on top";
  // Opening it again changes nothing: the saved mode stays play.
  Lua("OpenArcadeUpgrade()");
  // A second opening that saved the current mode would save the waiting mode itself, and the level
  // would then return to waiting instead of play.
  EXPECT_EQ(mLevel->mModeBeforePause, TGameLevel::GM_PLAY);
  EXPECT_EQ(Eval("#gCommandQueue"), "1");
  mWm->PopModal(window->GetName());
  Lua("DoPauseExt(false)");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY) << "from the level's screen it returns to the saved mode";
}

TEST_F(GameLevelTest, APauseMessageDuringTheLevelEndIsIgnored) {
  StartLevel();
  Lua("CheatLoseLevel()");
  Tick(100);
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOST);
  // The level answers true to this message even when it ignores it, so the return value does not
  // tell whether it paused; the mode does.
  TMessage pause(1001, str(), nullptr);
  EXPECT_TRUE(mLevel->OnMessage(&pause));
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOST) << "before the outro";
  Tick();
  ASSERT_EQ(Log(), "DoModal scripts/outro.lua");
  EXPECT_TRUE(mLevel->OnMessage(&pause));
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOST) << "after the outro";
}

TEST_F(GameLevelTest, ArcadeIsLostAfterSixSecondsOfUpsetBride) {
  Lua("levelSetting.mode = 'endless'");
  StartLevel();
  mLevel->GetScoreTable().mBridePanic = true;
  // 24 ticks of 250 ms make exactly 6000, which is not yet beyond the limit. The calm tick that
  // follows does not reset the sum, so one more upset millisecond, 6001 in all, loses the level.
  for (int t = 0; t < 24; ++t) Tick(250);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  mLevel->GetScoreTable().mBridePanic = false;
  Tick(250);
  mLevel->GetScoreTable().mBridePanic = true;
  Tick(1);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOST) << "separate upsets add up";
}

TEST_F(GameLevelTest, UpgradesRaisePointsAndSpeeds) {
  StartLevel();
  struct SCase {
    int id;
    // A pointer to the member that the upgrade raises, so one loop can check fields of different
    // names.
    int32_t TGameLevel::*points;
    int32_t gain;
  };
  const SCase points[] = {
      {1, &TGameLevel::mAppetizerPoints, 10},     {2, &TGameLevel::mAppetizerPoints, 10},
      {3, &TGameLevel::mDinnerPoints, 10},        {4, &TGameLevel::mDinnerPoints, 10},
      {5, &TGameLevel::mPatienceUpgradeBonus, 4000}, {19, &TGameLevel::mPatienceUpgradeBonus, 4000},
      {7, &TGameLevel::mCakePoints, 10},          {8, &TGameLevel::mCakePoints, 10},
      {11, &TGameLevel::mSongPoints, 20},         {12, &TGameLevel::mSongPoints, 20},
      {13, &TGameLevel::mDrinkPoints, 20},        {14, &TGameLevel::mDrinkPoints, 20},
      {17, &TGameLevel::mDancePoints, 10},        {18, &TGameLevel::mDancePoints, 10},
  };
  // Two upgrades can raise the same field, as 1 and 2 do, so the check takes the gain from the
  // value just before the call and not from the starting value.
  for (const SCase& c : points) {
    const int32_t before = mLevel->*c.points;
    mLevel->SetUpgrade(c.id);
    EXPECT_EQ(mLevel->*c.points - before, c.gain) << "upgrade " << c.id;
  }
  // 25 without 24 adds speed 3 - speed 2 to speed 1.
  mLevel->SetUpgrade(25);
  EXPECT_FLOAT_EQ(mLevel->mWaitressSpeed, 100.0f + 40.0f);
  mLevel->SetUpgrade(24);
  // Upgrade 24 adds speed 2 minus speed 1, here 30, so 140 + 30 = 170. Taken together the two
  // reach speed 3 even though the higher one came first.
  EXPECT_FLOAT_EQ(mLevel->mWaitressSpeed, 170.0f);
  mLevel->SetUpgrade(31);
  EXPECT_FLOAT_EQ(mLevel->mPlannerSpeed, 150.0f);
  mLevel->SetUpgrade(32);
  EXPECT_FLOAT_EQ(mLevel->mPlannerSpeed, 200.0f);
  // Out of range and without effect: nothing changes.
  const int32_t appetizer = mLevel->mAppetizerPoints;
  // 0, -3 and 33 lie outside the range of ids; 6, 9, 10 and 30 lie inside it but change none of
  // the values checked below.
  for (int id : {0, -3, 33, 6, 9, 10, 30}) mLevel->SetUpgrade(id);
  EXPECT_EQ(mLevel->mAppetizerPoints, appetizer);
  EXPECT_FLOAT_EQ(mLevel->mWaitressSpeed, 170.0f);
  EXPECT_FLOAT_EQ(mLevel->mPlannerSpeed, 200.0f);
}

TEST_F(GameLevelTest, LoadUpgradeAppliesTheFirstEntriesUpToTheLevel) {
  const std::array<int32_t, 10> picks{1, 3, 7, 11, 13, 0, 0, 0, 0, 0};
  Prefs().SetBinary(str("levelUpgrade1"), picks.data(), 40, User(), true);
  StartLevel();
  EXPECT_EQ(mLevel->mAppetizerPoints, 20) << "level index 0 applies nothing";
  EXPECT_FALSE(mLevel->IsUpgradeAvailable(1));
  DestroyLevel(mLevel);
  Settings().SetCurrentLevel(4);
  // Level index 4 applies the first four entries: 1, 3 and 7 add 10 each to a base of 20, and 11
  // adds 20 to 200. Entry 13 is the fifth, so drinks stay at 200 and IsUpgradeAvailable answers
  // false for it.
  StartLevel();
  EXPECT_EQ(mLevel->mAppetizerPoints, 30);
  EXPECT_EQ(mLevel->mDinnerPoints, 30);
  EXPECT_EQ(mLevel->mCakePoints, 30);
  EXPECT_EQ(mLevel->mSongPoints, 220);
  EXPECT_EQ(mLevel->mDrinkPoints, 200) << "the fifth entry is not reached";
  EXPECT_TRUE(mLevel->IsUpgradeAvailable(11));
  EXPECT_FALSE(mLevel->IsUpgradeAvailable(13));
  DestroyLevel(mLevel);
  // A shorter stored value is read as far as it goes.
  const int32_t one = 3;
  Prefs().SetBinary(str("levelUpgrade1"), &one, 4, User(), true);
  // The level index is still 4, but only four bytes are stored, which is one id. The loader must
  // not read past them: upgrade 3 is applied and nothing else.
  StartLevel();
  EXPECT_EQ(mLevel->mDinnerPoints, 30);
  EXPECT_EQ(mLevel->mAppetizerPoints, 20);
}

TEST_F(GameLevelTest, TheFreeBoostIsOfferedFromTheSeventhLevel) {
  StartLevel();
  struct SCase {
    int venue, level;
    bool offered;
  };
  // In venue 1 the offer starts at index 6, the seventh level. In a later venue it holds from
  // index 0, so the level index counts only in the first venue.
  const SCase cases[] = {{1, 0, false}, {1, 5, false}, {1, 6, true}, {1, 9, true}, {2, 0, true}, {4, 3, true}};
  for (const SCase& c : cases) {
    Settings().SetCurrentVenue(c.venue);
    Settings().SetCurrentLevel(c.level);
    EXPECT_EQ(mLevel->OfferFreeBoost(), c.offered) << c.venue << "/" << c.level;
    EXPECT_EQ(Eval("OfferFreeBoost()"), c.offered ? "true" : "false");
  }
  Settings().SetFreeBoostReceived(true);
  EXPECT_FALSE(mLevel->OfferFreeBoost());
}

TEST_F(GameLevelTest, CheatsMoveTheScore) {
  StartLevel();
  TScoreTable& table = mLevel->GetScoreTable();
  Lua("CheatPoints()");
  EXPECT_EQ(table.GetScore(), 500);
  Lua("CheatGoalPoints()");
  EXPECT_EQ(table.GetScore(), 500) << "the goal (300) is already met";
  Lua("CheatExpertPoints()");
  EXPECT_EQ(table.GetScore(), 600);
  Lua("CheatLoseLevel()");
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_TIMEOUT);
  EXPECT_EQ(mLevel->mPendingResult, TGameLevel::GM_LOST);
  // The cheats can follow each other within one wind-down: the pending loss becomes a win. The
  // score was raised to the expert goal before, so it stays at 600 and is not added to again.
  Lua("CheatWinExpert()");
  EXPECT_EQ(mLevel->mPendingResult, TGameLevel::GM_WON);
  EXPECT_EQ(table.GetScore(), 600);
  Lua("ToggleRenderBoundingBoxes()");
  EXPECT_TRUE(mLevel->mRenderBoundingBoxes);
}

TEST_F(GameLevelTest, TheStatusPanelIsSetUpAtLoadingAndFollowsTheScore) {
  StartLevel();
  const std::shared_ptr<TStatusWidget> panel = mLevel->mStatusWidget;
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->mParent, static_cast<TSprite*>(mLevel->mRootSprite.get()));
  EXPECT_EQ(panel->mPassScore, 300);
  EXPECT_EQ(panel->mExpertScore, 600);
  EXPECT_EQ(mLevel->GetScoreTable().mMaxHappiness, 500.0f) << "the file's default largest happiness";
  Lua("CheatPoints()");
  // The panel follows the score at once, without a tick, but the goal marks wait for the next tick
  // of play. 500 is past the goal of 300 and short of the expert goal of 600, so just one of them
  // is set.
  EXPECT_EQ(panel->GetScore(), 500);
  EXPECT_FALSE(mLevel->mGoalReached);
  Tick();
  EXPECT_TRUE(mLevel->mGoalReached) << "the play tick checks the goals";
  EXPECT_FALSE(mLevel->mExpertGoalReached);
  EXPECT_EQ(panel->mExpertScore, 600);
}

TEST_F(GameLevelTest, TheLevelEndKeepsTheBestScoreAndTheCareerTotal) {
  const int venue = Settings().GetCurrentVenue();
  // Score keys use level numbers from 1, while the settings hold an index from 0, hence the + 1.
  // Index 0 of venue 1 is stored under Score1.1 and the level after it under Score1.2.
  const int level = Settings().GetCurrentLevel() + 1;
  // The following level was played before.
  Prefs().SetInt(str::getFormatted("Score%d.%d", venue, level + 1), 40, User(), true);
  StartLevel();
  Lua("CheatPoints()");
  Tick();
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_TIMEOUT);
  // The bound of 40 ticks covers the 10000 ms wind-down. The loop also stops as soon as the mode
  // changes, because one more tick would already run the outro.
  for (int t = 0; t < 10000 / 250 && mLevel->GetGameMode() == TGameLevel::GM_TIMEOUT; ++t) Tick(250);
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WON);
  Tick();
  EXPECT_EQ(Log(), "DoModal scripts/outro.lua");
  EXPECT_EQ(Prefs().GetInt(str::getFormatted("Score%d.%d", venue, level), -1, User()), 500);
  EXPECT_EQ(Prefs().GetInt(str::getFormatted("Expert%d.%d", venue, level), 0, User()), 0) << "600 not reached";
  // The total is summed over the stored best scores, 500 for this level and 40 for the next one,
  // so a level played earlier counts although this run did not touch it.
  EXPECT_EQ(Prefs().GetInt(str("totalScore"), -1, User()), 500 + 40);
}

TEST_F(GameLevelTest, ANotificationLastsTwoSecondsOfPlay) {
  StartLevel();
  mLevel->mGuestCount = 1;
  mLevel->SpawnNotification(str("Well done"), false);
  EXPECT_NE(mLevel->GetNotificationText(), nullptr);
  EXPECT_EQ(mLevel->mNotificationTime, 2000);
  Tick(250);
  EXPECT_EQ(mLevel->mNotificationTime, 1750);
  // Ten ticks take 2500 ms from the 1750 left. The time stops at 0 and does not go negative.
  for (int t = 0; t < 10; ++t) Tick(250);
  EXPECT_EQ(mLevel->mNotificationTime, 0);
}

TEST_F(GameLevelTest, TheMusicFade) {
  jxTestWriteFile(mSandbox->Content("assets/audio/music/big_band_2.caf"),
                  jxsoundtest::Caf(jxsoundtest::Sine(2205, 1, 22050, 440, 0.5), 1, 22050));
  TFile::ScanForResources();
  StartLevel();
  EXPECT_EQ(mLevel->mFastMusicFile, str("audio/music/big_band_2.caf")) << "the default fast track";
  mLevel->StartMusicFade(0, 1000, 300);
  // The steps give 300, 600 and 900 with the fade still active. The fourth would give 1200, so it
  // is cut to the target of 1000 and the fade ends.
  for (int i = 0; i < 3; ++i) mLevel->HandleMusicFadeUpdate();
  EXPECT_TRUE(mLevel->mMusicFadeActive);
  mLevel->HandleMusicFadeUpdate();
  EXPECT_FALSE(mLevel->mMusicFadeActive);
  EXPECT_EQ(mLevel->mMusicFadeCurrent, 1000);
  // Falling to silence turns into a fade-in two steps below it, with the
  // fast music.
  mLevel->StartMusicFade(500, 1000, -250);
  // 500 - 250 = 250. Fade values are thousandths of the volume, so the group is set to 0.25.
  mLevel->HandleMusicFadeUpdate();
  EXPECT_EQ(mLevel->mMusicFadeCurrent, 250);
  TSoundManager* sounds = TSoundManager::GetInstance();
  ASSERT_NE(sounds, nullptr);
  EXPECT_FLOAT_EQ(sounds->GetVolumeForSoundGroup(1), 0.25f);
  EXPECT_EQ(mLevel->mFastMusic1, nullptr);
  // 250 - 250 reaches 0, so the fade turns round: the step becomes +250 and the value -500, two
  // steps below silence. The next two calls give -250 and 0, so the volume is still 0 when the
  // fast track has already started.
  mLevel->HandleMusicFadeUpdate();
  EXPECT_EQ(mLevel->mMusicFadeCurrent, -500);
  EXPECT_EQ(mLevel->mMusicFadeStep, 250);
  EXPECT_NE(mLevel->mFastMusic1, nullptr) << "the fast track starts";
  EXPECT_TRUE(mLevel->mMusicFadeActive);
  mLevel->HandleMusicFadeUpdate();
  mLevel->HandleMusicFadeUpdate();
  EXPECT_EQ(mLevel->mMusicFadeCurrent, 0);
  EXPECT_FLOAT_EQ(sounds->GetVolumeForSoundGroup(1), 0.0f);
}

// The switches act on the track that plays: the slow one, or the fast one
// while the fast music is on; resuming a stopped music starts it again.
TEST_F(GameLevelTest, TheMusicSwitchesActOnTheTrackThatPlays) {
  const std::string caf = jxsoundtest::Caf(jxsoundtest::Sine(22050, 1, 22050, 440, 0.5), 1, 22050);
  for (const char* name : {"big_band_1", "big_band_2"})
    jxTestWriteFile(mSandbox->Content(std::string("assets/audio/music/") + name + ".caf"), caf);
  TFile::ScanForResources();
  TSoundManager* sounds = TSoundManager::GetInstance();
  ASSERT_NE(sounds, nullptr);
  std::vector<std::shared_ptr<TSoundInstance>> started;
  // Set before StartLevel so that the music started during loading is caught as well. The
  // instances are kept in order of their start, the newest at the end.
  sounds->SetStartObserver([&](const std::shared_ptr<TSoundInstance>& i) { started.push_back(i); });
  // The observer holds a reference to the local vector, so it must be gone before the vector is.
  // This object is declared later and so is destroyed first, also when a failed assertion leaves
  // the test early.
  struct SForget {
    TSoundManager* sounds;
    ~SForget() { sounds->SetStartObserver(nullptr); }
  } forget{sounds};
  // Searches from the newest start backwards and compares by part of the file name, so after a
  // restart it gives the new instance and not the killed one.
  auto last = [&](const char* name) -> std::shared_ptr<TSoundInstance> {
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      const std::shared_ptr<TSound> s = *it ? (*it)->GetSound() : nullptr;
      if (s && std::string(s->GetFile().get_utf8()).find(name) != std::string::npos) return *it;
    }
    return nullptr;
  };
  StartLevel();
  const std::shared_ptr<TSoundInstance> slow = last("big_band_1");
  ASSERT_NE(slow, nullptr) << "loading starts the slow music";
  mLevel->PauseMusic(true);
  EXPECT_TRUE(slow->IsPaused());
  mLevel->PauseMusic(false);
  EXPECT_FALSE(slow->IsPaused());
  mLevel->StopMusic();
  EXPECT_TRUE(mLevel->mMusicStopped);
  EXPECT_TRUE(slow->IsKilled());
  // The same call that lifts a pause has to do more after a stop: the old instance is killed and
  // cannot go on, so a new one is started and the stopped mark is cleared.
  mLevel->PauseMusic(false);
  EXPECT_FALSE(mLevel->mMusicStopped);
  const std::shared_ptr<TSoundInstance> again = last("big_band_1");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, slow) << "a stopped music starts again";
  // The flag decides which track the switches act on. The slow instance is left as it is, which
  // lets the checks below prove that pausing and stopping pass it by.
  mLevel->mFastMusicOn = true;
  mLevel->PlayMusic();
  const std::shared_ptr<TSoundInstance> fast = last("big_band_2");
  ASSERT_NE(fast, nullptr);
  mLevel->PauseMusic(true);
  EXPECT_TRUE(fast->IsPaused());
  EXPECT_FALSE(again->IsPaused()) << "the slow track is not the one playing";
  mLevel->StopMusic();
  EXPECT_TRUE(fast->IsKilled());
  EXPECT_FALSE(again->IsKilled());
}

TEST_F(GameLevelTest, LuaGlobalsOutliveNoLevel) {
  mLevel = MakeLevel();
  for (const char* name : TGameLevel::kLuaGlobals) EXPECT_EQ(Eval("type(" + std::string(name) + ")"), "function") << name;
  TDbgCapture log;
  DestroyLevel(mLevel);
  EXPECT_FALSE(TGameLevel::IsInGame());
  // Scripts may still call these names after the level is gone. The calls must run without a
  // level: each of these two logs a line, and the questions below do not answer true.
  Lua("Resume() UseBoost('boost_1')");
  EXPECT_NE(Eval("OfferFreeBoost()"), "true");
  EXPECT_NE(Eval("BoostButtonAllowed()"), "true");
  EXPECT_GE(log.Count("Resume"), 1u);
  EXPECT_GE(log.Count("UseBoost"), 1u);
  // A newer level's globals survive the older level's destruction.
  TGameLevel* first = MakeLevel();
  mLevel = MakeLevel();
  // Both levels registered the same global names, and the newer one owns them now. Destroying the
  // older must leave them in place, or the call below would not reach the newer level.
  DestroyLevel(first);
  Lua("CheatPoints()");
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 500);
}

TEST_F(GameLevelTest, ALevelSeedsTheGeneratorsFromTheConfiguration) {
  // Makes a level and draws from each generator it seeds: the shared one, the particles' two and
  // Lua's. The planner's idle time, drawn while the level is made, is included. The number and
  // order of the draws have to stay equal between calls, or equal seeds would give different
  // lists.
  auto draws = [this]() {
    mLevel = MakeLevel();
    std::vector<uint32_t> out;
    for (int i = 0; i < 3; ++i) out.push_back(TEngineServices::Get().GetSharedRandom()->Rand32());
    out.push_back(CV35::jxParticleDrawRandom().Rand32());
    // A particle system made later starts from the level's seed too.
    {
      CV35::TLuaParticleSystem system;
      out.push_back(CV35::jxParticleRandom()->Rand32());
    }
    EXPECT_GE(mLevel->mPlannerIdleTimer, 5000);
    EXPECT_LE(mLevel->mPlannerIdleTimer, 7000);
    out.push_back(static_cast<uint32_t>(mLevel->mPlannerIdleTimer));
    const std::string lua = Eval("math.random(1000000)");
    DestroyLevel(mLevel);
    return std::make_pair(out, lua);
  };
  const auto first = draws();
  const auto second = draws();
  EXPECT_EQ(first, second);
  TConfig::Set(str(TGameLevel::kSeedKey), str("78"));
  EXPECT_NE(draws().first, first.first);
  // Without the value the clock in seconds is the seed.
  TConfig::Set(str(TGameLevel::kSeedKey), str(""));
  mClock->SetWallSeconds(1234567);
  EXPECT_EQ(TGameLevel::SeedGenerators(), 1234567u);
}

TEST_F(GameLevelTest, TheDanceFloorBoostEndsPlayAfterFourSeconds) {
  StartLevel();
  mLevel->mGuestCount = 2;
  // Two owned: the second is refused by the level, not for want of one.
  ASSERT_NE(leveltest::OwnDanceFloorBoosts(2), nullptr);
  Lua(UseBoostLua());
  EXPECT_TRUE(mLevel->mBoostUsed);
  // 16 ticks of 250 ms bring the timer from 4000 to exactly 0, and play ends only below 0, so it
  // takes one more millisecond.
  for (int t = 0; t < 16; ++t) Tick(250);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY) << "4000 ms are not yet below 0";
  Tick(1);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_TIMEOUT);
  EXPECT_EQ(mLevel->mTimeoutTimer, 5000);
  EXPECT_EQ(mLevel->mPendingResult, TGameLevel::GM_WON);
  // The boost finishes the level for the player: both guests count as done and the score is lifted
  // to the goal of 300, so the pending result is a win.
  EXPECT_EQ(mLevel->mGuestsDone, 2);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 300);
  // A second boost in the same level does nothing.
  mLevel->mDanceTimerArmed = false;
  // The timer was disarmed by hand just above, so if the second boost were accepted it would show
  // as armed again. The count of 1 confirms that the second one was not spent.
  Lua(UseBoostLua());
  EXPECT_FALSE(mLevel->mDanceTimerArmed);
  EXPECT_EQ(TGameplayBoostManager::GetInstance()->GetBoostCount(str(leveltest::kDanceFloorBoostId)), 1);
}

// The level spends only a boost the player owns, found by the part of its
// external identifier from "currency" on: an identifier that names no
// boost, or a boost none of which is owned, changes nothing but a line.
TEST_F(GameLevelTest, UseBoostSpendsOnlyABoostThePlayerOwns) {
  // The cases differ in the identifier passed and the number owned. The plain boost id is refused
  // although one is owned, while a different prefix before "currency" is accepted.
  const struct {
    const char* id;
    int owned;
    bool used;
    const char* line;
  } cases[] = {
      {leveltest::kDanceFloorBoost, 0, false, "the player owns no boost_1"},
      {leveltest::kDanceFloorBoostId, 1, false, "no boost for boost_1"},
      {"org.corvane.weddingplanner.currency.boost.none", 1, false, "no boost for"},
      {leveltest::kDanceFloorBoost, 1, true, nullptr},
      {"elsewhere.currency.boost.dancefloor", 3, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " with " + std::to_string(c.owned) + " owned");
    StartLevel();
    mLevel->mGuestCount = 2;
    TGameplayBoostManager* boosts = TGameplayBoostManager::GetInstance();
    ASSERT_TRUE(boosts->LoadBoosts());
    const str id(leveltest::kDanceFloorBoostId);
    // The boosts owned carry over from the case before, so they are first taken down to none and
    // then raised to this case's number.
    boosts->DecrementBoostCount(id, boosts->GetBoostCount(id));
    boosts->IncrementBoostCount(id, c.owned);
    // Starts after the level and the boosts are set up, so the counts below cover the lines of the
    // UseBoost call alone.
    TDbgCapture log;
    Lua(std::string("UseBoost('") + c.id + "')");
    EXPECT_EQ(mLevel->mBoostUsed, c.used);
    EXPECT_EQ(mLevel->mDanceTimerArmed, c.used);
    EXPECT_EQ(mLevel->mPauseAllowed, !c.used);
    EXPECT_EQ(boosts->GetBoostCount(id), c.used ? c.owned - 1 : c.owned);
    // The stored count is checked apart from the manager's own: a spent boost that was not written
    // back would return with the next load.
    EXPECT_EQ(Settings().GetGameplayBoostCount(id), c.used ? c.owned - 1 : c.owned) << "stored";
    if (c.line) {
      EXPECT_EQ(log.Count(c.line), 1u) << c.line;
    } else {
      EXPECT_EQ(log.Count("UseBoost"), 0u);
    }
    // Nothing spent: the level plays on past the dance-floor boost's four
    // seconds.
    if (!c.used) {
      for (int t = 0; t < 20; ++t) Tick(250);
      EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
    }
    DestroyLevel(mLevel);
  }
}

TEST_F(GameLevelTest, TheReseatScheduleIsConsumedOnePairPerTick) {
  Lua("gameObject.reseatingList = { 100, 1, 100, 2, 5000, 3 }");
  StartLevel();
  mLevel->mGuestCount = 1;
  EXPECT_EQ(mLevel->mReseatingList.size(), 6u);
  // The list holds pairs, a time followed by a number. The level clock stands at exactly 100 after
  // this tick, and the first pair waits until the clock is past its time.
  Tick(100);
  EXPECT_EQ(mLevel->mReseatingList.size(), 6u) << "the clock must pass the time, not meet it";
  Tick(20);
  EXPECT_EQ(mLevel->mReseatingList.size(), 4u);
  // The second pair has the same time and was already due on the tick before, but one tick takes
  // one pair, so it goes now. The pair at 5000 stays.
  Tick(20);
  EXPECT_EQ(mLevel->mReseatingList, (std::list<int32_t>{5000, 3}));
  Tick(20);
  EXPECT_EQ(mLevel->mReseatingList.size(), 2u);
}

TEST_F(GameLevelTest, TheBoostArrowSlidesLeftAndStartsAgain) {
  StartLevel();
  mLevel->mGuestCount = 1;
  TWindow* arrow = mLevelScreen->GetChildWindow(str("boostArrow"), -1);
  arrow->SetFlags(arrow->GetFlags() | TWindow::kEnabled | TWindow::kVisible);
  // One pixel short of the turning point: the first tick moves the arrow by 1 to TUnit(60), and
  // the next sends it back to TUnit(85). The top of 7 is there to show that only the horizontal
  // position changes.
  arrow->SetWindowPos(TUnit(60) + 1, 7);
  Tick();
  EXPECT_EQ(arrow->GetLocalRect().left, TUnit(60));
  Tick();
  EXPECT_EQ(arrow->GetLocalRect().left, TUnit(85));
  EXPECT_EQ(arrow->GetLocalRect().top, 7);
  // A hidden arrow stays where it is.
  arrow->SetFlags(arrow->GetFlags() & ~static_cast<uint32_t>(TWindow::kVisible));
  Tick();
  EXPECT_EQ(arrow->GetLocalRect().left, TUnit(85));
}

TEST_F(GameLevelTest, LoadUpgradeAppliesAtMostTenEntries) {
  const std::array<int32_t, 10> picks{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  Prefs().SetBinary(str("levelUpgrade1"), picks.data(), 40, User(), true);
  // Index 14 asks for more entries than the ten that can be stored. The loop must stop at the
  // tenth, giving 20 + 100, and not read beyond the array.
  Settings().SetCurrentLevel(14);
  StartLevel();
  EXPECT_EQ(mLevel->mAppetizerPoints, 20 + 10 * 10);
}

TEST_F(GameLevelTest, WindowScriptsMakeTheLevelByItsTypeName) {
  // The type has to be known to the window manager before the script runs, because the script
  // creates the level by its type name.
  TGameLevel::RegisterWindowType();
  ASSERT_TRUE(mWm->AddWindowType(str(TGameLevel::kWindowTypeName), TGameLevel::ClassId()));
  ASSERT_TRUE(Run("MakeDialog { GameWindow { name = 'GameWindow' } }", mLevelScreen));
  TGameLevel* level = TWindow::GetCast<TGameLevel>(mLevelScreen->GetChildWindow(str("GameWindow"), 1));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_LOADING);
  EXPECT_TRUE(TGameLevel::IsInGame());
  EXPECT_EQ(TWindow::GetCast<TGameLevel>(mLevelScreen), nullptr);
  EXPECT_EQ(TWindow::GetCast<TGameLevel>(nullptr), nullptr);
  // Its task runs it while its screen is on top (the opening talk bubble
  // closed once loading ends).
  for (int i = 0; i < 12; ++i) {
    // Frame() lets the level's own task do the updates instead of a direct call. Ten frames load
    // the level; with the bubble closed and no guests, play then goes over to the wind-down within
    // the two frames left.
    AdvanceMs(20);
    Frame();
    if (level->mTalkBubbleShown) level->CloseBriselTalkBubble();
  }
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_TIMEOUT);
  // Hands the script's level to the fixture, so that TearDown takes it from the screen and deletes
  // it.
  mLevel = level;
}

TEST_F(GameLevelTest, ALevelFileWithoutSpeedsOrSettingsLoadsWithDefaults) {
  Lua("basicSetting = nil levelSetting = nil gameObject = { reseatingList = { 3, 5, 8 } }");
  TDbgCapture log;
  StartLevel();
  EXPECT_FLOAT_EQ(mLevel->mWaitressSpeed, 0.0f);
  EXPECT_FLOAT_EQ(mLevel->mPlannerSpeed, 0.0f);
  EXPECT_EQ(mLevel->mTotalTime, 100000);
  EXPECT_EQ(mLevel->mLastRequest, 4);
  EXPECT_EQ(mLevel->GetScoreTable().mGoalScore, 1000);
  // One line each, naming the file, although several stages read them.
  EXPECT_EQ(log.Count("game1.1.lua has no table basicSetting"), 1u);
  EXPECT_EQ(log.Count("game1.1.lua has no table levelSetting"), 1u);
  EXPECT_EQ(mLevel->mReseatingList, (std::list<int32_t>{3, 5})) << "the trailing time is dropped";
}

TEST_F(GameLevelTest, WinBurstsKeepEachAxisWithinItsOwnPadding) {
  // A 1136 x 640 landscape device showing a 960 x 640 game: 88 pixels of
  // padding left and right, none above and below.
  TGLView view;
  view.awakeFromNib();
  TIPhoneDisplay display;
  // Puts the display service and the static sizes back to their defaults when the test ends, also
  // after a failed assertion. They are shared by the whole process and would otherwise change the
  // layout of later tests.
  struct SLent {
    TIPhoneDisplay* display;
    ~SLent() {
      TEngineServices::Get().mDisplay.Forget(display);
      TIPhoneDisplay::mDeviceDimensions[0] = TIPhoneDisplay::mDeviceDimensions[1] = 0;
      TIPhoneDisplay::mScaleFactor = 1.0f;
    }
  } lent{&display};
  TEngineServices::Get().mDisplay.Lend(&display);
  TIPhoneDisplay::SetFixedDisplay(1136, 640, 960, 640, 1600, 640, 2);
  THandheldDisplayMode mode;
  mode.width = 960;
  mode.height = 640;
  mode.windowed = true;
  mode.scaleMode = 1;
  mode.orientation = THandheldDisplayMode::kLandscape;
  ASSERT_TRUE(display.SetHandheldDisplayMode(mode));
  const int padX = THandheldPlatform::GetDevicePaddingX();
  const int padY = THandheldPlatform::GetDevicePaddingY();
  // With equal paddings a mix-up of the axes could not be seen, so the test insists on a display
  // where they differ.
  ASSERT_NE(padX, padY);
  mLevel = MakeLevel();
  // Bounds that mixed the two paddings would reach past one of these
  // within 120 draws.
  for (int i = 0; i < 40; ++i) {
    // Each call places three bursts, so 40 rounds give 120 points. Each point is checked against
    // its own axis: the same lower margin of 106 units, but an upper limit of 746 across and 534
    // down, plus that axis's padding.
    mLevel->StartWinAnimation();
    for (const TVec2& at : mLevel->mLastWinBursts) {
      EXPECT_GE(at.x, TUnit(106) + padX);
      EXPECT_LE(at.x, TUnit(746) + padX);
      EXPECT_GE(at.y, TUnit(106) + padY);
      EXPECT_LE(at.y, TUnit(534) + padY);
    }
  }
}

// The end-of-game fireworks belong to the last wedding (venue 5, level
// index 9); every other level uses its venue's: three bursts, then the
// full-screen script once.
TEST_F(GameLevelTest, TheEndOfGameFireworksAreOnlyForTheLastWedding) {
  // Writes an effect script whose duration serves as its label: after a win, the durations of the
  // running effects tell which files were started.
  auto put = [&](const std::string& name, int seconds) {
    jxTestWriteFile(mSandbox->Content("assets/fx/" + name + ".lua"),
                    "sfx_list = { { type = 'sprite', position = { x = 0, y = 0 }, duration = " +
                        std::to_string(seconds) + " } }");
  };
  put("fx_end_of_game", 50);
  put("fx_end_of_game_fullscreen", 51);
  put("fx_end_of_level_1", 10);
  put("fx_end_of_level_1_fullscreen", 11);
  put("fx_end_of_level_5", 20);
  put("fx_end_of_level_5_fullscreen", 21);
  TFile::ScanForResources();
  mLevel = MakeLevel();
  const struct {
    int venue, level, burst, screen;
  } cases[] = {{1, 9, 10, 11}, {5, 8, 20, 21}, {5, 9, 50, 51}};
  for (const auto& c : cases) {
    Settings().SetCurrentVenue(c.venue);
    Settings().SetCurrentLevel(c.level);
    // GetID gives the next number to be handed out, so the effects this call starts have the
    // numbers from here up to the new value. Numbers that belong to no effect are skipped.
    const int32_t first = TSpecialEffectsManager::GetID();
    mLevel->StartWinAnimation();
    std::vector<int> durations;
    for (int32_t id = first; id < TSpecialEffectsManager::GetID(); ++id)
      if (const TSpecialEffect* e = mLevel->GetEffects().GetSpecialEffect(id))
        durations.push_back(static_cast<int>(e->mDuration));
    EXPECT_EQ(durations, (std::vector<int>{c.burst, c.burst, c.burst, c.screen})) << c.venue << "/" << c.level;
  }
}

TEST_F(GameLevelTest, WindowAnswersPauseAndSilenceTheLevel) {
  StartLevel();
  mLevel->mGuestCount = 1;
  // Unlike the Lua function Resume, which toggles, this message leaves a running level running.
  TMessage resume(1002, str(), nullptr);
  EXPECT_TRUE(mLevel->OnMessage(&resume));
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  TMessage pause(1001, str(), nullptr);
  EXPECT_TRUE(mLevel->OnMessage(&pause));
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  EXPECT_TRUE(mLevel->OnMessage(&pause));
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED) << "1001 pauses only in play or the wind-down";
  // Pausing by message also gives the level the keyboard focus.
  EXPECT_EQ(mWm->GetFocus(), mLevel);
  Lua("Resume()");
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PLAY);
  // The application's deactivation and reactivation: paused and silent.
  EXPECT_TRUE(mLevel->CanAcceptFocus());
  EXPECT_TRUE(mLevel->CanAcceptFocus());
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  EXPECT_TRUE(mLevel->mMusicStopped);
}

TEST_F(GameLevelTest, LoadingSetsUpTheSpriteObjects) {
  // The blaster setting is what makes the level create its boost meter, which the checks below
  // need.
  Lua("levelSetting.blaster = 1");
  StartLevel();
  ASSERT_NE(mLevel->mChef, nullptr);
  EXPECT_EQ(mLevel->mChef->mStates,
            (std::vector<str>{str("characters/chef/cheftolvar_idle"), str("characters/chef/cheftolvar_cooking")}));
  EXPECT_EQ(mLevel->mChef->mFrameTime, 50);
  EXPECT_EQ(mLevel->mChef->mLayer, 4);
  EXPECT_EQ(mLevel->mChef->mParent, mLevel->mRootSprite.get());
  ASSERT_NE(mLevel->mFire, nullptr);
  EXPECT_FALSE(mLevel->mFire->mVisible);
  for (const auto& burst : {mLevel->mHeartBurst1, mLevel->mHeartBurst2}) {
    ASSERT_NE(burst, nullptr);
    EXPECT_FALSE(burst->mVisible);
    EXPECT_EQ(burst->mStates, std::vector<str>{str("images/heartburst")});
  }
  ASSERT_NE(mLevel->mBoostMeter, nullptr);
  // Made on layers 10514 and 10513, the fire and the meter are stacked by
  // depth as loading ends: each one's layer is its place in the depth order.
  const std::vector<TSprite*>& depth = mLevel->mDepthSprites;
  const TSprite* const figures[] = {mLevel->mFire.get(), mLevel->mBoostMeter.get()};
  for (const TSprite* figure : figures) {
    // The place in the depth list gives the layer: the first depth layer plus one step for each
    // sprite before it. A layer that did not follow the list would draw the figure in the wrong
    // order.
    const auto at = std::find(depth.begin(), depth.end(), figure);
    ASSERT_NE(at, depth.end());
    EXPECT_EQ(figure->mLayer,
              TGameLevel::kFirstDepthLayer + TGameLevel::kDepthLayerStep * static_cast<int>(at - depth.begin()));
  }
  EXPECT_TRUE(mLevel->mRootSprite->mVisible);
  // Chef, food counter, dish bin, the planner's table and its three
  // glasses, planner, server, fire, the DJ table and the three flowers are
  // the level's objects.
  EXPECT_EQ(mLevel->mObjects.size(), 14u);
  EXPECT_EQ(mLevel->mSlowMusicFile, str("audio/music/big_band_1.caf"));
  // Cleaning detaches them all.
  mLevel->CleanLevel();
  // The sprite objects themselves survive the cleaning; they lose their parent and their place
  // among the level's objects.
  EXPECT_EQ(mLevel->mChef->mParent, nullptr);
  EXPECT_EQ(mLevel->mBoostMeter->mParent, nullptr);
  EXPECT_TRUE(mLevel->mObjects.empty());
}

TEST_F(GameLevelTest, TheTalkBubbleHoldsPlayForTwelveSeconds) {
  StartLevel();
  mLevel->mGuestCount = 1;
  mLevel->mTalkBubbleShown = true;
  TDbgCapture log;
  const int32_t clock = mLevel->GetLevelClock();
  // 48 ticks of 250 ms add up to exactly 12000, and the bubble closes only beyond that. The tick
  // of 1 ms closes it, but that tick still adds nothing to the level clock.
  for (int t = 0; t < 48; ++t) Tick(250);
  EXPECT_TRUE(mLevel->mTalkBubbleShown) << "12000 ms are not yet beyond 12000";
  EXPECT_EQ(mLevel->GetLevelClock(), clock) << "the game stands still";
  Tick(1);
  EXPECT_FALSE(mLevel->mTalkBubbleShown);
  EXPECT_EQ(log.Count("Precaching assets - stage 1"), 1u);
  Tick(20);
  EXPECT_EQ(mLevel->GetLevelClock(), clock + 20) << "play begins on the next tick";
}

TEST_F(GameLevelTest, PlanningPointsShowOnceAsANotification) {
  StartLevel();
  mLevel->mGuestCount = 1;
  // The bonus is set by hand because StartLevel leaves no correct planning picks. The tick clears
  // the mark, so the message cannot appear again on the next one.
  mLevel->mPlanningBonusPending = true;
  mLevel->mPlanningBonusPoints = 300;
  Tick();
  EXPECT_FALSE(mLevel->mPlanningBonusPending);
  EXPECT_NE(mLevel->GetNotificationText(), nullptr);
  EXPECT_EQ(mLevel->mNotificationTime, 2000 - 20) << "shown, then counted down by the same tick";
}

TEST_F(GameLevelTest, EffectsRunInEveryModeButFourteen) {
  // An effect of ten seconds that is there just for its countdown, which shows whether the effects
  // were updated in a given mode.
  jxTestWriteFile(mSandbox->Content("assets/fx/timer.lua"),
                  "sfx_list = { { type = 'sprite', position = { x = 0, y = 0 }, duration = 10 } }");
  TFile::ScanForResources();
  mLevel = MakeLevel();
  const int group = mLevel->GetEffects().AddSpecialEffectScript(str("fx/timer.lua"), nullptr);
  TSpecialEffect* effect = mLevel->GetEffects().GetSpecialEffect(group);
  ASSERT_NE(effect, nullptr);
  Tick();  // the first tick counts no time
  Tick(100);
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_LOADING);
  EXPECT_NEAR(effect->mTimeLeft, 9.9f, 1e-4) << "loading";
  // Two ticks have run already, so eight of these finish the loading. The pause below needs that,
  // since it is ignored while the level loads.
  for (int i = 0; i < 9; ++i) Tick();
  mLevel->mGuestCount = 1;
  Lua("DoPauseExt(false)");
  ASSERT_EQ(mLevel->GetGameMode(), TGameLevel::GM_PAUSED);
  // Taken after the pause, so the difference measured next comes from the 100 ms tick in the
  // paused mode alone.
  const float paused = effect->mTimeLeft;
  Tick(100);
  EXPECT_NEAR(effect->mTimeLeft, paused - 0.1f, 1e-4) << "paused";
  mLevel->mGameMode = TGameLevel::GM_ENDED;
  Tick(100);
  EXPECT_NEAR(effect->mTimeLeft, paused - 0.1f, 1e-4) << "mode 14";
}

TEST_F(GameLevelTest, HudButtonsAreFoundAtAnyDepthAndMissingOnesSkipped) {
  mLevel = MakeLevel();
  // Nests the button one window deeper than the HUD, so a search limited to the screen's direct
  // children would miss it.
  TWindow* box = new TWindow();
  box->SetName(str("box"));
  mLevelScreen->AdoptChild(box, false);
  TWindow* deep = new TWindow();
  deep->SetName(str("deep"));
  box->AdoptChild(deep, false);
  mLevel->ShowButton(str("deep"));
  EXPECT_TRUE(deep->IsEnabled() && deep->IsVisible());
  mLevel->HideButton(str("deep"));
  EXPECT_FALSE(deep->IsEnabled() || deep->IsVisible());
  // A name that fits no window has to be passed over, since a screen need not have all the HUD
  // buttons.
  mLevel->HideButton(str("missing"));
  TWindow* plan = new TWindow();
  plan->SetName(str("lets_plan"));
  // The planning button is a child of the level itself, not of its screen, so the two planning
  // functions have to look among the level's own windows as well.
  mLevel->AdoptChild(plan, false);
  Lua("HidePlanningButtons()");
  EXPECT_FALSE(Shown("pause"));
  EXPECT_FALSE(plan->IsVisible() || plan->IsEnabled());
  Lua("RevealPlanningButtons()");
  EXPECT_TRUE(plan->IsVisible() && plan->IsEnabled());
  EXPECT_FALSE(Shown("pause")) << "the pause button stays hidden";
  // A level without a parent shows and hides nothing.
  TGameLevel* alone = new TGameLevel();
  // This level was never put under a screen, so it has nowhere to look for the button. The call
  // must cope with that, and the level can be deleted directly because no parent holds it.
  alone->ShowButton(str("pause"));
  EXPECT_FALSE(Shown("pause"));
  delete alone;
}
