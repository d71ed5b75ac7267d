#include "core/model/skeletal_animation.h"

#include <algorithm>
#include <cmath>

namespace CV52 {

TSkeletalAnimation::TSkeletalAnimation(const str& name, const std::vector<TAnimationChannel>& channels,
                                       float duration)
    : T3dAnimation(name), mDuration(duration) {
  mChannels.reserve(channels.size());
  for (const TAnimationChannel& c : channels) {
    // Sampling reads key 0 of every list, and the key count is the
    // rotations'.
    if (c.mRotations.empty()) continue;
    mChannels.push_back(c);
    TAnimationChannel& kept = mChannels.back();
    kept.mTranslations.resize(kept.mRotations.size(), TVec3(0.0f, 0.0f, 0.0f));
    kept.mScales.resize(kept.mRotations.size(), TVec3(1.0f, 1.0f, 1.0f));
  }
  for (const TAnimationChannel& c : mChannels) {
    if (c.mRotations.size() >= 2) {
      mNumFrames = static_cast<int>(std::min<size_t>(c.mRotations.size(), 0x7fffffff));
      break;
    }
  }
}

float TSkeletalAnimation::GetFPS() const {
  // A duration of zero, below zero or not finite would give no frame
  // position to sample at.
  if (mNumFrames == 0 || !(mDuration > 0.0f) || !std::isfinite(mDuration)) return 0.0f;
  return static_cast<float>(mNumFrames) / mDuration;
}

bool TSkeletalAnimation::GetBoneAtTime(const str& boneId, float seconds, TQuat& rotation, TVec3& translation,
                                       TVec3& scale) const {
  const TAnimationChannel* channel = nullptr;
  for (const TAnimationChannel& c : mChannels) {
    if (c.mBoneId == boneId) {
      channel = &c;
      break;
    }
  }
  if (!channel) return false;
  const size_t n = channel->mRotations.size();
  size_t i0 = 0, i1 = 0;
  float u = 0.0f;
  const float fps = GetFPS();
  if (n >= 2 && fps > 0.0f) {
    // The time within 0 .. duration (a NaN time counts as 0), as a frame
    // position; compared as a float before it becomes an index, so that no
    // conversion leaves the index's range.
    float t = std::min(seconds, mDuration);
    if (!(t > 0.0f)) t = 0.0f;
    const float x = t * fps;
    const float last = static_cast<float>(n - 1);
    i0 = x >= last ? n - 1 : static_cast<size_t>(x);
    i1 = std::min(i0 + 1, n - 1);
    u = x - static_cast<float>(i0);
  }
  if (i0 == i1) {
    rotation = channel->mRotations[i0];
    translation = channel->mTranslations[i0];
    scale = channel->mScales[i0];
    return true;
  }
  rotation = TQuat::Slerp(channel->mRotations[i0], channel->mRotations[i1], u);
  translation = (1.0f - u) * channel->mTranslations[i0] + u * channel->mTranslations[i1];
  scale = (1.0f - u) * channel->mScales[i0] + u * channel->mScales[i1];
  return true;
}

}  // namespace CV52
