// The outlines of the level's tappable areas, drawn when a script switches
// them on: a list of rectangles (device pixels) drawn in the order added,
// each edge in a colour that changes every frame.
//
// The colours come from a generator of the manager's own, so switching the
// outlines on never moves the generators the play rules draw from.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <vector>

#include "base/math.h"
#include "base/random.h"

class TPickingManager {
 public:
  // The argument is not used.
  explicit TPickingManager(int32_t unused = 0);
  virtual ~TPickingManager();

  // Empties the list, keeping its storage.
  void Clear() { mRects.clear(); }
  void AddPickingRect(const CV52::TRect& rect) { mRects.push_back(rect); }
  void Draw();
  // Top and bottom edges 2 pixels high, left and right edges 1 pixel wide,
  // in one colour of three draws (red, green, blue).
  void DrawBox(CV52::TRect r);

  const std::vector<CV52::TRect>& GetRects() const { return mRects; }

 private:
  std::vector<CV52::TRect> mRects;
  CV52::TRandom mColours;
};
