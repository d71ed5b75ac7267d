// The planner's visits on the sample level and copies of it: a guest's
// tissue, coffee or rowdy problem solved by the guest's kind, champagne
// poured from her table with the mood boost, the tipped cake righted, the
// dance-floor boost's fixes; and the arrival dispatch, one destination of
// each kind, each running exactly its own visit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/gameplay/visits_fixture.h"
#include "game/support/owned_boosts.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/dishbin.h"
#include "gameplay/musictable.h"
#include "gameplay/scoretable.h"
#include "gameplay/weddingobject.h"

namespace {

using namespace CV52;
using visitstest::Centre;
using visitstest::VisitsLevel;

bool HasEventKey(TGameLevel* level, int key) {
  const auto& events = level->mBriselEvents.GetEvents();
  return std::any_of(events.begin(), events.end(), [key](const BriselEvent* e) { return e->key == key; });
}

class PlannerVisits : public VisitsLevel {
 protected:
  // Tips the cake table at once and lets its event come on with the next
  // tick; false when it will not tip.
  bool TipCake(TGameLevel* level) {
    level->mCakeTable->mTipDelay = 0;
    for (int i = 0; i < 50; ++i) {
      level->mCakeTable->mTipChance = 100;
      if (level->mCakeTable->Update(20) == 1) {
        Tick();
        return level->mBriselEvents.IsBriselEventActive(1002);
      }
    }
    return false;
  }
};

// ---------------------------------------------------------------- a guest's problem

TEST_F(PlannerVisits, AGuestsProblemIsSolvedByTheGuestsKind) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWeddingWaitress* planner = level->mPlanner.get();
  const struct {
    const char* name;
    int type, need;
    int event;          // the planner's event the guest holds, 0 for none
    bool leader;        // the bridesmaid who started the party
    bool crying;
    int points;
    int needAfter;
  } cases[] = {
      {"the crying aunt gets her tissue", 16, 8, 1005, false, true, 100, 2},
      {"a sleepy guest gets coffee", 15, 9, 1006, false, false, 100, 2},
      {"another sleepy kind", 18, 9, 1006, false, false, 100, 2},
      {"the rowdy leader is calmed", 6, 10, 1007, true, false, 100, 2},
      {"a bridesmaid who only joined sits down again", 7, 10, 0, false, false, 100, 3},
      {"another kind with a tissue need still counts", 0, 8, 0, false, false, 100, 2},
      {"a guest without a problem: nothing", 16, 2, 0, false, false, 0, 2},
  };
  TWeddingGuest* guest = level->mGuests[1];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UntilNoPopUps(level));
    guest->mGuestType = c.type;
    guest->RemoveIcon();
    guest->mRowdy = false;
    if (c.type == 7) {
      // She was waiting for her dinner when the party took her along.
      guest->mCurrentNeed = 3;
      guest->mCurrentAction = TWeddingGuest::kActionWaiting;
      ASSERT_TRUE(guest->EnterParty(true));
    } else {
      guest->mCurrentNeed = c.need;
      guest->mNextNeed = 2;
    }
    int key = -1;
    if (c.event) {
      guest->RegisterBriselEvent(c.event, 10);
      key = guest->mBriselEventId;
      ASSERT_TRUE(HasEventKey(level, key));
    }
    guest->mRowdy = c.leader;
    if (c.leader) level->mSomeGuestIsRowdy = true;
    if (c.crying) guest->mCrySound = level->PlayCrySound();
    planner->mBusy = false;
    const SScore before = Score(level);
    level->ResolveEvent(guest, planner);
    EXPECT_EQ(Score(level).head - before.head, c.points);
    EXPECT_EQ(Score(level).panel - before.panel, c.points);
    EXPECT_EQ(PopUps(level, "Fixed +100"), c.points ? 1u : 0u);
    if (c.event) {
      EXPECT_FALSE(HasEventKey(level, key)) << "the event is removed";
    }
    EXPECT_EQ(guest->GetCurrentNeed(), c.needAfter);
    EXPECT_EQ(planner->mBusy, c.points != 0) << "she cheers after a fix";
    if (c.crying) {
      EXPECT_EQ(guest->mCrySound, nullptr) << "the sobbing stops";
    }
    if (c.leader) {
      EXPECT_FALSE(guest->mRowdy);
      EXPECT_FALSE(level->mSomeGuestIsRowdy);
    }
    if (c.points && c.type != 7) {
      // The next need's balloon shows; the problem's is gone.
      EXPECT_TRUE(guest->HasRequestIcon());
    }
  }
}

