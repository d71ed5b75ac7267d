// A guest driven tick by tick as the level drives it: seated with
// SetCurrentTable, its seat judged with SetNextNeed(1) and ResetNeed, each
// course served with ResetTolerance. Its needs and their waits and plates,
// the random requests under the seeded generator, patience and its bands,
// expiring requests, the moods, reseating, parties and the dance.
#include <gtest/gtest.h>

#include "gameplay/briseleventmanager.h"
#include "gameplay/unit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/task.h"
#include "core/texture/texture.h"
#include "gameplay/fx/effect.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingobject.h"
#include "weddingguest_fixture.h"

namespace {

using namespace CV52;
using guesttest::GuestTest;
using G = TWeddingGuest;

// Builds on GuestTest, which supplies the level, the table, the seeded rolls and the helpers that
// make, seat and step a guest. The helpers here write the guest's fields directly, so a test can
// start in the middle of a visit. One kTick takes 20 off a wait, and 20 off the patience of a
// guest waiting for service; the tick counts in the tests follow from that.
class WeddingGuest : public GuestTest {
 protected:
  // The base files go first and two more are added: the effect script for the dance test and a 10
  // by 10 picture for the favour on a chair.
  void WriteFiles() override {
    GuestTest::WriteFiles();
    Put("fx/fx_guest_ready_to_dance.lua", "sfx_list = { { type = \"sprite\", position = \"fromgame\" } }\n");
    Put("objects/favour.png", jxtestimg::SolidPng(10, 10, 0xFFFFFFFF));
  }
  // Steps the clock and runs the platform's tasks until `done` or 5 s.
  template <class F>
  bool RunUntil(F done) {
    // 500 steps of 10 ms make the 5 s. The condition is tested before a step, so one that already
    // holds leaves the clock alone.
    for (int t = 0; t < 500; ++t) {
      if (done()) return true;
      mClock.AdvanceMs(10);
      TEngineServices::Get().GetTaskList()->DoAll(TTask::kUpdateContext);
    }
    // The last step may have met the condition, so it is asked once more after the loop.
    return done();
  }
  // The guest holds its gift and the gift's wait is over: the next update
  // picks what comes after the gift.
  static void ReadyForNextNeed(G& guest) {
    // These five fields together put the guest just before a choice: idle, no wait left, the gift
    // as its need and one appetizer due. If no request fires, the next update answers 2 and the
    // need after that becomes dinner.
    guest.mCurrentNeed = G::kNeedGift;
    guest.mNextNeed = G::kNeedAppetizer;
    guest.mAppetizerCount = 1;
    guest.mCurrentAction = G::kActionIdle;
    guest.mNeedTimer = 0;
  }
  // The parameters stand in the order in which the requests are tried: music, drink, coffee,
  // tissue, rowdy, reseat. All six are overwritten, so a 0 switches off whatever an earlier call
  // had set.
  static void SetChances(G& guest, int music, int drink, int coffee, int tissue, int rowdy, int reseat) {
    guest.mMusicChance = music;
    guest.mDrinkChance = drink;
    guest.mCoffeeChance = coffee;
    guest.mTissueChance = tissue;
    guest.mRowdyChance = rowdy;
    guest.mReseatChance = reseat;
  }
  // Compares the texture object and not its name, which relies on TTexture::Get handing back the
  // same object when asked twice for one name. A hidden plate fails even with the right texture.
  bool PlateShows(const G& guest, const char* texture) {
    return guest.mPlate->mVisible && guest.mPlate->mTexture == TTexture::Get(str(texture));
  }
};

TEST_F(WeddingGuest, StartsAsTheLevelLoadsIt) {
  // Made with Create and not with MakeGuest, so these are the bare defaults. Patience starts at 0
  // out of 500 here; it is not filled by creating the guest.
  auto guest = TWeddingGuest::Create(507);
  EXPECT_EQ(guest->mGuestType, -1);
  EXPECT_EQ(guest->GetCurrentNeed(), -3);
  EXPECT_EQ(guest->GetNextNeed(), 0);
  EXPECT_EQ(guest->GetCurrentAction(), -3);
  EXPECT_EQ(guest->mNeedTimer, 800);
  EXPECT_EQ(guest->mMaxPatience, 500);
  EXPECT_EQ(guest->mPatience, 0);
  EXPECT_EQ(guest->mRowdyEventTimePenalty, 5000);
  EXPECT_EQ(guest->mTolerancePenaltyTimer, 0);
  EXPECT_EQ(guest->mMatchType, -1);
  EXPECT_EQ(guest->mLastSeat, -1);
  EXPECT_EQ(guest->mBriselEventId, -1);
  EXPECT_EQ(guest->mPrevMoodBand, -1);
  EXPECT_EQ(guest->mAppetizerCount + guest->mDinnerCount + guest->mCakeCount, 3);
  for (int chance : {guest->mMusicChance, guest->mDrinkChance, guest->mReseatChance, guest->mCoffeeChance,
                     guest->mTissueChance, guest->mRowdyChance})
    EXPECT_EQ(chance, 0);
  EXPECT_EQ(guest->Init(), 1);
  EXPECT_EQ(guest->GetTypeName(), str("TWeddingGuest"));
  EXPECT_TRUE(guest->IsKindOf(TWeddingStateAnim::ClassId()));
  std::shared_ptr<TSprite> sprite = guest;
  EXPECT_EQ(sprite->GetCast<TWeddingGuest>(), guest);
  // The cast goes by the real type of the object: a guest held as a TSprite is found again, while
  // a plain state animation gives null.
  EXPECT_EQ(TWeddingStateAnim::Create(0)->GetCast<TWeddingGuest>(), nullptr);
  for (const auto& child : {guest->mPlate, guest->mMatchFeedback, guest->mStandHighlight, guest->mSeatHighlight})
    EXPECT_FALSE(child->mVisible);
  EXPECT_FALSE(guest->mCheckmark->mVisible);
  EXPECT_EQ(guest->mGiftGlow->mParent, guest->mPlate.get());
  ASSERT_EQ(guest->mMatchFeedback->mChildren.size(), 1u);
  EXPECT_FALSE(guest->mMatchFeedback->mChildren[0]->mVisible);

  // Five different waits, so that a wait taken from the wrong place shows in the number. Setting
  // them loads the first into the timer at once, replacing the default 800.
  const int waits[5] = {100, 200, 300, 400, 500};
  guest->SetWaitTime(waits);
  EXPECT_EQ(guest->mNeedTimer, 100) << "the sit wait";
  for (int kind = 0; kind < 11; ++kind) EXPECT_FALSE(guest->HasBonus(kind));
  guest->SetBonus(3, true);
  // Kinds run from 0 to 10. 11 lies just past the end, so setting it must leave no trace, and
  // asking for 11 or -1 answers false.
  guest->SetBonus(11, true);
  EXPECT_TRUE(guest->HasBonus(3));
  EXPECT_FALSE(guest->HasBonus(11));
  EXPECT_FALSE(guest->HasBonus(-1));
}

TEST_F(WeddingGuest, NeedsComeInOrderEachAfterItsWaitWithItsPlate) {
  struct SCourse {
    int code;
    // Counted in updates from ResetTolerance on. A wait of 300 takes 15 ticks of 20 to reach 0 and
    // the need comes on the next one, hence 16; 400 gives 21 and 500 gives 26.
    int ticks;  // after the previous need was served
    const char* plate;
  };
  const struct {
    int type;
    std::vector<SCourse> courses;
  } cases[] = {
      {2, {{2, 16, "food/app_empty"}, {3, 21, "food/app_empty"}, {4, 26, "food/dinner_empty"}}},
      // Two servings of every course; the wait before the second serving is
      // the next course's, and nothing waits after the first cake.
      {14,
       {{2, 16, "food/app_empty"},
        {2, 21, "food/app_empty"},
        {3, 21, "food/app_empty"},
        {3, 26, "food/app_empty"},
        {4, 26, "food/dinner_empty"},
        {4, 1, "food/dinner_empty"}}},
  };
  // The guest of the first case stays seated while the second one runs, so the cases need
  // different seats.
  int seat = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    G& guest = MakeGuest(c.type);
    // Comes forward after its sit wait, wanting a seat.
    EXPECT_EQ(UntilCode(guest).code, 0);
    EXPECT_EQ(guest.mNeedTimer, 200) << "the gift's wait is next";
    EXPECT_EQ(guest.GetCurrentAction(), -2);
    EXPECT_EQ(guest.GetNextNeed(), 1);
    EXPECT_EQ(guest.GetThoughtBalloon(), str("ui/request_bubble_01"));
    EXPECT_FALSE(guest.mPlate->mVisible);
    // Standing and waiting for a seat may already have cost patience. Filling it up makes the
    // later loss countable.
    guest.mPatience = 500;

    Seat(guest, seat++);
    EXPECT_EQ(guest.GetCurrentNeed(), 1);
    EXPECT_EQ(guest.GetCurrentAction(), -2);
    EXPECT_TRUE(PlateShows(guest, "objects/item_gift"));
    // The gift lies on layer 1, while the food plates checked below are on layer -1.
    EXPECT_EQ(guest.mPlate->mLayer, 1);
    // While it waits for service no wait runs down.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(guest.UpdateGuest(kTick), -3);
    // The two values of 300 are unrelated. The timer still holds the untouched wait for the first
    // course, while patience has lost 10 ticks of 20 from 500.
    EXPECT_EQ(guest.mNeedTimer, 300);
    EXPECT_EQ(guest.mPatience, 300);
    guest.mPatience = 500;

    for (const SCourse& course : c.courses) {
      // Stands for the player serving what the guest asked for. It takes the action from -2 back
      // to -3, and only then does the wait for the next course begin to run.
      guest.ResetTolerance();
      const auto got = UntilCode(guest);
      EXPECT_EQ(got.code, course.code);
      EXPECT_EQ(got.ticks, course.ticks) << "course " << course.code;
      EXPECT_TRUE(PlateShows(guest, course.plate)) << "course " << course.code;
      EXPECT_EQ(guest.mPlate->mLayer, -1);
      EXPECT_EQ(guest.GetCurrentAction(), -2);
    }
  }
}

