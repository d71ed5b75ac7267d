// Each element written into its record, serialised, parsed and built again
// equals the original; the builders register what they build under the
// element's name, and the skin builder's guards for records outside the
// format.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/anim/keyframed_animation.h"
#include "core/asset.h"
#include "core/model/model_fixture.h"
#include "core/model/proto/mesh.pb.h"
#include "core/model/proto/skeletalanimation.pb.h"
#include "core/model/proto/skeleton.pb.h"
#include "core/model/proto/skin.pb.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"

namespace {

using namespace CV52;
using modeltest::AxisAngle;
using modeltest::MatNear;
using modeltest::QuatNear;
using modeltest::VecNear;

// The record through its wire form, as a file holds it.
template <class T>
T WriteTestReparse(const T& record) {
  std::string bytes;
  // These are EXPECT and not ASSERT because the function returns a value, and a fatal assertion
  // needs a void function. After a failure the caller carries on with whatever was parsed.
  EXPECT_TRUE(record.SerializeToString(&bytes));
  T back;
  EXPECT_TRUE(back.ParseFromString(bytes));
  return back;
}

// Gives every test an empty asset manager of its own, which the builders reach through the global
// instance. Names registered by one test cannot be found by another, and the check for zero
// registered assets depends on that.
class ModelWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { TAssetManager::SetInstance(&mManager); }
  // The manager is a member and dies with the fixture, so the global pointer has to be cleared
  // first or it would dangle.
  void TearDown() override { TAssetManager::SetInstance(nullptr); }

  TAssetManager mManager;
};

// The fatal assertions here end only this helper, not the test that called it, so a caller carries
// on after a mismatch in size or vertex kind.
void WriteTestExpectSameMesh(TMeshImpl& a, TMeshImpl& b) {
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetDrawType(), b.GetDrawType());
  EXPECT_EQ(a.GetIndexList(), b.GetIndexList());
  ASSERT_EQ(a.GetNumVerts(), b.GetNumVerts());
  // A mesh keeps its vertices in one of two forms, and a null GetVerts means the lit one. Both
  // meshes must agree on this before the loop reads b through the form that a has.
  ASSERT_EQ(a.GetVerts() == nullptr, b.GetVerts() == nullptr);
  for (uint32_t i = 0; i < a.GetNumVerts(); ++i) {
    if (a.GetVerts()) {
      EXPECT_TRUE(VecNear(a.GetVerts()[i].mPosition, b.GetVerts()[i].mPosition, 1e-5f)) << i;
      EXPECT_TRUE(VecNear(a.GetVerts()[i].mNormal, b.GetVerts()[i].mNormal, 1e-5f)) << i;
      // Texture coordinates are widened with a zero so that the three-component comparison can be
      // used for them.
      EXPECT_TRUE(VecNear(TVec3(a.GetVerts()[i].mUV, 0), TVec3(b.GetVerts()[i].mUV, 0), 1e-5f)) << i;
    } else {
      EXPECT_TRUE(VecNear(a.GetLitVerts()[i].mPosition, b.GetLitVerts()[i].mPosition, 1e-5f)) << i;
      // Colours are packed integers and must match exactly; only the floats get a tolerance.
      EXPECT_EQ(a.GetLitVerts()[i].mColor.mColor, b.GetLitVerts()[i].mColor.mColor) << i;
      EXPECT_TRUE(VecNear(TVec3(a.GetLitVerts()[i].mUV, 0), TVec3(b.GetLitVerts()[i].mUV, 0), 1e-5f)) << i;
    }
  }
}

