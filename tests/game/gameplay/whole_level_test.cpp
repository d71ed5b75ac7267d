// Whole levels of the sample content played headless by the scripted
// player, each run twice with one seed to the same log and the same frames:
// the first sample level served to its goal, wound down and won, with the
// level end's records, the stored best, the medal text and the hand-over to
// the next level; an arcade copy of it with nobody seated, lost when the
// bride has been upset too long and offered again; the arcade copy through
// an upgrade pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/game_state.h"
#include "core/hiscores/jxhiscores.h"
#include "core/prefs.h"
#include "game/support/harness_script_world.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingwaitress.h"
#include "support/game_state_recorder.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::RunScripted;
using leveltest::SScriptedRunResult;
using leveltest::SScriptOptions;

// One run: the level harness as the scripted player's world. A run is made
// outside the test's own fixture, so that two of them, one after the
// other, each start from a fresh engine.
class WholeLevelRun : public leveltest::THarnessScriptWorld {
 public:
  // `arcade`: the sample level as an arcade level, with the level's button
  // that opens the upgrade pick.
  explicit WholeLevelRun(bool arcade) {
    if (!arcade) return;
    MakeOverlay("wholelevel");
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua",
                    SampleAsset("scripts/game1.1.lua") + "\nlevelSetting.mode = \"endless\"\n");
    // The button that opens the upgrade pick, beside the HUD's, left below
    // them, where the floor has nothing to tap.
    std::string screen = SampleAsset("scripts/maingamewindow.lua");
    const std::string window = "GameWindow { name = \"GameWindow\", x = 0, y = 0, w = screenWidth, h = screenHeight }";
    const size_t at = screen.find(window);
    if (at == std::string::npos) return;
    screen.replace(at, window.size(),
                   "GameWindow { name = \"GameWindow\", x = 0, y = 0, w = screenWidth, h = screenHeight },\n"
                   "    Button { name = \"upgrade\", x = 10, y = 170,\n"
                   "             graphics = { \"ui/hud_boosts\", \"ui/hud_boosts\", \"ui/hud_boosts\" },\n"
                   "             command = function() OpenArcadeUpgrade() end }");
    jxTestWriteFile(mOverlay + "/scripts/maingamewindow.lua", screen);
  }
  ~WholeLevelRun() override { Stop(); }

  // The engine made, the content's screen flow started, the game state
  // recorded; the player's profile has played as the other heroine, which
  // earns a medal at the level's end.
  bool Start() {
    mStarted = true;
    SetUp();
    if (HasFatalFailure()) return false;
    // Dates in the records come from the wall clock: one date for every run.
    mClock->SetWallSeconds(1767225600);
    TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&mStates));
    if (!StartContent()) return false;
    Ticks(3);
    // The first screen (the main menu) records the notification setting on
    // its first update: the records the tests read are the level's.
    mStates.clear();
    TPrefsBase* prefs = TSettings::GetInstance()->GetPreferences();
    prefs->SetInt(str("played_as_pemma"), 1, prefs->GetInt(str("curuser"), -1, -1), true);
    return true;
  }
  // Made once, also when a failed check leaves the run early.
  void Stop() {
    if (mStarted) TearDown();
    mStarted = false;
  }

  // The sample level (venue 1, level 1) opened as the front end does and
  // played by the script. The game states kept are the level's: the main
  // menu has already recorded its own (the notification permission) while
  // the content started.
  SScriptedRunResult Play(const SScriptOptions& options) {
    mStates.clear();
    OpenLevel(1, 0);
    return RunScripted(*this, options);
  }

  // What each test reads after its run.
  std::vector<std::string> mStates;
  using LevelHarness::LastWrite;
  using LevelHarness::RanText;
  using LevelHarness::mTickHooks;

 private:
  bool mStarted = false;
};

