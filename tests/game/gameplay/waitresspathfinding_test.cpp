// The floor's path search: the grid of 20-pixel cells around the furniture,
// where points land, the result rules, the time budget spread over calls on
// the engine's clock, and the same paths as a plain transcription of the
// search (a list of nodes re-sorted after every expansion).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "base/debug.h"
#include "core/platform.h"
#include "core/services.h"
#include "gameplay/unit.h"
#include "gameplay/waitresspathfinding.h"
#include "gameplay_fixture.h"
#include "host/timesource.h"

// Points compare and print in this file's checks (found beside the type).
namespace CV52 {
// These operators stand in the points' own namespace because the gtest macros and the container
// comparisons call them from inside library templates, where only argument-dependent lookup can
// find them. In the unnamed namespace below, comparing two deques of points would not compile.
static bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
static std::ostream& operator<<(std::ostream& out, const TPoint& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}
}  // namespace CV52

namespace {

using CV52::TPoint;
using CV52::TRect;
using gameplaytest::TScaleScope;

std::string Describe(const std::deque<TPoint>& path) {
  std::ostringstream out;
  for (const TPoint& p : path) out << p << " ";
  return out.str();
}

// The floor the waitress lays: (0, 0, 960 + 100, 640 + 100) design units in
// 20-pixel cells.
TRect FloorArea() { return TRect(0, 0, TUnit(960) + TUnit(100), TUnit(640) + TUnit(100)); }

// Two tables side by side.
const std::vector<TRect> kTwoTables = {TRect(200, 200, 400, 300), TRect(600, 200, 800, 300)};

// Design units equal pixels in these tests. The scale scope is held in an optional so that
// TearDown can end it at a chosen moment, before the services are reset, which mirrors the order
// in SetUp.
class PathFloorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CV52::TEngineServices::Reset();
    mScales.emplace(1.0f, 1.0f);
  }
  void TearDown() override {
    mScales.reset();
    CV52::TEngineServices::Reset();
  }
  std::optional<TScaleScope> mScales;
};

TEST_F(PathFloorTest, GridSizeAndEdgesFollowTheDeviceScaleAndTheRectangles) {
  TWaitressPathfinding one;
  one.CalculateGrid(FloorArea(), kTwoTables, 20);
  TWaitressPathfinding two;
  {
    TScaleScope scales(2.0f, 1.0f);
    two.CalculateGrid(FloorArea(), {}, 20);
    // At a device scale of 2 the area is 2120 x 1480 pixels: 2120 / 20 = 106 columns and 1480 / 20
    // = 74 rows. At scale 1 the same area gives 1060 / 20 = 53 and 740 / 20 = 37.
    EXPECT_EQ(two.GetColumns(), 106);
    EXPECT_EQ(two.GetRows(), 74);
    // The point is limited to the screen and not to the larger grid: x 5000 becomes 1919, the last
    // pixel of a 1920-pixel width, so the column is 95 although the grid goes on to column 105.
    EXPECT_EQ(two.FindClosest(TPoint(5000, 10)), TPoint(1919 / 20, 0));
  }
  // Both live in one process with their own sizes.
  EXPECT_EQ(one.GetColumns(), 53);
  EXPECT_EQ(one.GetRows(), 37);
  EXPECT_EQ(two.GetColumns(), 106);
  // Each grid's own last cell has three neighbours: left, above and the diagonal between them. The
  // scale scope has ended by now, so the bounds must come from the sizes kept in each object and
  // not from the scale in force.
  EXPECT_EQ(two.FindSuccessors(TPoint(105, 73)).size(), 3u);
  EXPECT_EQ(one.FindSuccessors(TPoint(52, 36)).size(), 3u);

  const struct {
    TPoint cell;
    bool passable;
  } cells[] = {
      {{10, 10}, false},  // the table's top-left corner
      {{19, 14}, false},  // its last cell inside
      {{20, 10}, true},   // on its right edge
      {{10, 15}, true},   // on its bottom edge
      {{9, 9}, true},
      {{30, 10}, false},
  };
  // A cell is judged by its top-left corner, with a rectangle's left and top edges inside and its
  // right and bottom edges outside. Cell (19, 14) lies at (380, 280), within the table 200..400 x
  // 200..300, while cell (20, 10) lies at x = 400 and is free.
  for (const auto& c : cells) {
    ASSERT_NE(one.GetCell(c.cell.x, c.cell.y), nullptr);
    EXPECT_EQ(one.GetCell(c.cell.x, c.cell.y)->mPassable, c.passable) << c.cell;
    EXPECT_EQ(one.GetCell(c.cell.x, c.cell.y)->mPosition, TPoint(c.cell.x * 20, c.cell.y * 20));
  }
  // Columns run from 0 to 52, so 53 is the first one outside; a cell off the grid is a null
  // pointer, not a clamped neighbour.
  EXPECT_EQ(one.GetCell(53, 0), nullptr);
  EXPECT_EQ(one.GetCell(0, -1), nullptr);
}

