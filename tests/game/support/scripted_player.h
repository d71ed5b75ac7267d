// A scripted player for whole levels played headless. It plays as a person
// does, only through the level's touch routines (the tap routing, the
// seating drag) with points read off the level's public state, never by
// calling a visit or setting a score: it drags each standing guest to a
// chair that suits its seating wish, claims ready plates on the food counter
// and taps the guest that wants the course, fetches gifts and takes them to
// the head table, fetches song lists for the disc jockey, glasses from the
// wine table for thirsty guests, drags wedding crashers onto the exit sign,
// taps guests with a problem so the planner goes to them, and taps the
// pigeons, the dog, the fallen cake or the burning speaker while its alert
// bubble shows, so she goes there (leaving the food counter alone while
// the pigeons sit on it); it takes up the love match (the planner tapped
// when her balloon shows the pair, one of them dragged beside the other),
// carries the wrapping station's favours to free chairs (not while an
// angry guest waits for the server), and taps a
// scripted problem's alert. On a level
// with a tutorial it does what the tutorial's step waits for before the
// rest. When the level ends it taps through the outro to the next screen;
// on an arcade level it can open the upgrade pick and tap one of its
// buttons. The level's floor reaches beyond the headless screen,
// so points on it go to the level's routines as its touch handlers hand
// them on; the windows of the screens (the outro's button, the upgrade
// pick) are tapped through the engine's touch events.
//
// At a person's pace (SScriptOptions::actionGapMs and the rest) it acts no
// oftener than a person with a mouse: a pause between two actions, drags
// that take their time, a moment to see a new wish before it answers, and
// every touch given through the engine's touch events at a point on the
// screen where the thing touched is drawn (a guest's figure, a plate on the
// counter, the head table); the world keeps each touch, so that the run can
// be written down as a scenario.
//
// Deterministic: no wall clock, no random draw, every choice made in a
// fixed order (guests by their place in the level's list, tables and seats
// in order). Bounded: the run stops after a tick limit and says what it was
// waiting for.
//
// The player needs a world to act in (TScriptWorld): the level harness of
// the tests or a benchmark's own. It writes a log, one line per tap, drag
// and level event (game mode and score changes, and every record the world
// keeps: sounds, Lua texts, preference writes, log lines, each with its
// tick), and hashes every 50th frame when the world draws.
//
// Header only, so that a benchmark can include it. Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/event.h"
#include "base/math.h"
#include "base/str.h"
#include "core/text/text_graphic.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/disasterevent.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/itemtable.h"
#include "gameplay/movingparticle.h"
#include "gameplay/musictable.h"
#include "gameplay/requestitem.h"
#include "gameplay/scoretable.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingcrasher.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay/wrappingstation.h"
#include "shell/handheldplatform.h"
#include "support/pixel_colours.h"
#include "support/rects.h"