TEST_F(ModelWriteTest, MeshesRoundTrip) {
  const std::vector<TVec3> corners = {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0.5f), TVec3(1, 1, 0)};
  // Covers a triangle list, a line strip and a triangle fan, and both vertex forms, so the draw
  // type and the vertex type each take more than one value.
  std::vector<std::shared_ptr<TMeshImpl>> meshes = {
      modeltest::PlainMesh(corners, {0, 1, 2, 2, 1, 3}, TRenderer::kTriangles),
      modeltest::PlainMesh(corners, {0, 1, 2, 3}, TRenderer::kLineStrip, {TVec3(0.5f, 0.25f, 1)}),
      modeltest::LitMesh(corners, {0, 1, 3, 2}, TRenderer::kTriangleFan, TColor32(200, 100, 50, 25)),
  };
  for (auto& mesh : meshes) {
    CvProtoBuf::Mesh record;
    mesh->CopyToQ3dMesh(record);
    // The record marks plain vertices with 1 and lit ones with 2, and the builder needs the mark
    // to choose the form when reading.
    EXPECT_EQ(record.vertextype(), mesh->GetVerts() ? 1 : 2);
    auto back = TMeshImpl::Create(str("models/w"), WriteTestReparse(record));
    ASSERT_TRUE(back);
    WriteTestExpectSameMesh(*mesh, *back);
  }
  // Registered under its element name, exactly.
  CvProtoBuf::Mesh litRecord;
  meshes[2]->CopyToQ3dMesh(litRecord);
  // Held as the base type because the manager hands out base pointers and the two are compared
  // directly.
  const std::shared_ptr<TAsset> lit = TMeshImpl::Create(str("models/w"), litRecord);
  ASSERT_TRUE(lit);
  EXPECT_EQ(mManager.GetAsset(str("models/w<lit>")), lit);
  // The bare element name finds nothing; the asset is reachable only with the file name in front.
  EXPECT_FALSE(mManager.GetAsset(str("lit")));
}

TEST_F(ModelWriteTest, SkinnedMeshesRoundTrip) {
  auto base = modeltest::PlainMesh({TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0)}, {0, 1, 2}, TRenderer::kTriangles);
  // Three kinds of influence: all four slots used, two used, and a vertex left at its defaults.
  TSkinMesh::TVertexSkinInfo full, two, none;
  for (int j = 0; j < 4; ++j) {
    // Bones run 3, 2, 1, 0 while the weights rise 0.1, 0.2, 0.3, 0.4, so a writer or reader that
    // sorted the slots or paired them wrongly would be noticed. The weights add up to 1.
    full.mBones[j] = static_cast<uint16_t>(3 - j);
    full.mWeights[j] = 0.1f * static_cast<float>(j + 1);
  }
  two.mBones[0] = 1;
  two.mBones[1] = 0;
  two.mWeights[0] = 0.75f;
  two.mWeights[1] = 0.25f;
  TMat4 inv;
  AxisAngle(TVec3(1, 1, 0), 0.3f).ToMatrix(inv);
  // Adds a move to the turn, in the last column where this matrix type keeps translation. The
  // matrix then has no symmetry that could hide swapped rows and columns.
  inv.m[1][3] = -2;
  const std::vector<TSkinMesh::TVertexSkinInfo> infos = {full, two, none};
  const std::vector<TMat4> invBind = {inv, TMat4(), TMat4(), modeltest::Translation(1, 2, 3)};
  // The lists go together by index: four inverse bind matrices and four bone names for bones 0 to
  // 3, and one influence entry for each of the three vertices.
  const auto skin = std::make_shared<TSkinMesh>(str("skin"), base, infos, invBind,
                                                std::vector<str>{str("a"), str("b"), str("c"), str("d")});
  CvProtoBuf::Skin record;
  skin->CopyToQ3dSkin(record);
  ASSERT_EQ(record.vertices_size(), 3);
  EXPECT_EQ(record.vertices(0).weights_size(), 4);
  EXPECT_EQ(record.vertices(1).boneindices_size(), 2);  // stops before the first zero weight
  // An unused slot holds 65535 as its bone, the largest 16-bit value. This vertex still writes its
  // first slot, because the default weight there is not zero.
  EXPECT_EQ(record.vertices(2).boneindices(0), 65535u);
  auto back = TSkinMesh::Create(str("models/s"), WriteTestReparse(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetName(), str("skin"));
  EXPECT_EQ(back->GetBoneNames(), skin->GetBoneNames());
  ASSERT_EQ(back->GetSkinMatrices().size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(MatNear(back->GetSkinMatrices()[i].mInvBind, skin->GetSkinMatrices()[i].mInvBind, 1e-5f)) << i;
  ASSERT_EQ(back->GetSkinInfo().size(), 3u);
  for (size_t v = 0; v < 3; ++v)
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(back->GetSkinInfo()[v].mBones[j], skin->GetSkinInfo()[v].mBones[j]) << v << "," << j;
      EXPECT_NEAR(back->GetSkinInfo()[v].mWeights[j], skin->GetSkinInfo()[v].mWeights[j], 1e-5f) << v << "," << j;
    }
  WriteTestExpectSameMesh(*base, *back->GetBaseMesh());
  // Both the skin and its mesh are registered by name.
  EXPECT_EQ(mManager.GetAsset(str("models/s<skin>")), std::static_pointer_cast<TAsset>(back));
  EXPECT_EQ(mManager.GetAsset(str("models/s<plain>")), std::static_pointer_cast<TAsset>(back->GetBaseMesh()));
  // The mesh default writes nothing.
  CvProtoBuf::Mesh mesh;
  // Called on the skin itself: its vertices belong to its base mesh, which is written inside the
  // skin's record, so nothing may be written a second time here.
  back->CopyToQ3dMesh(mesh);
  EXPECT_EQ(mesh.ByteSizeLong(), 0u);
}

