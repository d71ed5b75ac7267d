// The kitchen on the sample level: the food counter at stage 6 with one
// course ordered per plate place, its stacks' rectangles among the
// obstacles at stage 8, the planning's food pictures on its stacks; the
// chef cooking the queue one course per tick onto the counter in 2000,
// 1000 or 500 ms by the chef upgrades, and idling when it is done; taps on
// a stack sending the server, who takes the plate on arrival (or, with
// full hands, gives the claim back), the course ordered again; the planner
// and the pigeons refused; the stacks' frames read back from the level's
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "compat/cv40/animated_texture40.h"
#include "core/texture/texture.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/itemtable.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "support/scratch.h"
#include "support/rects.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

using jxtest::Edges;
using leveltest::X;
using leveltest::Y;

class Kitchen : public LevelPlayTest {
 protected:
  Kitchen() {
    mOptions.deviceScale = 2.0f;
    // The third level of the first venue as a copy of the first: its two
    // upgrade slots are the level's to use.
    MakeOverlay("kitchen");
    jxTestWriteFile(mOverlay + "/scripts/game1.3.lua", SampleAsset("scripts/game1.1.lua"));
  }
  // The level in play: the first level without upgrades, else the copy
  // with these two upgrades taken.
  TGameLevel* Play(std::array<int32_t, 2> upgrades = {0, 0}) {
    if (!StartContent()) return nullptr;
    Ticks(3);
    const bool upgraded = upgrades[0] != 0 || upgrades[1] != 0;
    if (upgraded) {
      std::array<int32_t, 10> slots{};
      slots[0] = upgrades[0];
      slots[1] = upgrades[1];
      TSettings* settings = TSettings::GetInstance();
      settings->GetPreferences()->SetBinary(str("levelUpgrade1"), slots.data(), 40, settings->GetCurrentUser(), true);
    }
    TGameLevel* game = PlayOpenedLevel(1, upgraded ? 2 : 0);
    if (!game) return nullptr;
    game->mTalkBubbleShown = false;
    return game;
  }
  static TPoint StackCentre(TGameLevel* level, int course) {
    TRect r;
    level->mItemTable->GetObstacleRect(course, &r);
    return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Every queued course done on the next ticks.
  bool CookAll(TGameLevel* level) {
    for (auto& item : level->mQueue) item.mTimeLeft = 0;
    return TickUntil([&] { return level->mQueue.empty(); }, 20);
  }
  static TWeddingWaitress* Server(TGameLevel* level) { return level->mWaitresses.back().get(); }

};

TEST_F(Kitchen, TheCounterStandsAtStageSixWithACourseOrderedForEachPlate) {
  // The rectangles the stacks give when stage 8 has just run.
  std::vector<std::vector<int>> stageEight;
  size_t obstaclesAtStageEight = 0;
  mTickHooks.push_back([&](int) {
    TGameLevel* level = Level();
    if (!level || level->GetLoadStage() != 9 || !stageEight.empty()) return;
    for (int c = 0; c < 3; ++c) {
      TRect r;
      level->mItemTable->GetObstacleRect(c, &r);
      stageEight.push_back(Edges(r));
    }
    obstaclesAtStageEight = level->mObstacleRects.size();
  });
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  const std::shared_ptr<TItemTable>& counter = level->mItemTable;
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->mLayer, 3);
  EXPECT_EQ(counter->mObjectType, 1304);
  EXPECT_EQ(counter->mLevel, level);
  EXPECT_EQ(counter->mParent, level->mRootSprite.get());
  EXPECT_NE(std::find(level->mObjects.begin(), level->mObjects.end(), counter), level->mObjects.end());
  EXPECT_EQ(std::find(level->mDepthSprites.begin(), level->mDepthSprites.end(), counter.get()),
            level->mDepthSprites.end());
  EXPECT_EQ(counter->GetSpritePos().x, X(740));
  EXPECT_EQ(counter->GetSpritePos().y, Y(30));
  EXPECT_EQ(counter->mTexture, TTexture::Get(str("tables/tables_chef")));
  EXPECT_EQ(counter->GetNumPlatesAllowed(), 6) << "no plate upgrade in the first level";

