// The floor of the sample levels as the level builds it while loading, at
// device scale 1 and 2: the guest tables (with a planning style too), the
// dish bin, the wine table, the cake table and its cake, the planner's
// table by the mood boosts with its glasses, the planner and the server at
// their places, the obstacles in the order the stages build them, the
// upgrades and the pause reaching them, and the server's walk around the
// tables to the dish bin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/texture/texture.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/caketable.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/planningselections.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "support/image_encoders.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;
using leveltest::LevelPlayTest;

bool Same(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
bool Inside(const TPoint& p, const TRect& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
using leveltest::Show;
class FloorSetup : public LevelPlayTest {
 protected:
  explicit FloorSetup(float scale) {
    mOptions.deviceScale = scale;
    // Pictures for a planning table style: the style, an underscore and the
    // last letter of the level file's picture.
    MakeOverlay("floorsetup");
    jxTestWriteFile(mOverlay + "/tables/style_e.png", jxtestimg::SolidPng(100, 100, 0x102030FF));
    jxTestWriteFile(mOverlay + "/tables/style_d.png", jxtestimg::SolidPng(100, 100, 0x302010FF));
  }
  // Opens the level (counted from 0) of venue 1 and ticks until it plays;
  // the level keeps playing without guests.
  TGameLevel* Play(int level) {
    TGameLevel* game = PlayLevel(1, level);
    if (game) game->mGuestCount = 1;
    return game;
  }

 public:
  using LevelHarness::Tick;
  using LevelHarness::mSounds;
  // Design units plus the device padding.
  static int X(int design) { return TUnit(design) + THandheldPlatform::GetDevicePaddingX(); }
  static int Y(int design) { return TUnit(design) + THandheldPlatform::GetDevicePaddingY(); }
  static TPoint At(TWeddingSprite& s) { return s.GetSpritePos(); }

 protected:

};

class FloorSetupScale1 : public FloorSetup {
 protected:
  FloorSetupScale1() : FloorSetup(1.0f) {}
};
class FloorSetupScale2 : public FloorSetup {
 protected:
  FloorSetupScale2() : FloorSetup(2.0f) {}
};

// The first sample level's floor: what the file and the stages put where.
void ExpectSampleFloor(TGameLevel* level) {
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->mTables.size(), 2u);
  struct Table {
    int x, y;
    const char* image;
    const char* mark;
    bool blue;
  };
  const Table tables[] = {{280, 330, "tables/table_blue", "tables/mark_blue", true},
                          {540, 330, "tables/table_red", "tables/mark_red", false}};
  std::vector<TRect> obstacles;
  // The head table's first: it is set up before the guest tables.
  TRect head;
  level->GetScoreTable().GetSpriteRect(&head, 0);
  obstacles.push_back(head);
  for (size_t i = 0; i < 2; ++i) {
    TWeddingTable& table = *level->mTables[i];
    const Table& want = tables[i];
    const int x = FloorSetup::X(want.x), y = FloorSetup::Y(want.y);
    EXPECT_TRUE(Same(table.GetSpritePos(), TPoint(x, y))) << i;
    ASSERT_NE(table.mTexture, nullptr);
    EXPECT_EQ(table.mTexture, TTexture::Get(str(want.image))) << i;
    EXPECT_EQ(table.mIconName, str(want.mark));
    EXPECT_EQ(table.mMark->mParent, nullptr) << "without a style the mark stays off the table";
    EXPECT_EQ(table.mBlue, want.blue);
    EXPECT_EQ(table.mObjectType, 1301);
    EXPECT_EQ(table.mLayer, 506);
    EXPECT_EQ(table.mNumSeats, 4);
    EXPECT_EQ(table.mLevel, level);
    EXPECT_EQ(table.mParent, level->mRootSprite.get());
    obstacles.emplace_back(x, y, x + table.GetSpriteWidth(), y + table.GetSpriteHeight());
  }
  ASSERT_NE(level->mDishBin, nullptr);
  ASSERT_NE(level->mDishBin->mTexture, nullptr);
  EXPECT_TRUE(Same(FloorSetup::At(*level->mDishBin), TPoint(FloorSetup::X(890), FloorSetup::Y(290))));
  EXPECT_EQ(level->mDishBin->mObjectType, 1311);
  EXPECT_EQ(level->mDishBin->mLayer, 5);
  ASSERT_NE(level->mWineTable, nullptr);
  ASSERT_NE(level->mWineTable->mTexture, nullptr);
  EXPECT_EQ(level->mWineTable->mObjectType, 1312);
  EXPECT_EQ(level->mWineTable->mLayer, 6);
  EXPECT_TRUE(Same(FloorSetup::At(*level->mWineTable),
                   TPoint(TUnit(976) - level->mWineTable->GetSpriteWidth() + THandheldPlatform::GetDevicePaddingX(),
                          FloorSetup::Y(400))));
  ASSERT_NE(level->mCakeTable, nullptr);
  EXPECT_EQ(level->mCakeTable->mParent, level->mRootSprite.get());
  EXPECT_EQ(static_cast<int>(level->mCakeTable->mPos.x), FloorSetup::X(480));
  EXPECT_EQ(static_cast<int>(level->mCakeTable->mPos.y), FloorSetup::Y(122));
  ASSERT_NE(level->mCakeTable->mCake->mTexture, nullptr);
  EXPECT_EQ(level->mCakeTable->mCake->mTexture, TTexture::Get(TPlanningSelections::GetInstance()->mCakeImage));

  // One mood boost: the champagne table and its first glass.
  ASSERT_NE(level->mBriselTable, nullptr);
  TDishBin& planners = *level->mBriselTable;
  EXPECT_EQ(planners.mTexture, TTexture::Get(str("tables/champagnetable")));
  EXPECT_EQ(planners.mObjectType, 1307);
  EXPECT_EQ(planners.mLayer, 10507);
  EXPECT_TRUE(Same(FloorSetup::At(planners), TPoint(FloorSetup::X(8), FloorSetup::Y(556))));
  // Stage 8 adds the food counter's three stacks before the planner's
  // table; their pictures come with the food files a stage later, so each
  // is still the rectangle of a sprite with nothing to show.
  for (int course = 0; course < 3; ++course)
    obstacles.emplace_back(TSprite::kEmptyExtent, TSprite::kEmptyExtent, -TSprite::kEmptyExtent,
                           -TSprite::kEmptyExtent);
  obstacles.emplace_back(FloorSetup::X(8), FloorSetup::Y(566), FloorSetup::X(8) + planners.GetSpriteWidth(),
                         FloorSetup::Y(616) + planners.GetSpriteHeight());
  const TPoint glasses[] = {{28, 516}, {42, 524}, {18, 532}};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_NE(level->mChampagneGlasses[i], nullptr);
    EXPECT_TRUE(Same(FloorSetup::At(*level->mChampagneGlasses[i]),
                     TPoint(FloorSetup::X(glasses[i].x), FloorSetup::Y(glasses[i].y))))
        << i;
    EXPECT_EQ(level->mChampagneGlasses[i]->mVisible, i < 1) << i;
    EXPECT_EQ(level->mChampagneGlasses[i]->mLayer, 10509 + static_cast<int>(i));
  }

  // The obstacles in the order the stages build them.
  ASSERT_EQ(level->mObstacleRects.size(), obstacles.size());
  // A stack with nothing to show stays an empty rectangle at its far corner;
  // its right and bottom edges move with the draw scale.
  for (size_t i = 0; i < obstacles.size(); ++i) {
    const TRect& r = level->mObstacleRects[i];
    if (obstacles[i].left == TSprite::kEmptyExtent) {
      EXPECT_EQ(r.left, TSprite::kEmptyExtent) << i;
      EXPECT_EQ(r.top, TSprite::kEmptyExtent) << i;
      EXPECT_TRUE(r.right <= r.left && r.bottom <= r.top) << i << " " << Show(r);
    } else {
      EXPECT_EQ(Show(r), Show(obstacles[i])) << i;
    }
  }

  // The planner, then the server, who is the active character.
  ASSERT_EQ(level->mWaitresses.size(), 2u);
  TWeddingWaitress& planner = *level->mWaitresses[0];
  TWeddingWaitress& server = *level->mWaitresses[1];
  EXPECT_EQ(level->mPlanner.get(), &planner);
  EXPECT_EQ(level->mActiveWaitress.get(), &server);
  EXPECT_EQ(planner.GetType(), TWeddingWaitress::kPlanner);
  EXPECT_EQ(server.GetType(), TWeddingWaitress::kServer);
  EXPECT_TRUE(Same(planner.GetPosition(), TPoint(FloorSetup::X(124), FloorSetup::Y(620))));
  EXPECT_TRUE(Same(server.GetPosition(), TPoint(FloorSetup::X(800), FloorSetup::Y(400))));
  // Made on layers 10510 and 506, both are stacked by depth as loading
  // ends: each one's layer is its place in the depth order.
  const std::vector<TSprite*>& depth = level->mDepthSprites;
  for (const TWeddingWaitress* character : {&planner, &server}) {
    const auto at = std::find(depth.begin(), depth.end(), character);
    ASSERT_NE(at, depth.end());
    EXPECT_EQ(character->mLayer,
              TGameLevel::kFirstDepthLayer + TGameLevel::kDepthLayerStep * static_cast<int>(at - depth.begin()));
  }
  EXPECT_EQ(planner.mFrameTime, 50);
  EXPECT_EQ(server.mFrameTime, 66);
  ASSERT_EQ(planner.mStates.size(), 15u);
  EXPECT_EQ(planner.mStates[1], str("characters/brisel/brisel_standplate"));
  EXPECT_EQ(planner.mStates[13], str("characters/brisel/brisel_wavinghands"));
  EXPECT_EQ(server.mStates.size(), 15u);
  // The file's speeds, design units a second, as pixels.
  EXPECT_FLOAT_EQ(planner.mSpeed, static_cast<float>(TUnit(340)));
  EXPECT_FLOAT_EQ(server.mSpeed, static_cast<float>(TUnit(320)));
  EXPECT_EQ(planner.mMaxQueue, 6);
  EXPECT_EQ(server.mMaxQueue, 6);
  EXPECT_EQ(Show(planner.GetObstacles().back()), Show(obstacles.back())) << "a copy of the level's list";
  EXPECT_EQ(server.GetObstacles().size(), obstacles.size());
  EXPECT_EQ(planner.mSelected->mTexture, TTexture::Get(str("images/character/selectCircle")));
  EXPECT_NE(planner.mFixingSound, nullptr);
}