TEST_F(PathFloorTest, PointsLandOnTheNearestUsableCell) {
  // Blocks column 15 from row 20 to the floor's last row. The point (305, 450) falls in cell (15,
  // 22), finds nothing free below it, and then takes the first free cell to the right in its own
  // row.
  const std::vector<TRect> wallDown = {TRect(300, 400, 320, 740)};
  // Blocks every cell from column 15 and row 20 to the floor's far corner, so both scans fail. The
  // answer (52, 22) is itself a blocked cell: callers get a cell inside the grid, not a promise
  // that it is passable.
  const std::vector<TRect> cornerBlock = {TRect(300, 400, 1060, 740)};
  const struct {
    const char* what;
    const std::vector<TRect>* obstacles;
    TPoint point;
    TPoint cell;
  } cases[] = {
      {"free", &kTwoTables, {105, 47}, {5, 2}},
      {"left of the area", &kTwoTables, {-5, 50}, {0, 2}},
      {"above the area", &kTwoTables, {50, -30}, {2, 0}},
      {"at the right limit", &kTwoTables, {960, 50}, {47, 2}},
      {"at the bottom limit", &kTwoTables, {50, 640}, {2, 31}},
      {"in a table: down its column", &kTwoTables, {250, 250}, {12, 15}},
      {"column blocked to the end: right along the row", &wallDown, {305, 450}, {16, 22}},
      {"nothing free: the row's last cell", &cornerBlock, {305, 450}, {52, 22}},
  };
  for (const auto& c : cases) {
    TWaitressPathfinding finder;
    finder.CalculateGrid(FloorArea(), *c.obstacles, 20);
    EXPECT_EQ(finder.FindClosest(c.point), c.cell) << c.what;
  }
}

TEST_F(PathFloorTest, SuccessorsComeInTheirOrderAndCrossBlockedCorners) {
  // Cells (5, 4) and (4, 5) blocked: above and left of (5, 5).
  TWaitressPathfinding finder;
  finder.CalculateGrid(FloorArea(), {TRect(100, 80, 120, 100), TRect(80, 100, 100, 120)}, 20);
  // Straight neighbours come first (up, left, right, down), then the diagonals. Up and left are
  // blocked here and drop out, yet (4, 4) stays although both cells beside that diagonal are
  // blocked. The order matters because the search settles equal sums by insertion order.
  const std::vector<TPoint> expected = {{6, 5}, {5, 6}, {4, 4}, {6, 4}, {4, 6}, {6, 6}};
  EXPECT_EQ(finder.FindSuccessors(TPoint(5, 5)), expected);
  const std::vector<TPoint> corner = {{1, 0}, {0, 1}, {1, 1}};
  EXPECT_EQ(finder.FindSuccessors(TPoint(0, 0)), corner);

  // Through the gap between two walls that touch at a corner only.
  finder.CalculateGrid(FloorArea(), {TRect(0, 200, 200, 220), TRect(200, 220, 1060, 240)}, 20);
  // The walls fill row 10 up to column 9 and row 11 from column 10, so together they span the
  // floor. The one way down is the diagonal step from cell (10, 10) to cell (9, 11), which is why
  // the path must contain the point (200, 200).
  const std::deque<TPoint> path = finder.FindPath(TPoint(150, 150), TPoint(150, 300));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), TPoint(150, 300));
  EXPECT_NE(std::find(path.begin(), path.end(), TPoint(200, 200)), path.end()) << Describe(path);
  // Costs are squared pixel distances between successive cells: one diagonal step is 20 * 20 + 20
  // * 20 = 800 and a jump of two rows is 40 * 40 = 1600. The cells need not be neighbours.
  EXPECT_EQ(finder.CalculateCost({{7, 7}, {8, 8}, {8, 10}}), 800.0f + 1600.0f);
  EXPECT_EQ(finder.CalculateCost({{7, 7}}), 0.0f);
}

