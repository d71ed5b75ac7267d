// The level's rules report to its tutorial and answer to its switches: on
// the sample level in play, a small TutorialSteps machine waits in "start"
// for one event (with a named value where the event names its values) and
// moves to "hit"; each case makes the situation happen and checks the move.
// The gates: what a switch forbids does not happen until it is lifted.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/disasterevent.h"
#include "gameplay/itemtable.h"
#include "gameplay/scoretable.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/weddingcrasher.h"
#include "shell/handheldplatform.h"
#include "visits_fixture.h"

namespace {

using namespace CV52;
using visitstest::VisitsLevel;
using G = TWeddingGuest;

// Drives a live level from outside, partly by calling its rules directly and partly by running Lua
// switch commands, and reads the outcome from the tutorial's state name and the game objects'
// fields. PlayWaitingFor has to come first in a test, since it both starts the level and installs
// the state machine. The parameterised cases then run one setup function each, while the gate
// tests set a switch, give the forbidden thing time to happen, lift the switch and look again. The
// couple's fixture changes the level's data through the constructor text, so the same helpers
// serve both kinds of head table.
class TutorialWiring : public VisitsLevel {
 protected:
  explicit TutorialWiring(const std::string& extra = "") : VisitsLevel(extra) {}
  void TearDown() override {
    // The wait is reached through a static accessor and so outlives the level. It is put back
    // before the base teardown, because a value left by one test would otherwise still hold in the
    // next.
    TScoreTable::TIME_TO_NEXT_REQUEST() = 10000;
    VisitsLevel::TearDown();
  }
  // The level in play with a machine in "start" that moves to "hit" on the
  // event, and "hit" waiting for nothing.
  TGameLevel* PlayWaitingFor(const std::string& condition, const std::string& parameter) {
    TGameLevel* level = Play();
    if (!level) return nullptr;
    // The two arguments are pasted between single quotes, so neither may contain a quote itself.
    // ITEM_DELIVERED with BONUS_GIFT, for example, gives one trigger with condition =
    // 'ITEM_DELIVERED', parameter = 'BONUS_GIFT' and next = 'hit'.
    const std::string steps = "TutorialSteps = { start = { triggers = { { condition = '" + condition +
                              "', parameter = '" + parameter + "', next = 'hit' } } }, hit = {} }";
    if (!RunLua(steps)) return nullptr;
    // The state is entered by hand once the new table is in place. Called before the Lua chunk, it
    // would look up "start" in whatever steps were there before.
    level->mTutorial.ReadNewState(str("start"));
    return level;
  }
  static std::string State(TGameLevel* level) { return level->mTutorial.GetStateName().get_utf8(); }
  static size_t EventsOfType(TGameLevel* level, int type) {
    size_t n = 0;
    // The list may hold null entries, so each is tested before its type is read. The comparison
    // adds 1 or 0 to the count.
    for (const BriselEvent* e : level->mBriselEvents.GetEvents()) n += e && e->type == type;
    return n;
  }

