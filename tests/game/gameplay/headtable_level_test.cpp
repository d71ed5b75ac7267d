// The head table and its couple in a running level: on the sample level the
// head table stands at its place with the level's goals, its couple and the
// planning bonus, takes taps in its zone and the upset bride's, the couple
// dance after the last guest and guests coming in get partners for their
// wishes; on a copy whose file marks a table as the head table, the couple
// sit at it as guests beside the gift table and ask for drinks while happy;
// and in every level of the story, as the sample ships it, the head table
// and its couple are drawn inside the zone that takes the head table's taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "app/settings.h"
#include "core/prefs.h"
#include "core/texture/texture.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/hintbox.h"
#include "gameplay/scoretable.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "support/image_encoders.h"
#include "support/scratch.h"
#include "support/rects.h"
#include "support/str_text.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

using jxtest::Edges;
using leveltest::X;
using leveltest::Y;
using jxtest::S;

class CoupleLevel : public LevelPlayTest {
 protected:
  // The first sample level with `extra` Lua run after its file; the end
  // of level fireworks get effect files so that their start is counted.
  explicit CoupleLevel(const std::string& extra) {
    MakeOverlay("couple");
    const std::string effect = SampleAsset("fx/fx_kiss.lua");
    for (const char* name : {"fx_end_of_level_1", "fx_end_of_level_1_fullscreen"})
      jxTestWriteFile(mOverlay + "/fx/" + name + ".lua", effect);
    if (!extra.empty()) {
      std::string text = SampleAsset("scripts/game1.1.lua");
      jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", text + "\n" + extra + "\n");
    }
  }
  void SetUp() override {
    LevelPlayTest::SetUp();
    if (HasFatalFailure()) return;
    TScoreTable::TIME_TO_NEXT_REQUEST() = 10000;
  }
  void TearDown() override {
    TScoreTable::TIME_TO_NEXT_REQUEST() = 10000;
    LevelPlayTest::TearDown();
  }

  // The level in play, past the planner's opening talk.
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    game->mTalkBubbleShown = false;
    return game;
  }
  static bool HasObstacle(TGameLevel* level, const TRect& r) {
    return std::any_of(level->mObstacleRects.begin(), level->mObstacleRects.end(),
                       [&](const TRect& o) { return Edges(o) == Edges(r); });
  }

};

class SampleCouple : public CoupleLevel {
 protected:
  SampleCouple() : CoupleLevel("") {}
};

// The sample with a third table marked as the head table, a fourth marked
// too (only the first counts), and the couple's requests configured.
class CoupleAsGuests : public CoupleLevel {
 protected:
  CoupleAsGuests()
      : CoupleLevel(
            "table.insert(gameObject.availableTables, { tableID = 3, numChairs = 4, x = 520, y = 120, "
            "tableImage = \"tables/table_red\", markImage = \"tables/mark_red\", color = \"Blue\", bridalTable = 1 })\n"
            "table.insert(gameObject.availableTables, { tableID = 4, numChairs = 4, x = 60, y = 120, "
            "tableImage = \"tables/bridaltable_03_x4\", markImage = \"tables/mark_blue\", bridalTable = 1 })\n"
            "gameObject.coupleData = { requestWine = 1, percentRequestDrink = 100, requestMusic = 0, "
            "requestTolerance = 9000, timeToNextRequest = 400 }") {}
};

// The sample with the thought bubble's picture a plain block of one colour,
// so that the picture and the black text on it can be told apart.
class CoupleBubble : public CoupleLevel {
 protected:
  CoupleBubble() : CoupleLevel("") {
    jxTestWriteFile(mOverlay + "/ui/thoughtballoon.png", jxtestimg::SolidPng(kWidth, kHeight, kColour << 8 | 0xFF));
  }
  static constexpr int kWidth = 300, kHeight = 120;
  static constexpr uint32_t kColour = 0x30A060;

  // The box around every pixel for which `differs(before, after)` holds;
  // empty (right <= left) when none does.
  template <typename Differs>
  TRect Box(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, Differs differs) const {
    TRect box(mWidth, mHeight, 0, 0);
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4;
        if (!differs(Rgb(before, i), Rgb(after, i))) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    return box;
  }
  static uint32_t Rgb(const std::vector<uint8_t>& frame, size_t i) {
    return uint32_t{frame[i]} << 16 | uint32_t{frame[i + 1]} << 8 | frame[i + 2];
  }
};