// Lines of the log that hold `fragment`, in order, without their ticks.
std::vector<std::string> Lines(const SScriptedRunResult& run, const std::string& fragment) {
  std::vector<std::string> out;
  for (const std::string& line : run.log)
    if (line.find(fragment) != std::string::npos) out.push_back(line.substr(line.find(' ') + 1));
  return out;
}
// The tick of the first line that holds `fragment`; -1 for none.
int TickOf(const SScriptedRunResult& run, const std::string& fragment) {
  for (const std::string& line : run.log)
    if (line.find(fragment) != std::string::npos) return std::stoi(line);
  return -1;
}

// Both runs' logs and frames alike, line by line.
void ExpectAlike(const SScriptedRunResult& first, const SScriptedRunResult& second) {
  for (size_t i = 0; i < std::min(first.log.size(), second.log.size()); ++i)
    ASSERT_EQ(first.log[i], second.log[i]) << "log line " << i;
  ASSERT_EQ(first.log.size(), second.log.size());
  EXPECT_EQ(first.frameHashes, second.frameHashes);
  // One hash every 50 ticks, and the frames do change.
  EXPECT_EQ(first.frameHashes.size(), static_cast<size_t>(first.ticks / 50));
  EXPECT_GT(std::count_if(first.frameHashes.begin() + 1, first.frameHashes.end(),
                          [&](uint64_t h) { return h != first.frameHashes.front(); }),
            0);
}

// ---------------------------------------------------------------- won

TEST(WholeLevel, TheSampleLevelServedByTheScriptIsWonWithItsRecordsAndHandsOverAlikeTwice) {
  SScriptedRunResult runs[2];
  for (SScriptedRunResult& result : runs) {
    WholeLevelRun run(false);
    ASSERT_TRUE(run.Start());
    TJxHiscores* hiscores = TSettings::GetInstance()->GetHiscores();
    ASSERT_NE(hiscores, nullptr);
    ASSERT_EQ(hiscores->GetNumMedalsEarned(), 0);
    result = run.Play(SScriptOptions());
    ASSERT_TRUE(result.finished) << result.failure;
    SCOPED_TRACE(result.log.back());

    // Every guest seated where it wished, every course served: the goal is
    // announced, the guests finish and the level winds down to a win.
    EXPECT_EQ(result.seatings, 6);
    EXPECT_EQ(Lines(result, " mode "), (std::vector<std::string>{"mode 10", "mode 2", "mode 5", "mode 3"}));
    const int goal = TickOf(result, "goal reached");
    ASSERT_GE(goal, 0);
    // The planning's bonus, the goal and the expert goal; never the notice
    // of an empty floor, which the first guest coming in once read as one.
    // The player's notes of the level's notices, not the preference
    // writes of the main menu's notification step.
    const std::vector<std::string> notices = Lines(result, " notification ");
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_NE(notices[0].find("Planning bonus: 300 points!"), std::string::npos);
    EXPECT_NE(notices[1].find("Goal reached!"), std::string::npos);
    EXPECT_EQ(TickOf(result, "Goal reached!"), goal) << "announced when reached";
    EXPECT_NE(notices[2].find("Expert goal reached!"), std::string::npos);
    EXPECT_EQ(TickOf(result, "Expert goal reached!"), TickOf(result, "expert goal reached"));
    EXPECT_LT(goal, TickOf(result, "expert goal reached"));
    EXPECT_LT(TickOf(result, "expert goal reached"), TickOf(result, " mode 5"));
    // All six guests ate their three courses and a gift each reached the
    // couple.
    EXPECT_EQ(Lines(result, "serve guest").size(), 18u);
    EXPECT_EQ(Lines(result, "head table with a gift").size(), 6u);
    // The wind-down lasts its ten seconds.
    EXPECT_EQ(TickOf(result, " mode 3") - TickOf(result, " mode 5"), 10000 / leveltest::LevelHarness::kTickMs);
    const int score = result.lastScore;
    EXPECT_GE(score, 600) << "above the expert goal";

    // The level end's records: the result block (level 1 of venue 1, the
    // furthest level reached before this win, won, the score, two stars),
    // the stored best and the expert flag, the career total, the wins and
    // stars; then the next level's invitation records its start (level 2).
    EXPECT_EQ(run.mStates,
              (std::vector<std::string>{"begin-status=Complete_Level", "add-value=1", "add-value=1",
                                        "add-value=yes", "add-value=" + std::to_string(score), "add-value=2",
                                        "end-status=Complete_Level", "begin-status=Start_Level", "add-value=2",
                                        "end-status=Start_Level"}));
    for (const auto& [key, value] : std::vector<std::pair<const char*, std::string>>{
             {"Score1.1", std::to_string(score)},
             {"Expert1.1", "1"},
             {"totalScore", std::to_string(score)},
             {"winCount", "1"},
             {"starsCount", "2"},
             {"venue_1_lastlevel", "1"}}) {
      const auto* write = run.LastWrite(key);
      ASSERT_NE(write, nullptr) << key;
      EXPECT_EQ(write->value, value) << key;
    }
    // The score service was given the total with the medal the profile
    // earned.
    int32_t kept = 0, rank = 0;
    str data;
    EXPECT_TRUE(hiscores->GetUserScore(false, &kept, &rank, &data));
    EXPECT_EQ(kept, score);
    EXPECT_EQ(hiscores->GetNumMedalsEarned(), 1) << "the medal of playing as the other heroine";

    // The hand-over: the next level's invitation.
    EXPECT_TRUE(run.RanText("DoModal('scripts/outro.lua')"));
    EXPECT_TRUE(run.RanText("SwapToModal('scripts/invitation.lua');"));
    EXPECT_EQ(result.lastScreen, "invitation");
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 1);
    run.Stop();
  }
  ExpectAlike(runs[0], runs[1]);
}

