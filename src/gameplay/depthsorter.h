// The stacking order of the level's figures and furniture: a sprite whose
// foot line is higher on the screen stands further back; on one line (foot
// lines closer than YThreshold) the left one is drawn first. The bride and
// the groom count as standing YOffset lower, so guests just below them
// still pass behind them.
//
// The comparison is not a strict weak ordering (on-the-line ties chain
// into cycles), so it must only be given to Sort below, never to a
// standard library sort.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <vector>

#include "base/math.h"

namespace CV52 {
class TSprite;
}

struct SDepthSorter {
  // The two lengths from the device scale in effect now; a level makes its
  // sorter once, so they stay what they were when the level was made.
  SDepthSorter();

  // The point the comparison uses: a state-driven figure's position (the
  // couple's y lowered by YOffset); any other sprite's scaled box centre
  // and foot line.
  CV52::TPoint DepthPoint(CV52::TSprite* sprite) const;
  bool Before(const CV52::TPoint& a, const CV52::TPoint& b) const;
  // True when a is drawn behind b.
  bool operator()(CV52::TSprite* a, CV52::TSprite* b) const;

  // A stable insertion sort: safe with any answers of the comparison, never
  // leaves the list, and the same input always gives the same order. Fast
  // on a list that is already nearly sorted, as the level's is every tick.
  void Sort(std::vector<CV52::TSprite*>& list) const;

  int32_t mYOffset = 0;
  int32_t mYThreshold = 0;

 private:
  // The points of the list being sorted, kept between sorts.
  mutable std::vector<CV52::TPoint> mPoints;
};
