// Rectangles in the tests' terms: their edges as one comparable list (left,
// top, right, bottom) and their centre.
#pragma once

#include <vector>

#include "base/math.h"

namespace jxtest {

inline std::vector<int> Edges(const CV52::TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

inline CV52::TPoint Centre(const CV52::TRect& r) {
  return CV52::TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace jxtest
