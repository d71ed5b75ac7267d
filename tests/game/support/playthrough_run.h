// One run of the game from its start for the play-through and its
// benchmark: the level harness as the scripted player's world, a fresh
// engine and user folder, the content's screen flow started as the game
// starts it, and a runner of the play-through's scenario files
// (tests/game/frontend/playthrough/, in the scenario format of the host:
// host/scenario.h). Each screenshot of a scenario is a step: its frame is
// written to the run's folder and the step's checks run. The run keeps a
// trace: the scenario's touches and screenshots, every change of the top
// screen, and the records of the harness (sounds, Lua texts, preference
// writes, log lines), each with its tick.
//
// Header only, so that a benchmark can include it. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/gameluaglobals.h"
#include "app/settings.h"
#include "core/game_state.h"
#include "core/prefs.h"
#include "core/sprite/animated_sprite.h"
#include "core/sprite/sprite.h"
#include "core/touch/touchmanager.h"
#include "core/window/text_window.h"
#include "frontend/choosewedding.h"
#include "frontend/metamap.h"
#include "frontend/outrowindow.h"
#include "game/support/harness_script_world.h"
#include "host/scenario.h"
#include "support/game_state_recorder.h"
#include "support/scratch.h"

namespace leveltest {

using namespace CV52;

inline std::filesystem::path PlaythroughScenarioDir() {
  return SampleContentDir().parent_path() / "tests" / "game" / "frontend" / "playthrough";
}

// One run of the game from its start: a fresh engine and user folder, the
// content's screen flow started as the game starts it. Made outside the
// test's own fixture, so that two runs, one after the other, each start
// afresh.
class PlaythroughRun : public THarnessScriptWorld {
 public:
  // `out`: the folder the run's frames are written to.
  explicit PlaythroughRun(std::string out) : mOut(std::move(out)) {
    // The planner's opening talk is closed by the scenario's tap.
    mOptions.closeTalkBubble = false;
    std::filesystem::create_directories(mOut);
  }
  ~PlaythroughRun() override { Stop(); }

  // The harness's options, for a run to change before it starts (the
  // levels as shipped, the device's padding).
  SLevelHarnessOptions& Options() { return mOptions; }

