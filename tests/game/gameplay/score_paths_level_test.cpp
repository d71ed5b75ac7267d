// The head table's score, which the goals and the level's end read, and the
// status panel's, which the player reads, are one score: a copy of the
// sample level with a wedding crasher in place of its sixth guest, played
// through the level harness along every way the level scores (seatings and
// their combo, a waiting neighbour settled, a dislike that held, a favour
// on the chair, the crasher, a reseat, the love match, the deliveries, the
// planner's fix, the penalties, a dancer, the planning bonus, the cheats,
// the dance-floor boost and its wind-down), the two compared after each.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/gameplay/visits_fixture.h"
#include "game/support/owned_boosts.h"
#include "gameplay/musictable.h"
#include "gameplay/scoreboard.h"
#include "gameplay/scoretable.h"
#include "gameplay/weddingobject.h"

namespace {

using namespace CV52;
using visitstest::Centre;
using visitstest::kCrasherInPlaceOfTheSixthGuest;
using visitstest::VisitsLevel;

class ScorePaths : public VisitsLevel {
 protected:
  ScorePaths() : VisitsLevel(kCrasherInPlaceOfTheSixthGuest) {}

  // Drags the guest from the line onto that seat of the table (counted
  // from 0), as the player does; whether it sits there.
  bool SeatAt(TGameLevel* level, TWeddingGuest* guest, size_t table, int seat) {
    if (table >= level->mTables.size()) return false;
    TWeddingTable* at = level->mTables[table].get();
    TRect chair;
    at->GetChair(seat)->GetChairRect(&chair);
    // The chairs' zones overlap; the right end of this chair's is its own.
    DragOnFloor(level, Centre(guest->GetTappingRect()), TPoint(chair.right + TUnit(20) - 1, Centre(chair).y));
    return guest->GetCurrentTable() == at && guest->GetSeatIndex() == seat;
  }

