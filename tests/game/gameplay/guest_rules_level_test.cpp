// Rules of the guests' update and of the tap routing on the first sample
// level, played headless through the level harness: the wishes of guests
// coming in are matched once per update; a tap on the upset bride's event
// icon calls the planner; a wait for neighbours that runs out in the idle
// step costs a mood level, a dislike held or not; the tutorial's gift glow
// shows on the updates of an idle guest too; a neighbour's open coffee
// request wears patience down to none and no further; and the level end
// runs once even when the outro cannot open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/scoretable.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;
using leveltest::Show;
using G = TWeddingGuest;

class GuestRulesLevel : public LevelPlayTest {
 protected:
  // The first sample level with every guest come forward, past the
  // planner's opening talk.
  TGameLevel* PlayWithGuests() {
    TGameLevel* level = PlayLevel(1, 0);
    if (!level || !WaitForAllGuests(level)) return nullptr;
    level->mTalkBubbleShown = false;
    return level;
  }

  // The player drags `guest` from the line onto the chair `seat` of table
  // `table`; whether it sits there. (The sample's chairs stand close: the
  // first chair whose widened square holds the point takes the guest, so
  // only the first chair of a table is sure to.) The drag starts on a spot
  // of the guest no other guest's balloon covers.
  bool Seat(TGameLevel* level, G* guest, size_t table, int seat) {
    TRect chair;
    level->mTables[table]->GetChair(seat)->GetChairRect(&chair);
    const TRect tap = guest->GetTappingRect();
    TPoint from;
    if (!leveltest::SpotOnlyOn(level, guest, TPoint((tap.left + tap.right) / 2, (tap.top + tap.bottom) / 2), &from))
      return false;
    DragOnFloor(level, from, TPoint((chair.left + chair.right) / 2, (chair.top + chair.bottom) / 2));
    return guest->GetCurrentTable() == level->mTables[table].get() && guest->GetSeatIndex() == seat;
  }

  size_t RanLuaCount(const std::string& fragment) const {
    return static_cast<size_t>(std::count_if(mLuaTexts.begin(), mLuaTexts.end(), [&](const SLuaText& t) {
      return t.text.find(fragment) != std::string::npos;
    }));
  }