// The server, standing left of the tables and level with them, is sent to
// the dish bin on the right: she walks around the tables (no point she
// stands on lies in an obstacle) and arrives on the tick her path's length
// and her speed give. The level's clock stands still within a tick, so the
// search ends within the tap.
void ExpectWalkToTheDishBin(FloorSetup& t, TGameLevel* level) {
  ASSERT_NE(level, nullptr);
  TWeddingWaitress& server = *level->mActiveWaitress;
  const TPoint start(FloorSetup::X(200), FloorSetup::Y(390));
  server.SetStartPoint(start);
  auto taps = [&] {
    return std::count_if(t.mSounds.begin(), t.mSounds.end(), [](const LevelHarness::SSound& s) {
      return s.name.find("game_click.caf") != std::string::npos;
    });
  };
  const auto tapsBefore = taps();
  ASSERT_TRUE(server.AddDest(level->mDishBin.get()));
  EXPECT_EQ(taps(), tapsBefore + 1) << "the level's tap sound";
  EXPECT_EQ(level->mDishBin->mClickCount, 1);
  ASSERT_FALSE(server.GetPathfinding().IsSearching());
  const std::deque<TPoint> path = server.GetPath();
  ASSERT_FALSE(path.empty());
  // Every corner of the path is a grid point clear of every obstacle.
  for (const TPoint& p : path)
    for (const TRect& r : level->mObstacleRects)
      ASSERT_FALSE(Inside(p, r)) << "path point " << p.x << ", " << p.y << " in " << Show(r);
  double length = 0;
  TPoint from = start;
  for (const TPoint& p : path) {
    length += std::hypot(p.x - from.x, p.y - from.y);
    from = p;
  }
  const double perTick = server.mSpeed * 0.02;
  const int expected = static_cast<int>(std::ceil(length / perTick));
  const TRect& blue = level->mObstacleRects[0];
  bool aroundTheTables = false;
  int ticks = 0;
  while (server.HasCurrentDest() && ticks < 3000) {
    t.Tick();
    ++ticks;
    const TPoint at = server.GetPosition();
    // Between two grid points outside a rectangle she may cut its corner,
    // never deeper than one 20-pixel cell.
    for (const TRect& r : level->mObstacleRects) {
      const TRect core(r.left + 20, r.top + 20, r.right - 20, r.bottom - 20);
      ASSERT_FALSE(Inside(at, core)) << "tick " << ticks << " at " << at.x << ", " << at.y << " in " << Show(r);
    }
    if (at.x >= blue.left && at.x < blue.right) aroundTheTables = true;
  }
  EXPECT_EQ(ticks, expected) << "path length " << length << " at " << perTick << " pixels a tick";
  EXPECT_TRUE(Same(server.GetPosition(), path.back()));
  EXPECT_TRUE(aroundTheTables) << "she passed the blue table's columns, above or below it";
  EXPECT_GT(start.x, 0);
}