  // The bride upset to bridezilla registers the planner's event at
  // `expected`; her fix removes it.
  void BridezillaComesAndGoes(TGameLevel* level, const TPoint& expected) {
    // The ASSERT macros below need a void function and leave only this helper, not the test that
    // called it. Both callers therefore use it as their last statement.
    TScoreTable& head = level->GetScoreTable();
    head.mHappiness = 0.0f;
    // The pending amount is emptied along with the current one, so that no happiness is left over
    // to be credited while the test waits for the panic.
    head.mPendingHappiness = 0.0f;
    ASSERT_TRUE(TickUntil([&] { return head.mBridePanic; }, 50));
    ASSERT_EQ(EventsOfType(level, TScoreTable::kBridezillaEvent), 1u);
    const BriselEvent* upset = nullptr;
    for (const BriselEvent* e : level->mBriselEvents.GetEvents())
      if (e && e->type == TScoreTable::kBridezillaEvent) upset = e;
    ASSERT_NE(upset, nullptr);
    EXPECT_EQ(upset->position.x, expected.x);
    EXPECT_EQ(upset->position.y, expected.y);
    // Registration on each update instead of once would show here as a count above 1.
    Ticks(3);
    EXPECT_EQ(EventsOfType(level, TScoreTable::kBridezillaEvent), 1u) << "one event while she stays upset";
    // The removal is checked without a tick in between, so it has to happen inside FixBride. The
    // event pointer found above must not be used after this call.
    head.FixBride();
    EXPECT_FALSE(head.mBridePanic);
    EXPECT_EQ(EventsOfType(level, TScoreTable::kBridezillaEvent), 0u);
  }
};

// One row of the event table. The text in what is both the printed form and the source of the
// test's name, so it must stay unique and hold only letters, digits, spaces and apostrophes.
struct SEventCase {
  const char* what;
  const char* condition;
  const char* parameter;
  // Makes the situation happen; false when it could not be set up.
  std::function<bool(TutorialWiring&, TGameLevel*)> act;
};
// GoogleTest finds this overload by the argument's namespace and uses it in failure messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const SEventCase& c, std::ostream* os) { *os << c.what; }

// The rows' lambdas and Wanting are not members of the fixture, so the helpers they call are made
// public here by using-declarations and by two forwarding methods.
class TutorialWiringEvents : public TutorialWiring, public testing::WithParamInterface<SEventCase> {
 public:
  using VisitsLevel::Seat;
  using VisitsLevel::Want;
  using VisitsLevel::Hold;
  using VisitsLevel::Server;
  using VisitsLevel::Item;
  bool TicksUntil(const std::function<bool()>& done, int max) { return TickUntil(done, max); }
  bool Lua(const std::string& text) { return RunLua(text); }
};

// A seated guest of the first table, of `type`, wanting `need`.
TWeddingGuest* Wanting(TutorialWiringEvents& t, TGameLevel* level, int type, int need) {
  const std::vector<TWeddingGuest*> seated = t.Seat(level, 1);
  // Nobody seated gives null, which each caller turns into a false result, so the case fails as a
  // setup problem and not as a missing event.
  if (seated.empty()) return nullptr;
  TWeddingGuest* guest = seated.front();
  // The type is overwritten on a guest already in play, and before the need is given, so the need
  // is set on a guest of the wanted type.
  guest->mGuestType = type;
  TutorialWiringEvents::Want(level, guest, need);
  return guest;
}

const SEventCase kEventCases[] = {
    {"a dinner served", "ITEM_DELIVERED", "BONUS_DINNER",
     [](TutorialWiring& tw, TGameLevel* level) {
       // The downcast holds because the one place that calls these functions is the TEST_P body,
       // which passes a TutorialWiringEvents as *this. Calling a row from another fixture would be
       // undefined behaviour.
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       TWeddingGuest* guest = Wanting(t, level, 0, G::kNeedDinner);
       if (!guest) return false;
       TWeddingWaitress* server = t.Server(level);
       // The second argument fills the right hand and the third the left, with 0 for an empty
       // hand. The dinner starts in the right hand, and finding that hand empty after the visit
       // shows it was handed over.
       t.Hold(server, TGameLevel::kItemDinner, 0, level);
       level->VisitGuest(guest, server);
       return !server->mRightItem;
     }},
    {"a gift taken", "ITEM_PICKEDUP", "BONUS_GIFT",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       TWeddingGuest* guest = Wanting(t, level, 0, G::kNeedGift);
       if (!guest) return false;
       TWeddingWaitress* server = t.Server(level);
       // Both hands are emptied first, so the gift has room and whatever the right hand holds
       // afterwards came from this visit.
       t.Hold(server, 0, 0, level);
       level->VisitGuest(guest, server);
       return server->mRightItem && server->mRightItem->mObjectType == TGameLevel::kItemGift;
     }},
    {"a song request taken", "ITEM_PICKEDUP", "BONUS_MUSIC",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       TWeddingGuest* guest = Wanting(t, level, 0, G::kNeedMusic);
       if (!guest) return false;
       TWeddingWaitress* server = t.Server(level);
       t.Hold(server, 0, 0, level);
       level->VisitGuest(guest, server);
       return server->mRightItem && server->mRightItem->mObjectType == TGameLevel::kItemSongList;
     }},
    {"a gift at the head table", "ITEM_DELIVERED", "BONUS_GIFT",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       TWeddingWaitress* server = t.Server(level);
       // Here the gift is in the left hand, so it is the left hand that must be empty once the
       // delivery is done.
       t.Hold(server, 0, TGameLevel::kItemGift, level);
       level->DeliverGifts(server, TPoint(100, 100));
       return !server->mLeftItem;
     }},
    {"champagne for the guests", "MOOD_BOOST", "",
     [](TutorialWiring&, TGameLevel* level) {
       level->MoodBoost();
       return true;
     }},
    {"the cake table righted", "BRISEL_EVENT_SOLVED", "CAKE_TIPPING",
     [](TutorialWiring&, TGameLevel* level) {
       if (!level->mCakeTable) return false;
       level->FixCakeTable();
       return true;
     }},
    {"a coffee brought", "BRISEL_EVENT_SOLVED", "UNCLE_DRUNK",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       TWeddingGuest* guest = Wanting(t, level, 15, G::kNeedCoffee);
       if (!guest) return false;
       level->ResolveEvent(guest, level->mPlanner.get());
       return true;
     }},
    {"a tissue brought", "BRISEL_EVENT_SOLVED", "AUNT_CRYING",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       TWeddingGuest* guest = Wanting(t, level, 16, G::kNeedTissue);
       if (!guest) return false;
       level->ResolveEvent(guest, level->mPlanner.get());
       return true;
     }},
    // The leader's 6 has no name and passes any parameter; naming the
    // uncle's keeps a wrong 0 (the aunt's) from passing.
    {"the rowdy leader calmed", "BRISEL_EVENT_SOLVED", "UNCLE_DRUNK",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       TWeddingGuest* guest = Wanting(t, level, 6, G::kNeedRowdy);
       if (!guest) return false;
       // The need alone does not make the guest rowdy in this setup; the flag is set by hand as
       // well before the planner resolves the event.
       guest->mRowdy = true;
       level->ResolveEvent(guest, level->mPlanner.get());
       return true;
     }},
    {"the tutorial's disaster", "BRISEL_EVENT_STARTED", "DISASTER",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       if (!level->mDisasterEvent || !t.Lua("StartDisasterEvent()")) return false;
       // The Lua call only asks for the disaster. The row succeeds when the event object has a
       // parent, which may take some ticks, and the pointer is tested again on each one.
       return t.TicksUntil([&] { return level->mDisasterEvent && level->mDisasterEvent->mParent; }, 20);
     }},
    {"the planner sent to the disaster", "BRISEL_EVENT_STARTED", "BRISEL_ON_HER_WAY",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       if (!level->mDisasterEvent) return false;
       level->StartDisasterEvent();
       // The tap below needs a registered event to land on, so the case waits until event 1000 is
       // active before it touches the middle of the disaster's sprite.
       if (!t.TicksUntil([&] { return level->mBriselEvents.IsBriselEventActive(1000); }, 20)) return false;
       TRect r;
       level->mDisasterEvent->GetSpriteRect(&r, -1);
       return level->OnEventTouchDown(visitstest::Centre(r));
     }},
    {"the speaker unplugged", "BRISEL_EVENT_SOLVED", "SPEAKER_UNPLUGGED",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       // The chance is raised to 100 and the boost marked as unused, so the outcome does not hang
       // on a random draw or on an earlier boost.
       level->mSpeakerChance = 100;
       level->mBoostUsed = false;
       level->BlowSpeaker();
       if (!t.TicksUntil([&] { return level->mBriselEvents.IsBriselEventActive(1003); }, 20)) return false;
       const BriselEvent* fire = nullptr;
       for (const BriselEvent* e : level->mBriselEvents.GetEvents())
         if (e && e->type == 1003) fire = e;
       // The event may exist without a bubble, so both pointers are checked. The tap then goes 20
       // units in from the bubble's top left corner, which is where this case expects the touch to
       // be taken.
       if (!fire || !fire->alertBubble) return false;
       TRect bubble;
       fire->alertBubble->GetSpriteRect(&bubble, -1);
       return level->OnEventTouchDown(TPoint(bubble.left + TUnit(20), bubble.top + TUnit(20)));
     }},
    {"the lovesick pair offered", "REQUEST_DESIRE", "WANT_MATCH",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       // Two seats apart: never offered as neighbours.
       const std::vector<TWeddingGuest*> seated = t.Seat(level, 3);
       if (seated.size() < 3) return false;
       // Guests whose need lies between appetizer and cake are moved to a gift first, so they
       // cannot be picked as the pair. The loop covers the seated three as well, so seats 0 and 2
       // must get their dinner need after it; done the other way round, they would be reset too.
       for (TWeddingGuest* g : level->mGuests)
         if (g && g->GetCurrentNeed() >= G::kNeedAppetizer && g->GetCurrentNeed() <= G::kNeedCake)
           g->SetCurrentNeed(G::kNeedGift);
       seated[0]->mGuestType = 2;
       seated[2]->mGuestType = 11;
       for (TWeddingGuest* g : {seated[0], seated[2]}) g->SetCurrentNeed(G::kNeedDinner);
       seated[1]->SetCurrentNeed(G::kNeedGift);
       level->PrepareLovesickGame();
       // Seat 2, given type 11, must come out as the man and seat 0, given type 2, as the woman. A
       // swapped pair fails the setup even if the event was sent.
       return level->mTutorial.GetLovesickMan() == seated[2] && level->mTutorial.GetLovesickWoman() == seated[0];
     }},
    {"the lovesick pair seated together", "BRISEL_EVENT_SOLVED", "LOVESICK_PAIR",
     [](TutorialWiring& tw, TGameLevel* level) {
       auto& t = static_cast<TutorialWiringEvents&>(tw);
       const std::vector<TWeddingGuest*> seated = t.Seat(level, 2);
       if (seated.size() < 2) return false;
       // The pair is written straight into the level, skipping the offer. CheckLoveMatch is then
       // asked about one of them, and a cleared first pointer shows that the match was accepted.
       level->mLoveGuest1 = seated[0];
       level->mLoveGuest2 = seated[1];
       level->CheckLoveMatch(seated[0]);
       return level->mLoveGuest1 == nullptr;
     }},
};

