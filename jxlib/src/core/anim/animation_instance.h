// Playing an animation on a clock: TAnimationInstance keeps the start time
// and the pause of any animation. It is the base the 2D keyframed player
// (core/anim/2d_animation_instance.h) and the model layer's skeletal
// animations share, so it holds no 2D and no Lua code.
//
// Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/anim/animation.h"
#include "core/task.h"

namespace CV52 {

class TAnimationInstance : public std::enable_shared_from_this<TAnimationInstance> {
 public:
  // Without a clock, one of its own is made and started.
  TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock);
  virtual ~TAnimationInstance() = default;
  TAnimationInstance(const TAnimationInstance&) = delete;
  TAnimationInstance& operator=(const TAnimationInstance&) = delete;

  // Follows a clock that went back.
  virtual void Update();
  // Seconds since the start, within the animation's duration.
  virtual float GetCurrentAnimTime();
  virtual void SetAnimation(std::shared_ptr<TAnimation> animation) { mAnimation = std::move(animation); }
  virtual void SetAnimClock(std::shared_ptr<TClock> clock) { mClock = std::move(clock); }
  virtual void Pause(bool pause);
  // Seconds since the start, paused time excluded.
  virtual float GetTime() { return static_cast<float>(GetTimeMs()) / 1000.0f; }
  // Restarts `seconds` ago (a negative value: now).
  virtual void SetTime(float seconds);
  // Clears the pause and lets go of the animation.
  virtual void Reset();

  bool IsPaused() const { return mPaused; }
  const std::shared_ptr<TAnimation>& GetAnimation() const { return mAnimation; }

 protected:
  uint32_t ClockMs() const { return mClock ? mClock->GetTime() : 0; }
  uint32_t GetTimeMs() const { return (mPaused ? mPausedAt : ClockMs()) - mStartTime; }

  std::shared_ptr<TAnimation> mAnimation;
  uint32_t mStartTime = 0;
  uint32_t mPausedAt = 0;
  // Kept apart from the time paused at, which may be 0.
  bool mPaused = false;
  std::shared_ptr<TClock> mClock;
};

}  // namespace CV52
