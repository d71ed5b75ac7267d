// The sample story played from the main menu as a person plays it: a name
// typed for the first profile, the venue map, venue 1, its first level, and
// then each wedding in turn: its invitation, the planning (the first choice
// of each row), the level's introduction, the planner's opening talk closed
// by a tap on it, the level played by the scripted player at a person's pace
// (PersonPace), the level-end window and, after the second wedding, the
// upgrade pick. Every touch goes through the engine's touch events at a
// point where what it touches is drawn, at least the person's pause after
// the one before; the world keeps them with the typed text, so that the run
// can be written down as a scenario file (ScenarioText) that the game's
// executable plays headless.
//
// Header only. Main thread only.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/event.h"
#include "core/window/event_pump.h"
#include "frontend/cakevenue.h"
#include "frontend/choosewedding.h"
#include "frontend/metamap.h"
#include "game/support/playthrough_run.h"
#include "game/support/scripted_player.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingsprite.h"
#include "shell/handheldplatform.h"
#include "support/rects.h"

namespace leveltest {

// One wedding of the story as the person played it.
struct SPersonWedding {
  int venue = 0;
  int level = 0;  // counted from 1
  SScriptedRunResult run;
  bool won = false;
  int score = 0;
  int goal = 0;
};

class TPersonStory {
 public:
  // The name typed for the first profile.
  static constexpr const char* kName = "Ann";
  // The time of the first action of a scenario written from the run: the
  // game's executable shows its main menu well before.
  static constexpr int kLeadMs = 1000;

  explicit TPersonStory(PlaythroughRun& run, SScriptOptions pace = PersonPace()) : mRun(run), mPace(pace) {}

  // From the main menu, on which the run stands, through `weddings`
  // weddings of venue 1 to the invitation of the next; false with `failure`
  // naming the step that did not come.
  bool Play(int weddings) {
    mStartTick = mRun.mTick;
    if (!OpenFirstWedding()) return false;
    for (int i = 0; i < weddings; ++i) {
      if (!PlanAndEnter()) return false;
      if (!PlayWedding()) return false;
      if (!mWeddings.back().won) return Fail("the wedding was lost");
      // Winning the second level of a venue opens the upgrade pick first.
      if (mRun.TopModalName() == "UpgradeWindow" && !PickUpgrade()) return false;
      if (!WaitFor("the next invitation", [this] { return mRun.TopModalName() == "invitation"; }, 500)) return false;
    }
    Note("story done at the invitation of 1." + std::to_string(TSettings::GetInstance()->GetCurrentLevel() + 1));
    return true;
  }

  // The run's touches and typed text as a scenario (host/scenario.h), each
  // at its time from the start of the story plus kLeadMs, under `header`
  // (comment lines) and ending with `tail` (its own timed lines, or none).
  std::string ScenarioText(const std::string& header, const std::string& tail) const {
    std::string out = header;
    for (const THarnessScriptWorld::SInput& input : mRun.mInputs) {
      if (input.tick < mStartTick) continue;
      out += std::to_string((input.tick - mStartTick) * PlaythroughRun::kTickMs + kLeadMs) + " " + input.action + "\n";
    }
    return out + tail;
  }
  // The time a scenario written now would give to the present tick.
  int ScenarioMsNow() const { return (mRun.mTick - mStartTick) * PlaythroughRun::kTickMs + kLeadMs; }

  std::vector<SPersonWedding> mWeddings;
  std::vector<std::string> mLog;
  std::string mFailure;
  int mStartTick = 0;

 private:
  void Note(const std::string& line) { mLog.push_back(std::to_string(mRun.mTick) + " " + line); }
  bool Fail(const std::string& why) {
    mFailure = why + " (top screen " + mRun.TopModalName() + ", tick " + std::to_string(mRun.mTick) + ")";
    Note("failed: " + mFailure);
    return false;
  }
  bool WaitFor(const std::string& what, const std::function<bool()>& done, int maxTicks) {
    if (mRun.WaitFor(done, maxTicks)) return true;
    return Fail("waited in vain for " + what);
  }