TEST_P(TutorialWiringEvents, TheSituationMovesTheTutorialOn) {
  const SEventCase& c = GetParam();
  TGameLevel* level = PlayWaitingFor(c.condition, c.parameter);
  ASSERT_NE(level, nullptr);
  // Checked just before the situation is made, so that a machine that had already moved on cannot
  // pass as a reaction to it.
  ASSERT_EQ(State(level), "start");
  ASSERT_TRUE(c.act(*this, level)) << "the situation did not come about";
  EXPECT_TRUE(TickUntil([&] { return State(level) == "hit"; }, 5)) << "still in " << State(level);
}

INSTANTIATE_TEST_SUITE_P(Situations, TutorialWiringEvents, testing::ValuesIn(kEventCases),
                         [](const testing::TestParamInfo<SEventCase>& info) {
                           // Test names may not hold spaces or apostrophes, so both are dropped
                           // and the next letter is raised: "the tutorial's disaster" becomes
                           // TheTutorialSDisaster.
                           std::string name;
                           bool up = true;
                           for (const char* p = info.param.what; *p; ++p) {
                             if (*p == ' ' || *p == '\'') {
                               up = true;
                               continue;
                             }
                             // The cast to unsigned char is needed because toupper is undefined
                             // for negative values, which a plain char can hold.
                             name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
                             up = false;
                           }
                           return name;
                         });

