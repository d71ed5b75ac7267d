// The floor's path search (TWaitressPathfinding::FindPath, run to its end)
// against a plain A* in the same process on the same grid: a binary heap, a
// closed bit set, parents in an array, the same eight neighbours.
//
// "Path": the plain A* with the same squared costs and heuristic and the
// same order among equal sums, so both expand the same nodes and the ratio
// measures our data structures. "PathOctile": the plain A* with octile costs
// (steps of 1 and the square root of 2, the octile distance as heuristic),
// with both sides' expansions and path lengths in cells as counters, to show
// what the squared cost model costs. The worst single call of ours is a
// counter (ms) bound by the 100 ms a call may spend.
//
// Cases: a short hop, across the room, around a row of tables, the same
// cell, a walled-in goal, two characters searching in one tick; on the
// sample level's floor (its two guest tables) and a dense floor of eight
// tables; at device scale 1 and 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <queue>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/config.h"
#include "core/platform.h"
#include "gameplay/unit.h"
#include "gameplay/waitresspathfinding.h"
#include "shell/iphonedisplay.h"

using CV52::TPoint;
using CV52::TRect;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "the floor's path search run to its end on the sample floor (short hop, across the room, around a row of "
        "tables, same cell, walled-in goal, two characters) against a plain A* with the same costs") &&
    jxbench::WhyMissed("Path",
                       "the same cell: the returned path's double-ended queue makes two allocations, where the plain "
                       "A* returns at once");

const bool kGoals =
    jxbench::Goal("Path", 1.5, "the same search on a heap against a plain A* with the same costs");

// Design units scaled to pixels at the case's device scale.
int U(double units) { return TUnit(units); }

struct SFloor {
  std::vector<TRect> obstacles;
};

// A table of 200 x 100 design units at its centre.
TRect Table(double x, double y) { return TRect(U(x - 100), U(y - 50), U(x + 100), U(y + 50)); }

SFloor MakeFloor(bool dense) {
  SFloor f;
  if (!dense) {
    f.obstacles = {Table(300, 330), Table(560, 330)};
  } else {
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 4; ++col) f.obstacles.push_back(Table(180 + col * 230, 220 + row * 220));
  }
  return f;
}

struct SQuery {
  TPoint from, to;
};

enum ECase { kShort, kAcross, kAroundRow, kSame, kWalled, kTwo, kCaseCount };
const char* const kCaseNames[] = {"short", "across", "around_row", "same_cell", "walled_in", "two_chars"};

// The queries of a case (two for the two characters).
std::vector<SQuery> Queries(ECase c, SFloor& floor) {
  switch (c) {
    case kShort: return {{{U(100), U(600)}, {U(160), U(560)}}};
    case kAcross: return {{{U(30), U(30)}, {U(930), U(610)}}};
    case kAroundRow: return {{{U(500), U(230)}, {U(505), U(460)}}};
    case kSame: return {{{U(100), U(600)}, {U(101), U(601)}}};
    case kWalled: {
      // A ring of rectangles around the goal's cell.
      const int cx = U(800) / 20 * 20, cy = U(600) / 20 * 20;
      floor.obstacles.push_back(TRect(cx - 20, cy - 20, cx + 40, cy));
      floor.obstacles.push_back(TRect(cx - 20, cy + 20, cx + 40, cy + 40));
      floor.obstacles.push_back(TRect(cx - 20, cy, cx, cy + 20));
      floor.obstacles.push_back(TRect(cx + 20, cy, cx + 40, cy + 20));
      return {{{U(30), U(30)}, {cx + 5, cy + 5}}};
    }
    case kTwo: return {{{U(30), U(30)}, {U(930), U(610)}}, {{U(930), U(30)}, {U(30), U(610)}}};
    default: return {};
  }
}

class TScale {
 public:
  explicit TScale(float scale) {
    CV52::TConfig::Set(CV52::str(CV52::TPlatform::kGameDisplayTechnique), CV52::str("iPhone5"));
    CV52::TIPhoneDisplay::mDeviceScale = scale;
  }
  ~TScale() { CV52::TIPhoneDisplay::mDeviceScale = 1.0f; }
};

// The plain A* over the same grid.
class TPlainAStar {
 public:
  explicit TPlainAStar(const TWaitressPathfinding& finder) : mColumns(finder.GetColumns()), mRows(finder.GetRows()) {
    mPassable.resize(size_t(mColumns) * mRows);
    mPos.resize(mPassable.size());
    for (int c = 0; c < mColumns; ++c)
      for (int r = 0; r < mRows; ++r) {
        mPassable[size_t(c) * mRows + r] = finder.GetCell(c, r)->mPassable;
        mPos[size_t(c) * mRows + r] = finder.GetCell(c, r)->mPosition;
      }
    mClosed.resize(mPassable.size());
  }

