// The planner's events on the sample level: the level file's scripted
// events with their keys and points, triggering with the effect, the sound
// and both bubbles, the penalty every time its interval is exceeded until
// the fix, the shaking bubble, the tap square, the fixes and removals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/texture/texture.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

// Drives the planner's events through a played level and checks keys, positions, bubbles, sounds
// and score. A test gets its level from Play(), then lets level ticks run the event manager or
// calls the manager's Update() itself with chosen milliseconds, which keeps the arithmetic exact.
// An event waits out its delay, turns on with an alert bubble, may be answered (the check bubble
// replaces the alert) and leaves the list when it is fixed or removed. The constructor flag
// decides whether the level file brings scripted events, so it has to act before the level loads.
class BriselEvents : public LevelPlayTest {
 protected:
  // With `scripted`, the first sample level's file gains two scripted
  // events: one at once, the chef's table fire after 1000 ms.
  explicit BriselEvents(bool scripted) {
    // The constructor runs before SetUp(), so the scale and the overlay file are in place by the
    // time the harness starts.
    mOptions.deviceScale = 1.0f;
    if (!scripted) return;
    MakeOverlay("briselevents");
    std::string text = SampleAsset("scripts/game1.1.lua");
    // Appended after the level's own script, so this table is assigned last and stands over any
    // the script set before it. Lua reads the delays as milliseconds: 0 and 1000.
    text +=
        "\ngameObject.briselEvents = {\n"
        "  { effectsPath = 'fx/fx_kiss.lua', x = 300, y = 400, delay = 0 },\n"
        "  { effectsPath = 'fx/fx_chef_table_fire.lua', x = 500, y = 300, delay = 1000 },\n"
        "}\n";
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", text);
  }
  // Starts level 1.1 (the level counts from 0), or returns null when it could not be played, which
  // callers must check before going on.
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    // The boost test shows a level winding down with its guests done equal to its guest count; a
    // count of 1000 keeps that end out of reach while events are measured.
    game->mGuestCount = 1000;
    return game;
  }

  // Matches a part of the line, so text logged before or after the message does not matter.
  bool Logged(const std::string& line) const {
    for (const auto& l : LogLines())
      if (l.line.find(line) != std::string::npos) return true;
    return false;
  }
  // Returns the manager's own entry, or null once the key is gone. Look it up again by key after a
  // removal rather than keep an old pointer.
  static const BriselEvent* Find(const TBriselEventManager& m, int key) {
    for (const BriselEvent* e : m.GetEvents())
      if (e->key == key) return e;
    return nullptr;
  }

};

// TEST_F needs a fixture it can construct without arguments, so the choice of scripted or plain is
// made by two small subclasses.
class ScriptedBriselEvents : public BriselEvents {
 protected:
  ScriptedBriselEvents() : BriselEvents(true) {}
};
// Here the event list starts empty and the key counter unused, which the exact keys and the checks
// for an empty list rely on.
class PlainBriselEvents : public BriselEvents {
 protected:
  PlainBriselEvents() : BriselEvents(false) {}
};

