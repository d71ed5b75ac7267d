// The tutorial manager on the engine as the game runs it, without a level:
// its state machine over a TutorialSteps table run into the window script,
// the matching of event values by name, the Lua globals and the switches
// and tests they set, the text box's timer, the arrows and the hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/platform.h"
#include "core/stringtable.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "support/window_system_fixture.h"

using namespace CV52;

namespace {

// Builds a tutorial manager from a Lua table and lets the tests drive it from two sides: Lua
// globals called through the script, and events or time steps sent to the manager directly. The
// globals act on the manager made last, so a test that makes a second one has to finish its script
// calls for the first beforehand.
class TutorialManagerTest : public jxtest::WindowScriptFixture {
 protected:
  // Runs the steps into the script and makes a manager over them.
  std::unique_ptr<TTutorialManager> Make(const std::string& steps) {
    // Clears the table and the log, so a second Make in one test inherits neither steps nor
    // entries from the first; with empty steps no table is left at all.
    Lua("TutorialSteps = nil gTestLog = {}");
    if (!steps.empty()) Lua(steps);
    auto manager = std::make_unique<TTutorialManager>();
    // The steps must be in the script by now: Initialize reads the table and runs the start
    // state's action, so "start" is in the log before Make returns.
    manager->Initialize(nullptr);
    return manager;
  }
  static std::string State(const TTutorialManager& m) { return m.GetStateName().get_utf8(); }
  // Arrows and the text box are shifted by the whole device padding, the hand by half of it, so
  // expected positions are built from these rather than written as fixed numbers.
  static int PadX() { return THandheldPlatform::GetDevicePaddingX(); }
  // Comparing points as text makes a failed check print both coordinates.
  static std::string P(const TPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  static int PadY() { return THandheldPlatform::GetDevicePaddingY(); }
};

// Each state's action notes its name, so the log is the path taken.
constexpr const char* kMachine = R"(
local function Enter(name) return function() table.insert(gTestLog, name) end end
TutorialSteps = {
  start = { action = Enter('start'), triggers = {
    { condition = 'GUEST_CLICKED', parameter = 'X', next = 'clickedX' },
    { condition = 'GUEST_CLICKED', parameter = '', next = 'clickedAny' },
    { condition = 'REQUEST_DESIRE', parameter = 'WANT_RESIT', next = 'resit' },
    { condition = 'REQUEST_DESIRE', parameter = 'WANT_SIT', next = 'sit' },
    { condition = 'ITEM_DELIVERED', parameter = 'BONUS_DINNER', next = 'dinner' },
    { condition = 'ITEM_DELIVERED', parameter = 'BONUS_GIFT', next = 'gift' },
    { condition = 'WAITRESS_SELECTED', parameter = 'PLANNER', next = 'planner' },
    { condition = 'BRISEL_EVENT_SOLVED', parameter = 'LOVESICK_PAIR', next = 'pair' },
    { condition = 'MOOD_BOOST', parameter = 'ANYTHING', next = 'boost' },
    { condition = 'FAVOR_LOCATED', next = 'nowhere' },
  } },
  clickedX = { action = Enter('clickedX') }, clickedAny = { action = Enter('clickedAny') },
  resit = { action = Enter('resit') }, sit = { action = Enter('sit') },
  dinner = { action = Enter('dinner') }, gift = { action = Enter('gift') },
  planner = { action = Enter('planner') }, pair = { action = Enter('pair') },
  boost = { action = Enter('boost') },
}
)";

// Events with two triggers show the order: the machine walks the list from the top and takes the
// first trigger whose event and parameter both pass.
TEST_F(TutorialManagerTest, TheFirstMatchingTriggerOfTheStateIsTaken) {
  struct Case {
    const char* event;
    int value;
    const char* state;  // "start": nothing fired
  };
  // REQUEST_DESIRE shows the three outcomes. 0 is named WANT_SIT, so it skips the resit trigger
  // above and reaches sit; 10 is unnamed and stops at the first, resit; 3 has a name that neither
  // trigger carries, so the state stays start.
  const Case cases[] = {
      // No named values: the parameter is not looked at.
      {"GUEST_CLICKED", 0, "clickedX"},
      {"MOOD_BOOST", 3, "boost"},
      // 7 has two names; either passes.
      {"REQUEST_DESIRE", 7, "resit"},
      // 10 has no name: any trigger of the event passes.
      {"REQUEST_DESIRE", 10, "resit"},
      {"REQUEST_DESIRE", 0, "sit"},
      {"REQUEST_DESIRE", 3, "start"},
      // 5 has no name among the deliveries; 4 is only a gift.
      {"ITEM_DELIVERED", 5, "dinner"},
      {"ITEM_DELIVERED", 4, "gift"},
      {"ITEM_DELIVERED", 1, "start"},
      {"WAITRESS_SELECTED", 0, "start"},
      {"WAITRESS_SELECTED", 1, "planner"},
      {"BRISEL_EVENT_SOLVED", 5, "pair"},
      {"BRISEL_EVENT_SOLVED", 4, "start"},
      // Names compare case-sensitively.
      {"guest_clicked", 0, "start"},
      {"ITEM_CREATED", 4, "start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.value));
    // A new manager for each case, because a fired trigger replaces the state and its trigger
    // list; the log starts over with it.
    auto m = Make(kMachine);
    EXPECT_EQ(Log(), "start");
    m->NotifyOfEvent(str(c.event), c.value);
    EXPECT_EQ(State(*m), c.state);
    if (std::string(c.state) != "start") {
      // The new state's action has run exactly once, after the one of start.
      EXPECT_EQ(Log(), std::string("start|") + c.state);
    }
  }
}

// Checks the name lookup alone, without a state machine: ParametersMatch is static and needs no
// manager.
TEST_F(TutorialManagerTest, ValueNamesFollowTheirTables) {
  struct Case {
    const char* event;
    const char* parameter;
    int value;
    bool match;
  };
  // A false row proves that the value has a name under that event, since an unnamed one would
  // pass. The tables differ by event: 5 is refused as BONUS_GIFT for ITEM_PICKEDUP but passes for
  // ITEM_DELIVERED, where it has no name. IS_SEATED names no values, so its parameter is ignored.
  const Case cases[] = {
      {"REQUEST_DESIRE", "WANT_MATCH", 7, true},   {"REQUEST_DESIRE", "WANT_RESIT", 7, true},
      {"REQUEST_DESIRE", "WANT_DANCE", 11, true},  {"REQUEST_DESIRE", "WANT_COFFEE", 8, false},
      {"REQUEST_DESIRE", "anything", 10, true},    {"REQUEST_DESIRE", "anything", 12, true},
      {"ITEM_CREATED", "BONUS_SIT", 0, true},      {"ITEM_PICKEDUP", "BONUS_DANCE", 8, true},
      {"ITEM_PICKEDUP", "BONUS_GIFT", 5, false},   {"ITEM_DELIVERED", "BONUS_MATCH", 5, true},
      {"ITEM_DELIVERED", "BONUS_DRINK", 7, true},  {"ITEM_DELIVERED", "BONUS_SIT", 0, true},
      {"BRISEL_EVENT_STARTED", "BRISEL_ON_HER_WAY", -1, true},
      {"BRISEL_EVENT_STARTED", "DISASTER", 2, false},
      {"BRISEL_EVENT_SOLVED", "anything", 6, true}, {"IS_SEATED", "X", 3, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TTutorialManager::ParametersMatch(str(c.event), str(c.parameter), c.value), c.match)
        << c.event << " " << c.parameter << " " << c.value;
}

TEST_F(TutorialManagerTest, TheMachineEndsInertOrOnANextThatNamesNoState) {
  auto m = Make(kMachine);
  // One for each entry of the start state in kMachine, including the last, which has no parameter.
  ASSERT_EQ(m->GetTriggers().size(), 10u);
  m->NotifyOfEvent(str("FAVOR_LOCATED"), 0);
  // The state name changes even though the table has no such entry; there is then no action to run
  // and no trigger to leave by.
  EXPECT_EQ(State(*m), "nowhere");
  EXPECT_TRUE(m->GetTriggers().empty());
  // This event would have fired in start, so an unchanged state shows that the old triggers are
  // gone.
  m->NotifyOfEvent(str("GUEST_CLICKED"), 0);
  EXPECT_EQ(State(*m), "nowhere");
  EXPECT_EQ(Log(), "start");

  // No table at all: nothing runs, nothing fires, every switch is plain.
  auto inert = Make("");
  EXPECT_TRUE(inert->GetTriggers().empty());
  inert->NotifyOfEvent(str("GUEST_CLICKED"), 0);
  // Time must also pass harmlessly when there are no steps, no text box running and no pause
  // pending.
  inert->UpdateTime(5000);
  EXPECT_FALSE(inert->IsSeatingPaused() || inert->IsRequestingPaused() || inert->IsWaitressPaused());
  EXPECT_TRUE(inert->IsTouchDownEnabled());
  EXPECT_TRUE(inert->IsSeatNumberOkay(3, 2));
  EXPECT_TRUE(inert->IsItemTypeOkayForServerToPickup(4));
}

// A wrongly typed field does not discard its trigger: the number 5 given as a parameter reads as
// an empty string, and a missing next does too. An action that is not a function is passed over.
TEST_F(TutorialManagerTest, TriggerFieldsReadLeniently) {
  auto m = Make(R"(
TutorialSteps = { start = { action = 'not a function', triggers = {
  { condition = 'A', parameter = 5, next = 'b' },
  { condition = 'A' },
  'not a table',
  { condition = 'C', next = 'c' },
} } }
)");
  const auto& triggers = m->GetTriggers();
  // The entry that is not a table ends the list, so the trigger for 'C' behind it is not read: two
  // remain of the four entries.
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_STREQ(triggers.front().condition.get_utf8(), "A");
  EXPECT_STREQ(triggers.front().parameter.get_utf8(), "");
  EXPECT_STREQ(triggers.front().next.get_utf8(), "b");
  EXPECT_STREQ(triggers.back().parameter.get_utf8(), "");
  EXPECT_STREQ(triggers.back().next.get_utf8(), "");
}

// An error in an action is contained: what the action did before it remains, and the state's
// triggers are in place, so the tutorial can still move on.
TEST_F(TutorialManagerTest, AFailingActionIsLoggedAndTheStateStays) {
  // Has to exist before the event is sent, or the error's lines would not be captured.
  TDbgCapture log;
  auto m = Make(R"(
TutorialSteps = {
  start = { triggers = { { condition = 'GO', next = 'broken' } } },
  broken = { action = function() PauseSeating() error('boom') end,
             triggers = { { condition = 'ON', next = 'after' } } },
  after = { action = function() table.insert(gTestLog, 'after') end },
}
)");
  m->NotifyOfEvent(str("GO"), 0);
  EXPECT_EQ(State(*m), "broken");
  // PauseSeating ran before the error, and its effect is not rolled back.
  EXPECT_TRUE(m->IsSeatingPaused());
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_TRUE(log.Contains("]:4: boom")) << "the chunk and the line of the error";
  EXPECT_TRUE(log.Contains("traceback"));
  EXPECT_TRUE(log.Contains("broken"));
  ASSERT_EQ(m->GetTriggers().size(), 1u);
  m->NotifyOfEvent(str("ON"), 0);
  // Neither start nor broken writes to the log here, so the entry can only come from the step
  // taken after the error.
  EXPECT_EQ(Log(), "after");
}

// Restart goes through the same entry as the first start: the action runs once more and the ten
// triggers of start replace the empty list of boost.
TEST_F(TutorialManagerTest, RestartRunsTheStartActionAgain) {
  auto m = Make(kMachine);
  m->NotifyOfEvent(str("MOOD_BOOST"), 0);
  m->Restart();
  EXPECT_EQ(State(*m), "start");
  EXPECT_EQ(Log(), "start|boost|start");
  EXPECT_EQ(m->GetTriggers().size(), 10u);
}

TEST_F(TutorialManagerTest, EverySwitchGlobalSetsItsQuery) {
  using Q = std::function<bool(const TTutorialManager&)>;
  struct Case {
    const char* on;
    const char* off;
    Q query;
    bool plain;
  };
  // Each row gives the script calls that turn a switch on and off, and a query for it. Queries
  // that mean the opposite, such as IsTouchDownEnabled, are negated so that all rows read false
  // while the switch is off.
  const std::vector<Case> cases = {
      {"PauseRequests()", "UnpauseRequests()", [](auto& m) { return m.IsRequestingPaused(); }, false},
      {"PauseSeating()", "UnpauseSeating()", [](auto& m) { return m.IsSeatingPaused(); }, false},
      {"PauseWaitress()", "UnpauseWaitress()", [](auto& m) { return m.IsWaitressPaused(); }, false},
      {"PauseCook()", "UnpauseCook()", [](auto& m) { return m.IsCookPaused(); }, false},
      {"PauseDishBin()", "UnpauseDishBin()", [](auto& m) { return m.IsDishBinPaused(); }, false},
      {"PauseWine()", "UnpauseWine()", [](auto& m) { return m.IsWinePaused(); }, false},
      {"PauseChampagne()", "UnpauseChampagne()", [](auto& m) { return m.IsChampagnePaused(); }, false},
      {"PauseCoupleRequest()", "UnpauseCoupleRequest()", [](auto& m) { return m.IsCoupleRequestPaused(); },
       false},
      {"PauseGuestTolerance()", "UnpauseGuestTolerance()", [](auto& m) { return m.IsGuestTolerancePaused(); },
       false},
      {"LockDroppingInChairs()", "UnlockDroppingInChairs()", [](auto& m) { return m.IsLockedDropInChairs(); },
       false},
      {"DisableTouchDown()", "EnableTouchDown()", [](auto& m) { return !m.IsTouchDownEnabled(); }, false},
      {"SetShowGiftBoxHighlight(true)", "SetShowGiftBoxHighlight(false)",
       [](auto& m) { return m.ShowGiftBoxHighlight(); }, false},
      {"PauseServerPickup()", "UnpauseServerPickup()",
       [](auto& m) { return !m.IsItemTypeOkayForServerToPickup(2); }, false},
  };
  // One manager serves all rows, as each row ends with its switch back off; a row that left
  // something on would upset the ones after it.
  auto m = Make("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    EXPECT_EQ(c.query(*m), c.plain);
    Lua(c.on);
    EXPECT_EQ(c.query(*m), !c.plain);
    Lua(c.off);
    EXPECT_EQ(c.query(*m), c.plain);
  }
}

// Seats are restricted by chair number and optionally by table number, pick-ups by item type; the
// pick-up pause is kept apart from the type restriction.
TEST_F(TutorialManagerTest, SeatAndPickUpRestrictions) {
  auto m = Make("");
  Lua("RestrictSeatingToSpecificChairAndTableNumbers(2, 1)");
  EXPECT_TRUE(m->IsSeatNumberOkay(2, 1));
  // A table number of -1 in the query leaves the table out of the check, so only the chair has to
  // match.
  EXPECT_TRUE(m->IsSeatNumberOkay(2, -1));
  EXPECT_FALSE(m->IsSeatNumberOkay(2, 0));
  EXPECT_FALSE(m->IsSeatNumberOkay(3, 1));
  // The first restriction is lifted beforehand so that its table number plays no part. Chair 0 is
  // a real restriction: chair 1 is refused while it holds.
  Lua("TurnOffRestrictedSeating() RestrictSeatingToSpecificChairNumber(0)");
  EXPECT_TRUE(m->IsSeatNumberOkay(0, 7));
  EXPECT_FALSE(m->IsSeatNumberOkay(1, 7));
  Lua("TurnOffRestrictedSeating()");
  EXPECT_TRUE(m->IsSeatNumberOkay(1, 7));

  struct Pick {
    const char* global;
    int allowed;
  };
  // The restrictions are not lifted between rows, so each one also has to replace the one before
  // it; otherwise a second type would pass or none would.
  for (const Pick& p : {Pick{"RestrictServerPickUpToGiftsOnly", 4}, Pick{"RestrictServerPickUpToAppetizersOnly", 1},
                        Pick{"RestrictServerPickUpToDinnersOnly", 2}, Pick{"RestrictServerPickUpToCakeOnly", 3}}) {
    SCOPED_TRACE(p.global);
    // Each restriction also lifts a pause.
    Lua("PauseServerPickup() " + std::string(p.global) + "()");
    for (int type = 1; type <= 7; ++type) EXPECT_EQ(m->IsItemTypeOkayForServerToPickup(type), type == p.allowed);
  }
  // Anything, but the pause still refuses every type until it is lifted.
  Lua("PauseServerPickup() ServerCanPickUpAnything()");
  // ServerCanPickUpAnything drops the cake restriction left by the loop but not the pause; the two
  // are told apart by lifting the pause afterwards.
  for (int type = 1; type <= 7; ++type) EXPECT_FALSE(m->IsItemTypeOkayForServerToPickup(type));
  Lua("UnpauseServerPickup()");
  for (int type = 1; type <= 7; ++type) EXPECT_TRUE(m->IsItemTypeOkayForServerToPickup(type));
}

// The delay counts as passed when the elapsed time reaches it: 200 + 200 = 400 is short of 500,
// and the next 100 makes exactly 500 and pauses. The pending flag falls in the same update.
TEST_F(TutorialManagerTest, SeatingPausesOnTheFirstUpdateAfterTheDelay) {
  auto m = Make("");
  Lua("PauseSeatingAfterDelay(500)");
  EXPECT_TRUE(m->IsSeatingPausePending());
  m->UpdateTime(200);
  m->UpdateTime(200);
  EXPECT_FALSE(m->IsSeatingPaused());
  m->UpdateTime(100);
  EXPECT_TRUE(m->IsSeatingPaused());
  EXPECT_FALSE(m->IsSeatingPausePending());
}

constexpr const char* kTimedBox = R"(
TutorialSteps = {
  start = { triggers = { { condition = 'TEXTBOX_TIMEUP', next = 'done' } } },
  done = { action = function() table.insert(gTestLog, 'done') end },
}
)";

// The manager itself raises TEXTBOX_TIMEUP when the box's time is over, so a step can wait for it
// like any other event.
TEST_F(TutorialManagerTest, TheTextBoxTimesOutAfterItsDuration) {
  auto m = Make(kTimedBox);
  const auto& box = m->GetTextBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->mVisible);
  Lua("TextBox(100, 50, 'tipText', 3000)");
  EXPECT_TRUE(box->mVisible);
  EXPECT_EQ(P(box->GetSpritePos()), P(TPoint(100 + PadX(), 50 + PadY())));
  int ms = 0;
  // The limit of 10000 ms ends the loop if the box fails to close.
  while (box->mVisible && ms < 10000) {
    m->UpdateTime(20);
    ms += 20;
  }
  // The duration must be exceeded, not just reached: at 3000 the box still shows, and the next 20
  // ms step closes it.
  EXPECT_EQ(ms, 3020);
  EXPECT_EQ(Log(), "done");

  // Without a duration it stays.
  auto forever = Make(kTimedBox);
  Lua("TextBox(0, 0, 'tipText', 0)");
  // 1000 steps of 20 ms are 20 s, and a duration of 0 neither closes the box nor raises the event.
  for (int i = 0; i < 1000; ++i) forever->UpdateTime(20);
  EXPECT_TRUE(forever->GetTextBox()->mVisible);
  EXPECT_EQ(State(*forever), "start");
  Lua("HideTextBox()");
  EXPECT_FALSE(forever->GetTextBox()->mVisible);
}

// Delay and duration both count from the call, so the delay eats into the time shown: with 4000
// and 1000 the box is up for about 3 s, not 4.
TEST_F(TutorialManagerTest, ADelayedTextBoxShowsBetweenItsDelayAndItsDuration) {
  auto m = Make(kTimedBox);
  Lua("TextBoxWithDelay(0, 0, 'tipText', 4000, 1000)");
  std::vector<int> shown;
  // Visibility is noted after each update, so an entry is the elapsed time at which the box was
  // seen.
  for (int ms = 20; ms <= 5000; ms += 20) {
    m->UpdateTime(20);
    if (m->GetTextBox()->mVisible) shown.push_back(ms);
  }
  ASSERT_FALSE(shown.empty());
  // Like the duration, the delay must be exceeded: at 1000 the box is still hidden, and 1020 is
  // the first step past it.
  EXPECT_EQ(shown.front(), 1020);
  EXPECT_EQ(shown.back(), 4000);
  EXPECT_EQ(Log(), "done");

  // Without a duration the time never runs, so the delay never passes.
  auto never = Make(kTimedBox);
  Lua("TextBoxWithDelay(0, 0, 'tipText', 0, 1000)");
  // 500 steps of 20 ms make 10 s, ten times the delay.
  for (int i = 0; i < 500; ++i) never->UpdateTime(20);
  EXPECT_FALSE(never->GetTextBox()->mVisible);
}

// A type sets where the text sits in the box and empties it, so a script has to choose the type
// before it calls TextBox, or the words are lost.
TEST_F(TutorialManagerTest, TextBoxTypesRemakeTheText) {
  auto m = Make("");
  const auto& text = m->GetTextBoxText();
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetTextGraphic(), nullptr);
  EXPECT_EQ(P(text->GetSpritePos()), P(TPoint(TUnit(40), TUnit(12))));
  Lua("SetTextBoxType('speechBubble')");
  EXPECT_EQ(P(text->GetSpritePos()), P(TPoint(TUnit(10), TUnit(-15))));
  EXPECT_STREQ(text->GetText().get_utf8(), "");
  Lua("TextBox(0, 0, 'tutorialWelcome', 0)");
  // The entry with its first argument the text size.
  TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
  ASSERT_NE(strings, nullptr);
  // The expected text is built through the same string table, with TUnit(26) cut to a whole
  // number, so the check does not depend on the wording.
  const str expected = strings->GetString(str("tutorialWelcome"), str(std::to_string(int(TUnit(26))).c_str()));
  EXPECT_STREQ(text->GetText().get_utf8(), expected.get_utf8());
  Lua("SetTextBoxType('textBox')");
  EXPECT_EQ(P(text->GetSpritePos()), P(TPoint(TUnit(40), TUnit(12))));
  Lua("SetTextBoxType('nonsense')");
  // An unknown type is not ignored: the text still moves, to (1, 1), instead of keeping the place
  // it had as textBox.
  EXPECT_EQ(P(text->GetSpritePos()), P(TPoint(1, 1)));
}