TEST_F(PathFloorTest, ResultRulesOnAFloorWithTwoTables) {
  // A goal cell (10, 10) walled in by the eight cells around it.
  const std::vector<TRect> walledIn = {TRect(180, 180, 240, 200), TRect(180, 220, 240, 240), TRect(180, 200, 200, 220),
                                       TRect(220, 200, 240, 220)};
  const struct {
    const char* what;
    const std::vector<TRect>* obstacles;
    TPoint from;
    TPoint to;
    bool expectEmpty;
    std::deque<TPoint> exact;  // when set, the whole path
  } cases[] = {
      {"one cell", &kTwoTables, {105, 105}, {110, 118}, false, {{100, 100}}},
      {"a neighbour", &kTwoTables, {105, 105}, {125, 107}, false, {{125, 107}}},
      {"around a table", &kTwoTables, {50, 250}, {505, 255}, false, {}},
      {"between the tables", &kTwoTables, {300, 150}, {700, 350}, false, {}},
      {"walled in", &walledIn, {50, 50}, {205, 205}, true, {}},
  };
  // The exact paths show how the ends are treated. Within one cell the result is that cell's
  // corner, (100, 100), and not the target. Between neighbours the start cell is dropped and the
  // goal cell gives way to the exact target, which leaves the single point (125, 107).
  for (const auto& c : cases) {
    TWaitressPathfinding finder;
    finder.CalculateGrid(FloorArea(), *c.obstacles, 20);
    CV52::TDbgCapture log;
    const std::deque<TPoint> path = finder.FindPath(c.from, c.to);
    EXPECT_FALSE(finder.IsSearching()) << c.what;
    // A target no path reaches is named once.
    const std::string line =
        "TWaitressPathfinding: no path to (" + std::to_string(c.to.x) + ", " + std::to_string(c.to.y) + ")";
    EXPECT_EQ(log.Count(line), c.expectEmpty ? 1u : 0u) << c.what;
    // Completeness holds for the empty path of an unreachable target and for the one-cell path
    // that ends short of the target, so a caller polling for completion stops in both cases.
    EXPECT_TRUE(finder.IsPathComplete(c.to, path)) << c.what;
    if (c.expectEmpty) {
      EXPECT_TRUE(path.empty()) << c.what << ": " << Describe(path);
      continue;
    }
    if (!c.exact.empty()) {
      EXPECT_EQ(path, c.exact) << c.what << ": " << Describe(path);
      continue;
    }
    ASSERT_GE(path.size(), 2u) << c.what;
    EXPECT_EQ(path.back(), c.to) << c.what;
    const TPoint startCell = finder.GetCell(finder.FindClosest(c.from).x, finder.FindClosest(c.from).y)->mPosition;
    EXPECT_EQ(std::find(path.begin(), path.end(), startCell), path.end()) << c.what << ": " << Describe(path);
    // The last point is left out because it is the raw target and not a cell corner. For the
    // target (505, 255) the goal cell lies at (500, 240), so the final step can be longer than the
    // 20 pixels allowed between cells.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      EXPECT_TRUE(TWaitressPathfinding::Passable(path[i], *c.obstacles)) << c.what << " at " << path[i];
      if (i > 0) {
        EXPECT_LE(std::abs(path[i].x - path[i - 1].x), 20) << c.what;
        EXPECT_LE(std::abs(path[i].y - path[i - 1].y), 20) << c.what;
      }
    }
  }
}

// ---- the same paths as a plain transcription ------------------------------

