// Timelines of 2D keyframes over the frames of an animated texture: the 2D
// kind of animation asset (over TAnimation, core/anim/animation.h) and the
// keyframed timeline the animation descriptions define. Also the split of "container<element>" names that a
// switch to another texture's timeline uses.
//
// Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/anim/animation.h"
#include "base/str.h"

namespace CV52 {

class TAnimatedTexture;

// One step of a timeline.
struct T2dKeyFrame {
  enum EKind : int32_t { kShowFrame = 0, kJump = 1, kSwitch = 2, kLua = 3, kHold = 4, kComment = 5 };
  static constexpr int32_t kPauseTime = -1;    // wait until resumed
  static constexpr int32_t kDefaultTime = -2;  // the timeline's default frame time

  int32_t mTime = kDefaultTime;  // milliseconds
  int32_t mFrame = 0;            // texture frame, 0-based
  int32_t mKind = kShowFrame;
  str mName;
  str mArgument;  // jump target, switch target, Lua text or comment
};

class T2dAnimation : public TAnimation {
 public:
  using TAnimation::TAnimation;

  JX_CLASS_IDENTITY(T2dAnimation, TAnimation)

  virtual const std::vector<T2dKeyFrame>& GetKeyFrames() const = 0;
  // Index of the first keyframe of exactly that name; -1 when none.
  virtual int GetKeyFrameByName(const str& name) const = 0;
  virtual uint32_t GetDefaultFrameTime() const = 0;
  virtual void SetDefaultFrameTime(unsigned ms) = 0;
  virtual std::shared_ptr<TAnimatedTexture> GetTexture() const = 0;

  // Milliseconds a keyframe waits: 0 for jumps, switches and Lua commands
  // and for a pause; for the default time, `defaultTime`, or the timeline's
  // own default when `defaultTime` is itself the default marker.
  uint32_t GetFrameTime(const T2dKeyFrame& keyframe, int defaultTime) const;
  uint32_t GetFrameTime(int time, int defaultTime) const;
};

class TKeyFramedAnimation : public T2dAnimation {
 public:
  TKeyFramedAnimation(const str& name, unsigned defaultFrameTime)
      : T2dAnimation(name), mDefaultFrameTime(defaultFrameTime) {}

  JX_CLASS_IDENTITY(TKeyFramedAnimation, T2dAnimation)

  const std::vector<T2dKeyFrame>& GetKeyFrames() const override { return mKeyFrames; }
  std::vector<T2dKeyFrame>& EditKeyFrames() { return mKeyFrames; }
  int GetKeyFrameByName(const str& name) const override;
  uint32_t GetDefaultFrameTime() const override { return mDefaultFrameTime; }
  void SetDefaultFrameTime(unsigned ms) override {
    mDefaultFrameTime = ms;
    CalcDuration();
  }
  std::shared_ptr<TAnimatedTexture> GetTexture() const override { return mTexture.lock(); }
  void SetTexture(const std::shared_ptr<TAnimatedTexture>& texture) { mTexture = texture; }
  float GetDuration() const override { return mDuration; }

  // Turns jump targets given by name into "index;name" (a missing name is
  // logged and jumps to 0), then computes the duration.
  void ProcessFrames();
  // The sum of the frame and hold keyframes' times, in seconds.
  void CalcDuration();

 private:
  std::vector<T2dKeyFrame> mKeyFrames;
  float mDuration = 0.0f;
  uint32_t mDefaultFrameTime;
  // The texture owns its timelines.
  std::weak_ptr<TAnimatedTexture> mTexture;
};

}  // namespace CV52
