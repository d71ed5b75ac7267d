// The player's input on the sample level through the engine's touch
// events: which touches reach the level, the drag of the line's guests to
// chairs, the server sent to the bins, and the same run twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/touch/touchmanager.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/movingparticle.h"
#include "gameplay/gametouchhandler.h"
#include "gameplay/seatingtouchhandler.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

class SampleInput : public LevelPlayTest {
 public:
  void TestBody() override {}

  // The first sample level, in play, with every guest come forward.
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    WaitForAllGuests(game);
    return game;
  }

  static TPoint Centre(const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  static std::string P(const TVec2& v) {
    return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y));
  }

  // Most of the sample floor lies beyond the harness's screen, so the
  // scripted run hands its points to the level as its touch handlers do
  // (a drag: the fixture's DragOnFloor).
  void TapOnFloor(TGameLevel* level, const TPoint& p) {
    level->OnGameTouchDown(p);
    Tick();
  }

  // The scripted run: every guest dragged to its own chair (table by table,
  // seat by seat), then the server sent to the dish bin and the wine table
  // and the planner made the choice for a bin. What it saw comes back as
  // text lines.
  std::vector<std::string> ScriptedRun(bool check);
};

TEST_F(SampleInput, OnlyABeginningTouchOnTheActiveUnpausedLevelInsideItsRectangleIsTaken) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TRect r;
  level->GetWindowRect(&r);
  ASSERT_GT(r.right, r.left);
  const struct {
    const char* name;
    int phase, x, y;
    bool paused, disabled;
    bool taken;
  } cases[] = {
      {"began, top left corner", TTouch::kBegan, r.left, r.top, false, false, true},
      {"began, last pixel inside", TTouch::kBegan, r.right - 1, r.bottom - 1, false, false, true},
      {"began, right edge", TTouch::kBegan, r.right, r.top, false, false, false},
      {"began, bottom edge", TTouch::kBegan, r.left, r.bottom, false, false, false},
      {"began, left of it", TTouch::kBegan, r.left - 1, r.top, false, false, false},
      {"moved", TTouch::kMoved, r.left + 10, r.top + 10, false, false, false},
      {"ended", TTouch::kEnded, r.left + 10, r.top + 10, false, false, false},
      {"cancelled", TTouch::kCancelled, r.left + 10, r.top + 10, false, false, false},
      {"paused", TTouch::kBegan, r.left + 10, r.top + 10, true, false, false},
      {"window disabled", TTouch::kBegan, r.left + 10, r.top + 10, false, true, false},
  };
  const TGameLevel::GameMode playing = level->mGameMode;
  const uint32_t flags = level->GetFlags();
  for (const auto& c : cases) {
    level->mGameMode = c.paused ? TGameLevel::GM_PAUSED : playing;
    level->SetFlags(c.disabled ? (flags & ~TWindow::kEnabled) : flags);
    TTouch touch;
    touch.mPhase = c.phase;
    touch.mX = c.x;
    touch.mY = c.y;
    for (bool clientRect : {true, false}) {
      TPoint p;
      EXPECT_EQ(jxLevelAcceptsTouch(level, touch, clientRect, &p), c.taken) << c.name;
    }
  }
  level->mGameMode = playing;
  level->SetFlags(flags);
  // A tap on nothing is not captured, and with no guest under it the
  // seating handler does not take it either.
  TTouch empty;
  empty.mX = 400;
  empty.mY = 300;
  EXPECT_FALSE(level->mGameTouchHandler->HandleUncaptured(empty));
  EXPECT_FALSE(level->mSeatingTouchHandler->HandleUncaptured(empty));
}

