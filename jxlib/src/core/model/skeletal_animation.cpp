/*
 * Holds evenly spaced bone poses and samples them at a time in seconds. The constructor gives the
 * three key lists of a channel one length, and the sampler and the writer both rely on that when
 * they index translations and scales by a rotation index. The channels share one frame rate, the
 * frame count over the duration, which turns a time into a pair of neighbouring keys and a
 * fraction between them. Create builds the channels from a record, and CopyToQ3dAnimation writes
 * back the adjusted channels, not the lists as first read.
 */
#include "core/model/skeletal_animation.h"

#include <algorithm>
#include <cmath>

#include "core/model/model_convert.h"
#include "core/model/model_element.h"
#include "core/model/proto/skeletalanimation.pb.h"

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
    // With 5 rotations and 2 translations, keys 2 to 4 get no move; with 7 translations the last
    // two are cut.
    kept.mTranslations.resize(kept.mRotations.size(), TVec3(0.0f, 0.0f, 0.0f));
    kept.mScales.resize(kept.mRotations.size(), TVec3(1.0f, 1.0f, 1.0f));
  }
  // A channel with a single key is a constant pose and says nothing about spacing. When no channel
  // has two keys the count stays 0, GetFPS gives 0 and sampling stays on key 0.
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
  // Count over duration, not count minus one: 4 keys over 2 seconds give 2 frames a second, so the
  // last key is reached at 1.5 seconds and held to the end.
  return static_cast<float>(mNumFrames) / mDuration;
}

bool TSkeletalAnimation::GetBoneAtTime(const str& boneId, float seconds, TQuat& rotation, TVec3& translation,
                                       TVec3& scale) const {
  const TAnimationChannel* channel = nullptr;
  // The first channel with the id wins, so a later duplicate is not sampled.
  for (const TAnimationChannel& c : mChannels) {
    if (c.mBoneId == boneId) {
      channel = &c;
      break;
    }
  }
  if (!channel) return false;
  const size_t n = channel->mRotations.size();
  // These stay 0 for a single key or an unusable frame rate, and key 0 is then the pose at any
  // time. Key 0 exists because the constructor drops channels without rotations.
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
    // With 4 keys over 2 seconds, 0.75 s gives x = 1.5, so keys 1 and 2 with u = 0.5; 1.8 s gives
    // x = 3.6, past the last key, so both indices are 3. A channel with fewer keys than the frame
    // count holds its last key from there on.
    i0 = x >= last ? n - 1 : static_cast<size_t>(x);
    i1 = std::min(i0 + 1, n - 1);
    u = x - static_cast<float>(i0);
  }
  // Without a second key the stored pose is returned as it is, and u, which may be above 1 past
  // the last key, is not used.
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

namespace {

// The record keeps the components in the order x, y, z, w, the scalar part last;
// CopyToQ3dAnimation writes the same order.
TQuat AnimationQuatOf(const CvProtoBuf::Quat& record) {
  TVec4 v;
  ReadVecFromProto(record.quat(), v);
  return TQuat(v.x, v.y, v.z, v.w);
}

}  // namespace

std::shared_ptr<TSkeletalAnimation> TSkeletalAnimation::Create(const str& baseName,
                                                               const CvProtoBuf::SkeletalAnimation& record) {
  std::vector<TAnimationChannel> channels(static_cast<size_t>(record.channels_size()));
  for (int c = 0; c < record.channels_size(); ++c) {
    const CvProtoBuf::SkeletalAnimation_AnimationChannel& from = record.channels(c);
    TAnimationChannel& to = channels[static_cast<size_t>(c)];
    to.mBoneId = jxModelText(from.bonename());
    to.mRotations.reserve(static_cast<size_t>(from.rotations_size()));
    for (const CvProtoBuf::Quat& q : from.rotations()) to.mRotations.push_back(AnimationQuatOf(q));
    // The constructor cuts or pads these to the rotations' count.
    for (const CvProtoBuf::Vec3& t : from.translations()) ReadVecFromProto(t, to.mTranslations.emplace_back());
    for (const CvProtoBuf::Vec3& s : from.scales()) ReadVecFromProto(s, to.mScales.emplace_back());
  }
  const str name = jxModelText(record.animname());
  auto animation = std::make_shared<TSkeletalAnimation>(name, channels, record.duration());
  // The name registered is the same converted string the animation was built with.
  jxRegisterModelElement(baseName, name, animation);
  return animation;
}

void TSkeletalAnimation::CopyToQ3dAnimation(CvProtoBuf::SkeletalAnimation& record) const {
  record.set_animname(jxModelText(GetName()));
  record.set_duration(GetDuration());
  for (const TAnimationChannel& c : mChannels) {
    CvProtoBuf::SkeletalAnimation_AnimationChannel* to = record.add_channels();
    to->set_bonename(jxModelText(c.mBoneId));
    // One index serves the three lists because the constructor made them equally long. A channel
    // that came with short lists is therefore written with its padding.
    for (size_t k = 0; k < c.mRotations.size(); ++k) {
      const TQuat& q = c.mRotations[k];
      WriteVecToProto(TVec4(q.x, q.y, q.z, q.w), *to->add_rotations()->mutable_quat());
      WriteVecToProto(c.mTranslations[k], *to->add_translations());
      WriteVecToProto(c.mScales[k], *to->add_scales());
    }
  }
}

}  // namespace CV52
