// A swipe gesture that scrolls a content window inside its viewport window:
// the scroll position (a fraction in [0, 1] per axis) maps onto the content's
// offset, so that dragging the content follows the finger and a flick keeps
// it coasting. The swipe window and the more-games list make these.
//
// The windows are not owned and must outlive the gesture (their owner
// destroys the gesture first). Main thread only. Configuration read: none.
#pragma once

#include "core/classidentity.h"
#include "base/math.h"
#include "core/touch/swipe.h"

namespace CV52 {

class TWindow;

class TSwipePositionGesture : public TSwipeGesture {
 public:
  // A null viewport means the content's parent. The scroll speed comes from
  // the two windows' sizes as they are now. Without a content window or a
  // viewport the gesture scrolls nothing (one line).
  TSwipePositionGesture(TWindow* content, TWindow* viewport, float decay, const TVec2& maximumStep);

  JX_CLASS_IDENTITY(TSwipePositionGesture, TSwipeGesture)

  // Moves the content to the offset of the scroll; an axis with no speed
  // keeps its coordinate.
  void SetScroll(const TVec2& scroll) override;
  // The content's offset in its parent as a scroll position.
  TVec2 GetScroll() const override;

  // Per axis 1 / (content - viewport) over the windows' widths and heights
  // when the content is larger, else 0; (0, 0) when either is null.
  static TVec2 CalculateScrollSpeedFromWindows(const TWindow* content, const TWindow* viewport);

  TWindow* GetContent() const { return mContent; }
  TWindow* GetViewport() const { return mViewport; }

 private:
  TWindow* mContent;
  TWindow* mViewport;
};

}  // namespace CV52
