// The love-match game played through the level harness on a copy of the
// sample level with a lovesick pair (a woman of kind 9 and a man of kind 1)
// and a short delay: seated at two tables and eating, the pair is offered
// in the planner's balloon once the delay has run; a tap on the planner
// puts hearts over both; the player's drag of the man beside the woman is
// the match, which scores, bursts the hearts and ends the game for the
// level. A game left to run out gives both back what they wanted.
#include <gtest/gtest.h>

#include <string>

#include "compat/cv40/shims.h"
#include "game/gameplay/visits_fixture.h"
#include "gameplay/movingparticle.h"
#include "gameplay/weddingstateanim.h"

namespace {

using namespace CV52;
using visitstest::Centre;
using visitstest::VisitsLevel;
using G = TWeddingGuest;

constexpr int kDelayMs = 2000;
constexpr int kWoman = 9;
constexpr int kMan = 1;

// The sample level with two guests only: its second (a man of kind 1) and
// its fifth made a woman of kind 9 (image rows up to that kind, copies of
// kind 3's); portraits that are real pictures
// for the pair (a guest's portrait is the first name of its row without
// its last four letters); and the game offered every two seconds.
const char* const kLovesickLevel = R"(
levelSetting.matchGameDelay = 2000
gameObject.guestList[5].type = 9
gameObject.guestList = { gameObject.guestList[2], gameObject.guestList[5] }
local function CharRow(name)
  local row = {}
  for i = 1, 9 do row[i] = name end
  return row
end
for t = 5, 10 do
  charImg[t] = CharRow("characters/guests/type3")
  charImgFrameNum[t] = 2
  charImgClickArea[t] = { 0, 0, 56, 104 }
  guestHighlightImages[t] = "characters/guests/type3_highlight"
end
charImg[2][1] = "ui/headicon_1.png"
charImg[10][1] = "ui/headicon_3.png"
)";

bool EatingCourse(const G* guest) {
  const int need = guest->GetCurrentNeed();
  return need == G::kNeedAppetizer || need == G::kNeedDinner || need == G::kNeedCake;
}

class LoveMatchLevel : public VisitsLevel {
 protected:
  LoveMatchLevel() : VisitsLevel(kLovesickLevel) {}

  static G* OfKind(TGameLevel* level, int kind) {
    for (G* guest : level->mGuests)
      if (guest && guest->mGuestType == kind) return guest;
    return nullptr;
  }
  // The drop point of a chair: the chairs' zones overlap, the right end of
  // this chair's is its own.
  static TPoint ChairPoint(TGameLevel* level, size_t table, int seat) {
    TRect chair;
    level->mTables[table]->GetChair(seat)->GetChairRect(&chair);
    return TPoint(chair.right + TUnit(20) - 1, Centre(chair).y);
  }
  // The player drags the guest to the chair, through the level's touch
  // handlers as they hand it on; whether it sits there.
  bool DragToChair(TGameLevel* level, G* guest, size_t table, int seat) {
    DragOnFloor(level, TapPoint(level, guest), ChairPoint(level, table, seat));
    return guest->GetCurrentTable() == level->mTables[table].get() && guest->GetSeatIndex() == seat;
  }
  // A tap on the guest; the server walks there and takes its gift.
  bool TapForGift(TGameLevel* level, G* guest) {
    if (!TapGuest(level, guest)) return false;
    return TickUntil([&] { return guest->GetCurrentNeed() != G::kNeedGift; }, 1500);
  }