// The search as written out for one list of nodes that each copy the cells
// before them, the whole list re-sorted by a stable sort after every
// expansion (so equal sums go by insertion order).
class ReferenceSearch {
 public:
  // maxX and maxY are the last coordinates a query point may have. They lie inside the area, so
  // the grid has cells beyond them that a path may cross but no clamped point lands in directly.
  ReferenceSearch(const TRect& area, const std::vector<TRect>& obstacles, int cellSize, int maxX, int maxY)
      : mCellSize(cellSize), mMaxX(maxX), mMaxY(maxY) {
    mColumns = (area.right - area.left) / cellSize;
    mRows = (area.bottom - area.top) / cellSize;
    mGrid.assign(size_t(mColumns), std::vector<Cell>(size_t(mRows)));
    for (int c = 0; c < mColumns; ++c)
      for (int r = 0; r < mRows; ++r) {
        Cell& cell = mGrid[size_t(c)][size_t(r)];
        cell.pos = TPoint(area.left + c * cellSize, area.top + r * cellSize);
        // Obstacles are judged by the tested class's own function, so a comparison with this
        // search covers the order of the search and the shape of the path, not the rectangle
        // edges.
        cell.passable = TWaitressPathfinding::Passable(cell.pos, obstacles);
      }
  }

  std::deque<TPoint> FindPath(TPoint from, TPoint to) {
    const TPoint start = Closest(from);
    const TPoint goal = Closest(to);
    if (start == goal) return {At(start).pos};
    struct Node {
      std::deque<TPoint> cells;
      float g = 0, h = 0;
    };
    std::deque<Node> open;
    std::set<std::pair<int, int>> closed;
    open.push_back({{start}, 0.0f, Dist(start, goal)});
    const TPoint offsets[8] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    while (!open.empty()) {
      Node node = open.front();
      open.pop_front();
      const TPoint last = node.cells.back();
      if (last == goal) {
        std::deque<TPoint> path;
        for (const TPoint& c : node.cells) path.push_back(At(c).pos);
        // Start and goal differ here, so the list holds at least two cells and both removals are
        // valid. Two cells leave just the exact target.
        path.pop_front();
        path.pop_back();
        path.push_back(to);
        return path;
      }
      // A cell can wait in the list several times, since children are checked against the closed
      // set but not against the open list. The first entry taken out wins and the later ones are
      // skipped here.
      if (closed.count({last.x, last.y})) continue;
      closed.insert({last.x, last.y});
      for (const TPoint& o : offsets) {
        const TPoint next(last.x + o.x, last.y + o.y);
        if (next.x < 0 || next.y < 0 || next.x >= mColumns || next.y >= mRows) continue;
        if (!At(next).passable || closed.count({next.x, next.y})) continue;
        Node child = node;
        child.g += Dist(last, next);
        // The squared distance overestimates the way left: ten cells straight ahead give 200 * 200
        // = 40000, while ten steps cost 10 * 400 = 4000. The result is therefore not always the
        // cheapest path, and a search with another estimate or tie order can return a different
        // one.
        child.h = Dist(next, goal);
        child.cells.push_back(next);
        open.push_back(child);
      }
      // The sort must be stable. A plain sort could swap entries with equal sums and so choose
      // another path of the same standing, which would fail the comparison.
      std::stable_sort(open.begin(), open.end(),
                       [](const Node& a, const Node& b) { return a.g + a.h < b.g + b.h; });
    }
    return {};
  }

 private:
  struct Cell {
    TPoint pos;
    bool passable = true;
  };
  const Cell& At(TPoint c) const { return mGrid[size_t(c.x)][size_t(c.y)]; }
  float Dist(TPoint a, TPoint b) const {
    const float dx = float(At(a).pos.x - At(b).pos.x), dy = float(At(a).pos.y - At(b).pos.y);
    return dx * dx + dy * dy;
  }
  // Clamps the point, then looks down its column from its own row, then right along that row. When
  // both fail it returns the row's last cell, blocked or not.
  TPoint Closest(TPoint p) const {
    const int x = std::clamp(p.x, 0, mMaxX), y = std::clamp(p.y, 0, mMaxY);
    const int column = x / mCellSize, row = y / mCellSize;
    for (int r = row; r < mRows; ++r)
      if (At(TPoint(column, r)).passable) return TPoint(column, r);
    for (int c = column; c < mColumns; ++c)
      if (At(TPoint(c, row)).passable) return TPoint(c, row);
    return TPoint(mColumns - 1, row);
  }

  int mCellSize, mMaxX, mMaxY, mColumns = 0, mRows = 0;
  std::vector<std::vector<Cell>> mGrid;
};