  // The person's pause since the last action, then a tap at `at`.
  void Tap(const std::string& what, const CV52::TPoint& at) {
    Rest();
    Note("tap " + what + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
    mRun.TouchScreen(CV52::TEvent::TTouchInfo::kBegan, at);
    mRun.Tick();
    mRun.TouchScreen(CV52::TEvent::TTouchInfo::kEnded, at);
    mRun.Tick();
    mLastActionTick = mRun.mTick - 2;
  }
  bool TapWindow(const std::string& name) {
    CV52::TPoint at;
    if (!mRun.Shown(name) || !mRun.WindowCentre(name, &at)) return Fail("no window " + name + " to tap");
    Tap("window " + name, at);
    return true;
  }
  // Waits, as a person does, until the pause since the last action is
  // over and a moment has passed to see the screen.
  void Rest() {
    const int gap = (mPace.actionGapMs + PlaythroughRun::kTickMs - 1) / PlaythroughRun::kTickMs;
    const int seen = (mPace.reactionMs + PlaythroughRun::kTickMs - 1) / PlaythroughRun::kTickMs;
    for (int i = 0; i < seen; ++i) mRun.Tick();
    while (mLastActionTick >= 0 && mRun.mTick - mLastActionTick < gap) mRun.Tick();
  }

  // The main menu's story button, a name typed and confirmed, the map's
  // first showing, venue 1 and its first level.
  bool OpenFirstWedding() {
    if (!WaitFor("the main menu", [this] { return mRun.TopModalName() == "mainmenu" && mRun.Shown("play"); }, 200))
      return false;
    if (!TapWindow("play")) return false;
    if (!WaitFor("the name entry", [this] { return mRun.TopModalName() == "entername"; }, 200)) return false;
    Rest();
    Note(std::string("type ") + kName);
    mRun.TypeText(kName);
    mRun.Tick();
    mLastActionTick = mRun.mTick - 1;
    if (!WaitFor("the name's confirmation", [this] { return mRun.Shown("enterok"); }, 100)) return false;
    if (!TapWindow("enterok")) return false;
    // The map's first showing scrolls the venues past and back to venue 1.
    if (!WaitFor(
            "the map at rest on venue 1",
            [this] {
              TMetaMap* map = mRun.TopModalName() == "metamap_window" ? TMetaMap::GetInstance() : nullptr;
              return map && map->mAutoState == 0 && map->mVelocity == 0.0f && !map->mRevealing &&
                     !map->mDragging && map->mSelectedVenue && map->mSelectedVenue->mVenueId == 1 &&
                     map->mSelectedVenue->mState == 1;
            },
            3000))
      return false;
    Tap("venue 1", jxtest::Centre(TMetaMap::GetInstance()->mSelectedVenue->GetCakeRect()));
    if (!WaitFor("the level choice", [this] { return mRun.TopModalName() == "LevelSelectionDialog"; }, 200))
      return false;
    TChooseWedding* levels = TWindow::GetCast<TChooseWedding>(mRun.FindWindow("levels"));
    if (!levels || !levels->mLevels[0].mEnabled || !levels->mLevels[0].mCake) return Fail("no first level's cake");
    // Where the cake takes a tap, which is where it is drawn.
    TRect cake = levels->mLevels[0].mCake->GetRect(TCakeVenue::NeutralSpec(), -1);
    const double scale = THandheldPlatform::GetDrawScale();
    cake.right = static_cast<int32_t>(cake.left + (cake.right - cake.left) * scale);
    cake.bottom = static_cast<int32_t>(cake.top + (cake.bottom - cake.top) * scale);
    Tap("the first level's cake", jxtest::Centre(cake));
    return WaitFor("the first invitation", [this] { return mRun.TopModalName() == "invitation"; }, 200);
  }

  // The invitation's plan button, the planning's first choice in each row
  // and its confirmation, the introduction's start, the level loaded.
  bool PlanAndEnter() {
    Note("invitation of 1." + std::to_string(TSettings::GetInstance()->GetCurrentLevel() + 1));
    if (!WaitFor("the plan button", [this] { return mRun.Shown("plan"); }, 500)) return false;
    if (!TapWindow("plan")) return false;
    if (!WaitFor("the planning", [this] { return mRun.TopModalName() == "selection" && mRun.Shown("buttonImage00"); }, 500))
      return false;
    for (const char* choice : {"buttonImage00", "buttonImage10", "buttonImage20"})
      if (!TapWindow(choice)) return false;
    if (!WaitFor("the order button", [this] { return mRun.Shown("chooseok"); }, 200)) return false;
    if (!TapWindow("chooseok")) return false;
    // The choices are scored one by one before the way on shows.
    if (!WaitFor("the planning's way on", [this] { return mRun.Shown("choosecontinue"); }, 1000)) return false;
    if (!TapWindow("choosecontinue")) return false;
    if (!WaitFor("the introduction", [this] { return mRun.TopModalName() == "levelintro" && mRun.Shown("start"); },
                 500))
      return false;
    if (!TapWindow("start")) return false;
    return WaitFor(
        "the level in play",
        [this] { return mRun.Level() && mRun.Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 1000);
  }

  // The planner's talk closed by a tap on it, then the level played to
  // its end and the level-end window's button.
  bool PlayWedding() {
    TGameLevel* level = mRun.Level();
    SPersonWedding wedding;
    wedding.venue = TSettings::GetInstance()->GetCurrentVenue();
    wedding.level = TSettings::GetInstance()->GetCurrentLevel() + 1;
    wedding.goal = level->GetScoreTable().mGoalScore;
    Note("wedding 1." + std::to_string(wedding.level) + " in play");
    if (level->mTalkBubbleShown && level->mTalkBubble) {
      // Once it is drawn.
      TRect talk;
      if (!WaitFor("the planner's talk drawn",
                   [&] {
                     level->mTalkBubble->GetSpriteRect(&talk, -1);
                     return talk.right > talk.left && talk.bottom > talk.top;
                   },
                   200))
        return false;
      Tap("the planner's talk", jxtest::Centre(talk));
      if (level->mTalkBubbleShown) return Fail("the tap left the planner's talk open");
    }
    SScriptOptions options = mPace;
    options.hashEvery = 0;
    options.maxTicks = 30000;
    options.previousActionTick = mLastActionTick;
    wedding.run = RunScripted(mRun, options);
    for (const std::string& line : wedding.run.log) mRun.mTrace.push_back(line);
    if (wedding.run.lastActionTick >= 0) mLastActionTick = wedding.run.lastActionTick;
    wedding.won = wedding.run.lastMode == TGameLevel::GM_WON;
    wedding.score = wedding.run.lastScore;
    mWeddings.push_back(wedding);
    Note("wedding 1." + std::to_string(wedding.level) + (wedding.won ? " won with " : " lost with ") +
         std::to_string(wedding.score) + " of " + std::to_string(wedding.goal));
    if (!wedding.run.finished) return Fail("the level did not end: " + wedding.run.failure);
    return true;
  }

  // The first upgrade on offer and its confirmation.
  bool PickUpgrade() {
    if (!WaitFor("the upgrade choices", [this] { return mRun.Shown("button1"); }, 200)) return false;
    if (!TapWindow("button1")) return false;
    if (!WaitFor("the upgrade's confirmation", [this] { return mRun.Shown("chooseok"); }, 200)) return false;
    return TapWindow("chooseok");
  }

  PlaythroughRun& mRun;
  SScriptOptions mPace;
  int mLastActionTick = -1;
};

}  // namespace leveltest
