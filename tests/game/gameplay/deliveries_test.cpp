// Deliveries on the sample level, played through taps: courses and drinks
// handed to seated guests with the delivery combo, the hand tried first and
// the guests that take nothing, gifts and song requests picked up, the
// last course sending a guest to dance, the guest book following each
// delivery; gifts at the head table and the gift table, glasses at the wine
// table and dishes dumped at the bin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gameplay/visits_fixture.h"
#include "gameplay/dishbin.h"
#include "gameplay/guestbook.h"
#include "gameplay/scoretable.h"
#include "shell/handheldplatform.h"

namespace {

using namespace CV52;
using visitstest::Centre;
using visitstest::VisitsLevel;

// Plays deliveries on one running level per test and checks what changed. A test seats its guests
// with PlaySeated, or takes the bare level from Play, then sets a guest's need with Want and loads
// the hands with Hold. The visit follows, either as a tap the character walks to or as a direct
// call of the level's Visit method. Score and sounds are read before and after and compared as
// differences, since the rows of a table share one level. For the same reason a row sets up the
// combo and hands it depends on, and UntilNoPopUps has to come before pop-ups are counted.
class Deliveries : public VisitsLevel {};

// ---------------------------------------------------------------- courses and drinks

TEST_F(Deliveries, TheSameCourseInARowRaisesTheComboWithoutCapAndADrinkKeepsTheRun) {
  SSeatedLevel start;
  // A fatal failure inside the helper ends the helper alone; the macro ends the test too, before
  // the pointers in start are used.
  ASSERT_NO_FATAL_FAILURE(PlaySeated(4, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  TWeddingWaitress* const server = start.server;
  const struct {
    const char* name;
    size_t guest;
    // The two numberings differ: need 2 is served by kind 1 (appetizer), need 3 by kind 2 (dinner)
    // and need 6 by kind 7 (drink).
    int need, kind;
    int presetRun;  // a run of this many appetizers before the delivery; 0 keeps the run as it is
    // A course pays 20 times the length of its run: 20, 40, 60, and with 11 preset the twelfth
    // pays 12 * 20 = 240. A drink pays a flat 200 and leaves the run alone, so the appetizer after
    // it is the third and not the first.
    int points;
    const char* popUp;     // the points pop-up's text
    const char* comboPopUp;  // the combo count's, empty for none
  } steps[] = {
      {"a first appetizer", 0, 2, 1, 0, 20, "Appetizer +20", ""},
      {"a second appetizer: run 2", 1, 2, 1, 0, 40, "+40", "Appetizers x 2"},
      {"a drink between them", 3, 6, 7, 0, 200, "Drink +200", ""},
      {"a third appetizer: run 3", 2, 2, 1, 0, 60, "+60", "Appetizers x 3"},
      {"a dinner starts a run of its own", 0, 3, 2, 0, 20, "Dinner +20", ""},
      {"the twelfth appetizer of a run: no cap", 1, 2, 1, 11, 240, "+240", "Appetizers x 12"},
  };
  // The order of the steps matters: a step without a preset builds on the run the steps before it
  // left.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Pop-ups are counted by text and in total below, so those of the step before must be gone.
    ASSERT_TRUE(UntilNoPopUps(level));
    // The last step needs the kind set as well as the count, because the dinner before it has
    // replaced the run of appetizers.
    if (s.presetRun) {
      level->mComboKind = TGameLevel::kItemAppetizer;
      level->mComboCount = s.presetRun;
    }
    TWeddingGuest* guest = guests[s.guest];
    Want(level, guest, s.need);
    Hold(server, s.kind, 0, level);
    const SScore before = Score(level);
    const size_t served = SoundCount(s.kind == 7 ? "bring_drink" : "deliver_food");
    ASSERT_TRUE(TapGuest(level, guest));
    EXPECT_EQ(server->mRightItem, nullptr) << "delivered";
    const SScore after = Score(level);
    EXPECT_EQ(after.head - before.head, s.points);
    EXPECT_EQ(after.panel - before.panel, s.points) << "the panel follows the head table";
    EXPECT_EQ(PopUps(level, s.popUp), 1u);
    // The first item of a run shows one pop-up with its name and points. From the second on there
    // are two, the count of the run and the bare points.
    if (*s.comboPopUp) {
      EXPECT_EQ(PopUps(level, s.comboPopUp), 1u);
      EXPECT_EQ(PopUpTexts(level).size(), 2u);
    } else {
      EXPECT_EQ(PopUpTexts(level).size(), 1u);
    }
    EXPECT_EQ(SoundCount(s.kind == 7 ? "bring_drink" : "deliver_food"), served + 1);
    // Eating is checked for courses alone; a drink is no course and also leaves no mark in the
    // guest's book, as the last check of the loop shows.
    if (s.kind != 7) {
      EXPECT_EQ(guest->GetCurState(), TWeddingGuest::kStateEating);
    }
    EXPECT_FALSE(guest->HasRequestIcon());
    EXPECT_EQ(guest->GetClick(), 0);
    EXPECT_EQ(guest->HasBonus(s.kind), s.kind != 7) << "courses mark the guest's book";
  }
}

TEST_F(Deliveries, OneItemAVisitRightHandFirstAndBusyGuestsTakeNothing) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(1, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  TWeddingWaitress* const server = start.server;
  TWeddingGuest* guest = guests[0];
  const struct {
    const char* name;
    int need;
    // Item kinds, with 0 for an empty hand.
    int right, left;
    bool eating, coupleAction;
    // Whether the very item held before the visit is still in that hand; false for a hand that was
    // empty from the start.
    bool rightKept, leftKept;
    int points;
  } cases[] = {
      {"two drinks: the right one goes", 6, 7, 7, false, false, false, true, 200},
      {"a drink left of a dish: the left hand serves", 6, 1, 7, false, false, true, false, 200},
      {"two matching dishes: one only", 2, 1, 1, false, false, false, true, 20},
      {"a gift is never delivered to a guest", 1, 4, 0, false, false, true, false, 0},
      {"a song list neither", 5, 6, 0, false, false, true, false, 0},
      {"nothing that serves the need", 3, 1, 7, false, false, true, true, 0},
      {"an eating guest takes nothing", 2, 1, 0, true, false, true, false, 0},
      {"a guest in the couple's action takes nothing", 6, 7, 0, false, true, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a run going, a course that is taken pays exactly 20, whatever the rows before
    // delivered.
    level->mComboKind = 0;
    level->mComboCount = 0;
    Want(level, guest, c.need);
    // In this row and the couple's the item in the right hand does serve the need, so nothing but
    // the guest being busy can be the reason it is refused.
    if (c.eating) guest->PlayStateInfinite(TWeddingGuest::kStateEating);
    if (c.coupleAction) guest->mCurrentAction = TWeddingGuest::kActionCoupleRequest;
    // A gift or a song list would be handed over into a free hand: hide
    // the balloon, so the test sees only the delivery.
    if (guest->mCurIcon) guest->mCurIcon->SetVisible(false);
    Hold(server, c.right, c.left, level);
    // Copies of the shared pointers, not references: they keep the old items alive, so the
    // comparison after the visit is with the same objects and not with whatever the hands hold by
    // then.
    const auto right = server->mRightItem;
    const auto left = server->mLeftItem;
    const SScore before = Score(level);
    // The visit is called directly, without a tap, so the click it will take off has to be put
    // there by hand.
    guest->SetClick(1);
    level->VisitGuest(guest, server);
    // The second half makes an empty hand count as not kept; two null pointers would otherwise
    // compare equal.
    EXPECT_EQ(server->mRightItem == right && right, c.rightKept);
    EXPECT_EQ(server->mLeftItem == left && left, c.leftKept);
    EXPECT_EQ(Score(level).head - before.head, c.points);
    EXPECT_EQ(Score(level).panel - before.panel, c.points);
    EXPECT_EQ(guest->GetClick(), 0) << "the visit takes one tap off";
    // Ends the couple's action, so that it cannot carry over into another row.
    guest->mCurrentAction = TWeddingGuest::kActionWaiting;
  }
}

TEST_F(Deliveries, GiftsAndSongListsAreTakenIntoTheFirstFreeHand) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(1, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  TWeddingWaitress* const server = start.server;
  TWeddingGuest* guest = guests[0];
  const struct {
    const char* name;
    int need;
    int right, left;  // held before
    bool balloon;
    int takenKind;     // 0: nothing taken
    // Has a meaning only when something is taken; the other rows check the number of items held
    // instead.
    bool intoRight;
    size_t pickupSounds;
  } cases[] = {
      {"a gift into the empty right hand", 1, 0, 0, true, 4, true, 1},
      {"a gift into the left hand when the right holds a dish", 1, 1, 0, true, 4, false, 1},
      {"a song list, without a sound", 5, 0, 0, true, 6, true, 0},
      {"full hands take nothing", 1, 1, 2, true, 0, true, 0},
      {"a gift whose balloon is hidden stays", 1, 0, 0, false, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Want(level, guest, c.need);
    ASSERT_NE(guest->mCurIcon, nullptr);
    if (!c.balloon) guest->mCurIcon->SetVisible(false);
    // Half the maximum gives a known start with room above it, as the check after the pick-up
    // expects exactly this value plus mPatienceBonus.
    const int patience = guest->mMaxPatience / 2;
    guest->mPatience = patience;
    Hold(server, c.right, c.left, level);
    const size_t sounds = SoundCount("pickup_up_gift");
    const SScore before = Score(level);
    guest->SetClick(1);
    level->VisitGuest(guest, server);
    EXPECT_EQ(guest->GetClick(), 0);
    // Chosen after the visit from the row: with a dish in the right hand the gift is expected in
    // the left.
    const std::shared_ptr<TRequestItem>& hand = c.intoRight ? server->mRightItem : server->mLeftItem;
    if (c.takenKind) {
      ASSERT_NE(hand, nullptr);
      EXPECT_EQ(hand->mObjectType, c.takenKind);
      EXPECT_EQ(hand->mGuest, guest) << "the item knows whose it is";
      EXPECT_EQ(guest->mPatience, patience + guest->mPatienceBonus) << "patience reset";
      // A gift's balloon is hidden, a song list's removed.
      if (c.takenKind == 4) {
        ASSERT_NE(guest->mCurIcon, nullptr);
        EXPECT_FALSE(guest->mCurIcon->mVisible);
      } else {
        EXPECT_FALSE(guest->HasRequestIcon());
      }
    } else {
      // Nothing came and nothing went: full hands still hold 1 + 1 = 2 items, empty ones 0.
      EXPECT_EQ(server->GetItemCount(), (c.right ? 1 : 0) + (c.left ? 1 : 0));
    }
    EXPECT_EQ(SoundCount("pickup_up_gift") - sounds, c.pickupSounds);
    EXPECT_EQ(Score(level).head, before.head) << "a pick-up scores nothing";
  }
}

TEST_F(Deliveries, TheLastCourseSendsAGuestToDanceUnlessACakeServingIsDue) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(2, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  TWeddingWaitress* const server = start.server;
  // The test rests on cake being this level's last request: that is what makes the first guest
  // finished once she is served.
  ASSERT_EQ(level->mLastRequest, TWeddingGuest::kNeedCake);
  // The second guest still has a cake serving to come.
  guests[1]->mCakeCount = 1;
  // With no cake serving left she is done after this one and goes on to wait for the dance; the
  // second guest, with one left, goes on wanting cake.
  guests[0]->mCakeCount = 0;
  const int done = level->mGuestsDone;
  // The tick the first guest got her cake: the server then still walks
  // to the second guest, as far as their chairs stand apart.
  int firstServed = -1;
  for (TWeddingGuest* guest : guests) {
    Want(level, guest, TWeddingGuest::kNeedCake);
    Hold(server, TGameLevel::kItemCake, 0, level);
    ASSERT_TRUE(TapGuest(level, guest));
    // Kept from the first round of the loop alone; the second guest's delivery must not move the
    // start of the 5000 ms.
    if (firstServed < 0) firstServed = mTick;
  }
  EXPECT_EQ(level->mGuestsDone, done + 1) << "only the first guest is finished";
  EXPECT_EQ(guests[0]->GetCurrentNeed(), TWeddingGuest::kNeedWaitToDance);
  EXPECT_EQ(guests[1]->GetCurrentNeed(), TWeddingGuest::kNeedCake);
  // Set to 5000 ms on arrival; the guest's own tick may have run since.
  EXPECT_GE(guests[1]->mNeedTimer, 5000 - LevelHarness::kTickMs);
  EXPECT_LE(guests[1]->mNeedTimer, 5000);
  // The first guest dances 5000 ms after her cake, not before.
  ASSERT_TRUE(
      TickUntil([&] { return guests[0]->GetCurrentAction() == TWeddingGuest::kActionDancing; }, 400));
  // Counted in whole ticks and turned into milliseconds, with two ticks of slack at the lower
  // bound.
  EXPECT_GE((mTick - firstServed) * LevelHarness::kTickMs, 5000 - 2 * LevelHarness::kTickMs);
  // Looked at on the tick the first guest starts dancing: the second had her cake too, but is not
  // finished.
  EXPECT_NE(guests[1]->GetCurrentAction(), TWeddingGuest::kActionDancing);
}

TEST_F(Deliveries, TheGuestBookShowsTheServedGuestsItemsAfterEachDelivery) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(2, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  TWeddingWaitress* const server = start.server;
  const std::shared_ptr<TGuestBook>& book = level->mGuestBook;
  ASSERT_NE(book, nullptr);
  const struct {
    size_t guest;
    int need, kind;
    // The green spreads expected to show, in the book's order: the first stands for the appetizer,
    // the second for the dinner.
    std::vector<bool> spreads;
  } steps[] = {
      {0, 2, 1, {true, false, false, false}},
      {1, 3, 2, {false, true, false, false}},
      {0, 3, 2, {true, true, false, false}},
  };
  // The third step goes back to the first guest, whose appetizer must still show beside the new
  // dinner, though the book showed the other guest in between.
  for (const auto& s : steps) {
    Want(level, guests[s.guest], s.need);
    Hold(server, s.kind, 0, level);
    ASSERT_TRUE(TapGuest(level, guests[s.guest]));
    EXPECT_EQ(book->mGuest, guests[s.guest]);
    std::vector<bool> shown;
    for (const auto& spread : book->mGreenSpreads) shown.push_back(spread->mVisible);
    EXPECT_EQ(shown, s.spreads);
  }
}

// ---------------------------------------------------------------- gifts at the tables

TEST_F(Deliveries, GiftsAtTheGiftTableAndTheHeadTableAreDeliveriesOfTheCombo) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(0, &start));
  TGameLevel* const level = start.level;
  TWeddingWaitress* const server = start.server;
  const struct {
    const char* name;
    bool giftTable;
    int right, left;
    int presetRun;  // gifts delivered just before
    // A gift pays 10 times its place in the run, and two handed over in one visit count one after
    // the other: 10 + 20 = 30. A single gift after two pays 3 * 10 = 30 as well, but with fewer
    // pop-ups and one sound.
    int points;
    std::vector<const char*> popUps;
    size_t sounds;
  } cases[] = {
      {"one gift at the gift table", true, 4, 0, 0, 10, {"Gift +10"}, 1},
      {"two at once: the second doubles", true, 4, 4, 0, 30, {"Gift +10", "Gifts x 2", "+20"}, 2},
      {"a third after two", true, 4, 0, 2, 30, {"Gifts x 3", "+30"}, 1},
      {"a dish beside a gift stays", true, 1, 4, 0, 10, {"Gift +10"}, 1},
      {"one gift at the head table", false, 4, 0, 0, 10, {"Gift +10"}, 1},
      {"two at the head table", false, 4, 4, 0, 30, {"Gift +10", "Gifts x 2", "+20"}, 2},
      {"nothing to deliver", false, 1, 7, 0, 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UntilNoPopUps(level));
    // Written for rows without a preset too, because the gifts of the row before have left a run
    // of their own.
    level->mComboKind = c.presetRun ? TGameLevel::kItemGift : 0;
    level->mComboCount = c.presetRun;
    Hold(server, c.right, c.left, level);
    const SScore before = Score(level);
    const size_t sounds = SoundCount("deliver_gift");
    if (c.giftTable)
      level->VisitGiftTable(server);
    else
      level->VisitScoreTable(nullptr, server);
    EXPECT_EQ(Score(level).head - before.head, c.points);
    EXPECT_EQ(Score(level).panel - before.panel, c.points);
    EXPECT_EQ(SoundCount("deliver_gift") - sounds, c.sounds);
    EXPECT_EQ(PopUpTexts(level).size(), c.popUps.size());
    for (const char* text : c.popUps) EXPECT_GE(PopUps(level, text), 1u) << text;
    // Checks for gifts alone, so a dish or a drink may remain in a hand.
    const int giftsHeld = (server->mRightItem && server->mRightItem->mObjectType == 4) +
                          (server->mLeftItem && server->mLeftItem->mObjectType == 4);
    EXPECT_EQ(giftsHeld, 0);
  }
  // The gift table's pop-up rises from 35 device pixels below her top
  // centre, the head table's from 40 design units below it.
  for (const bool giftTable : {true, false}) {
    ASSERT_TRUE(UntilNoPopUps(level));
    // With a run of gifts still going the visit would make two pop-ups, the count and the points,
    // and the check for a single one would fail.
    level->mComboKind = 0;
    Hold(server, 4, 0, level);
    if (giftTable)
      level->VisitGiftTable(server);
    else
      level->VisitScoreTable(nullptr, server);
    const TPoint top = level->GetTopCenterPoint(server);
    // The 35 is used as it is, while the 40 is scaled by TUnit, so the two distances do not scale
    // alike with the screen.
    const int down = giftTable ? 35 : TUnit(40);
    // The new pop-up may still be pending or already active, so both lists are counted together
    // and it is taken from the one that has it.
    ASSERT_EQ(level->mParticles->GetPending().size() + level->mParticles->GetActive().size(), 1u);
    const auto& p = level->mParticles->GetActive().empty() ? level->mParticles->GetPending().front()
                                                         : level->mParticles->GetActive().front();
    EXPECT_EQ(p->GetTarget().x, top.x);
    // Screen y grows downwards: the start lies below the top centre by the distance above, and the
    // target 54 design units higher than the start.
    EXPECT_EQ(p->GetTarget().y, top.y + down - TUnit(54));
  }
}

TEST_F(Deliveries, ThePlannerCalmsThePanickedBrideAtTheHeadTable) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  const struct {
    const char* name;
    bool planner, panic;
    int points;
  } cases[] = {
      {"the planner fixes the bride", true, true, 100},
      {"a calm bride needs nothing", true, false, 0},
      {"the server cannot calm her", false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UntilNoPopUps(level));
    head.mBridePanic = c.panic;
    TWeddingWaitress* character = c.planner ? level->mPlanner.get() : Server(level);
    // Empty hands, since a gift brought to the head table would score there as well and blur the
    // 100 points.
    Hold(character, 0, 0, level);
    const SScore before = Score(level);
    level->VisitScoreTable(nullptr, character);
    EXPECT_EQ(Score(level).head - before.head, c.points);
    EXPECT_EQ(Score(level).panel - before.panel, c.points);
    // The panic outlasts the visit only where it was there and nothing was scored, which is the
    // server's row.
    EXPECT_EQ(head.mBridePanic, c.panic && c.points == 0);
    EXPECT_EQ(PopUps(level, "Fixed +100"), c.points ? 1u : 0u);
  }
}

// ---------------------------------------------------------------- the wine table and the bin

TEST_F(Deliveries, TheWineTableGivesAGlassOnlyWhileSomebodyWantsADrink) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(0, &start));
  TGameLevel* const level = start.level;
  TWeddingWaitress* const server = start.server;
  ASSERT_NE(level->mWineTable, nullptr);
  TRect table;
  level->mWineTable->GetSpriteRect(&table, -1);
  TWeddingGuest* thirsty = level->mGuests[0];
  const struct {
    const char* name;
    bool wanted;
    int right;
    bool intoRight;
    bool glass;
  } cases[] = {
      {"nobody wants a drink", false, 0, true, false},
      {"a guest wants one", true, 0, true, true},
      {"the right hand busy: into the left", true, 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Any need but a drink would do for the row where nobody is thirsty; it holds as long as no
    // other guest in the level wants one.
    thirsty->SetCurrentNeed(c.wanted ? TWeddingGuest::kNeedDrink : TWeddingGuest::kNeedSeat);
    Hold(server, c.right, 0, level);
    const size_t sounds = SoundCount("pickup_food");
    ASSERT_TRUE(TapAndArrive(level, Centre(table), server));
    const std::shared_ptr<TRequestItem>& hand = c.intoRight ? server->mRightItem : server->mLeftItem;
    if (c.glass) {
      ASSERT_NE(hand, nullptr);
      EXPECT_EQ(hand->mObjectType, TGameLevel::kItemDrink);
      EXPECT_TRUE(hand->mTray && hand->mTray->mVisible) << "on a tray";
      // Unlike a gift or a song list, a glass from the table belongs to no guest yet.
      EXPECT_EQ(hand->mGuest, nullptr);
      EXPECT_EQ(SoundCount("pickup_food"), sounds + 1);
    } else {
      // A total of 0 fits because the row without a glass starts with empty hands.
      EXPECT_EQ(server->GetItemCount(), 0);
      EXPECT_EQ(SoundCount("pickup_food"), sounds);
    }
    EXPECT_EQ(level->mWineTable->mClickCount, 0);
  }
  // The planner takes no glass.
  thirsty->SetCurrentNeed(TWeddingGuest::kNeedDrink);
  // A drink is wanted and her hands are free, so the glass can be refused only because she is the
  // planner.
  Hold(level->mPlanner.get(), 0, 0, level);
  level->VisitWineTable(level->mPlanner.get());
  EXPECT_EQ(level->mPlanner->GetItemCount(), 0);
}

