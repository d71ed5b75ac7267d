// Skinning on the processor: influences, weights, the slots that follow the
// identity, the posed arrays and the slot map kept per skeleton name.
#include <gtest/gtest.h>

#include <vector>

#include "bench_alloc.h"
#include "core/model/model_fixture.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"

namespace {

using namespace CV52;
using modeltest::AxisAngle;
using modeltest::Translation;
using modeltest::VecNear;
using TSkinTestInfo = TSkinMesh::TVertexSkinInfo;

// Entries beyond the given lists keep the defaults of TVertexSkinInfo. The loops don't check
// bounds, so neither list may be longer than the array it fills.
TSkinTestInfo SkinTestInfo(std::vector<uint16_t> slots, std::vector<float> weights) {
  TSkinTestInfo info;
  for (size_t j = 0; j < slots.size(); ++j) info.mBones[j] = slots[j];
  for (size_t j = 0; j < weights.size(); ++j) info.mWeights[j] = weights[j];
  return info;
}

// Roots b0 (2, 0, 0), b1 (0, 2, 0), b2 (0, 0, 5) and b3, a quarter turn
// about z.
TSkeleton SkinTestSkeleton(const char* name = "body") {
  // RootBones supplies the first three bones with names b0 to b2 and ids id0 to id2; the fourth is
  // appended by hand because it needs a rotation. Under this turn (1, 0, 0) goes to (0, -1, 0).
  std::vector<TBone> bones = modeltest::RootBones({TVec3(2, 0, 0), TVec3(0, 2, 0), TVec3(0, 0, 5)});
  TMat4 turn;
  AxisAngle(TVec3(0, 0, 1), 1.5707963f).ToMatrix(turn);
  bones.emplace_back(str("b3"), str("id3"), TBone::kNoParent, turn);
  return TSkeleton(str(name), bones);
}

// Slots 0 to 3 name b0 to b3, slot 4 a bone no skeleton has, slot 5 no bone
// (one inverse bind matrix more than names); every inverse bind matrix the
// identity.
const std::vector<str> kSkinTestNames = {str("b0"), str("b1"), str("b2"), str("b3"), str("missing")};
// With identity inverse binds, a slot's skin matrix is simply the matrix of its bone, so the
// expected positions can be worked out from the bone offsets alone.
const std::vector<TMat4> kSkinTestInvBind(6, TMat4::IDENTITY);

TEST(SkinMesh, PosesEachVertexByItsInfluences) {
  struct SRow {
    const char* what;
    TSkinTestInfo info;
    TVec3 bind, expected;
    TVec3 bindNormal, expectedNormal;
  };
  const TVec3 up(0, 0, 1);
  // Weights aren't normalised: 0.5 under the identity takes (2, 4, 6) to (1, 2, 3). A vertex with
  // no influences stays in place instead of collapsing to the origin. Normals are brought back to
  // unit length, so (0, 0, 1) survives a half weight. In the mixed row the position is half of (0,
  // -1, 0) plus half of (3, 0, 0), and the normal (2, 0, 0) sums to (1, -1, 0) before it is scaled
  // to length 1.
  const std::vector<SRow> rows = {
      {"slot 2 with weight 1, slot 0 with 0", SkinTestInfo({2, 0}, {1, 0}), TVec3(1, 1, 1), TVec3(1, 1, 6), up, up},
      {"two halves under (2,0,0) and (0,2,0)", SkinTestInfo({0, 1}, {0.5f, 0.5f}), TVec3(1, 1, 1), TVec3(2, 2, 1), up,
       up},
      {"half weight under the identity", SkinTestInfo({5}, {0.5f}), TVec3(2, 4, 6), TVec3(1, 2, 3), up, up},
      {"no influences", TSkinTestInfo(), TVec3(3, 3, 3), TVec3(3, 3, 3), up, up},
      {"slot past the count", SkinTestInfo({7}, {1}), TVec3(3, 1, 3), TVec3(3, 1, 3), up, up},
      {"slot 65535 with weight 1 after slot 0", SkinTestInfo({0, 65535}, {0.5f, 0.5f}), TVec3(1, 1, 1),
       TVec3(2, 1, 1), up, up},
      {"bone the skeleton lacks", SkinTestInfo({4}, {1}), TVec3(1, 5, 1), TVec3(1, 5, 1), up, up},
      {"a quarter turn", SkinTestInfo({3}, {1}), TVec3(1, 0, 0), TVec3(0, -1, 0), TVec3(1, 0, 0), TVec3(0, -1, 0)},
      {"a turn and a move share the normal", SkinTestInfo({3, 0}, {0.5f, 0.5f}), TVec3(1, 0, 0), TVec3(1.5f, -0.5f, 0),
       TVec3(2, 0, 0), TVec3(std::sqrt(0.5f), -std::sqrt(0.5f), 0)},
      {"padded: fewer records than vertices", TSkinTestInfo(), TVec3(4, 0, 4), TVec3(4, 0, 4), up, up},
  };
  std::vector<TVec3> positions, normals;
  std::vector<TSkinTestInfo> infos;
  for (const SRow& r : rows) {
    positions.push_back(r.bind);
    normals.push_back(r.bindNormal);
    infos.push_back(r.info);
  }
  // Ten vertices now meet nine records. The mesh fills the gap with a record without influences,
  // so the last vertex keeps its bind position.
  infos.pop_back();  // the last vertex has no record of its own
  auto base = modeltest::PlainMesh(positions, {0, 1, 2}, TRenderer::kTriangles, normals);
  TSkinMesh skin(str("skin"), base, infos, kSkinTestInvBind, kSkinTestNames);
  const TSkeleton skeleton = SkinTestSkeleton();
  skin.Pose(skeleton);
  skin.Pose(skeleton);  // poses start from the bind pose each time
  const TVert* posed = skin.GetVerts();
  ASSERT_NE(posed, nullptr);
  // Posing must write to an array of the skin's own. The base keeps the bind pose, which the
  // second Pose call has to start from and which the loop below checks with zero tolerance.
  ASSERT_NE(posed, base->GetVerts());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(VecNear(posed[i].mPosition, rows[i].expected, 1e-5f)) << rows[i].what;
    EXPECT_TRUE(VecNear(posed[i].mNormal, rows[i].expectedNormal, 1e-5f)) << rows[i].what;
    EXPECT_FALSE(posed[i].mUV != base->GetVerts()[i].mUV) << rows[i].what;
    EXPECT_TRUE(VecNear(base->GetVerts()[i].mPosition, rows[i].bind, 0)) << rows[i].what;
  }
}