TEST_F(FloorSetupScale1, TheServerWalksAroundTheTablesToTheDishBin) { ExpectWalkToTheDishBin(*this, Play(0)); }

TEST_F(FloorSetupScale2, TheServerWalksAroundTheTablesToTheDishBin) { ExpectWalkToTheDishBin(*this, Play(0)); }

TEST_F(FloorSetupScale1, TheSampleFloorStandsWhereTheFileAndTheStagesPutIt) { ExpectSampleFloor(Play(0)); }

TEST_F(FloorSetupScale2, TheSampleFloorStandsWhereTheFileAndTheStagesPutIt) { ExpectSampleFloor(Play(0)); }

TEST_F(FloorSetupScale1, ThePlannersTableAndGlassesFollowTheMoodBoosts) {
  // The second sample level has none, the third two.
  struct Case {
    int level;
    const char* table;
    int top, obstacleTop, obstacleBottom;
    int glasses;
  };
  const Case cases[] = {{1, "tables/briseltable", 506, 506, 556, 0}, {2, "tables/champagnetable", 556, 566, 616, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // A fresh level screen each time.
    TearDown();
    SetUp();
    TGameLevel* level = Play(c.level);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->mBriselTable, nullptr);
    EXPECT_EQ(level->mBriselTable->mTexture, TTexture::Get(str(c.table)));
    EXPECT_TRUE(Same(At(*level->mBriselTable), TPoint(X(8), Y(c.top))));
    const TRect& rect = level->mObstacleRects.back();
    EXPECT_EQ(Show(rect), Show(TRect(X(8), Y(c.obstacleTop), X(8) + level->mBriselTable->GetSpriteWidth(),
                                     Y(c.obstacleBottom) + level->mBriselTable->GetSpriteHeight())));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(level->mChampagneGlasses[i]->mVisible, i < c.glasses) << i;
    EXPECT_EQ(level->mWineTable != nullptr, c.level == 2) << "the second level has no wine table";
  }
}