// The sample with wishes given to some of its guests.
class GuestWishes : public CoupleLevel {
 protected:
  GuestWishes()
      : CoupleLevel(
            "gameObject.guestList[2].matchType = 22\n"
            "gameObject.guestList[3].matchType = 2\n") {}
};

}  // namespace

// ---------------------------------------------------------------- the couple's own table

TEST_F(SampleCouple, TheHeadTableStandsAtItsPlaceWithTheLevelsGoalsItsCoupleAndThePlanningBonus) {
  TSettings* settings = TSettings::GetInstance();
  ASSERT_NE(settings, nullptr);
  settings->GetPreferences()->SetInt(str("FutureBride"), 12, settings->GetCurrentUser(), false);
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  const size_t bonusSounds = SoundCount("wedding_planning_bonus");
  Tick();  // the first play tick
  TScoreTable& head = level->GetScoreTable();
  EXPECT_EQ(head.mLevel, level);
  EXPECT_EQ(head.mParent, level->mRootSprite.get());
  EXPECT_EQ(head.mObjectType, TScoreTable::kObjectType);

  // The planning's default picture, its bottom centre at (620, 170), and
  // its rectangle an obstacle.
  ASSERT_NE(head.mTexture, nullptr);
  EXPECT_EQ(head.mTexture->GetWidth(), 160u);
  TRect rect;
  head.GetSpriteRect(&rect, 0);
  EXPECT_NEAR(rect.bottom, Y(170), 1);
  EXPECT_NEAR((rect.left + rect.right) / 2, X(620), 1);
  EXPECT_EQ(rect.right - rect.left, head.GetSpriteWidth());
  EXPECT_TRUE(HasObstacle(level, rect));

  // The sample's scores: expert 600, the pass score 400 added to the goal
  // in a story level, the couple fully happy at 500.
  EXPECT_EQ(head.mExpertScore, 600);
  EXPECT_EQ(head.mGoalScore, 400);
  EXPECT_EQ(head.mMaxHappiness, 500.0f);
  EXPECT_EQ(head.mHappiness, 500.0f);
  EXPECT_EQ(head.mMood, TScoreTable::kMoodHappy) << "the play ticks run the couple";

  // The couple from the profile: bride 12 as stored, groom 0 by default.
  EXPECT_EQ(head.mBrideNumber, 12);
  EXPECT_EQ(head.mGroomNumber, 0);
  // The states keep the files' names without their ".xml".
  ASSERT_EQ(head.mBride->mStates.size(), 5u);
  EXPECT_EQ(S(head.mBride->mStates[0]), "characters/couples/bride12/bride12_1");
  EXPECT_EQ(S(head.mBride->mStates[4]), "characters/couples/bridezilla/bridezilla");
  ASSERT_EQ(head.mGroom->mStates.size(), 4u);
  EXPECT_EQ(S(head.mGroom->mStates[3]), "characters/couples/groom00/groom00_4");
  EXPECT_NE(head.mGroom->GetCurRef(), nullptr) << "the sample's groom loads";

  // Without a marked table: no guest seats, no gift table, not a guest table.
  EXPECT_FALSE(head.HasChairsForGuests());
  EXPECT_EQ(level->mGiftTable, nullptr);
  EXPECT_EQ(std::count_if(level->mTables.begin(), level->mTables.end(),
                          [&](const auto& t) { return t.get() == &head; }),
            0);

  // Three right planning picks: 300 points on the head table and the panel
  // at once, announced by the first play tick.
  EXPECT_EQ(level->mPlanningBonusPoints, 300);
  EXPECT_EQ(head.GetScore(), 300);
  ASSERT_NE(level->mStatusWidget, nullptr);
  EXPECT_EQ(level->mStatusWidget->GetScore(), 300);
  EXPECT_FALSE(level->mPlanningBonusPending);
  EXPECT_GT(SoundCount("wedding_planning_bonus"), bonusSounds);
}

