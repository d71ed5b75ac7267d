// The cake bites and the wedding cakes as the player sees them: every food
// of the planning's rows has pictures of its own (its plate, its wish icon,
// its place on the counter), so a level serving cake bites before a cake
// shows two trays that differ, and a guest who wishes for the cake takes
// the cake's tray and leaves the bites'; and the cake table as the shipped
// levels lay it out on the phone (padded as the executable pads it): the
// couple's thought bubble leaves it in sight, a tap anywhere on the table,
// once it has tipped, sends the planner, each cake the planning offers
// stands on it by its foot, and the counter's cake place takes the tap that
// sends the server for cake where it is drawn; and level 1.3's fuming
// bride, whose alert is drawn and answered by a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "core/file/file.h"
#include "core/texture/texture.h"
#include "game/gameplay/planning_picks.h"
#include "game/gameplay/visits_fixture.h"
#include "game/support/harness_script_world.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/hintbox.h"
#include "gameplay/itemtable.h"
#include "gameplay/planningselections.h"
#include "gameplay/scoretable.h"
#include "gameplay/weddingwaitress.h"
#include "support/rects.h"

namespace {

using namespace CV52;
using gameplaytest::PlanningPicksLua;
using jxtest::Centre;

// The planning screen every level runs.
constexpr const char* kCakeCoursePlanning = "scripts/selection_scripts/planning.lua";

// ---------------------------------------------------------------- the planning's food pictures

class CakeCourseContent : public leveltest::LevelHarness {};

// The food picks of the planning screen every level runs (its window calls
// stood in for, so that only its table of picks is made), one line a pick:
// type, game picture, wish icon, serving picture.
TEST_F(CakeCourseContent, EveryFoodOfThePlanningHasPicturesOfItsOwn) {
  ASSERT_TRUE(RunLua(PlanningPicksLua(kCakeCoursePlanning, "{ 0, 0, 0 }",
                                      "pick.entry.type <= 2 and table.concat({ pick.entry.type, pick.entry.gameImage, "
                                      "pick.entry.thoughtBubbleImage, pick.entry.servingImage }, ' ') or nil",
                                      "gCakeCourseFoods")));
  std::istringstream lines(Eval("gCakeCourseFoods"));
  std::vector<std::vector<std::string>> foods;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> food;
    for (std::string word; words >> word;) food.push_back(word);
    ASSERT_EQ(food.size(), 4u) << line;
    foods.push_back(food);
  }
  // An appetizer row with the cake bites and a cake row of three cakes.
  ASSERT_EQ(foods.size(), 6u);
  std::map<std::string, int> cakes;
  for (const auto& food : foods) ++cakes[food[0]];
  EXPECT_EQ(cakes["0"], 3);
  EXPECT_EQ(cakes["2"], 3);

  const char* const kinds[] = {"", "game picture", "wish icon", "serving"};
  for (size_t column = 1; column <= 3; ++column) {
    std::set<std::string> seen;
    for (const auto& food : foods) {
      const std::string& name = food[column];
      SCOPED_TRACE(kinds[column] + std::string(" ") + name);
      EXPECT_TRUE(seen.insert(name).second) << "two foods share it";
      EXPECT_TRUE(TFile::Exists(str((name + ".png").c_str())));
      // The counter's places are animations: a frame a count of plates.
      if (column == 3) {
        EXPECT_TRUE(TFile::Exists(str((name + ".xml").c_str())));
      }
    }
  }
}

// ---------------------------------------------------------------- two trays of cake

// Cake bites picked as the appetizer and the pink cake as the cake, as
// level 1.3's right picks are.
class CakeCourseTrays : public visitstest::VisitsLevel {
 protected:
  static void PickBitesAndPinkCake() {
    TPlanningSelections* picks = TPlanningSelections::GetInstance();
    picks->SetFood(TPlanningSelections::kAppetizer, str("food/food_cakebites"), str("food/icon_cakebites"),
                   str("food/serving_cakebites"));
    picks->SetFood(TPlanningSelections::kCake, str("food/food_cakepink"), str("food/icon_cakepink"),
                   str("food/serving_cakepink"));
    picks->mCakeImage = str("ui/wedding_planning/cake_pinktower");
  }
  static TPoint StackCentre(TGameLevel* level, int course) {
    TRect r;
    level->mItemTable->GetObstacleRect(course, &r);
    return Centre(r);
  }
  // The server sent to a stack by a tap and back with its plate in `hand`.
  bool Fetch(TGameLevel* level, int course, std::shared_ptr<TRequestItem> TWeddingWaitress::*hand) {
    TWeddingWaitress* server = Server(level);
    if (!level->OnGameTouchDown(StackCentre(level, course))) return false;
    return TickUntil([&] { return (server->*hand) != nullptr; }, 1500);
  }
};