  bool Start() {
    mStarted = true;
    SetUp();
    if (HasFatalFailure()) return false;
    // Dates in the records come from the wall clock: one date for every run.
    mClock->SetWallSeconds(1767225600);
    TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&mStates));
    RegisterGameLuaGlobals();
    SetGameLuaNumbers();
    mTickHooks.push_back([this](int tick) {
      const std::string top = LevelHarness::TopModalName();
      if (top == mScreen) return;
      mScreen = top;
      mTrace.push_back(std::to_string(tick) + " screen " + top);
    });
    if (!StartContent()) return false;
    return TickUntil([this] { return LevelHarness::TopModalName() == "mainmenu"; }, 50);
  }
  void Stop() {
    if (mStarted) TearDown();
    mStarted = false;
  }

  // Plays the scenario file `name` of the play-through folder (or the file
  // at `name` when it is an absolute path) from this
  // moment (its times count from here, so that a scenario can follow a
  // stretch of scripted play): each action at the first tick at or past its
  // time, touches through the engine's touch events; a screenshot draws the
  // frame, writes it to the run's folder and runs the checks `steps` holds
  // for its name (a screenshot without checks is a failure, unless the run
  // was told checks are not wanted: mChecksWanted). False, with a failure
  // added, when the file cannot be read or holds an action a headless player
  // cannot give.
  using TSteps = std::map<std::string, std::function<void()>>;
  bool PlayScenario(const std::string& name, const TSteps& steps) {
    TScenario scenario;
    if (!scenario.Parse(str(jxTestReadFile((PlaythroughScenarioDir() / name).string()).c_str()), str(name.c_str()))) {
      ADD_FAILURE() << "scenario " << name << " does not parse";
      return false;
    }
    if (scenario.Actions().empty()) {
      ADD_FAILURE() << "scenario " << name << " is empty";
      return false;
    }
    const int start = mTick;
    for (const TScenarioAction& action : scenario.Actions()) {
      const int64_t ms = action.timeNs / 1000000;
      const int due = start + static_cast<int>((ms + kTickMs - 1) / kTickMs);
      while (mTick < due) Tick();
      Drain();
      const std::string at = std::to_string(mTick) + " ";
      switch (action.kind) {
        case TScenarioAction::kTouch: {
          static const int kPhases[] = {TEvent::TTouchInfo::kBegan, TEvent::TTouchInfo::kMoved,
                                        TEvent::TTouchInfo::kEnded, TEvent::TTouchInfo::kCancelled};
          static const char* const kPhaseNames[] = {"down", "move", "up", "cancel"};
          const int x = static_cast<int>(std::lround(action.x)), y = static_cast<int>(std::lround(action.y));
          mTrace.push_back(at + "touch " + kPhaseNames[action.phase] + " " + std::to_string(x) + " " +
                           std::to_string(y));
          Touch(kPhases[action.phase], x, y);
          break;
        }
        case TScenarioAction::kScreenshot: {
          const std::string shot = action.text.get_utf8();
          mTrace.push_back(at + "screenshot " + shot);
          EXPECT_TRUE(WriteFrame(mOut + "/" + shot)) << shot;
          mShots.push_back(shot);
          SCOPED_TRACE(name + ": " + shot);
          const auto it = steps.find(shot);
          if (it != steps.end())
            it->second();
          else if (mChecksWanted)
            ADD_FAILURE() << "a step without its checks";
          break;
        }
        case TScenarioAction::kText: {
          // One stroke a character, as the keyboard hands them to the engine.
          const std::string text = action.text.get_utf8();
          mTrace.push_back(at + "text " + text);
          for (const char c : text) {
            TEvent event(TEvent::kCharEvent, static_cast<unsigned char>(c));
            jxPumpEvent(event);
          }
          break;
        }
        case TScenarioAction::kKey: {
          const bool back = action.key == TScenarioAction::kBackspace;
          mTrace.push_back(at + (back ? "key backspace" : "key return"));
          TEvent event(TEvent::kCharEvent, back ? TEvent::kBackspace : TEvent::kEnter);
          jxPumpEvent(event);
          break;
        }
        case TScenarioAction::kTerminate:
          // The program would end here: so does the scenario.
          mTrace.push_back(at + "terminate");
          Drain();
          return true;
        default:
          ADD_FAILURE() << name << " line " << action.line << ": not an action this player gives";
          return false;
      }
    }
    Drain();
    return true;
  }

  // The scripted player on the level now open, to its level-end screen.
  SScriptedRunResult PlayLevel() {
    Drain();
    SScriptOptions options;
    options.tapThroughOutro = false;
    SScriptedRunResult result = RunScripted(*this, options);
    for (const std::string& line : result.log) mTrace.push_back(line);
    return result;
  }

  // Ticks until `done` holds, the records kept in the trace.
  bool WaitFor(const std::function<bool()>& done, int maxTicks) {
    const bool held = TickUntil(done, maxTicks);
    Drain();
    return held;
  }

  // Once the venue map's strip rests, a tap on the cake at its anchor, a
  // little below its point; whether the map came to rest.
  bool TapTheMapAnchor() {
    TMetaMap* map = TMetaMap::GetInstance();
    if (!map || !WaitFor([map] { return map->mAutoState == 0 && !map->mRevealing && map->mVelocity == 0.0f; }, 300))
      return false;
    Tap(static_cast<int>(map->mAnchorX), static_cast<int>(map->mVenues[0].mInitY) + 20);
    return true;
  }
  // A tap on the cake of `level` (from 1) where the level choice draws it;
  // whether the choice shows that level open.
  bool TapLevelCake(int level) {
    TChooseWedding* choice = TWindow::GetCast<TChooseWedding>(FindWindow("levels"));
    if (!choice || level < 1 || level > static_cast<int>(choice->mLevels.size())) return false;
    const auto& slot = choice->mLevels[static_cast<size_t>(level - 1)];
    if (!slot.mEnabled || !slot.mCake) return false;
    const TRect r = slot.mCake->GetRect(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
    Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
  }

  // Profile values of the current profile, global ones with `global`.
  int Pref(const std::string& key, int missing = -999, bool global = false) {
    TSettings* settings = TSettings::GetInstance();
    return settings->GetPreferences()->GetInt(str(key.c_str()), missing, global ? -1 : settings->GetCurrentUser());
  }
  TOutroWindow* Outro() { return TWindow::GetCast<TOutroWindow>(FindWindow("outroWindow")); }
  // The colour at the centre of star `i` of the level-end screen in the
  // last frame drawn.
  uint32_t StarPixel(int i) {
    TOutroWindow* outro = Outro();
    if (!outro || !outro->mStars[static_cast<size_t>(i)]) return 0xFFFFFFFFu;
    const TRect r = outro->mStars[static_cast<size_t>(i)]->GetRect(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
    return Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Whether the top modal window is drawn over the whole screen, so the
  // screens below it are not drawn at all.
  bool TopCoversTheScreen() {
    TModalWindow* top = mWm->GetTopModalWindow();
    return top && (top->GetFlags() & TWindow::kOpaque) != 0;
  }
  // Windows alive in the process and touch handlers registered: what a
  // screen that has gone must have given back.
  static int LiveWindows() { return TWindow::GetLiveCount(); }
  static size_t TouchHandlers() { return TTouchManager::GetInstance()->GetHandlerCount(); }
  // The log lines that say a script failed or content the game asked for
  // is missing: a Lua error, a window or Lua global script that failed, a
  // script that did not compile or run, an effect script that did not run
  // (it is missing or broken) and a text missing from the string table.
  std::vector<std::string> ScriptFaults() const {
    static const char* const kFaults[] = {
        "Lua error",           "ERROR TWindowScript", "ERROR TLua",  "ERROR TScript", "ERROR Lua global",
        "Failed to run script", "does not compile",   "did not run", "Missing string",
    };
    std::vector<std::string> faults;
    for (const SLogLine& l : LogLines())
      for (const char* fault : kFaults)
        if (l.line.find(fault) != std::string::npos) {
          faults.push_back(std::to_string(l.tick) + " " + l.line);
          break;
        }
    return faults;
  }

  using LevelHarness::FindWindow;
  using LevelHarness::LastWrite;
  using LevelHarness::Shown;
  using LevelHarness::TextOf;
  using LevelHarness::mTick;
  using LevelHarness::mTickHooks;
  using LevelHarness::RanText;
  using LevelHarness::TapWindow;
  std::vector<std::string> mTrace;
  std::vector<std::string> mShots;
  std::vector<std::string> mStates;
  // Whether every screenshot of a scenario must have its checks; a run
  // that only times the play (the benchmark) has none to give.
  bool mChecksWanted = true;

 private:
  // The records kept since the last call, into the trace.
  void Drain() { TakeRecords(&mTrace); }

  std::string mOut;
  std::string mScreen;
  bool mStarted = false;
};

}  // namespace leveltest