// ---------------------------------------------------------------- lost

TEST(WholeLevel, AnArcadeCopyWithNobodySeatedIsLostAndOfferedAgainAlikeTwice) {
  SScriptedRunResult runs[2];
  for (SScriptedRunResult& result : runs) {
    WholeLevelRun run(true);
    ASSERT_TRUE(run.Start());
    SScriptOptions options;
    options.seatGuests = false;
    result = run.Play(options);
    ASSERT_TRUE(result.finished) << result.failure;
    SCOPED_TRACE(result.log.back());
    EXPECT_EQ(result.seatings, 0);
    EXPECT_TRUE(Lines(result, "drag").empty());
    // Nobody seated, the couple grows upset; upset for six seconds in all,
    // the arcade level is lost, without a wind-down.
    EXPECT_EQ(Lines(result, " mode "), (std::vector<std::string>{"mode 10", "mode 2", "mode 4"}));
    const int upset = TickOf(result, "sound audio/sfx/bridezilla");
    ASSERT_GE(upset, 0);
    EXPECT_GE(TickOf(result, " mode 4") - upset, 6001 / leveltest::LevelHarness::kTickMs);
    EXPECT_EQ(result.lastScore, 0);

    // The records of a loss: the result block, the loss count, no stored
    // best in arcade; then, after the outro, the level is offered again and
    // its invitation records its start.
    EXPECT_EQ(run.mStates,
              (std::vector<std::string>{"begin-status=Complete_Level", "add-value=1", "add-value=1", "add-value=no",
                                        "add-value=0", "add-value=0", "end-status=Complete_Level",
                                        "begin-status=Replay_Level", "add-value=1", "end-status=Replay_Level",
                                        "begin-status=Start_Level", "add-value=1", "end-status=Start_Level"}));
    ASSERT_NE(run.LastWrite("lossCount"), nullptr);
    EXPECT_EQ(run.LastWrite("lossCount")->value, "1");
    EXPECT_EQ(run.LastWrite("winCount"), nullptr);
    EXPECT_EQ(run.LastWrite("Score1.1"), nullptr);
    EXPECT_TRUE(run.RanText("DoModal('scripts/outro.lua')"));
    EXPECT_TRUE(run.RanText("SwapToModal('scripts/invitation.lua');"));
    EXPECT_EQ(result.lastScreen, "invitation");
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 0) << "the same level again";
    run.Stop();
  }
  ExpectAlike(runs[0], runs[1]);
}