  // The level in play with the woman at the first table and the man at the
  // second, both past their gifts and waiting for a course, and the pair
  // offered; fails the test otherwise. `offeredAfter` is how long after
  // both were eating the offer came.
  void OfferedPair(TGameLevel** level, G** woman, G** man, int* offeredAfter) {
    *level = Play();
    ASSERT_NE(*level, nullptr);
    TGameLevel* game = *level;
    ASSERT_EQ(game->mMatchGameDelay, kDelayMs);
    *woman = OfKind(game, kWoman);
    *man = OfKind(game, kMan);
    ASSERT_NE(*woman, nullptr);
    ASSERT_NE(*man, nullptr);
    ASSERT_TRUE(DragToChair(game, *woman, 0, 0));
    ASSERT_TRUE(DragToChair(game, *man, 1, 0));
    for (G* guest : {*woman, *man})
      ASSERT_TRUE(TickUntil([&] { return guest->GetCurrentNeed() == G::kNeedGift && guest->HasRequestIcon(); },
                            500));
    EXPECT_EQ(game->mLoveGuest1, nullptr) << "nobody eats yet";
    ASSERT_TRUE(TapForGift(game, *woman));
    ASSERT_TRUE(TapForGift(game, *man));
    ASSERT_TRUE(TickUntil([&] { return EatingCourse(*woman) && EatingCourse(*man); }, 1000));
    EXPECT_EQ(game->mLoveGuest1, nullptr);
    int ticks = 0;
    int idleBefore = -1;
    ASSERT_TRUE(TickUntil(
        [&] {
          ++ticks;
          if (game->mLoveGuest1) return true;
          idleBefore = game->mLoveIdleTime;
          return false;
        },
        kDelayMs / kTickMs + 5));
    *offeredAfter = (ticks - 1) * kTickMs;
    EXPECT_EQ(idleBefore, kDelayMs - kTickMs) << "offered in the tick the idle time reached the delay";
    EXPECT_EQ(game->mLoveIdleTime, 0);
  }
  // A tap on the planner's head: lower down, what she stands in front of
  // on the sample floor comes before the characters in the tap's routing.
  // Then a tick.
  void TapPlanner(TGameLevel* level) {
    TRect r;
    level->mPlanner->GetSpriteRect(&r, -1);
    level->OnGameTouchDown(TPoint(Centre(r).x, r.top + (r.bottom - r.top) / 8));
    Tick();
  }
};

