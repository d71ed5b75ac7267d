// Bones combined down the hierarchy, animations blended by weight, and
// parent indices that would pose a bone before its parent.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/debug.h"
#include "core/model/model_fixture.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"

namespace {

using namespace CV52;
using modeltest::AxisAngle;
using modeltest::MatNear;
using modeltest::QuatNear;
using modeltest::Translation;
using modeltest::VecNear;

// The translation goes into the last column after ToMatrix has run, so nothing that call writes
// there can replace it. Element [r][3] is the offset along axis r, for matrices that act on column
// vectors.
TMat4 SkeletonTestBind(const TQuat& q, float x, float y, float z) {
  TMat4 m;
  q.ToMatrix(m);
  m.m[0][3] = x;
  m.m[1][3] = y;
  m.m[2][3] = z;
  return m;
}

// An animation holding one pose per bone id.
std::shared_ptr<T3dAnimationInstance> SkeletonTestPose(
    float weight, const std::vector<std::pair<const char*, std::pair<TQuat, TVec3>>>& poses) {
  // Each channel has a single key for rotation, translation and scale, so the blending tests don't
  // depend on interpolation between keys.
  std::vector<TAnimationChannel> channels;
  for (const auto& p : poses) {
    TAnimationChannel c;
    c.mBoneId = str(p.first);
    c.mRotations = {p.second.first};
    c.mTranslations = {p.second.second};
    c.mScales = {TVec3(1, 1, 1)};
    channels.push_back(c);
  }
  return T3dAnimationInstance::Create(std::make_shared<TSkeletalAnimation>(str("pose"), channels, 1.0f), nullptr,
                                      weight);
}

TEST(Skeleton, BindPosesCombineDownTheHierarchy) {
  const TMat4 rootBind = SkeletonTestBind(AxisAngle(TVec3(0, 0, 1), 0.7f), 1, 2, 3);
  const TMat4 childBind = SkeletonTestBind(AxisAngle(TVec3(1, 0, 0), -0.4f), 0, 5, 0);
  const TSkeleton s(str("sk"), {TBone(str("root"), str("r"), TBone::kNoParent, rootBind),
                                TBone(str("child"), str("c"), 0, childBind)});
  // A root has no parent to multiply with, so its matrix must equal the bind matrix exactly. The
  // child goes through a product, parent on the left, and gets a small tolerance.
  EXPECT_TRUE(MatNear(s.GetBones()[0].GetBoneToSkinMatrix(), rootBind, 0));
  EXPECT_TRUE(MatNear(s.GetBones()[1].GetBoneToSkinMatrix(), rootBind * childBind, 1e-6f));
  // The child's origin is its bind translation carried by the root.
  EXPECT_TRUE(VecNear(s.GetBones()[1].GetBoneToSkinMatrix() * TVec3(0, 0, 0), rootBind * TVec3(0, 5, 0), 1e-5f));
  EXPECT_FALSE(s.GetBones()[1].IsAnimated());
}

TEST(Skeleton, AnimatedScaleAppliesBelowTheRootOnly) {
  TSkeleton s(str("sk"), {TBone(str("root"), str("r"), TBone::kNoParent, TMat4()),
                          TBone(str("child"), str("c"), 0, TMat4())});
  const TQuat q = AxisAngle(TVec3(0, 1, 0), 0.5f);
  // Both bones get the same pose, so a difference between their local transforms can only come
  // from their place in the hierarchy. SetPose leaves the matrices as they are, hence the update
  // after the loop.
  for (TBone& b : s.GetBones()) b.SetPose(q, TVec3(1, 2, 3), TVec3(2, 2, 2));
  s.UpdateBoneMatrices();

  const TMat4 rigid = SkeletonTestBind(q, 1, 2, 3);
  EXPECT_TRUE(MatNear(s.GetBones()[0].GetBoneToSkinMatrix(), rigid, 1e-6f));
  // Only the upper 3x3 part is doubled: scale acts before rotation and translation, so the child's
  // own offset stays (1, 2, 3). The root's scale is left out of its matrix and therefore doesn't
  // reach the child through the product.
  TMat4 doubled = rigid;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) doubled.m[r][c] *= 2;
  EXPECT_TRUE(MatNear(s.GetBones()[1].GetBoneToSkinMatrix(), rigid * doubled, 1e-5f));
}