TEST_F(ScriptedBriselEvents, TheLevelFilesEventsLoadWithTheirKeysPointsAndDelays) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  // A reference to the live list: events that turn on or leave later are seen through it.
  const auto& events = level->mBriselEvents.GetEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(SoundCount("brisel_problem.caf"), 0u);
  // The first play ticks (past the planner's opening talk) trigger the
  // event of delay 0.
  ASSERT_TRUE(TickUntil([&] { return events[0]->on; }, 400));
  // TickUntil stops on the tick that turns the first event on, so the second, 1000 ms away, must
  // still be waiting.
  ASSERT_FALSE(events[1]->on);
  const int padX = THandheldPlatform::GetDevicePaddingX(), padY = THandheldPlatform::GetDevicePaddingY();
  // File coordinates gain the device padding. The icon's height differs between the two: 200 units
  // above the point for the event at y = 400, 40 units below it for the one at y = 300.
  const struct {
    int key, x, y, iconY;
    bool on;
  } cases[] = {{2001, 300 + padX, 400 + padY, 400 + padY - TUnit(200), true},
               {2002, 500 + padX, 300 + padY, 300 + padY + TUnit(40), false}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& c = cases[i];
    const BriselEvent& e = *events[i];
    EXPECT_EQ(e.type, 2000);
    EXPECT_EQ(e.key, c.key);
    EXPECT_EQ(e.position.x, c.x);
    EXPECT_EQ(e.position.y, c.y);
    EXPECT_EQ(e.scorePosition.x, c.x);
    EXPECT_EQ(e.iconPosition.x, c.x - TUnit(100));
    EXPECT_EQ(e.iconPosition.y, c.iconY);
    ASSERT_NE(e.object, nullptr);
    // The event's object carries the key as its type and stays invisible; it stands 30 units left
    // of the point and 120 below, as the place the planner walks to.
    EXPECT_EQ(e.object->mObjectType, c.key);
    EXPECT_FALSE(e.object->mVisible);
    EXPECT_EQ(static_cast<int>(e.object->mPos.x), c.x - TUnit(30));
    EXPECT_EQ(static_cast<int>(e.object->mPos.y), c.y + TUnit(120));
    ASSERT_NE(e.alertBubble, nullptr);
    ASSERT_NE(e.checkBubble, nullptr);
    // The layer follows the key, so bubbles of different events never share one: 2001 gives 12516
    // and 2002 gives 12517.
    EXPECT_EQ(e.alertBubble->mLayer, c.key + 10515);
    EXPECT_EQ(e.alertBubble->mTexture, TTexture::Get(str("ui/requestbubble_briselalert")));
    EXPECT_EQ(e.checkBubble->mTexture, TTexture::Get(str("ui/requestbubble_briselcheck")));
    EXPECT_EQ(e.on, c.on) << c.key;
    // On: the alert shows, both bubbles are in the scene, the check hidden.
    EXPECT_EQ(e.alertBubble->mVisible, c.on);
    EXPECT_FALSE(e.checkBubble->mVisible);
    // The bubbles exist from loading on but join the scene only when the event turns on, so a
    // waiting event has both without a parent.
    EXPECT_EQ(e.alertBubble->mParent == level->mRootSprite.get(), c.on);
    EXPECT_EQ(e.checkBubble->mParent == level->mRootSprite.get(), c.on);
  }
  EXPECT_NE(events[0]->effectGroup, -1) << "the effect started";
  EXPECT_EQ(SoundCount("brisel_problem.caf"), 1u);
  // The fire's delay runs out in play.
  EXPECT_TRUE(TickUntil([&] { return events[1]->on; }, 100));
  EXPECT_EQ(SoundCount("brisel_problem.caf"), 2u);
  // The planner's arrival fixes a scripted event: 100 points, gone.
  const int before = level->GetScoreTable().GetScore();
  level->mBriselEvents.FixDynamicBriselEvent(2001);
  EXPECT_EQ(level->GetScoreTable().GetScore(), before + 100);
  EXPECT_EQ(Find(level->mBriselEvents, 2001), nullptr);
}