TEST_F(SampleCouple, TapsInTheHeadTableZoneAndOnAnUpsetBrideSendTheRightCharacter) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  ASSERT_NE(level->mActiveWaitress, nullptr);
  ASSERT_NE(level->mPlanner, nullptr);
  ASSERT_NE(level->mActiveWaitress.get(), level->mPlanner.get());
  auto goesToHead = [&](TWeddingWaitress* w) {
    if (w->HasCurrentDest() && w->GetCurrentDest().mSprite == &head) return true;
    return std::any_of(w->GetQueue().begin(), w->GetQueue().end(),
                       [&](const TWeddingWaitress::SDestination& d) { return d.mSprite == &head; });
  };

  // The head table's zone, top of the screen: the selected server goes.
  const int clicks = head.mClickCount;
  EXPECT_TRUE(level->OnGameTouchDown(TPoint(X(600), Y(60))));
  EXPECT_TRUE(goesToHead(level->mActiveWaitress.get()));
  EXPECT_FALSE(goesToHead(level->mPlanner.get()));
  EXPECT_EQ(head.mClickCount, clicks + 1);

  // An upset bride: a touch in her zone, above the table's left half, calls
  // the planner, whoever is selected.
  head.mBridePanic = true;
  TRect rect;
  head.GetSpriteRect(&rect, 0);
  const int centre = (rect.left + rect.right) / 2;
  level->OnGameTouchDown(TPoint(centre - TUnit(60), rect.top - TUnit(50)));
  EXPECT_TRUE(goesToHead(level->mPlanner.get()));
  head.mBridePanic = false;
}

TEST_F(SampleCouple, TheCoupleDanceAfterTheLastGuestWithTheMarchAndFireworksAtTheGoal) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  ASSERT_FALSE(level->mGuests.empty());
  TWeddingGuest* guest = level->mGuests.front();
  const struct {
    const char* name;
    bool arcade;
    bool atGoal;
    bool couple;
  } cases[] = {
      {"arcade: the couple stay", true, true, false},
      {"below the goal: dance without fireworks", false, false, true},
      {"at the goal: fireworks", false, true, true},
  };
  // The effects each call starts: the guest's own are the same every time.
  std::vector<size_t> started;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    level->mArcade = c.arcade;
    level->mDancePhase = true;
    head.SetScore(c.atGoal ? head.mGoalScore : 0);
    const size_t marches = SoundCount("wedding_march_sting");
    const size_t effects = level->GetEffects().GetCount();
    level->SendToDance(guest);
    started.push_back(level->GetEffects().GetCount() - effects);
    Tick();
    EXPECT_EQ(head.mDancers->mParent == level->mRootSprite.get(), c.couple);
    EXPECT_EQ(SoundCount("wedding_march_sting") - marches, c.couple ? 1u : 0u);
    EXPECT_EQ(level->mDancePhase, !c.couple);
    if (c.couple) {
      EXPECT_FALSE(head.mBride->mVisible);
      EXPECT_EQ(head.mBride->mParent, level->mRootSprite.get());
      ASSERT_FALSE(head.mDancers->mStates.empty());
      EXPECT_EQ(S(head.mDancers->mStates[0]), "characters/couples/couple_dance/couple_dance");
    }
  }
  level->mArcade = false;
  ASSERT_EQ(started.size(), 3u);
  EXPECT_GT(started[2], started[1]) << "the fireworks at the goal";
}

