// The game's play statistics on the manual clock: progress checkpoints, the
// heroine events' clocks, the level and session lines as golden texts (the
// local date pinned), and the comic clock's Lua globals.
#include "app/gamemetrics/gamemetricsmanager.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/gamemetrics/metricsmanager_bw.h"
#include "base/debug.h"
#include "core/services.h"
#include "host/timesource.h"

using CV52::str;

namespace {

// 2012-03-05 12:07:09 UTC, 14:07:09 in the zone below.
constexpr int64_t kWallSeconds = 1330949229;
const std::string kDate = "05.03.2012 14:07:09";

// Sets TZ for the life of the object; the earlier value is put back.
class TTimeZoneScope {
 public:
  explicit TTimeZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) mOld = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TTimeZoneScope() {
    if (mOld) setenv("TZ", mOld->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  TTimeZoneScope(const TTimeZoneScope&) = delete;
  TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

 private:
  std::optional<std::string> mOld;
};

class GameMetrics : public testing::Test {
 protected:
  void SetUp() override {
    CV52::TEngineServices::Reset();
    mClock.SetWallSeconds(kWallSeconds);
    mMetrics = TGameMetricsManager::Instance();
    mMetrics->SetLineSink([this](const str& line) { mLines.emplace_back(line.get_utf8(), line.bytes()); });
  }
  void TearDown() override { CV52::TEngineServices::Reset(); }

  // The calendar stays at the pinned date while the engine's clock runs.
  void Minutes(int n) { Seconds(n * 60); }
  void Seconds(int n) {
    mClock.AdvanceMs(int64_t{n} * 1000);
    mClock.SetWallSeconds(kWallSeconds);
  }
  // The lines' events, in order.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& line : mLines) events.push_back(line.substr(0, line.find(',')));
    return events;
  }

  TTimeZoneScope mZone{"XYZ-2"};
  CV52::TManualTimeScope mClock{0};
  TGameMetricsManager* mMetrics = nullptr;
  std::vector<std::string> mLines;
};

}  // namespace

// A checkpoint is passed once the session clock reaches it, at most one per
// Update.
TEST_F(GameMetrics, ProgressCheckpointsOfTheSession) {
  for (int minute = 1; minute <= 20; ++minute) {
    Minutes(1);
    mMetrics->Update();
  }
  EXPECT_EQ(Events(), std::vector<std::string>{"Progress-15"});
  EXPECT_EQ(mLines[0], "Progress-15, " + kDate + ", -1.-1, 900, -1, 0\n");

  CV52::TEngineServices::Reset();
  mLines.clear();
  mMetrics = TGameMetricsManager::Instance();
  mMetrics->SetLineSink([this](const str& line) { mLines.emplace_back(line.get_utf8(), line.bytes()); });
  Minutes(60);
  std::vector<size_t> counts;
  for (int i = 0; i < 5; ++i) {
    mMetrics->Update();
    counts.push_back(mLines.size());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3, 3, 3}));
  EXPECT_EQ(Events(), (std::vector<std::string>{"Progress-15", "Progress-30", "Progress-59"}));
  EXPECT_EQ(mMetrics->GetNextCheckpointMs(), TGameMetricsManager::kNoCheckpointMs);
}

// The story and arcade lines: the 17 shared fields, the arcade's swap of end
// state and guests, the average solve time; then the level's values start
// again.
TEST_F(GameMetrics, LevelLinesAsGoldenTexts) {
  mMetrics->AddBriselEventSolved();  // none open: nothing changes
  mMetrics->AddBriselEventExpired();
  mMetrics->AddBriselEvent();        // the oldest
  Seconds(5);
  mMetrics->AddBriselEvent();
  Seconds(10);
  mMetrics->AddBriselEventSolved();  // closes the oldest: 15 s
  EXPECT_EQ(mMetrics->GetOpenBriselEvents(), 1);
  mMetrics->AddCorrectPlanningChoices(2);
  mMetrics->AddCorrectPlanningChoices(4);  // set, not added
  mMetrics->AddGuestPenalty();
  mMetrics->AddSeatingRequests(5);
  mMetrics->AddSeatingRequestsSolved(4);
  mMetrics->AddSeatingRequestsSolved(-1);
  mMetrics->AddPerfectMatch();
  mMetrics->AddMusicRequest();
  mMetrics->AddMusicRequest();
  mMetrics->AddUpgradeOptions(1, 2, 3);
  mMetrics->AddUpgradeSelection(2);
  mMetrics->DumpStoryLevelData(2, 3, 95500, 0, 12, 1200, true);
  EXPECT_EQ(mMetrics->GetOpenBriselEvents(), 0) << "the open clocks go with the level";

  // Nothing recorded since: zeros, no upgrades, an average of 0.
  mMetrics->DumpArcadeLevelData(7, 61000, 1, 20, 300, false);

  mMetrics->AddBriselEvent();
  Seconds(3);
  mMetrics->AddBriselEventExpired();  // counted, not solved
  mMetrics->AddBriselEvent();
  Seconds(2);
  mMetrics->DumpArcadeLevelData(8, 1999, 2, 9, 50, true);  // the open one is not in the total

  ASSERT_EQ(mLines.size(), 3u);
  EXPECT_EQ(mLines[0], "LevelCompleteStory, " + kDate +
                           ", 2.3, 95, 0, 1200, 1, 4, 12, 1, 5, 3, 1, 2, 1, 7.500000, 0, 0, 2, 0, 1, 2, 3, 2\n");
  EXPECT_EQ(mLines[1],
            "LevelCompleteArcade, " + kDate + ", 7, 61, 20, 300, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0.000000, 0, 0, 0, 0\n");
  EXPECT_EQ(mLines[2],
            "LevelCompleteArcade, " + kDate + ", 8, 1, 9, 50, 1, 0, 2, 0, 0, 0, 0, 2, 0, 1.500000, 0, 0, 0, 0\n");
}