TEST_F(TutorialManagerTest, ArrowsPointAtNamedThings) {
  TDbgCapture log;
  auto m = Make("");
  // Nothing is set yet: no arrow, one line each.
  for (const char* name : {"BRISEL", "LOVESICK_MAN", "LOVESICK_WOMAN", "GUEST", "ITEM", "MUSIC", "GIFT"})
    Lua(std::string("PlaceArrowEntity('") + name + "')");
  EXPECT_TRUE(m->GetArrows().empty());
  // Seven names, seven lines: a missing target is reported and skipped without stopping the
  // script.
  EXPECT_EQ(log.Count("PlaceArrowEntity"), 7u);

  auto planner = TWeddingWaitress::Create(0);
  planner->mPos = TVec2(300.5f, 400.0f);
  m->SetBrisel(planner);
  auto man = TWeddingGuest::Create(507);
  auto woman = TWeddingGuest::Create(507);
  // Type 11 lies within 9 to 14, which makes this guest the man; type 3 does not. The order in
  // which the two are passed is free.
  man->mGuestType = 11;
  woman->mGuestType = 3;
  man->mPos = TVec2(100, 300);
  woman->mPos = TVec2(200, 310);
  m->SetLovesickCouple(woman.get(), man.get());
  auto item = TWeddingSprite::Create(0);
  item->mPos = TVec2(10, 20);
  // ITEM_CREATED carries both the item and its guest, and the manager keeps them as the targets
  // for ITEM and GUEST.
  m->NotifyOfEvent(str("ITEM_CREATED"), 4, item, woman.get());

  struct Case {
    const char* name;
    int x, y;
  };
  // People get the arrow 50 units right and 170 up, the item 90 up. GIFT and MUSIC start from the
  // woman's position plus the item's, 200 + 10 = 210 and 310 + 20 = 330. The planner's 300.5 is
  // cut to 300.
  const Case cases[] = {
      {"BRISEL", 300 + TUnit(50), 400 - TUnit(170)},
      {"LOVESICK_MAN", 100 + TUnit(50), 300 - TUnit(170)},
      {"LOVESICK_WOMAN", 200 + TUnit(50), 310 - TUnit(170)},
      {"GUEST", 200 + TUnit(50), 310 - TUnit(170)},
      {"ITEM", 10, 20 - TUnit(90)},
      {"GIFT", 210 + TUnit(20), 330 - TUnit(40)},
      {"MUSIC", 210 + TUnit(20), 330 - TUnit(40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Arrows add up until they are hidden, so the single arrow expected below needs a clean start.
    Lua("HideArrows()");
    Lua(std::string("PlaceArrowEntity('") + c.name + "')");
    ASSERT_EQ(m->GetArrows().size(), 1u);
    EXPECT_EQ(P(m->GetArrows()[0]->GetSpritePos()), P(TPoint(c.x + PadX(), c.y + PadY())));
    EXPECT_EQ(m->GetArrows()[0]->mDrawSpec.mFlags & 0x1u, 0u);
  }
  Lua("HideArrows() PlaceArrowEntity('SOMETHING')");
  EXPECT_TRUE(m->GetArrows().empty());
  // Three calls leave three arrows in call order. Only 'right' sets the lowest flag bit; 'left'
  // looks like the plain arrow.
  Lua("PlaceArrow(5, 6) PlaceArrowDirection(7, 8, 'right') PlaceArrowDirection(9, 9, 'left')");
  ASSERT_EQ(m->GetArrows().size(), 3u);
  EXPECT_EQ(P(m->GetArrows()[1]->GetSpritePos()), P(TPoint(7 + PadX(), 8 + PadY())));
  EXPECT_EQ(m->GetArrows()[1]->mDrawSpec.mFlags & 0x1u, 0x1u);
  EXPECT_EQ(m->GetArrows()[2]->mDrawSpec.mFlags & 0x1u, 0u);
}

TEST_F(TutorialManagerTest, TheLovesickManIsTheGuestOfTypeNineToFourteen) {
  auto m = Make("");
  auto a = TWeddingGuest::Create(507);
  auto b = TWeddingGuest::Create(507);
  struct Case {
    int typeA, typeB;
    TWeddingGuest* man;
    TWeddingGuest* woman;
  };
  // Exactly one of the two must be in the range. Both inside (9, 14) or both outside (0, 8 and 15,
  // 2, which touch its edges) gives no couple, and the pair set by the case before is cleared
  // rather than kept.
  const Case cases[] = {{3, 11, b.get(), a.get()}, {11, 3, a.get(), b.get()}, {9, 14, nullptr, nullptr},
                        {0, 8, nullptr, nullptr},  {15, 2, nullptr, nullptr}};
  for (const Case& c : cases) {
    a->mGuestType = c.typeA;
    b->mGuestType = c.typeB;
    m->SetLovesickCouple(a.get(), b.get());
    EXPECT_EQ(m->GetLovesickMan(), c.man) << c.typeA << " " << c.typeB;
    EXPECT_EQ(m->GetLovesickWoman(), c.woman) << c.typeA << " " << c.typeB;
  }
}

TEST_F(TutorialManagerTest, TheHandGlidesThreePercentAStepAndJumpsBackNearItsEnd) {
  auto m = Make("");
  Lua("PlaceTutorialHand(100, 120, 300, 140)");
  const auto& hand = m->GetHand();
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->mFrameTime, 50);
  EXPECT_TRUE(hand->mVisible);
  const TVec2 start = m->GetHandStart();
  const TVec2 end = m->GetHandEnd();
  // Half the padding is kept as a fraction, as the hand's position is a float vector and is not
  // cut to whole pixels.
  EXPECT_FLOAT_EQ(start.x, 100 + PadX() * 0.5f);
  EXPECT_FLOAT_EQ(start.y, 120 + PadY() * 0.5f);
  EXPECT_FLOAT_EQ(end.x, 300 + PadX() * 0.5f);
  EXPECT_FLOAT_EQ(end.y, 140 + PadY() * 0.5f);
  EXPECT_FLOAT_EQ(hand->mPos.x, start.x);
  // It glides only while it shows its last frame; this content's hand has
  // one frame, so every update is a step.
  ASSERT_EQ(hand->GetCurrentFrame(), hand->CV40::TAnimatedSprite40::GetNumFrames() - 1);
  // Follows the glide alongside the manager. Each update covers 3 % of the distance still left, so
  // the steps shrink: the first moves 200 * 0.03 = 6 px across and 20 * 0.03 = 0.6 px down.
  TVec2 expected = start;
  int steps = 0;
  for (; steps < 500; ++steps) {
    const TVec2 next(expected.x + (end.x - expected.x) * 0.03f, expected.y + (end.y - expected.y) * 0.03f);
    m->UpdateTime(20);
    // The distance is measured after the step, so the update that comes within 5 px already shows
    // the hand at the start and not at the near point.
    const float left = std::hypot(end.x - next.x, end.y - next.y);
    if (left < 5.0f) {
      EXPECT_FLOAT_EQ(hand->mPos.x, start.x) << "back at the start within 5 px of the end";
      EXPECT_FLOAT_EQ(hand->mPos.y, start.y);
      break;
    }
    ASSERT_NEAR(hand->mPos.x, next.x, 1e-3) << steps;
    ASSERT_NEAR(hand->mPos.y, next.y, 1e-3) << steps;
    expected = next;
  }
  // 204 px to within 5 px at 3 % a step.
  EXPECT_EQ(steps + 1, static_cast<int>(std::ceil(std::log(5.0 / std::hypot(200.0, 20.0)) / std::log(0.97))));
  Lua("HideTutorialHand()");
  // Hiding drops the hand altogether instead of making it invisible, so callers must expect null
  // from GetHand.
  EXPECT_EQ(m->GetHand(), nullptr);
}

// One trigger waiting for one event: whether the event's value, by its
// name, fires it.
TEST_F(TutorialManagerTest, ANamedValueFiresOnlyATriggerOfItsName) {
  struct Case {
    const char* condition;
    const char* parameter;
    const char* event;
    int value;
    bool fires;
  };
  // An empty parameter is no wildcard: it passes for GUEST_CLICKED 0 and REQUEST_DESIRE 10 because
  // those values have no name, but fails for ITEM_DELIVERED 4, which has one.
  const Case cases[] = {
      // 7 answers to both of its names, and to no other.
      {"REQUEST_DESIRE", "WANT_MATCH", "REQUEST_DESIRE", 7, true},
      {"REQUEST_DESIRE", "WANT_RESIT", "REQUEST_DESIRE", 7, true},
      {"REQUEST_DESIRE", "WANT_DRINK", "REQUEST_DESIRE", 7, false},
      // 10 has no name: every trigger of the event passes.
      {"REQUEST_DESIRE", "WANT_DANCE", "REQUEST_DESIRE", 10, true},
      {"REQUEST_DESIRE", "", "REQUEST_DESIRE", 10, true},
      // A delivery of 5 has no name; 4 is only the gift.
      {"ITEM_DELIVERED", "BONUS_DRINK", "ITEM_DELIVERED", 5, true},
      {"ITEM_DELIVERED", "BONUS_GIFT", "ITEM_DELIVERED", 4, true},
      {"ITEM_DELIVERED", "BONUS_APPETIZER", "ITEM_DELIVERED", 4, false},
      {"ITEM_DELIVERED", "", "ITEM_DELIVERED", 4, false},
      // Events and conditions compare case-sensitively.
      {"GUEST_CLICKED", "X", "GUEST_CLICKED", 0, true},
      {"GUEST_CLICKED", "", "Guest_Clicked", 0, false},
      {"request_desire", "", "REQUEST_DESIRE", 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.condition) + "/" + c.parameter + " <- " + c.event + " " + std::to_string(c.value));
    auto m = Make(std::string("TutorialSteps = { start = { triggers = { { condition = '") + c.condition +
                  "', parameter = '" + c.parameter +
                  "', next = 'hit' } } }, hit = { action = function() table.insert(gTestLog, 'hit') end } }");
    m->NotifyOfEvent(str(c.event), c.value);
    EXPECT_EQ(State(*m), c.fires ? "hit" : "start");
    // The start state has no action here, so the log stays empty unless the trigger fired.
    EXPECT_EQ(Log(), c.fires ? "hit" : "");
  }
}