TEST_F(WeddingGuest, TimeWaitingWithoutAWaitingPlaceCostsNothing) {
  G& guest = MakeGuest(2);
  guest.mPatienceFrozen = true;
  EXPECT_EQ(UntilCode(guest).code, 0);
  // 100 ticks would cost 2000, four times the whole patience, so a patience still at 500 can only
  // come from the freeze. The single tick after it is lifted costs 20 again.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(guest.UpdateGuest(kTick), -3);
  EXPECT_EQ(guest.mPatience, 500);
  guest.mPatienceFrozen = false;
  guest.UpdateGuest(kTick);
  EXPECT_EQ(guest.mPatience, 480);
}

// A guest of the love match whose reseat roll comes up is not asked to
// move and goes on to its next need: starting its last one again would
// count that course twice and pass over the cake, so it never finishes.
TEST_F(WeddingGuest, AGuestOfTheLoveMatchGoesOnToItsNextNeedWhenTheReseatRollComesUp) {
  // The tests here that draw a reseat request switch this on first.
  mLevel->mUseRequestResit = true;
  for (const bool inLove : {false, true}) {
    SCOPED_TRACE(inLove ? "in the love match" : "not in it");
    G& guest = MakeGuest(2);
    Seat(guest, 1);
    // With the other five chances at 0, nothing but the reseat roll can change the outcome.
    SetChances(guest, 0, 0, 0, 0, 0, 100);
    guest.mInLoveGame = inLove;
    ReadyForNextNeed(guest);
    // A roll of 100 misses even a chance of 100, so the generator is first moved to a place where
    // the rolls do fire. It is an ASSERT because the checks after it mean nothing if no such place
    // was found.
    ASSERT_TRUE(AdvanceToFiringRolls());
    // In the love match the roll has no effect: the guest answers with the appetizer and its
    // chance stays at 100. Otherwise it answers with the gift it still holds, marks the reseat as
    // pending and uses up the chance.
    EXPECT_EQ(guest.UpdateGuest(kTick), inLove ? G::kNeedAppetizer : G::kNeedGift);
    EXPECT_EQ(guest.mReseatPending, !inLove);
    EXPECT_EQ(guest.mReseatChance, inLove ? 100 : 0);
    // The next need has moved on to dinner in both cases. For the guest asked to move, the earlier
    // value is brought back if the request expires.
    EXPECT_EQ(guest.GetNextNeed(), G::kNeedDinner);
    guest.SetCurrentTable(nullptr, -1);
  }
}