TEST(SkinMesh, SlotMatricesFollowTheBonesAndTheirInverseBind) {
  const std::vector<TMat4> invBind = {Translation(-1, 0, 0)};
  auto base = modeltest::PlainMesh({TVec3(1, 0, 0)}, {}, TRenderer::kPoints);
  // Slot 0 refers to b3, which is bone 3 of the skeleton: slots find their bones by name, not by
  // position.
  TSkinMesh skin(str("skin"), base, {SkinTestInfo({0}, {1})}, invBind, {str("b3")});
  skin.Pose(SkinTestSkeleton());
  ASSERT_EQ(skin.GetSkinMatrices().size(), 1u);
  const TSkinMesh::TSkinMatrices& m = skin.GetSkinMatrices()[0];
  TMat4 turn;
  AxisAngle(TVec3(0, 0, 1), 1.5707963f).ToMatrix(turn);
  // The inverse bind acts first. It takes the vertex (1, 0, 0) to the origin, where the turn
  // leaves it. In the opposite order the vertex would end at (-1, -1, 0).
  EXPECT_TRUE(modeltest::MatNear(m.mSkin, turn * invBind[0], 1e-6f));
  // Normals use the inverse transpose, which keeps them perpendicular to the surface even when a
  // matrix scales unevenly.
  EXPECT_TRUE(modeltest::MatNear(m.mNormal, m.mSkin.Inverse().Transpose(), 1e-6f));
  EXPECT_TRUE(VecNear(skin.GetVerts()[0].mPosition, TVec3(0, 0, 0), 1e-6f));
}

TEST(SkinMesh, ALitBaseMovesOnlyItsPositions) {
  const TColor32 colour(10, 20, 30, 40);
  auto base = modeltest::LitMesh({TVec3(1, 1, 1), TVec3(0, 0, 0)}, {0, 1, 0}, TRenderer::kTriangles, colour);
  // Vertex 0 moves by the whole of b0: (1, 1, 1) + (2, 0, 0) = (3, 1, 1). Vertex 1 sits at the
  // origin and takes half of b1's offset: 0.5 * (0, 2, 0) = (0, 1, 0).
  TSkinMesh skin(str("skin"), base, {SkinTestInfo({0}, {1}), SkinTestInfo({1}, {0.5f})}, kSkinTestInvBind,
                 kSkinTestNames);
  // The skin offers the same vertex format as its base, so the plain array is null for a lit one.
  EXPECT_EQ(skin.GetVerts(), nullptr);
  skin.Pose(SkinTestSkeleton());
  const TLitVert* posed = skin.GetLitVerts();
  ASSERT_NE(posed, nullptr);
  EXPECT_TRUE(VecNear(posed[0].mPosition, TVec3(3, 1, 1), 1e-6f));
  EXPECT_TRUE(VecNear(posed[1].mPosition, TVec3(0, 1, 0), 1e-6f));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(posed[i].mColor.mColor, colour.mColor);
    EXPECT_FALSE(posed[i].mUV != base->GetLitVerts()[i].mUV);
  }
}