TEST(Skeleton, BlendsInstancesByWeight) {
  const std::vector<TBone> bones = modeltest::RootBones({TVec3(9, 9, 9), TVec3(0, 0, 7)});
  const TQuat q = AxisAngle(TVec3(0, 0, 1), 1.0f);
  const TQuat negQ(-q.x, -q.y, -q.z, -q.w);

  {  // Weights 1 and 3: translations are a weighted mean.
    TSkeleton s(str("sk"), bones);
    // On x the blend gives (1 * 0 + 3 * 4) / (1 + 3) = 3. The bind offset of 9 plays no part in
    // it.
    s.SetToAnimatedState({SkeletonTestPose(1, {{"id0", {q, TVec3(0, 0, 0)}}}),
                          SkeletonTestPose(3, {{"id0", {q, TVec3(4, 0, 0)}}})});
    ASSERT_TRUE(s.GetBones()[0].IsAnimated());
    EXPECT_TRUE(VecNear(s.GetBones()[0].GetTranslation(), TVec3(3, 0, 0), 1e-6f));
    EXPECT_TRUE(QuatNear(s.GetBones()[0].GetRotation(), q, 1e-6f));
    // A bone no animation drives is at its bind pose.
    EXPECT_FALSE(s.GetBones()[1].IsAnimated());
  }
  {  // A quaternion and its negation, no sign alignment: the sum is zero,
     // whose matrix is the identity.
    TSkeleton s(str("sk"), bones);
    s.SetToAnimatedState({SkeletonTestPose(1, {{"id0", {q, TVec3(1, 0, 0)}}}),
                          SkeletonTestPose(1, {{"id0", {negQ, TVec3(1, 0, 0)}}})});
    // q and its negation describe the same rotation, but with equal weights their components
    // cancel exactly. The translation is unaffected: (1 + 1) / 2 = 1.
    EXPECT_EQ(s.GetBones()[0].GetRotation(), TQuat::ZERO);
    s.UpdateBoneMatrices();
    EXPECT_TRUE(MatNear(s.GetBones()[0].GetBoneToSkinMatrix(), Translation(1, 0, 0), 0));
  }
  {  // Weight 0 everywhere: every bone back to its bind pose.
    TSkeleton s(str("sk"), bones);
    // Both bones are animated first, so the weightless call that follows has an old pose to remove
    // and can't pass merely because the skeleton is new.
    s.SetToAnimatedState({SkeletonTestPose(1, {{"id0", {q, TVec3(4, 0, 0)}}, {"id1", {q, TVec3(4, 0, 0)}}})});
    s.UpdateBoneMatrices();
    ASSERT_TRUE(s.GetBones()[1].IsAnimated());
    // id1 is driven by two instances and id0 by one, yet both totals are 0. A zero total can't
    // serve as a divisor, so such a bone counts as not driven.
    s.SetToAnimatedState({SkeletonTestPose(0, {{"id0", {q, TVec3(4, 0, 0)}}, {"id1", {q, TVec3(4, 0, 0)}}}),
                          SkeletonTestPose(0, {{"id1", {q, TVec3(4, 0, 0)}}})});
    s.UpdateBoneMatrices();
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(s.GetBones()[i].IsAnimated()) << i;
      EXPECT_TRUE(MatNear(s.GetBones()[i].GetBoneToSkinMatrix(), bones[i].GetBindMatrix(), 0)) << i;
    }
  }
}