// ---------------------------------------------------------------- the gates

TEST_F(TutorialWiring, APausedCookCooksNothingUntilLifted) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  // The orders the level opens with are made due and cooked off before the pause, so the queue
  // later holds just the one order added here and its size of 1 means something.
  for (auto& item : level->mQueue) item.mTimeLeft = 0;
  ASSERT_TRUE(TickUntil([&] { return level->mQueue.empty(); }, 20)) << "the opening orders cook";
  TFoodItem& main = *level->mItemTable->mFoodItems[kCourseDinner];
  const int ready = main.mPlatesReady;
  ASSERT_TRUE(RunLua("PauseCook()"));
  level->AddQueueItem(kCourseDinner);
  level->mQueue.front().mTimeLeft = 0;
  Ticks(20);
  EXPECT_EQ(level->mQueue.size(), 1u);
  EXPECT_EQ(main.mPlatesReady, ready);
  ASSERT_TRUE(RunLua("UnpauseCook()"));
  EXPECT_TRUE(TickUntil([&] { return level->mQueue.empty(); }, 5));
  // The finished plate raises the count by one but not past the limit: with the stack already at
  // mPlatesAllowed, the order leaves the queue and the count stays as it was.
  EXPECT_EQ(main.mPlatesReady, std::min(ready + 1, main.mPlatesAllowed));
}

