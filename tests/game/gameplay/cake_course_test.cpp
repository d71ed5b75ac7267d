// The courses as the player sees them: every food a level of the story can
// serve, the planning's picks, its defaults (the steak dinner) and the
// skipped planning's, has pictures of its own (its dish, its wish icon, its
// place on the counter), each told from every other food's by its pixels;
// a level serving cake bites before a cake shows two trays that differ,
// and a guest who wishes for the cake takes the cake's tray and leaves the
// bites'; and the cake table as the shipped
// levels lay it out on the phone (padded as the executable pads it): the
// couple's thought bubble leaves it in sight, a tap anywhere on the table,
// once it has tipped, sends the planner, each cake the planning offers
// stands on it by its foot, and the counter's cake place takes the tap that
// sends the server for cake where it is drawn; and level 1.3's fuming
// bride, whose alert is drawn and answered by a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "core/file/file.h"
#include "core/texture/texture.h"
#include "game/gameplay/visits_fixture.h"
#include "game/support/content_pictures.h"
#include "game/support/harness_script_world.h"
#include "game/support/planning_picks.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/hintbox.h"
#include "gameplay/itemtable.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/planningselections.h"
#include "gameplay/scoretable.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingwaitress.h"
#include "support/rects.h"

namespace {

using namespace CV52;
using leveltest::PlanningPicksLua;
using jxtest::Centre;

// The planning screen every level runs.
constexpr const char* kCakeCoursePlanning = "scripts/selection_scripts/planning.lua";

// ---------------------------------------------------------------- every food's pictures

// The pictures a course is shown with: its dish (carried on a tray, then in
// front of the guest who eats it), its wish icon and its place on the
// counter (an animation: frame n shows n plates ready).
struct SCakeCourseFood {
  std::string mDish, mIcon, mServing;
  bool operator<(const SCakeCourseFood& o) const {
    return std::tie(mDish, mIcon, mServing) < std::tie(o.mDish, o.mIcon, o.mServing);
  }
};

// The shipped levels and their planning scripts, read as the game reads them.
class CakeCourseContent : public leveltest::LevelHarness {
 protected:
  CakeCourseContent() { mOptions.quickLevels = false; }