// The list is read by index from 1 until an entry is nil, so a gap cuts off whatever stands behind
// it.
TEST_F(TutorialManagerTest, TriggersStopAtTheFirstHole) {
  auto m = Make(R"(
TutorialSteps = { start = { triggers = {
  { condition = 'A', next = 'a' },
  nil,
  { condition = 'C', next = 'c' },
} }, c = {} }
)");
  ASSERT_EQ(m->GetTriggers().size(), 1u);
  EXPECT_STREQ(m->GetTriggers().front().condition.get_utf8(), "A");
  m->NotifyOfEvent(str("C"), 0);
  EXPECT_EQ(State(*m), "start");
}

TEST_F(TutorialManagerTest, AnArrowAtASeatedGuestStandsLower) {
  auto m = Make("");
  auto guest = TWeddingGuest::Create(507);
  guest->mPos = TVec2(200.75f, 310.5f);
  // The manager remembers the guest of an event even with no steps loaded and no trigger to fire.
  // This event passes the guest where ITEM_CREATED passes its item.
  m->NotifyOfEvent(str("GUEST_CLICKED"), 0, guest.get());
  struct Case {
    int state;
    int up;
  };
  // Standing in the line, then seated (idle, eating, happy, special).
  const Case cases[] = {{TWeddingGuest::kStateStand, 170}, {TWeddingGuest::kStateIdle, 90},
                        {TWeddingGuest::kStateEating, 90}, {TWeddingGuest::kStateHappy, 90},
                        {TWeddingGuest::kStateSpecial, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    guest->mCurState = c.state;
    // The height is chosen when the arrow is placed, so it has to be placed anew after the state
    // changes.
    Lua("HideArrows() PlaceArrowEntity('GUEST')");
    ASSERT_EQ(m->GetArrows().size(), 1u);
    // The guest's position is cut, not rounded: 200.75 gives 200 and 310.5 gives 310.
    EXPECT_EQ(P(m->GetArrows()[0]->GetSpritePos()), P(TPoint(200 + TUnit(50) + PadX(), 310 - TUnit(c.up) + PadY())));
  }
}

// The script's functions stay callable after their manager is destroyed; each then logs a line and
// returns.
TEST_F(TutorialManagerTest, GlobalsOutlivingTheirManagerDoNothing) {
  auto m = Make("");
  Lua("PauseSeating()");
  EXPECT_TRUE(m->IsSeatingPaused());
  m.reset();
  TDbgCapture log;
  // All three calls are in one chunk: if the first raised a Lua error, the other two would not run
  // and their lines would be missing.
  Lua("PauseSeating() TextBox(0, 0, 'x', 10) PlaceArrow(1, 1)");
  EXPECT_GE(log.Lines().size(), 3u);
  for (const char* global : {"PauseSeating", "TextBox", "PlaceArrow"})
    EXPECT_TRUE(log.Contains(std::string("global ") + global + ": its object is gone")) << global;
}

}  // namespace