// One counter serves both kinds, and type 2000 adds 2000 to it: the three events added first get
// 1, 2002 and 3.
TEST_F(PlainBriselEvents, KeysCountFromOneAndScriptedOnesFrom2001) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TBriselEventManager& m = level->mBriselEvents;
  const TPoint p(200, 200);
  EXPECT_EQ(m.AddBriselEvent(1005, p, p, p), 1);
  EXPECT_EQ(m.AddBriselEvent(2000, p, p, p), 2002);
  EXPECT_EQ(m.AddBriselEvent(1006, p, p, p), 3);
  EXPECT_TRUE(TBriselEventManager::IsDynamicBriselEvent(2002));
  EXPECT_FALSE(TBriselEventManager::IsDynamicBriselEvent(1999));
  // Removals and look-ups by type act on the first of two.
  const int second = m.AddBriselEvent(1005, p, p, p);
  // Looked up by key, since a look-up by type would return the earlier event of type 1005.
  const auto secondObject = m.GetEventWeddingObjectByKey(second);
  EXPECT_NE(m.GetEventWeddingObject(1005), secondObject);
  m.RemoveBriselEvent(1005);
  EXPECT_EQ(Find(m, 1), nullptr);
  ASSERT_NE(Find(m, second), nullptr);
  EXPECT_EQ(m.GetEventWeddingObject(1005), secondObject);
  // Look-ups that find nothing.
  EXPECT_EQ(m.GetEventWeddingObject(1234), nullptr);
  // The key belongs to an event of type 1005, so the call with type 1006 must remove nothing.
  m.RemoveBriselEventByKey(1006, second);
  EXPECT_NE(Find(m, second), nullptr) << "type and key must both match";
}

TEST_F(PlainBriselEvents, PenaltiesFallAfterEachIntervalUntilTheFix) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TBriselEventManager& m = level->mBriselEvents;
  const TPoint p(200, 200);
  const int key = m.AddBriselEvent(1006, p, p, p);
  // The update that triggers an event does not count towards its penalty: even 5000 ms here leaves
  // the full interval to run.
  m.Update(5000);  // any elapsed time: triggers, no penalty yet
  const BriselEvent* e = Find(m, key);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->on);
  EXPECT_TRUE(m.IsBriselEventActive(1006));
  EXPECT_TRUE(m.IsBriselEventOnNow(1006));
  // Gives the score room for the two penalties of 50 that follow.
  level->GetScoreTable().AddScore(1000);
  const int start = level->GetScoreTable().GetScore();
  // The manager is stepped directly and the level is not ticked, so nothing else in play can
  // change the score. After 8000 steps of 1 ms the interval is reached but not exceeded; the next
  // step makes 8001 and costs 50.
  for (int ms = 1; ms <= 8000; ++ms) m.Update(1);
  EXPECT_EQ(level->GetScoreTable().GetScore(), start) << "not before 8001 ms";
  m.Update(1);
  EXPECT_EQ(level->GetScoreTable().GetScore(), start - 50);
  // Answered: the check shows, the alert goes, the penalty runs on.
  m.RemoveBriselEventIconByKey(key);
  EXPECT_EQ(e->alertBubble, nullptr);
  ASSERT_NE(e->checkBubble, nullptr);
  EXPECT_TRUE(e->checkBubble->mVisible);
  // An answered event still counts as active, because the problem is not fixed, but no longer as
  // on now, because it is not waiting for a tap.
  EXPECT_TRUE(m.IsBriselEventActive(1006));
  EXPECT_FALSE(m.IsBriselEventOnNow(1006));
  for (int ms = 1; ms <= 8001; ++ms) m.Update(1);
  EXPECT_EQ(level->GetScoreTable().GetScore(), start - 100);
  // Fixed: no more penalties.
  m.RemoveBriselEvent(1006);
  EXPECT_TRUE(m.GetEvents().empty());
  // Longer than one interval, so a penalty still running would show.
  for (int ms = 1; ms <= 9000; ++ms) m.Update(1);
  EXPECT_EQ(level->GetScoreTable().GetScore(), start - 100);
}

