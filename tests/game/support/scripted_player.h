// A scripted player for whole levels played headless. It plays as a person
// does, only through the level's touch routines (the tap routing, the
// seating drag) with points read off the level's public state, never by
// calling a visit or setting a score: it drags each standing guest to a
// chair that suits its seating wish, claims ready plates on the food counter
// and taps the guest that wants the course, fetches gifts and takes them to
// the head table, fetches song lists for the disc jockey, glasses from the
// wine table for thirsty guests, and taps guests with a problem so the
// planner goes to them. When the level ends it taps through the outro to
// the next screen; on an arcade level it can open the upgrade pick and tap
// one of its buttons. The level's floor reaches beyond the headless screen,
// so points on it go to the level's routines as its touch handlers hand
// them on; the windows of the screens (the outro's button, the upgrade
// pick) are tapped through the engine's touch events.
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
#include <string>
#include <vector>

#include "core/event.h"
#include "base/math.h"
#include "base/str.h"
#include "core/text/text_graphic.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/itemtable.h"
#include "gameplay/musictable.h"
#include "gameplay/requestitem.h"
#include "gameplay/scoretable.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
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
  // The records the world kept since the last call, one line each with
  // its tick, appended to `out`.
  virtual void TakeRecords(std::vector<std::string>* out) = 0;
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
};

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
  TPlayer(TScriptWorld& world, const SScriptOptions& options) : mWorld(world), mOptions(options) {}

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
      return StepEnd(level, top);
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
    if (mOptions.seatGuests && SeatOne(level)) return;
    if (mOptions.serveGuests && SendPlanner(level)) return;
    if (mOptions.serveGuests && Serve(level)) return;
    mWaitingFor = "something to do in play";
    Tick();
  }

  // The level has ended (or is gone): through the outro to the next screen.
  void StepEnd(TGameLevel* level, const std::string& top) {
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
    if (!level && top != TGameLevel::kLevelScreenName && !top.empty() && mOutroTapped) {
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

  // A finger on the named window of the screens: down, a tick, up, a tick.
  bool TapWindow(const std::string& name) {
    CV52::TPoint at;
    if (!mWorld.WindowCentre(name, &at)) return false;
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
    Note("tap " + At(p) + " " + what);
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
    Note("drag " + At(from) + " to " + At(to) + " " + what);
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
      TWeddingTable* best = nullptr;
      int bestSeat = -1, bestScore = -1;
      for (const auto& table : level->mTables) {
        if (!table) continue;
        for (int seat = 0; seat < table->mNumSeats; ++seat) {
          if (table->mSeatTaken[seat] || level->GetGuest(table.get(), seat)) continue;
          if (!level->mTutorial.IsSeatNumberOkay(seat, table->mTableId)) continue;
          const int score = ChairScore(level, guest, table.get(), seat);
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
      const CV52::TPoint from = Centre(guest->GetTappingRect());
      // The chairs' zones overlap and the first one holding the point
      // wins: the right end of this chair's zone is its own.
      const CV52::TPoint to(chair.right + TUnit(20) - 1, (chair.top + chair.bottom) / 2);
      DragFloor(level, from, to,
                Name(level, guest) + " wish " + std::to_string(guest->mMatchType) + " to table " +
                    std::to_string(best->mTableId) + " seat " + std::to_string(bestSeat));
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

  // A guest's problem, the planner free: a tap on the guest sends her.
  bool SendPlanner(TGameLevel* level) {
    TWeddingWaitress* planner = level->mPlanner.get();
    if (!planner || planner->HasCurrentDest() || !planner->GetQueue().empty()) return false;
    for (TWeddingGuest* guest : level->mGuests) {
      if (!guest || !HasProblem(guest) || guest->GetClick() > 0) continue;
      TapFloor(level, TapPoint(level, guest), "planner to " + Name(level, guest));
      return true;
    }
    return false;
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
  static TWeddingGuest* MostUrgent(TGameLevel* level, int need) {
    TWeddingGuest* best = nullptr;
    for (TWeddingGuest* g : level->mGuests)
      if (Waiting(g, need) && (!best || g->mPatience < best->mPatience)) best = g;
    return best;
  }

  // The server chosen, with nothing on her way, then one errand: what she
  // holds to whom it is for, else the most urgent wish she can fetch.
  bool Serve(TGameLevel* level) {
    TWeddingWaitress* server = nullptr;
    for (const auto& w : level->mWaitresses)
      if (w && w->GetType() == TWeddingWaitress::kServer) server = w.get();
    if (!server) return false;
    if (level->mActiveWaitress.get() != server) {
      TapFloor(level, SpriteCentre(server), "select the server");
      return true;
    }
    if (server->HasCurrentDest() || !server->GetQueue().empty()) return false;
    for (const auto* hand : {&server->mRightItem, &server->mLeftItem})
      if (*hand && Deliver(level, **hand)) return true;
    if (server->mRightItem && server->mLeftItem) {
      // Both hands full and nobody wants either: the bin frees one.
      if (!level->mDishBin) return false;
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
      const int padX = CV52::THandheldPlatform::GetDevicePaddingX();
      const int padY = CV52::THandheldPlatform::GetDevicePaddingY();
      TapFloor(level, CV52::TPoint(TUnit(608) + padX, TUnit(64) + padY), "head table with a gift");
      return true;
    }
    if (kind == TGameLevel::kItemSongList && level->mMusicTable) {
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
    TapFloor(level, TapPoint(level, guest), "serve " + Name(level, guest) + " need " + std::to_string(need));
    return true;
  }

  // One errand for the guest with the least patience the server can help
  // now: a ready plate claimed and the guest tapped, the guest's gift or
  // song list fetched, a glass fetched and the guest tapped.
  bool Fetch(TGameLevel* level) {
    std::vector<TWeddingGuest*> order;
    for (TWeddingGuest* g : level->mGuests)
      if (g && Waiting(g, g->GetCurrentNeed())) order.push_back(g);
    std::stable_sort(order.begin(), order.end(),
                     [](const TWeddingGuest* a, const TWeddingGuest* b) { return a->mPatience < b->mPatience; });
    for (TWeddingGuest* guest : order) {
      const int need = guest->GetCurrentNeed();
      if (need >= TWeddingGuest::kNeedAppetizer && need <= TWeddingGuest::kNeedCake && level->mItemTable) {
        const int course = need - TWeddingGuest::kNeedAppetizer;
        TFoodItem* stack = level->mItemTable->mFoodItems[static_cast<size_t>(course)].get();
        if (!stack || stack->mPlatesReady - stack->mClaimed < 1 || stack->mClaimed >= 2) continue;
        const int claimed = stack->mClaimed;
        TapFloor(level, StackPoint(level, course), "counter course " + std::to_string(course));
        if (mWorld.Level() != level) return true;
        if (stack->mClaimed <= claimed) {
          Note("claim refused");
          return true;
        }
        TapFloor(level, TapPoint(level, guest), "serve " + Name(level, guest) + " need " + std::to_string(need));
        return true;
      }
      if (need == TWeddingGuest::kNeedGift || need == TWeddingGuest::kNeedMusic) {
        TapFloor(level, TapPoint(level, guest), "fetch from " + Name(level, guest) + " need " + std::to_string(need));
        return true;
      }
      if (need == TWeddingGuest::kNeedDrink && level->mWineTable && level->mUseWineTable) {
        TapFloor(level, SpriteCentre(level->mWineTable.get()), "wine table");
        if (mWorld.Level() != level) return true;
        TapFloor(level, TapPoint(level, guest), "serve " + Name(level, guest) + " need " + std::to_string(need));
        return true;
      }
    }
    return false;
  }

  TScriptWorld& mWorld;
  SScriptOptions mOptions;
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