TEST_F(CoupleBubble, TheThoughtBubbleShowsItsPictureAndTheCommentAtItsPlaceOverTheLevel) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  THintBox& bubble = *head.mBubble;
  EXPECT_EQ(bubble.mParent, level->mRootSprite.get());
  EXPECT_EQ(bubble.mLayer, 10516);
  EXPECT_EQ(bubble.mHint->mLayer, 10516) << "the text shares the bubble's layer";
  ASSERT_EQ(bubble.GetSpriteWidth(), kWidth);
  ASSERT_EQ(bubble.GetSpriteHeight(), kHeight);
  Draw();
  const std::vector<uint8_t> hidden = ReadFrame();

  // The couple's first comment, then the picture alone.
  head.PanicCouple(0);
  ASSERT_TRUE(bubble.mVisible);
  ASSERT_NE(bubble.GetHint(), str());
  Draw();
  const std::vector<uint8_t> comment = ReadFrame();
  bubble.SetHint(str());
  Draw();
  const std::vector<uint8_t> picture = ReadFrame();

  // The picture: a block of its colour with its top-left corner at its
  // place, and nothing else changed on the screen.
  const TRect place(X(234), Y(0), X(234) + kWidth, Y(0) + kHeight);
  const auto is = [](uint32_t colour) { return [colour](uint32_t, uint32_t after) { return after == colour; }; };
  EXPECT_EQ(Edges(Box(hidden, picture, is(kColour))), Edges(place));
  EXPECT_EQ(Edges(Box(hidden, picture, std::not_equal_to<uint32_t>())), Edges(place));

  // The text: dark strokes on the picture, inside its area (12u right of
  // and 12u above the picture's corner, 32u narrower and as high).
  const TRect area(place.left + TUnit(12), place.top + TUnit(-12), place.left + TUnit(12) + kWidth - TUnit(32),
                   place.top + TUnit(-12) + kHeight);
  const TRect strokes = Box(picture, comment, [](uint32_t before, uint32_t after) {
    return before == kColour && (after >> 16) < 0x30 && ((after >> 8) & 0xFF) < 0x30 && (after & 0xFF) < 0x30;
  });
  ASSERT_GT(strokes.right, strokes.left) << "no text drawn";
  EXPECT_GE(strokes.left, area.left);
  EXPECT_GE(strokes.top, std::max(area.top, place.top));
  EXPECT_LE(strokes.right, area.right);
  EXPECT_LE(strokes.bottom, area.bottom);
  const TRect changed = Box(picture, comment, std::not_equal_to<uint32_t>());
  EXPECT_TRUE(changed.left >= area.left && changed.right <= area.right && changed.bottom <= area.bottom)
      << "the text drawn outside its area";
}

// ---------------------------------------------------------------- wishes of guests coming in

TEST_F(GuestWishes, AGuestComingInGetsTheFirstGuestOfTheWantedTypeAsPartner) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_GE(level->mGuests.size(), 6u);
  std::vector<TWeddingGuest*> guests(level->mGuests.begin(), level->mGuests.end());
  const struct {
    const char* name;
    size_t guest;
    int code;
    size_t partner;  // whose picture becomes the icon; -1: the icon stays
  } cases[] = {
      // No wish, likes green: the first green guest.
      {"a liked type without a wish", 0, 1, 1},
      // Green, not beside blue: the first blue guest.
      {"a dislike", 1, 22, 2},
      // Blue, beside blue: the first blue guest is itself.
      {"its own type, itself first", 2, 2, 2},
      // A table wish names no guest.
      {"a table wish", 3, 101, static_cast<size_t>(-1)},
      // Plain: no wish, likes nobody.
      {"no wish, no likes", 4, -1, static_cast<size_t>(-1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWeddingGuest* guest = guests[c.guest];
    const str iconBefore = guest->mMatchIcon;
    ASSERT_TRUE(TickUntil(
        [&] {
          return std::find(level->mActiveGuests.begin(), level->mActiveGuests.end(), guest) !=
                 level->mActiveGuests.end();
        },
        3000))
        << "the guest never came in";
    EXPECT_EQ(guest->mMatchType, c.code);
    if (c.partner != static_cast<size_t>(-1)) {
      EXPECT_EQ(S(guest->mMatchIcon), S(guests[c.partner]->mImageName));
    }
  }
}

// ---------------------------------------------------------------- the couple as guests

TEST_F(CoupleAsGuests, TheMarkedTableBecomesTheHeadTableWithTheCoupleSeatedBesideTheGiftTable) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  ASSERT_TRUE(head.HasChairsForGuests());
  EXPECT_EQ(head.mNumSeats, 4);
  EXPECT_EQ(head.mTableId, 3);
  EXPECT_TRUE(head.mBlue);
  ASSERT_NE(head.mTexture, nullptr);
  EXPECT_EQ(head.mTexture->GetWidth(), 300u) << "the planning's default head table in its four-seat form";
  EXPECT_EQ(head.GetSpritePos().x, X(520));
  EXPECT_EQ(head.GetSpritePos().y, Y(120));
  EXPECT_TRUE(HasObstacle(level, TRect(X(520), Y(120), X(520) + head.GetSpriteWidth(),
                                       Y(120) + head.GetSpriteHeight())));

  // Listed with the guest tables, once; the second marked entry is a
  // guest table of its own with its own picture.
  std::vector<TWeddingTable*> tables;
  for (const auto& t : level->mTables) tables.push_back(t.get());
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[2], &head);
  EXPECT_NE(tables[3], &head);
  EXPECT_EQ(tables[3]->mTableId, 4);
  EXPECT_EQ(tables[3]->mObjectType, 1301);
  ASSERT_NE(tables[3]->mTexture, nullptr);
  EXPECT_EQ(tables[3]->mTexture->GetWidth(), 300u);

  // The couple on seats 1 and 2, on the level's root and in its depth
  // order, wishing for their own table; the level finds them at the seats.
  const struct {
    TWeddingGuest* who;
    int seat;
  } couple[] = {{head.mBride.get(), 1}, {head.mGroom.get(), 2}};
  for (const auto& c : couple) {
    SCOPED_TRACE(c.seat);
    EXPECT_EQ(c.who->GetCurrentTable(), &head);
    EXPECT_EQ(c.who->GetSeatIndex(), c.seat);
    EXPECT_EQ(c.who->mParent, level->mRootSprite.get());
    EXPECT_NE(std::find(level->mDepthSprites.begin(), level->mDepthSprites.end(), c.who), level->mDepthSprites.end());
    EXPECT_EQ(c.who->mMatchType, 103);
    EXPECT_EQ(level->GetGuest(&head, c.seat), c.who);
    EXPECT_EQ(c.who->mMaxPatience, 9000) << "the couple's request tolerance";
  }
  EXPECT_EQ(level->GetGuest(&head, 0), nullptr);

  // The gift table at the head table's old place.
  ASSERT_NE(level->mGiftTable, nullptr);
  EXPECT_EQ(level->mGiftTable->mObjectType, 1313);
  EXPECT_EQ(level->mGiftTable->mParent, level->mRootSprite.get());
  TRect gift;
  level->mGiftTable->GetSpriteRect(&gift, 0);
  EXPECT_NEAR(gift.bottom, Y(170), 1);
  EXPECT_NEAR((gift.left + gift.right) / 2, X(620), 1);
  EXPECT_GT(gift.right - gift.left, 0);
}