TEST_F(PlainBriselEvents, TheBubbleShakesOnlyWhileTheCosineIsAboveFourTenths) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TBriselEventManager& m = level->mBriselEvents;
  const TPoint icon(300, 200);
  const int key = m.AddBriselEvent(1004, icon, icon, icon);
  // Triggers the event, so its shaking time starts at zero and the loop's ms equals the time since
  // the trigger.
  m.Update(1);
  const BriselEvent* e = Find(m, key);
  ASSERT_NE(e, nullptr);
  TVec2 last = e->alertBubble->mPos;
  int moves = 0;
  for (int ms = 1; ms <= 2600; ++ms) {
    m.Update(1);
    const TVec2 now = e->alertBubble->mPos;
    // The cosine falls to 0.4 at about 232 ms and climbs past it again at about 1025 ms, with a
    // period near 1257 ms. The 2600 ms therefore cover two still stretches and three shaking ones.
    if (std::cos(ms / 200.0) > 0.4) {
      // The offset on each axis runs from 0 to one less than 10 units, less 4 units. At one pixel
      // to the unit, x stays between 296 and 305 for an icon at 300.
      EXPECT_GE(now.x, icon.x - TUnit(4)) << ms;
      EXPECT_LE(now.x, icon.x + TUnit(10) - 1 - TUnit(4)) << ms;
      EXPECT_GE(now.y, icon.y - TUnit(4)) << ms;
      EXPECT_LE(now.y, icon.y + TUnit(10) - 1 - TUnit(4)) << ms;
      moves += (now.x != last.x || now.y != last.y) ? 1 : 0;
    } else {
      // A bubble at rest keeps the last place it shook to rather than going back to the icon
      // point, so it is compared with the previous position.
      ASSERT_TRUE(now.x == last.x && now.y == last.y) << "moved at " << ms << " ms";
    }
    last = now;
  }
  EXPECT_GT(moves, 100);
}

TEST_F(PlainBriselEvents, OnlyScriptedBubblesAnswerATapInTheirSquare) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TBriselEventManager& m = level->mBriselEvents;
  // Both events share one point, so only their type can decide which of them answers the tap.
  const TPoint p(300, 200);
  const int plain = m.AddBriselEvent(1005, p, p, p);
  const int scripted = m.AddBriselEvent(2000, p, p, p);
  m.Update(1);
  // Hold the bubbles still for the measure.
  CV52::TRect r;
  Find(m, scripted)->alertBubble->GetSpriteRect(&r, -1);
  // The tap area is a square of 180 units from the bubble's top left corner, larger than the
  // picture. Its far edges are outside: left + side - 1 hits, left + side misses.
  const int side = TUnit(180);
  ASSERT_LT(r.right - r.left, side) << "the sample bubble is smaller than the square";
  EXPECT_TRUE(m.Contains(TPoint(r.left + side - 1, r.top + side - 1), 2000));
  EXPECT_FALSE(m.Contains(TPoint(r.left + side, r.top), 2000));
  EXPECT_FALSE(m.ContainsEventByKey(TPoint(r.left, r.top + side), scripted));
  EXPECT_EQ(m.OnMouseDown(TPoint(r.left + side, r.top + 5)), 0);
  EXPECT_TRUE(m.IsBriselEventOnNow(1005)) << "codes below 2000 ignore the tap";
  const size_t clicks = SoundCount("game_click.caf");
  // A hit returns the key of the answered event and a miss returns 0; the click sounds once, for
  // the hit.
  EXPECT_EQ(m.OnMouseDown(TPoint(r.left + side - 1, r.top + side - 1)), scripted);
  EXPECT_EQ(SoundCount("game_click.caf"), clicks + 1);
  EXPECT_FALSE(m.IsBriselEventByKeyOnNow(scripted));
  EXPECT_TRUE(Find(m, scripted)->checkBubble->mVisible);
  EXPECT_EQ(m.OnMouseDown(TPoint(r.left + 1, r.top + 1)), 0) << "answered already";
  EXPECT_NE(Find(m, plain), nullptr);
}