  // One course per plate place, in the counter's order, 2000 ms each.
  std::vector<int> courses, times;
  for (const auto& item : level->mQueue) {
    courses.push_back(item.mCourse);
    times.push_back(item.mTimeLeft);
  }
  EXPECT_EQ(courses, (std::vector<int>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(times, std::vector<int>(6, 2000));

  // The planning's pictures (the default picks) on the stacks.
  const char* stacks[] = {"food/serving_cheese", "food/serving_chicken", "food/serving_cakewhite"};
  const char* plates[] = {"food/food_cheese", "food/food_chicken", "food/food_cakewhite"};
  for (int c = 0; c < 3; ++c) {
    const TFoodItem& stack = *counter->mFoodItems[static_cast<size_t>(c)];
    EXPECT_EQ(stack.GetAnimTexture(), CV40::TAnimatedTexture40::Get(str(stacks[c]), str(), str())) << c;
    ASSERT_NE(stack.GetAnimTexture(), nullptr) << stacks[c];
    EXPECT_EQ(stack.GetAnimTexture()->GetNumFrames(), 4);
    EXPECT_EQ(stack.mSlots[0].mPlateImage, str(plates[c]));
    EXPECT_EQ(stack.mPlatesReady, 0);
  }

  // Stage 8 put the stacks' three rectangles, as they stood then, right
  // before the planner's table's; the characters walk around them.
  ASSERT_EQ(stageEight.size(), 3u);
  ASSERT_GE(obstaclesAtStageEight, 4u);
  const std::vector<TRect>& obstacles = level->mPlanner->GetObstacles();
  ASSERT_EQ(obstacles.size(), obstaclesAtStageEight);
  for (size_t c = 0; c < 3; ++c) EXPECT_EQ(Edges(obstacles[obstacles.size() - 4 + c]), stageEight[c]) << c;
  EXPECT_EQ(Server(level)->GetObstacles().size(), obstacles.size());
}

struct SCooking {
  std::array<int32_t, 2> upgrades;
  int32_t cookingMs;
  std::vector<int> courses;
};

class KitchenCooking : public Kitchen, public testing::WithParamInterface<SCooking> {};

TEST_P(KitchenCooking, TheChefCooksTheQueueOneCourseATickByHisUpgrades) {
  const SCooking& c = GetParam();
  TGameLevel* level = Play(c.upgrades);
  ASSERT_NE(level, nullptr);
  std::vector<int> courses;
  for (const auto& item : level->mQueue) {
    courses.push_back(item.mCourse);
    EXPECT_EQ(item.mTimeLeft, c.cookingMs);
  }
  EXPECT_EQ(courses, c.courses);
  // Each course reaches its stack when its own cooking time has run out
  // (a time left below 0), and only then does the next one start.
  const int32_t start = level->GetLevelClock();
  std::vector<int32_t> doneAt;
  for (int tick = 0; tick < 2000 && !level->mQueue.empty(); ++tick) {
    Tick();
    int total = 0;
    for (const auto& stack : level->mItemTable->mFoodItems) total += stack->mPlatesReady;
    ASSERT_LE(total, static_cast<int>(doneAt.size()) + 1) << "at most one course a tick";
    if (total > static_cast<int>(doneAt.size())) {
      doneAt.push_back(level->GetLevelClock() - start);
      EXPECT_EQ(level->mChef->GetCurState(), 1) << "cooking while courses wait";
    }
  }
  ASSERT_EQ(doneAt.size(), c.courses.size());
  for (size_t k = 0; k < doneAt.size(); ++k)
    EXPECT_EQ(doneAt[k], static_cast<int32_t>(k + 1) * (c.cookingMs + 20)) << "course " << k;
  std::array<int, 3> ready{};
  for (const int course : c.courses) ++ready[static_cast<size_t>(course)];
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(level->mItemTable->mFoodItems[k]->mPlatesReady, ready[k]);
  EXPECT_EQ(SoundCount("food_ready"), c.courses.size());
  EXPECT_GE(SoundCount("preparing_food"), 1u);
  // The queue empty, the chef goes back to idling once his dish is done.
  EXPECT_TRUE(TickUntil([&] { return level->mChef->GetCurState() == 0; }, 200));
  EXPECT_TRUE(level->mChef->mLoop);
}

INSTANTIATE_TEST_SUITE_P(
    Upgrades, KitchenCooking,
    testing::Values(SCooking{{0, 0}, 2000, {0, 0, 1, 1, 2, 2}}, SCooking{{6, 0}, 1000, {0, 0, 1, 1, 2, 2}},
                    SCooking{{30, 6}, 500, {0, 0, 1, 1, 2, 2}}, SCooking{{9, 0}, 2000, {0, 0, 1, 1, 1, 2, 2}},
                    SCooking{{10, 9}, 2000, {0, 0, 0, 1, 1, 1, 2, 2}}));

TEST_F(Kitchen, TwoCoursesDueAtOnceReachTheCounterOnTwoTicks) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  level->mQueue.clear();
  level->AddQueueItem(kCourseDinner);
  level->AddQueueItem(kCourseCake);
  level->mQueue[0].mTimeLeft = -5;
  level->mQueue[1].mTimeLeft = -5;
  TFoodItem& dinner = *level->mItemTable->mFoodItems[kCourseDinner];
  TFoodItem& cake = *level->mItemTable->mFoodItems[kCourseCake];
  level->UpdateQueueItem(5000);
  EXPECT_EQ(dinner.mPlatesReady, 1);
  EXPECT_EQ(cake.mPlatesReady, 0);
  level->UpdateQueueItem(5000);
  EXPECT_EQ(cake.mPlatesReady, 1);
  EXPECT_TRUE(level->mQueue.empty());
  // A course for a full stack is cooked and lost.
  level->mItemTable->AddFood(kCourseCake);
  level->AddQueueItem(kCourseCake);
  level->UpdateQueueItem(2001);
  EXPECT_EQ(cake.mPlatesReady, 2);
  EXPECT_TRUE(level->mQueue.empty());
}

TEST_F(Kitchen, ATappedPlateGoesToTheServerAndIsOrderedAgain) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(CookAll(level));
  const std::shared_ptr<TItemTable>& counter = level->mItemTable;
  TFoodItem& starter = *counter->mFoodItems[kCourseAppetizer];
  TFoodItem& main = *counter->mFoodItems[kCourseDinner];
  TFoodItem& cake = *counter->mFoodItems[kCourseCake];
  ASSERT_EQ(starter.mPlatesReady, 2);
  TWeddingWaitress* server = Server(level);
  ASSERT_EQ(level->mActiveWaitress.get(), server);