TEST_F(CoupleAsGuests, TheCoupleAskForADrinkWhileHappyAndDropItWhenUpsetWithoutBubbleOrEffects) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  ASSERT_TRUE(head.HasChairsForGuests());
  EXPECT_EQ(head.mDrinkChance, 100);
  EXPECT_EQ(TScoreTable::TIME_TO_NEXT_REQUEST(), 400);
  ASSERT_TRUE(TickUntil([&] { return head.GetNeedOfCouple() == TWeddingGuest::kNeedDrink; }, 1500))
      << "no drink asked for";
  ASSERT_NE(head.mRequester, nullptr);
  EXPECT_LE(head.mRequester->mPatience, 9000);
  EXPECT_NE(head.mRequester->mCurIcon, nullptr) << "the level shows the drink asked for";
  TWeddingGuest* asking = head.mRequester.get();
  EXPECT_FALSE(head.mBubble->mVisible);

  // Upset: the request goes, and neither steam nor bubble show.
  const size_t effects = level->GetEffects().GetCount();
  head.BoostHappiness(-400);
  ASSERT_TRUE(TickUntil([&] { return head.mMood == TScoreTable::kMoodMad; }, 1000));
  EXPECT_EQ(head.GetNeedOfCouple(), TWeddingGuest::kNeedNone);
  EXPECT_EQ(head.mRequester, nullptr);
  EXPECT_EQ(asking->mCurIcon, nullptr) << "its icon goes with the request";
  EXPECT_FALSE(head.mSteamShown);
  EXPECT_FALSE(head.mBubble->mVisible);
  EXPECT_LE(level->GetEffects().GetCount(), effects);
}

// ---------------------------------------------------------------- seating by drags

namespace {

class SampleSeating : public CoupleLevel {
 protected:
  SampleSeating() : CoupleLevel("") {}

  // The guest first in line onto `seat` of `table`; the guest dragged.
  TWeddingGuest* SeatFirstInLine(TGameLevel* level, TWeddingTable* table, int seat) {
    TWeddingGuest* guest = level->mWaitingSlots[0];
    if (!guest) return nullptr;
    TRect chair, tap = guest->GetTappingRect();
    table->GetChair(seat)->GetChairRect(&chair);
    // The sample's chairs overlap and the first chair whose zone holds the
    // point wins: the right end of this chair's zone is its own.
    DragOnFloor(level, TPoint((tap.left + tap.right) / 2, (tap.top + tap.bottom) / 2),
                TPoint(chair.right + TUnit(20) - 1, (chair.top + chair.bottom) / 2));
    return guest;
  }
};

}  // namespace

