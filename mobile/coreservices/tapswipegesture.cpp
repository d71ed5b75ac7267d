/*
 * Routes a touch either to the target window as mouse calls or to the swipe gesture.
 * HandleUncaptured filters the first contact and shows it to both; HandleCaptured then asks
 * GestureIsASwipe about a move and picks the receiver. mSwiping carries that choice from the moves
 * to the end of the touch, and the next uncaptured touch clears it.
 */
#include "mobile/coreservices/tapswipegesture.h"

#include <cmath>

#include "core/services.h"
#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "mobile/utilities/uiutilities.h"

namespace CV52 {

namespace {

struct TSwipeDistances {
  bool known = false;
  float minimumTravel = 0.0f;
  float maximumTravel = 0.0f;
  float minimumSpeed = 0.0f;
};

// Scaled once per process, as the device does not change under a game (in
// the services context's process state, so a reset scales them again).
const TSwipeDistances& Distances() {
  TSwipeDistances& d = TEngineServices::Get().mProcessState.Get<TSwipeDistances>();
  if (!d.known) {
    d.known = true;
    d.minimumTravel = static_cast<float>(Utilities::ScaleCoordinate(10));
    d.maximumTravel = static_cast<float>(Utilities::ScaleCoordinate(860));
    d.minimumSpeed = static_cast<float>(Utilities::ScaleCoordinate(20));
  }
  return d;
}

float LengthSquared(const TVec2& v) { return v.x * v.x + v.y * v.y; }

// The screen point the list hears: the touch past the letter-box margin.
TPoint Position(const TTouch& touch) { return touch.GetDeviceLocation(); }

}  // namespace

TTapSwipeGesture::TTapSwipeGesture(TWindow* target, std::shared_ptr<TSwipePositionGesture> swipe, bool restricted)
    : mSwipe(std::move(swipe)), mTarget(target), mRestricted(restricted) {
  // Left registered, the swipe gesture would also hear touches straight from the manager, past the
  // checks made here.
  if (mSwipe) TTouchManager::GetInstance()->UnregisterTouchHandler(mSwipe.get());
}

TTapSwipeGesture::~TTapSwipeGesture() = default;

bool TTapSwipeGesture::HandleUncaptured(const TTouch& touch) {
  mSwiping = false;
  if (touch.mPhase != TTouch::kBegan || !mTarget || !mTarget->IsEnabled()) return false;
  TWindowManager* wm = TWindowManager::GetInstance();
  TModalWindow* modal = mTarget->FindParentModal();
  // A window covered by another modal must not react, so the target's own modal has to be the top
  // one.
  if (!wm || !modal || wm->GetTopModalWindow() != modal) return false;
  if (mRestricted) {
    TWindow* parent = mTarget->GetParent();
    if (!parent) return false;
    TPoint p = Position(touch);
    parent->ScreenToClient(&p);
    TRect client;
    parent->GetClientRect(&client);
    // The right and bottom edges are outside: with left 0 and right 100, x = 99 passes and x = 100
    // does not.
    if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom) return false;
  }
  // The swipe gesture sees the first contact before anyone knows whether this is a tap, because a
  // later move is handed over only if it is already tracking.
  if (mSwipe) mSwipe->HandleUncaptured(touch);
  return mTarget->OnMouseDown(Position(touch));
}

bool TTapSwipeGesture::HandleCaptured(const TTouch& touch) {
  if (!mTarget) return false;
  switch (touch.mPhase) {
    case TTouch::kBegan:
      return mTarget->OnMouseDown(Position(touch));
    case TTouch::kMoved:
      if (!GestureIsASwipe(touch)) return mTarget->OnMouseMove(Position(touch));
      mSwiping = true;
      if (!mSwipe || !mSwipe->IsTracking()) return false;
      // The window has had a mouse press, so it is told the pointer left before the swipe takes
      // the touch over.
      mTarget->OnMouseLeave();
      return mSwipe->HandleCaptured(touch);
    case TTouch::kEnded:
      // After a swipe the window gets no mouse-up, so lifting the finger does not count as a tap.
      if (mSwiping) return mSwipe ? mSwipe->HandleCaptured(touch) : false;
      {
        const bool handled = mTarget->OnMouseUp(Position(touch));
        // The touch ended as a tap, so the tracking that may have begun at first contact is
        // dropped.
        if (mSwipe) mSwipe->SetTracking(false);
        return handled;
      }
    default:
      return false;
  }
}

bool TTapSwipeGesture::GestureIsASwipe(const TTouch& touch) {
  const TSwipeDistances& d = Distances();
  const TVec2 travel(static_cast<float>(touch.mStartX - touch.mX), static_cast<float>(touch.mStartY - touch.mY));
  const float travelSquared = LengthSquared(travel);
  // Comparing squares gives the same answer without a square root. A move outside the range leaves
  // the smoothed velocity and the last move time untouched.
  if (travelSquared < d.minimumTravel * d.minimumTravel || travelSquared > d.maximumTravel * d.maximumTravel)
    return false;
  const uint32_t elapsed = touch.mTime - mLastMoveTime;
  mLastMoveTime = touch.mTime;
  // A second move within the same millisecond measures no speed; dividing
  // by its zero would make the smoothed velocity infinite for good.
  if (elapsed != 0) {
    const float seconds = static_cast<float>(elapsed);
    // Times are in milliseconds, hence the factor 1000: 5 pixels in 10 ms is 500 pixels a second.
    // Previous minus current makes a move towards smaller coordinates positive.
    const TVec2 velocity(static_cast<float>(touch.mPrevX - touch.mX) / seconds * 1000.0f,
                         static_cast<float>(touch.mPrevY - touch.mY) / seconds * 1000.0f);
    // The old average's weight falls with elapsed time, so the smoothing does not depend on how
    // often moves arrive: 16.66 ms keeps 0.85 of it, 33.32 ms about 0.72.
    const float w = static_cast<float>(std::pow(0.85, static_cast<double>(elapsed) / 16.66));
    mSmoothedVelocity.x = mSmoothedVelocity.x * w + velocity.x * (1.0f - w);
    mSmoothedVelocity.y = mSmoothedVelocity.y * w + velocity.y * (1.0f - w);
  }
  return LengthSquared(mSmoothedVelocity) >= d.minimumSpeed * d.minimumSpeed;
}

}  // namespace CV52
