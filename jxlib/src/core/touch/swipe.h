// Swipe gestures: a touch handler that turns one finger's drag into a scroll
// position (a pair of fractions in [0, 1]) and, when the finger lifts, keeps
// the scroll coasting with a decaying inertia run by the platform task list.
// Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/math.h"
#include "core/touch/touchmanager.h"

namespace CV52 {

class TSwipeGesture : public TTouchHandler {
 public:
  // Posted on the event bus when a swipe has come to rest.
  static constexpr int32_t kSwipeEndedEvent = 1000027;
  // A maximum step that never limits.
  static constexpr float kNoStepLimit = std::numeric_limits<float>::max();

  // scrollSpeed: scroll units per pixel on each axis. decay: the inertia's
  // loss per millisecond, 0 for none; kept within [0, 1]. maximumStep: the
  // largest scroll change one touch event may make upward on each axis.
  TSwipeGesture(const TVec2& scrollSpeed, float decay, const TVec2& maximumStep);
  ~TSwipeGesture() override;

  JX_CLASS_IDENTITY(TSwipeGesture, TTouchHandler)

  // Refuses while a finger is tracked; otherwise follows this one.
  bool HandleUncaptured(const TTouch& touch) override;
  bool HandleCaptured(const TTouch& touch) override;

  virtual void SetScroll(const TVec2& scroll) = 0;
  virtual TVec2 GetScroll() const = 0;

  // Pixels per millisecond over the recent touches (the last 100 ms).
  TVec2 GetCurrentVelocity() const;
  // Forgets touches more than 100 ms older than this one, then keeps it.
  void UpdateRecentTouches(const TTouch& touch);

  // A finger is being followed. Other handlers may clear it to release the
  // gesture.
  bool IsTracking() const { return mTracking; }
  void SetTracking(bool tracking) { mTracking = tracking; }

  // Per axis 1 / (content - viewport) when the content is larger, else 0.
  static TVec2 CalculateScrollSpeedFromWindowSizes(const TVec2& contentSize, const TVec2& viewportSize);

  // What the inertia task and the gesture share. The task list owns the
  // task; the gesture only holds this record, so neither outliving the other
  // leaves a dangling owner.
  struct TInertiaLink {
    TSwipeGesture* gesture = nullptr;  // cleared when the gesture drops the task
  };

 protected:
  // One event of the tracked finger. True when the swipe-ended event is due;
  // the caller posts it once it no longer needs this object.
  bool ProcessTouch(const TTouch& touch);

  TTouch mLast;  // the tracked finger as of its previous event
  bool mTracking = false;
  std::shared_ptr<TInertiaLink> mInertia;  // the last inertia started, until the next touch
  TVec2 mScrollSpeed;
  TVec2 mMaximumStep;
  float mDecay = 0.0f;
  std::vector<TTouch> mRecentTouches;  // oldest first

 private:
  void DropInertia();
  // False when there is no platform task list to run it.
  bool StartInertia(const TVec2& velocity);
};

}  // namespace CV52
