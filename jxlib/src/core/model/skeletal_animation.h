// Skeletal animation: per bone, evenly spaced keys of rotation, translation
// and scale, sampled at a time with spherical interpolation of the
// rotations and linear interpolation of the rest. T3dAnimationInstance plays
// one on a clock with a weight, the share it takes when a skeleton blends
// several (core/model/skeleton.h).
//
// Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "base/math.h"
#include "base/str.h"
#include "core/anim/animation.h"
#include "core/anim/animation_instance.h"
#include "core/model/quat.h"

namespace CV52 {

// The keys of one bone: key k of the three lists is its pose relative to its
// parent at frame k.
struct TAnimationChannel {
  str mBoneId;
  std::vector<TQuat> mRotations;
  std::vector<TVec3> mTranslations;
  std::vector<TVec3> mScales;
};

class T3dAnimation : public TAnimation {
 public:
  using TAnimation::TAnimation;
  JX_UNMADE_CLASS_IDENTITY(T3dAnimation, TAnimation)

  // Whether the animation drives the bone of that id; when it does, its pose
  // at `seconds` is written to the three outputs, which are otherwise left
  // alone.
  virtual bool GetBoneAtTime(const str& boneId, float seconds, TQuat& rotation, TVec3& translation,
                             TVec3& scale) const = 0;
  virtual float GetFPS() const = 0;
};

class TSkeletalAnimation : public T3dAnimation {
 public:
  // Channels without rotation keys are dropped; a channel's translations
  // and scales are cut or padded (with no move and unit scale) to its number
  // of rotations, so every key has all three.
  TSkeletalAnimation(const str& name, const std::vector<TAnimationChannel>& channels, float duration);

  JX_UNMADE_CLASS_IDENTITY(TSkeletalAnimation, T3dAnimation)

  // Builds an animation from a model file's record and registers it under
  // "<base name><<animation name>>".
  static std::shared_ptr<TSkeletalAnimation> Create(const str& baseName,
                                                    const CvProtoBuf::SkeletalAnimation& record);
  bool Process() override { return GetLoadState() == kLoaded; }

  float GetDuration() const override { return mDuration; }
  // The rotation keys of the first channel that has two or more; 0 when none
  // has.
  int NumFrames() const { return mNumFrames; }
  // Frames a second; 0 without frames or without a positive, finite
  // duration.
  float GetFPS() const override;
  bool GetBoneAtTime(const str& boneId, float seconds, TQuat& rotation, TVec3& translation,
                     TVec3& scale) const override;

  void CopyToQ3dAnimation(CvProtoBuf::SkeletalAnimation& record) const override;

  const std::vector<TAnimationChannel>& GetChannels() const { return mChannels; }

 private:
  std::vector<TAnimationChannel> mChannels;
  float mDuration;
  int mNumFrames = 0;
};

// An animation playing on a clock, with its share in a blend. A weight of 0
// takes no part, and its clock is then not followed.
class T3dAnimationInstance : public TAnimationInstance {
 public:
  T3dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock, float weight)
      : TAnimationInstance(std::move(animation), std::move(clock)), mWeight(weight) {}

  static std::shared_ptr<T3dAnimationInstance> Create(std::shared_ptr<TAnimation> animation,
                                                      std::shared_ptr<TClock> clock, float weight) {
    return std::make_shared<T3dAnimationInstance>(std::move(animation), std::move(clock), weight);
  }

  float GetWeight() const { return mWeight; }
  void SetWeight(float weight) { mWeight = weight; }

 private:
  float mWeight;
};

}  // namespace CV52