  // The food picks of a level's planning script (its window calls stood in
  // for, so that only its table of picks is made): each pick's course and
  // pictures.
  std::vector<std::pair<int, SCakeCourseFood>> PlanningFoods(const std::string& script) {
    EXPECT_TRUE(RunLua(PlanningPicksLua(script, "nil",
                                        "pick.entry.type <= 2 and table.concat({ pick.entry.type, "
                                        "pick.entry.gameImage, pick.entry.thoughtBubbleImage, "
                                        "pick.entry.servingImage }, ' ') or nil",
                                        "gCakeCourseFoods")))
        << script;
    std::vector<std::pair<int, SCakeCourseFood>> foods;
    std::istringstream lines(Eval("gCakeCourseFoods"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      int course = -1;
      SCakeCourseFood food;
      if (!(words >> course >> food.mDish >> food.mIcon >> food.mServing)) {
        ADD_FAILURE() << script << ": " << line;
        continue;
      }
      foods.emplace_back(course, food);
    }
    return foods;
  }

  // The courses' pictures the planning holds now.
  static std::array<SCakeCourseFood, TPlanningSelections::kCourseCount> HeldFoods() {
    std::array<SCakeCourseFood, TPlanningSelections::kCourseCount> held;
    for (size_t c = 0; c < held.size(); ++c) {
      const TPlanningSelections::SCourse& course = TPlanningSelections::GetInstance()->mCourses[c];
      held[c] = {course.mFood.get_utf8(), course.mIcon.get_utf8(), course.mServing.get_utf8()};
    }
    return held;
  }
};

// The food picks of the planning screen every level runs: an appetizer row
// with the cake bites and a cake row of three cakes, each pick with
// pictures of its own (game picture, wish icon, serving picture).
TEST_F(CakeCourseContent, EveryFoodOfThePlanningHasPicturesOfItsOwn) {
  const auto foods = PlanningFoods(kCakeCoursePlanning);
  ASSERT_EQ(foods.size(), 6u);
  int appetizers = 0, cakes = 0;
  for (const auto& [type, food] : foods) {
    appetizers += type == TPlanningSelections::kAppetizer;
    cakes += type == TPlanningSelections::kCake;
  }
  EXPECT_EQ(appetizers, 3);
  EXPECT_EQ(cakes, 3);
  EXPECT_TRUE(std::any_of(foods.begin(), foods.end(), [](const auto& f) {
    return f.first == TPlanningSelections::kAppetizer && f.second.mDish == "food/food_cakebites";
  }));

  std::array<std::set<std::string>, 3> seen;
  for (const auto& [type, food] : foods) {
    const std::string* const names[] = {&food.mDish, &food.mIcon, &food.mServing};
    for (size_t column = 0; column < 3; ++column) {
      SCOPED_TRACE(*names[column]);
      EXPECT_TRUE(seen[column].insert(*names[column]).second) << "two foods share it";
      EXPECT_TRUE(TFile::Exists(str((*names[column] + ".png").c_str())));
    }
    // The counter's places are animations: a frame a count of plates.
    EXPECT_TRUE(TFile::Exists(str((food.mServing + ".xml").c_str()))) << food.mServing;
  }
}

// How far apart the pictures of one role (the dishes, the icons, or one
// frame of the counter's places) of every food lie: what every food's
// picture shows alike (the plate, the mat, the clear ground) tells none
// apart, so each pair is measured over the rest, the pixels where some two
// foods differ. The share of those pixels where the pair differs, the
// smallest over all pairs, with the pair.
struct SCakeCourseApart {
  double mShare = 1.0;
  size_t mFirst = 0, mSecond = 0;
  std::string mFailure;
};
SCakeCourseApart CakeCourseFoodsApart(const std::vector<leveltest::SContentPicture>& pictures) {
  SCakeCourseApart apart;
  const leveltest::SContentPicture& first = pictures.front();
  for (const leveltest::SContentPicture& p : pictures)
    if (p.mWidth != first.mWidth || p.mHeight != first.mHeight) {
      apart.mFailure = "the foods' pictures differ in size";
      return apart;
    }
  std::vector<std::pair<int, int>> part;
  for (int y = 0; y < first.mHeight; ++y)
    for (int x = 0; x < first.mWidth; ++x)
      for (const leveltest::SContentPicture& p : pictures)
        if (leveltest::ContentColoursDiffer(p.At(x, y), first.At(x, y))) {
          part.emplace_back(x, y);
          break;
        }
  if (part.empty()) {
    apart.mFailure = "every food's picture is the same";
    return apart;
  }
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j) {
      size_t differing = 0;
      for (const auto& [x, y] : part) differing += leveltest::ContentColoursDiffer(pictures[i].At(x, y), pictures[j].At(x, y));
      const double share = static_cast<double>(differing) / static_cast<double>(part.size());
      if (share < apart.mShare) apart = {share, i, j, std::string()};
    }
  return apart;
}

// Every food a level can serve, over the whole story (1.1 to 15.10 as
// shipped): for each course the level's file serves (from the appetizer up
// to its last request), the picks of its planning script for that course,
// the planning's defaults (the dinner no planning row picks among them) and
// what a skipped planning serves. Each food has a dish, a wish icon and a
// place on the counter, and each of those is told from every other food's:
// over what the foods' pictures do not all show alike, at least a fifth of
// the pixels differ between any two (a dish drawn as another food's with a
// few pixels changed, or two places showing bare plates, fall far short).
TEST_F(CakeCourseContent, EveryFoodALevelCanServeHasPicturesOfItsOwn) {
  TPlanningSelections* const planning = TPlanningSelections::GetInstance();
  planning->SetDefaultFoods();
  const auto defaults = HeldFoods();
  planning->SetSkippedPlanning();
  const auto skipped = HeldFoods();

  std::set<SCakeCourseFood> foods;
  std::array<std::set<std::string>, TPlanningSelections::kCourseCount> served;
  for (int venue = 1; venue <= 15; ++venue)
    for (int number = 1; number <= 10; ++number) {
      const std::string key = std::to_string(venue) + "." + std::to_string(number);
      SCOPED_TRACE(key);
      SLevelFile file;
      const std::string name = "scripts/game" + key + ".lua";
      ASSERT_TRUE(TLevelFileReader(str(name.c_str()), venue).Load(*mScript, file)) << name;
      const int last = file.mSetting.mLastRequest;
      ASSERT_GE(last, TWeddingGuest::kNeedAppetizer);
      ASSERT_LE(last, TWeddingGuest::kNeedCake);
      const auto picks = PlanningFoods("scripts/selection_scripts/selection" + key + ".lua");
      ASSERT_FALSE(picks.empty());
      for (int course = 0; course + TWeddingGuest::kNeedAppetizer <= last; ++course) {
        std::vector<SCakeCourseFood> level = {defaults[static_cast<size_t>(course)],
                                              skipped[static_cast<size_t>(course)]};
        for (const auto& [type, food] : picks)
          if (type == course) level.push_back(food);
        for (const SCakeCourseFood& food : level) {
          foods.insert(food);
          served[static_cast<size_t>(course)].insert(food.mDish);
        }
      }
    }
  // The default dinner is among them: levels serve a dinner that no
  // planning row picks.
  EXPECT_TRUE(served[TPlanningSelections::kDinner].count(defaults[TPlanningSelections::kDinner].mDish));

  // One set of pictures a food, whichever course serves it.
  std::vector<SCakeCourseFood> list(foods.begin(), foods.end());
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j) {
      SCOPED_TRACE(list[i].mDish + " and " + list[j].mDish);
      EXPECT_NE(list[i].mDish, list[j].mDish) << "one dish with two icons or places";
      EXPECT_NE(list[i].mIcon, list[j].mIcon);
      EXPECT_NE(list[i].mServing, list[j].mServing);
    }
  ASSERT_GE(list.size(), 2u);