// The sample floor is laid out for a larger screen than the harness's: the
// back row of the line and the top of the chairs' zones are what a finger
// reaches on it.
TEST_F(SampleInput, ADraggedGuestSnapsOverAFreeChairAndSitsWhereItIsDropped) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_FALSE(level->mTables.empty());
  TRect screen;
  level->GetWindowRect(&screen);
  TWeddingGuest* guest = nullptr;
  for (TWeddingGuest* g : level->mGuests)
    if (g->GetTappingRect().top + 10 < screen.bottom) guest = g;
  ASSERT_NE(guest, nullptr);
  ASSERT_EQ(guest->GetCurrentNeed(), TWeddingGuest::kNeedSeat);
  const int slot = guest->mLineColumn + 3 * guest->mLineRow;
  TWeddingTable* table = level->mTables[0].get();
  TRect chair;
  table->GetChair(0)->GetChairRect(&chair);
  const TRect tap = guest->GetTappingRect();
  // Near its head, on a spot no other guest's balloon covers.
  TPoint from;
  ASSERT_TRUE(leveltest::SpotOnlyOn(level, guest, TPoint((tap.left + tap.right) / 2, tap.top + 10), &from));
  // 70 units above the chair still counts; this point is on the screen.
  const TPoint to(Centre(chair).x, chair.top - TUnit(70) + 4);
  ASSERT_LT(to.y, screen.bottom);
  Touch(TEvent::TTouchInfo::kBegan, from.x, from.y);
  Tick();
  EXPECT_EQ(level->mHeldGuest, guest) << "the seating handler picked it up";
  EXPECT_TRUE(level->mSeatingTouchHandler->IsDragging());
  EXPECT_EQ(guest->GetCurState(), 0);
  EXPECT_EQ(SoundCount("pickup_guest"), 1u);
  // Away from every chair it hangs 100 units below the finger.
  Touch(TEvent::TTouchInfo::kMoved, from.x + 5, from.y - 5);
  Tick();
  EXPECT_EQ(P(guest->mPos), P(TVec2(static_cast<float>(from.x + 5), static_cast<float>(from.y - 5 + TUnit(100)))));
  Touch(TEvent::TTouchInfo::kMoved, to.x, to.y);
  Tick();
  EXPECT_EQ(level->mHoveredChair, table->GetChair(0).get());
  EXPECT_EQ(static_cast<int>(guest->mPos.x), Centre(chair).x);
  Touch(TEvent::TTouchInfo::kEnded, to.x, to.y);
  Tick();
  EXPECT_FALSE(level->mSeatingTouchHandler->IsDragging());
  EXPECT_EQ(level->mHeldGuest, nullptr);
  EXPECT_EQ(guest->GetCurrentTable(), table);
  EXPECT_EQ(guest->GetSeatIndex(), 0);
  EXPECT_EQ(P(guest->mPos), P(TVec2(static_cast<float>(Centre(chair).x), static_cast<float>(Centre(chair).y + TUnit(32)))));
  EXPECT_EQ(SoundCount("seat_guest"), 1u);
  EXPECT_EQ(guest->mLineColumn, -1);
  EXPECT_NE(level->mWaitingSlots[static_cast<size_t>(slot)], guest) << "the line closes up";
}

// A guest waiting in line shows its balloon above and beside its head; a
// tap on the balloon, off the guest's body, picks that guest up as a tap on
// the guest does.
TEST_F(SampleInput, ATapOnAWaitingGuestsBalloonPicksThatGuestUp) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TRect screen;
  level->GetWindowRect(&screen);
  TWeddingGuest* guest = nullptr;
  TPoint at;
  for (TWeddingGuest* g : level->mGuests) {
    if (guest || !g->HasRequestIcon() || g->GetCurrentNeed() != TWeddingGuest::kNeedSeat) continue;
    TRect balloon;
    g->mCurIcon->GetSpriteRect(&balloon, -1);
    const TPoint p = Centre(balloon);
    if (!screen.Contains(p) || g->GetTappingRect().Contains(p)) continue;
    const bool other = std::any_of(level->mGuests.begin(), level->mGuests.end(), [&](TWeddingGuest* o) {
      if (o == g) return false;
      return o->GetTappingRect().Contains(p) || (o->HasRequestIcon() && o->GetRequestIconRect().Contains(p));
    });
    if (other) continue;
    guest = g;
    at = p;
  }
  ASSERT_NE(guest, nullptr) << "a waiting guest's balloon on the screen, clear of the other guests";
  ASSERT_TRUE(guest->GetRequestIconRect().Contains(at));
  Touch(TEvent::TTouchInfo::kBegan, at.x, at.y);
  Tick();
  EXPECT_EQ(level->mHeldGuest, guest);
  EXPECT_TRUE(level->mSeatingTouchHandler->IsDragging());
  EXPECT_EQ(SoundCount("pickup_guest"), 1u);
}