TEST_F(PathFloorTest, RandomFloorsGiveTheSamePathsAsThePlainSearch) {
  // The fixed seed repeats the same floors on one standard library. Another library may map the
  // distributions differently, but both searches still get the same floor and the same points.
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> x(-20, 1000), y(-20, 680), size(20, 260), count(0, 10);
  int found = 0;
  for (int floor = 0; floor < 120; ++floor) {
    std::vector<TRect> obstacles;
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
      const int l = x(random), t = y(random);
      obstacles.emplace_back(l, t, l + size(random), t + size(random) / 2);
    }
    // Coarse cells keep the plain search's re-sorting affordable.
    const int cellSize = floor % 4 == 0 ? 20 : 40;
    TWaitressPathfinding finder;
    finder.CalculateGrid(FloorArea(), obstacles, cellSize);
    ReferenceSearch reference(FloorArea(), obstacles, cellSize, 959, 639);
    // 30 floors with two queries and 90 with six make 600 in all, so the final check asks for more
    // than half of them to walk. One finder serves every query of a floor, which also shows that a
    // search leaves nothing behind for the next.
    for (int q = 0; q < (cellSize == 20 ? 2 : 6); ++q) {
      const TPoint from(x(random), y(random)), to(x(random), y(random));
      const std::deque<TPoint> ours = finder.FindPath(from, to);
      found += ours.size() > 1 ? 1 : 0;
      EXPECT_EQ(ours, reference.FindPath(from, to))
          << "floor " << floor << " from " << from << " to " << to << ": " << Describe(ours);
    }
  }
  EXPECT_GT(found, 300) << "most queries walk somewhere";
}

// ---- the time budget --------------------------------------------------------

using gameplaytest::TTickingSource;

class PathBudgetTest : public gameplaytest::GameplayTest {};

TEST_F(PathBudgetTest, AnExhaustedBudgetHandsBackTheBestNodeAndGoesOnFromThere) {
  const std::vector<TRect> row = {TRect(100, 300, 900, 340)};
  const TPoint from(500, 100), to(505, 500);
  TWaitressPathfinding frozen;
  frozen.CalculateGrid(FloorArea(), row, 20);
  const std::deque<TPoint> whole = frozen.FindPath(from, to);  // the fixture's clock stands still
  ASSERT_FALSE(whole.empty());
  ASSERT_EQ(whole.back(), to);

  TWaitressPathfinding finder;
  finder.CalculateGrid(FloorArea(), row, 20);
  TTickingSource ticking;
  // Back to the fixture's clock however the test ends.
  struct TRestore {
    CV52::TTimeSource* source;
    // The guard is declared after the ticking source and so is destroyed before it; the engine is
    // back on the fixture's clock before the source it was using goes away.
    ~TRestore() { CV52::jxSetTimeSource(source); }
  } restore{&mClock.Source()};
  CV52::jxSetTimeSource(&ticking);
  std::deque<TPoint> path = finder.FindPath(from, to);
  const TPoint startCell = finder.GetCell(25, 5)->mPosition;
  ASSERT_FALSE(path.empty());
  // An unfinished path begins with the start cell, here 500 / 20 = 25 and 100 / 20 = 5, whereas a
  // finished one leaves it out.
  EXPECT_EQ(path.front(), startCell);
  EXPECT_TRUE(finder.IsSearching());
  EXPECT_FALSE(finder.IsPathComplete(to, path));
  int calls = 1;
  // The cap turns a search that makes no progress into a failed check instead of a test that
  // hangs.
  while (!finder.IsPathComplete(to, path) && calls < 10000) {
    EXPECT_EQ(path.front(), startCell) << "call " << calls;
    path = finder.ContinuePathfinding(TWaitressPathfinding::kBudgetMs);
    ++calls;
  }
  // More than two calls prove that the budget ran out repeatedly, so the equal path below comes
  // from a search that really was interrupted and resumed.
  EXPECT_GT(calls, 2);
  EXPECT_EQ(path, whole) << Describe(path);
  EXPECT_FALSE(finder.IsSearching());
  // The expansions are the same too: no node was lost or done twice.
  EXPECT_EQ(finder.GetExpansions(), frozen.GetExpansions());
}

}  // namespace
