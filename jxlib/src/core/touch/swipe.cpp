#include "core/touch/swipe.h"

#include <cmath>
#include <utility>

#include "base/debug.h"
#include "core/eventmanager.h"
#include "core/services.h"
#include "base/str.h"
#include "core/task.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

// Recent touches older than this (relative to the newest) no longer count
// towards the velocity, and the velocity is their displacement over it.
constexpr int32_t kRecentWindowMs = 100;
// Below this speed (pixels per millisecond) on both axes the inertia rests.
constexpr float kRestSpeed = 0.0001f;

float Clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // NaN included
  return v > 1.0f ? 1.0f : v;
}

// Nobody listens before the game has made its bus.
void PostSwipeEnded() {
  if (TEventManager* bus = TEventManager::GetInstance()) bus->HandleEvent(TEvent(TSwipeGesture::kSwipeEndedEvent));
}

// The inertia after a flick. The platform task list owns it; it ends itself
// once the scroll has come to rest or its gesture has let it go.
class TSwipeTask : public TTask {
 public:
  TSwipeTask(std::shared_ptr<TSwipeGesture::TInertiaLink> link, const TVec2& velocity, const TVec2& scrollSpeed,
             float decay, uint32_t now)
      : mLink(std::move(link)), mVelocity(velocity), mScrollSpeed(scrollSpeed), mDecay(decay), mLastTime(now) {}

  bool DoTask() override {
    TSwipeGesture* gesture = mLink->gesture;
    if (!gesture) return false;
    const uint32_t now = jxGetMsSinceStart();
    const float dt = static_cast<float>(now - mLastTime);
    TVec2 scroll = gesture->GetScroll();
    scroll.x = Clamp01(scroll.x + dt * (-mVelocity.x * mScrollSpeed.x));
    scroll.y = Clamp01(scroll.y + dt * (-mVelocity.y * mScrollSpeed.y));
    gesture->SetScroll(scroll);
    // Moving the content may have ended the gesture.
    if (!mLink->gesture) return false;
    mVelocity *= std::pow(1.0f - mDecay, dt);
    mLastTime = now;
    if (std::fabs(mVelocity.x) > kRestSpeed || std::fabs(mVelocity.y) > kRestSpeed) return true;
    PostSwipeEnded();
    return false;
  }

 private:
  std::shared_ptr<TSwipeGesture::TInertiaLink> mLink;
  TVec2 mVelocity;  // pixels per millisecond
  TVec2 mScrollSpeed;
  float mDecay;
  uint32_t mLastTime;  // platform milliseconds
};

}  // namespace

TSwipeGesture::TSwipeGesture(const TVec2& scrollSpeed, float decay, const TVec2& maximumStep)
    : mScrollSpeed(scrollSpeed), mMaximumStep(maximumStep), mDecay(decay) {
  // (1 - decay) is raised to the elapsed milliseconds: above 1 the inertia
  // would flip sign or turn NaN, below 0 it would grow without end.
  if (!(decay >= 0.0f) || decay > 1.0f) {
    mDecay = decay > 1.0f ? 1.0f : 0.0f;
    jxWriteDbg(str::getFormatted("TSwipeGesture: decay %f outside [0, 1], using %f", decay, mDecay));
  }
}

TSwipeGesture::~TSwipeGesture() { DropInertia(); }

TVec2 TSwipeGesture::CalculateScrollSpeedFromWindowSizes(const TVec2& contentSize, const TVec2& viewportSize) {
  return TVec2(contentSize.x > viewportSize.x ? 1.0f / (contentSize.x - viewportSize.x) : 0.0f,
               contentSize.y > viewportSize.y ? 1.0f / (contentSize.y - viewportSize.y) : 0.0f);
}

bool TSwipeGesture::HandleUncaptured(const TTouch& touch) {
  if (mTracking) return false;
  mLast = touch;
  // A new finger's velocity owes nothing to the previous swipe's touches.
  mRecentTouches.clear();
  const bool ended = ProcessTouch(touch);
  const bool tracking = mTracking;
  if (ended) PostSwipeEnded();  // last: a listener may destroy this gesture
  return tracking;
}

bool TSwipeGesture::HandleCaptured(const TTouch& touch) {
  const bool ended = ProcessTouch(touch);
  mLast = touch;
  const bool tracking = mTracking;
  if (ended) PostSwipeEnded();
  return tracking;
}

bool TSwipeGesture::ProcessTouch(const TTouch& touch) {
  DropInertia();

  const TVec2 delta(static_cast<float>(touch.mX - mLast.mX), static_cast<float>(touch.mY - mLast.mY));
  TVec2 step(-delta.x * mScrollSpeed.x, -delta.y * mScrollSpeed.y);
  if (step.x > mMaximumStep.x) step.x = mMaximumStep.x;
  if (step.y > mMaximumStep.y) step.y = mMaximumStep.y;
  TVec2 scroll = GetScroll();
  scroll.x = Clamp01(scroll.x + step.x);
  scroll.y = Clamp01(scroll.y + step.y);
  SetScroll(scroll);

  UpdateRecentTouches(touch);

  if (touch.mPhase != TTouch::kEnded && touch.mPhase != TTouch::kCancelled) {
    mTracking = true;
    return false;
  }
  // Ended, or cancelled (a tracking gesture refuses every new finger, so it
  // must let go of one the platform took away). Only a lift coasts.
  mTracking = false;
  if (mDecay == 0.0f) return false;
  const TVec2 velocity = GetCurrentVelocity();
  if (touch.mPhase == TTouch::kEnded && (velocity.x != 0.0f || velocity.y != 0.0f) && StartInertia(velocity))
    return false;
  // Seen only at its end, the finger was never a swipe of ours.
  return touch.mPhase != mLast.mPhase;
}

bool TSwipeGesture::StartInertia(const TVec2& velocity) {
  TTaskList* tasks = TEngineServices::Get().GetTaskList();
  if (!tasks) {
    jxWriteDbg("TSwipeGesture: no platform task list, the swipe ends without inertia");
    return false;
  }
  mInertia = std::make_shared<TInertiaLink>();
  mInertia->gesture = this;
  tasks->AdoptTask(new TSwipeTask(mInertia, velocity, mScrollSpeed, mDecay, jxGetMsSinceStart()));
  return true;
}

void TSwipeGesture::DropInertia() {
  if (!mInertia) return;
  mInertia->gesture = nullptr;
  mInertia.reset();
}

TVec2 TSwipeGesture::GetCurrentVelocity() const {
  TVec2 velocity;
  for (size_t i = 1; i < mRecentTouches.size(); ++i) {
    const TTouch& a = mRecentTouches[i - 1];
    const TTouch& b = mRecentTouches[i];
    const int32_t dtMs = static_cast<int32_t>(b.mTime - a.mTime);
    if (dtMs == 0) continue;
    const float dt = static_cast<float>(dtMs);
    const float share = dt / static_cast<float>(kRecentWindowMs);
    velocity.x += share * (static_cast<float>(b.mX - a.mX) / dt);
    velocity.y += share * (static_cast<float>(b.mY - a.mY) / dt);
  }
  return velocity;
}

void TSwipeGesture::UpdateRecentTouches(const TTouch& touch) {
  size_t stale = 0;
  while (stale < mRecentTouches.size() &&
         static_cast<int32_t>(touch.mTime - mRecentTouches[stale].mTime) > kRecentWindowMs)
    ++stale;
  mRecentTouches.erase(mRecentTouches.begin(), mRecentTouches.begin() + static_cast<std::ptrdiff_t>(stale));
  mRecentTouches.push_back(touch);
}

}  // namespace CV52