TEST_F(WeddingGuest, RequestsFireInOrderEachOnceWhileItsChanceIsLeft) {
  mLevel->mUseRequestResit = true;
  // Listed in the order of trying; the position in this table is also the case number k that the
  // chances, event types and expiry values below are picked by.
  const struct {
    const char* name;
    int code;
    int need;
    int state;  // -1: the animation stays
  } order[] = {
      {"music", 5, 5, -1}, {"drink", 6, 6, -1}, {"coffee", 9, 9, 7},
      {"tissue", 8, 8, 7}, {"rowdy", 10, 10, 7}, {"reseat", 1, 1, -1},
  };
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(order[k].name);
    mSounds.clear();
    G& guest = MakeGuest(2);
    Seat(guest, 1);
    // Four different times, so that a request that took another one's time would show in its
    // expiry value.
    guest.mMusicRequestTime = 100;
    guest.mDrinkRequestTime = 150;
    guest.mCoffeeRequestTime = 200;
    guest.mTissueRequestTime = 250;
    // This request and every later one at 100, the earlier ones at 0.
    SetChances(guest, k <= 0 ? 100 : 0, k <= 1 ? 100 : 0, k <= 2 ? 100 : 0, k <= 3 ? 100 : 0, k <= 4 ? 100 : 0, 100);
    ReadyForNextNeed(guest);
    // The later chances are all at 100 too, so the answer shows the order of trying and not just
    // that a request can fire.
    ASSERT_TRUE(AdvanceToFiringRolls());
    EXPECT_EQ(guest.UpdateGuest(kTick), order[k].code);
    EXPECT_EQ(guest.GetCurrentNeed(), order[k].need);
    // Coffee, tissue and rowdy register the planner's event at the guest,
    // its bubble 90 units left and up (20 more on this odd seat).
    const auto& events = mLevel->mBriselEvents.GetEvents();
    if (k >= 2 && k <= 4) {
      const int types[] = {1006, 1005, 1007};
      const int up[] = {20, 10, 10};
      ASSERT_FALSE(events.empty());
      const BriselEvent& e = *events.back();
      EXPECT_EQ(e.type, types[k - 2]);
      // The guest keeps the key of its event. That key is what later tells its own event from one
      // of the same type raised by another guest.
      EXPECT_EQ(e.key, guest.mBriselEventId);
      EXPECT_EQ(e.position.x, static_cast<int>(guest.mPos.x));
      EXPECT_EQ(e.position.y, static_cast<int>(guest.mPos.y));
      EXPECT_EQ(e.iconPosition.x, e.position.x - TUnit(90));
      // The rise is the request's own distance plus 20 for the odd seat: 40 units for coffee, 30
      // for tissue and 30 for rowdy.
      EXPECT_EQ(e.iconPosition.y, e.position.y - TUnit(up[k - 2]) - TUnit(20));
      // Rowdiness takes its interval from the guest's own field; coffee and tissue use 8000.
      EXPECT_EQ(e.penaltyInterval, k == 4 ? guest.mRowdyEventTimePenalty : 8000);
      // Removed by hand because the check below expects an empty list for all six cases. events
      // refers to the level's own list, so it shows the removal.
      mLevel->mBriselEvents.RemoveBriselEventByKey(e.type, e.key);
    }
    EXPECT_TRUE(events.empty()) << "no other request registers an event";
    const int chances[6] = {guest.mMusicChance, guest.mDrinkChance, guest.mCoffeeChance,
                            guest.mTissueChance, guest.mRowdyChance, guest.mReseatChance};
    // Firing spends the chance, which is what makes a request come once. The later ones keep their
    // 100, so they were not used up by being passed over.
    for (int j = k; j < 6; ++j) EXPECT_EQ(chances[j], j == k ? 0 : 100) << order[j].name;
    if (order[k].state >= 0) {
      EXPECT_EQ(guest.GetCurState(), order[k].state);
      EXPECT_TRUE(guest.mLoop);
    }
    // A request expires at a level of patience, not at a time: the patience when it fires less the
    // request time, so music at 500 with 100 expires at 400. Rowdiness has no such level and
    // stores 0.
    const int expiry[] = {500 - 100, 500 - 150, 500 - 200, 500 - 250, 0};
    if (k < 5) {
      EXPECT_EQ(guest.mRequestExpiry, expiry[k]);
    }
    EXPECT_EQ(SoundCount("aunt_sobs"), k == 3 ? 1u : 0u);
    EXPECT_EQ(guest.mCrySound != nullptr, k == 3);
    EXPECT_EQ(mLevel->mSomeGuestIsRowdy, k == 4);
    if (k == 2 || k == 3) {
      EXPECT_EQ(guest.mNeedTimer, 300) << "the wait of the next need";
    }
    // A reseat takes two updates. The first only notes it and answers with the old need; the
    // second answers 7, hides the plate and plays the sound.
    if (k == 5) {
      // The reseat request is made on the next update.
      EXPECT_TRUE(guest.mReseatPending);
      EXPECT_TRUE(PlateShows(guest, "objects/item_gift")) << "the need's plate again";
      EXPECT_EQ(SoundCount("ready_to_switch_seats"), 0u);
      guest.mReseatRequestTime = 123;
      EXPECT_EQ(guest.UpdateGuest(kTick), 7);
      EXPECT_EQ(guest.GetCurrentNeed(), 7);
      EXPECT_FALSE(guest.mReseatPending);
      // The other requests subtract their time from the patience; this one stores 123 unchanged
      // and so expires once patience has fallen to 123.
      EXPECT_EQ(guest.mRequestExpiry, 123) << "the request time itself";
      EXPECT_EQ(guest.GetCurState(), G::kStateIdle);
      EXPECT_FALSE(guest.mPlate->mVisible);
      EXPECT_EQ(SoundCount("ready_to_switch_seats"), 1u);
    }
    // Undone before the next case: the crying would play on, the level's rowdy flag would keep
    // another guest from turning rowdy, and seat 1 is needed again.
    if (guest.mCrySound) guest.mCrySound->Kill(0);
    guest.StopRowdy();
    guest.SetCurrentTable(nullptr, -1);
  }
}

TEST_F(WeddingGuest, ARequestFiresOnlyWhenItsRollIsBelowItsChance) {
  G& guest = MakeGuest(2);
  Seat(guest, 0);
  // Chances of 0 never fire, whatever the rolls.
  for (int i = 0; i < 300; ++i) {
    ReadyForNextNeed(guest);
    ASSERT_EQ(guest.UpdateGuest(kTick), 2) << "draw " << i;
  }
  // The comparison is strict. With a chance of 100 a roll of 100 misses and the guest goes on to
  // need 2, while 99 fires the music request. A miss also leaves the chance unspent.
  const struct {
    int roll;
    int code;
  } cases[] = {{100, 2}, {99, 5}};
  for (const auto& c : cases) {
    SetChances(guest, 100, 0, 0, 0, 0, 0);
    ReadyForNextNeed(guest);
    ASSERT_TRUE(AdvanceToRoll(c.roll));
    EXPECT_EQ(guest.UpdateGuest(kTick), c.code) << "roll " << c.roll;
    EXPECT_EQ(guest.mMusicChance, c.code == 5 ? 0 : 100);
  }
}

TEST_F(WeddingGuest, OneGuestAtATimeTurnsRowdyAndStandsStillUntilCalmed) {
  G& first = MakeGuest(6);
  G& second = MakeGuest(7);
  Seat(first, 0);
  Seat(second, 2);
  for (G* guest : {&first, &second}) {
    SetChances(*guest, 0, 0, 0, 0, 100, 0);
    ReadyForNextNeed(*guest);
  }
  ASSERT_TRUE(AdvanceToFiringRolls());
  // The level's flag, not the guest, holds the limit of one. It is set here and cleared by
  // StopRowdy.
  EXPECT_EQ(first.UpdateGuest(kTick), 10);
  EXPECT_TRUE(first.mRowdy);
  EXPECT_TRUE(mLevel->mSomeGuestIsRowdy);
  // The roll would fire for the second guest as well, so its refusal comes from the flag. Its
  // chance stays at 100, which lets it turn rowdy further down once the first is calm.
  ASSERT_TRUE(AdvanceToFiringRolls());
  EXPECT_EQ(second.UpdateGuest(kTick), 2) << "the default need";
  EXPECT_EQ(second.mRowdyChance, 100);
  // A rowdy guest answers nothing and keeps its patience.
  first.mPatience = 300;
  // 100 ticks would take 2000, far more than the 300 it has.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(first.UpdateGuest(kTick), -3);
  EXPECT_EQ(first.mPatience, 300);

  first.StopRowdy();
  EXPECT_FALSE(first.mRowdy);
  EXPECT_FALSE(mLevel->mSomeGuestIsRowdy);
  ReadyForNextNeed(second);
  ASSERT_TRUE(AdvanceToFiringRolls());
  EXPECT_EQ(second.UpdateGuest(kTick), 10);
}