TEST_F(SampleSeating, DraggedGuestsAreJudgedAgainstTheirWishesAndTheirNeighbours) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(WaitForAllGuests(level, 400));
  ASSERT_EQ(level->mTables.size(), 2u);
  TWeddingTable* blue = level->mTables[0].get();
  TWeddingTable* red = level->mTables[1].get();
  TScoreTable& head = level->GetScoreTable();
  // The sample's line in file order: red liking green (its wish since it
  // came in), green, blue, yellow wanting the blue table.
  const struct {
    const char* name;
    TWeddingTable* table;
    int seat;
    int type;
    int points;  // the drag's points, with any waiting neighbour settled
    int combo;
    bool angry;
  } drags[] = {
      {"a wish for green alone at the table waits", blue, 0, 0, 0, 0, false},
      {"green beside it: 30, then the waiter's 2 x 30", blue, 1, 1, 30 + 60, 2, false},
      {"blue without a wish beside green: 3 x 30", blue, 2, 2, 90, 3, false},
      {"the blue table's wish at the red table: angry, the combo broken", red, 0, 3, 0, 0, true},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.name);
    const int score = head.GetScore();
    TWeddingGuest* guest = SeatFirstInLine(level, d.table, d.seat);
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->mGuestType, d.type);
    EXPECT_EQ(guest->GetCurrentTable(), d.table);
    EXPECT_EQ(guest->GetSeatIndex(), d.seat);
    EXPECT_EQ(head.GetScore() - score, d.points);
    EXPECT_EQ(level->mSeatingCombo, d.combo);
    EXPECT_EQ(guest->mAngryShown, d.angry);
    if (d.points == 0 && !d.angry) {
      EXPECT_EQ(guest->GetCurrentNeed(), TWeddingGuest::kNeedSeatWishWait);
    }
  }
}

// Every level of the story as the sample ships it, on the phone as the
// game's executable lays it out (with the design area's padding), loaded
// and not played: the head table and its couple, as the frame shows them
// (the pixels that change when they are hidden), lie inside the zone where
// the level takes a tap on the head table, and a tap on each corner of what
// is drawn and on the middle of the table's front is taken. A level that
// places the same pictures at the same places as one measured before is
// not drawn again: the frames would be the same.
std::string HeadTableRectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class HeadTableInEveryLevel : public LevelPlayTest {
 protected:
  HeadTableInEveryLevel() {
    mOptions.quickLevels = false;
    mOptions.padded = true;
  }
  // The rectangle of the pixels that differ between the frame with the
  // head table and the frame without it; empty when none do.
  TRect DrawnHeadTable(TScoreTable& head) {
    Draw();
    const std::vector<uint8_t> with = ReadFrame();
    head.SetVisible(false);
    Draw();
    const std::vector<uint8_t> without = ReadFrame();
    head.SetVisible(true);
    // Row by row, from each end to the first pixel that differs.
    TRect drawn(mWidth, mHeight, 0, 0);
    const size_t row = static_cast<size_t>(mWidth) * 4;
    for (int y = 0; y < mHeight; ++y) {
      const uint8_t* a = with.data() + y * row;
      const uint8_t* b = without.data() + y * row;
      if (std::memcmp(a, b, row) == 0) continue;
      int left = 0, right = mWidth;
      while (std::memcmp(a + left * 4, b + left * 4, 4) == 0) ++left;
      while (std::memcmp(a + (right - 1) * 4, b + (right - 1) * 4, 4) == 0) --right;
      drawn.left = std::min(drawn.left, left);
      drawn.right = std::max(drawn.right, right);
      drawn.top = std::min(drawn.top, y);
      drawn.bottom = std::max(drawn.bottom, y + 1);
    }
    return drawn;
  }
};