  // The dinner first.
  EXPECT_TRUE(level->OnGameTouchDown(StackCentre(level, kCourseDinner)));
  EXPECT_EQ(main.mClaimed, 1);
  ASSERT_TRUE(server->HasCurrentDest());
  EXPECT_EQ(server->GetCurrentDest().mSprite, main.mSlots[0].mRequestItem.get());
  EXPECT_TRUE(main.mSlots[0].mRequestItem->mCheckmark->mVisible);
  ASSERT_TRUE(TickUntil([&] { return server->mRightItem != nullptr; }, 1500)) << "she reaches the counter";
  const std::shared_ptr<TRequestItem> plate = server->mRightItem;
  EXPECT_EQ(plate->mObjectType, 2);
  EXPECT_EQ(plate->mTexture, TTexture::Get(str("food/food_chicken")));
  EXPECT_EQ(main.mPlatesReady, 1);
  EXPECT_EQ(main.mClaimed, 0);
  ASSERT_EQ(level->mQueue.size(), 1u) << "the plate taken is ordered again";
  EXPECT_EQ(level->mQueue.front().mCourse, kCourseDinner);
  EXPECT_EQ(level->mQueue.front().mTimeLeft, 2000);
  EXPECT_EQ(SoundCount("pickup_food"), 1u);

  // The appetizer into the other hand.
  EXPECT_TRUE(level->OnGameTouchDown(StackCentre(level, kCourseAppetizer)));
  EXPECT_EQ(starter.mClaimed, 1);
  ASSERT_TRUE(TickUntil([&] { return server->mLeftItem != nullptr; }, 1500));
  EXPECT_EQ(server->mLeftItem->mObjectType, 1);
  EXPECT_EQ(server->mLeftItem->mTexture, TTexture::Get(str("food/food_cheese")));
  EXPECT_EQ(server->mRightItem, plate);
  EXPECT_EQ(starter.mPlatesReady, 1);
  EXPECT_EQ(SoundCount("pickup_food"), 2u);