  // The figure the panel shows, in the panel's own format.
  static std::string PanelText(TGameLevel* level) {
    const std::shared_ptr<TScoreBoard>& board = level->mStatusWidget->mScoreBoard;
    return board->GetText().get_utf8();
  }
  static std::string Shown(TGameLevel* level, int score) {
    return str::getFormatted(level->mStatusWidget->mScoreBoard->mFormat, score).get_utf8();
  }
};

TEST_F(ScorePaths, ThePanelShowsTheHeadTablesScoreAfterEveryWayOfScoring) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mStatusWidget, nullptr);
  TWeddingGuest* crasher = nullptr;
  std::vector<TWeddingGuest*> g;
  for (TWeddingGuest* guest : level->mGuests) {
    if (guest->mGuestType == 19)
      crasher = guest;
    else
      g.push_back(guest);
  }
  ASSERT_NE(crasher, nullptr);
  ASSERT_EQ(g.size(), 5u);
  for (TWeddingGuest* guest : g) guest->mMatchType = -1;
  TWeddingWaitress* const server = Server(level);
  TWeddingWaitress* const planner = level->mPlanner.get();
  ASSERT_EQ(level->mTables.size(), 2u);
  // Table 0 is the blue table, id 1.
  ASSERT_EQ(level->mTables[0]->mTableId, 1);

  // Each step must move the score; a step that cannot be set up fails
  // itself.
  const struct {
    const char* name;
    std::function<void()> run;
  } steps[] = {
      {"a waiting neighbour settled by a newcomer who is not pleased",
       [&] {
         const int before = level->GetScoreTable().GetScore();
         ASSERT_TRUE(SeatAt(level, g[0], 0, 0));
         ASSERT_EQ(level->GetScoreTable().GetScore(), before) << "alone, the guest waits for company";
         g[1]->mMatchType = 151;  // anywhere but the blue table
         ASSERT_TRUE(SeatAt(level, g[1], 0, 1));
       }},
      {"a matched seating that continues the combo", [&] { ASSERT_TRUE(SeatAt(level, g[2], 0, 2)); }},
      {"a dislike that still holds when the wait runs out",
       [&] {
         g[3]->mMatchType = 20;  // no red guest beside it
         ASSERT_TRUE(SeatAt(level, g[3], 1, 0));
         ASSERT_EQ(g[3]->GetCurrentNeed(), TWeddingGuest::kNeedSeatWishWait);
         g[3]->mSeatWishTimer = 1;
         const int before = level->GetScoreTable().GetScore();
         ASSERT_TRUE(TickUntil([&] { return level->GetScoreTable().GetScore() != before; }, 20));
       }},
      {"a favour on the chair",
       [&] {
         const std::shared_ptr<TWeddingChair> chair = level->mTables[1]->GetChair(3);
         chair->SetItemFavor(TWeddingObject::Create(0));
         ASSERT_TRUE(SeatAt(level, g[4], 1, 3));
         ASSERT_EQ(chair->getItemFavor(), nullptr) << "the favour was taken";
       }},
      {"a seated crasher", [&] { ASSERT_TRUE(SeatAt(level, crasher, 1, 1)); }},
      {"a reseat request met",
       [&] {
         g[2]->SaveStateBeforeReseat();
         Want(level, g[2], TWeddingGuest::kNeedReseat);
         level->CheckNewMatch(g[2], false);
       }},
      {"the love match",
       [&] {
         level->mLoveGuest1 = g[0];
         level->mLoveGuest2 = g[1];
         level->CheckLoveMatch(g[0]);
       }},
      {"a course delivered",
       [&] {
         Want(level, g[2], TWeddingGuest::kNeedAppetizer);
         Hold(server, TGameLevel::kItemAppetizer, 0, level);
         ASSERT_TRUE(TapGuest(level, g[2]));
       }},
      {"a drink delivered",
       [&] {
         Want(level, g[0], TWeddingGuest::kNeedDrink);
         Hold(server, TGameLevel::kItemDrink, 0, level);
         ASSERT_TRUE(TapGuest(level, g[0]));
       }},
      {"two gifts at the head table, the second a combo",
       [&] {
         Hold(server, TGameLevel::kItemGift, TGameLevel::kItemGift, level);
         level->VisitScoreTable(nullptr, server);
       }},
      {"a song request at the music table",
       [&] {
         Hold(server, TGameLevel::kItemSongList, 0, level);
         level->VisitMusicTable(level->mMusicTable.get(), server);
       }},
      {"the planner calms the bride",
       [&] {
         level->GetScoreTable().mBridePanic = true;
         Hold(planner, 0, 0, level);
         level->VisitScoreTable(nullptr, planner);
       }},
      {"a dish dumped",
       [&] {
         SGameplayProcessState::Get().mLastLossEffectTime = 0;
         Hold(server, TGameLevel::kItemDinner, 0, level);
         level->VisitDishBin(server);
       }},
      {"a guest out of patience",
       [&] {
         Want(level, g[1], TWeddingGuest::kNeedDinner);
         g[1]->mPatience = 1;
         const int before = level->GetScoreTable().GetScore();
         ASSERT_TRUE(TickUntil([&] { return level->GetScoreTable().GetScore() != before; }, 20));
         g[1]->mPatience = kLongPatience;
       }},
      {"a guest sent to dance", [&] { level->SendToDance(g[4]); }},
      {"the planning bonus", [&] { level->AddWeddingPlanningPoints(2); }},
      {"the points cheat", [&] { level->CheatPoints(); }},
      {"the dance-floor boost",
       [&] {
         ASSERT_NE(leveltest::OwnDanceFloorBoosts(1), nullptr);
         level->UseBoost(str(leveltest::kDanceFloorBoost));
         ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_TIMEOUT; }, 300));
       }},
      {"a dancer of the wind-down",
       [&] {
         const int before = level->GetScoreTable().GetScore();
         ASSERT_TRUE(TickUntil([&] { return level->GetScoreTable().GetScore() != before; }, 100));
         ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_TIMEOUT);
       }},
      {"the expert win cheat", [&] { level->CheatWinExpert(); }},
      {"the win cheat", [&] { level->CheatWinLevel(); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    const int before = level->GetScoreTable().GetScore();
    const int panelBefore = level->mStatusWidget->GetScore();
    s.run();
    if (HasFatalFailure()) return;
    const int head = level->GetScoreTable().GetScore();
    EXPECT_NE(head, before) << "the step scored";
    EXPECT_EQ(level->mStatusWidget->GetScore() - panelBefore, head - before) << "the same change on both";
    EXPECT_EQ(level->mStatusWidget->GetScore(), head);
    EXPECT_EQ(PanelText(level), Shown(level, head));
  }
}

}  // namespace