TEST_F(TutorialWiring, TheCounterHandsOutOnlyWhatTheServerMayPickUp) {
  TGameLevel* level = PlayWaitingFor("ITEM_PICKEDUP", "BONUS_DINNER");
  ASSERT_NE(level, nullptr);
  for (auto& item : level->mQueue) item.mTimeLeft = 0;
  ASSERT_TRUE(TickUntil([&] { return level->mQueue.empty(); }, 20));
  TItemTable& counter = *level->mItemTable;
  TFoodItem& main = *counter.mFoodItems[kCourseDinner];
  ASSERT_GE(main.mPlatesReady, 1);
  TRect r;
  counter.GetObstacleRect(kCourseDinner, &r);
  const TPoint stack = visitstest::Centre(r);

  // A tap on a stack the tutorial forbids is not taken.
  ASSERT_TRUE(RunLua("RestrictServerPickUpToCakeOnly()"));
  // OnMouseDown returns 0 for a tap it does not take and 1 for one it does. A taken tap also
  // claims a plate, so the claim count is checked beside the result.
  EXPECT_EQ(counter.OnMouseDown(stack), 0);
  EXPECT_EQ(main.mClaimed, 0);
  ASSERT_TRUE(RunLua("ServerCanPickUpAnything()"));
  // The claim made here is left open on purpose: it is what the forbidden visit below has to give
  // back, taking mClaimed from 1 to 0.
  ASSERT_EQ(counter.OnMouseDown(stack), 1);
  ASSERT_EQ(main.mClaimed, 1);

  // The server arrives while dinners are forbidden: no plate, the claim
  // goes back.
  TWeddingWaitress* server = Server(level);
  // With empty hands, a plate that is not handed out can be put down to the restriction and not to
  // a lack of room.
  Hold(server, 0, 0, level);
  ASSERT_TRUE(RunLua("RestrictServerPickUpToGiftsOnly()"));
  // A shared pointer is kept so the marker stays alive through the visit, even if the slot lets go
  // of its own.
  const std::shared_ptr<TRequestItem> marker = main.mSlots[0].mRequestItem;
  level->VisitRequestItem(marker.get(), server);
  EXPECT_EQ(server->mRightItem, nullptr);
  EXPECT_EQ(main.mClaimed, 0);
  EXPECT_EQ(State(level), "start");

  // Allowed: the plate is taken and the tutorial hears of it.
  ASSERT_TRUE(RunLua("RestrictServerPickUpToDinnersOnly()"));
  // The earlier claim was returned, so a new tap has to claim a plate before the server visits
  // again.
  ASSERT_EQ(counter.OnMouseDown(stack), 1);
  level->VisitRequestItem(main.mSlots[0].mRequestItem.get(), server);
  ASSERT_NE(server->mRightItem, nullptr);
  EXPECT_EQ(server->mRightItem->mObjectType, TGameLevel::kItemDinner);
  EXPECT_EQ(State(level), "hit");
}

TEST_F(TutorialWiring, APausedPickUpLeavesTheGuestsGiftUntilLifted) {
  TGameLevel* level = PlayWaitingFor("ITEM_PICKEDUP", "BONUS_GIFT");
  ASSERT_NE(level, nullptr);
  const std::vector<TWeddingGuest*> seated = Seat(level, 1);
  ASSERT_EQ(seated.size(), 1u);
  TWeddingGuest* guest = seated.front();
  Want(level, guest, G::kNeedGift);
  TWeddingWaitress* server = Server(level);
  Hold(server, 0, 0, level);
  struct SStep {
    const char* lua;
    bool taken;
  };
  // The steps build on one another and must keep their order. The second lifts the first's
  // restriction before it pauses, so its refusal comes from the pause alone, and the third then
  // needs nothing but the unpause.
  const SStep steps[] = {
      {"RestrictServerPickUpToAppetizersOnly()", false},
      {"ServerCanPickUpAnything() PauseServerPickup()", false},
      {"UnpauseServerPickup()", true},
  };
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.lua);
    ASSERT_TRUE(RunLua(step.lua));
    level->VisitGuest(guest, server);
    EXPECT_EQ(server->mRightItem != nullptr, step.taken);
    EXPECT_EQ(guest->mCurIcon && guest->mCurIcon->mVisible, !step.taken) << "the gift stays with the guest";
    EXPECT_EQ(State(level), step.taken ? "hit" : "start");
  }
}