TEST_F(PlannerVisits, ASolvedCoffeeOrTissueRequestNoLongerWearsOnTheTable) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(1, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  TWeddingGuest* guest = guests[0];
  TWeddingTable* table = guest->GetCurrentTable();
  for (const int need : {TWeddingGuest::kNeedCoffee, TWeddingGuest::kNeedTissue}) {
    SCOPED_TRACE(need);
    guest->mGuestType = need == TWeddingGuest::kNeedCoffee ? 15 : 16;
    guest->SetCurrentNeed(need);
    level->AddItem(guest, need, false);
    ASSERT_EQ(table->mOpenCoffeeRequests + table->mOpenTissueRequests, 1);
    level->ResolveEvent(guest, level->mPlanner.get());
    EXPECT_EQ(table->mOpenCoffeeRequests, 0);
    EXPECT_EQ(table->mOpenTissueRequests, 0);
  }
}

// ---------------------------------------------------------------- champagne

TEST_F(PlannerVisits, ChampagneRemovesTheLastGlassAndCheersUpTheStandingGuests) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(1, &start));
  TGameLevel* const level = start.level;
  ASSERT_EQ(level->mNumMoodBoosts, 1);
  // Every guest low on patience: the standing ones gain a level, the
  // seated one does not.
  for (TWeddingGuest* guest : level->mGuests) guest->mPatience = guest->mMaxPatience / 3 - 1;
  std::vector<int> bands;
  for (TWeddingGuest* guest : level->mGuests) bands.push_back(guest->GetToleranceLevel());
  ASSERT_TRUE(level->mChampagneGlasses[0]->mParent);
  // The seatings' effects are over first, so the count below is the pour's.
  ASSERT_TRUE(TickUntil([&] { return level->GetEffects().GetCount() == 0; }, 500));
  TRect table;
  level->mBriselTable->GetSpriteRect(&table, -1);
  ASSERT_TRUE(TapAndArrive(level, Centre(table), level->mPlanner.get()));
  EXPECT_EQ(level->mNumMoodBoosts, 0);
  EXPECT_EQ(level->mChampagneGlasses[0]->mParent, nullptr) << "the glass is gone";
  EXPECT_EQ(SoundCount("champagne_mood_boost"), 1u);
  size_t raised = 0;
  for (size_t i = 0; i < level->mGuests.size(); ++i) {
    TWeddingGuest* guest = level->mGuests[i];
    const bool standing = !guest->IsOnSeat();
    // Patience drains a little between the pour and now; the band is what counts.
    if (standing)
      EXPECT_GT(guest->GetToleranceLevel(), bands[i]) << i;
    else
      EXPECT_EQ(guest->GetToleranceLevel(), bands[i]) << i;
    if (standing) ++raised;
  }
  EXPECT_EQ(raised, level->mGuests.size() - 1);
  // The champagne's effect and one over each raised guest.
  EXPECT_GE(level->GetEffects().GetCount(), 1 + raised);
  EXPECT_EQ(level->mBriselTable->mClickCount, 0);
  // None left: a tap only plays the wrong choice, and a visit changes
  // nothing but the click count.
  const size_t wrong = SoundCount("planning_wrong_choice");
  EXPECT_TRUE(level->OnGameTouchDown(Centre(table)));
  EXPECT_EQ(SoundCount("planning_wrong_choice"), wrong + 1);
  level->mBriselTable->SetClick(1);
  const SScore before = Score(level);
  level->VisitBriselTable(level->mPlanner.get());
  EXPECT_EQ(level->mBriselTable->mClickCount, 0);
  EXPECT_EQ(level->mNumMoodBoosts, 0);
  EXPECT_EQ(SoundCount("champagne_mood_boost"), 1u);
  EXPECT_EQ(Score(level).head, before.head);
}