TEST_F(WeddingGuest, RowdinessSpreadsToTheNextSeatedBridesmaidUnlessHelpIsOnTheWay) {
  G& leader = MakeGuest(6);
  G& plain = MakeGuest(2);
  G& bridesmaid = MakeGuest(8);
  // The plain guest sits between the two, so the search has to pass over a seated guest that is no
  // bridesmaid to reach seat 3.
  Seat(leader, 0);
  Seat(plain, 1);
  Seat(bridesmaid, 3);
  // Need and flag are set by hand instead of by a roll, because only the spreading is tested here.
  leader.mCurrentNeed = G::kNeedRowdy;
  leader.mRowdy = true;
  EXPECT_EQ(mLevel->GetNextToBeRowdyBrideMaid(), &bridesmaid);

  // An answered leader means help is coming, so the penalty passes without drawing anyone in. The
  // same call with the flag off brings the bridesmaid into the party.
  leader.mRowdyAnswered = true;
  leader.OnBriselEventPenaltyTime();
  EXPECT_EQ(bridesmaid.GetCurrentNeed(), 1);

  leader.mRowdyAnswered = false;
  // Odd values that nothing else produces. They are saved on joining, overwritten with 5 and 0
  // while she is rowdy, and must be back after leaving.
  bridesmaid.mPatience = 222;
  bridesmaid.mNeedTimer = 77;
  leader.OnBriselEventPenaltyTime();
  EXPECT_EQ(bridesmaid.GetCurrentNeed(), 10);
  EXPECT_EQ(bridesmaid.GetCurState(), G::kStateSpecial);
  EXPECT_EQ(bridesmaid.GetCurrentAction(), -2) << "the action stays";
  // She was the only one left to join, and a guest already rowdy is not offered again.
  EXPECT_EQ(mLevel->GetNextToBeRowdyBrideMaid(), nullptr);

  // Back to what it did, patience included.
  bridesmaid.mPatience = 5;
  bridesmaid.mNeedTimer = 0;
  EXPECT_TRUE(bridesmaid.EnterParty(false));
  EXPECT_EQ(bridesmaid.GetCurrentNeed(), 1);
  EXPECT_EQ(bridesmaid.GetNextNeed(), 2);
  EXPECT_EQ(bridesmaid.mPatience, 222);
  EXPECT_EQ(bridesmaid.mNeedTimer, 77);
  EXPECT_EQ(bridesmaid.GetCurState(), G::kStateIdle);

  // A guest that wants reseating does not join.
  const std::vector<std::function<void(G&)>> refusals = {
      [](G& g) { g.mCurrentNeed = G::kNeedReseat; },
      [](G& g) { g.mReseatPending = true; },
      [](G& g) { g.mForcedReseat = true; },
  };
  // A refusal answers false and must leave the need as it was, so that a pending move to another
  // seat is not lost.
  for (const auto& refuse : refusals) {
    G& other = MakeGuest(7);
    refuse(other);
    const int need = other.GetCurrentNeed();
    EXPECT_FALSE(other.EnterParty(true));
    EXPECT_EQ(other.GetCurrentNeed(), need);
  }
}

