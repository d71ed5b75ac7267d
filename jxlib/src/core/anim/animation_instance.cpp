/*
 * Keeps an animation's position as a start time on a clock: the position is the clock's reading
 * less mStartTime, held between 0 and the duration. Resuming and seeking move mStartTime instead
 * of storing a position.
 */
#include "core/anim/animation_instance.h"

#include <utility>

#include "core/outside_number.h"

namespace CV52 {

TAnimationInstance::TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock)
    : mAnimation(std::move(animation)), mClock(std::move(clock)) {
  if (!mClock) {
    mClock = TClock::Create();
    mClock->Start();
  }
  mStartTime = ClockMs();
}

void TAnimationInstance::Update() {
  if (ClockMs() < mStartTime) mStartTime = ClockMs();
}

float TAnimationInstance::GetCurrentAnimTime() {
  const uint32_t now = ClockMs();
  if (now < mStartTime) return 0.0f;
  float t = static_cast<float>(now - mStartTime) / 1000.0f;
  const float duration = mAnimation ? mAnimation->GetDuration() : 0.0f;
  if (t > duration) t = duration;
  return t < 0.0f ? 0.0f : t;
}

void TAnimationInstance::Pause(bool pause) {
  if (pause) {
    if (!mPaused) {
      mPaused = true;
      mPausedAt = ClockMs();
    }
  } else if (mPaused) {
    // The start moves on by the length of the pause: paused at 500 and resumed at 800, it gains
    // 300 and the position is unchanged.
    mStartTime += ClockMs() - mPausedAt;
    mPaused = false;
    mPausedAt = 0;
  }
}

void TAnimationInstance::SetTime(float seconds) {
  mStartTime = ClockMs();
  // Held below 2^31 ms (about 24 days), so that no time given converts out
  // of range.
  if (seconds >= 0.0f) mStartTime -= static_cast<uint32_t>(ClampToInt(seconds * 1000.0, 0, INT32_MAX));
  // Otherwise resuming would also add the pause time from before the seek.
  if (mPaused) mPausedAt = ClockMs();
}

void TAnimationInstance::Reset() {
  mPaused = false;
  mPausedAt = 0;
  mAnimation.reset();
}

}  // namespace CV52