class FiveBoosts : public VisitsLevel {
 protected:
  FiveBoosts() : VisitsLevel("numMoodBoosts = 5") {}
};

TEST_F(FiveBoosts, MoreBoostsThanGlassesTakeAGlassOnlyOnceTheCountIsWithinThem) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->mNumMoodBoosts, 5);
  const struct {
    int left;
    std::vector<bool> glasses;  // still on the table
  } pours[] = {
      {4, {true, true, true}}, {3, {true, true, true}}, {2, {true, true, false}},
      {1, {true, false, false}}, {0, {false, false, false}},
  };
  for (const auto& p : pours) {
    SCOPED_TRACE(p.left);
    level->VisitBriselTable(level->mPlanner.get());
    EXPECT_EQ(level->mNumMoodBoosts, p.left);
    std::vector<bool> standing;
    for (const auto& glass : level->mChampagneGlasses) standing.push_back(glass->mParent != nullptr);
    EXPECT_EQ(standing, p.glasses);
  }
  // The server pours nothing.
  level->mNumMoodBoosts = 1;
  level->VisitBriselTable(Server(level));
  EXPECT_EQ(level->mNumMoodBoosts, 1);
}

// ---------------------------------------------------------------- the cake and the boost

TEST_F(PlannerVisits, ThePlannerRightsTheTippedCakeForAFix) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(TipCake(level));
  const std::shared_ptr<TWeddingObject> event = level->mBriselEvents.GetEventWeddingObject(1002);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(UntilNoPopUps(level));
  const SScore before = Score(level);
  ASSERT_TRUE(level->mPlanner->AddDest(event.get()));
  ASSERT_TRUE(TickUntil([&] { return !level->mPlanner->HasCurrentDest(); }, 1500));
  EXPECT_EQ(Score(level).head - before.head, 100);
  EXPECT_EQ(Score(level).panel - before.panel, 100);
  EXPECT_EQ(PopUps(level, "Fixed +100"), 1u);
  EXPECT_EQ(level->mCakeTable->GetCurState(), 0) << "standing again";
  EXPECT_EQ(level->mBriselEvents.GetEventWeddingObject(1002), nullptr);
}

TEST_F(PlannerVisits, TheBoostFixesTheBrideAndTheCakeOncePerLevel) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(TipCake(level));
  level->GetScoreTable().mBridePanic = true;
  const SScore before = Score(level);
  // Two owned: the second is refused by the level, not for want of one.
  ASSERT_NE(leveltest::OwnDanceFloorBoosts(2), nullptr);
  level->UseBoost(str(leveltest::kDanceFloorBoost));
  EXPECT_FALSE(level->GetScoreTable().mBridePanic);
  EXPECT_EQ(level->mBriselEvents.GetEventWeddingObject(1002), nullptr);
  EXPECT_EQ(level->mCakeTable->GetCurState(), 0);
  EXPECT_EQ(Score(level).head - before.head, 100) << "the cake's fix pays";
  // A second boost in the level does nothing.
  ASSERT_TRUE(TipCake(level));
  level->GetScoreTable().mBridePanic = true;
  level->UseBoost(str(leveltest::kDanceFloorBoost));
  EXPECT_TRUE(level->GetScoreTable().mBridePanic);
  EXPECT_NE(level->mBriselEvents.GetEventWeddingObject(1002), nullptr);
}

// ---------------------------------------------------------------- the arrival dispatch

