// The walking path of a character across the level floor: an A* search over
// square cells around the furniture's rectangles, with squared distances as
// costs and heuristic, eight neighbours and a closed set. A search that does
// not end within its time budget keeps its open list and goes on at the next
// call, handing the caller the best partial path meanwhile, so a long search
// is spread over several frames. Each character owns one.
//
// The open list is a binary heap ordered by g + h and, for equal sums, by the
// order the nodes were added: the node expanded next is the one a list
// re-sorted after every expansion by a stable sort would give, so runs
// repeat. Nodes keep their parent instead of a copy of the cells before them.
//
// The elapsed time is the platform's (`CV52::TPlatform::GetTime`, the
// engine's time source), read once per expansion after the goal test;
// without a platform the search has no clock and runs to its end.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/math.h"

class TWaitressPathfinding {
 public:
  // The budget a search call spends before it hands back an interim path.
  static constexpr unsigned kBudgetMs = 100;

  struct SCell {
    CV52::TPoint mPosition;  // the cell's top-left corner, in pixels
    bool mPassable = true;
  };
  // One step of a search: the cell it reaches, the node it came from (-1 for
  // the start), g (the squared pixel lengths of the steps so far) and h (the
  // squared pixel distance to the goal cell).
  struct SAStarNode {
    CV52::TPoint mCell;
    int32_t mParent = -1;
    float mG = 0.0f;
    float mH = 0.0f;
  };

  TWaitressPathfinding() = default;
  virtual ~TWaitressPathfinding() = default;

  // Lays cells of cellSize pixels over the area, each blocked when its
  // top-left corner lies in an obstacle. Abandons a running search.
  void CalculateGrid(const CV52::TRect& area, const std::vector<CV52::TRect>& obstacles, int cellSize);
  // False when p lies in a rectangle (left and top edges in, right and
  // bottom edges out).
  static bool Passable(const CV52::TPoint& p, const std::vector<CV52::TRect>& obstacles);

  // The cell (column, row) a point is walked from or to: clamped to the
  // play area, then the first passable cell down its column, then right along
  // its row, else the row's last cell.
  CV52::TPoint FindClosest(const CV52::TPoint& p) const;
  // Starts a new search and spends up to the budget on it. The finished path
  // holds neither the start cell nor the goal cell and ends at `to` exactly;
  // start and goal in one cell give that cell's corner; no path gives none.
  std::deque<CV52::TPoint> FindPath(const CV52::TPoint& from, const CV52::TPoint& to);
  // Goes on with the running search for up to budgetMs: the finished path,
  // or the cells of the best node so far (the start cell first) while the
  // search goes on, or an empty path when there is no search or no path.
  std::deque<CV52::TPoint> ContinuePathfinding(unsigned budgetMs);
  // True when the path is empty or ends in the target's cell.
  bool IsPathComplete(const CV52::TPoint& target, const std::deque<CV52::TPoint>& path) const;

  std::deque<CV52::TPoint> ConvertIndexToPosition(const std::deque<CV52::TPoint>& cells) const;
  // The sum of the squared pixel distances between consecutive cells.
  float CalculateCost(const std::deque<CV52::TPoint>& cells) const;
  // The passable neighbours inside the grid in the order up, left, right,
  // down, then the diagonals up-left, up-right, down-left, down-right; a
  // diagonal is taken even between two blocked neighbours.
  std::vector<CV52::TPoint> FindSuccessors(const CV52::TPoint& cell) const;

  int32_t GetColumns() const { return mColumns; }
  int32_t GetRows() const { return mRows; }
  int32_t GetCellSize() const { return mCellSize; }
  const SCell* GetCell(int32_t column, int32_t row) const;
  bool IsSearching() const { return !mOpen.empty(); }
  size_t GetOpenCount() const { return mOpen.size(); }
  // The nodes expanded since the last FindPath (benchmarks compare it).
  uint64_t GetExpansions() const { return mExpansions; }

 private:
  const SCell& CellAt(const CV52::TPoint& cell) const { return mGrid[size_t(cell.x) * size_t(mRows) + size_t(cell.y)]; }
  size_t Index(const CV52::TPoint& cell) const { return size_t(cell.x) * size_t(mRows) + size_t(cell.y); }
  void ClearSearch();
  // An open-list entry: the node's g + h and when it joined the list.
  struct SOpenEntry {
    float mF;
    uint64_t mOrder;
    int32_t mNode;
    // The heap keeps its greatest first: "greater" puts the next to expand on top.
    bool operator<(const SOpenEntry& o) const { return mF != o.mF ? mF > o.mF : mOrder > o.mOrder; }
  };
  void PushOpen(int32_t node, uint64_t order);
  SOpenEntry PopOpen();
  std::deque<CV52::TPoint> CellsOf(int32_t node) const;
  float SquaredDistance(const CV52::TPoint& a, const CV52::TPoint& b) const;

  // Kept per path finder: two finders over floors of different device scales
  // may live in one process.
  std::vector<SCell> mGrid;  // column-major: [column * rows + row]
  int32_t mColumns = 0;
  int32_t mRows = 0;
  int32_t mCellSize = 0;
  // The play area's last pixels, which points are clamped to.
  int32_t mMaxX = 0;
  int32_t mMaxY = 0;

  std::vector<SAStarNode> mNodes;  // every node of the running search
  std::vector<SOpenEntry> mOpen;   // a heap
  // Per cell: closed in the running search when it holds mSearchStamp, so a
  // new search empties the set without a pass over the cells.
  std::vector<uint32_t> mClosed;
  uint32_t mSearchStamp = 1;
  uint64_t mNextOrder = 0;
  uint64_t mExpansions = 0;
  CV52::TPoint mGoalCell;
  CV52::TPoint mGoalPoint;
};
