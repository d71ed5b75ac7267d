/*
 * Maps a content window's position in its parent to and from the base gesture's scroll fractions.
 * The constructor fixes a per-pixel speed from the window sizes; GetScroll multiplies the negated
 * offset by it and SetScroll divides by it. The window's position is the only scroll state, so
 * moving it elsewhere changes what GetScroll reports.
 */
#include "core/touch/swipepositiongesture.h"

#include <cmath>

#include "base/debug.h"
#include "base/str.h"
#include "core/window/window.h"

namespace CV52 {

namespace {

TWindow* ViewportOf(TWindow* content, TWindow* viewport) {
  if (viewport) return viewport;
  return content ? content->GetParent() : nullptr;
}

TVec2 SizeOf(const TWindow* window) {
  return TVec2(static_cast<float>(window->GetWindowWidth()), static_cast<float>(window->GetWindowHeight()));
}

// The offset of a scroll on one axis: the integer part of -scroll / speed,
// or `current` when the axis does not scroll or the offset is no number an
// int holds.
int32_t OffsetFor(float scroll, float speed, int32_t current) {
  if (speed == 0.0f) return current;
  // Content 768 wide in a 512 viewport has speed 1/256, so scroll 0.5 gives -128.
  const double offset = -static_cast<double>(scroll) / static_cast<double>(speed);
  // Converting an out-of-range or NaN double to an integer is undefined behaviour.
  if (!std::isfinite(offset) || std::fabs(offset) >= 2147483647.0) return current;
  return static_cast<int32_t>(offset);
}

}  // namespace

// The base is built before mContent and mViewport, so the viewport is resolved from the parameters
// twice.
TSwipePositionGesture::TSwipePositionGesture(TWindow* content, TWindow* viewport, float decay,
                                             const TVec2& maximumStep)
    : TSwipeGesture(CalculateScrollSpeedFromWindows(content, ViewportOf(content, viewport)), decay, maximumStep),
      mContent(content),
      mViewport(ViewportOf(content, viewport)) {
  // Without a viewport both speeds are 0, so SetScroll keeps the content's current coordinates.
  if (!mContent || !mViewport)
    jxWriteDbg(str::getFormatted("TSwipePositionGesture: no %s window; the gesture scrolls nothing",
                                 mContent ? "viewport" : "content"));
}

TVec2 TSwipePositionGesture::CalculateScrollSpeedFromWindows(const TWindow* content, const TWindow* viewport) {
  if (!content || !viewport) return TVec2();
  return CalculateScrollSpeedFromWindowSizes(SizeOf(content), SizeOf(viewport));
}

TVec2 TSwipePositionGesture::GetScroll() const {
  if (!mContent) return TVec2();
  const TRect r = mContent->GetLocalRect();
  return TVec2(-static_cast<float>(r.left) * mScrollSpeed.x, -static_cast<float>(r.top) * mScrollSpeed.y);
}

void TSwipePositionGesture::SetScroll(const TVec2& scroll) {
  if (!mContent) return;
  const TRect r = mContent->GetLocalRect();
  mContent->SetWindowPos(OffsetFor(scroll.x, mScrollSpeed.x, r.left), OffsetFor(scroll.y, mScrollSpeed.y, r.top));
}

}  // namespace CV52