TEST_F(CakeCourseTrays, ACakeWishTakesTheCakesTrayAndLeavesTheBitesTray) {
  PickBitesAndPinkCake();
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(2, &start));
  TGameLevel* const level = start.level;
  TWeddingWaitress* const server = start.server;
  TItemTable& counter = *level->mItemTable;
  ASSERT_TRUE(TickUntil(
      [&] {
        return counter.mFoodItems[kCourseAppetizer]->mPlatesReady > 0 && counter.mFoodItems[kCourseCake]->mPlatesReady > 0;
      },
      1000));

  // The counter shows the two courses apart.
  EXPECT_EQ(counter.mFoodItems[kCourseAppetizer]->GetAnimTexture(),
            CV40::TAnimatedTexture40::Get(str("food/serving_cakebites"), str(), str()));
  EXPECT_EQ(counter.mFoodItems[kCourseCake]->GetAnimTexture(),
            CV40::TAnimatedTexture40::Get(str("food/serving_cakepink"), str(), str()));

  // A tray of each, the bites in the right hand, the cake in the left: two
  // plates that look different.
  ASSERT_TRUE(Fetch(level, kCourseAppetizer, &TWeddingWaitress::mRightItem));
  ASSERT_TRUE(Fetch(level, kCourseCake, &TWeddingWaitress::mLeftItem));
  const std::shared_ptr<TRequestItem> bites = server->mRightItem;
  const std::shared_ptr<TRequestItem> cake = server->mLeftItem;
  EXPECT_EQ(bites->mObjectType, TGameLevel::kItemAppetizer);
  EXPECT_EQ(cake->mObjectType, TGameLevel::kItemCake);
  EXPECT_EQ(bites->mTexture, TTexture::Get(str("food/food_cakebites")));
  EXPECT_EQ(cake->mTexture, TTexture::Get(str("food/food_cakepink")));
  EXPECT_NE(bites->mTexture, cake->mTexture);

  // The first guest wishes for the cake, and shows the pink cake's icon.
  TWeddingGuest* const cakeGuest = start.guests[0];
  Want(level, cakeGuest, TWeddingGuest::kNeedCake);
  ASSERT_TRUE(TapGuest(level, cakeGuest));
  EXPECT_EQ(server->mLeftItem, nullptr) << "the cake is served";
  EXPECT_EQ(server->mRightItem, bites) << "the bites stay on their tray";
  EXPECT_TRUE(cakeGuest->HasBonus(TGameLevel::kItemCake));
  EXPECT_FALSE(cakeGuest->HasBonus(TGameLevel::kItemAppetizer));

  // The bites go to the guest who wishes for the appetizer.
  TWeddingGuest* const bitesGuest = start.guests[1];
  Want(level, bitesGuest, TWeddingGuest::kNeedAppetizer);
  ASSERT_TRUE(TapGuest(level, bitesGuest));
  EXPECT_EQ(server->mRightItem, nullptr);
  EXPECT_TRUE(bitesGuest->HasBonus(TGameLevel::kItemAppetizer));
}

// ---------------------------------------------------------------- the cake table in the shipped levels

// A shipped level on the phone as the executable pads it, in play.
class CakeCourseTableRun : public leveltest::THarnessRun {
 public:
  CakeCourseTableRun() {
    mOptions.quickLevels = false;
    mOptions.padded = true;
  }
  TGameLevel* Open(int venue, int level) {
    if (!Start()) return nullptr;
    return PlayOpenedLevel(venue, level - 1, 300);
  }
  using LevelHarness::Tap;
  using LevelHarness::TickUntil;
  using LevelHarness::mWidth;
  using LevelHarness::mHeight;
  using LevelHarness::Draw;
  using LevelHarness::Pixel;
  using LevelHarness::ReadFrame;
  using LevelHarness::RunLua;
  using LevelHarness::Eval;
};

// The designed levels with a cake course, the crasher level and later
// levels of three venues: each lays its floor out by its own file.
const std::pair<int, int> kCakeCourseLevels[] = {{1, 3}, {1, 5}, {1, 6}, {7, 4}, {15, 10}};

// `check` on each of those levels, opened in play in a fresh run.
template <class Check>
void ForEachCakeCourseLevel(const Check& check) {
  for (const auto& [venue, number] : kCakeCourseLevels) {
    SCOPED_TRACE(std::to_string(venue) + "." + std::to_string(number));
    CakeCourseTableRun run;
    TGameLevel* level = run.Open(venue, number);
    ASSERT_NE(level, nullptr);
    check(run, level);
  }
}