TEST_F(PlannerVisits, EachArrivalRunsItsOwnVisitAndTakesOneTapOff) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(1, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& seated = start.guests;
  TWeddingWaitress* const server = start.server;
  TWeddingWaitress* planner = level->mPlanner.get();
  // A scripted event for rule 1.
  level->mBriselEvents.AddBriselEvent(TBriselEventManager::kDynamicType, TPoint(300, 400), TPoint(200, 200),
                                      TPoint(300, 400), str(), 0);
  const BriselEvent* scripted = level->mBriselEvents.GetEvents().back();
  const int scriptedKey = scripted->key;
  // Held here: the fix removes the event and its object with it.
  const std::shared_ptr<TWeddingObject> scriptedHold = scripted->object;
  TWeddingObject* scriptedObject = scriptedHold.get();
  TWeddingGuest* guest = seated[0];
  const struct {
    const char* name;
    bool byPlanner;
    CV52::TSprite* sprite;  // null: the guest
    int right;              // carried before
    std::function<bool()> visited;
    TWeddingObject* clicks;  // whose click count drops; null: the guest's
    bool counted;            // a tap there counts on the object
  } cases[] = {
      {"1. the planner at a scripted event fixes it", true, scriptedObject, 0,
       [&] { return !HasEventKey(level, scriptedKey); }, scriptedObject, false},
      {"2. the DJ table takes the song list", false, level->mMusicTable.get(), TGameLevel::kItemSongList,
       [&] { return server->GetItemCount() == 0; }, level->mMusicTable.get(), true},
      {"3. the dish bin takes the dish", false, level->mDishBin.get(), TGameLevel::kItemAppetizer,
       [&] { return server->GetItemCount() == 0; }, level->mDishBin.get(), true},
      {"4. the wine table gives a glass", false, level->mWineTable.get(), 0,
       [&] { return server->mRightItem && server->mRightItem->mObjectType == TGameLevel::kItemDrink; },
       level->mWineTable.get(), true},
      {"5. the planner's table pours champagne", true, level->mBriselTable.get(), 0,
       [&] { return level->mNumMoodBoosts == 0; }, level->mBriselTable.get(), true},
      {"the server at a guest serves it", false, nullptr, TGameLevel::kItemDinner,
       [&] { return server->GetItemCount() == 0 && guest->HasBonus(TGameLevel::kItemDinner); }, nullptr, true},
      {"the planner at a guest solves its problem", true, nullptr, 0,
       [&] { return guest->GetCurrentNeed() != TWeddingGuest::kNeedTissue; }, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWeddingWaitress* character = c.byPlanner ? planner : server;
    Hold(character, c.right, 0, level);
    if (!c.sprite && !c.byPlanner) Want(level, guest, TWeddingGuest::kNeedDinner);
    if (!c.sprite && c.byPlanner) {
      // The crying aunt waits for her tissue.
      guest->mGuestType = 16;
      guest->mNextNeed = TWeddingGuest::kNeedCake;
      Want(level, guest, TWeddingGuest::kNeedTissue);
      guest->RegisterBriselEvent(1005, 10);
    }
    for (TWeddingGuest* g : level->mGuests)
      if (g != guest) g->SetCurrentNeed(c.sprite == level->mWineTable.get() ? TWeddingGuest::kNeedDrink : 0);
    ASSERT_FALSE(c.visited());
    const bool queued = c.sprite ? character->AddDest(c.sprite) : character->AddDest(guest);
    ASSERT_TRUE(queued);
    const int clicksBefore = c.clicks ? c.clicks->mClickCount : guest->GetClick();
    EXPECT_EQ(clicksBefore, c.counted ? 1 : 0) << "the tap counted on it";
    ASSERT_TRUE(TickUntil([&] { return !character->HasCurrentDest(); }, 1500));
    EXPECT_TRUE(c.visited());
    EXPECT_EQ(c.clicks ? c.clicks->mClickCount : guest->GetClick(), 0);
    Ticks(2);
    EXPECT_FALSE(character->HasCurrentDest()) << "one visit an arrival";
  }
}

}  // namespace