TEST_F(HeadTableInEveryLevel, TheHeadTableItsCoupleAndThePlannerAreDrawnWhereTheLevelTakesTheirTaps) {
  ASSERT_TRUE(StartContent());
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  const TRect zone(X(536), Y(0), X(680), Y(128));
  // What the head table draws (its picture and the couple's frames, each
  // with its rectangle) and what it was measured to draw.
  struct SMeasured {
    std::string pictures;
    std::vector<int32_t> places;
    TRect drawn;
  };
  std::vector<SMeasured> measured;
  int draws = 0;
  for (int venue = 1; venue <= 15; ++venue)
    for (int number = 1; number <= 10; ++number) {
      SCOPED_TRACE(std::to_string(venue) + "." + std::to_string(number));
      TGameLevel* level = PlayOpenedLevel(venue, number - 1, 200);
      ASSERT_NE(level, nullptr);
      TScoreTable& head = level->GetScoreTable();
      ASSERT_FALSE(head.HasChairsForGuests()) << "the head table at its fixed place";
      SMeasured now;
      TRect rects[3];
      head.GetSpriteRect(&rects[0], -1);
      head.mBride->GetSpriteRect(&rects[1], -1);
      head.mGroom->GetSpriteRect(&rects[2], -1);
      for (const TRect& r : rects) now.places.insert(now.places.end(), {r.left, r.top, r.right, r.bottom});
      // The head table's picture by its size (the planning's pick, the same
      // file in every level), the couple's by their states and frames.
      for (TWeddingStateAnim* who : {static_cast<TWeddingStateAnim*>(head.mBride.get()),
                                     static_cast<TWeddingStateAnim*>(head.mGroom.get())}) {
        const int state = who->GetCurState();
        now.pictures += (state >= 0 && state < static_cast<int>(who->mStates.size()) ? S(who->mStates[state]) : "?") +
                        "#" + std::to_string(who->GetCurrentFrame()) + " ";
      }
      if (head.mTexture)
        now.pictures += std::to_string(head.mTexture->GetWidth()) + "x" + std::to_string(head.mTexture->GetHeight());
      const auto same = std::find_if(measured.begin(), measured.end(), [&](const SMeasured& m) {
        return m.pictures == now.pictures && m.places == now.places;
      });
      TRect drawn;
      if (same != measured.end()) {
        drawn = same->drawn;
      } else {
        drawn = now.drawn = DrawnHeadTable(head);
        ++draws;
        measured.push_back(now);
      }
      ASSERT_LT(drawn.left, drawn.right) << "the head table is drawn";
      EXPECT_GE(drawn.left, zone.left) << HeadTableRectText(drawn);
      EXPECT_GE(drawn.top, zone.top) << HeadTableRectText(drawn);
      EXPECT_LE(drawn.right, zone.right) << HeadTableRectText(drawn);
      EXPECT_LE(drawn.bottom, zone.bottom) << HeadTableRectText(drawn);
      // The table itself reaches the zone's lower part: its front is drawn
      // there, not only the couple.
      EXPECT_GT(drawn.bottom, Y(100)) << HeadTableRectText(drawn);
      const TPoint taps[] = {{drawn.left, drawn.top},
                             {drawn.right - 1, drawn.top},
                             {drawn.left, drawn.bottom - 1},
                             {drawn.right - 1, drawn.bottom - 1},
                             {(drawn.left + drawn.right) / 2, drawn.bottom - 1}};
      for (const TPoint& p : taps) EXPECT_TRUE(level->OnHeadTableTouch(p)) << p.x << "," << p.y;
      // The planner stands at her table, which the level's tap routing
      // asks before her: her middle lies on her figure, clear of the table.
      TWeddingWaitress& planner = *level->mPlanner;
      TRect figure;
      planner.GetSpriteRect(&figure, -1);
      const TPoint middle((figure.left + figure.right) / 2, (figure.top + figure.bottom) / 2);
      const CV52::TDrawSpec spec(CV52::TVec2(0.0f, 0.0f), 1.0f, CV52::THandheldPlatform::GetDrawScale(), 0);
      EXPECT_TRUE(planner.HitTest(middle, spec, 0, -1)) << HeadTableRectText(figure);
      EXPECT_FALSE(level->mBriselTable->IsPointWithinDishBin(middle)) << "her table takes a tap on her middle";
      ASSERT_TRUE(RunLua("PopModal('maingamewindow')"));
      ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 100)) << TopModalName();
    }
  EXPECT_GE(draws, 1);
}