TEST(Skeleton, NotAnimatedMeansTheLowestFloatInTheTranslation) {
  // The bind offset of 1 tells the bind matrix apart from the identity that a lone bone starts
  // with.
  TBone b(str("b"), str("i"), TBone::kNoParent, Translation(1, 0, 0));
  const float lowest = std::numeric_limits<float>::lowest();
  EXPECT_EQ(b.GetRotation(), TQuat::INVALID);
  EXPECT_EQ(b.GetTranslation().x, lowest);
  EXPECT_EQ(b.GetScale().z, lowest);
  EXPECT_TRUE(MatNear(b.GetBoneToSkinMatrix(), TMat4::IDENTITY, 0));  // until the first update
  // The translation's x alone decides.
  b.SetPose(TQuat::INVALID, TVec3(0, lowest, lowest), TVec3(1, 1, 1));
  // y and z hold the marker value and the rotation is invalid, yet x = 0 is enough to count as
  // animated. The next pose reverses this: valid everything else, marker in x.
  EXPECT_TRUE(b.IsAnimated());
  b.SetPose(TQuat::IDENTITY, TVec3(lowest, 0, 0), TVec3(1, 1, 1));
  EXPECT_FALSE(b.IsAnimated());
}

TEST(Skeleton, MapsKeepTheLaterOfTwoBonesWithOneNameOrId) {
  const TSkeleton s(str("sk"), {TBone(str("a"), str("same"), TBone::kNoParent, TMat4()),
                                TBone(str("a"), str("same"), TBone::kNoParent, TMat4()),
                                TBone(str("b"), str("other"), TBone::kNoParent, TMat4())});
  // Index 1 replaces index 0 in both maps, while the bone at index 0 stays in the array and can
  // still be reached by position.
  EXPECT_EQ(s.GetBonesById().at(str("same")), 1u);
  EXPECT_EQ(s.GetBonesByName().at(str("a")), 1u);
  EXPECT_EQ(s.GetBonesByName().at(str("b")), 2u);
}

TEST(Skeleton, ParentsThatAreNotEarlierBonesMakeRoots) {
  TDbgCapture log;
  const uint32_t kCount = 5;
  // Against indices 0 to 4, the parents are 0 (the bone itself), 0 (valid), 3 (a later bone), 10
  // (past the end) and 4294967289, which is what -7 wraps to in 32 bits.
  std::vector<TBone> bones = {
      TBone(str("self"), str("0"), 0, Translation(1, 0, 0)),  // a first bone without a parent index
      TBone(str("ok"), str("1"), 0, Translation(0, 1, 0)),
      TBone(str("later"), str("2"), 3, Translation(0, 0, 1)),
      TBone(str("past"), str("3"), kCount + 5, Translation(2, 0, 0)),
      TBone(str("negative"), str("4"), static_cast<uint32_t>(-7), Translation(0, 2, 0)),
  };
  TSkeleton s(str("broken"), bones);
  for (int pass = 0; pass < 3; ++pass) s.UpdateBoneMatrices();  // nothing compounds
  const uint32_t expectedParent[] = {TBone::kNoParent, 0, TBone::kNoParent, TBone::kNoParent, TBone::kNoParent};
  for (uint32_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(s.GetBones()[i].GetParentIndex(), expectedParent[i]) << i;
    // Bone 1 keeps its parent and adds the offsets (1, 0, 0) and (0, 1, 0). The others are roots
    // and must match their bind matrices exactly, even after three updates.
    const TMat4 expected = i == 1 ? Translation(1, 1, 0) : bones[i].GetBindMatrix();
    EXPECT_TRUE(MatNear(s.GetBones()[i].GetBoneToSkinMatrix(), expected, 0)) << i;
  }
  // Four parents are rejected, but the log mentions TSkeleton once for the whole skeleton.
  EXPECT_EQ(log.Count("TSkeleton"), 1u);
  EXPECT_TRUE(log.Contains("broken"));
}

TEST(Skeleton, CopyKeepsThePoseWithoutRecomputing) {
  TSkeleton s(str("sk"), modeltest::RootBones({TVec3(1, 0, 0)}));
  s.GetBones()[0].SetPose(TQuat::IDENTITY, TVec3(5, 0, 0), TVec3(1, 1, 1));
  const TSkeleton copy(s);
  EXPECT_TRUE(copy.GetBones()[0].IsAnimated());
  // The pose says x = 5, but no update ran before the copy, so the matrix still shows the bind
  // offset of 1. A copy that recomputed would show 5.
  EXPECT_TRUE(MatNear(copy.GetBones()[0].GetBoneToSkinMatrix(), Translation(1, 0, 0), 0));
  EXPECT_EQ(copy.GetBonesById().at(str("id0")), 0u);
}

}  // namespace