// The tap handler sees a touch first: a tap that picked a seated guest up
// leaves the touch uncaptured, for the seating handler, whose release drops
// the guest. A level under another modal takes no touch. The planner comes
// first in the characters' list, so each tick moves her before the server.
TEST_F(SampleInput, ATapThatPicksAGuestUpGoesOnToTheDragAndACoveredLevelTakesNothing) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->mWaitresses.size(), 2u);
  EXPECT_EQ(level->mWaitresses[0], level->mPlanner);
  EXPECT_EQ(level->mWaitresses[1], level->mActiveWaitress);
  TRect screen;
  level->GetWindowRect(&screen);
  TWeddingTable* table = level->mTables[0].get();
  // The first table's chairs brought up onto the harness's screen.
  TRect chair;
  table->GetChair(0)->GetChairRect(&chair);
  table->SetSpritePos(table->mPos.x, table->mPos.y + static_cast<float>(screen.bottom / 2 - chair.top), 0);
  // A guest from the line seated on its first chair, then wanting a new
  // seat.
  TWeddingGuest* guest = level->mWaitingSlots[0];
  ASSERT_NE(guest, nullptr);
  level->OnSpriteAction(guest, TWeddingGuest::kClickSeatAction);
  level->mHoveredChair = table->GetChair(0).get();
  level->HandleGuestMouseUpAction();
  ASSERT_EQ(guest->GetCurrentTable(), table);
  guest->mCurrentNeed = TWeddingGuest::kNeedReseat;
  const TRect tap = guest->GetTappingRect();
  TTouch down;
  down.mPhase = TTouch::kBegan;
  down.mX = (tap.left + tap.right) / 2;
  down.mY = tap.top + 4;
  ASSERT_LT(down.mY, screen.bottom);
  EXPECT_FALSE(level->mGameTouchHandler->HandleUncaptured(down)) << "a tap that holds a guest is not captured";
  EXPECT_EQ(level->mHeldGuest, guest) << "the tap routing picked it up";
  EXPECT_EQ(level->mOriginChair, table->GetChair(0).get());
  EXPECT_EQ(static_cast<int>(guest->mPos.y), down.mY + TUnit(100));
  // The seating handler's release drops it on the next chair.
  TRect next;
  table->GetChair(1)->GetChairRect(&next);
  TTouch up;
  up.mPhase = TTouch::kEnded;
  up.mX = next.right + TUnit(20) - 1;
  up.mY = (next.top + next.bottom) / 2;
  EXPECT_TRUE(level->mSeatingTouchHandler->HandleCaptured(up));
  EXPECT_FALSE(level->mSeatingTouchHandler->IsDragging());
  EXPECT_EQ(level->mHeldGuest, nullptr);
  EXPECT_EQ(guest->GetCurrentTable(), table);
  EXPECT_EQ(guest->GetSeatIndex(), 1);

  // Under the pause menu no touch reaches the level.
  ASSERT_TRUE(RunLua("DoModal('scripts/pausemenu.lua')"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "pausemenu"; }, 50)) << TopModalName();
  TWeddingGuest* standing = level->mWaitingSlots[0];
  ASSERT_NE(standing, nullptr);
  const TRect stand = standing->GetTappingRect();
  TTouch touch;
  touch.mPhase = TTouch::kBegan;
  touch.mX = (stand.left + stand.right) / 2;
  touch.mY = (stand.top + stand.bottom) / 2;
  for (bool clientRect : {true, false}) {
    TPoint p;
    EXPECT_FALSE(jxLevelAcceptsTouch(level, touch, clientRect, &p));
  }
  EXPECT_FALSE(level->mGameTouchHandler->HandleUncaptured(touch));
  EXPECT_FALSE(level->mSeatingTouchHandler->HandleUncaptured(touch));
  EXPECT_EQ(level->mHeldGuest, nullptr);
}