TEST_F(LoveMatchLevel, ThePairDraggedSideBySideIsAMatchThatEndsTheGame) {
  TGameLevel* level = nullptr;
  G* woman = nullptr;
  G* man = nullptr;
  int offeredAfter = 0;
  ASSERT_NO_FATAL_FAILURE(OfferedPair(&level, &woman, &man, &offeredAfter));
  EXPECT_LE(offeredAfter, kDelayMs) << "offered at the next round of the delay";
  // The pair, in the planner's thought balloon with both portraits.
  EXPECT_EQ(level->mLoveGuest1, woman);
  EXPECT_EQ(level->mLoveGuest2, man);
  const std::shared_ptr<TMovingParticle>& balloon = level->mPlanner->mIcon;
  ASSERT_NE(balloon, nullptr);
  EXPECT_NE(balloon->mParent, nullptr) << "in the scene";
  ASSERT_TRUE(balloon->GetLayer1() && balloon->GetLayer2());
  const auto womanPortrait = CV40::TTexture_Get(str("ui/headicon_3"), 1);
  const auto manPortrait = CV40::TTexture_Get(str("ui/headicon_1"), 1);
  ASSERT_NE(womanPortrait, nullptr);
  ASSERT_NE(manPortrait, nullptr);
  EXPECT_EQ(balloon->GetLayer1()->mTexture, womanPortrait);
  EXPECT_EQ(balloon->GetLayer2()->mTexture, manPortrait);
  EXPECT_FALSE(woman->mCurIcon) << "the pair's own balloons go";

  // A tap on the planner: hearts over both, and both want to sit together.
  TapPlanner(level);
  EXPECT_TRUE(level->mLoveGameAccepted);
  EXPECT_FALSE(level->mPlanner->mIcon) << "the balloon goes";
  for (G* guest : {woman, man}) {
    EXPECT_EQ(guest->GetCurrentNeed(), G::kNeedLoveMatch);
    ASSERT_TRUE(guest->mCurIcon);
    ASSERT_TRUE(guest->mCurIcon->GetLayer1());
    EXPECT_EQ(guest->mCurIcon->GetLayer1()->mTexture, CV40::TTexture_Get(str("ui/heart"), 1));
  }
  ASSERT_TRUE(level->mLoveHeart1 && level->mLoveHeart2);
  EXPECT_NE(level->mLoveHeart1->mParent, nullptr);

  // The player drags the man from his table to the chair beside the woman.
  const SScore before = Score(level);
  ASSERT_TRUE(DragToChair(level, man, 0, 1));
  EXPECT_EQ(Score(level).head - before.head, 200);
  EXPECT_EQ(Score(level).panel - before.panel, 200);
  const SPrefWrite* bride = LastWrite("FutureBride");
  const SPrefWrite* groom = LastWrite("FutureGroom");
  ASSERT_NE(bride, nullptr);
  ASSERT_NE(groom, nullptr);
  EXPECT_EQ(bride->value, std::to_string(kMan));
  EXPECT_EQ(groom->value, std::to_string(kWoman));
  ASSERT_TRUE(level->mHeartBurst1 && level->mHeartBurst2);
  EXPECT_TRUE(level->mHeartBurst1->mVisible && level->mHeartBurst2->mVisible) << "the hearts burst";
  EXPECT_FALSE(level->mLoveHeart1);
  EXPECT_FALSE(level->mLoveHeart2);
  EXPECT_EQ(level->mLoveGuest1, nullptr);
  for (G* guest : {woman, man}) EXPECT_NE(guest->GetCurrentNeed(), G::kNeedLoveMatch);
  // The bursts play out and go; the game never comes back in the level.
  EXPECT_TRUE(TickUntil([&] { return !level->mHeartBurst1 && !level->mHeartBurst2; }, 500));
  Ticks(3 * kDelayMs / kTickMs);
  EXPECT_EQ(level->mLoveGuest1, nullptr);
  EXPECT_FALSE(level->mPlanner->mIcon);
}

TEST_F(LoveMatchLevel, AnAcceptedGameThatRunsOutGivesBothBackTheirNeeds) {
  TGameLevel* level = nullptr;
  G* woman = nullptr;
  G* man = nullptr;
  int offeredAfter = 0;
  ASSERT_NO_FATAL_FAILURE(OfferedPair(&level, &woman, &man, &offeredAfter));
  const int wanted[] = {woman->GetCurrentNeed(), man->GetCurrentNeed()};
  TapPlanner(level);
  ASSERT_EQ(woman->GetCurrentNeed(), G::kNeedLoveMatch);
  const int length = level->mMatchGameLength;
  // The hearts stay for the game's length, then the game ends unmatched.
  int ticks = 0;
  ASSERT_TRUE(TickUntil(
      [&] {
        ++ticks;
        return level->mLoveGuest1 == nullptr;
      },
      length / kTickMs + 10));
  EXPECT_GE(ticks * kTickMs, length - 2 * kTickMs);
  const G* const pair[] = {woman, man};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pair[i]->GetCurrentNeed(), wanted[i]) << "the course wanted before";
    EXPECT_TRUE(pair[i]->HasRequestIcon()) << "and its balloon";
    EXPECT_NE(pair[i]->GetCurrentAction(), G::kActionLoveMatch);
    EXPECT_FALSE(pair[i]->mInLoveGame);
  }
  EXPECT_FALSE(level->mLoveHeart1);
  EXPECT_FALSE(level->mLoveGameAccepted);
  EXPECT_EQ(level->mMatchGameDelay, 99999) << "the next game is a long way off";
  const SPrefWrite* bride = LastWrite("FutureBride");
  EXPECT_EQ(bride, nullptr) << "no match";
}

}  // namespace