TEST_F(WeddingGuest, PatienceBandsAndSteps) {
  // The level is patience divided by a whole third of the largest, capped at 2. For 500 the third
  // is 166: 165 gives 0, 331 gives 1, 332 gives 2, and 500 would give 3 but is held at 2. For a
  // largest of 2 the third is 0, so the level is 0 without dividing.
  const struct {
    int max, patience, band;
    bool full;
  } bands[] = {
      {500, 160, 0, false}, {500, 165, 0, false}, {500, 166, 1, false}, {500, 331, 1, false},
      {500, 332, 2, true},  {500, 498, 2, true},  {500, 500, 2, true},   {500, 0, 0, false},
      // A largest patience below 3 has no bands.
      {0, 0, 0, false},     {2, 2, 0, false},     {3, 3, 2, true},
  };
  for (const auto& b : bands) {
    G& guest = MakeGuest(2, b.max);
    guest.mPatience = b.patience;
    EXPECT_EQ(guest.GetToleranceLevel(), b.band) << b.patience << " of " << b.max;
    EXPECT_EQ(guest.IsFullToleranceLevel(), b.full) << b.patience << " of " << b.max;
  }

  // Going down, the rows fit the larger of two values: the patience less a third, or the top of
  // the band below. 400 gives 331 rather than 234, and 500 gives 334, which is still in band 2.
  // Going up adds half of the largest patience up to the full amount: 200 becomes 450 and 400
  // becomes 500.
  const struct {
    const char* name;
    int max, patience;
    bool frozen;
    int state;
    int decreased, increased;
  } steps[] = {
      {"band 2 to 1", 500, 400, false, 5, 331, 500},
      {"top of band 2", 500, 500, false, 5, 334, 500},
      {"low band 1", 500, 200, false, 5, 165, 450},
      {"near 0", 500, 10, false, 5, 0, 260},
      {"frozen", 500, 400, true, 5, 400, 400},
      {"special state", 500, 100, false, 7, 0, 100},
      {"no bands", 0, 5, false, 5, 0, 0},
      {"below 3", 2, 2, false, 5, 0, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    G& down = MakeGuest(2, s.max);
    down.mPatience = s.patience;
    down.mPatienceFrozen = s.frozen;
    down.DecreaseToleranceToNextLevel();
    EXPECT_EQ(down.mPatience, s.decreased);
    EXPECT_EQ(down.mRefreshIcon, !s.frozen);

    G& up = MakeGuest(2, s.max);
    up.PlayStateInfinite(s.state);
    up.mPatience = s.patience;
    up.mPatienceFrozen = s.frozen;
    // 999 is a marker. An increase that takes effect clears the timer; a frozen guest or one in
    // state 7 keeps both the timer and its patience.
    up.mTolerancePenaltyTimer = 999;
    up.IncreaseToleranceToNextLevel();
    EXPECT_EQ(up.mPatience, s.increased);
    EXPECT_EQ(up.mTolerancePenaltyTimer, s.frozen || s.state == 7 ? 999 : 0);
  }

  // Full again while seated and not eating: happy for 10 to 20 times.
  G& happy = MakeGuest(2);
  happy.PlayStateInfinite(G::kStateIdle);
  happy.mPatience = 400;
  happy.IncreaseToleranceToNextLevel();
  EXPECT_EQ(happy.GetCurState(), G::kStateHappy);
  EXPECT_FALSE(happy.mLoop);
  EXPECT_GE(happy.mRepeatCount, 10);
  EXPECT_LE(happy.mRepeatCount, 20);

  // Served: the bonus up to the largest patience, idle again; not while
  // dancing.
  G& served = MakeGuest(2);
  served.mPatienceBonus = 100;
  // 450 with a bonus of 100 would be 550 and is cut to 500. For the dancing guest, action 12,
  // patience and action stay, yet the penalty timer is cleared all the same.
  for (int action : {-2, 12}) {
    served.mPatience = 450;
    served.mCurrentAction = action;
    served.mTolerancePenaltyTimer = 50;
    served.ResetTolerance();
    EXPECT_EQ(served.mTolerancePenaltyTimer, 0);
    EXPECT_EQ(served.mPatience, action == 12 ? 450 : 500);
    EXPECT_EQ(served.GetCurrentAction(), action == 12 ? 12 : -3);
  }
}

TEST_F(WeddingGuest, ARequestExpiresAtItsThresholdAndCostsThePenalty) {
  G& guest = MakeGuest(2, 1000);
  Seat(guest, 0);
  guest.mMusicRequestTime = 300;
  // Taken off once, when the request expires: patience stands at 700 by then and drops to 500.
  guest.mPatiencePenalty = 200;
  SetChances(guest, 100, 0, 0, 0, 0, 0);
  ReadyForNextNeed(guest);
  ASSERT_TRUE(AdvanceToFiringRolls());
  ASSERT_EQ(guest.UpdateGuest(kTick), 5);
  EXPECT_EQ(guest.mRequestExpiry, 700);
  // 20 a tick from 1000 reaches 700 on the 15th.
  const auto expired = UntilCode(guest);
  EXPECT_EQ(expired.code, 16);
  EXPECT_EQ(expired.ticks, 15);
  EXPECT_EQ(guest.mPatience, 500);

  // A tissue request that expires stops the crying.
  G& crying = MakeGuest(3, 1000);
  Seat(crying, 2);
  crying.mTissueRequestTime = 100;
  crying.mPatiencePenalty = 50;
  SetChances(crying, 0, 0, 0, 100, 0, 0);
  // Another guest's tissue event, older, stays when this one's expires.
  const TPoint p(10, 10);
  // Added first, so it is the older of two events of one type. Removing by type or by position
  // instead of by key would take the wrong one.
  const int other = mLevel->mBriselEvents.AddBriselEvent(1005, p, p, p);
  ReadyForNextNeed(crying);
  ASSERT_TRUE(AdvanceToFiringRolls());
  ASSERT_EQ(crying.UpdateGuest(kTick), 8);
  // A second owner keeps the sound alive after the guest has let go of it, so that it can still be
  // asked whether it was killed.
  std::shared_ptr<TSoundInstance> sobs = crying.mCrySound;
  ASSERT_NE(sobs, nullptr);
  ASSERT_EQ(mLevel->mBriselEvents.GetEvents().size(), 2u);
  EXPECT_EQ(UntilCode(crying).code, 16);
  ASSERT_EQ(mLevel->mBriselEvents.GetEvents().size(), 1u) << "the expired request's event is removed";
  EXPECT_EQ(mLevel->mBriselEvents.GetEvents().front()->key, other);
  EXPECT_TRUE(sobs->IsKilled());
  EXPECT_EQ(crying.mCrySound, nullptr);
  EXPECT_TRUE(crying.mRefreshIcon);

  // A penalty that takes the rest of the patience: 15.
  G& spent = MakeGuest(2, 1000);
  // One tick takes 120 to the expiry level of 100, and the penalty of 500 is more than what is
  // left. Patience stops at 0 and the answer is 15 in place of the usual 16.
  spent.mCurrentNeed = G::kNeedDrink;
  spent.mCurrentAction = -2;
  spent.mPatience = 120;
  spent.mRequestExpiry = 100;
  spent.mPatiencePenalty = 500;
  EXPECT_EQ(UntilCode(spent).code, 15);
  EXPECT_EQ(spent.mPatience, 0);
}

TEST_F(WeddingGuest, AnExpiredReseatRequestBringsThePreviousNeedBack) {
  mLevel->mUseRequestResit = true;
  G& guest = MakeGuest(2);
  Seat(guest, 1);
  guest.mPatiencePenalty = 50;
  // The request starts with 500 and expires at 400 after five ticks of 20. The penalty of 50 then
  // leaves 350.
  guest.mReseatRequestTime = 400;
  SetChances(guest, 0, 0, 0, 0, 0, 100);
  ReadyForNextNeed(guest);
  ASSERT_TRUE(AdvanceToFiringRolls());
  EXPECT_EQ(guest.UpdateGuest(kTick), 1) << "drawn: the need stays";
  EXPECT_EQ(guest.UpdateGuest(kTick), 7) << "made on the next update";
  // 500 falls to the request time on the 5th tick.
  const auto restored = UntilCode(guest);
  EXPECT_EQ(restored.code, 1);
  EXPECT_EQ(restored.ticks, 5);
  // What was saved when the reseat was noted comes back: the gift as need and the appetizer as
  // next, so no course is skipped. The guest is idle afterwards and not waiting for service.
  EXPECT_EQ(guest.GetCurrentNeed(), 1);
  EXPECT_EQ(guest.GetNextNeed(), 2);
  EXPECT_EQ(guest.GetCurrentAction(), -3);
  EXPECT_EQ(guest.mPatience, 350);
  EXPECT_EQ(guest.GetCurState(), G::kStateIdle);
  EXPECT_TRUE(guest.mLoop);

  // A forced reseat is saved at once and made on the next update.
  G& forced = MakeGuest(2);
  Seat(forced, 3);
  ReadyForNextNeed(forced);
  forced.mForcedReseat = true;
  forced.mReseatChance = 40;
  // Unlike a drawn reseat, this update still answers with the appetizer, but what it saves is the
  // gift from before. The chance drops from 40 to 0 although no roll was needed.
  EXPECT_EQ(forced.UpdateGuest(kTick), 2);
  EXPECT_FALSE(forced.mForcedReseat);
  EXPECT_TRUE(forced.mReseatPending);
  EXPECT_EQ(forced.mReseatChance, 0);
  EXPECT_EQ(forced.mSaved.mNeed, 1);
  EXPECT_EQ(forced.UpdateGuest(kTick), 7);
}

TEST_F(WeddingGuest, AtNoPatienceEveryUpdateAnswers15AndThePenaltyTimerRuns) {
  G& guest = MakeGuest(2);
  Seat(guest, 0);
  // The first update leaves 20. The next one reaches 0 and already answers 15, but the penalty
  // timer starts only with the four updates that find 0 at the start: four times 20 gives -80.
  guest.mPatience = 40;
  EXPECT_EQ(guest.UpdateGuest(kTick), -3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guest.UpdateGuest(kTick), 15);
  EXPECT_EQ(guest.mPatience, 0);
  EXPECT_EQ(guest.mTolerancePenaltyTimer, -80) << "from the first update that found it at 0";
  EXPECT_TRUE(guest.IsTimeForTolerancePenalty());

  guest.ResetTolerancePenaltyTimer();
  EXPECT_EQ(guest.mTolerancePenaltyTimer, 8000);
  // 8000 takes 400 updates of 20, so after 399 there are 20 left and it is not yet time.
  for (int i = 0; i < 399; ++i) guest.UpdateTolerancePenaltyTimer(kTick);
  EXPECT_FALSE(guest.IsTimeForTolerancePenalty());
  guest.UpdateTolerancePenaltyTimer(kTick);
  EXPECT_TRUE(guest.IsTimeForTolerancePenalty());
  // Freezing holds back the penalty even when it is due, and the timer stands still as well, at 0.
  guest.mPatienceFrozen = true;
  EXPECT_FALSE(guest.IsTimeForTolerancePenalty());
  guest.UpdateTolerancePenaltyTimer(kTick);
  EXPECT_EQ(guest.mTolerancePenaltyTimer, 0);

  // A largest patience of 0 runs without a fault.
  G& none = MakeGuest(2, 0);
  none.mCurrentAction = -2;
  none.mCurrentNeed = G::kNeedGift;
  EXPECT_EQ(none.UpdateGuest(kTick), 15);
  EXPECT_EQ(none.GetToleranceLevel(), 0);
}

TEST_F(WeddingGuest, ANeighboursOpenCoffeeOrTissueRequestWearsOnAnIdleGuest) {
  // The loss is 2 a tick however many requests are open: two tissue requests cost the same as one
  // coffee request. A frozen guest loses nothing.
  const struct {
    int coffee, tissue;
    bool frozen;
    int lost;
  } cases[] = {{0, 0, false, 0}, {1, 0, false, 2}, {0, 2, false, 2}, {1, 1, true, 0}};
  for (const auto& c : cases) {
    G& guest = MakeGuest(2);
    Seat(guest, 0);
    // An idle guest loses no patience of its own, so the loss measured here comes from the
    // neighbours alone. The wait of 1000 keeps it from choosing a need during the update.
    guest.ResetTolerance();
    guest.mNeedTimer = 1000;
    guest.mPatienceFrozen = c.frozen;
    mTable->mOpenCoffeeRequests = c.coffee;
    mTable->mOpenTissueRequests = c.tissue;
    EXPECT_EQ(guest.UpdateGuest(kTick), -3);
    EXPECT_EQ(guest.mPatience, 500 - c.lost) << c.coffee << " " << c.tissue << " " << c.frozen;
    EXPECT_EQ(guest.mNeedTimer, 980);
    guest.SetCurrentTable(nullptr, -1);
  }
}

TEST_F(WeddingGuest, TheWaitForNeighboursEndsEarlyWithoutPenaltyOrCostsAMoodLevel) {
  const struct {
    const char* name;
    bool neighboursCome;
    int ticks;
    int patience;
    int state;
  } cases[] = {{"neighbours sit down", true, 2, 500, G::kStateIdle},
               {"the wait runs out", false, 6, 334, G::kStateAngry}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    G& guest = MakeGuest(2);
    // Seated by hand because Seat would carry the guest straight on to the gift. With -1 as the
    // next need, ResetNeed starts the wait for neighbours instead.
    guest.SetCurrentTable(mTable.get(), 1);
    guest.PlayStateInfinite(G::kStateIdle);
    // Large enough to fill patience completely when the wait ends. The level is lost after that:
    // 500 less a third of 166 gives the 334, and filling up afterwards would have hidden the loss.
    guest.mPatienceBonus = 1000;
    // Seated with a wish its neighbours do not meet yet.
    guest.SetNextNeed(-1);
    EXPECT_EQ(guest.ResetNeed(), -1);
    EXPECT_EQ(guest.GetCurrentAction(), -2);
    guest.mSeatWishTimer = 100;
    EXPECT_EQ(guest.UpdateGuest(kTick), -3);
    EXPECT_EQ(guest.GetCurrentNeed(), -1);
    EXPECT_EQ(guest.mPatience, 480) << "patience runs while it waits";
    if (c.neighboursCome) {
      // Only the table's marks for the two neighbouring seats are set; no guests are needed. They
      // are cleared again below so that the next case starts alone.
      mTable->mSeatTaken[0] = true;
      mTable->mSeatTaken[2] = true;
    }
    // Starts at 1 for the update made above, which took the wish timer from 100 to 80. Four more
    // bring it to 0 and the sixth ends the wait; with neighbours the second already does.
    int ticks = 1;
    for (; ticks < 20 && guest.GetCurrentNeed() == -1; ++ticks) EXPECT_EQ(guest.UpdateGuest(kTick), -3);
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(guest.GetCurrentNeed(), 1) << "the gift comes next";
    EXPECT_EQ(guest.GetNextNeed(), 2);
    EXPECT_EQ(guest.GetCurrentAction(), -2);
    EXPECT_EQ(guest.mPatience, c.patience);
    EXPECT_EQ(guest.GetCurState(), c.state);
    EXPECT_EQ(guest.mAngryShown, !c.neighboursCome);
    guest.SetCurrentTable(nullptr, -1);
    mTable->mSeatTaken[0] = false;
    mTable->mSeatTaken[2] = false;
  }

  // The same wait met by an idle guest: while it goes on the guest starts
  // it as its need; once it ran out the guest loses a mood level.
  G& idle = MakeGuest(2);
  idle.SetCurrentTable(mTable.get(), 1);
  idle.PlayStateInfinite(G::kStateIdle);
  idle.mCurrentNeed = -1;
  idle.mNextNeed = -1;
  idle.mNeedTimer = 0;
  idle.mSeatWishTimer = 100;
  EXPECT_EQ(idle.UpdateGuest(kTick), -1);
  EXPECT_EQ(idle.GetCurrentAction(), -2);
  EXPECT_EQ(idle.GetNextNeed(), 0);
  EXPECT_EQ(idle.mSeatWishTimer, 80);
  // Put back by hand to an idle guest facing the same wait, now with no time left on it. Patience
  // is still at 500, so losing a level gives 334 again.
  idle.mCurrentAction = -3;
  idle.mNextNeed = -1;
  idle.mNeedTimer = 0;
  idle.mSeatWishTimer = 0;
  EXPECT_EQ(idle.UpdateGuest(kTick), -3);
  EXPECT_EQ(idle.GetCurrentNeed(), 1);
  EXPECT_EQ(idle.mPatience, 334);
  EXPECT_EQ(idle.GetCurState(), G::kStateAngry);
}

TEST_F(WeddingGuest, SeatedMoodsFollowTheBand) {
  // The three rows stand for the three bands. Happy plays 20 times with one sound, idle loops
  // without end, and angry plays four times.
  const struct {
    int patience;
    int state;
    bool loop;
    int times;
    size_t happy;
  } cases[] = {{500, G::kStateHappy, false, 20, 1}, {300, G::kStateIdle, true, 1, 0}, {100, G::kStateAngry, false, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patience);
    mSounds.clear();
    G& guest = MakeGuest(2);
    Seat(guest, 0);
    guest.PlayStateInfinite(G::kStateAngry);
    guest.mPatience = c.patience;
    guest.UpdateMood(kTick);
    EXPECT_EQ(guest.GetCurState(), c.state);
    EXPECT_EQ(guest.mLoop, c.loop);
    EXPECT_EQ(guest.mRepeatCount, c.times);
    EXPECT_EQ(SoundCount("guest_happy"), c.happy);
    // The same band again while the animation plays: no new start.
    guest.mRepeatCount = 99;
    guest.UpdateMood(kTick);
    EXPECT_EQ(guest.mRepeatCount, 99);
    EXPECT_EQ(SoundCount("guest_happy"), c.happy);
    guest.SetCurrentTable(nullptr, -1);
  }

  // Angry and done: angry again four times.
  G& angry = MakeGuest(2);
  Seat(angry, 1);
  angry.mPatience = 50;
  angry.UpdateMood(kTick);
  ASSERT_TRUE(RunUntil([&] { return angry.IsDone(); }));
  // Cleared so that the 4 can only come from a new start.
  angry.mRepeatCount = 0;
  angry.UpdateMood(kTick);
  EXPECT_EQ(angry.GetCurState(), G::kStateAngry);
  EXPECT_EQ(angry.mRepeatCount, 4);

  // The angry animation is not cut short by a better mood.
  G& shown = MakeGuest(2);
  Seat(shown, 2);
  // This sets mAngryShown, which holds off the change that full patience would bring. Once the
  // animation is done, the next mood update drops the flag and the guest turns happy.
  shown.ShowAngryAnimation();
  EXPECT_TRUE(shown.mAngryShown);
  shown.mPatience = 500;
  shown.UpdateMood(kTick);
  EXPECT_EQ(shown.GetCurState(), G::kStateAngry);
  ASSERT_TRUE(RunUntil([&] { return shown.IsDone(); }));
  shown.UpdateMood(kTick);
  EXPECT_FALSE(shown.mAngryShown);
  EXPECT_EQ(shown.GetCurState(), G::kStateHappy);

  // No mood while eating, standing, before the first need, or while it
  // wants a seat, a tissue, coffee or is rowdy.
  const std::vector<std::function<void(G&)>> still = {
      [](G& g) { g.PlayStateInfinite(G::kStateEating); },
      [](G& g) { g.PlayStateInfinite(G::kStateNotSeated); },
      [](G& g) { g.mNextNeed = 0; },
      [](G& g) { g.mCurrentNeed = 0; },
      [](G& g) { g.mCurrentNeed = 8; },
      [](G& g) { g.mCurrentNeed = 9; },
      [](G& g) { g.mCurrentNeed = 10; },
  };
  for (size_t i = 0; i < still.size(); ++i) {
    // The guest is first set up so that a mood would apply, then one thing is changed. Patience of
    // 10 asks for the angry animation, so an unchanged state shows that the mood was held back.
    G& guest = MakeGuest(2);
    guest.mCurrentNeed = 1;
    guest.mNextNeed = 2;
    guest.PlayStateInfinite(G::kStateIdle);
    still[i](guest);
    const int state = guest.GetCurState();
    guest.mPatience = 10;
    guest.UpdateMood(kTick);
    EXPECT_EQ(guest.GetCurState(), state) << "case " << i;
  }
}

TEST_F(WeddingGuest, StandingMoodsSplitAtAThirdOfPatience) {
  // A third of 500 is 166 in whole numbers and the better mood needs more than that: 167 gives
  // state 0 and 166 gives state 1. For a seated guest 166 already counts as band 1. Each row
  // starts from the other state so that the change can be seen.
  const struct {
    int patience, from, state;
  } cases[] = {{200, 1, 0}, {167, 1, 0}, {166, 0, 1}, {0, 0, 1}};
  for (const auto& c : cases) {
    G& guest = MakeGuest(2);
    guest.PlayStateInfinite(c.from);
    guest.mPatience = c.patience;
    guest.UpdateStandMood();
    EXPECT_EQ(guest.GetCurState(), c.state) << c.patience;
    EXPECT_TRUE(guest.mLoop);
    // Already there: not started again.
    guest.mRepeatCount = 7;
    guest.UpdateStandMood();
    EXPECT_EQ(guest.mRepeatCount, 7);
  }
}

TEST_F(WeddingGuest, NeedAndActionSetters) {
  // Needs 5 and 6 also set the action to -2, so the guest waits for service, while 18 and 19 are
  // stored as actions and leave the need alone. Set as actions, 18 and 19 take a next need of 3
  // back to 2 and leave a 2 as it is; 18 also makes the need 17.
  const struct {
    int need, action, next;
    std::function<void(G&)> set;
    int wantNeed, wantAction, wantNext;
  } cases[] = {
      {1, -2, 3, [](G& g) { g.SetCurrentNeed(11); }, 11, -3, 3},
      {1, -3, 3, [](G& g) { g.SetCurrentNeed(5); }, 5, -2, 3},
      {1, -3, 3, [](G& g) { g.SetCurrentNeed(6); }, 6, -2, 3},
      {1, -3, 3, [](G& g) { g.SetCurrentNeed(19); }, 1, 19, 3},
      {2, -3, 3, [](G& g) { g.SetCurrentNeed(18); }, 2, 18, 3},
      {1, -3, 3, [](G& g) { g.SetCurrentAction(19); }, 1, 19, 2},
      {1, -3, 2, [](G& g) { g.SetCurrentAction(19); }, 1, 19, 2},
      {1, -3, 3, [](G& g) { g.SetCurrentAction(18); }, 17, 18, 2},
      {1, -3, 2, [](G& g) { g.SetCurrentAction(18); }, 17, 18, 2},
      {1, -3, 3, [](G& g) { g.SetCurrentAction(12); }, 1, 12, 3},
      // The couple's request keeps the need; a next need from 5 only steps
      // past the courses.
      {3, 19, 4, [](G& g) { EXPECT_EQ(g.ResetNeed(), 3); }, 3, -2, 4},
      {2, -3, 11, [](G& g) { EXPECT_EQ(g.ResetNeed(), 2); }, 2, -2, 12},
      {6, -3, 11, [](G& g) { EXPECT_EQ(g.ResetNeed(), 6); }, 6, -2, 11},
      {1, -3, 4, [](G& g) { EXPECT_EQ(g.ResetNeed(), 4); }, 4, -2, 4},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    G& guest = MakeGuest(2);
    guest.mCurrentNeed = c.need;
    guest.mCurrentAction = c.action;
    guest.mNextNeed = c.next;
    // The ResetNeed rows check the returned need inside their own function; the fields are
    // compared after it.
    c.set(guest);
    EXPECT_EQ(guest.GetCurrentNeed(), c.wantNeed) << "case " << i;
    EXPECT_EQ(guest.GetCurrentAction(), c.wantAction) << "case " << i;
    EXPECT_EQ(guest.GetNextNeed(), c.wantNext) << "case " << i;
  }
}

TEST_F(WeddingGuest, SeatsAreTakenAndLeftAndAFavourPays100) {
  G& guest = MakeGuest(2);
  auto favour = TWeddingObject::Create(0);
  favour->SetTexture(TTexture::Get(str("objects/favour")));
  // The favour lies on chair 2 and the guest first sits on 1, so the unchanged score shows that
  // only the guest's own chair pays.
  mTable->GetChair(2)->SetItemFavor(favour);
  const int score = mLevel->GetScoreTable().GetScore();

  guest.SetCurrentTable(mTable.get(), 1);
  EXPECT_TRUE(mTable->mSeatTaken[1]);
  EXPECT_EQ(mTable->mGuestCount, 1);
  EXPECT_EQ(guest.GetCurrentTable(), mTable.get());
  EXPECT_EQ(guest.GetSeatIndex(), 1);
  EXPECT_EQ(mLevel->GetGuest(mTable.get(), 1), &guest);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), score);

  // Moving straight to another seat must free the old one and leave the count at 1. The favour is
  // paid as the guest sits down and is taken off both the chair and its parent, so it cannot pay
  // twice.
  guest.SetCurrentTable(mTable.get(), 2);
  EXPECT_FALSE(mTable->mSeatTaken[1]);
  EXPECT_TRUE(mTable->mSeatTaken[2]);
  EXPECT_EQ(mTable->mGuestCount, 1);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), score + 100);
  EXPECT_EQ(mTable->GetChair(2)->getItemFavor(), nullptr);
  EXPECT_EQ(favour->mParent, nullptr);
  EXPECT_EQ(mLevel->GetGuest(mTable.get(), 1), nullptr);
  EXPECT_EQ(mLevel->GetGuest(mTable.get(), 4), nullptr);

  // The plate follows the need when the guest sits down.
  guest.mCurrentNeed = G::kNeedCake;
  guest.SetCurrentTable(mTable.get(), 3);
  EXPECT_TRUE(PlateShows(guest, "food/dinner_empty"));
  guest.Hide();
  EXPECT_FALSE(guest.mVisible);
  EXPECT_FALSE(guest.mPlate->mVisible);
  EXPECT_EQ(guest.GetCurrentTable(), nullptr);
  // Hiding takes the guest off its table, but where it last sat is kept.
  EXPECT_EQ(guest.mLastTable, mTable.get());
  EXPECT_EQ(guest.mLastSeat, 3);
  EXPECT_EQ(mTable->mGuestCount, 0);
  EXPECT_FALSE(mTable->mSeatTaken[3]);
}