TEST(SkinMesh, TheSlotMapIsKeptPerSkeletonName) {
  // A vertex at the origin with full weight lands exactly on the offset of the bone it follows, so
  // each expected position below shows which bone was used.
  auto base = modeltest::PlainMesh({TVec3(0, 0, 0)}, {}, TRenderer::kPoints);
  TSkinMesh skin(str("skin"), base, {SkinTestInfo({1}, {1})}, {TMat4(), TMat4()}, {str("x"), str("y")});
  // Slot 1 names y, the second bone of the first skeleton.
  skin.Pose(TSkeleton(str("body"), {TBone(str("x"), str("x"), TBone::kNoParent, Translation(1, 0, 0)),
                                    TBone(str("y"), str("y"), TBone::kNoParent, Translation(0, 1, 0))}));
  EXPECT_TRUE(VecNear(skin.GetVerts()[0].mPosition, TVec3(0, 1, 0), 0));
  // Same name, other order: the cached position 1 is now x.
  skin.Pose(TSkeleton(str("body"), {TBone(str("y"), str("y"), TBone::kNoParent, Translation(0, 3, 0)),
                                    TBone(str("x"), str("x"), TBone::kNoParent, Translation(3, 0, 0))}));
  // The map is keyed by the skeleton's name alone, and a hit isn't checked against the bone names.
  // Skeletons that share a name therefore need the same bone order for slots to reach the bones
  // they name.
  EXPECT_TRUE(VecNear(skin.GetVerts()[0].mPosition, TVec3(3, 0, 0), 0));
  // Same name, one bone: position 1 is past its end and follows the identity.
  skin.Pose(TSkeleton(str("body"), {TBone(str("y"), str("y"), TBone::kNoParent, Translation(0, 4, 0))}));
  // The cached position is compared with the current bone count on each pose, which keeps a
  // shorter skeleton from being read past its end.
  EXPECT_TRUE(VecNear(skin.GetVerts()[0].mPosition, TVec3(0, 0, 0), 0));
  // Another name is looked up afresh.
  skin.Pose(TSkeleton(str("other"), {TBone(str("y"), str("y"), TBone::kNoParent, Translation(0, 4, 0))}));
  EXPECT_TRUE(VecNear(skin.GetVerts()[0].mPosition, TVec3(0, 4, 0), 0));
}

TEST(SkinMesh, AnswersForItsBaseAndCopiesItsBindVertices) {
  auto base = modeltest::PlainMesh({TVec3(1, 2, 3), TVec3(4, 5, 6), TVec3(7, 8, 9)}, {0, 1, 2, 2, 1, 0},
                                   TRenderer::kTriangles);
  // No records are passed, yet the skin reports three below: the list is padded to one record per
  // vertex.
  TSkinMesh skin(str("skin"), base, {}, kSkinTestInvBind, kSkinTestNames);
  EXPECT_STREQ(skin.GetTypeName(), "TSkinMesh");
  EXPECT_TRUE(skin.IsKindOf(TSkinMesh::ClassId()));
  EXPECT_TRUE(skin.IsKindOf(TMesh::ClassId()));
  EXPECT_FALSE(base->IsKindOf(TSkinMesh::ClassId()));
  EXPECT_EQ(skin.GetNumIndices(), 6u);
  // Indices are the base's own array, since posing doesn't change them. Vertices are a copy, and
  // it holds the bind pose before any call to Pose.
  EXPECT_EQ(skin.GetIndices(), base->GetIndices());
  EXPECT_EQ(skin.GetNumVerts(), 3u);
  EXPECT_EQ(skin.GetSkinInfo().size(), 3u);
  const TVert* copy = skin.GetVerts();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, base->GetVerts());
  EXPECT_EQ(skin.GetLitVerts(), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(VecNear(copy[i].mPosition, base->GetVerts()[i].mPosition, 0));
    EXPECT_TRUE(VecNear(copy[i].mNormal, base->GetVerts()[i].mNormal, 0));
  }
}

TEST(SkinMesh, PoseAllocatesOnlyOnItsFirstCall) {
  std::vector<TVec3> positions(300);
  std::vector<TSkinTestInfo> infos;
  for (size_t i = 0; i < positions.size(); ++i) {
    positions[i] = TVec3(static_cast<float>(i), 1, 0);
    // Four influences per vertex, with the first slot cycling through 0 to 3, give the posing loop
    // its full work while the allocations are counted.
    infos.push_back(SkinTestInfo({static_cast<uint16_t>(i % 4), 1, 2, 3}, {0.25f, 0.25f, 0.25f, 0.25f}));
  }
  auto base = modeltest::PlainMesh(positions, {0, 1, 2}, TRenderer::kTriangles);
  TSkinMesh skin(str("skin"), base, infos, kSkinTestInvBind, kSkinTestNames);
  TSkeleton skeleton = SkinTestSkeleton();
  jxbench::StartCountingAllocations();
  skin.Pose(skeleton);
  // Counting stops before the expectation runs, so allocations made by the test framework stay out
  // of the number.
  const uint64_t first = jxbench::StopCountingAllocations();
  EXPECT_GT(first, 0u);  // the posed array and the slot map: the counter counts
  // The pose changes between the counts, so the later calls have new matrices to compute and can't
  // owe their zero to unchanged input. The skeleton's name stays the same, which lets the slot map
  // be reused.
  skeleton.GetBones()[0].SetPose(TQuat::IDENTITY, TVec3(1, 1, 1), TVec3(1, 1, 1));
  skeleton.UpdateBoneMatrices();
  jxbench::StartCountingAllocations();
  for (int i = 0; i < 3; ++i) skin.Pose(skeleton);
  EXPECT_EQ(jxbench::StopCountingAllocations(), 0u);
}

}  // namespace