// ---------------------------------------------------------------- arcade upgrade

TEST(WholeLevel, AnArcadeCopyPlayedThroughAnUpgradePickAppliesThePickAlikeTwice) {
  SScriptedRunResult runs[2];
  for (SScriptedRunResult& result : runs) {
    WholeLevelRun run(true);
    ASSERT_TRUE(run.Start());
    // The server's speed while the level waits for the pick.
    float waitingSpeed = -1.0f;
    int32_t waitingPlayTime = -1;
    run.mTickHooks.push_back([&](int) {
      TGameLevel* level = run.Level();
      if (!level || level->GetGameMode() != TGameLevel::GM_WAITING_UPGRADE) return;
      if (waitingSpeed < 0.0f) waitingPlayTime = level->GetPlayTime();
      waitingSpeed = level->mWaitresses.back()->mSpeed;
      EXPECT_EQ(level->GetPlayTime(), waitingPlayTime) << "no play while the level waits";
    });
    SScriptOptions options;
    options.upgradeAtPlayMs = 20000;
    // The second offer of venue 1, a faster server, then the confirmation.
    options.upgradeButton = "button2";
    options.upgradeConfirm = "chooseok";
    result = run.Play(options);
    ASSERT_TRUE(result.finished) << result.failure;
    SCOPED_TRACE(result.log.back());
    run.mTickHooks.clear();

    // The level waits in mode 15 from the button until the upgrade window's
    // answer, then plays on.
    EXPECT_EQ(Lines(result, " mode "), (std::vector<std::string>{"mode 10", "mode 2", "mode 15", "mode 2"}));
    const int opened = TickOf(result, "tap window upgrade ");
    const int waiting = TickOf(result, " mode 15");
    const int picked = TickOf(result, "tap window chooseok");
    const int answered = TickOf(result, "pref waitingUpgrade=0");
    const int resumed = TickOf(result, "upgrade picked");
    ASSERT_GE(opened, 0);
    EXPECT_LE(opened, waiting);
    EXPECT_LE(waiting, picked);
    EXPECT_LE(picked, answered);
    EXPECT_LT(answered, resumed);
    EXPECT_GE(TickOf(result, "pref waitingUpgrade=1"), opened);
    EXPECT_GT(Lines(result, "serve guest").size(), 0u) << "served before the pick";

    // The pick, a faster server, is applied, stored and counted.
    TGameLevel* level = run.Level();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);
    EXPECT_EQ(level->mArcadeUpgradesTaken, 1);
    EXPECT_EQ(level->mVenueUpgrades[0], 24);
    EXPECT_EQ(waitingSpeed, static_cast<float>(TUnit(level->mWaitressSpeeds[0])));
    EXPECT_EQ(level->mWaitresses.back()->mSpeed, static_cast<float>(TUnit(level->mWaitressSpeeds[1])));
    ASSERT_NE(run.LastWrite("arcadeUpgradeFlag"), nullptr);
    const std::string& flags = run.LastWrite("arcadeUpgradeFlag")->value;
    ASSERT_GE(flags.size(), 4u);
    int32_t first = 0;
    std::memcpy(&first, flags.data(), sizeof(first));
    EXPECT_EQ(first, 24);
    ASSERT_NE(run.LastWrite("arcadeUpgrade"), nullptr);
    EXPECT_EQ(run.LastWrite("arcadeUpgrade")->value, "-1") << "the answer is taken once";
    EXPECT_EQ(result.lastScreen, "maingamewindow");
    run.Stop();
  }
  ExpectAlike(runs[0], runs[1]);
}

}  // namespace