TEST_F(ModelWriteTest, SkinRecordsOutsideTheFormat) {
  auto base = modeltest::PlainMesh({TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0)}, {0, 1, 2}, TRenderer::kTriangles);
  CvProtoBuf::Skin record;
  record.set_skinname("odd");
  base->CopyToQ3dMesh(*record.mutable_mesh());
  record.add_bonenames("a");
  auto* six = record.add_vertices();  // six influences: the first four kept
  for (uint32_t j = 0; j < 6; ++j) {
    // Indices are cut to 16 bits: 0x10000 becomes 0 and 0x10003 becomes 3, so the four slots that
    // are kept read 0, 1, 2, 3.
    six->add_boneindices(j + 0x10000u);  // the low 16 bits
    // The kept weights are 0.5, 1.5, 2.5 and 3.5, which add up to 8. They are expected back
    // unchanged, so the builder does not normalise.
    six->add_weights(0.5f + static_cast<float>(j));
  }
  auto* short_ = record.add_vertices();  // three slots, two weights
  // A slot counts only when it has both an index and a weight. Indices 7 and 8 are paired with
  // 0.25 and 0.75; index 9 has no weight and is dropped, leaving the slot as 65535 with weight 0.
  for (uint32_t j = 0; j < 3; ++j) short_->add_boneindices(j + 7);
  short_->add_weights(0.25f);
  short_->add_weights(0.75f);
  // The third vertex has no record.
  auto skin = TSkinMesh::Create(str("models/o"), record);
  ASSERT_TRUE(skin);
  // The count follows the vertices of the mesh and not the two records, so posing can index the
  // influences by vertex.
  ASSERT_EQ(skin->GetSkinInfo().size(), 3u);
  const auto& a = skin->GetSkinInfo()[0];
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(a.mBones[j], j);
    EXPECT_EQ(a.mWeights[j], 0.5f + static_cast<float>(j));
  }
  const auto& b = skin->GetSkinInfo()[1];
  EXPECT_EQ(b.mBones[0], 7);
  EXPECT_EQ(b.mBones[1], 8);
  EXPECT_EQ(b.mBones[2], 65535);
  EXPECT_EQ(b.mWeights[1], 0.75f);
  EXPECT_EQ(b.mWeights[2], 0.0f);
  const auto& c = skin->GetSkinInfo()[2];
  // A vertex without a record gets no bone but full weight, which keeps it where the mesh put it
  // instead of collapsing it to the origin.
  EXPECT_EQ(c.mBones[0], 65535);
  EXPECT_EQ(c.mWeights[0], 1.0f);
  // No inverse bind matrix: no slot at all, every influence the identity.
  EXPECT_TRUE(skin->GetSkinMatrices().empty());
  skin->Pose(TSkeleton(str("sk"), modeltest::RootBones({TVec3(5, 5, 5)})));
  // Vertex 1 is the telling one: its weights add up to 1, so 0.25 and 0.75 of (1, 0, 0) give (1,
  // 0, 0) again. Its bones 7 and 8 lie far beyond the one bone given, and the bone at (5, 5, 5)
  // must not pull it.
  EXPECT_TRUE(VecNear(skin->GetVerts()[1].mPosition, TVec3(1, 0, 0), 1e-6f));

  // A mesh the builder refuses gives no skinned mesh.
  TDbgCapture log;
  record.mutable_mesh()->set_vertextype(CvProtoBuf::VERTEX_TYPE_3);
  EXPECT_FALSE(TSkinMesh::Create(str("models/o"), record));
  // The record keeps the refused vertex type and now has no vertices either.
  record.mutable_mesh()->clear_vertices();
  EXPECT_FALSE(TSkinMesh::Create(str("models/o"), record));
  // Two refusals leave one message between them, so a null result is not always accompanied by a
  // log entry.
  EXPECT_EQ(log.Count("TMeshImpl"), 1u);
}