TEST_F(FloorSetupScale1, APlanningStyleNamesTheTablesAndPutsTheirMarksOn) {
  TPlanningSelections::GetInstance()->mGuestTableStyle = str("tables/style");
  TGameLevel* level = Play(0);
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->mTables.size(), 2u);
  ASSERT_NE(TTexture::Get(str("tables/style_e")), nullptr);
  EXPECT_EQ(level->mTables[0]->mTexture, TTexture::Get(str("tables/style_e")));
  EXPECT_EQ(level->mTables[1]->mTexture, TTexture::Get(str("tables/style_d")));
  for (const auto& table : level->mTables) EXPECT_EQ(table->mMark->mParent, table.get());
}

TEST_F(FloorSetupScale1, ChairUpgradesAndArcadeSpeedUpgradesReachTheFloor) {
  TGameLevel* level = Play(0);
  ASSERT_NE(level, nullptr);
  level->SetUpgrade(5);
  for (const auto& table : level->mTables)
    for (const auto& chair : table->mChairs) EXPECT_EQ(chair->mTexture, TTexture::Get(str("tables/chair_upgrade")));
  // A story level keeps the characters' speeds; an arcade level raises them.
  TWeddingWaitress& planner = *level->mWaitresses[0];
  TWeddingWaitress& server = *level->mWaitresses[1];
  level->SetUpgrade(24);
  EXPECT_FLOAT_EQ(server.mSpeed, static_cast<float>(TUnit(320)));
  level->mArcade = true;
  level->SetUpgrade(25);  // 320 + 60 + 60
  EXPECT_FLOAT_EQ(server.mSpeed, static_cast<float>(TUnit(440)));
  EXPECT_FLOAT_EQ(planner.mSpeed, static_cast<float>(TUnit(440))) << "every character";
  level->SetUpgrade(31);  // 340 + 60
  EXPECT_FLOAT_EQ(planner.mSpeed, static_cast<float>(TUnit(400)));
  EXPECT_FLOAT_EQ(server.mSpeed, static_cast<float>(TUnit(440)));
}

TEST_F(FloorSetupScale1, PausingTheAnimationsHoldsTheCharacters) {
  TGameLevel* level = Play(0);
  ASSERT_NE(level, nullptr);
  for (const auto& character : level->mWaitresses) character->PlayStateInfinite(kWaitressWalkLeft);
  auto frames = [&] {
    std::vector<int> now;
    for (const auto& character : level->mWaitresses) now.push_back(character->GetCurrentFrame());
    return now;
  };
  // The pause of the level pauses the animations and holds the play tick.
  level->DoPauseExt(false);
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  const std::vector<int> held = frames();
  for (int i = 0; i < 20; ++i) {
    Tick();
    ASSERT_EQ(frames(), held) << "tick " << i;
  }
  level->DoPauseExt(false);
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);
  std::vector<bool> moved(held.size(), false);
  EXPECT_TRUE(TickUntil(
      [&] {
        const std::vector<int> now = frames();
        for (size_t i = 0; i < now.size(); ++i) moved[i] = moved[i] || now[i] != held[i];
        return std::find(moved.begin(), moved.end(), false) == moved.end();
      },
      50));
}

}  // namespace
