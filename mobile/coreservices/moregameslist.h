// The scrolling list of the more-games dialog (window type "MoreGamesList"):
// the rows of the first eligible entry of the data's "moregames" array, in a
// frame window (its parent) no higher than the visible limit. Its
// tap-or-swipe handler hands it screen points: a touch above the panel
// closes the dialog, one on the header is left to the widget, and the rest
// reach the row under it; a swipe scrolls the list in its frame.
//
// Main thread only. Configuration read: "ipad", "portraitorientation",
// "kludgedoublescaling" (read once per process for each orientation).
#pragma once

#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/str.h"
#include "core/window/window.h"

namespace CV52 {
class TSwipePositionGesture;
class TTapSwipeGesture;
}  // namespace CV52

class TMoreGamesRow;

class TMoreGamesList : public CV52::TWindow {
 public:
  TMoreGamesList();
  ~TMoreGamesList() override;

  JX_CLASS_IDENTITY(TMoreGamesList, CV52::TWindow)

  // Adds the window type "MoreGamesList".
  static bool Register();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  bool OnMouseUp(const CV52::TPoint& point) override;
  bool OnMouseMove(const CV52::TPoint& point) override;
  bool OnMouseLeave() override;

  // The frame's height limit on this device and orientation.
  static int VisibleHeightLimit();

  std::shared_ptr<CV52::TSwipePositionGesture> mSwipe;
  std::shared_ptr<CV52::TTapSwipeGesture> mTapSwipe;
  std::vector<std::shared_ptr<TMoreGamesRow>> mRows;
  CV52::str mCampaign;
  float mPanelTop = 0.0f;

 private:
  // The screen point in the list's coordinates.
  CV52::TPoint ListPoint(const CV52::TPoint& screen) const;
  // The first row under the list point, or null.
  TMoreGamesRow* RowAt(const CV52::TPoint& point) const;
  // The point given to a row.
  static CV52::TPoint RowPoint(const TMoreGamesRow& row, const CV52::TPoint& point);
};