  std::vector<leveltest::SContentPicture> dishes(list.size()), icons(list.size());
  std::vector<std::vector<leveltest::SContentPicture>> places(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i].mDish);
    ASSERT_TRUE(leveltest::LoadContentPicture(list[i].mDish + ".png", &dishes[i]));
    ASSERT_TRUE(leveltest::LoadContentPicture(list[i].mIcon + ".png", &icons[i]));
    places[i] = leveltest::LoadContentFrames(list[i].mServing);
    // The place shows none to three plates ready.
    ASSERT_EQ(places[i].size(), 4u) << list[i].mServing;
  }
  const auto expectApart = [&](const std::string& role, const std::vector<leveltest::SContentPicture>& pictures) {
    const SCakeCourseApart apart = CakeCourseFoodsApart(pictures);
    ASSERT_TRUE(apart.mFailure.empty()) << role << ": " << apart.mFailure;
    EXPECT_GE(apart.mShare, 0.2) << role << " of " << list[apart.mFirst].mDish << " and " << list[apart.mSecond].mDish
                                 << " look alike";
  };
  expectApart("the dishes", dishes);
  expectApart("the wish icons", icons);
  // Frame 0, no plate ready, is the bare mat for every food.
  for (size_t frame = 1; frame < 4; ++frame) {
    std::vector<leveltest::SContentPicture> pictures;
    for (const auto& frames : places) pictures.push_back(frames[frame]);
    expectApart("the counter's places, " + std::to_string(frame) + (frame == 1 ? " plate" : " plates") + " ready",
                pictures);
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