  // With both hands full she takes nothing: the claim goes back and the
  // plate stays.
  const std::shared_ptr<TRequestItem> marker = cake.mSlots[0].mRequestItem;
  EXPECT_TRUE(level->OnGameTouchDown(StackCentre(level, kCourseCake)));
  EXPECT_EQ(cake.mClaimed, 1);
  ASSERT_TRUE(TickUntil([&] { return cake.mClaimed == 0; }, 1500));
  EXPECT_EQ(cake.mPlatesReady, 2);
  EXPECT_FALSE(marker->mCheckmark->mVisible);
  EXPECT_EQ(server->GetItemCount(), 2);
  EXPECT_EQ(SoundCount("pickup_food"), 2u);
}

TEST_F(Kitchen, ThePlannerAndThePigeonsGetNoPlate) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(CookAll(level));
  TFoodItem& main = *level->mItemTable->mFoodItems[kCourseDinner];
  const TPoint m = StackCentre(level, kCourseDinner);
  // The planner selected: the routing ends before the counter.
  const std::shared_ptr<TWeddingWaitress> server = level->mActiveWaitress;
  level->mActiveWaitress = level->mPlanner;
  EXPECT_FALSE(level->OnGameTouchDown(m));
  EXPECT_EQ(main.mClaimed, 0);
  level->mActiveWaitress = server;
  // The pigeons on the counter: the counter takes the tap and refuses it.
  // Their alert bubble is elsewhere, since a tap on it would send the
  // planner before the counter is asked.
  const TPoint away(TUnit(10), TUnit(400));
  level->mBriselEvents.AddBriselEvent(TItemTable::kPigeonsEvent, away, away, away);
  Tick();
  ASSERT_TRUE(level->mBriselEvents.IsBriselEventActive(TItemTable::kPigeonsEvent));
  EXPECT_FALSE(level->OnGameTouchDown(m));
  EXPECT_EQ(main.mClaimed, 0);
  level->mBriselEvents.RemoveBriselEvent(TItemTable::kPigeonsEvent);
  EXPECT_TRUE(level->OnGameTouchDown(m));
  EXPECT_EQ(main.mClaimed, 1);
}

TEST_F(Kitchen, AFingerOnAStackReachesTheCounterThroughTheTouchHandlers) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(CookAll(level));
  // The sample floor is larger than the screen: the counter is brought
  // into its middle.
  level->mItemTable->SetSpritePos(static_cast<float>(mWidth / 2 - TUnit(80)),
                                  static_cast<float>(mHeight / 2 - TUnit(100)), -1);
  TFoodItem& main = *level->mItemTable->mFoodItems[kCourseDinner];
  const TPoint m = StackCentre(level, kCourseDinner);
  ASSERT_TRUE(m.x > 0 && m.x < mWidth && m.y > 0 && m.y < mHeight) << m.x << "," << m.y;
  Touch(TEvent::TTouchInfo::kBegan, m.x, m.y);
  Tick();
  Touch(TEvent::TTouchInfo::kEnded, m.x, m.y);
  Tick();
  EXPECT_EQ(main.mClaimed, 1);
  ASSERT_TRUE(Server(level)->HasCurrentDest());
  EXPECT_EQ(Server(level)->GetCurrentDest().mSprite, main.mSlots[0].mRequestItem.get());
}

TEST_F(Kitchen, EachStackShowsItsPlatesReadyInTheLevelsPicture) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  level->mQueue.clear();
  // The sample floor is larger than the screen: the counter is brought
  // into the middle of it, alone.
  for (const auto& child : level->mRootSprite->mChildren)
    if (child != level->mItemTable) child->SetVisible(false);
  level->mItemTable->SetSpritePos(static_cast<float>(mWidth / 2 - TUnit(80)),
                                  static_cast<float>(mHeight / 2 - TUnit(100)), -1);
  // The sample's stack frames: 0 to 3 plates.
  const uint32_t colours[] = {0xC8C8C8, 0x50B450, 0x5050D2};
  for (int plates = 0; plates <= 2; ++plates) {
    SCOPED_TRACE(plates);
    if (plates > 0)
      for (int c = 0; c < 3; ++c) level->mItemTable->AddFood(static_cast<CourseEnum>(c));
    Draw();
    for (int c = 0; c < 3; ++c) {
      const TPoint p = StackCentre(level, c);
      ASSERT_TRUE(p.x > 0 && p.x < mWidth && p.y > 0 && p.y < mHeight) << p.x << "," << p.y;
      EXPECT_EQ(Pixel(p.x, p.y), colours[plates]) << "stack " << c;
    }
  }
}

}  // namespace