TEST_F(TutorialWiring, AnExpiredCoffeeRequestLeavesTheTablesCountOnlyOnATutorialLevel) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  const std::vector<TWeddingGuest*> seated = Seat(level, 1);
  ASSERT_EQ(seated.size(), 1u);
  TWeddingGuest* guest = seated.front();
  TWeddingTable* table = guest->GetCurrentTable();
  ASSERT_NE(table, nullptr);
  struct SCase {
    bool tutorial;
    int need;
    int coffeeAfter;
    int tissueAfter;
  };
  // Both counts start at 1. An expired coffee takes its count to 0 on an ordinary level but leaves
  // it at 1 on a tutorial level; an expired tissue takes its own count to 0 on both.
  const SCase cases[] = {
      {false, G::kNeedCoffee, 0, 1},
      {true, G::kNeedCoffee, 1, 1},
      {false, G::kNeedTissue, 1, 0},
      {true, G::kNeedTissue, 1, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.tutorial ? "tutorial, need " : "no tutorial, need ") + std::to_string(c.need));
    level->mTutorialLevel = c.tutorial;
    // All cases share one table and one guest, so the counts are set again each round; otherwise a
    // count lowered by one case would carry into the next.
    table->mOpenCoffeeRequests = 1;
    table->mOpenTissueRequests = 1;
    Want(level, guest, c.need);
    level->AddItem(guest, G::kCodeRequestExpired, true);
    EXPECT_EQ(table->mOpenCoffeeRequests, c.coffeeAfter);
    EXPECT_EQ(table->mOpenTissueRequests, c.tissueAfter);
  }
  // The last case leaves the flag true, so it is put back before the level is torn down.
  level->mTutorialLevel = false;
}

TEST_F(TutorialWiring, PausedRequestsHoldADueRequestAndItsEventButNotTheMood) {
  TGameLevel* level = PlayWaitingFor("REQUEST_DESIRE", "");
  ASSERT_NE(level, nullptr);
  const std::vector<TWeddingGuest*> seated = Seat(level, 1);
  ASSERT_EQ(seated.size(), 1u);
  TWeddingGuest* guest = seated.front();
  ASSERT_TRUE(guest->IsOnSeat());
  ASSERT_TRUE(RunLua("PauseRequests()"));
  // Its next need is due now.
  guest->RemoveIcon();
  // The current need is made different from the next one. If the request began in spite of the
  // pause, the need would change from gift to appetizer and the comparison below would catch it.
  guest->SetCurrentNeed(G::kNeedGift);
  guest->mNextNeed = G::kNeedAppetizer;
  guest->SetCurrentAction(G::kActionIdle);
  guest->mNeedTimer = 0;
  guest->PlayStateInfinite(G::kStateIdle);
  const int need = guest->GetCurrentNeed();
  // Out of patience: the mood turns to anger while the request waits.
  guest->mPatience = 0;
  Ticks(25);
  EXPECT_EQ(State(level), "start") << "no event";
  EXPECT_EQ(guest->GetCurrentNeed(), need) << "no request";
  EXPECT_EQ(guest->GetCurrentAction(), G::kActionIdle);
  EXPECT_TRUE(guest->mCurIcon == nullptr || !guest->mCurIcon->mVisible);
  // The angry state proves the guest was still being updated during those ticks, so the missing
  // request is due to the switch and not to a guest standing still.
  EXPECT_EQ(guest->mCurState, G::kStateAngry) << "the mood still runs";
  ASSERT_TRUE(RunLua("UnpauseRequests()"));
  EXPECT_TRUE(TickUntil([&] { return State(level) == "hit"; }, 5));
  EXPECT_NE(guest->GetCurrentAction(), G::kActionIdle);
}

