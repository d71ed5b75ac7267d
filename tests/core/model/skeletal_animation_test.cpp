// Sampling a skeletal animation: frame count and rate, clamping, the keys
// between which a time falls, and what a record outside the format gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/model/model_fixture.h"
#include "core/model/skeletal_animation.h"

namespace {

using namespace CV52;
using modeltest::AxisAngle;
using modeltest::QuatNear;
using modeltest::VecNear;

// Key k: k x 0.05 rad about z, translation (k, 2k, 0), scale (1 + k, 1, 1).
TAnimationChannel AnimTestChannel(const char* bone, int keys) {
  // All three lists get the same length, and `keys` of 0 leaves them empty. Tests that need uneven
  // lists change them afterwards.
  TAnimationChannel c;
  c.mBoneId = str(bone);
  for (int k = 0; k < keys; ++k) {
    const float f = static_cast<float>(k);
    c.mRotations.push_back(AxisAngle(TVec3(0, 0, 1), 0.05f * f));
    c.mTranslations.push_back(TVec3(f, 2 * f, 0));
    c.mScales.push_back(TVec3(1 + f, 1, 1));
  }
  return c;
}

// The nines match no test key, whose translation has z 0 and whose scale has y 1. A lookup that
// finds nothing must leave them in place, and that can be seen.
struct SAnimPose {
  bool found = false;
  TQuat r{9, 9, 9, 9};
  TVec3 t{9, 9, 9};
  TVec3 s{9, 9, 9};
};

SAnimPose AnimTestSample(const TSkeletalAnimation& a, const char* bone, float seconds) {
  SAnimPose p;
  p.found = a.GetBoneAtTime(str(bone), seconds, p.r, p.t, p.s);
  return p;
}

::testing::AssertionResult AnimTestIsKey(const SAnimPose& p, const TAnimationChannel& c, int k) {
  // Tested first so that a missing channel is reported as such and not as a wrong key. `k` must be
  // a valid index in all three lists of the channel.
  if (!p.found) return ::testing::AssertionFailure() << "no pose";
  // At a whole frame position the interpolation weight is 0: the key
  // within rounding.
  if (!QuatNear(p.r, c.mRotations[k], 1e-6f) || !VecNear(p.t, c.mTranslations[k], 1e-5f) ||
      !VecNear(p.s, c.mScales[k], 1e-5f))
    return ::testing::AssertionFailure() << "not key " << k << ": translation x " << p.t.x;
  return ::testing::AssertionSuccess();
}

TEST(SkeletalAnimation, ThirtyKeysOverOneSecond) {
  const TAnimationChannel hold = AnimTestChannel("held", 1);
  const TAnimationChannel arm = AnimTestChannel("arm", 30);
  // A single-key channel first: the frame count is the first channel's with
  // two keys or more.
  const TSkeletalAnimation a(str("wave"), {hold, arm}, 1.0f);
  EXPECT_EQ(a.NumFrames(), 30);
  // 30 frames over 1 second. The rate divides by the number of keys, not by the 29 gaps between
  // them.
  EXPECT_FLOAT_EQ(a.GetFPS(), 30.0f);
  EXPECT_FLOAT_EQ(a.GetDuration(), 1.0f);
  EXPECT_STREQ(a.GetTypeName(), "TSkeletalAnimation");
  EXPECT_TRUE(a.IsKindOf(T3dAnimation::ClassId()));
  EXPECT_TRUE(a.IsKindOf(TAnimation::ClassId()));
  EXPECT_TRUE(a.IsKindOf(TAsset::ClassId()));

  // Time times rate gives the frame position: 0.5 s is 15, while 0.98 s is 29.4, past the last
  // key, and stays on 29. Late times clamp too: 1.2 s would be position 36 and does not wrap round
  // to 6. Negative times and NaN give key 0.
  struct {
    float t;
    int key;
  } const kKeys[] = {{0.5f, 15}, {0.98f, 29}, {1.2f, 29}, {5.0f, 29}, {-1.0f, 0}, {0.0f, 0},
                     {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : kKeys) EXPECT_TRUE(AnimTestIsKey(AnimTestSample(a, "arm", c.t), arm, c.key)) << c.t;

  // 0.25 s is frame position 7.5: halfway between keys 7 and 8.
  const SAnimPose p = AnimTestSample(a, "arm", 0.25f);
  ASSERT_TRUE(p.found);
  EXPECT_TRUE(QuatNear(p.r, TQuat::Slerp(arm.mRotations[7], arm.mRotations[8], 0.5f), 1e-6f));
  // Position 7.5 at 0.05 rad a key is 0.375 rad. The translation follows as (7.5, 15, 0), and the
  // scale's x as 1 + 7.5.
  EXPECT_TRUE(QuatNear(p.r, AxisAngle(TVec3(0, 0, 1), 0.375f), 1e-6f));
  EXPECT_TRUE(VecNear(p.t, TVec3(7.5f, 15, 0), 1e-5f));
  EXPECT_TRUE(VecNear(p.s, TVec3(8.5f, 1, 1), 1e-5f));

  for (float t : {-1.0f, 0.0f, 0.4f, 3.0f}) EXPECT_TRUE(AnimTestIsKey(AnimTestSample(a, "held", t), hold, 0)) << t;

  // No channel has this bone, so the call reports false and the nines must still be there.
  const SAnimPose none = AnimTestSample(a, "leg", 0.5f);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.r, TQuat(9, 9, 9, 9));
  EXPECT_FALSE(none.t != TVec3(9, 9, 9));
  EXPECT_FALSE(none.s != TVec3(9, 9, 9));
}

TEST(SkeletalAnimation, AChannelShorterThanTheFrameCountStopsAtItsLastKey) {
  const TAnimationChannel arm = AnimTestChannel("arm", 30);
  const TAnimationChannel leg = AnimTestChannel("leg", 10);
  const TSkeletalAnimation a(str("walk"), {arm, leg}, 1.0f);
  // The animation's rate of 30 applies, not one from this channel's ten keys: 0.2 s is position 6.
  // At 0.5 s the position is 15, beyond the last key, 9.
  EXPECT_TRUE(AnimTestIsKey(AnimTestSample(a, "leg", 0.2f), leg, 6));
  EXPECT_TRUE(AnimTestIsKey(AnimTestSample(a, "leg", 0.5f), leg, 9));
}

TEST(SkeletalAnimation, SingleKeyChannelsHaveNoFrames) {
  const TAnimationChannel a1 = AnimTestChannel("a", 1), b1 = AnimTestChannel("b", 1);
  const TSkeletalAnimation a(str("pose"), {a1, b1}, 2.0f);
  // No channel has two keys, so there are no frames and no rate in spite of the 2 second duration.
  // The single key is still returned.
  EXPECT_EQ(a.NumFrames(), 0);
  EXPECT_EQ(a.GetFPS(), 0.0f);
  EXPECT_TRUE(AnimTestIsKey(AnimTestSample(a, "b", 1.0f), b1, 0));
}

TEST(SkeletalAnimation, DurationsWithoutAFrameRateGiveKeyZero) {
  const TAnimationChannel arm = AnimTestChannel("arm", 30);
  const float kInf = std::numeric_limits<float>::infinity();
  for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), kInf, -kInf}) {
    const TSkeletalAnimation a(str("bad"), {arm}, duration);
    // The frame count comes from the keys alone, so a bad duration does not change it.
    EXPECT_EQ(a.NumFrames(), 30) << duration;
    EXPECT_EQ(a.GetFPS(), 0.0f) << duration;
    // With a rate of 0 no time may move off key 0. Infinity is in the list because infinity times
    // 0 is NaN.
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, kInf})
      EXPECT_TRUE(AnimTestIsKey(AnimTestSample(a, "arm", t), arm, 0)) << duration << " at " << t;
  }
}