  // The field `index` (from 0, after the event's name and date) of the
  // last level summary line of the game's metrics; -1 when there is none.
  int LevelSummaryField(size_t index) const {
    std::string summary;
    for (const SLogLine& l : LogLines())
      if (l.line.rfind("LevelCompleteStory, ", 0) == 0) summary = l.line;
    std::vector<std::string> fields;
    for (size_t at = 0; at <= summary.size();) {
      const size_t comma = summary.find(", ", at);
      fields.push_back(summary.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 2;
    }
    return index + 2 < fields.size() ? std::atoi(fields[index + 2].c_str()) : -1;
  }
};

// The guests that come in on one update have their wishes matched once,
// after the update's loop: the liking guest's wish balloon is made once, not
// again for every guest coming in after it on the same update. The level's
// summary counts the seat balloons shown (one per guest come forward and one
// per wish matched).
TEST_F(GuestRulesLevel, TheWishesOfTheGuestsComingInAreMatchedOnceAfterTheUpdate) {
  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  std::vector<int> arrivals;
  size_t seen = level->mActiveGuests.size();
  mTickHooks.push_back([&](int tick) {
    if (level->mActiveGuests.size() != seen) arrivals.push_back(tick);
    seen = level->mActiveGuests.size();
  });
  ASSERT_TRUE(WaitForAllGuests(level));
  ASSERT_EQ(level->mGuests.size(), 6u);
  ASSERT_EQ(arrivals.size(), 1u) << "the six guests of the sample come in on one update";
  // The liking guest (the first) wishes for its partner now.
  const G* liking = level->mGuests[0];
  EXPECT_EQ(liking->mMatchType, 1);
  EXPECT_NE(liking->mCurIcon, nullptr);
  ASSERT_TRUE(RunLua("CheatLoseLevel()"));
  ASSERT_TRUE(TickUntil([&] { return LevelSummaryField(8) >= 0; }, 50));
  EXPECT_EQ(LevelSummaryField(8), 6 + 1) << "six guests forward, one wish matched";
}

// An upset bride takes a tap on her event's icon as one in her zone: the
// planner goes to her, whoever is selected, and the icon goes.
TEST_F(GuestRulesLevel, ATapOnTheUpsetBridesIconCallsThePlanner) {
  TGameLevel* level = PlayWithGuests();
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  head.mBridePanic = true;
  head.RegisterBridezillaEvent(head.HasChairsForGuests());
  ASSERT_TRUE(TickUntil([&] { return level->mBriselEvents.IsBriselEventActive(TScoreTable::kBridezillaEvent); }, 20));
  // A point of the icon's tap square outside the bride's zone and the head
  // table's.
  TRect zone;
  head.GetSpriteRect(&zone, 0);
  const int left = (zone.left + zone.right) / 2 - TUnit(70);
  zone = TRect(left, zone.top - TUnit(100), left + TUnit(90) + 1, zone.bottom + 1);
  const TRect headZone(leveltest::X(536), leveltest::Y(0), leveltest::X(680), leveltest::Y(128));
  TPoint p(-1, -1);
  for (int y = 0; y < mHeight && p.x < 0; y += 2)
    for (int x = 0; x < mWidth && p.x < 0; x += 2) {
      const TPoint q(x, y);
      if (level->mBriselEvents.Contains(q, TScoreTable::kBridezillaEvent) && !zone.Contains(q) &&
          !headZone.Contains(q))
        p = q;
    }
  ASSERT_GE(p.x, 0) << "the icon's square reaches past the zone " << Show(zone);
  const auto goesToHead = [&](TWeddingWaitress* w) {
    return (w->HasCurrentDest() && w->GetCurrentDest().mSprite == &head) ||
           std::any_of(w->GetQueue().begin(), w->GetQueue().end(),
                       [&](const TWeddingWaitress::SDestination& d) { return d.mSprite == &head; });
  };
  ASSERT_FALSE(goesToHead(level->mPlanner.get()));
  level->OnGameTouchDown(p);
  EXPECT_TRUE(goesToHead(level->mPlanner.get())) << "a tap at " << p.x << ", " << p.y;
  EXPECT_FALSE(level->mBriselEvents.Contains(p, TScoreTable::kBridezillaEvent)) << "the icon is taken away";
}

// A wait for neighbours ends in one of two steps of the guest's update. Run
// out while the guest waits for service, a dislike that still holds (no
// neighbour at all here) scores the seating; run out in the idle step (a
// next need of -1), the guest always loses a mood level and scores nothing.
TEST_F(GuestRulesLevel, AWaitForNeighboursRunOutInTheIdleStepAlwaysCostsAMoodLevel) {
  TGameLevel* level = PlayWithGuests();
  ASSERT_NE(level, nullptr);
  // The last guest (plain) wishes not to sit next to a red guest (type 0),
  // and sits alone at the red table.
  G* guest = level->mGuests[5];
  guest->mMatchType = 20 + 0;
  ASSERT_TRUE(Seat(level, guest, 1, 0));
  ASSERT_EQ(guest->GetCurrentNeed(), G::kNeedSeatWishWait) << "it waits for neighbours";
  ASSERT_EQ(guest->GetCurrentAction(), G::kActionWaiting);
  TScoreTable& head = level->GetScoreTable();
  const struct {
    const char* name;
    bool idleStep;
  } cases[] = {{"waiting for service", false}, {"the idle step", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    guest->mCurrentNeed = G::kNeedSeatWishWait;
    guest->mCurrentAction = c.idleStep ? G::kActionIdle : G::kActionWaiting;
    guest->mNextNeed = c.idleStep ? G::kNeedSeatWishWait : G::kNeedGift;
    guest->mNeedTimer = 0;
    guest->mSeatWishTimer = 1;
    guest->mPatience = guest->mMaxPatience;
    guest->mAngryShown = false;
    level->mSeatingCombo = 0;
    const int score = head.GetScore();
    Tick();
    EXPECT_NE(guest->GetCurrentNeed(), G::kNeedSeatWishWait) << "the wait is over";
    // From full patience a mood level is a third of it.
    const int full = guest->mMaxPatience;
    if (c.idleStep) {
      EXPECT_EQ(head.GetScore(), score);
      EXPECT_EQ(guest->mPatience, full - full / 3) << "a mood level lost";
      EXPECT_TRUE(guest->mAngryShown);
      EXPECT_EQ(level->mSeatingCombo, 0);
    } else {
      EXPECT_EQ(head.GetScore(), score + level->mSeatingPoints);
      EXPECT_EQ(guest->mPatience, full);
      EXPECT_FALSE(guest->mAngryShown);
      EXPECT_EQ(level->mSeatingCombo, 1);
    }
  }
}

// While the tutorial points at the gifts, a seated guest shows its gift glow
// on every update that asks the level for nothing: waiting for service, in
// the idle wait between needs and in any other action (done eating).
TEST_F(GuestRulesLevel, TheTutorialsGiftGlowShowsOnTheIdleUpdatesToo) {
  TGameLevel* level = PlayWithGuests();
  ASSERT_NE(level, nullptr);
  G* guest = level->mGuests[1];
  ASSERT_TRUE(Seat(level, guest, 0, 0));
  const struct {
    const char* name;
    int action;
    int timer;
    bool highlight;
  } cases[] = {
      {"idle wait, no highlight", G::kActionIdle, 60000, false},
      {"idle wait", G::kActionIdle, 60000, true},
      {"done eating", G::kActionDoneEating, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    level->mTutorial.SetShowGiftBoxHighlight(c.highlight);
    guest->mGiftGlow->SetVisible(false);
    guest->mGiftGlowShown = false;
    guest->mCurrentAction = c.action;
    guest->mNeedTimer = c.timer;
    Tick();
    EXPECT_EQ(guest->mGiftGlow->mVisible, c.highlight);
    EXPECT_EQ(guest->mGiftGlowShown, c.highlight);
  }
  level->mTutorial.SetShowGiftBoxHighlight(false);
}

// A neighbour's open coffee request wears on a guest in its idle wait at a
// tenth of the time; with a level file's small tolerance (300) it reaches
// none within the wait, and stays there: the mood band is angry, never below,
// and the balloon of the need that starts after the wait is the angry one.
TEST_F(GuestRulesLevel, AnOpenCoffeeRequestWearsPatienceDownToNoneAndNoFurther) {
  TGameLevel* level = PlayWithGuests();
  ASSERT_NE(level, nullptr);
  G* guest = level->mGuests[1];
  ASSERT_TRUE(Seat(level, guest, 0, 0));
  TWeddingTable* table = guest->GetCurrentTable();
  table->mOpenCoffeeRequests = 1;
  guest->mMaxPatience = 300;
  guest->mPatience = 100;
  guest->mCurrentAction = G::kActionIdle;
  guest->mNextNeed = G::kNeedAppetizer;
  guest->mNeedTimer = 4000;
  int lowest = guest->mPatience;
  int lowestBand = guest->GetToleranceLevel();
  mTickHooks.push_back([&](int) {
    lowest = std::min(lowest, guest->mPatience);
    lowestBand = std::min(lowestBand, guest->GetToleranceLevel());
  });
  ASSERT_TRUE(TickUntil([&] { return guest->GetCurrentAction() == G::kActionWaiting; }, 300));
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(lowestBand, 0);
  ASSERT_GE(guest->GetToleranceLevel(), 0);
  EXPECT_EQ(guest->GetCurrentNeed(), G::kNeedAppetizer);
  EXPECT_STREQ(guest->GetThoughtBalloon().get_utf8(), "ui/request_appetizer03");
  EXPECT_NE(guest->mCurIcon, nullptr);
}

// The level's outro screen cannot open (its script does not compile): the
// level stays on top and keeps ticking in its end mode, but the level end
// (counting the result, storing the total, logging the score, cleaning the
// level, asking for the outro) happens once.
class GuestRulesNoOutro : public GuestRulesLevel {
 protected:
  GuestRulesNoOutro() {
    MakeOverlay("nooutro");
    jxTestWriteFile(mOverlay + "/scripts/outro.lua", "this is not ( a script\n");
  }

  // Plays the first level to the end `cheat` gives it (mode `mode`) and
  // past it; `wins`: the wins it counts.
  void ExpectOneLevelEnd(const char* cheat, TGameLevel::GameMode mode, int wins) {
    TGameLevel* level = PlayLevel(1, 0);
    ASSERT_NE(level, nullptr);
    const int winsBefore = TSettings::GetInstance()->GetWinCount();
    ASSERT_TRUE(RunLua(cheat));
    ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == mode; }, 50));
    Ticks(25);
    EXPECT_EQ(level->GetGameMode(), mode) << "nothing took the level's place";
    EXPECT_EQ(RanLuaCount("DoModal('scripts/outro.lua')"), 1u);
    EXPECT_EQ(LoggedCount("LevelCompleteStory"), 1u);
    EXPECT_EQ(TSettings::GetInstance()->GetWinCount(), winsBefore + wins);
    EXPECT_EQ(std::count_if(mPrefWrites.begin(), mPrefWrites.end(),
                            [](const SPrefWrite& w) { return w.key == "totalScore"; }),
              1);
  }
};

TEST_F(GuestRulesNoOutro, ALostLevelEndsOnceWhenTheOutroCannotOpen) {
  ExpectOneLevelEnd("CheatLoseLevel()", TGameLevel::GM_LOST, 0);
}

TEST_F(GuestRulesNoOutro, AWonLevelEndsOnceWhenTheOutroCannotOpen) {
  ExpectOneLevelEnd("CheatWinLevel()", TGameLevel::GM_WON, 1);
}

}  // namespace