std::vector<std::string> SampleInput::ScriptedRun(bool check) {
  SetUp();
  std::vector<std::string> out;
  if (HasFatalFailure()) return out;
  TGameLevel* level = Play();
  EXPECT_NE(level, nullptr);
  if (!level) {
    TearDown();
    return out;
  }
  int seated = 0;
  for (const auto& table : level->mTables) {
    for (int seat = 0; seat < table->mNumSeats && seated < static_cast<int>(level->mGuests.size()); ++seat) {
      TWeddingGuest* guest = level->mWaitingSlots[0];
      if (!guest) break;
      TRect chair;
      table->GetChair(seat)->GetChairRect(&chair);
      const TPoint from = Centre(guest->GetTappingRect());
      // The sample's chairs overlap and the first chair whose zone holds
      // the point wins: the right end of this chair's zone is its own.
      const TPoint to(chair.right + TUnit(20) - 1, Centre(chair).y);
      DragOnFloor(level, from, to);
      if (check) {
        EXPECT_EQ(guest->GetCurrentTable(), table.get()) << "seat " << seat;
        EXPECT_EQ(guest->GetSeatIndex(), seat);
      }
      out.push_back("drag " + P(TVec2(from.x, from.y)) + " to " + P(TVec2(to.x, to.y)) + ": " + P(guest->mPos));
      ++seated;
    }
  }
  if (check) {
    EXPECT_EQ(seated, static_cast<int>(level->mGuests.size()));
  }
  TWeddingWaitress* server = level->mActiveWaitress.get();
  EXPECT_NE(server, nullptr);
  for (TDishBin* bin : {level->mDishBin.get(), level->mWineTable.get()}) {
    if (!bin || !server) continue;
    TRect r;
    bin->GetSpriteRect(&r, -1);
    TapOnFloor(level, Centre(r));
    if (check) {
      const bool queued = server->GetCurrentDest().mSprite == bin ||
                          std::any_of(server->GetQueue().begin(), server->GetQueue().end(),
                                      [&](const TWeddingWaitress::SDestination& d) { return d.mSprite == bin; });
      EXPECT_TRUE(queued) << bin->mObjectType;
    }
    out.push_back("tap " + std::to_string(bin->mObjectType) + " at " + P(TVec2(Centre(r).x, Centre(r).y)));
  }
  // The server walks there and back to her idle place.
  if (server) TickUntil([&] { return !server->HasCurrentDest(); }, 1500);
  if (check && server) {
    EXPECT_FALSE(server->HasCurrentDest());
  }
  // With the planner as the choice a bin is the wrong choice.
  if (level->mDishBin && level->mPlanner) {
    level->mActiveWaitress = level->mPlanner;
    TRect r;
    level->mDishBin->GetSpriteRect(&r, -1);
    const size_t before = SoundCount("planning_wrong_choice");
    TapOnFloor(level, Centre(r));
    if (check) {
      EXPECT_EQ(SoundCount("planning_wrong_choice"), before + 1);
      EXPECT_FALSE(level->mPlanner->HasCurrentDest());
    }
  }
  for (TWeddingGuest* g : level->mGuests) out.push_back("guest " + P(g->mPos) + " need " + std::to_string(g->GetCurrentNeed()));
  for (const auto& w : level->mWaitresses) out.push_back("character " + P(w->mPos));
  out.push_back("mode " + std::to_string(level->GetGameMode()));
  for (const auto& s : mSounds) out.push_back("sound " + std::to_string(s.tick) + " " + s.name);
  TearDown();
  return out;
}

TEST(SampleLevelInput, GuestsDraggedToChairsAndTheServerSentToTheBinsRepeatExactly) {
  std::vector<std::string> first, second;
  {
    SampleInput run;
    first = run.ScriptedRun(true);
  }
  ASSERT_FALSE(first.empty());
  {
    SampleInput run;
    second = run.ScriptedRun(false);
  }
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

}  // namespace
