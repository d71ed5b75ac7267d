/*
 * Finds walking paths over a grid of cells by A*, in slices of time. CalculateGrid must run first,
 * since the searches read its cells. FindPath maps both ends to cells, seeds the open list and
 * hands over to ContinuePathfinding, which either finishes or leaves its nodes and open list in
 * the members for the next call. Nodes refer to their parents by index, and a path is read back
 * along those indices. Starting, finishing or exhausting a search, or laying a new grid, clears
 * that shared state.
 */
#include "gameplay/waitresspathfinding.h"

#include <algorithm>
#include <string>

#include "base/debug.h"
#include "core/platform.h"
#include "base/str.h"
#include "gameplay/unit.h"

namespace {

using CV52::TPoint;

// Tried in this order; the order decides among equal paths.
constexpr TPoint kSuccessorOffsets[8] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

bool SameCell(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

// The platform's milliseconds; false without a platform.
bool ReadClock(uint32_t& now) {
  CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
  if (!platform) return false;
  now = platform->GetTime();
  return true;
}

}  // namespace

void TWaitressPathfinding::CalculateGrid(const CV52::TRect& area, const std::vector<CV52::TRect>& obstacles,
                                         int cellSize) {
  // Open nodes name cells of the old grid, so they go before its size changes. After the early
  // return below the grid stays empty, and FindPath gives an empty path.
  ClearSearch();
  mGrid.clear();
  mColumns = mRows = 0;
  mCellSize = cellSize;
  if (cellSize <= 0 || area.right <= area.left || area.bottom <= area.top) {
    CV52::jxWriteDbg(CV52::str(("TWaitressPathfinding::CalculateGrid: no cells for cell size " + std::to_string(cellSize) +
                          " over an area of " + std::to_string(area.right - area.left) + " x " +
                          std::to_string(area.bottom - area.top))
                             .c_str()));
    return;
  }
  // The play area at the scale of the moment: a grid is laid again when the
  // obstacles are set, which a change of scale brings.
  mMaxX = std::max(int32_t(TUnit(960)) - 1, 0);
  // The floor of 0 keeps the upper bound from falling below the lower one, which std::clamp in
  // FindClosest requires.
  mMaxY = std::max(int32_t(TUnit(640)) - 1, 0);
  // Whole cells only: a width of 970 with cells of 20 gives 48 columns and leaves the last 10
  // pixels without a cell.
  mColumns = (area.right - area.left) / cellSize;
  mRows = (area.bottom - area.top) / cellSize;
  mGrid.resize(size_t(mColumns) * size_t(mRows));
  for (int32_t c = 0; c < mColumns; ++c) {
    for (int32_t r = 0; r < mRows; ++r) {
      SCell& cell = mGrid[size_t(c) * size_t(mRows) + size_t(r)];
      cell.mPosition = TPoint(area.left + c * cellSize, area.top + r * cellSize);
      // Only the corner counts: with cells of 20, an obstacle from x = 45 to 70 leaves the column
      // at 40 open and blocks the one at 60 on the rows it covers.
      cell.mPassable = Passable(cell.mPosition, obstacles);
    }
  }
  // Stamp 0 is never current, so every cell starts out open.
  mClosed.assign(mGrid.size(), 0);
  mSearchStamp = 1;
}

bool TWaitressPathfinding::Passable(const TPoint& p, const std::vector<CV52::TRect>& obstacles) {
  for (const CV52::TRect& r : obstacles) {
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return false;
  }
  return true;
}

const TWaitressPathfinding::SCell* TWaitressPathfinding::GetCell(int32_t column, int32_t row) const {
  // The checked way to a cell; CellAt indexes without a test, so its callers must stay inside the
  // grid.
  if (column < 0 || row < 0 || column >= mColumns || row >= mRows) return nullptr;
  return &CellAt(TPoint(column, row));
}

TPoint TWaitressPathfinding::FindClosest(const TPoint& p) const {
  if (mGrid.empty()) return TPoint(0, 0);
  const int32_t x = std::clamp(p.x, 0, mMaxX);
  const int32_t y = std::clamp(p.y, 0, mMaxY);
  // The play area lies inside the grid; a grid laid over less is kept to.
  const int32_t column = std::min(x / mCellSize, mColumns - 1);
  // Points over the strip left by the rounding down fall back to the last row or column.
  const int32_t row = std::min(y / mCellSize, mRows - 1);
  for (int32_t r = row; r < mRows; ++r) {
    if (CellAt(TPoint(column, r)).mPassable) return TPoint(column, r);
  }
  for (int32_t c = column; c < mColumns; ++c) {
    if (CellAt(TPoint(c, row)).mPassable) return TPoint(c, row);
  }
  // This cell may be blocked. As a goal it is then never added as a neighbour, so a search from
  // another cell runs dry and returns an empty path.
  return TPoint(mColumns - 1, row);
}

// With cells of 20 a straight step costs 400 and a diagonal 800, the same as two straight ones. A
// goal three cells along a row has h = 3600 while the steps there add up to 1200, so h pulls the
// search strongly towards the goal.
float TWaitressPathfinding::SquaredDistance(const TPoint& a, const TPoint& b) const {
  const SCell& ca = CellAt(a);
  const SCell& cb = CellAt(b);
  const float dx = float(ca.mPosition.x - cb.mPosition.x);
  const float dy = float(ca.mPosition.y - cb.mPosition.y);
  return dx * dx + dy * dy;
}

void TWaitressPathfinding::ClearSearch() {
  mNodes.clear();
  mOpen.clear();
  // When the counter wraps to 0, old stamps could match new ones, so the cells are wiped and
  // counting restarts at 1.
  if (++mSearchStamp == 0) {
    std::fill(mClosed.begin(), mClosed.end(), 0);
    mSearchStamp = 1;
  }
  mNextOrder = 0;
}

// The order is passed in, not drawn here, so that a node put back after a timeout can keep its old
// one.
void TWaitressPathfinding::PushOpen(int32_t node, uint64_t order) {
  const SAStarNode& n = mNodes[size_t(node)];
  mOpen.push_back({n.mG + n.mH, order, node});
  std::push_heap(mOpen.begin(), mOpen.end());
}

TWaitressPathfinding::SOpenEntry TWaitressPathfinding::PopOpen() {
  // pop_heap moves the top entry to the back, where it is read and removed; the list must not be
  // empty.
  std::pop_heap(mOpen.begin(), mOpen.end());
  const SOpenEntry entry = mOpen.back();
  mOpen.pop_back();
  return entry;
}

std::deque<TPoint> TWaitressPathfinding::CellsOf(int32_t node) const {
  std::deque<TPoint> cells;
  // The walk runs from the node to the start, whose parent is -1; adding at the front puts the
  // start first.
  for (int32_t n = node; n >= 0; n = mNodes[size_t(n)].mParent) cells.push_front(mNodes[size_t(n)].mCell);
  return cells;
}

std::deque<TPoint> TWaitressPathfinding::FindPath(const TPoint& from, const TPoint& to) {
  ClearSearch();
  // Reset here and not in ClearSearch, so the count can still be read after a search ends.
  mExpansions = 0;
  if (mGrid.empty()) {
    CV52::jxWriteDbg("TWaitressPathfinding::FindPath: no grid to search; the path is empty");
    return {};
  }
  const TPoint start = FindClosest(from);
  mGoalCell = FindClosest(to);
  mGoalPoint = to;
  // Returns before anything is opened, so no search is left running.
  if (SameCell(start, mGoalCell)) return {CellAt(start).mPosition};
  SAStarNode first;
  first.mCell = start;
  first.mH = SquaredDistance(start, mGoalCell);
  mNodes.push_back(first);
  PushOpen(0, mNextOrder++);
  return ContinuePathfinding(kBudgetMs);
}

std::deque<TPoint> TWaitressPathfinding::ContinuePathfinding(unsigned budgetMs) {
  uint32_t startMs = 0;
  const bool hasClock = ReadClock(startMs);
  while (!mOpen.empty()) {
    const SOpenEntry entry = PopOpen();
    const int32_t node = entry.mNode;
    // A copy, because the push_back below may reallocate mNodes and leave a reference dangling.
    const SAStarNode current = mNodes[size_t(node)];
    if (SameCell(current.mCell, mGoalCell)) {
      std::deque<TPoint> path = ConvertIndexToPosition(CellsOf(node));
      // Cells A, B, C become B and then the exact target point; for neighbours A, B only the
      // target point remains.
      path.pop_front();
      if (!path.empty()) path.pop_back();
      path.push_back(mGoalPoint);
      ClearSearch();
      return path;
    }
    uint32_t now = 0;
    // Unsigned subtraction stays right when the clock wraps. With a budget of 100, 100 ms elapsed
    // goes on and 101 stops.
    if (hasClock && ReadClock(now) && now - startMs > budgetMs) {
      // Back on top: it keeps its place before every later node of equal cost.
      PushOpen(node, entry.mOrder);
      return ConvertIndexToPosition(CellsOf(node));
    }
    const size_t index = Index(current.mCell);
    // A cell can be queued several times from different neighbours; the entry popped first expands
    // it and later ones are dropped here.
    if (mClosed[index] == mSearchStamp) continue;
    mClosed[index] = mSearchStamp;
    ++mExpansions;
    // FindSuccessors' walk, without a list per expansion.
    for (const TPoint& offset : kSuccessorOffsets) {
      const TPoint next(current.mCell.x + offset.x, current.mCell.y + offset.y);
      if (next.x < 0 || next.y < 0 || next.x >= mColumns || next.y >= mRows) continue;
      if (!CellAt(next).mPassable || mClosed[Index(next)] == mSearchStamp) continue;
      SAStarNode child;
      child.mCell = next;
      child.mParent = node;
      child.mG = current.mG + SquaredDistance(current.mCell, next);
      child.mH = SquaredDistance(next, mGoalCell);
      mNodes.push_back(child);
      PushOpen(int32_t(mNodes.size() - 1), mNextOrder++);
    }
  }
  // Nodes without open entries mean a search ran dry; a call with no search running stays silent.
  if (!mNodes.empty()) {
    CV52::jxWriteDbg(CV52::str(("TWaitressPathfinding: no path to (" + std::to_string(mGoalPoint.x) + ", " +
                          std::to_string(mGoalPoint.y) + "); the path is empty")
                             .c_str()));
  }
  ClearSearch();
  return {};
}

bool TWaitressPathfinding::IsPathComplete(const TPoint& target, const std::deque<TPoint>& path) const {
  if (path.empty()) return true;
  // Both ends go through FindClosest, so a target inside an obstacle is compared by the cell that
  // stands in for it.
  return SameCell(FindClosest(path.back()), FindClosest(target));
}

std::deque<TPoint> TWaitressPathfinding::ConvertIndexToPosition(const std::deque<TPoint>& cells) const {
  std::deque<TPoint> positions;
  for (const TPoint& cell : cells) {
    const SCell* c = GetCell(cell.x, cell.y);
    // Cells outside the grid are dropped, so the result can be shorter than the input.
    if (c) positions.push_back(c->mPosition);
  }
  return positions;
}

float TWaitressPathfinding::CalculateCost(const std::deque<TPoint>& cells) const {
  float cost = 0.0f;
  for (size_t i = 1; i < cells.size(); ++i) {
    // A pair with a cell outside the grid adds nothing; fewer than two cells cost 0.
    if (!GetCell(cells[i - 1].x, cells[i - 1].y) || !GetCell(cells[i].x, cells[i].y)) continue;
    cost += SquaredDistance(cells[i - 1], cells[i]);
  }
  return cost;
}

// Ignores the closed set, unlike the loop in ContinuePathfinding; a change to the neighbour rules
// must be made in both.
std::vector<TPoint> TWaitressPathfinding::FindSuccessors(const TPoint& cell) const {
  std::vector<TPoint> successors;
  successors.reserve(8);
  for (const TPoint& offset : kSuccessorOffsets) {
    const TPoint next(cell.x + offset.x, cell.y + offset.y);
    const SCell* c = GetCell(next.x, next.y);
    if (c && c->mPassable) successors.push_back(next);
  }
  return successors;
}