TEST_F(ModelWriteTest, SkeletonsRoundTripAndWriteOnlyParentsOtherThanZero) {
  TMat4 childBind;
  AxisAngle(TVec3(0.2f, 1, -0.5f), 2.5f).ToMatrix(childBind);
  // Moves along x and z on top of a turn about a slanted axis, so an error in either the rotation
  // or the translation of the record shows up.
  childBind.m[0][3] = 1;
  childBind.m[2][3] = -4;
  // A chain of three in which each parent comes before its child: root without a parent, spine
  // under 0, head under 1.
  const TSkeleton s(str("body"), {TBone(str("root"), str("r"), TBone::kNoParent, modeltest::Translation(0, 1, 0)),
                                  TBone(str("spine"), str("s"), 0, childBind),
                                  TBone(str("head"), str("h"), 1, TMat4())});
  CvProtoBuf::Skeleton record;
  s.CopyToQ3dSkeleton(record);
  ASSERT_EQ(record.bones_size(), 3);
  EXPECT_TRUE(record.bones(0).has_parentindex());
  EXPECT_EQ(record.bones(0).parentindex(), -1);
  // Parent 0 is left out because an absent index reads as 0. The round trip below shows that the
  // spine still finds the root.
  EXPECT_FALSE(record.bones(1).has_parentindex());
  EXPECT_EQ(record.bones(2).parentindex(), 1);
  auto back = TSkeleton::Create(str("models/k"), WriteTestReparse(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetName(), str("body"));
  ASSERT_EQ(back->GetBones().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const TBone &a = s.GetBones()[i], &b = back->GetBones()[i];
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_EQ(a.GetParentIndex(), b.GetParentIndex());
    EXPECT_TRUE(MatNear(a.GetBindMatrix(), b.GetBindMatrix(), 1e-5f)) << i;
    // Neither skeleton has been animated, so both are compared in the state they were built in.
    EXPECT_TRUE(MatNear(a.GetBoneToSkinMatrix(), b.GetBoneToSkinMatrix(), 1e-5f)) << i;
  }
  // A skeleton is not an asset: nothing is registered.
  EXPECT_EQ(mManager.GetRegisteredCount(), 0u);
}

TEST_F(ModelWriteTest, BonesReadFromRecords) {
  CvProtoBuf::Skeleton_Bone record;
  record.set_bonename("n");
  record.set_boneid("i");
  const TBone bare = TSkeleton::ReadQ3dBone(record);  // no rotation, translation or parent
  // The default is bone 0 and not "no parent", so a root whose record forgets the -1 silently
  // becomes a child of the first bone.
  EXPECT_EQ(bare.GetParentIndex(), 0u);
  EXPECT_EQ(bare.GetBindMatrix(), TMat4::IDENTITY);
  record.set_parentindex(-1);
  record.mutable_translation()->set_x(1);
  record.mutable_translation()->set_y(2);
  record.mutable_translation()->set_z(3);
  const TQuat q = AxisAngle(TVec3(0, 0, 1), 0.5f);
  auto* quat = record.mutable_rotation()->mutable_quat();
  quat->set_x(q.x);
  quat->set_y(q.y);
  quat->set_z(q.z);
  quat->set_w(q.w);
  const TBone bone = TSkeleton::ReadQ3dBone(record);
  // The signed -1 of the record becomes the unsigned marker that the bone class uses for a root.
  EXPECT_EQ(bone.GetParentIndex(), TBone::kNoParent);
  TMat4 expected;
  q.ToMatrix(expected);
  expected.m[0][3] = 1;
  expected.m[1][3] = 2;
  expected.m[2][3] = 3;
  // Exact, since the expected matrix comes from the same quaternion by the same conversion, with
  // the translation placed in the last column.
  EXPECT_TRUE(MatNear(bone.GetBindMatrix(), expected, 0));
}

TEST_F(ModelWriteTest, AnimationsRoundTrip) {
  // The channels differ in length, five keys against one, and the second gives no scales, so the
  // list completion in the constructor is covered too.
  std::vector<TAnimationChannel> channels(2);
  channels[0].mBoneId = str("r");
  channels[1].mBoneId = str("s");
  for (int k = 0; k < 5; ++k) {
    const float f = static_cast<float>(k);
    channels[0].mRotations.push_back(AxisAngle(TVec3(1, 2, 3), 0.2f * f));
    channels[0].mTranslations.push_back(TVec3(f, -f, 0.5f));
    channels[0].mScales.push_back(TVec3(1, 1 + f, 2));
  }
  channels[1].mRotations = {TQuat::IDENTITY};
  channels[1].mTranslations = {TVec3(3, 3, 3)};
  const TSkeletalAnimation a(str("run"), channels, 0.75f);
  CvProtoBuf::SkeletalAnimation record;
  // Called through the base class, as code that holds animations of unknown kind would, so the
  // override has to be picked at run time.
  const TAnimation& asBase = a;
  asBase.CopyToQ3dAnimation(record);
  EXPECT_EQ(record.channels(1).scales_size(), 1);  // completed lists are written whole
  auto back = TSkeletalAnimation::Create(str("models/r"), WriteTestReparse(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetName(), str("run"));
  EXPECT_FLOAT_EQ(back->GetDuration(), 0.75f);
  // The frame count comes from the longest channel, five keys, and not from the one with a single
  // key.
  EXPECT_EQ(back->NumFrames(), 5);
  ASSERT_EQ(back->GetChannels().size(), 2u);
  for (size_t c = 0; c < 2; ++c) {
    const TAnimationChannel &x = a.GetChannels()[c], &y = back->GetChannels()[c];
    EXPECT_EQ(x.mBoneId, y.mBoneId);
    // Only the rotation counts are compared. The translations and scales below are indexed by the
    // same count, which is valid because building completes both lists to the length of the
    // rotations.
    ASSERT_EQ(x.mRotations.size(), y.mRotations.size());
    for (size_t k = 0; k < x.mRotations.size(); ++k) {
      EXPECT_TRUE(QuatNear(x.mRotations[k], y.mRotations[k], 1e-5f));
      EXPECT_TRUE(VecNear(x.mTranslations[k], y.mTranslations[k], 1e-5f));
      EXPECT_TRUE(VecNear(x.mScales[k], y.mScales[k], 1e-5f));
    }
  }
  EXPECT_EQ(mManager.GetAsset(str("models/r<run>")), std::static_pointer_cast<TAsset>(back));

  // A record's channel without rotations is dropped; short lists padded.
  CvProtoBuf::SkeletalAnimation odd;
  odd.set_animname("odd");
  // Has a name and nothing else. It is placed first so that dropping it moves the next channel to
  // index 0, which is where the checks look.
  odd.add_channels()->set_bonename("none");
  auto* ch = odd.add_channels();
  ch->set_bonename("r");
  for (int k = 0; k < 2; ++k) {
    auto* quat = ch->add_rotations()->mutable_quat();
    quat->set_x(0);
    quat->set_y(0);
    quat->set_z(0);
    quat->set_w(1);
  }
  auto oddAnim = TSkeletalAnimation::Create(str("models/r"), WriteTestReparse(odd));
  ASSERT_EQ(oddAnim->GetChannels().size(), 1u);
  // Two rotations and no scales: the scale at key 1 exists only through padding, and it must be
  // one, since zero would shrink the bone to nothing.
  EXPECT_FALSE(oddAnim->GetChannels()[0].mScales[1] != TVec3(1, 1, 1));
  // Two frames over a duration of zero must not be divided; the rate is reported as 0.
  EXPECT_EQ(oddAnim->GetFPS(), 0.0f);  // duration absent: 0
}

// Every float a file can hold, NaN and the infinities among them, goes
// through building, posing and sampling without undefined behaviour (the
// sanitizer build checks every conversion).
TEST_F(ModelWriteTest, NonFiniteFloatsInEveryField) {
  const float kInf = std::numeric_limits<float>::infinity();
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf}) {
    auto set3 = [bad](CvProtoBuf::Vec3* v) {
      v->set_x(bad);
      v->set_y(bad);
      v->set_z(bad);
    };
    auto set4 = [bad](CvProtoBuf::Vec4* v) {
      v->set_x(bad);
      v->set_y(bad);
      v->set_z(bad);
      v->set_w(bad);
    };
    CvProtoBuf::Skin skin;
    skin.set_skinname("s");
    CvProtoBuf::Mesh* mesh = skin.mutable_mesh();
    mesh->set_meshname("m");
    // The indices stay valid and only the floats are spoiled, so the mesh is accepted and the bad
    // values get as far as posing.
    for (int i = 0; i < 3; ++i) {
      CvProtoBuf::Vertex* v = mesh->add_vertices();
      set3(v->mutable_position());
      set3(v->mutable_normal());
      v->mutable_uv()->set_x(bad);
      v->mutable_uv()->set_y(bad);
      mesh->add_indices(static_cast<uint32_t>(i));
      auto* influence = skin.add_vertices();
      influence->add_boneindices(0);
      influence->add_weights(bad);
    }
    skin.add_bonenames("b");
    CvProtoBuf::Mat4* inv = skin.add_invbindmatrices();
    for (auto* row : {inv->mutable_row0(), inv->mutable_row1(), inv->mutable_row2(), inv->mutable_row3()}) set4(row);

    CvProtoBuf::Skeleton skeleton;
    skeleton.set_skeletonname("k");
    CvProtoBuf::Skeleton_Bone* bone = skeleton.add_bones();
    bone->set_bonename("b");
    bone->set_boneid("b");
    bone->set_parentindex(-1);
    set3(bone->mutable_translation());
    set4(bone->mutable_rotation()->mutable_quat());

    CvProtoBuf::SkeletalAnimation anim;
    anim.set_animname("a");
    anim.set_duration(bad);
    auto* channel = anim.add_channels();
    channel->set_bonename("b");
    for (int k = 0; k < 3; ++k) {
      set4(channel->add_rotations()->mutable_quat());
      set3(channel->add_translations());
      set3(channel->add_scales());
    }

    auto skinMesh = TSkinMesh::Create(str("models/n"), WriteTestReparse(skin));
    auto sk = TSkeleton::Create(str("models/n"), WriteTestReparse(skeleton));
    auto animation = TSkeletalAnimation::Create(str("models/n"), WriteTestReparse(anim));
    // The builders must accept such records: a refusal would leave the posing and sampling below
    // untested.
    ASSERT_TRUE(skinMesh && sk && animation);
    // Covers a bad time, and an ordinary time against a bad duration and bad keys. The call still
    // reports the bone as found; the sampled values themselves are not checked.
    for (float t : {bad, 0.5f}) {
      TQuat r;
      TVec3 tr, sc;
      EXPECT_TRUE(animation->GetBoneAtTime(str("b"), t, r, tr, sc));
    }
    sk->SetToAnimatedState({T3dAnimationInstance::Create(animation, nullptr, bad)});
    // The order matters: the animation sets the bones' state, this call turns it into matrices,
    // and Pose then reads them. Without it the skin would not see the animated pose.
    sk->UpdateBoneMatrices();
    skinMesh->Pose(*sk);
    TQuat q;
    q.FromMatrix(sk->GetBones()[0].GetBoneToSkinMatrix());
    // The result goes into the same object as both inputs, so the function has to cope with that
    // aliasing as well as with the bad factor.
    TQuat::Slerp(q, q, bad);
    CvProtoBuf::Skeleton out;
    // Writing back turns the matrices into record values again, so that conversion meets the bad
    // numbers as well.
    sk->CopyToQ3dSkeleton(out);
  }
}

TEST_F(ModelWriteTest, TwoDimensionalAnimationsWriteNothing) {
  const TKeyFramedAnimation flat(str("flat"), 50);
  const TAnimation& asBase = flat;
  CvProtoBuf::SkeletalAnimation record;
  // The base class default has to leave the record empty, so the caller can hand over an animation
  // of this kind without testing for it first.
  asBase.CopyToQ3dAnimation(record);
  EXPECT_EQ(record.ByteSizeLong(), 0u);
}

}  // namespace