TEST_F(Deliveries, TheDishBinTakesDishesAndDrinksAtFiftyPointsEach) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(0, &start));
  TGameLevel* const level = start.level;
  TWeddingWaitress* const server = start.server;
  TRect bin;
  level->mDishBin->GetSpriteRect(&bin, -1);
  // Points to lose: the score never goes below 0.
  level->AddLevelScore(1000);
  const struct {
    const char* name;
    int right, left;
    bool boosted;
    // Dishes and drinks cost 50 apiece, and two dumped together make one pop-up and one sound for
    // the sum of 100. Gifts and song lists stay in the hand and cost nothing.
    int points;
    const char* popUp;
    int heldAfter;
  } cases[] = {
      {"a gift and a dish: only the dish", 4, 1, false, -50, "Dumped -50", 1},
      {"two dishes", 2, 7, false, -100, "Dumped both -100", 0},
      {"a song list and a gift stay", 6, 4, false, 0, "", 2},
      {"after a boost it costs nothing", 3, 0, true, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UntilNoPopUps(level));
    // This state belongs to the process and not to the level, so it outlasts a row; zeroing it
    // gives the rows the same start.
    SGameplayProcessState::Get().mLastLossEffectTime = 0;
    // Set in both directions, so that the boosted row does not make a later one free.
    level->mBoostUsed = c.boosted;
    Hold(server, c.right, c.left, level);
    const SScore before = Score(level);
    const size_t sounds = SoundCount("wasted_item");
    ASSERT_TRUE(TapAndArrive(level, Centre(bin), server));
    EXPECT_EQ(Score(level).head - before.head, c.points);
    EXPECT_EQ(Score(level).panel - before.panel, c.points);
    EXPECT_EQ(server->GetItemCount(), c.heldAfter);
    EXPECT_EQ(SoundCount("wasted_item") - sounds, c.points ? 1u : 0u);
    if (*c.popUp)
      EXPECT_EQ(PopUps(level, c.popUp), 1u);
    else
      EXPECT_TRUE(PopUpTexts(level).empty());
    EXPECT_EQ(level->mDishBin->mClickCount, 0);
  }
  // The planner dumps nothing.
  level->mBoostUsed = false;
  // A dish the server could dump, with the boost flag cleared before it: that it stays in the hand
  // is down to the planner.
  Hold(level->mPlanner.get(), 1, 0, level);
  level->VisitDishBin(level->mPlanner.get());
  EXPECT_EQ(level->mPlanner->GetItemCount(), 1);
}

}  // namespace