TEST_F(WeddingGuest, ReseatingIsRefusedBesideTypes15To18AndOutsideTheFirstCourses) {
  G& guest = MakeGuest(2);
  guest.SetCurrentTable(mTable.get(), 1);
  // The first five rows vary the need with nobody beside the guest: only 1 to 3 allow a move. The
  // others keep need 2, so the neighbour's type alone decides.
  const struct {
    int need;
    int neighbourType;  // -1: no neighbour
    bool can;
  } cases[] = {{1, -1, true},  {2, -1, true},  {3, -1, true},  {4, -1, false}, {0, -1, false},
               {2, 14, true},  {2, 15, false}, {2, 16, false}, {2, 17, false}, {2, 18, false}};
  for (const auto& c : cases) {
    std::shared_ptr<TWeddingGuest> neighbour;
    if (c.neighbourType >= 0) {
      G& n = MakeGuest(c.neighbourType);
      n.SetCurrentTable(mTable.get(), 2);
      EXPECT_TRUE(guest.IsEitherNeighborOfThisType(c.neighbourType));
    }
    guest.mCurrentNeed = c.need;
    EXPECT_EQ(guest.CanBeReseated(), c.can) << c.need << " beside " << c.neighbourType;
    // The neighbour made last is at the back of the list. It gives up seat 2 so that the next one
    // can sit there.
    if (c.neighbourType >= 0) mGuests.back()->SetCurrentTable(nullptr, -1);
  }
  EXPECT_FALSE(guest.IsEitherNeighborOfThisType(2)) << "itself is no neighbour";
  guest.mLikes = {3, 9};
  EXPECT_TRUE(guest.DoYouLike(9));
  EXPECT_FALSE(guest.DoYouLike(2));
}