namespace leveltest {

// What the player needs of the world it plays in.
class TScriptWorld {
 public:
  virtual ~TScriptWorld() = default;
  // One 20 ms step of the clock with its frame.
  virtual void Tick() = 0;
  virtual int TickNumber() const = 0;
  // The level window; null while there is none.
  virtual TGameLevel* Level() = 0;
  // The centre of the window of that name on the screen; false when there
  // is none.
  virtual bool WindowCentre(const std::string& name, CV52::TPoint* at) = 0;
  // One finger through the engine's touch events (a phase of
  // CV52::TEvent::TTouchInfo), in screen pixels.
  virtual void TouchScreen(int phase, const CV52::TPoint& at) = 0;
  virtual std::string TopModalName() = 0;
  // Draws the frame and hashes it; false when the world does not draw.
  virtual bool HashFrame(uint64_t* hash) = 0;
  // The screen's size in pixels; false when the world does not say.
  virtual bool ScreenSize(CV52::TPoint* size) {
    (void)size;
    return false;
  }
  // The records the world kept since the last call, one line each with
  // its tick, appended to `out`.
  virtual void TakeRecords(std::vector<std::string>* out) = 0;
  // Draws the frame and reads it back (RGBA rows from the top, the
  // screen's size); false when the world does not draw.
  virtual bool DrawnPixels(std::vector<uint8_t>* rgba) {
    (void)rgba;
    return false;
  }
  // Whether a window drawn over the level's floor (a button of its own, a
  // window above the level) may hide the point.
  virtual bool WindowOverFloorAt(const CV52::TPoint& at) {
    (void)at;
    return false;
  }
};

struct SScriptOptions {
  // The run gives up after this many ticks.
  int maxTicks = 20000;
  // Seat the standing guests; a run that seats nobody leaves them in line.
  bool seatGuests = true;
  // Serve the seated guests and fetch what they ask for.
  bool serveGuests = true;
  // Hash every `hashEvery`-th tick's frame (0: none).
  int hashEvery = 50;
  // Arcade: once the level has been played this long (ms of play time),
  // tap the window `upgradeOpener` (the level's button that opens the
  // upgrade pick), then the window `upgradeButton` of the pick and the
  // window `upgradeConfirm` (none when empty) that confirms it; the run
  // ends `ticksAfterUpgrade` ticks after the level plays again. A negative
  // time leaves the pick out: the run ends when the level has handed over
  // to the next screen.
  int upgradeAtPlayMs = -1;
  std::string upgradeOpener = "upgrade";
  std::string upgradeButton = "button2";
  std::string upgradeConfirm = "chooseok";
  int ticksAfterUpgrade = 100;
  // Tap the outro's button and wait for the next screen; false ends the
  // run as soon as the outro is up, so the caller can look at it first.
  bool tapThroughOutro = true;
  // A person's pace; all 0 and false: a script's, acting at once. At least
  // `actionGapMs` of game time from the start of one action (a tap or a
  // drag) to the start of the next; each drag lasting at least `dragMs`;
  // an action taken only once the player has seen for `reactionMs` that it
  // is the one to take (a guest's new wish, a plate just ready).
  int actionGapMs = 0;
  int dragMs = 0;
  int reactionMs = 0;
  // The world's tick at the start of the caller's last action before the
  // run (-1: none), from which the first pause counts.
  int previousActionTick = -1;
  // Every touch through the engine's touch events at a point on the screen
  // where what it touches is drawn, rather than handed to the level's touch
  // routines at points that may lie beyond the screen.
  bool screenTouches = false;
  // Only a wish whose bubble is drawn is served or fetched for: the bubble
  // shown, its middle on the screen and not under a picture drawn after it.
  // A seating wish and a guest's problem are still read off the level.
  bool drawnWishesOnly = false;
};

// A person's pace with a mouse: an action every 1.5 s at most, a drag of
// 0.6 s at least, a moment to see what changed, and only wishes whose
// pictures show on the screen, under no other picture.
inline SScriptOptions PersonPace(SScriptOptions options = SScriptOptions()) {
  options.actionGapMs = 1500;
  options.dragMs = 600;
  options.reactionMs = 400;
  options.screenTouches = true;
  options.drawnWishesOnly = true;
  return options;
}

struct SScriptedRunResult {
  // Whether the run reached its end within the tick limit; when not,
  // `failure` names what it waited for.
  bool finished = false;
  std::string failure;
  std::vector<std::string> log;
  std::vector<uint64_t> frameHashes;
  int ticks = 0;
  // The top modal window when the run ended.
  std::string lastScreen;
  // The level's last game mode and score seen.
  int lastMode = 0;
  int lastScore = 0;
  // Guests the run's drags seated where they were dropped.
  int seatings = 0;
  // Guests the run's drags moved to a chair that meets the wish they asked
  // to be reseated for, and the needs (a tissue, a coffee, a rowdy guest)
  // the planner was sent to, in the order sent.
  int reseatings = 0;
  std::vector<int> plannerNeeds;
  // Times the level's score fell (an impatient guest's penalty, a crasher
  // left in), and the least patience a seated guest was seen with, in ms
  // (-1: no guest was seated).
  int scoreDrops = 0;
  int lowestSeatedPatience = -1;
  // The shortest time between the starts of two actions and the shortest
  // drag, in ticks (-1: none); touches that fell outside the screen.
  int shortestGapTicks = -1;
  int shortestDragTicks = -1;
  int touchesOffScreen = 0;
  // The world's tick at the start of the last action (-1: none).
  int lastActionTick = -1;
};

namespace scripted {

inline uint64_t HashBytes(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

using jxtest::Centre;
inline bool Inside(const CV52::TRect& r, const CV52::TPoint& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline std::string At(const CV52::TPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

class TPlayer {
 public:
  TPlayer(TScriptWorld& world, const SScriptOptions& options)
      : mWorld(world), mOptions(options), mLastActionTick(options.previousActionTick) {}

  SScriptedRunResult Run() {
    mFirstTick = mWorld.TickNumber();
    while (!mResult.finished && Ticks() < mOptions.maxTicks) Step();
    if (!mResult.finished)
      mResult.failure = "gave up after " + std::to_string(Ticks()) + " ticks waiting for " + mWaitingFor;
    Note("end: " + (mResult.finished ? std::string("finished") : mResult.failure));
    mResult.ticks = Ticks();
    mResult.lastScreen = mWorld.TopModalName();
    return mResult;
  }

 private:
  int Ticks() const { return mWorld.TickNumber() - mFirstTick; }

  // Lines carry the world's tick, as its own records do.
  void Note(const std::string& line) { mResult.log.push_back(std::to_string(mWorld.TickNumber()) + " " + line); }

  // One tick, with what it changed in the level noted.
  void Tick() {
    mWorld.Tick();
    std::vector<std::string> records;
    mWorld.TakeRecords(&records);
    for (const std::string& r : records) mResult.log.push_back(r);
    if (TGameLevel* level = mWorld.Level()) {
      const int mode = level->GetGameMode();
      const int score = level->GetScoreTable().GetScore();
      if (mode != mResult.lastMode) Note("mode " + std::to_string(mode));
      if (score != mResult.lastScore) Note("score " + std::to_string(score));
      if (score < mResult.lastScore && level == mScoredLevel) ++mResult.scoreDrops;
      mScoredLevel = level;
      for (const TWeddingGuest* g : level->mGuests)
        if (g && g->GetCurrentTable() && g->IsOnSeat() &&
            (mResult.lowestSeatedPatience < 0 || g->mPatience < mResult.lowestSeatedPatience))
          mResult.lowestSeatedPatience = g->mPatience;
      mResult.lastMode = mode;
      mResult.lastScore = score;
      if (level->mGoalReached != mGoal) Note(level->mGoalReached ? "goal reached" : "goal lost");
      if (level->mExpertGoalReached != mExpert)
        Note(level->mExpertGoalReached ? "expert goal reached" : "expert goal lost");
      mGoal = level->mGoalReached;
      mExpert = level->mExpertGoalReached;
      // By its text: a new notification's graphic may take the old one's
      // memory.
      const CV52::TTextGraphic* notice = level->GetNotificationText();
      const std::string text = notice ? notice->GetText().get_utf8() : std::string();
      if (text != mNoticeText) {
        if (notice) Note("notification " + text);
        mNoticeText = text;
      }
    }
    if (mOptions.hashEvery > 0 && Ticks() % mOptions.hashEvery == 0) {
      uint64_t hash = 0;
      if (mWorld.HashFrame(&hash)) mResult.frameHashes.push_back(hash);
    }
  }

  // One decision and what it takes, or one tick of waiting.
  void Step() {
    TGameLevel* level = mWorld.Level();
    const std::string top = mWorld.TopModalName();
    if (mUpgradeOpened && !mUpgradeDone) return StepUpgrade(level, top);
    if (mUpgradeDone) {
      mWaitingFor = "the play after the upgrade pick";
      if (Ticks() - mUpgradeDoneTick >= mOptions.ticksAfterUpgrade) {
        mResult.finished = true;
        return;
      }
    }
    if (!level || level->GetGameMode() == TGameLevel::GM_WON || level->GetGameMode() == TGameLevel::GM_LOST)
      return StepEnd(top);
    const int mode = level->GetGameMode();
    if (mode != TGameLevel::GM_PLAY && mode != TGameLevel::GM_TIMEOUT) {
      mWaitingFor = "the level to play (mode " + std::to_string(mode) + ")";
      return Tick();
    }
    if (mOptions.upgradeAtPlayMs >= 0 && !mUpgradeOpened && mode == TGameLevel::GM_PLAY &&
        level->GetPlayTime() >= mOptions.upgradeAtPlayMs) {
      mWaitingFor = "the window " + mOptions.upgradeOpener;
      if (TapWindow(mOptions.upgradeOpener))
        mUpgradeOpened = true;
      else
        Tick();
      return;
    }
    if (mFollowUp && FollowUp(level)) return;
    if (FollowTutorial(level)) return;
    if (mOptions.serveGuests && SideEvents(level)) return;
    if (mOptions.seatGuests && SeatOne(level)) return;
    if (mOptions.serveGuests && SendPlannerToTrouble(level)) return;
    if (mOptions.serveGuests && SendPlanner(level)) return;
    if (mOptions.seatGuests && Reseat(level)) return;
    if (mOptions.serveGuests && Serve(level)) return;
    mWaitingFor = "something to do in play";
    mPending.clear();
    Tick();
  }

  // --- a person's pace ---

  bool Paced() const { return mOptions.actionGapMs > 0 || mOptions.reactionMs > 0; }
  static int TicksFor(int ms) { return (ms + LevelTickMs() - 1) / LevelTickMs(); }
  static int LevelTickMs() { return 20; }

  // Whether the action `what` may start now: the pause since the last
  // action is over and the player has seen for long enough that `what` is
  // what to do. When it may not, one tick passes and the caller returns
  // true (the step is taken up by waiting).
  bool Ready(const std::string& what) {
    if (!Paced()) return true;
    if (what != mPending) {
      mPending = what;
      mPendingSince = mWorld.TickNumber();
    }
    const bool seen = mWorld.TickNumber() - mPendingSince >= TicksFor(mOptions.reactionMs);
    const bool rested = mLastActionTick < 0 || mWorld.TickNumber() - mLastActionTick >= TicksFor(mOptions.actionGapMs);
    if (seen && rested) return true;
    mWaitingFor = "the moment to " + what;
    Tick();
    return false;
  }
  // An action starts now.
  void ActionStarts() {
    const int now = mWorld.TickNumber();
    if (mLastActionTick >= 0 &&
        (mResult.shortestGapTicks < 0 || now - mLastActionTick < mResult.shortestGapTicks))
      mResult.shortestGapTicks = now - mLastActionTick;
    mLastActionTick = now;
    mResult.lastActionTick = now;
    mPending.clear();
  }

  // The second half of an errand at a person's pace: the guest tapped once
  // the plate or glass it wants has been claimed. Dropped when the guest no
  // longer waits for it.
  bool FollowUp(TGameLevel* level) {
    TWeddingGuest* guest = mFollowUp;
    const int need = mFollowUpNeed;
    if (!Waiting(guest, need) || std::find(level->mGuests.begin(), level->mGuests.end(), guest) == level->mGuests.end()) {
      mFollowUp = nullptr;
      return false;
    }
    const std::string what = "serve " + Name(level, guest) + " need " + std::to_string(need);
    if (!Ready(what)) return true;
    mFollowUp = nullptr;
    TapFloor(level, TapPoint(level, guest), what);
    return true;
  }

  // The level has ended (or is gone): through the outro to the next screen.
  void StepEnd(const std::string& top) {
    if (top == "outro") {
      if (!mOptions.tapThroughOutro) {
        Note("screen outro");
        mResult.finished = true;
        return;
      }
      if (!mOutroTapped) {
        mWaitingFor = "the outro's continue button";
        if (TapWindow("continue")) {
          mOutroTapped = true;
          return;
        }
      }
      mWaitingFor = "the hand-over after the outro";
      return Tick();
    }
    // The next screen: the level gone, or covered by a window other than
    // the outro (the upgrade pick is shown over the level).
    if (mOutroTapped && top != TGameLevel::kLevelScreenName && top != "outro" && !top.empty()) {
      Note("screen " + top);
      mResult.finished = true;
      return;
    }
    mWaitingFor = "the outro";
    Tick();
  }

  void StepUpgrade(TGameLevel* level, const std::string& top) {
    if (!mUpgradeTapped) {
      mWaitingFor = "the upgrade window's button " + mOptions.upgradeButton;
      if (level && level->GetGameMode() == TGameLevel::GM_WAITING_UPGRADE && top != TGameLevel::kLevelScreenName &&
          TapWindow(mOptions.upgradeButton)) {
        mUpgradeTapped = true;
        mUpgradeConfirmed = mOptions.upgradeConfirm.empty();
        return;
      }
      return Tick();
    }
    if (!mUpgradeConfirmed) {
      mWaitingFor = "the upgrade window's confirmation " + mOptions.upgradeConfirm;
      if (TapWindow(mOptions.upgradeConfirm)) {
        mUpgradeConfirmed = true;
        return;
      }
      return Tick();
    }
    mWaitingFor = "the level to leave the upgrade wait";
    if (level && level->GetGameMode() != TGameLevel::GM_WAITING_UPGRADE) {
      mUpgradeDone = true;
      mUpgradeDoneTick = Ticks();
      Note("upgrade picked");
      return;
    }
    Tick();
  }

  // --- the player's hands ---

  // A finger on the named window of the screens: down, a tick, up, a tick;
  // false when there is no such window or the moment has not come.
  bool TapWindow(const std::string& name) {
    CV52::TPoint at;
    if (!mWorld.WindowCentre(name, &at)) return false;
    // Waiting for the moment to tap is a tick taken, not a tap.
    if (!Ready("tap window " + name)) return false;
    ActionStarts();
    Note("tap window " + name + " at " + At(at));
    mWorld.TouchScreen(CV52::TEvent::TTouchInfo::kBegan, at);
    Tick();
    mWorld.TouchScreen(CV52::TEvent::TTouchInfo::kEnded, at);
    Tick();
    return true;
  }

  // A touch-down as the level's tap handler hands it on, then the finger
  // lifts: down, a tick, up, a tick.
  void TapFloor(TGameLevel* level, const CV52::TPoint& p, const std::string& what) {
    ActionStarts();
    Note("tap " + At(p) + " " + what);
    if (mOptions.screenTouches) {
      OnScreen(p);
      mWorld.TouchScreen(CV52::TEvent::TTouchInfo::kBegan, p);
      Tick();
      mWorld.TouchScreen(CV52::TEvent::TTouchInfo::kEnded, p);
      Tick();
      return;
    }
    const bool handled = level->OnGameTouchDown(p);
    // A tap that picked a guest up goes on to the seating handler, which
    // drops it where the finger lifts.
    const bool seating = (!handled || level->mHeldGuest) && level->SeatingHitTest(p);
    if (seating) level->OnSeatingTouchDown(p);
    Tick();
    if (seating && mWorld.Level() == level) level->OnSeatingTouchUp(p);
    Tick();
  }

  // A drag as the level's handlers hand it on: the tap routing first,
  // then, when it left the touch to the seating handler, five moves a tick
  // apart and the release.
  void DragFloor(TGameLevel* level, const CV52::TPoint& from, const CV52::TPoint& to, const std::string& what) {
    ActionStarts();
    Note("drag " + At(from) + " to " + At(to) + " " + what);
    if (mOptions.screenTouches) {
      // Down, a move a tick until the drag has lasted its time, up.
      const int moves = std::max(5, TicksFor(mOptions.dragMs) - 1);
      const int start = mWorld.TickNumber();
      OnScreen(from);
      OnScreen(to);
      mWorld.TouchScreen(CV52::TEvent::TTouchInfo::kBegan, from);
      Tick();
      for (int i = 1; i <= moves; ++i) {
        mWorld.TouchScreen(CV52::TEvent::TTouchInfo::kMoved,
                           CV52::TPoint(from.x + (to.x - from.x) * i / moves, from.y + (to.y - from.y) * i / moves));
        Tick();
      }
      mWorld.TouchScreen(CV52::TEvent::TTouchInfo::kEnded, to);
      const int took = mWorld.TickNumber() - start;
      if (mResult.shortestDragTicks < 0 || took < mResult.shortestDragTicks) mResult.shortestDragTicks = took;
      Tick();
      return;
    }
    const bool tapped = level->OnGameTouchDown(from);
    if ((tapped && !level->mHeldGuest) || !level->SeatingHitTest(from)) {
      Tick();
      return;
    }
    level->OnSeatingTouchDown(from);
    Tick();
    for (int i = 1; i <= 5 && mWorld.Level() == level; ++i) {
      level->OnSeatingTouchMove(
          CV52::TPoint(from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5));
      Tick();
    }
    if (mWorld.Level() != level) return;
    level->OnSeatingTouchUp(to);
    Tick();
  }

  // Counts a touch outside the screen, which no person can give.
  void OnScreen(const CV52::TPoint& p) {
    CV52::TPoint size;
    if (!mWorld.ScreenSize(&size)) return;
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) {
      ++mResult.touchesOffScreen;
      Note("off the screen: " + At(p));
    }
  }

  // --- a tutorial ---

  // What the tutorial's box asks before it lets the level go on, done as a
  // person reading it does: while the step waits for a waitress to be
  // chosen, she is tapped, and nothing else is done meanwhile (the lesson
  // holds the rest of the game); while it waits for its box to time out,
  // the player waits. A step that asks for a guest to be seated is the
  // seating's own (the chair the lesson allows is the one chosen).
  bool FollowTutorial(TGameLevel* level) {
    if (level->mTutorial.GetTriggers().empty()) return false;
    bool waitsForTheBox = false;
    for (const TTutorialManager::TUTORIAL_TRIGGER& t : level->mTutorial.GetTriggers()) {
      const std::string condition = t.condition.get_utf8();
      if (condition == "TEXTBOX_TIMEUP" || condition == "CLOSE_BRISEL_TALK_BUBBLE") waitsForTheBox = true;
      if (condition != "WAITRESS_SELECTED") continue;
      const std::string who = t.parameter.get_utf8();
      TWeddingWaitress* waitress = nullptr;
      if (who == "PLANNER") waitress = level->mPlanner.get();
      for (const auto& w : level->mWaitresses)
        if (who == "SERVER" && w && w->GetType() == TWeddingWaitress::kServer) waitress = w.get();
      if (!waitress) continue;
      const std::string what = "tutorial: select the " + who;
      if (!Ready(what)) return true;
      CV52::TRect figure;
      waitress->GetSpriteRect(&figure, -1);
      TapFloor(level, Centre(figure), what);
      return true;
    }
    if (!waitsForTheBox || !level->mTutorial.IsRequestingPaused()) return false;
    mWaitingFor = "the tutorial's box";
    Tick();
    return true;
  }

  // --- seating ---

  static int GuestIndex(TGameLevel* level, const TWeddingGuest* guest) {
    const auto it = std::find(level->mGuests.begin(), level->mGuests.end(), guest);
    return it == level->mGuests.end() ? -1 : static_cast<int>(it - level->mGuests.begin());
  }
  static std::string Name(TGameLevel* level, const TWeddingGuest* guest) {
    return "guest " + std::to_string(GuestIndex(level, guest));
  }

  static bool Standing(TGameLevel* level, TWeddingGuest* g) {
    return g && g->mVisible && !g->GetCurrentTable() && !g->mPatienceFrozen &&
           g->GetCurrentNeed() == TWeddingGuest::kNeedSeat && g != level->mHeldGuest;
  }

  // How well the chair suits the guest: its wish met by the table or the
  // neighbours, without upsetting a neighbour's own wish; higher is
  // better, negative never chosen.
  static int ChairScore(TGameLevel* level, TWeddingGuest* guest, TWeddingTable* table, int seat) {
    TWeddingGuest* left = level->GetGuest(table, seat - 1);
    TWeddingGuest* right = level->GetGuest(table, seat + 1);
    const int wish = guest->mMatchType;
    int score = 0;
    if (wish >= 150)
      score = table->mTableId != wish - 150 ? 4 : -1;
    else if (wish >= 100)
      score = table->mTableId == wish - 100 ? 4 : -1;
    else {
      const int own = level->GetNumMatchesForGuestNextToAnotherGuest(guest, left) +
                      level->GetNumMatchesForGuestNextToAnotherGuest(guest, right);
      if (own < 0) return -1;
      score = 2 * own;
    }
    for (TWeddingGuest* n : {left, right}) {
      if (!n) continue;
      if (n->mMatchType < 100 && level->GetNumMatchesForGuestNextToAnotherGuest(n, guest) < 0) return -1;
      score += 1;
    }
    return score;
  }

  bool SeatOne(TGameLevel* level) {
    if (level->GetGameMode() != TGameLevel::GM_PLAY || level->mHeldGuest) return false;
    for (TWeddingGuest* guest : level->mGuests) {
      if (!Standing(level, guest)) continue;
      // A wedding crasher goes out: dragged onto the exit sign.
      if (level->mExitSign && dynamic_cast<TWeddingCrasher*>(guest)) {
        CV52::TRect sign;
        level->mExitSign->GetSpriteRect(&sign, -1);
        const CV52::TPoint from = mOptions.screenTouches ? TapPoint(level, guest) : Centre(guest->GetTappingRect());
        const std::string what = Name(level, guest) + " crasher to the exit sign";
        if (!Ready(what)) return true;
        // The crasher is gone once thrown out: nothing of it is read after.
        DragFloor(level, from, Centre(sign), what);
        return true;
      }
      TWeddingTable* best = nullptr;
      int bestSeat = -1, bestScore = -1;
      for (const auto& table : level->mTables) {
        if (!table) continue;
        for (int seat = 0; seat < table->mNumSeats; ++seat) {
          if (table->mSeatTaken[seat] || level->GetGuest(table.get(), seat)) continue;
          if (!level->mTutorial.IsSeatNumberOkay(seat, table->mTableId)) continue;
          // On a tie a person takes the chair with a favour laid on it; a
          // chair kept for the love match only when no other suits.
          const int suits = ChairScore(level, guest, table.get(), seat);
          int score = 2 * suits + (table->GetChair(seat)->getItemFavor() ? 1 : 0);
          if (suits >= 0 && !KeptForTheLoveMatch(level, guest, table.get(), seat)) score += 1000;
          if (score > bestScore) {
            best = table.get();
            bestSeat = seat;
            bestScore = score;
          }
        }
      }
      if (!best) continue;
      CV52::TRect chair;
      best->GetChair(bestSeat)->GetChairRect(&chair);
      // A person takes the guest by its figure, where no other guest or
      // balloon is over it.
      const CV52::TPoint from = mOptions.screenTouches ? TapPoint(level, guest) : Centre(guest->GetTappingRect());
      // The chairs' zones overlap and the first one holding the point
      // wins: the right end of this chair's zone is its own.
      const CV52::TPoint to(chair.right + TUnit(20) - 1, (chair.top + chair.bottom) / 2);
      const std::string what = Name(level, guest) + " wish " + std::to_string(guest->mMatchType) + " to table " +
                               std::to_string(best->mTableId) + " seat " + std::to_string(bestSeat);
      if (!Ready(what)) return true;
      DragFloor(level, from, to, what);
      if (mWorld.Level() == level && guest->GetCurrentTable() == best && guest->GetSeatIndex() == bestSeat) {
        ++mResult.seatings;
        Note(Name(level, guest) + " seated");
      } else {
        Note(Name(level, guest) + " not seated");
      }
      return true;
    }
    return false;
  }

  // --- the planner ---

  static bool HasProblem(const TWeddingGuest* g) {
    const int need = g->GetCurrentNeed();
    return g->GetCurrentTable() && (need == TWeddingGuest::kNeedTissue || need == TWeddingGuest::kNeedCoffee ||
                                    need == TWeddingGuest::kNeedRowdy);
  }

  // A guest's problem, the planner free: a tap on the guest sends her. A
  // person sees the problem by its red alert bubble beside the guest: the
  // bridesmaids who joined a rowdy one's party have none, and the planner
  // calls on them on her way from the one who started it.
  bool SendPlanner(TGameLevel* level) {
    TWeddingWaitress* planner = level->mPlanner.get();
    if (!planner || planner->HasCurrentDest() || !planner->GetQueue().empty()) return false;
    for (TWeddingGuest* guest : level->mGuests) {
      if (!guest || !HasProblem(guest) || guest->GetClick() > 0) continue;
      if (!level->mBriselEvents.IsBriselEventByKeyOnNow(guest->mBriselEventId)) continue;
      const std::string what = "planner to " + Name(level, guest) + " need " + std::to_string(guest->GetCurrentNeed());
      if (!Ready(what)) return true;
      mResult.plannerNeeds.push_back(guest->GetCurrentNeed());
      TapFloor(level, TapPoint(level, guest), what);
      return true;
    }
    return false;
  }

  // --- the planner's troubles ---

  // The pigeons, the dog, the tipped cake and the burning speaker: each
  // shows the planner's alert bubble over it while nobody has answered it,
  // and a tap on what is drawn (the birds, the dog, the fallen cake, the
  // flames) sends her. Read off the level only where it is drawn: the
  // bubble shown with its middle on the screen, the trouble's own picture
  // shown, the tap inside both that picture and the screen.
  bool SendPlannerToTrouble(TGameLevel* level) {
    for (const BriselEvent* event : level->mBriselEvents.GetEvents()) {
      if (!event || !event->on || event->type < kPigeonsTrouble || event->type > kSpeakerTrouble) continue;
      if (!event->alertBubble || !event->alertBubble->mVisible || !event->alertBubble->mParent) continue;
      if (!OnScreenNow(SpriteCentre(event->alertBubble.get()))) continue;
      CV52::TRect drawn;
      if (!TroublePicture(level, event->type, &drawn)) continue;
      CV52::TPoint size;
      if (mWorld.ScreenSize(&size)) drawn.Intersect(drawn, CV52::TRect(0, 0, size.x, size.y));
      if (drawn.right <= drawn.left || drawn.bottom <= drawn.top) continue;
      static const char* const kNames[] = {"pigeons", "dog", "tipped cake", "burning speaker"};
      const std::string what = std::string("planner to the ") + kNames[event->type - kPigeonsTrouble];
      if (!Ready(what)) return true;
      TapFloor(level, Centre(drawn), what);
      return true;
    }
    return false;
  }

  // --- the side events of the later venues ---

  // What a person does about the love match, a scripted problem's alert
  // and the wrapping station's card, each once its picture shows.
  bool SideEvents(TGameLevel* level) {
    return LoveMatch(level) || AnswerScriptedProblem(level) || CarryFavour(level);
  }

  // The planner's balloon shows the two guests: she is tapped, which puts
  // hearts over both; with the hearts shown, one of the two is dragged to a
  // free chair beside the other.
  bool LoveMatch(TGameLevel* level) {
    TWeddingGuest* pair[] = {level->mLoveGuest1, level->mLoveGuest2};
    TWeddingWaitress* planner = level->mPlanner.get();
    if (!pair[0] || !pair[1] || !planner || level->mHeldGuest) return false;
    if (!level->mLoveGameAccepted) {
      if (!planner->mIcon || !planner->mIcon->mVisible) return false;
      // Only while both wait for a course with an empty plate: a guest
      // taken from a meal, or between courses, loses its place in them.
      for (const TWeddingGuest* g : pair)
        if (g->GetCurState() == TWeddingGuest::kStateEating || g->GetCurrentAction() != TWeddingGuest::kActionWaiting)
          return false;
      CV52::TRect figure;
      planner->GetSpriteRect(&figure, -1);
      const CV52::TPoint at = Centre(figure);
      if (!OnScreenNow(at)) return false;
      const std::string what = "planner for the love match of " + Name(level, pair[0]) + " and " + Name(level, pair[1]);
      if (!Ready(what)) return true;
      TapFloor(level, at, what);
      return true;
    }
    for (int k = 0; k < 2; ++k) {
      TWeddingGuest* mover = pair[k];
      TWeddingGuest* stays = pair[1 - k];
      TWeddingTable* table = stays->GetCurrentTable();
      if (!table || mover->GetCurrentNeed() != TWeddingGuest::kNeedLoveMatch || !mover->mCurIcon ||
          !mover->mCurIcon->mVisible)
        continue;
      for (const int seat : {stays->GetSeatIndex() - 1, stays->GetSeatIndex() + 1}) {
        if (seat < 0 || seat >= table->mNumSeats || table->mSeatTaken[seat] || level->GetGuest(table, seat)) continue;
        CV52::TRect chair;
        table->GetChair(seat)->GetChairRect(&chair);
        const CV52::TPoint to(chair.right + TUnit(20) - 1, (chair.top + chair.bottom) / 2);
        const std::string what = Name(level, mover) + " beside " + Name(level, stays) + " for the love match";
        if (!Ready(what)) return true;
        DragFloor(level, TapPoint(level, mover), to, what);
        return true;
      }
    }
    return false;
  }

  // A scripted problem's alert bubble, shown on the screen: a tap sends
  // the planner.
  bool AnswerScriptedProblem(TGameLevel* level) {
    for (const BriselEvent* e : level->mBriselEvents.GetEvents()) {
      if (!e || !TBriselEventManager::IsDynamicBriselEvent(e->key) || !e->on || !e->alertBubble ||
          !e->alertBubble->mVisible)
        continue;
      CV52::TRect bubble;
      e->alertBubble->GetSpriteRect(&bubble, -1);
      const CV52::TPoint at = Centre(bubble);
      if (!OnScreenNow(at)) continue;
      const std::string what = "planner to the alert " + std::to_string(e->key);
      if (!Ready(what)) return true;
      TapFloor(level, at, what);
      return true;
    }
    return false;
  }

  // --- reseating ---

  // Whether a guest who asked to be reseated, dropped on the free chair
  // `seat` of `table`, has its wish met: next to a guest of the type its
  // balloon shows (the guest itself, leaving its chair, is no neighbour), or
  // at the table whose mark it shows.
  static bool ReseatMeets(TGameLevel* level, TWeddingGuest* guest, TWeddingTable* table, int seat) {
    const int wish = guest->mMatchType;
    int kinds[2] = {-1, -1};
    for (int side = 0; side < 2; ++side) {
      TWeddingGuest* n = level->GetGuest(table, seat + (side ? 1 : -1));
      if (n && n != guest) kinds[side] = n->mGuestType;
    }
    if (wish < 0) return true;
    if (wish < 20) return kinds[0] == wish || kinds[1] == wish;
    if (wish < 100) return kinds[0] != wish - 20 && kinds[1] != wish - 20;
    if (wish >= 150) return table->mTableId != wish - 150;
    return table->mTableId == wish - 100;
  }

  // A seated guest whose balloon asks to move: dragged to the first free
  // chair where that wish is met. With none free, the guest is left to its
  // wish, which runs out.
  bool Reseat(TGameLevel* level) {
    if (level->GetGameMode() != TGameLevel::GM_PLAY || level->mHeldGuest) return false;
    for (TWeddingGuest* guest : level->mGuests) {
      if (!guest || !guest->GetCurrentTable() || guest->GetCurrentNeed() != TWeddingGuest::kNeedReseat) continue;
      if (!WishDrawn(level, guest)) continue;
      TWeddingTable* best = nullptr;
      int bestSeat = -1;
      for (const auto& table : level->mTables) {
        if (!table || best) continue;
        for (int seat = 0; seat < table->mNumSeats && !best; ++seat) {
          if (table->mSeatTaken[seat] || level->GetGuest(table.get(), seat)) continue;
          if (!ReseatMeets(level, guest, table.get(), seat)) continue;
          best = table.get();
          bestSeat = seat;
        }
      }
      if (!best) continue;
      CV52::TRect chair;
      best->GetChair(bestSeat)->GetChairRect(&chair);
      const CV52::TPoint from = mOptions.screenTouches ? TapPoint(level, guest) : Centre(guest->GetTappingRect());
      const CV52::TPoint to(chair.right + TUnit(20) - 1, (chair.top + chair.bottom) / 2);
      const std::string what = "reseat " + Name(level, guest) + " wish " + std::to_string(guest->mMatchType) +
                               " to table " + std::to_string(best->mTableId) + " seat " + std::to_string(bestSeat);
      if (!Ready(what)) return true;
      DragFloor(level, from, to, what);
      const bool moved = mWorld.Level() == level && guest->GetCurrentTable() == best && guest->GetSeatIndex() == bestSeat;
      if (moved) ++mResult.reseatings;
      Note(Name(level, guest) + (moved ? " reseated" : " not reseated"));
      return true;
    }
    return false;
  }

  // The rectangle of the trouble's own picture, where the level takes a tap
  // on it; false while it is not shown.
  static bool TroublePicture(TGameLevel* level, int type, CV52::TRect* r) {
    if (type == kPigeonsTrouble || type == kDogTrouble) {
      TDisasterEvent* disaster = level->mDisasterEvent.get();
      if (!disaster || !disaster->mVisible || !disaster->mParent) return false;
      disaster->GetSpriteRect(r, -1);
      return true;
    }
    if (type == kCakeTrouble) {
      TCakeTable* cake = level->mCakeTable.get();
      if (!cake || !cake->mVisible || cake->GetCurState() == 0) return false;
      cake->GetSpriteRect(r, -1);
      return true;
    }
    TWeddingStateAnim* fire = level->mFire.get();
    if (!fire || !fire->mVisible) return false;
    fire->GetDeviceSpriteRect(r, -1);
    return true;
  }

  // Pigeons on the food counter: a person sees them there and leaves the
  // counter alone until the planner has chased them off.
  static bool PigeonsOnCounter(TGameLevel* level) {
    TDisasterEvent* disaster = level->mDisasterEvent.get();
    return disaster && disaster->mVisible && disaster->mParent && !disaster->UseDog() &&
           level->mBriselEvents.IsBriselEventActive(kPigeonsTrouble);
  }

  bool OnScreenNow(const CV52::TPoint& p) {
    CV52::TPoint size;
    if (!mWorld.ScreenSize(&size)) return true;
    return Inside(CV52::TRect(0, 0, size.x, size.y), p);
  }

  static constexpr int kPigeonsTrouble = 1000;
  static constexpr int kDogTrouble = 1001;
  static constexpr int kCakeTrouble = 1002;
  static constexpr int kSpeakerTrouble = 1003;

  // The man who came alone (guest types 9 to 14) is one of every pair the
  // love match offers: while it may still come, a person keeps a chair
  // beside him free, so that his match can be seated there.
  static bool KeptForTheLoveMatch(TGameLevel* level, const TWeddingGuest* guest, TWeddingTable* table, int seat) {
    if (level->mMatchGameLength >= kLoveMatchOver) return false;
    for (const TWeddingGuest* n : {level->GetGuest(table, seat - 1), level->GetGuest(table, seat + 1)})
      if (n && n != guest && n->mGuestType >= 9 && n->mGuestType <= 14) return true;
    return false;
  }
  // The love match's length once a match was made: it never comes back.
  static constexpr int kLoveMatchOver = 9999000;

  // The first free chair without a favour, in the order the seating takes
  // chairs; null when there is none.
  static TWeddingChair* FreeChairForFavour(TGameLevel* level) {
    for (const auto& table : level->mTables) {
      if (!table) continue;
      for (int seat = 0; seat < table->mNumSeats; ++seat) {
        const std::shared_ptr<TWeddingChair> chair = table->GetChair(seat);
        if (!chair || table->mSeatTaken[seat] || level->GetGuest(table.get(), seat) || chair->getItemFavor())
          continue;
        return chair.get();
      }
    }
    return nullptr;
  }

  // Whether a seated guest shows its angriest mood (the last third of its
  // patience, which its balloon shows) over a wish the server can answer:
  // it costs points until served, and a person serves it first.
  bool AngryGuestWaits(TGameLevel* level) {
    for (TWeddingGuest* g : level->mGuests)
      if (g && Waiting(g, g->GetCurrentNeed()) && g->GetCurrentNeed() >= TWeddingGuest::kNeedGift &&
          g->GetCurrentNeed() <= TWeddingGuest::kNeedDrink && g->GetToleranceLevel() == 0 && WishDrawn(level, g))
        return true;
    return false;
  }

  // The planner free: the card on the wrapping station fetched, a card in
  // her hand laid on a free chair. A favour pays only once a guest sits on
  // it, so while an angry guest waits for the server a person leaves the
  // card where it is.
  bool CarryFavour(TGameLevel* level) {
    TWrappingStation* station = level->mWrappingStation.get();
    TWeddingWaitress* planner = level->mPlanner.get();
    if (!station || !planner || planner->HasCurrentDest() || !planner->GetQueue().empty()) return false;
    if (AngryGuestWaits(level)) return false;
    const std::shared_ptr<TRequestItem>& card = planner->mRightItem;
    if (card && card->mObjectType == TGameLevel::kItemFavourCard) {
      TWeddingChair* chair = FreeChairForFavour(level);
      if (!chair) return false;
      CV52::TRect r;
      chair->GetChairRect(&r);
      const CV52::TPoint at(r.right + TUnit(20) - 1, (r.top + r.bottom) / 2);
      const std::string what = "favour to table " + std::to_string(chair->mTable->mTableId) + " seat " +
                               std::to_string(chair->mSeat);
      if (!Ready(what)) return true;
      TapFloor(level, at, what);
      return true;
    }
    if (!station->HasWaitingFavor() || planner->mRightItem || planner->mLeftItem || !station->mFavor->mVisible ||
        !FreeChairForFavour(level))
      return false;
    const CV52::TPoint at = SpriteCentre(station);
    if (!OnScreenNow(at)) return false;
    if (!Ready("the wrapping station's card")) return true;
    TapFloor(level, at, "the wrapping station's card");
    return true;
  }

  // --- the server ---

  // A point of the guest's tap rectangle where it is the topmost guest:
  // seated neighbours overlap.
  static CV52::TPoint TapPoint(TGameLevel* level, TWeddingGuest* guest) {
    const CV52::TRect r = guest->GetTappingRect();
    std::vector<TWeddingGuest*> hits;
    for (int y = r.top + 2; y < r.bottom; y += 4)
      for (int x = r.left + 2; x < r.right; x += 4) {
        level->GuestsHitAt(CV52::TPoint(x, y), &hits);
        if (!hits.empty() && hits.front() == guest) return CV52::TPoint(x, y);
      }
    return Centre(r);
  }

  // A point on the course's stack that no other stack holds.
  static CV52::TPoint StackPoint(TGameLevel* level, int course) {
    CV52::TRect r;
    level->mItemTable->GetObstacleRect(course, &r);
    CV52::TRect others[TItemTable::kCourses];
    for (int c = 0; c < TItemTable::kCourses; ++c) level->mItemTable->GetObstacleRect(c, &others[c]);
    for (int y = (r.top + r.bottom) / 2; y < r.bottom; y += 2)
      for (int x = (r.left + r.right) / 2; x < r.right; x += 2) {
        const CV52::TPoint p(x, y);
        bool alone = true;
        for (int c = 0; c < TItemTable::kCourses; ++c)
          if (c != course && Inside(others[c], p)) alone = false;
        if (alone && level->HitsFoodCounter(p)) return p;
      }
    return Centre(r);
  }

  template <class TSpriteKind>
  static CV52::TPoint SpriteCentre(TSpriteKind* sprite) {
    CV52::TRect r;
    sprite->GetSpriteRect(&r, -1);
    return Centre(r);
  }

  // Seated, waiting for `need`, not yet on the server's way, and not
  // eating: an eating guest takes nothing.
  static bool Waiting(const TWeddingGuest* g, int need) {
    return g && g->GetCurrentTable() && g->GetCurrentNeed() == need &&
           g->GetCurrentAction() == TWeddingGuest::kActionWaiting && g->GetClick() == 0 &&
           g->GetCurState() != TWeddingGuest::kStateEating;
  }

  // The seated guest waiting for `need` longest gone without, by its
  // patience; the first in the level's list on a tie.
  TWeddingGuest* MostUrgent(TGameLevel* level, int need) {
    TWeddingGuest* best = nullptr;
    for (TWeddingGuest* g : level->mGuests)
      if (Waiting(g, need) && WishDrawn(level, g) && (!best || g->mPatience < best->mPatience)) best = g;
    return best;
  }

  // Whether the player sees the guest's wish: always for a script; at a
  // person's limit, while the picture that shows it (the bubble over the
  // guest; for a gift, the gift box at the guest's place) is shown with its
  // middle on the screen and no picture drawn after it hides that middle.
  bool WishDrawn(TGameLevel* level, TWeddingGuest* g) {
    if (!mOptions.drawnWishesOnly) return true;
    CV52::TSprite* picture = nullptr;
    CV52::TPoint middle;
    const CV52::TDrawSpec origin;
    if (g->GetCurrentNeed() == TWeddingGuest::kNeedGift) {
      if (!g->mPlate || !g->mPlate->mVisible || !g->mVisible) return false;
      picture = g->mPlate.get();
      middle = Centre(g->mPlate->GetRect(g->mDrawSpec.GetRelative(origin), -1));
    } else {
      if (!g->mCurIcon || !g->mCurIcon->mVisible) return false;
      picture = g->mCurIcon.get();
      middle = Centre(g->GetRequestIconRect());
    }
    CV52::TPoint size;
    if (!mWorld.ScreenSize(&size)) return true;
    if (!Inside(CV52::TRect(0, 0, size.x, size.y), middle)) return false;
    return !Covered(level, g, picture, middle, size);
  }

  // Whether a picture drawn after the picture of the guest's wish hides its
  // middle. What may lie over it is found from the places of what is drawn
  // after the picture: the level's later sprites, its notice, its
  // tutorial's pieces and the windows above the floor (not the sparks of
  // its effects, which pass in a moment). Only when something may, the
  // frame is drawn with the picture and without it, and the picture shows
  // where its middle's pixels differ. The answer is kept while the same
  // pictures stand over it, for half a second at most, so that drawing
  // stays rare.
  bool Covered(TGameLevel* level, TWeddingGuest* g, CV52::TSprite* icon, const CV52::TPoint& middle,
               const CV52::TPoint& size) {
    // The sprite of the level's tree that draws the picture: the picture
    // itself, or the figure that holds it.
    CV52::TSprite* drawn = icon;
    while (drawn->mParent && drawn->mParent != level->mRootSprite.get()) drawn = drawn->mParent;
    // What stands over the middle, as values whose hash tells a change.
    std::vector<uint64_t> marks;
    auto mix = [&marks](uint64_t v) { marks.push_back(v); };
    bool any = false;
    if (CV52::TSprite* root = drawn->mParent) {
      bool after = false;
      const CV52::TDrawSpec origin;
      for (const std::shared_ptr<CV52::TSprite>& child : root->mChildren) {
        if (child.get() == drawn) {
          after = true;
          continue;
        }
        if (!after || !child || !child->mVisible) continue;
        const CV52::TRect r = child->GetRect(origin, -1);
        if (!Inside(r, middle)) continue;
        any = true;
        mix(reinterpret_cast<uintptr_t>(child.get()));
        mix(static_cast<uint64_t>(r.left) << 32 ^ static_cast<uint32_t>(r.top));
      }
    }
    if (level->mNotificationTime >= 1 && level->GetNotificationText()) {
      any = true;
      mix(1);
    }
    // The tutorial's arrows, box and hand, drawn over the level's sprites.
    const TTutorialManager& tutorial = level->mTutorial;
    std::vector<CV52::TSprite*> lesson;
    for (const auto& arrow : tutorial.GetArrows()) lesson.push_back(arrow.get());
    lesson.push_back(tutorial.GetTextBox().get());
    lesson.push_back(tutorial.GetHand().get());
    for (CV52::TSprite* piece : lesson) {
      if (!piece || !piece->mVisible || !Inside(piece->GetRect(CV52::TDrawSpec(), -1), middle)) continue;
      any = true;
      mix(reinterpret_cast<uintptr_t>(piece));
    }
    if (mWorld.WindowOverFloorAt(middle)) {
      any = true;
      mix(2);
    }
    if (!any) return false;
    mix(reinterpret_cast<uintptr_t>(icon));
    mix(static_cast<uint64_t>(middle.x) << 32 ^ static_cast<uint32_t>(middle.y));
    const uint64_t over =
        scripted::HashBytes(reinterpret_cast<const uint8_t*>(marks.data()), marks.size() * sizeof(uint64_t));
    SCover& seen = mCovers[g];
    const int now = mWorld.TickNumber();
    if (seen.tick >= 0 && seen.over == over && now - seen.tick < kCoverKeptTicks) return seen.covered;
    seen.tick = now;
    seen.over = over;
    // A world that does not draw: whatever may lie over the bubble does.
    seen.covered = true;
    if (mDrawnTick != now) {
      if (!mWorld.DrawnPixels(&mDrawn)) return true;
      mDrawnTick = now;
    }
    std::vector<uint8_t>& without = mUncovered;
    icon->mVisible = false;
    const bool redrawn = mWorld.DrawnPixels(&without);
    icon->mVisible = true;
    if (!redrawn || without.size() != mDrawn.size()) return true;
    // The middle's square of pixels: the bubble shows where over half of
    // them are its own.
    int changed = 0, total = 0;
    for (int y = middle.y - 3; y <= middle.y + 3; ++y)
      for (int x = middle.x - 3; x <= middle.x + 3; ++x) {
        if (x < 0 || y < 0 || x >= size.x || y >= size.y) continue;
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
        if (at + 3 >= mDrawn.size()) continue;
        ++total;
        if (jxtest::RgbDistance(&mDrawn[at], &without[at]) > 24) ++changed;
      }
    seen.covered = changed * 2 <= total;
    if (seen.covered) Note(Name(level, g) + " wish hidden at " + At(middle));
    return seen.covered;
  }

  // The server chosen, with nothing on her way, then one errand: what she
  // holds to whom it is for, else the most urgent wish she can fetch.
  bool Serve(TGameLevel* level) {
    TWeddingWaitress* server = nullptr;
    for (const auto& w : level->mWaitresses)
      if (w && w->GetType() == TWeddingWaitress::kServer) server = w.get();
    if (!server) return false;
    if (level->mActiveWaitress.get() != server) {
      if (!Ready("select the server")) return true;
      TapFloor(level, SpriteCentre(server), "select the server");
      return true;
    }
    if (server->HasCurrentDest() || !server->GetQueue().empty()) return false;
    for (const auto* hand : {&server->mRightItem, &server->mLeftItem})
      if (*hand && Deliver(level, **hand)) return true;
    if (server->mRightItem && server->mLeftItem) {
      // Both hands full and nobody wants either: the bin frees one.
      if (!level->mDishBin) return false;
      if (!Ready("dish bin")) return true;
      TapFloor(level, SpriteCentre(level->mDishBin.get()), "dish bin");
      return true;
    }
    return Fetch(level);
  }

  // A tap that takes the held item where it goes: a gift to the head
  // table, a song list to the disc jockey, a dish or a glass to the guest
  // that wants it; false when nobody wants it now.
  bool Deliver(TGameLevel* level, const TRequestItem& item) {
    const int kind = item.mObjectType;
    if (kind == TGameLevel::kItemGift) {
      if (!Ready("head table with a gift")) return true;
      TapFloor(level, HeadTablePoint(level), "head table with a gift");
      return true;
    }
    if (kind == TGameLevel::kItemSongList && level->mMusicTable) {
      if (!Ready("dj table with a song list")) return true;
      CV52::TRect r;
      level->mMusicTable->GetAbsoluteRect(&r, -1);
      TapFloor(level, Centre(r), "dj table with a song list");
      return true;
    }
    int need = -1;
    if (kind >= TGameLevel::kItemAppetizer && kind <= TGameLevel::kItemCake) need = kind + 1;
    if (kind == TGameLevel::kItemDrink) need = TWeddingGuest::kNeedDrink;
    if (need < 0) return false;
    TWeddingGuest* guest = MostUrgent(level, need);
    if (!guest) return false;
    const std::string what = "serve " + Name(level, guest) + " need " + std::to_string(need);
    if (!Ready(what)) return true;
    TapFloor(level, TapPoint(level, guest), what);
    return true;
  }

  // Where the head table takes a tap: a script taps above its middle; a
  // person taps the table where it is drawn, inside the place that takes
  // the tap (136 units from the left of the floor, 144 wide, 128 down).
  CV52::TPoint HeadTablePoint(TGameLevel* level) const {
    const int padX = CV52::THandheldPlatform::GetDevicePaddingX();
    const int padY = CV52::THandheldPlatform::GetDevicePaddingY();
    if (!mOptions.screenTouches) return CV52::TPoint(TUnit(608) + padX, TUnit(64) + padY);
    CV52::TRect drawn;
    level->GetScoreTable().GetSpriteRect(&drawn, -1);
    const int left = std::max<int>(drawn.left, TUnit(536) + padX), right = std::min<int>(drawn.right, TUnit(680) + padX);
    const int top = std::max<int>(drawn.top, padY), bottom = std::min<int>(drawn.bottom, TUnit(128) + padY);
    return CV52::TPoint((left + right) / 2, (top + bottom) / 2);
  }

  // One errand for the guest with the least patience the server can help
  // now: a ready plate claimed and the guest tapped, the guest's gift or
  // song list fetched, a glass fetched and the guest tapped.
  bool Fetch(TGameLevel* level) {
    std::vector<TWeddingGuest*> order;
    for (TWeddingGuest* g : level->mGuests)
      if (g && Waiting(g, g->GetCurrentNeed()) && WishDrawn(level, g)) order.push_back(g);
    std::stable_sort(order.begin(), order.end(),
                     [](const TWeddingGuest* a, const TWeddingGuest* b) { return a->mPatience < b->mPatience; });
    for (TWeddingGuest* guest : order) {
      const int need = guest->GetCurrentNeed();
      if (need >= TWeddingGuest::kNeedAppetizer && need <= TWeddingGuest::kNeedCake && level->mItemTable) {
        if (PigeonsOnCounter(level)) continue;
        const int course = need - TWeddingGuest::kNeedAppetizer;
        TFoodItem* stack = level->mItemTable->mFoodItems[static_cast<size_t>(course)].get();
        if (!stack || stack->mPlatesReady - stack->mClaimed < 1 || stack->mClaimed >= 2) continue;
        const int claimed = stack->mClaimed;
        if (!Ready("counter course " + std::to_string(course) + " for " + Name(level, guest))) return true;
        TapFloor(level, StackPoint(level, course), "counter course " + std::to_string(course));
        if (mWorld.Level() != level) return true;
        if (stack->mClaimed <= claimed) {
          Note("claim refused");
          return true;
        }
        ServeNext(level, guest, need);
        return true;
      }
      if (need == TWeddingGuest::kNeedGift || need == TWeddingGuest::kNeedMusic) {
        const std::string what = "fetch from " + Name(level, guest) + " need " + std::to_string(need);
        if (!Ready(what)) return true;
        TapFloor(level, TapPoint(level, guest), what);
        return true;
      }
      if (need == TWeddingGuest::kNeedDrink && level->mWineTable && level->mUseWineTable) {
        if (!Ready("wine table for " + Name(level, guest))) return true;
        TapFloor(level, SpriteCentre(level->mWineTable.get()), "wine table");
        if (mWorld.Level() != level) return true;
        ServeNext(level, guest, need);
        return true;
      }
    }
    return false;
  }

  // The guest tapped after its plate or glass: at once for a script, as
  // the next action at a person's pace.
  void ServeNext(TGameLevel* level, TWeddingGuest* guest, int need) {
    if (Paced()) {
      mFollowUp = guest;
      mFollowUpNeed = need;
      return;
    }
    TapFloor(level, TapPoint(level, guest), "serve " + Name(level, guest) + " need " + std::to_string(need));
  }

  TScriptWorld& mWorld;
  SScriptOptions mOptions;
  // A person's pace: the action in view and since when, the start of the
  // last action, the guest to serve next.
  std::string mPending;
  int mPendingSince = 0;
  int mLastActionTick = -1;
  TWeddingGuest* mFollowUp = nullptr;
  int mFollowUpNeed = -1;
  const TGameLevel* mScoredLevel = nullptr;
  // What was last seen over each guest's bubble, and the frame drawn on
  // the tick of `mDrawnTick`.
  struct SCover {
    int tick = -1;
    uint64_t over = 0;
    bool covered = false;
  };
  static constexpr int kCoverKeptTicks = 25;
  std::map<const TWeddingGuest*, SCover> mCovers;
  std::vector<uint8_t> mDrawn;
  int mDrawnTick = -1;
  // The frame drawn without a wish's bubble, kept from one look to the next
  // (a frame is some 3 MB).
  std::vector<uint8_t> mUncovered;
  SScriptedRunResult mResult;
  int mFirstTick = 0;
  std::string mWaitingFor = "the first step";
  bool mOutroTapped = false;
  bool mUpgradeOpened = false;
  bool mUpgradeTapped = false;
  bool mUpgradeConfirmed = false;
  bool mUpgradeDone = false;
  int mUpgradeDoneTick = 0;
  bool mGoal = false;
  bool mExpert = false;
  std::string mNoticeText;
};

}  // namespace scripted

// Plays the level of `world` with `options` to its end (or to the upgrade
// pick's end); the log, the frame hashes and how the run ended.
inline SScriptedRunResult RunScripted(TScriptWorld& world, const SScriptOptions& options) {
  return scripted::TPlayer(world, options).Run();
}

}  // namespace leveltest