TEST_F(PlainBriselEvents, FixesScoreOnlyScriptedEventsAndBadKeysLogALine) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TBriselEventManager& m = level->mBriselEvents;
  const TPoint p(300, 200);
  const int now = m.AddBriselEvent(2000, p, p, p, str(), 0);
  // With 5000 ms of delay this one is still waiting after the single update below, while the first
  // is on.
  const int later = m.AddBriselEvent(2000, p, p, p, str(), 5000);
  m.Update(1);
  const int start = level->GetScoreTable().GetScore();
  // The boost's sweep fixes only what is on.
  m.RemoveAllDynamicBriselEvents();
  EXPECT_EQ(level->GetScoreTable().GetScore(), start + 100);
  EXPECT_EQ(Find(m, now), nullptr);
  ASSERT_NE(Find(m, later), nullptr);
  // A direct fix works on an event not yet on.
  m.FixDynamicBriselEvent(later);
  EXPECT_EQ(level->GetScoreTable().GetScore(), start + 200);
  EXPECT_TRUE(m.GetEvents().empty());
  // Bad keys change nothing and say so.
  m.FixDynamicBriselEvent(5);
  m.FixDynamicBriselEvent(2999);
  EXPECT_EQ(level->GetScoreTable().GetScore(), start + 200);
  EXPECT_TRUE(Logged("FixDynamicBriselEvent() -- eventKey = 5"));
  EXPECT_TRUE(Logged("Can't find event by key. Key = 2999"));
}

TEST_F(PlainBriselEvents, TheTippedCakeRegistersItsEventAndTheFixRemovesIt) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mCakeTable, nullptr);
  TCakeTable& cake = *level->mCakeTable;
  cake.SetOptions(1000, 100, level);
  // A certain table tips within a few delays (a draw of 100 postpones it).
  int tipped = 0;
  // Each update of 1020 ms passes the delay of 1000, so each is one more chance to tip; the loop
  // stops at the first that does.
  for (int i = 0; i < 20 && !tipped; ++i) tipped = cake.Update(1020);
  ASSERT_EQ(tipped, 1);
  const auto& events = level->mBriselEvents.GetEvents();
  ASSERT_EQ(events.size(), 1u);
  // Refers to an entry that FixCake() takes out of the list, so every check on it comes before
  // that call.
  const BriselEvent& e = *events.front();
  const int x = TUnit(480) + THandheldPlatform::GetDevicePaddingX();
  EXPECT_EQ(e.type, 1002);
  EXPECT_EQ(e.position.x, x);
  EXPECT_EQ(e.position.y, TUnit(122) + THandheldPlatform::GetDevicePaddingY() + cake.GetSpriteHeight());
  EXPECT_EQ(e.iconPosition.x, x - TUnit(32));
  EXPECT_EQ(e.iconPosition.y, TUnit(70));
  EXPECT_EQ(e.scorePosition.x, x - TUnit(10));
  EXPECT_EQ(e.scorePosition.y, TUnit(100));
  cake.FixCake();
  EXPECT_TRUE(events.empty());
}

}  // namespace

namespace {

TEST_F(ScriptedBriselEvents, ATapOnTheBubbleSendsThePlannerWhoFixesTheEventOnArrival) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  const auto& events = level->mBriselEvents.GetEvents();
  ASSERT_TRUE(TickUntil([&] { return !events.empty() && events[0]->on; }, 400));
  const BriselEvent& e = *events[0];
  ASSERT_EQ(e.key, 2001);
  // Keeps the object itself, so the planner's destination can be compared without going through
  // the event, which disappears when she arrives.
  const auto object = e.object;
  CV52::TRect r;
  e.alertBubble->GetSpriteRect(&r, -1);
  const int before = level->GetScoreTable().GetScore();
  // Inside the tap square wherever the bubble shook to.
  Tap(r.left + TUnit(30), r.top + TUnit(30));
  EXPECT_FALSE(level->mBriselEvents.IsBriselEventByKeyOnNow(2001)) << "answered";
  ASSERT_TRUE(level->mPlanner->HasCurrentDest());
  // The tap sends her to the event's invisible object, not to the bubble.
  EXPECT_EQ(level->mPlanner->GetCurrentDest().mSprite, object.get());
  // Searched by key on every tick, because the entry read above is no longer valid once the event
  // is fixed.
  ASSERT_TRUE(TickUntil([&] { return Find(level->mBriselEvents, 2001) == nullptr; }, 1000)) << "fixed on arrival";
  EXPECT_TRUE(level->mPlanner->mBusy) << "she sets to work";
  EXPECT_EQ(level->GetScoreTable().GetScore(), before + 100);
}

}  // namespace