TEST(SkeletalAnimation, ChannelsAreCompletedOrDropped) {
  // The rotations decide a channel's length. This one has a translation but no rotation, so it is
  // dropped.
  TAnimationChannel empty = AnimTestChannel("empty", 0);
  empty.mTranslations = {TVec3(1, 1, 1)};
  TAnimationChannel shortLists = AnimTestChannel("short", 4);
  shortLists.mTranslations.resize(1);
  shortLists.mScales.clear();
  TAnimationChannel longLists = AnimTestChannel("long", 2);
  longLists.mTranslations.push_back(TVec3(7, 7, 7));
  longLists.mScales.push_back(TVec3(7, 7, 7));

  const TSkeletalAnimation a(str("odd"), {empty, shortLists, longLists}, 1.0f);
  ASSERT_EQ(a.GetChannels().size(), 2u);
  EXPECT_FALSE(AnimTestSample(a, "empty", 0.0f).found);
  EXPECT_EQ(a.NumFrames(), 4);

  // Key 3 of the short channel: its own rotation, no move, unit scale.
  const SAnimPose p = AnimTestSample(a, "short", 0.75f);
  // 0.75 s at 4 frames a second is exactly position 3, so the rotation can be compared without a
  // tolerance.
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.r, shortLists.mRotations[3]);
  EXPECT_FALSE(p.t != TVec3(0, 0, 0));
  EXPECT_FALSE(p.s != TVec3(1, 1, 1));
  // Index 1 is the long channel, because the dropped one no longer takes a place. Its third
  // translation and scale have no rotation to go with and are cut off.
  const TAnimationChannel& kept = a.GetChannels()[1];
  EXPECT_EQ(kept.mTranslations.size(), 2u);
  EXPECT_EQ(kept.mScales.size(), 2u);
}

TEST(SkeletalAnimation, InstanceCarriesItsWeight) {
  auto animation = std::make_shared<TSkeletalAnimation>(str("w"), std::vector<TAnimationChannel>{}, 1.0f);
  auto instance = T3dAnimationInstance::Create(animation, nullptr, 0.25f);
  EXPECT_EQ(instance->GetWeight(), 0.25f);
  instance->SetWeight(2.0f);
  // A weight above 1 is kept as given, not clamped.
  EXPECT_EQ(instance->GetWeight(), 2.0f);
  // The pointers are compared: the instance refers to the same animation object and not to a copy.
  EXPECT_EQ(instance->GetAnimation(), animation);
}

}  // namespace