TEST(CakeCourseTable, TheCoupleLeaveItInSightAndATapAnywhereOnItTippedSendsThePlanner) {
  ForEachCakeCourseLevel([](CakeCourseTableRun& run, TGameLevel* level) {
    ASSERT_NE(level->mCakeTable, nullptr);
    TCakeTable& table = *level->mCakeTable;
    TRect drawn;
    table.GetSpriteRect(&drawn, -1);
    ASSERT_GT(drawn.right, drawn.left);
    ASSERT_GE(drawn.top, 0) << "on the screen";
    ASSERT_LE(drawn.right, run.mWidth);

    // The couple's bubble, with its longest comment, ends left of the table
    // and so of the cake on it, which is no wider.
    TScoreTable& head = level->GetScoreTable();
    ASSERT_FALSE(head.HasChairsForGuests());
    head.mComments[0] = str("This was supposed to be perfect!");
    head.PanicCouple(0);
    TRect bubble;
    head.mBubble->GetSpriteRect(&bubble, -1);
    ASSERT_TRUE(head.mBubble->mVisible);
    EXPECT_LE(bubble.right, drawn.left) << "the bubble covers the cake table";

    // Tipped, the table takes a tap at its middle and near its corners:
    // each sends the planner, who rights it, and it tips again.
    const int inset = TUnit(6);
    const TPoint points[] = {Centre(drawn), TPoint(drawn.left + inset, drawn.top + inset),
                             TPoint(drawn.left + inset, drawn.bottom - inset),
                             TPoint(drawn.right - inset, drawn.bottom - inset)};
    for (const TPoint& p : points) {
      SCOPED_TRACE("at " + std::to_string(p.x) + ", " + std::to_string(p.y));
      table.SetOptions(0, 100, level);
      ASSERT_TRUE(run.TickUntil([&] { return level->mBriselEvents.IsBriselEventOnNow(1002); }, 50));
      ASSERT_EQ(table.GetCurState(), 1);
      const std::shared_ptr<TWeddingObject> object = level->mBriselEvents.GetEventWeddingObject(1002);
      ASSERT_NE(object, nullptr);
      run.Tap(p.x, p.y);
      TWeddingWaitress& planner = *level->mPlanner;
      const bool sent = (planner.HasCurrentDest() && planner.GetCurrentDest().mSprite == object.get()) ||
                        (!planner.GetQueue().empty() && planner.GetQueue().back().mSprite == object.get());
      ASSERT_TRUE(sent) << "the tap was refused";
      ASSERT_TRUE(run.TickUntil([&] { return table.GetCurState() == 0; }, 1500)) << "she rights the table";
      EXPECT_FALSE(level->mBriselEvents.IsBriselEventOnNow(1002));
    }
  });
}

// Each cake the planning offers is also the cake the level stands on its
// cake table, by its picture's bottom centre at the point the table sets
// (the bottom of the cake's rectangle): the picture ends at the cake's foot
// (its drawing keeps a few rows for its smoothed edge), so the cake stands
// there rather than floating above it. The lowest row the cake changes,
// between the frame drawn with it and without it, is its foot.
TEST(CakeCourseTable, EveryCakeOfThePlanningStandsByItsFootWhereTheTableSetsIt) {
  CakeCourseTableRun run;
  TGameLevel* level = run.Open(1, 3);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mCakeTable, nullptr);
  ASSERT_TRUE(run.RunLua(PlanningPicksLua(kCakeCoursePlanning, "nil",
                                          "pick.entry.type == 2 and pick.entry.buttonImage or nil",
                                          "gCakeCoursePlannedCakes")));
  const std::string listed = run.Eval("gCakeCoursePlannedCakes");
  std::istringstream lines(listed);
  std::vector<std::string> cakes;
  for (std::string line; std::getline(lines, line);) cakes.push_back(line);
  ASSERT_EQ(cakes.size(), 3u) << listed;
  TCakeTable& table = *level->mCakeTable;
  for (const std::string& cake : cakes) {
    SCOPED_TRACE(cake);
    table.SetCake(str(cake.c_str()));
    TRect drawn;
    table.mCake->GetAbsoluteRect(&drawn, -1);
    ASSERT_GT(drawn.bottom, drawn.top);
    // Its bottom, where it stands, on the screen (a tall picture may reach
    // past the top).
    ASSERT_TRUE(drawn.left >= 0 && drawn.right <= run.mWidth && drawn.bottom > 0 && drawn.bottom <= run.mHeight);
    table.mCake->SetVisible(false);
    run.Draw();
    const std::vector<uint8_t> without = run.ReadFrame();
    table.mCake->SetVisible(true);
    run.Draw();
    const std::vector<uint8_t> with = run.ReadFrame();
    int foot = -1;
    for (int y = std::max(drawn.top, 0); y < drawn.bottom; ++y)
      for (int x = drawn.left; x < drawn.right; ++x) {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(run.mWidth) + static_cast<size_t>(x)) * 4;
        if (!std::equal(with.data() + at, with.data() + at + 3, without.data() + at)) foot = y;
      }
    ASSERT_GE(foot, 0) << "the cake is not drawn";
    EXPECT_GE(foot, drawn.bottom - 1 - TUnit(4)) << "its foot is " << drawn.bottom - 1 - foot
                                                 << " rows above the point its table stands it by";
  }
}

