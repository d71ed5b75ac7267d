// The depth order of the level's figures: foot lines closer than 10 design
// units count as one line (left before right), farther apart the higher
// foot line stands behind; the lengths follow the device scale the sorter
// was made under; the sort finishes in its list and repeats its order
// whatever the comparison answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/services.h"
#include "gameplay/depthsorter.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay_fixture.h"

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

}  // namespace