TEST_F(TutorialWiring, PausedSeatingGivesAStandingGuestNoCodeButItsMoodRuns) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  TWeddingGuest* waiting = level->mWaitingSlots[0];
  ASSERT_NE(waiting, nullptr);
  ASSERT_FALSE(waiting->IsOnSeat());
  TScoreTable& head = level->GetScoreTable();
  // A known score makes the penalty readable: 1000 while seating is paused, then 950 once the
  // patience runs out, a loss of 50.
  head.SetScore(1000);
  ASSERT_TRUE(RunLua("PauseSeating()"));
  // One millisecond of patience left: the next update runs it out.
  waiting->mPatience = 1;
  Ticks(25);
  EXPECT_EQ(waiting->mPatience, 1);
  EXPECT_EQ(head.GetScore(), 1000) << "no penalty";
  EXPECT_EQ(waiting->mCurState, G::kStateImpatient) << "the mood still runs";
  EXPECT_EQ(level->mWaitingSlots[0], waiting);
  ASSERT_TRUE(RunLua("UnpauseSeating()"));
  EXPECT_TRUE(TickUntil([&] { return head.GetScore() == 950; }, 5));
  EXPECT_EQ(waiting->mPatience, 0);
}

// The window sound starts with each box, a delayed one at the call.
TEST_F(TutorialWiring, TheWindowSoundPlaysOnEachTextBox) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  // Sounds are compared with this count and not with zero, because the level may have played some
  // while starting.
  const size_t before = SoundCount("tutorial_window");
  ASSERT_TRUE(RunLua("TextBox(10, 10, 'tipText', 0)"));
  EXPECT_EQ(SoundCount("tutorial_window"), before + 1);
  // Two boxes in one chunk add two sounds, which with the earlier one makes three. The delayed box
  // also hides the one shown just before it, so nothing is visible right after the call.
  ASSERT_TRUE(RunLua("TextBox(10, 10, 'tipText', 0) TextBoxWithDelay(10, 10, 'tipText', 4000, 1000)"));
  EXPECT_EQ(SoundCount("tutorial_window"), before + 3);
  EXPECT_FALSE(level->mTutorial.GetTextBox()->mVisible);
  // Shown after the delay, without another sound.
  EXPECT_TRUE(TickUntil([&] { return level->mTutorial.GetTextBox()->mVisible; }, 60));
  EXPECT_EQ(SoundCount("tutorial_window"), before + 3);
}

TEST_F(TutorialWiring, TheGiftHighlightShowsOnAWaitingGuestOnceAsked) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  const std::vector<TWeddingGuest*> seated = Seat(level, 1);
  ASSERT_EQ(seated.size(), 1u);
  TWeddingGuest* guest = seated.front();
  ASSERT_NE(guest->mGiftGlow, nullptr);
  Want(level, guest, G::kNeedGift);
  // A few ticks pass with the gift already wanted, which gives a highlight nobody asked for the
  // chance to show up.
  Ticks(5);
  EXPECT_FALSE(guest->mGiftGlow->mVisible);
  EXPECT_FALSE(guest->mGiftGlowShown);
  ASSERT_TRUE(RunLua("SetShowGiftBoxHighlight(true)"));
  EXPECT_TRUE(TickUntil([&] { return guest->mGiftGlow->mVisible; }, 5));
  EXPECT_TRUE(guest->mGiftGlowShown);
}

// A crasher waiting to be thrown out loses patience only while the
// tutorial lets guests lose it.
TEST_F(TutorialWiring, PausedPatienceHoldsACrashersToo) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  auto crasher = TWeddingCrasher::Create(507);
  // This crasher is not put among the level's guests, so the level is set by hand. Only the direct
  // UpdateGuest calls age it, which makes the sums exact: 2500 stays 2500 while paused, then 2500
  // - 100 = 2400.
  crasher->mLevel = level;
  crasher->mMaxPatience = 3000;
  crasher->mPatience = 2500;
  crasher->SetCurrentAction(G::kActionWaiting);
  ASSERT_TRUE(RunLua("PauseGuestTolerance()"));
  EXPECT_EQ(crasher->UpdateGuest(100), G::kCodeNothing);
  EXPECT_EQ(crasher->mPatience, 2500);
  ASSERT_TRUE(RunLua("UnpauseGuestTolerance()"));
  EXPECT_EQ(crasher->UpdateGuest(100), G::kCodeNothing);
  EXPECT_EQ(crasher->mPatience, 2400);
}

