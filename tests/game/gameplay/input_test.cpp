// The player's input on the level: the sprite actions a tap ends in, the
// pick-up and drop of a guest, the chair under a dragged guest, the choice
// of the active character and the dispatch of an arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/dishbin.h"
#include "gameplay/movingparticle.h"
#include "gameplay/particlemanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingcrasher.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "weddingguest_fixture.h"

namespace {

using namespace CV52;
using guesttest::GuestTest;
using G = TWeddingGuest;

// Sets up a level in play with characters, objects and guests in known places, then feeds it the
// calls a finger or a tick would make and compares the state left behind. Input goes in through
// OnSpriteAction, OnGameTouchDown and the OnSeatingTouch calls; walking and arrivals run through
// UpdateWaitress, guest ticks through HandleGuestUpdate. A drag has a fixed order: the pick-up
// sets mHeldGuest, the move sets mHoveredChair, and the release reads both. The tests share mLevel
// and mTable from the base fixture and often write these fields directly, to reach a state without
// playing up to it.
class LevelInput : public GuestTest {
 protected:
  void WriteFiles() override {
    GuestTest::WriteFiles();
    // One sample's bytes are stored under four names. The tests count sounds by name, so the
    // content need not differ.
    std::ifstream in(guesttest::SampleSoundDir() / "main_click.caf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* name : {"planning_wrong_choice", "pickup_guest", "seat_guest", "switch_waitress"})
      Put(std::string("audio/sfx/") + name + ".caf", bytes);
    // A box is 100 by 60 and a standing guest 40 by 60. Tap points and rects in the tests follow
    // from these sizes.
    Put("objects/box.png", jxtestimg::SolidPng(100, 60, 0x0000FFFF));
    Put("guests/stand.png", jxtestimg::SolidPng(40, 60, 0xFFFFFFFF));
  }

  void SetUp() override {
    GuestTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the next line would use mLevel even when the setup had failed.
    if (HasFatalFailure()) return;
    // The seating hit test refuses outside this mode, so play is the starting point; tests of
    // other modes switch it themselves.
    mLevel->mGameMode = TGameLevel::GM_PLAY;
  }
  void TearDown() override {
    // Releases the kept sprites while the level is still up. Left to the destructor, they would
    // outlive the base fixture's teardown.
    mKeep.clear();
    GuestTest::TearDown();
  }

  // Adds a character to the level's list without making it the active one; a test assigns
  // mActiveWaitress itself. A planner is also stored in mPlanner, and a second planner would
  // replace the first there.
  std::shared_ptr<TWeddingWaitress> Character(int type, int x = 700, int y = 500) {
    auto w = TWeddingWaitress::Create(0);
    w->SetType(type);
    w->mLevel = mLevel;
    w->SetObsRect({});
    w->SetStartPoint(TPoint(x, y));
    // Fast enough that a walk ends well within the 200 updates the arrival tests allow.
    w->mSpeed = 100000.0f;
    mLevel->mWaitresses.push_back(w);
    // The heroine's table sends mPlanner whoever is active, so the level needs this handle besides
    // the list entry.
    if (type == TWeddingWaitress::kPlanner) mLevel->mPlanner = w;
    return w;
  }
  // Makes a sprite that is kept alive in mKeep but not entered in mLevel->mObjects. Callers often
  // pass Object(...).get() straight on; without mKeep the sprite would die at the end of that
  // statement while a queue still points to it.
  std::shared_ptr<TWeddingObject> Object(int type, int x, int y) {
    auto o = TWeddingObject::Create(0);
    o->SetTexture(TTexture::Get(str("objects/box")));
    o->SetType(type);
    o->SetSpritePos(static_cast<float>(x), static_cast<float>(y), 0);
    mKeep.push_back(o);
    return o;
  }
  // A guest standing in the waiting line at (x, y), its need the seat.
  G& LineGuest(int type, int x, int y) {
    // The slot is assigned last and may place the guest elsewhere than (x, y). Tests therefore
    // read its home from Pos() after this call, or set the position again when they need an exact
    // one.
    G& guest = MakeGuest(type);
    guest.SetTexture(TTexture::Get(str("guests/stand")));
    guest.PlayStateInfinite(G::kStateStand);
    guest.mCurrentNeed = G::kNeedSeat;
    guest.SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
    mLevel->PutGuestInFirstValidSlot(&guest);
    return guest;
  }
  TRect ChairRect(int seat) {
    TRect r;
    mTable->GetChair(seat)->GetChairRect(&r);
    return r;
  }
  // Whole-number division, the same rounding the expected seat positions below are built with.
  TPoint ChairCentre(int seat) {
    const TRect r = ChairRect(seat);
    return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Picks the guest up as a tap does, then drags it to p and lets go.
  void DragTo(G& guest, const TPoint& p) {
    // The move cannot be left out: it is what finds the chair under the guest. A release straight
    // after the pick-up would have no hovered chair to seat it on.
    mLevel->OnSpriteAction(&guest, G::kClickSeatAction);
    mLevel->OnSeatingTouchMove(p);
    mLevel->OnSeatingTouchUp(p);
  }
  // Positions compare as "x,y" text, which also names them in a failure.
  static std::string Pos(const G& guest) {
    // The fraction is cut off, so two positions within the same whole unit compare as equal.
    return P(TPoint(static_cast<int32_t>(guest.mPos.x), static_cast<int32_t>(guest.mPos.y)));
  }
  static std::string P(const TPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

  // Owns the sprites that the level and the queues know by plain pointer, until TearDown.
  std::vector<std::shared_ptr<TSprite>> mKeep;
};

// ---- sprite actions ---------------------------------------------------------

TEST_F(LevelInput, DestinationCodesAnswerTheActiveCharactersQueueing) {
  // One sprite does for all four codes here, because the answer without an active character is 0
  // whatever was tapped.
  auto bin = Object(1311, 300, 300);
  for (int code : {1302, 1304, 1311, 1312}) {
    mLevel->mActiveWaitress.reset();
    EXPECT_EQ(mLevel->OnSpriteAction(bin.get(), code), 0) << code << " without an active character";
  }
  auto server = Character(TWeddingWaitress::kServer);
  mLevel->mActiveWaitress = server;
  // The limit counts the current destination too: the first tap below becomes the current one, the
  // next two wait, and the fourth is refused.
  server->mMaxQueue = 3;  // two waits
  EXPECT_EQ(mLevel->OnSpriteAction(Object(1302, 10, 10).get(), 1302), 1);
  EXPECT_EQ(mLevel->OnSpriteAction(Object(1311, 20, 10).get(), 1311), 1);
  EXPECT_EQ(mLevel->OnSpriteAction(Object(1312, 30, 10).get(), 1312), 1);
  // The queue is full: the refusal is the answer for these codes ...
  EXPECT_EQ(mLevel->OnSpriteAction(Object(1304, 40, 10).get(), 1304), 0);
  // ... and not for the gift table's.
  EXPECT_EQ(mLevel->OnSpriteAction(Object(1313, 50, 10).get(), 1313), 1);
  // Still 1 current and 2 waiting. The 1313 tap answered 1 although it found no room either, so
  // its answer says nothing about queueing.
  EXPECT_EQ(server->GetQueue().size() + (server->HasCurrentDest() ? 1u : 0u), 3u);
}

TEST_F(LevelInput, TheHeroinesTableSendsThePlannerOnlyWhileMoodBoostsAreLeft) {
  auto planner = Character(TWeddingWaitress::kPlanner);
  // The server is active on purpose: the destination must still go to the planner, not to the
  // active character.
  mLevel->mActiveWaitress = Character(TWeddingWaitress::kServer);
  auto table = Object(1307, 300, 300);
  mLevel->mNumMoodBoosts = 0;
  // The tap counts as handled even when it is refused; the refusal shows in the sound and in the
  // planner's missing destination.
  EXPECT_EQ(mLevel->OnSpriteAction(table.get(), 1307), 1);
  EXPECT_FALSE(planner->HasCurrentDest());
  EXPECT_EQ(SoundCount("planning_wrong_choice"), 1u);
  mLevel->mNumMoodBoosts = 1;
  mLevel->OnSpriteAction(table.get(), 1307);
  ASSERT_TRUE(planner->HasCurrentDest());
  EXPECT_EQ(planner->GetCurrentDest().mSprite, table.get());
  // The count runs on from the first tap, so 1 means the accepted tap added no sound.
  EXPECT_EQ(SoundCount("planning_wrong_choice"), 1u);
}

TEST_F(LevelInput, TappingACharacterSwitchesToAnotherServerOnly) {
  auto planner = Character(TWeddingWaitress::kPlanner);
  auto first = Character(TWeddingWaitress::kServer);
  auto second = Character(TWeddingWaitress::kServer);
  mLevel->mActiveWaitress = first;
  // The active one and the planner change nothing.
  for (TWeddingWaitress* tapped : {first.get(), planner.get()}) {
    EXPECT_EQ(mLevel->OnSpriteAction(tapped, TWeddingWaitress::kTappedAction), 1);
    // The tap is answered with 1 all the same; what must not change is the active character.
    EXPECT_EQ(mLevel->mActiveWaitress, first);
  }
  EXPECT_EQ(SoundCount("switch_waitress"), 0u);
  // Nothing while a guest is held.
  G& held = LineGuest(2, 100, 500);
  mLevel->OnSpriteAction(&held, G::kClickSeatAction);
  // Makes sure a guest really is held, or the next check would pass or fail for the wrong reason.
  ASSERT_EQ(mLevel->mHeldGuest, &held);
  mLevel->OnSpriteAction(second.get(), TWeddingWaitress::kTappedAction);
  EXPECT_EQ(mLevel->mActiveWaitress, first);
  // Clears the hold by hand instead of dropping, so no drop rule runs between the two taps on the
  // same server.
  mLevel->mHeldGuest = nullptr;
  mLevel->OnSpriteAction(second.get(), TWeddingWaitress::kTappedAction);
  EXPECT_EQ(mLevel->mActiveWaitress, second);
  // One sound for the one switch: the tap made while the guest was held was silent.
  EXPECT_EQ(SoundCount("switch_waitress"), 1u);
}

TEST_F(LevelInput, ASpriteRefIsTheListsOwnHandleOrEmpty) {
  auto listed = Object(1311, 0, 0);
  // Same type and same place as the listed one, so a lookup by anything but identity would wrongly
  // find it.
  auto other = Object(1311, 0, 0);
  mLevel->mObjects = {listed, Object(1312, 0, 0)};
  EXPECT_EQ(mLevel->GetSpriteRef(listed.get()), listed);
  EXPECT_EQ(mLevel->GetSpriteRef(other.get()), nullptr);
  mLevel->mObjects.clear();
  // The sprite itself is still alive in mKeep. The empty answer comes from the list, not from the
  // object's lifetime.
  EXPECT_EQ(mLevel->GetSpriteRef(listed.get()), nullptr);
}

// ---- the tap routing --------------------------------------------------------

TEST_F(LevelInput, TapsOnTheBinsAndTheHeroinesTableGoByTheActiveCharacter) {
  auto planner = Character(TWeddingWaitress::kPlanner);
  auto server = Character(TWeddingWaitress::kServer);
  // Builds a bin at height 600 with the box picture. The three stand 120 apart, and each tap point
  // below lies 20 in from its bin's corner.
  auto makeBin = [&](int type, int x) {
    auto bin = TDishBin::Create(0);
    bin->LoadDishBin(str("objects/box"));
    bin->SetType(type);
    bin->SetSpritePos(static_cast<float>(x), 600.0f, 0);
    mKeep.push_back(bin);
    return bin;
  };
  mLevel->mDishBin = makeBin(1311, 400);
  mLevel->mWineTable = makeBin(1312, 520);
  mLevel->mBriselTable = makeBin(1307, 640);
  mLevel->mNumMoodBoosts = 1;
  const TPoint dish(420, 620), wine(540, 620), heroine(660, 620), nothing(900, 20);
  // One tap and all it may cause: the answer, who is sent where, and how many refusals are heard.
  struct SCase {
    const char* name;
    TWeddingWaitress* active;
    bool useWine;
    TPoint p;
    bool handled;
    TWeddingWaitress* sent;  // who got the destination, or null
    CV52::TSprite* to;
    size_t wrongChoices;
  };
  // The planner is refused at the dish bin and the wine table, which counts as handled: the tap is
  // used up with a sound. With mUseWineTable off the same point is as good as empty floor and
  // answers false. At the heroine's table the planner goes although the server is active.
  const SCase cases[] = {
      {"dish bin, server", server.get(), true, dish, true, server.get(), mLevel->mDishBin.get(), 0},
      {"dish bin, planner", planner.get(), true, dish, true, nullptr, nullptr, 1},
      {"wine table, server", server.get(), true, wine, true, server.get(), mLevel->mWineTable.get(), 0},
      {"wine table, planner", planner.get(), true, wine, true, nullptr, nullptr, 1},
      {"wine table unused", server.get(), false, wine, false, nullptr, nullptr, 0},
      {"heroine's table, server", server.get(), true, heroine, true, planner.get(), mLevel->mBriselTable.get(), 0},
      {"nothing", server.get(), true, nothing, false, nullptr, nullptr, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& w : mLevel->mWaitresses) {
      // Empties the queue left by the previous case. No update runs in this test, so a destination
      // once given would otherwise stay and be taken for this case's result.
      w->MoveToNextDest();
      while (w->HasCurrentDest()) w->MoveToNextDest();
    }
    // Each case counts its refusals from zero.
    mSounds.clear();
    // The table holds plain pointers, while the level wants the owning handle, so the matching one
    // is picked here.
    mLevel->mActiveWaitress = c.active == planner.get() ? planner : server;
    mLevel->mUseWineTable = c.useWine;
    EXPECT_EQ(mLevel->OnGameTouchDown(c.p), c.handled);
    // Both characters are looked at in each case, so a destination given to the wrong one, or to
    // both, fails as well.
    for (TWeddingWaitress* w : {planner.get(), server.get()}) {
      if (w == c.sent) {
        ASSERT_TRUE(w->HasCurrentDest());
        EXPECT_EQ(w->GetCurrentDest().mSprite, c.to);
      } else {
        EXPECT_FALSE(w->HasCurrentDest());
      }
    }
    EXPECT_EQ(SoundCount("planning_wrong_choice"), c.wrongChoices);
  }
  // Outside play and its wind-down no rule runs.
  mLevel->mActiveWaitress = server;
  // The last case left the server without a destination, so the check after this tap shows that
  // the pause held it back.
  mLevel->mGameMode = TGameLevel::GM_PAUSED;
  EXPECT_FALSE(mLevel->OnGameTouchDown(dish));
  EXPECT_FALSE(server->HasCurrentDest());
  // The heroine's talk bubble takes the first tap in play and only closes.
  mLevel->mGameMode = TGameLevel::GM_TIMEOUT;
  // The same tap is made twice. The first is answered true but sends nobody, since the bubble
  // swallows it; the second, with the bubble gone, sends the server.
  mLevel->mTalkBubbleShown = true;
  EXPECT_TRUE(mLevel->OnGameTouchDown(dish));
  EXPECT_FALSE(mLevel->mTalkBubbleShown);
  EXPECT_FALSE(server->HasCurrentDest());
  EXPECT_TRUE(mLevel->OnGameTouchDown(dish));
  EXPECT_TRUE(server->HasCurrentDest());
}

TEST_F(LevelInput, ATapOnASeatedGuestQueuesItAndAStandingOneIsLeftToTheDrag) {
  auto server = Character(TWeddingWaitress::kServer);
  mLevel->mActiveWaitress = server;
  G& seated = MakeGuest(2);
  Seat(seated, 0);
  seated.mCurrentNeed = G::kNeedGift;
  G& standing = LineGuest(3, 100, 500);
  // Both rects are read before any tap, while the guests are still where they were put. Adding 1
  // to each corner gives a point surely inside.
  const TRect seatedTap = seated.GetTappingRect();
  const TRect standingTap = standing.GetTappingRect();
  // The two hit tests decide which path a touch takes: a seated guest is left to the tap, a
  // standing one is claimed by the drag.
  EXPECT_FALSE(mLevel->SeatingHitTest(TPoint(seatedTap.left + 1, seatedTap.top + 1)));
  EXPECT_TRUE(mLevel->SeatingHitTest(TPoint(standingTap.left + 1, standingTap.top + 1)));
  EXPECT_TRUE(mLevel->OnGameTouchDown(TPoint(seatedTap.left + 1, seatedTap.top + 1)));
  ASSERT_TRUE(server->HasCurrentDest());
  EXPECT_EQ(server->GetCurrentDest().mGuest, &seated) << "a guest with a gift is served too";
  mLevel->OnGameTouchDown(TPoint(standingTap.left + 1, standingTap.top + 1));
  // The plain tap path must not pick the guest up, or one touch could do both. The seating touch
  // just below takes the same point and does.
  EXPECT_EQ(mLevel->mHeldGuest, nullptr);
  EXPECT_TRUE(mLevel->OnSeatingTouchDown(TPoint(standingTap.left + 1, standingTap.top + 1)));
  EXPECT_EQ(mLevel->mHeldGuest, &standing);
  // Only in play.
  mLevel->mHeldGuest = nullptr;
  // Narrower than the tap rule: in this mode OnGameTouchDown still sends characters, but no guest
  // can be picked up.
  mLevel->mGameMode = TGameLevel::GM_TIMEOUT;
  EXPECT_FALSE(mLevel->SeatingHitTest(TPoint(standingTap.left + 1, standingTap.top + 1)));
}

// ---- taps on guests ---------------------------------------------------------

TEST_F(LevelInput, ASeatedGuestIsServedUnlessItWantsANewSeat) {
  auto server = Character(TWeddingWaitress::kServer);
  mLevel->mActiveWaitress = server;
  G& diner = MakeGuest(2);
  Seat(diner, 0);
  diner.mCurrentNeed = G::kNeedDinner;
  // With a need other than a new seat, the click goes to the active character and the guest stays
  // where it is.
  EXPECT_TRUE(diner.OnGuestClicked(TPoint(1, 1), false, false));
  ASSERT_TRUE(server->HasCurrentDest());
  EXPECT_EQ(server->GetCurrentDest().mGuest, &diner);
  EXPECT_EQ(mLevel->mHeldGuest, nullptr);

  G& mover = MakeGuest(2);
  Seat(mover, 1);
  mover.mCurrentNeed = G::kNeedReseat;
  EXPECT_TRUE(mover.OnGuestClicked(TPoint(1, 1), false, false));
  EXPECT_EQ(mLevel->mHeldGuest, &mover);
  // The chair it came from is recorded at the pick-up. The drop needs it to put the guest back, or
  // to give the seat to a guest it swaps with.
  EXPECT_EQ(mLevel->mOriginChair, mTable->GetChair(1).get());
  EXPECT_EQ(mover.GetCurrentTable(), nullptr);
  // The seat is free from the moment of the pick-up, not from the drop, so the guest can also be
  // set down on its own chair again.
  EXPECT_FALSE(mTable->mSeatTaken[1]);
  EXPECT_EQ(mover.GetCurState(), G::kStateStand);
  EXPECT_EQ(SoundCount("pickup_guest"), 1u);
  // The diner is still the current destination. Had the mover been queued as well, it would be
  // waiting behind it.
  EXPECT_TRUE(server->GetQueue().empty()) << "the mover is not served";

  // The planner as the active character is the wrong choice for a guest.
  mLevel->mHeldGuest = nullptr;
  // The last sound count below covers this one click: the server's clicks before it were accepted
  // without the refusal sound.
  mLevel->mActiveWaitress = Character(TWeddingWaitress::kPlanner);
  diner.OnGuestClicked(TPoint(1, 1), false, false);
  EXPECT_EQ(SoundCount("planning_wrong_choice"), 1u);
}

TEST_F(LevelInput, TheArcadeLineFlagIsSetPerColumnAndIgnoredOutside) {
  mLevel->mArcade = true;
  mLevel->mActiveWaitress = Character(TWeddingWaitress::kServer);
  const struct {
    int x;  // the guest's centre, design units
    int spot;  // -1: outside the columns
  } cases[] = {{10, 0}, {70, 1}, {900, 14}, {1000, -1}};
  for (const auto& c : cases) {
    // Cleared for each case, since the flags would otherwise pile up from one pick-up to the next.
    mLevel->mLineSpotTaken.fill(false);
    G& guest = LineGuest(2, 0, 500);
    // Set after LineGuest, because taking a slot may move the guest. TUnit turns the design
    // position into the device's.
    guest.SetSpritePos(static_cast<float>(TUnit(c.x)), 500.0f, 8);
    mLevel->OnSpriteAction(&guest, G::kClickSeatAction);
    // Walks over the whole row, not just the expected column. For spot -1 no index matches, so
    // each flag must still be clear.
    for (int i = 0; i < TGameLevel::kLineSpots; ++i)
      EXPECT_EQ(mLevel->mLineSpotTaken[static_cast<size_t>(i)], i == c.spot) << "x " << c.x << ", spot " << i;
    mLevel->mHeldGuest = nullptr;
  }
}

// ---- the drag and the drop --------------------------------------------------

TEST_F(LevelInput, ADraggedGuestSnapsOnlyToAFreeChairInItsWidenedZone) {
  // Fills chair 1 for the last case, where the point is right on a chair but the chair is taken.
  G& sitter = MakeGuest(2);
  Seat(sitter, 1);
  G& guest = LineGuest(2, 100, 500);
  mLevel->OnSpriteAction(&guest, G::kClickSeatAction);
  const TRect free = ChairRect(0);
  // The zone reaches 20 units left of the chair, 70 above and 80 below. The near edges belong to
  // it and the bottom edge does not: 20 to the left snaps and 21 does not; below, the last point
  // inside is one short of 80.
  const struct {
    TPoint p;
    bool snaps;
  } cases[] = {
      {TPoint(free.left - TUnit(20), free.top - TUnit(70)), true},
      {TPoint(free.left - TUnit(21), free.top), false},
      {TPoint(free.left, free.bottom + TUnit(80) - 1), true},
      {TPoint(free.left, free.bottom + TUnit(80)), false},
      {ChairCentre(1), false},  // occupied
  };
  // The cases run in one continuous drag. Each miss after a hit therefore also shows that the snap
  // is let go again.
  for (const auto& c : cases) {
    mLevel->OnSeatingTouchMove(c.p);
    if (c.snaps) {
      EXPECT_EQ(mLevel->mHoveredChair, mTable->GetChair(0).get()) << c.p.x << "," << c.p.y;
      // While snapped the guest stands on the chair's centre line and not under the finger, which
      // is up to 20 units off to the side.
      EXPECT_EQ(static_cast<int>(guest.mPos.x), (free.left + free.right) / 2);
    } else {
      EXPECT_NE(mLevel->mHoveredChair, mTable->GetChair(0).get()) << c.p.x << "," << c.p.y;
      EXPECT_EQ(mLevel->mHoveredChair, nullptr);
      // Unsnapped, the guest follows the finger and is placed 100 units below the touch point.
      EXPECT_EQ(Pos(guest), P(TPoint(c.p.x, c.p.y + TUnit(100))));
    }
  }
}

TEST_F(LevelInput, AGuestFromTheLineDroppedOnAFreeChairSitsThereAndLeavesTheLine) {
  G& first = LineGuest(2, 100, 500);
  G& second = LineGuest(3, 100, 500);
  // Read before the drop: this is the front place of the line, which the second guest should
  // inherit.
  const std::string secondHome = Pos(first);
  DragTo(first, ChairCentre(2));
  EXPECT_EQ(first.GetCurrentTable(), mTable.get());
  EXPECT_EQ(first.GetSeatIndex(), 2);
  EXPECT_TRUE(mTable->mSeatTaken[2]);
  // A seated guest's position is the chair's centre lowered by 32 units.
  EXPECT_EQ(Pos(first), P(TPoint(ChairCentre(2).x, ChairCentre(2).y + TUnit(32))));
  EXPECT_EQ(first.GetCurState(), G::kStateIdle);
  EXPECT_EQ(SoundCount("seat_guest"), 1u);
  EXPECT_EQ(mLevel->mHeldGuest, nullptr);
  // -1 marks a guest that holds no place in the line; the tests below use 0 or more as the sign
  // that it is still there.
  EXPECT_EQ(first.mLineColumn, -1);
  EXPECT_EQ(mLevel->mWaitingSlots[0], &second) << "the line closes up";
  EXPECT_EQ(Pos(second), secondHome);
}

TEST_F(LevelInput, ADropThatDoesNotSeatPutsTheGuestBack) {
  enum { kNowhere, kOwnSeat, kTakenSeat, kStaleRecord } const kinds[] = {kNowhere, kOwnSeat, kTakenSeat, kStaleRecord};
  for (auto kind : kinds) {
    SCOPED_TRACE(kind);
    // The table starts empty for each kind. The waiting line is not reset here, so the guest's
    // place is read from Pos() and not assumed.
    mLevel->mGuests.clear();
    for (bool& t : mTable->mSeatTaken) t = false;
    mTable->mGuestCount = 0;
    G& other = MakeGuest(2);
    Seat(other, 3);
    G* guest = nullptr;
    // A point away from the chairs; the kinds that aim at a chair replace it.
    TPoint drop(5, 5);
    if (kind == kOwnSeat) {
      guest = &MakeGuest(2);
      Seat(*guest, 1);
      guest->mCurrentNeed = G::kNeedDinner;
      // Saved while the need is still dinner and only then switched to the reseat. Saved after the
      // switch, there would be no dinner to come back to.
      guest->SaveStateBeforeReseat();
      guest->mCurrentNeed = G::kNeedReseat;
      drop = ChairCentre(1);
    } else {
      guest = &LineGuest(2, 100, 500);
      if (kind == kTakenSeat) drop = ChairCentre(3);
      // The seat's flag is clear while the level still records a guest on
      // it; without an origin chair there is nowhere to move that guest.
      if (kind == kStaleRecord) {
        mTable->mSeatTaken[3] = false;
        drop = ChairCentre(3);
      }
    }
    // Taken before the pick-up, which already starts to change the guest.
    const std::string before = Pos(*guest);
    mLevel->OnSpriteAction(guest, G::kClickSeatAction);
    ASSERT_EQ(mLevel->mHeldGuest, guest);
    if (kind == kTakenSeat || kind == kStaleRecord) {
      // The drag's snap refuses it already; the drop must refuse it too.
      mLevel->mHoveredChair = mTable->GetChair(3).get();
      mLevel->HandleGuestMouseUpAction();
    } else {
      mLevel->OnSeatingTouchMove(drop);
      mLevel->OnSeatingTouchUp(drop);
    }
    EXPECT_EQ(mLevel->mHeldGuest, nullptr);
    EXPECT_EQ(Pos(*guest), before);
    // The guest already on chair 3 must not be disturbed by any of the four drops.
    EXPECT_EQ(other.GetSeatIndex(), 3);
    if (kind == kOwnSeat) {
      EXPECT_EQ(guest->GetCurrentTable(), mTable.get());
      EXPECT_EQ(guest->GetSeatIndex(), 1);
      EXPECT_EQ(guest->GetCurrentNeed(), G::kNeedDinner) << "the state before the reseat is back";
    } else {
      EXPECT_EQ(guest->GetCurrentTable(), nullptr);
      EXPECT_GE(guest->mLineColumn, 0) << "still in the line";
    }
    // Going back is not seating: even the return to its own chair is silent.
    EXPECT_EQ(SoundCount("seat_guest"), 0u);
  }
}

TEST_F(LevelInput, AGuestMovedOntoAnotherGuestsChairSwapsWithIt) {
  G& mover = MakeGuest(2);
  Seat(mover, 0);
  // Being picked up from a chair gives the mover an origin chair, which is what makes a swap
  // possible. A guest from the line has none and is sent back instead.
  mover.mCurrentNeed = G::kNeedReseat;
  G& sitter = MakeGuest(3);
  Seat(sitter, 2);
  mLevel->OnSpriteAction(&mover, G::kClickSeatAction);
  // The sitter's seat flag is cleared, as while it gets up itself.
  mTable->mSeatTaken[2] = false;
  mLevel->mHoveredChair = mTable->GetChair(2).get();
  mLevel->HandleGuestMouseUpAction();
  EXPECT_EQ(mover.GetSeatIndex(), 2);
  EXPECT_EQ(sitter.GetSeatIndex(), 0);
  const TRect origin = ChairRect(0);
  // The moved sitter's height is worked out from the chair's bottom edge and not its centre. For a
  // chair from 100 to 140 this gives 140 + 20 + 32 = 192 with units of 1, where the mover's rule
  // below would give 120 + 32 = 152.
  EXPECT_EQ(Pos(sitter), P(TPoint((origin.left + origin.right) / 2,
                                  origin.bottom + (origin.bottom - origin.top) / 2 + TUnit(32))));
  EXPECT_EQ(Pos(mover), P(TPoint(ChairCentre(2).x, ChairCentre(2).y + TUnit(32))));
  // Forgotten after the swap, so a later guest from the line cannot inherit this chair as its
  // origin.
  EXPECT_EQ(mLevel->mOriginChair, nullptr);
}

// Every release ends in a depth re-sort of the level's sprites, a guest
// held or not; opening the arcade upgrade wait lets a held guest go first.
TEST_F(LevelInput, EveryReleaseReordersTheDepthAndTheUpgradeWaitEndsADrag) {
  G& guest = LineGuest(2, 100, 500);
  const std::string home = Pos(guest);
  // As the only sprite in the list the guest must get the first depth layer, which makes the
  // result of the sort exact.
  mLevel->mDepthSprites = {&guest};
  // A value the sort would not give it, so a skipped sort shows.
  guest.SetLayer(9999);
  mLevel->HandleGuestMouseUpAction();
  EXPECT_EQ(guest.mLayer, TGameLevel::kFirstDepthLayer) << "nothing held";
  mLevel->OnSpriteAction(&guest, G::kClickSeatAction);
  ASSERT_EQ(mLevel->mHeldGuest, &guest);
  // Takes the guest off its place first; otherwise the return home below would hold even if
  // nothing had been put back.
  mLevel->OnSeatingTouchMove(TPoint(5, 5));
  ASSERT_NE(Pos(guest), home);
  // Spoiled again, so the last check speaks for the sort after this release and not for the
  // earlier one.
  guest.SetLayer(9999);
  mLevel->OpenArcadeUpgrade();
  EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_WAITING_UPGRADE);
  EXPECT_EQ(mLevel->mHeldGuest, nullptr);
  EXPECT_EQ(Pos(guest), home);
  EXPECT_GE(guest.mLineColumn, 0) << "still in the line";
  EXPECT_EQ(guest.mLayer, TGameLevel::kFirstDepthLayer);
}

// ---- arrivals ---------------------------------------------------------------

TEST_F(LevelInput, AfterServingASeatedGuestTheServerIdlesBesideItsTable) {
  auto server = Character(TWeddingWaitress::kServer, 700, 500);
  G& guest = MakeGuest(2);
  Seat(guest, 0);
  ASSERT_TRUE(server->AddDest(&guest));
  ASSERT_TRUE(mLevel->mWaitresses.size() == 1);
  // Up to 4 s of ticks. The bound turns a character who never arrives into a failed check instead
  // of an endless loop.
  for (int i = 0; i < 200 && server->HasCurrentDest(); ++i) mLevel->UpdateWaitress(20);
  ASSERT_FALSE(server->HasCurrentDest());
  TRect table;
  mTable->GetSpriteRect(&table, 0);
  EXPECT_EQ(server->mIdlePlace.x, table.right + TUnit(30));
  // The loop stops in the update that ends the visit, before she sets off, so her position is
  // still the one the idle place was worked out from.
  EXPECT_EQ(server->mIdlePlace.y, server->GetPosition().y + TUnit(10)) << "her own line, a little lower";
  EXPECT_TRUE(server->mGoToIdlePlace);
}

TEST_F(LevelInput, AfterTheHeadOrGiftTableTheIdlePlaceIsFixedAndTheFoodCounterRunsNothing) {
  // The base point and the offset are converted separately and then added, with the device's
  // padding between them, so rounding falls as in the expected value.
  const TPoint fixed(TUnit(620) + THandheldPlatform::GetDevicePaddingX() + TUnit(160),
                     TUnit(170) + THandheldPlatform::GetDevicePaddingY() + TUnit(20));
  for (int type : {1303, 1313, 1304}) {
    SCOPED_TRACE(type);
    // Leaves just this round's server to be updated; the one from the round before would go on
    // walking.
    mLevel->mWaitresses.clear();
    auto server = Character(TWeddingWaitress::kServer, 700, 500);
    auto target = Object(type, 600, 300);
    // A second stop, so that the arrival shows as a change of the current destination instead of
    // an empty queue.
    auto next = Object(1311, 200, 300);
    ASSERT_TRUE(server->AddDest(target.get()));
    ASSERT_TRUE(server->AddDest(next.get()));
    for (int i = 0; i < 200 && server->GetCurrentDest().mSprite == target.get(); ++i) mLevel->UpdateWaitress(20);
    // Also proves that the loop ended by the arrival and not by its limit, before the idle place
    // is judged.
    EXPECT_EQ(server->GetCurrentDest().mSprite, next.get()) << "the next destination is taken at the arrival";
    if (type == 1304) {
      EXPECT_FALSE(server->mGoToIdlePlace);
    } else {
      EXPECT_EQ(P(server->mIdlePlace), P(fixed));
      EXPECT_TRUE(server->mGoToIdlePlace);
    }
  }
}

TEST_F(LevelInput, ThePlannerServesNoGuestAndLowersItsTapCount) {
  auto planner = Character(TWeddingWaitress::kPlanner, 700, 500);
  G& guest = MakeGuest(2);
  Seat(guest, 0);
  ASSERT_TRUE(planner->AddDest(&guest));
  // Queueing the guest raised its tap count to 1. The arrival has to take back exactly this one.
  ASSERT_EQ(guest.GetClick(), 1);
  for (int i = 0; i < 200 && planner->HasCurrentDest(); ++i) mLevel->UpdateWaitress(20);
  EXPECT_EQ(guest.GetClick(), 0);
  EXPECT_FALSE(planner->mGoToIdlePlace);
  // One arrival per destination: standing there longer lowers nothing.
  for (int i = 0; i < 20; ++i) mLevel->UpdateWaitress(20);
  EXPECT_EQ(guest.GetClick(), 0);
}

TEST_F(LevelInput, ThePlannersGestureTimerRunsEachTickAndStartsAgainAtFiveToSevenSeconds) {
  Character(TWeddingWaitress::kPlanner);
  // A server alone does not run it.
  mLevel->mPlannerIdleTimer = 30;
  auto server = Character(TWeddingWaitress::kServer);
  // The planner stays known to the level through mPlanner but is off the list, and it is the list
  // that makes the timer run.
  mLevel->mWaitresses = {server};
  mLevel->UpdateWaitress(20);
  EXPECT_EQ(mLevel->mPlannerIdleTimer, 30);
  mLevel->mWaitresses = {mLevel->mPlanner, server};
  mLevel->UpdateWaitress(20);
  // 30 less one tick of 20.
  EXPECT_EQ(mLevel->mPlannerIdleTimer, 10);
  int gestures = 0;
  int previous = mLevel->mPlannerIdleTimer;
  for (int tick = 0; tick < 2000; ++tick) {
    mLevel->UpdateWaitress(20);
    const int now = mLevel->mPlannerIdleTimer;
    // The timer otherwise falls by 20 a tick, so a higher value can only be a new start, and the
    // value seen is the freshly drawn one.
    if (now > previous) {
      ++gestures;
      EXPECT_GE(now, 5000);
      EXPECT_LE(now, 7000);
    } else {
      EXPECT_EQ(now, previous - 20);
    }
    previous = now;
  }
  // 40 s of ticks: one gesture at the start, then one every 5 to 7 s.
  EXPECT_GE(gestures, 6);
  EXPECT_LE(gestures, 9);
}

// ---- wedding crashers -------------------------------------------------------

class LevelCrashers : public LevelInput {
 protected:
  // The exit sign's three states: the three-frame fixture animation.
  void WriteFiles() override {
    LevelInput::WriteFiles();
    std::ifstream in(gameplaytest::FixtureDir() / "anims" / "three.xml", std::ios::binary);
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ifstream png(gameplaytest::FixtureDir() / "anims" / "green.png", std::ios::binary);
    const std::string picture{std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()};
    // The states share one animation and one picture. The tests tell them apart by state number,
    // not by looks.
    for (const char* state : {"sign_idle", "sign_moving", "sign_highlight"})
      Put(std::string("objects/exit_sign/") + state + ".xml", xml);
    Put("objects/exit_sign/green.png", picture);
  }

  // A crasher in the line as the level makes one: waits 100 ms to come
  // forward.
  TWeddingCrasher& Crasher(int type, int x, int y) {
    // MakeGuestOfType also creates the level's exit sign with the first crasher, so the sign
    // exists as soon as this helper has run. The cast gives null for an ordinary guest.
    auto made = std::dynamic_pointer_cast<TWeddingCrasher>(mLevel->MakeGuestOfType(type));
    EXPECT_NE(made, nullptr);
    made->mLevel = mLevel;
    made->mGuestType = type;
    made->SetTexture(TTexture::Get(str("guests/stand")));
    const int waits[5] = {100, 200, 300, 400, 500};
    made->SetWaitTime(waits);
    // Current and full patience start equal, at 3000 ms, long enough for the ticks a test spends
    // waiting for the seat.
    made->mPatience = made->mMaxPatience = 3000;
    made->SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
    mLevel->mGuests.push_back(made.get());
    // This list owns the crasher, while mGuests holds a plain pointer. Once the level drops it
    // from here, the returned reference may no longer be used.
    mLevel->mObjects.push_back(made);
    mLevel->PutGuestInFirstValidSlot(made.get());
    return *made;
  }
};

TEST_F(LevelCrashers, TheFirstCrasherMakesTheExitSignAndOrdinaryGuestsNone) {
  EXPECT_EQ(std::dynamic_pointer_cast<TWeddingCrasher>(mLevel->MakeGuestOfType(2)), nullptr);
  EXPECT_EQ(mLevel->mExitSign, nullptr);
  Crasher(19, 100, 500);
  // A copy of the handle, to compare with after the second crasher is made.
  const std::shared_ptr<TWeddingStateAnim> sign = mLevel->mExitSign;
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->mStates.size(), 3u);
  EXPECT_EQ(sign->mFrameTime, 50);
  EXPECT_EQ(sign->GetCurState(), 0);
  // Placed in design units and then shifted by the device's padding, like the fixed idle place.
  EXPECT_EQ(static_cast<int>(sign->mPos.x), TUnit(925) + THandheldPlatform::GetDevicePaddingX());
  EXPECT_EQ(static_cast<int>(sign->mPos.y), TUnit(30) + THandheldPlatform::GetDevicePaddingY());
  Crasher(20, 100, 500);
  EXPECT_EQ(mLevel->mExitSign, sign) << "one sign for every crasher";
}

TEST_F(LevelCrashers, ACrasherComesForwardForASeatAndReportsFifteenOnceSeatedOrOutOfPatience) {
  TWeddingCrasher& crasher = Crasher(19, 100, 500);
  // Runs the updates until the crasher first reports something, which is its wish for a seat.
  const SCode forward = UntilCode(crasher);
  EXPECT_EQ(forward.code, G::kNeedSeat);
  EXPECT_EQ(crasher.GetCurrentAction(), G::kActionWaiting);
  EXPECT_EQ(crasher.GetNextNeed(), G::kCodePatienceOut);
  // Waiting for the seat it asks nothing else while its patience runs.
  const int before = crasher.mPatience;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(crasher.UpdateGuest(kTick), G::kCodeNothing);
  EXPECT_EQ(crasher.mPatience, before - 10 * kTick);
  // Seated: 15 at once with no patience, then on every update.
  EXPECT_EQ(crasher.ResetNeed(), G::kCodePatienceOut);
  EXPECT_EQ(crasher.mPatience, 0);
  // Starts the penalty time at zero here, so that t below measures it exactly.
  crasher.ResetTolerancePenaltyTimer();
  int penalties = 0;
  for (int t = 0; t < 2 * TWeddingCrasher::kPenaltyTime; t += kTick) {
    EXPECT_EQ(crasher.UpdateGuest(kTick), G::kCodePatienceOut);
    if (crasher.IsTimeForTolerancePenalty()) {
      ++penalties;
      // t is the time before the update, so the elapsed time is t + kTick: 5000 for the first
      // penalty and 10000 for the second.
      EXPECT_EQ(t + kTick, penalties * TWeddingCrasher::kPenaltyTime);
      // The timer does not start over by itself; whoever takes the penalty has to reset it.
      crasher.ResetTolerancePenaltyTimer();
    }
  }
  EXPECT_EQ(penalties, 2) << "every 5000 ms, not a guest's 8000";
  // Thrown out it never reports again.
  crasher.OnKickedOut();
  // Being thrown out marks it for removal; taking it off the lists is left to the level's next
  // tick.
  EXPECT_TRUE(crasher.mRemoveMe);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(crasher.UpdateGuest(kTick), G::kCodeNothing);
}

TEST_F(LevelCrashers, DraggedOverTheExitSignItIsThrownOutOnDropAndElsewhereItReturns) {
  TWeddingCrasher& stays = Crasher(19, 100, 500);
  TWeddingCrasher& goes = Crasher(20, 100, 500);
  // Both must have come forward and be waiting for a seat before they are picked up.
  UntilCode(stays);
  UntilCode(goes);
  const std::shared_ptr<TWeddingStateAnim> sign = mLevel->mExitSign;
  ASSERT_NE(sign, nullptr);
  TRect r;
  sign->GetSpriteRect(&r, -1);
  ASSERT_LT(r.left, r.right) << "the sign has its picture";
  // The sign's zone is widened by 20 units at the left, right and bottom and by 40 at the top. The
  // left edge counts as inside, so 20 hits and 21 misses; at the right and bottom the last hit is
  // one short of 20.
  const struct {
    TPoint p;
    int state;
  } path[] = {
      {TPoint(r.left - TUnit(20), r.top - TUnit(40)), 2},  // the widened corner
      {TPoint(r.left - TUnit(21), r.top), 1},              // just outside: back to moving
      {TPoint(r.right + TUnit(20) - 1, r.bottom + TUnit(20) - 1), 2},
  };
  // Dropped away from the sign (it shows 1): back to its place.
  const std::string home = Pos(stays);
  mLevel->OnSpriteAction(&stays, G::kClickSeatAction);
  ASSERT_EQ(mLevel->mHeldGuest, &stays);
  // Over the sign first and then off it: having touched the sign must not count, just where the
  // crasher is let go.
  mLevel->OnSeatingTouchMove(path[0].p);
  mLevel->OnSeatingTouchMove(path[1].p);
  mLevel->OnSeatingTouchUp(path[1].p);
  EXPECT_EQ(Pos(stays), home);
  EXPECT_FALSE(stays.mKickedOut);
  EXPECT_EQ(mLevel->mGuestsDone, 0);

  mLevel->OnSpriteAction(&goes, G::kClickSeatAction);
  ASSERT_EQ(mLevel->mHeldGuest, &goes);
  for (const auto& step : path) {
    mLevel->OnSeatingTouchMove(step.p);
    EXPECT_EQ(sign->GetCurState(), step.state) << step.p.x << "," << step.p.y;
  }
  mLevel->OnSeatingTouchUp(path[2].p);
  EXPECT_TRUE(goes.mKickedOut);
  // The sign goes back to idle with the release, ready for the next drag.
  EXPECT_EQ(sign->GetCurState(), 0);
  // A thrown-out crasher counts as a guest dealt with, although it was never seated.
  EXPECT_EQ(mLevel->mGuestsDone, 1);
  EXPECT_EQ(goes.mLineColumn, -1);
  EXPECT_EQ(mLevel->mHeldGuest, nullptr);
  // Gone from the level's lists on its next tick.
  const size_t objects = mLevel->mObjects.size();
  // The crasher may be destroyed in this call. After it, &goes serves as an address to search for
  // and is not read through.
  mLevel->HandleGuestUpdate(kTick);
  EXPECT_EQ(std::count(mLevel->mGuests.begin(), mLevel->mGuests.end(), &goes), 0);
  EXPECT_EQ(std::count(mLevel->mGuests.begin(), mLevel->mGuests.end(), &stays), 1);
  EXPECT_EQ(mLevel->mObjects.size(), objects - 1);
}

// A thrown-out crasher is gone from every list of the level on its next
// tick: the guests, the depth order and the guests that came in.
TEST_F(LevelCrashers, AThrownOutCrasherLeavesEveryGuestListOnTheNextTick) {
  TWeddingCrasher& stays = Crasher(19, 100, 500);
  TWeddingCrasher& goes = Crasher(20, 100, 500);
  UntilCode(stays);
  UntilCode(goes);
  // The Crasher helper fills just the guest and object lists, so the other two are filled here for
  // the removal to have something to do.
  for (TWeddingCrasher* c : {&stays, &goes}) {
    mLevel->mDepthSprites.push_back(c);
    mLevel->mActiveGuests.push_back(c);
  }
  mLevel->OnSpriteAction(&goes, G::kClickSeatAction);
  ASSERT_EQ(mLevel->mHeldGuest, &goes);
  TRect sign;
  mLevel->mExitSign->GetSpriteRect(&sign, -1);
  const TPoint over((sign.left + sign.right) / 2, (sign.top + sign.bottom) / 2);
  // The move puts the sign into its highlighted state; the release over it then throws the crasher
  // out.
  mLevel->OnSeatingTouchMove(over);
  mLevel->OnSeatingTouchUp(over);
  ASSERT_TRUE(goes.mKickedOut);
  // Still listed until the tick.
  EXPECT_EQ(std::count(mLevel->mDepthSprites.begin(), mLevel->mDepthSprites.end(), &goes), 1);
  // Taken before the tick that may destroy the crasher; from then on it is compared and not
  // followed.
  const TWeddingGuest* gone = &goes;
  mLevel->HandleGuestUpdate(kTick);
  EXPECT_EQ(std::count(mLevel->mGuests.begin(), mLevel->mGuests.end(), gone), 0);
  EXPECT_EQ(std::count(mLevel->mDepthSprites.begin(), mLevel->mDepthSprites.end(), gone), 0);
  EXPECT_EQ(std::count(mLevel->mActiveGuests.begin(), mLevel->mActiveGuests.end(), gone), 0);
  // The lists are copied as untyped pointers so one loop can check all three. Exactly 1 means the
  // other crasher was neither removed along with it nor entered twice.
  for (const auto& list : {std::vector<const void*>(mLevel->mGuests.begin(), mLevel->mGuests.end()),
                           std::vector<const void*>(mLevel->mDepthSprites.begin(), mLevel->mDepthSprites.end()),
                           std::vector<const void*>(mLevel->mActiveGuests.begin(), mLevel->mActiveGuests.end())})
    EXPECT_EQ(std::count(list.begin(), list.end(), static_cast<const void*>(&stays)), 1) << "the other stays";
}

// The pop-up texts of the level's penalties, and the crasher's.
class LevelCrasherPenalty : public LevelCrashers {
 protected:
  // A workbook with a single row of key and text. The text ends in a space, so with the amount
  // behind it the pop-up reads "Crashed -50".
  void WriteFiles() override {
    LevelCrashers::WriteFiles();
    Put("strings.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        " <Worksheet ss:Name=\"Strings\"><Table ss:ExpandedColumnCount=\"2\">\n"
        "  <Row><Cell><Data ss:Type=\"String\">scoreWeddingCrashing</Data></Cell>"
        "<Cell><Data ss:Type=\"String\">Crashed </Data></Cell></Row>\n"
        " </Table></Worksheet>\n</Workbook>\n");
  }
  // The newest pop-up still pending. With none, or one without text, the result is empty, so a
  // search in it fails the check instead of following a null pointer.
  std::string LastPopUpText() const {
    const auto& pending = mLevel->mParticles->GetPending();
    if (pending.empty() || !pending.back()->GetTextChild()) return std::string();
    return pending.back()->GetTextChild()->GetText().get_utf8();
  }
};

// Seated, a crasher has patience 0 and need 15 for good: it asks for
// nothing, no course comes, and the level takes 50 points with the
// crasher's text each time its 5000 ms penalty timer runs down.
TEST_F(LevelCrasherPenalty, ASeatedCrasherAsksForNothingAndCostsFiftyEveryFiveSeconds) {
  TWeddingCrasher& crasher = Crasher(19, 100, 500);
  // The back of the object list is the crasher just made, so this must come before anything else
  // is added.
  mLevel->mRootSprite->AddChild(mLevel->mObjects.back());
  UntilCode(crasher);
  // Far more than the few penalties of 50 in this test can use up, so each one shows as a full
  // -50.
  mLevel->GetScoreTable().AddScore(1000);
  DragTo(crasher, ChairCentre(0));
  ASSERT_EQ(crasher.GetCurrentTable(), mTable.get());
  EXPECT_EQ(crasher.GetCurrentNeed(), G::kCodePatienceOut);
  EXPECT_EQ(crasher.mPatience, 0);
  // The first 50 points go at the moment of seating, before any tick has run.
  EXPECT_NE(LastPopUpText().find("Crashed -50"), std::string::npos) << LastPopUpText();
  // Read after that first penalty, so the loop counts just those the timer brings.
  int score = mLevel->GetScoreTable().GetScore();
  std::vector<int> penalties;  // the times, in ms of ticks
  // 16 s leaves room for three penalties at 5 s apart.
  for (int t = kTick; t <= 16000; t += kTick) {
    mLevel->HandleGuestUpdate(kTick);
    const int now = mLevel->GetScoreTable().GetScore();
    // The score is the sole witness of a penalty here; the tick's own result is not looked at.
    if (now != score) {
      EXPECT_EQ(now - score, -50) << "at " << t << " ms";
      EXPECT_NE(LastPopUpText().find("Crashed -50"), std::string::npos) << LastPopUpText();
      penalties.push_back(t);
      score = now;
    }
    ASSERT_EQ(crasher.GetCurrentNeed(), G::kCodePatienceOut) << "at " << t << " ms";
    ASSERT_EQ(crasher.GetCurrentTable(), mTable.get());
  }
  ASSERT_GE(penalties.size(), 3u);
  // Compares the gaps and not the times themselves, since the first penalty depends on where the
  // timer stood at the drop.
  for (size_t i = 1; i < penalties.size(); ++i)
    EXPECT_EQ(penalties[i] - penalties[i - 1], TWeddingCrasher::kPenaltyTime) << "penalty " << i;
  // A seated guest's courses open requests at the table; none may come from a crasher, however
  // long it sits.
  EXPECT_EQ(mTable->mOpenCoffeeRequests, 0);
  EXPECT_EQ(mTable->mOpenTissueRequests, 0);
}

}  // namespace
