// The more-games list's touch handler: tells a tap from a swipe. A touch
// starts as mouse presses on the target window; once it has travelled far
// enough and fast enough it becomes a swipe, handed to a swipe gesture that
// scrolls the list (which then hears of touches only through this handler).
//
// The target is not owned and must outlive the handler. Main thread only.
// Configuration read: those of Utilities::ScaleCoordinate.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "core/touch/swipepositiongesture.h"
#include "core/touch/touchmanager.h"

namespace CV52 {

class TWindow;

class TTapSwipeGesture : public TTouchHandler {
 public:
  // Registers itself and takes the swipe gesture off the touch manager.
  // restricted: a new touch must lie inside the target's parent.
  TTapSwipeGesture(TWindow* target, std::shared_ptr<TSwipePositionGesture> swipe, bool restricted);
  ~TTapSwipeGesture() override;

  JX_CLASS_IDENTITY(TTapSwipeGesture, TTouchHandler)

  bool HandleUncaptured(const TTouch& touch) override;
  bool HandleCaptured(const TTouch& touch) override;
  // Travel from the start within the scaled 10 to 860 pixels and the
  // smoothed speed at least the scaled 20 pixels a second. Two moves in one
  // millisecond measure no speed: that sample is left out.
  bool GestureIsASwipe(const TTouch& touch);

  bool IsSwiping() const { return mSwiping; }
  const TVec2& GetSmoothedVelocity() const { return mSmoothedVelocity; }

 private:
  std::shared_ptr<TSwipePositionGesture> mSwipe;
  TWindow* mTarget;
  uint32_t mLastMoveTime = 0;
  TVec2 mSmoothedVelocity;
  bool mSwiping = false;
  bool mRestricted;
};

}  // namespace CV52