// ---------------------------------------------------------------- the couple

// The sample with a table marked as the couple's and their drink requests
// coming quickly.
class TutorialCoupleAsGuests : public TutorialWiring {
 protected:
  // The text is Lua that alters the level's data. The insert keeps the sample's own tables, while
  // coupleData is replaced as a whole. Music is 0 and the drink percentage 100, so the request the
  // tests wait for does not depend on a draw.
  TutorialCoupleAsGuests()
      : TutorialWiring(
            "table.insert(gameObject.availableTables, { tableID = 3, numChairs = 4, x = 520, y = 120, "
            "tableImage = \"tables/table_red\", markImage = \"tables/mark_red\", color = \"Blue\", bridalTable = 1 })\n"
            "gameObject.coupleData = { requestWine = 1, percentRequestDrink = 100, requestMusic = 0, "
            "requestTolerance = 9000, timeToNextRequest = 400 }") {}
};

TEST_F(TutorialCoupleAsGuests, PausedCoupleRequestsNeitherStartNorEndUntilLifted) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  ASSERT_TRUE(head.HasChairsForGuests());
  ASSERT_TRUE(RunLua("PauseCoupleRequest()"));
  // Five times the wait between requests.
  Ticks(100);
  // The mood is asserted first: a couple that was not happy might make no request for that reason,
  // and the check on the requester would then prove nothing about the pause.
  ASSERT_EQ(head.mMood, TScoreTable::kMoodHappy);
  EXPECT_EQ(head.mRequester, nullptr);
  ASSERT_TRUE(RunLua("UnpauseCoupleRequest()"));
  ASSERT_TRUE(TickUntil([&] { return head.mRequester != nullptr; }, 1500)) << "no request once lifted";

  // Upset while paused: the open request stays until the pause is lifted.
  ASSERT_TRUE(RunLua("PauseCoupleRequest()"));
  // The drop in happiness reaches the mood over time, so the test waits for it. That the mood gets
  // there at all shows the pause holds requests only.
  head.BoostHappiness(-400);
  ASSERT_TRUE(TickUntil([&] { return head.mMood == TScoreTable::kMoodMad; }, 1000));
  // The same five ticks are allowed here as after the pause is lifted, so the request is seen to
  // outlast a span in which it would otherwise have ended.
  Ticks(5);
  EXPECT_NE(head.mRequester, nullptr);
  ASSERT_TRUE(RunLua("UnpauseCoupleRequest()"));
  EXPECT_TRUE(TickUntil([&] { return head.mRequester == nullptr; }, 5));
}

TEST_F(TutorialCoupleAsGuests, TheTutorialStartsTheCouplesRequest) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  // A request started by name goes through although the couple's own requests are paused, and it
  // is there as soon as the chunk returns, with no tick in between.
  ASSERT_TRUE(RunLua("PauseCoupleRequest() StartCoupleRequest(1, 6)"));
  ASSERT_NE(head.mRequester, nullptr);
  EXPECT_EQ(head.mRequester, head.mGroom);
  EXPECT_EQ(head.GetNeedOfCouple(), G::kNeedDrink);
}

TEST_F(TutorialCoupleAsGuests, AnUpsetBrideAtHerTableRegistersThePlannersEventUntilFixed) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->GetScoreTable().HasChairsForGuests());
  // For a couple seated at a guest table the expected place follows that table's x, with y at 0.
  // The test below, with no such table, expects a fixed x of 620 plus the device's padding.
  const TPoint table = level->GetScoreTable().GetSpritePos();
  BridezillaComesAndGoes(level, TPoint(table.x, TUnit(0)));
}

TEST_F(TutorialWiring, AnUpsetBrideAtTheHeadTableRegistersThePlannersEventUntilFixed) {
  TGameLevel* level = PlayWaitingFor("", "");
  ASSERT_NE(level, nullptr);
  // The opposite of the couple fixture's precondition: it makes sure the sample level really takes
  // the head table's branch before its position is checked.
  ASSERT_FALSE(level->GetScoreTable().HasChairsForGuests());
  BridezillaComesAndGoes(level, TPoint(TUnit(620) + THandheldPlatform::GetDevicePaddingX(), TUnit(0)));
}

}  // namespace