  // The path's cells from the start to the goal, empty when there is none.
  std::vector<int> Search(TPoint startCell, TPoint goalCell, bool octile) {
    mNodes.clear();
    std::fill(mClosed.begin(), mClosed.end(), 0);
    mExpansions = 0;
    std::vector<int> path;
    const int start = startCell.x * mRows + startCell.y, goal = goalCell.x * mRows + goalCell.y;
    if (start == goal) return {start};
    std::priority_queue<SEntry, std::vector<SEntry>, std::greater<SEntry>> open;
    uint64_t order = 0;
    mNodes.push_back({start, -1, 0.0f});
    open.push({H(start, goal, octile), order++, 0});
    static constexpr int kOff[8][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    while (!open.empty()) {
      const SEntry e = open.top();
      open.pop();
      const SNode n = mNodes[size_t(e.node)];
      if (n.cell == goal) {
        for (int i = e.node; i >= 0; i = mNodes[size_t(i)].parent) path.push_back(mNodes[size_t(i)].cell);
        std::reverse(path.begin(), path.end());
        return path;
      }
      if (mClosed[size_t(n.cell)]) continue;
      mClosed[size_t(n.cell)] = 1;
      ++mExpansions;
      const int c = n.cell / mRows, r = n.cell % mRows;
      for (const auto& o : kOff) {
        const int nc = c + o[0], nr = r + o[1];
        if (nc < 0 || nr < 0 || nc >= mColumns || nr >= mRows) continue;
        const int next = nc * mRows + nr;
        if (!mPassable[size_t(next)] || mClosed[size_t(next)]) continue;
        const float g = n.g + Step(n.cell, next, octile);
        mNodes.push_back({next, e.node, g});
        open.push({g + H(next, goal, octile), order++, int(mNodes.size() - 1)});
      }
    }
    return path;
  }
  uint64_t mExpansions = 0;

 private:
  struct SNode {
    int cell, parent;
    float g;
  };
  struct SEntry {
    float f;
    uint64_t order;
    int node;
    bool operator>(const SEntry& o) const { return f != o.f ? f > o.f : order > o.order; }
  };
  float Squared(int a, int b) const {
    const float dx = float(mPos[size_t(a)].x - mPos[size_t(b)].x), dy = float(mPos[size_t(a)].y - mPos[size_t(b)].y);
    return dx * dx + dy * dy;
  }
  float Octile(int a, int b) const {
    const float dx = std::abs(float(a / mRows - b / mRows)), dy = std::abs(float(a % mRows - b % mRows));
    return std::max(dx, dy) + (std::sqrt(2.0f) - 1.0f) * std::min(dx, dy);
  }
  float Step(int a, int b, bool octile) const { return octile ? Octile(a, b) : Squared(a, b); }
  float H(int a, int b, bool octile) const { return octile ? Octile(a, b) : Squared(a, b); }

  int mColumns, mRows;
  std::vector<char> mPassable;
  std::vector<TPoint> mPos;
  std::vector<char> mClosed;
  std::vector<SNode> mNodes;
};

struct SArgs {
  ECase c;
  bool dense;
  float scale;
};

void Ours(benchmark::State& state, SArgs a) {
  TScale scale(a.scale);
  SFloor floor = MakeFloor(a.dense);
  const std::vector<SQuery> queries = Queries(a.c, floor);
  std::vector<TWaitressPathfinding> finders(queries.size());
  const TRect area(0, 0, U(960) + U(100), U(640) + U(100));
  for (auto& f : finders) f.CalculateGrid(area, floor.obstacles, 20);
  double worstMs = 0;
  uint64_t expansions = 0;
  size_t length = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < queries.size(); ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      auto path = finders[i].FindPath(queries[i].from, queries[i].to);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      worstMs = std::max(worstMs, ms);
      expansions = finders[i].GetExpansions();
      length = path.size();
      benchmark::DoNotOptimize(path);
    }
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["expanded"] = double(expansions);
  state.counters["cells"] = double(length);
}

void Ref(benchmark::State& state, SArgs a, bool octile) {
  TScale scale(a.scale);
  SFloor floor = MakeFloor(a.dense);
  const std::vector<SQuery> queries = Queries(a.c, floor);
  TWaitressPathfinding grid;
  grid.CalculateGrid(TRect(0, 0, U(960) + U(100), U(640) + U(100)), floor.obstacles, 20);
  std::vector<TPlainAStar> searches(queries.size(), TPlainAStar(grid));
  std::vector<std::pair<TPoint, TPoint>> cells;
  for (const SQuery& q : queries) cells.emplace_back(grid.FindClosest(q.from), grid.FindClosest(q.to));
  uint64_t expansions = 0;
  size_t length = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < queries.size(); ++i) {
      auto path = searches[i].Search(cells[i].first, cells[i].second, octile);
      expansions = searches[i].mExpansions;
      // Cells between the start and the goal, plus the exact goal point.
      length = path.size() > 1 ? path.size() - 1 : path.size();
      benchmark::DoNotOptimize(path);
    }
  }
  state.counters["expanded"] = double(expansions);
  state.counters["cells"] = double(length);
}

const bool kRegistered = [] {
  for (bool dense : {false, true})
    for (float scale : {1.0f, 2.0f})
      for (int c = 0; c < kCaseCount; ++c) {
        const SArgs a{ECase(c), dense, scale};
        const std::string name = std::string(dense ? "dense_" : "sample_") + kCaseNames[c] +
                                 (scale == 1.0f ? "_x1" : "_x2");
        benchmark::RegisterBenchmark(("Path/" + name + "/ours").c_str(), Ours, a);
        jxbench::AtMost("Path/" + name, "worst_ms", 100, "the budget of one call");
        benchmark::RegisterBenchmark(("Path/" + name + "/ref").c_str(), Ref, a, false);
        benchmark::RegisterBenchmark(("PathOctile/" + name + "/ours").c_str(), Ours, a);
        benchmark::RegisterBenchmark(("PathOctile/" + name + "/ref").c_str(), Ref, a, true);
      }
  return true;
}();

}  // namespace