TEST_F(WeddingGuest, AFinishedGuestWaitsThenWantsToDance) {
  G& guest = MakeGuest(2);
  Seat(guest, 0);
  guest.mCurrentNeed = G::kNeedWaitToDance;
  guest.mDanceWaitTimer = 5000;
  const size_t effects = mLevel->GetEffects().GetCount();
  int firstEffectTick = -1;
  int tick = 0;
  for (; tick < 400 && guest.GetCurrentNeed() == G::kNeedWaitToDance; ++tick) {
    guest.WaitToDance(kTick);
    if (firstEffectTick < 0 && mLevel->GetEffects().GetCount() > effects) firstEffectTick = tick;
  }
  // Below 1000 ms from the 202nd call on; the effect starts once.
  EXPECT_EQ(firstEffectTick, 201);
  EXPECT_EQ(mLevel->GetEffects().GetCount(), effects + 1);
  EXPECT_TRUE(guest.mReadyToDanceShown);
  // The timer falls by 20 a call and is 0 after 250 calls; the next one finds it there and changes
  // the need. The timer is then loaded with 5000 again.
  EXPECT_EQ(tick, 251);
  EXPECT_EQ(guest.GetCurrentNeed(), G::kNeedDance);
  EXPECT_EQ(guest.GetCurrentAction(), -3);
  EXPECT_EQ(guest.mDanceWaitTimer, 5000);

  // In the wind-down no effect starts.
  G& late = MakeGuest(2);
  // 500 is already under the 1000 at which the effect would start, so only the game mode keeps it
  // away. The timer runs on regardless.
  late.mDanceWaitTimer = 500;
  mLevel->mGameMode = TGameLevel::GM_TIMEOUT;
  late.WaitToDance(kTick);
  EXPECT_FALSE(late.mReadyToDanceShown);
  EXPECT_EQ(late.mDanceWaitTimer, 480);

  // Switched on beforehand so that the dance floor has something to clear. Going there also frees
  // the seat and hides the plate, and later updates answer -3.
  guest.SetHighlight(true);
  guest.SendToDanceFloor(300, 320);
  EXPECT_FLOAT_EQ(guest.mPos.x, 300);
  EXPECT_FLOAT_EQ(guest.mPos.y, 320);
  EXPECT_EQ(guest.GetCurrentAction(), 12);
  EXPECT_EQ(guest.GetCurrentTable(), nullptr);
  EXPECT_FALSE(mTable->mSeatTaken[0]);
  EXPECT_FALSE(guest.mPlate->mVisible);
  EXPECT_FALSE(guest.mHighlightOn);
  EXPECT_EQ(guest.UpdateGuest(kTick), -3);

  // A guest that wanted to dance and is idle again asks through a reseat
  // with the dance next.
  G& again = MakeGuest(2);
  again.mCurrentNeed = G::kNeedDance;
  again.mNextNeed = G::kNeedCake;
  again.mCurrentAction = -3;
  again.mNeedTimer = 0;
  // The answer is the reseat request, 7, and not the dance itself. The next need changes from cake
  // to dance, and the timer takes the dance wait of 5000.
  EXPECT_EQ(again.UpdateGuest(kTick), 7);
  EXPECT_EQ(again.GetNextNeed(), G::kNeedDance);
  EXPECT_EQ(again.mNeedTimer, 5000);
  EXPECT_EQ(again.GetCurrentAction(), -2);
}

TEST_F(WeddingGuest, InLineWhileStandingUntilReadyToDance) {
  // The two answers are not opposites. State 3 is neither in line nor on a seat, and a standing
  // guest shown as ready to dance has left the line without having a seat.
  const struct {
    int state;
    bool ready;
    bool inLine, onSeat;
  } cases[] = {{0, false, true, false}, {1, false, true, false}, {0, true, false, false}, {3, false, false, false},
               {2, false, false, true}, {4, false, false, true}, {5, false, false, true},  {6, false, false, true},
               {7, false, false, true}};
  for (const auto& c : cases) {
    G& guest = MakeGuest(6);
    guest.PlayStateInfinite(c.state);
    guest.mReadyToDanceShown = c.ready;
    EXPECT_EQ(guest.IsInLine(), c.inLine) << c.state << " " << c.ready;
    EXPECT_EQ(guest.IsOnSeat(), c.onSeat) << c.state;
  }
}

}  // namespace