// The best story venue and level: a higher venue replaces both, else a
// higher level number the level; the best arcade level only rises.
TEST_F(GameMetrics, BestVenueAndLevelRules) {
  struct SStep {
    bool story;
    int venue, level;
    const char* best;  // the progress line's fields after the step
  };
  const SStep steps[] = {
      {true, 2, 3, "2.3, 0, -1, 0"},  {true, 1, 8, "2.8, 0, -1, 0"}, {true, 1, 1, "2.8, 0, -1, 0"},
      {true, 3, 0, "3.0, 0, -1, 0"},  {false, 0, 5, "3.0, 0, 5, 0"}, {false, 0, 2, "3.0, 0, 5, 0"},
  };
  for (const SStep& step : steps) {
    if (step.story)
      mMetrics->DumpStoryLevelData(step.venue, step.level, 0, 0, 0, 0, false);
    else
      mMetrics->DumpArcadeLevelData(step.level, 0, 0, 0, 0, false);
    mLines.clear();
    mMetrics->DumpCurrentSummary(str("Now"));
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_EQ(mLines[0], "Now, " + kDate + ", " + step.best + "\n") << step.venue << "." << step.level;
  }
}

// The session line: session, story, arcade and comic seconds; the comic
// clock is driven from Lua. Every line is also one line of the debug log.
TEST_F(GameMetrics, SessionLineAndTheComicClockFromLua) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  mMetrics->RegisterLuaGlobals(L);
  mMetrics->StartStoryModeTimer();
  Seconds(10);
  mMetrics->PauseStoryModeTimer();
  mMetrics->StartArcadeModeTimer();
  Seconds(20);
  mMetrics->PauseArcadeModeTimer();
  ASSERT_EQ(luaL_dostring(L, "StartComicScreenTimer()"), 0);
  Seconds(5);
  ASSERT_EQ(luaL_dostring(L, "PauseComicScreenTimer()"), 0);
  Seconds(7);
  mMetrics->StartStoryModeTimer();  // resumes from 10 s
  Seconds(1);
  CV52::TDbgCapture log;
  mMetrics->DumpSessionData();
  ASSERT_EQ(mLines.size(), 1u);
  EXPECT_EQ(mLines[0], "SessionData, " + kDate + ", 1.0, 43, 11, 20, 5\n");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"SessionData, " + kDate + ", 1.0, 43, 11, 20, 5"});

  // The globals go with the manager.
  CV52::TEngineServices::Reset();
  {
    CV52::TDbgCapture gone;
    ASSERT_EQ(luaL_dostring(L, "StartComicScreenTimer()"), 0);
    EXPECT_EQ(gone.Count("ERROR Lua global StartComicScreenTimer"), 1u);
  }
  lua_close(L);
}

TEST_F(GameMetrics, TheLevelsNamedValueMetricsHaveNoEffect) {
  TMetricsManager_BW* metrics = TMetricsManager_BW::GetInstance();
  ASSERT_EQ(metrics, TMetricsManager_BW::GetInstance());
  metrics->Init(str("bw"));
  metrics->SetValue(str("TotalGuests"), 12, true);
  metrics->IncrementValue(str("TotalGuests"), 3);
  metrics->IncrementValue(str("PlayTime"), 1.5f);
  EXPECT_EQ(metrics->GetIntValue(str("TotalGuests")), 0);
  EXPECT_TRUE(mLines.empty());
}
