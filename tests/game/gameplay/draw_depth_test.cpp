// The depth order of the level's figures: foot lines closer than 10 design
// units count as one line (left before right), farther apart the higher
// foot line stands behind; the lengths follow the device scale the sorter
// was made under; the sort finishes in its list and repeats its order
// whatever the comparison answers; and on the sample level, two overlapping
// figures of distinct colours show on the screen in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/services.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/depthsorter.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay_fixture.h"
#include "shell/handheldplatform.h"

namespace {

using CV52::TPoint;
using CV52::TSprite;
using gameplaytest::TScaleScope;

class DepthSorterTest : public ::testing::Test {
 protected:
  void SetUp() override { CV52::TEngineServices::Reset(); }
  void TearDown() override { CV52::TEngineServices::Reset(); }

  // Figures standing at the given points (a figure's depth point is its
  // position).
  std::vector<TSprite*> Figures(const std::vector<TPoint>& points) {
    std::vector<TSprite*> list;
    for (const TPoint& p : points) {
      auto figure = TWeddingStateAnim::Create(0);
      figure->mPos = CV52::TVec2(static_cast<float>(p.x), static_cast<float>(p.y));
      list.push_back(figure.get());
      mHeld.push_back(std::move(figure));
    }
    return list;
  }
  std::vector<std::shared_ptr<TWeddingStateAnim>> mHeld;
};

TEST_F(DepthSorterTest, ComparesByLineThenByXAtBothDeviceScales) {
  for (float scale : {1.0f, 2.0f}) {
    TScaleScope scales(scale, scale);
    const SDepthSorter sorter;
    const int t = TUnit(10);
    ASSERT_EQ(sorter.mYThreshold, static_cast<int>(10 * scale));
    ASSERT_EQ(sorter.mYOffset, static_cast<int>(40 * scale));
    const struct {
      const char* what;
      TPoint a, b;
      bool aFirst, bFirst;
    } cases[] = {
        {"same line, a left", {10, 100}, {20, 100}, true, false},
        {"a left but a foot line just under threshold lower", {10, 100 + t - 1}, {20, 100}, true, false},
        {"a right but just under threshold higher", {30, 100 - (t - 1)}, {20, 100}, false, true},
        {"exactly threshold apart: by y, x ignored", {30, 100}, {20, 100 + t}, true, false},
        {"exactly threshold apart the other way", {10, 100 + t}, {20, 100}, false, true},
        {"far apart: higher behind", {500, 50}, {0, 400}, true, false},
        {"equal points: neither first", {40, 40}, {40, 40}, false, false},
        {"same x on one line: neither first", {40, 40}, {40, 40 + t - 1}, false, false},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(sorter.Before(c.a, c.b), c.aFirst) << c.what << " at scale " << scale;
      EXPECT_EQ(sorter.Before(c.b, c.a), c.bFirst) << c.what << " (swapped) at scale " << scale;
      std::vector<TSprite*> pair = Figures({c.a, c.b});
      EXPECT_EQ(sorter(pair[0], pair[1]), c.aFirst) << c.what << " through the figures";
    }
  }
}

TEST_F(DepthSorterTest, LengthsStayThoseOfTheScaleTheSorterWasMadeUnder) {
  std::unique_ptr<SDepthSorter> small;
  {
    TScaleScope scales(1.0f, 1.0f);
    small = std::make_unique<SDepthSorter>();
  }
  TScaleScope scales(2.0f, 2.0f);
  const SDepthSorter large;
  EXPECT_EQ(small->mYThreshold, 10);
  EXPECT_EQ(large.mYThreshold, 20);
  // 15 pixels apart: one line for the larger device, two for the smaller.
  EXPECT_TRUE(small->Before({50, 100}, {10, 115}));
  EXPECT_FALSE(large.Before({50, 100}, {10, 115}));
}

TEST_F(DepthSorterTest, SortsAListIntoDepthOrder) {
  TScaleScope scales(1.0f, 1.0f);
  const SDepthSorter sorter;
  // Reversed, with one line of three sprites.
  std::vector<TSprite*> list = Figures({{0, 400}, {300, 205}, {200, 200}, {100, 203}, {50, 10}});
  const std::vector<TSprite*> original = list;
  sorter.Sort(list);
  const std::vector<TSprite*> expected = {original[4], original[3], original[2], original[1], original[0]};
  EXPECT_EQ(list, expected);
}

TEST_F(DepthSorterTest, ACycleSortsWithinItsListAndTheSameEachTime) {
  TScaleScope scales(1.0f, 1.0f);
  const SDepthSorter sorter;
  // A before B and B before C on one line (x), C before A by y.
  const std::vector<TPoint> points = {{0, 100}, {10, 94}, {20, 88}};
  ASSERT_TRUE(sorter.Before(points[0], points[1]));
  ASSERT_TRUE(sorter.Before(points[1], points[2]));
  ASSERT_TRUE(sorter.Before(points[2], points[0]));
  std::vector<TSprite*> base = Figures(points);
  std::vector<std::vector<TSprite*>> results;
  // Every starting order of the triple, each sorted twice.
  std::vector<int> order = {0, 1, 2};
  do {
    for (int run = 0; run < 2; ++run) {
      std::vector<TSprite*> list;
      for (int i : order) list.push_back(base[static_cast<size_t>(i)]);
      sorter.Sort(list);
      std::vector<TSprite*> members = list;
      std::vector<TSprite*> expectedMembers = base;
      std::sort(members.begin(), members.end());
      std::sort(expectedMembers.begin(), expectedMembers.end());
      ASSERT_EQ(members, expectedMembers) << "the sort lost or duplicated a sprite";
      if (run == 1) {
        EXPECT_EQ(list, results.back()) << "two sorts of one input differ";
      }
      results.push_back(list);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// ---------------------------------------------------------------- on the screen

using leveltest::kPlannerColour;
using leveltest::kServerColour;

class DepthOnScreen : public leveltest::LevelPlayTest {};

TEST_F(DepthOnScreen, OverlappingFiguresShowInDepthOrder) {
  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  level->mGuestCount = 1000;
  ASSERT_EQ(level->mWaitresses.size(), 2u);
  TWeddingWaitress& planner = *level->mWaitresses[0];
  TWeddingWaitress& server = *level->mWaitresses[1];
  const int t = TUnit(10);
  // The planner on the bare background left of the sample's title; the
  // server half her width to the left or right, her foot line `dy` lower.
  const float x = static_cast<float>(TUnit(60) + CV52::THandheldPlatform::GetDevicePaddingX());
  const float y = static_cast<float>(TUnit(300) + CV52::THandheldPlatform::GetDevicePaddingY());
  planner.SetSpritePos(x, y, -1);
  const int half = (TWeddingSprite::ScaledRect(planner, 0).right - TWeddingSprite::ScaledRect(planner, 0).left) / 2;
  const struct {
    const char* what;
    int side;  // -1: the server left of the planner, 1: right
    int dy;
    uint32_t front;
  } cases[] = {
      {"one line (just under the threshold apart): the right one in front", 1, t - 1, kServerColour},
      {"one line, the lower one on the left: still the right one", -1, t - 1, kPlannerColour},
      {"exactly the threshold apart: the lower one in front, wherever", -1, t, kServerColour},
      {"the server higher by the threshold and right: behind", 1, -t, kPlannerColour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetSpritePos(x + static_cast<float>(c.side * half), y + static_cast<float>(c.dy), -1);
    level->ResetAllDepth(false);
    Draw();
    const CV52::TRect a = TWeddingSprite::ScaledRect(planner, 0);
    const CV52::TRect b = TWeddingSprite::ScaledRect(server, 0);
    const int left = std::max(a.left, b.left), right = std::min(a.right, b.right);
    const int top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
    ASSERT_LT(left + 4, right);
    ASSERT_LT(top + 4, bottom);
    ASSERT_TRUE(right < mWidth && bottom < mHeight && left > 0 && top > 0);
    // The lower half of the overlap, clear of the pictures' labels.
    const int px = (left + right) / 2, py = (top + 3 * bottom) / 4;
    EXPECT_EQ(Pixel(px, py), c.front) << "at " << px << "," << py;
  }
}

}  // namespace