// Level 1.3's fuming bride: once the losses have used up the couple's
// patience she fumes and her alert, drawn on the screen, costs 50 points
// every 8 s; a tap on the alert sends the planner, who calms her, and the
// losses stop.
TEST(CakeCourseTable, TheFumingBridesAlertIsDrawnAndATapOnItEndsHerLosses) {
  CakeCourseTableRun run;
  TGameLevel* level = run.Open(1, 3);
  ASSERT_NE(level, nullptr);
  TScoreTable& head = level->GetScoreTable();
  level->SetLevelScore(1000);
  // The last of the couple's patience goes.
  head.mHappiness = 1.0f;
  head.BoostHappiness(-25);
  ASSERT_TRUE(run.TickUntil([&] { return level->mBriselEvents.IsBriselEventOnNow(TScoreTable::kBridezillaEvent); },
                            100));
  ASSERT_TRUE(head.mBridePanic);
  const BriselEvent* alert = nullptr;
  for (const BriselEvent* event : level->mBriselEvents.GetEvents())
    if (event->type == TScoreTable::kBridezillaEvent) alert = event;
  ASSERT_NE(alert, nullptr);
  ASSERT_NE(alert->alertBubble, nullptr);
  ASSERT_TRUE(alert->alertBubble->mVisible);
  TRect drawn;
  alert->alertBubble->GetSpriteRect(&drawn, -1);
  EXPECT_GE(drawn.left, 0);
  EXPECT_GE(drawn.top, 0);
  EXPECT_LE(drawn.right, run.mWidth);
  // Unanswered, she costs 50 every 8 s.
  const int before = head.GetScore();
  ASSERT_TRUE(run.TickUntil([&] { return head.GetScore() <= before - 100; }, 850));

  const TPoint middle = Centre(drawn);
  run.Tap(middle.x, middle.y);
  TWeddingWaitress& planner = *level->mPlanner;
  ASSERT_TRUE(planner.HasCurrentDest()) << "the tap on her alert was refused";
  EXPECT_EQ(planner.GetCurrentDest().mSprite, &head);
  ASSERT_TRUE(run.TickUntil([&] { return !head.mBridePanic; }, 1500)) << "the planner calms her";
  EXPECT_FALSE(level->mBriselEvents.IsBriselEventOnNow(TScoreTable::kBridezillaEvent));
  EXPECT_EQ(head.mHappiness, head.mMaxHappiness);
  const int calmed = head.GetScore();
  run.TickUntil([] { return false; }, 500);
  EXPECT_GE(head.GetScore(), calmed) << "no more losses for her";
}

// Cake is served from the counter, not the cake table: the counter's
// cake place, where its plates are drawn, takes the tap that sends the
// server for one.
TEST(CakeCourseTable, TheCountersCakePlaceTakesATapWhereItIsDrawn) {
  ForEachCakeCourseLevel([](CakeCourseTableRun& run, TGameLevel* level) {
    for (auto& item : level->mQueue) item.mTimeLeft = 0;
    TFoodItem& cake = *level->mItemTable->mFoodItems[kCourseCake];
    ASSERT_TRUE(run.TickUntil([&] { return cake.mPlatesReady == 2; }, 50));
    TRect place;
    level->mItemTable->GetObstacleRect(kCourseCake, &place);
    // Its mat, below the plates on its back edge, shows the count's colour
    // (two plates: blue) at the middle of the place.
    const TPoint middle = Centre(place);
    run.Draw();
    EXPECT_EQ(run.Pixel(middle.x, middle.y), 0x5050D2u) << "drawn elsewhere than it is tapped";
    TWeddingWaitress& server = *level->mWaitresses.back();
    ASSERT_EQ(level->mActiveWaitress.get(), &server);
    run.Tap(middle.x, middle.y);
    EXPECT_EQ(cake.mClaimed, 1);
    ASSERT_TRUE(server.HasCurrentDest()) << "the tap was refused";
    EXPECT_EQ(server.GetCurrentDest().mSprite, cake.mSlots[0].mRequestItem.get());
  });
}

}  // namespace
