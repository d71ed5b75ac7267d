// Models and cameras: parts found by sub-asset name, drawn with their
// effects under the caller's world matrix (the draws recorded by the
// meshes), rigid parts following bones, skinned parts posed by the model's
// own skeleton, and what models and cameras write back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/debug.h"
#include "core/model/camera.h"
#include "core/model/model.h"
#include "core/model/model_convert.h"
#include "core/model/model_fixture.h"
#include "core/model/model_record_fixture.h"
#include "core/model/proto/camera.pb.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"
#include "host/timesource.h"

namespace {

using namespace CV52;
using modeltest::AddPart;
using modeltest::MatNear;
using modeltest::ModelRecordTest;
using modeltest::VecNear;
using modeltest::WorldMove;

// A skeleton record of one root bone "arm" (id "arm-id") at (10, 0, 0).
void ModelTestArmSkeleton(CvProtoBuf::Model& model) {
  model.mutable_skeleton()->set_skeletonname("body");
  CvProtoBuf::Skeleton_Bone& bone = *model.mutable_skeleton()->add_bones();
  bone.set_bonename("arm");
  // The id differs from the name on purpose: parts and animation channels refer to a bone by its
  // id, while a skin lists bones by name, so each lookup can be seen to use the right one.
  bone.set_boneid("arm-id");
  // A root has to say -1 outright. An absent parent index reads back as 0, which would make this
  // single bone its own parent.
  bone.set_parentindex(-1);
  bone.mutable_translation()->set_x(10);
  bone.mutable_translation()->set_y(0);
  bone.mutable_translation()->set_z(0);
}

// An instance of an animation that holds the bone of `boneId` at (0, dy, 0)
// with no turn.
std::shared_ptr<T3dAnimationInstance> ModelTestLift(const char* boneId, float dy) {
  // One key in each list, so the pose is the same at whatever time the instance is sampled.
  TAnimationChannel c;
  c.mBoneId = str(boneId);
  c.mRotations = {TQuat(0, 0, 0, 1)};
  c.mTranslations = {TVec3(0, dy, 0)};
  c.mScales = {TVec3(1, 1, 1)};
  return T3dAnimationInstance::Create(std::make_shared<TSkeletalAnimation>(str("lift"), std::vector{c}, 1.0f),
                                      nullptr, 1.0f);
}

// Goes from record to parts to draws. The names given to AddPart are looked up as sub-assets of
// "hut", so everything a part refers to must be registered before Create runs.
TEST_F(ModelRecordTest, ARecordWithoutSkeletonIsAStaticModelDrawingItsPartsWithTheirEffects) {
  auto roof = Recording("hut", "Roof");
  Recording("hut", "Wall");
  // Registered under a part's name but not a mesh: left out like a missing one.
  mKept.push_back(TCamera::Create(str("Door")));
  mManager.AddAsset(str("hut<Door>"), mKept.back(), false);
  CvProtoBuf::Model record;
  record.set_modelname("House");
  // Five entries go in and three come out. "Ghost" has no asset and "Door" resolves to a camera,
  // which leaves Roof, Wall, Roof in record order; the indices 0 to 2 below rely on that order.
  AddPart(record, "Roof", "", true, 0xFF0000FFu).set_visible(true);
  AddPart(record, "Ghost", "", true, 0xFF00FF00u);
  AddPart(record, "Wall");
  AddPart(record, "Door");
  AddPart(record, "Roof", "", true, 0xFFFF0000u);

  // The capture has to begin before Create, or a message logged while the parts are resolved would
  // be missed.
  TDbgCapture log;
  const std::shared_ptr<TModel> model = TSkinnedModel::Create(str("hut"), record);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(log.Size(), 0u);  // missing parts are skipped silently
  EXPECT_STREQ(model->GetTypeName(), "TModelImpl");
  EXPECT_EQ(model->GetLoadState(), TAsset::kLoaded);
  EXPECT_TRUE(model->Process());
  EXPECT_EQ(mManager.GetAsset(str("hut<House>")), model);
  EXPECT_EQ(model->GetName(), "House");

  TModel::TMeshDataList& parts = model->GetMeshDataList();
  ASSERT_EQ(parts.Size(), 3);
  // These are addresses of the list's own entries, so the GetMeshData checks below prove that it
  // hands out the entry itself and not a copy. They hold only while the list is left unchanged.
  std::vector<TModel::TModelMeshData*> p;
  for (auto it = parts.GetIter(); it.HasNext();) p.push_back(&it.GetNext());
  EXPECT_EQ(p[0]->mMesh, roof);
  EXPECT_TRUE(p[0]->mVisible);
  // The record never set this flag, and an absent flag reads as not visible.
  EXPECT_FALSE(p[1]->mVisible);
  ASSERT_NE(p[0]->mEffect, nullptr);
  ASSERT_NE(p[2]->mEffect, nullptr);
  EXPECT_EQ(p[1]->mEffect, nullptr);
  // Two parts may share one mesh, yet each owns the effect built from its own entry; sharing it
  // would give both roofs one colour.
  EXPECT_NE(p[0]->mEffect, p[2]->mEffect);
  EXPECT_EQ(model->GetMeshData(str("Roof")), p[0]);  // the first of two
  EXPECT_EQ(model->GetMeshData(str("Wall")), p[1]);
  // The lookup is case sensitive, and a name that was dropped while building answers null like one
  // that was never there.
  EXPECT_EQ(model->GetMeshData(str("roof")), nullptr);
  EXPECT_EQ(model->GetMeshData(str("Ghost")), nullptr);

  // The record has no matrix: all zeros, and drawing does not apply it.
  EXPECT_TRUE(MatNear(model->GetModelingMatrix(), modeltest::ZeroMatrix(), 0));
  TRenderer* r = TRenderer::GetInstance();
  // Differs from the matrix passed to Draw, so the check after drawing can tell a restored world
  // matrix from one left behind.
  const TMat4 before = WorldMove(1, 2, 3);
  r->SetWorldMatrix(before);
  const TMat4 world = WorldMove(40, 50, 0);
  model->Draw(parts, {}, world);
  // The wall is drawn although its mVisible is false: Draw does not filter on the flag, so a
  // caller that wants parts hidden must act on it.
  ASSERT_EQ(mDraws.size(), 3u);
  const char* const meshes[] = {"Roof", "Wall", "Roof"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(mDraws[i].mMesh, meshes[i]) << i;
    // The tolerance is 0 because the caller's matrix has to arrive untouched; any multiplication
    // with the zero modeling matrix would wipe it out.
    EXPECT_TRUE(MatNear(mDraws[i].mWorld, world, 0)) << i;
    EXPECT_EQ(mDraws[i].mEffect, p[i]->mEffect) << i;
  }
  EXPECT_TRUE(MatNear(r->GetWorldMatrix(), before, 0));
  // Without a skeleton each of these names gives the identity, even "Roof", which names a part and
  // not a bone.
  for (const char* bone : {"", "arm", "Roof"})
    EXPECT_TRUE(MatNear(model->GetBoneMatrix(str(bone), {}), TMat4::IDENTITY, 0)) << bone;
}

TEST_F(ModelRecordTest, RigidPartsFollowTheirBoneAndOthersTheWorldAlone) {
  Recording("hut", "Hand");
  CvProtoBuf::Model record;
  record.set_modelname("Rig");
  ModelTestArmSkeleton(record);
  // Only the bone's id attaches a part. Its name "arm", an unknown id and an empty id all leave
  // the part on the world matrix alone, without an error and without dropping it.
  struct {
    const char* boneId;
    bool follows;
  } const kCases[] = {{"arm-id", true}, {"arm", false}, {"nobody", false}, {"", false}};
  // All four parts use the same mesh, so the recorded draws can be told apart only by position:
  // draw i belongs to case i.
  for (const auto& c : kCases) AddPart(record, "Hand", c.boneId);
  // A matrix in the record is kept, not applied.
  WriteMatToProto(WorldMove(7, 7, 7), *record.mutable_matrix());

  const std::shared_ptr<TModel> model = TSkinnedModel::Create(str("hut"), record);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->GetTypeName(), "TSkinnedModel");
  EXPECT_EQ(mManager.GetAsset(str("hut<Rig>")), model);
  EXPECT_TRUE(MatNear(model->GetModelingMatrix(), WorldMove(7, 7, 7), 0));

  TRenderer* r = TRenderer::GetInstance();
  const TMat4 before = WorldMove(-1, -2, 0);
  r->SetWorldMatrix(before);
  const TMat4 world = WorldMove(100, 200, 0);
  const T3dAnimationInstances lifted = {ModelTestLift("arm-id", 30)};
  // The empty list comes first and the lifted one second, on the same model, so the second round
  // also shows that a new pose replaces the earlier one.
  for (const T3dAnimationInstances& instances : {T3dAnimationInstances{}, lifted}) {
    // The recorder appends, so the draws of the previous round must go before the count of four
    // can hold.
    mDraws.clear();
    model->Draw(model->GetMeshDataList(), instances, world);
    // The bone's matrix: its bind pose (10, 0, 0), or the animation's (0, 30, 0).
    const TMat4 bone = instances.empty() ? modeltest::Translation(10, 0, 0) : modeltest::Translation(0, 30, 0);
    ASSERT_EQ(mDraws.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      // Bone matrices keep their translation in the last column, while world matrices are applied
      // the other way round, hence the transpose before the product. With no turn involved the
      // moves add up: (10, 0, 0) and (100, 200, 0) give (110, 200, 0) in the bind pose, and the
      // lift gives (100, 230, 0), since the animation replaces the bone's bind offset.
      const TMat4 expected = kCases[i].follows ? bone.Transpose() * world : world;
      EXPECT_TRUE(MatNear(mDraws[i].mWorld, expected, 1e-5f)) << kCases[i].boneId << ", " << instances.size();
    }
    EXPECT_TRUE(MatNear(r->GetWorldMatrix(), before, 0));
    // A skinned model also answers the identity when asked for "arm", animated or not, so this
    // call is no way to read the bone's current pose.
    EXPECT_TRUE(MatNear(model->GetBoneMatrix(str("arm"), instances), TMat4::IDENTITY, 0));
  }
}

// A skinned mesh "Skin" of one vertex at (1, 2, 3) following the bone
// "arm" fully, registered under "hut<Skin>".
std::shared_ptr<TSkinMesh> ModelTestSkin(TAssetManager& manager) {
  TSkinMesh::TVertexSkinInfo follow;
  // Only the bone is set. The first weight stays at its default, which has to be full weight for
  // the vertex to move by the bone's whole offset in the test below.
  follow.mBones[0] = 0;
  auto base = modeltest::PlainMesh({TVec3(1, 2, 3)}, {0}, TRenderer::kPoints);
  // The inverse bind matrix is the identity, so the bone's matrix acts on the vertex directly: a
  // bone at (10, 0, 0) takes (1, 2, 3) to (11, 2, 3).
  auto skin = std::make_shared<TSkinMesh>(str("Skin"), base, std::vector{follow}, std::vector<TMat4>{TMat4()},
                                          std::vector<str>{str("arm")});
  manager.AddAsset(str("hut<Skin>"), skin, false);
  return skin;
}

// Both models resolve "Skin" to the same registered mesh, and the posed vertices live in that
// mesh. The order of the four draws is therefore what is tested: each one starts from what the
// draw before it left.
TEST_F(ModelRecordTest, ASkinPartIsPosedByItsModelsSkeletonAndAStaticModelShowsItsLastPose) {
  const std::shared_ptr<TSkinMesh> skin = ModelTestSkin(mManager);
  CvProtoBuf::Model skinned, plain;
  skinned.set_modelname("Skinned");
  ModelTestArmSkeleton(skinned);
  AddPart(skinned, "Skin");
  plain.set_modelname("Plain");
  AddPart(plain, "Skin");
  const std::shared_ptr<TModel> a = TSkinnedModel::Create(str("hut"), skinned);
  const std::shared_ptr<TModel> b = TSkinnedModel::Create(str("hut"), plain);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  TRenderer* r = TRenderer::GetInstance();
  r->SetOption(str("initcache"), str("1"));
  // The skin is a real mesh and not a recording one, so its draws reach the renderer and need an
  // open frame.
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  // Reset once the frame is open, so that the count checked at the end covers the model draws and
  // not the setup.
  mRecorder->Reset();
  // Never posed: the static model draws the bind pose.
  b->Draw(b->GetMeshDataList(), {ModelTestLift("arm-id", 30)}, TMat4());
  EXPECT_TRUE(VecNear(skin->GetVerts()[0].mPosition, TVec3(1, 2, 3), 0));
  a->Draw(a->GetMeshDataList(), {ModelTestLift("arm-id", 30)}, TMat4());
  // The lift puts the bone at (0, 30, 0), so 2 + 30 gives 32 and x stays 1: the bind offset of 10
  // is gone.
  EXPECT_TRUE(VecNear(skin->GetVerts()[0].mPosition, TVec3(1, 32, 3), 1e-5f));
  // No instances means the bind pose again, not the pose of the last draw: x becomes 1 + 10.
  a->Draw(a->GetMeshDataList(), {}, TMat4());
  EXPECT_TRUE(VecNear(skin->GetVerts()[0].mPosition, TVec3(11, 2, 3), 1e-5f));
  // The static model ignores its instances and shows the last pose.
  b->Draw(b->GetMeshDataList(), {ModelTestLift("arm-id", -50)}, TMat4());
  EXPECT_TRUE(VecNear(skin->GetVerts()[0].mPosition, TVec3(11, 2, 3), 1e-5f));
  r->End2d();
  r->EndDraw(false);
  // One call for each of the four draws, so the static model does submit the shared mesh and does
  // not merely leave its vertices alone.
  EXPECT_EQ(mRecorder->Counts().mDrawCalls, 4u);
}

TEST_F(ModelRecordTest, SkinnedModelsFromEqualRecordsPoseIndependently) {
  Recording("hut", "Hand");
  CvProtoBuf::Model record;
  record.set_modelname("Twin");
  ModelTestArmSkeleton(record);
  AddPart(record, "Hand", "arm-id");
  // Create returns the base type, and the cast doubles as a check that a record with a skeleton
  // gives a TSkinnedModel. Both models carry the same asset name, so they are held here by pointer
  // and not looked up.
  const auto a = std::dynamic_pointer_cast<TSkinnedModel>(TSkinnedModel::Create(str("hut"), record));
  const auto b = std::dynamic_pointer_cast<TSkinnedModel>(TSkinnedModel::Create(str("hut"), record));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // A shared skeleton would let the draw of one model move the other, and the checks below would
  // then fail in a less obvious way.
  ASSERT_NE(a->GetSkeleton(), b->GetSkeleton());
  a->Draw(a->GetMeshDataList(), {ModelTestLift("arm-id", 30)}, TMat4());
  EXPECT_TRUE(MatNear(a->GetSkeleton()->GetBones()[0].GetBoneToSkinMatrix(), modeltest::Translation(0, 30, 0), 1e-5f));
  // Only the first model has been drawn, so the second still has the bind offset (10, 0, 0) from
  // its record.
  EXPECT_TRUE(MatNear(b->GetSkeleton()->GetBones()[0].GetBoneToSkinMatrix(), modeltest::Translation(10, 0, 0), 1e-5f));
  b->Draw(b->GetMeshDataList(), {ModelTestLift("arm-id", -4)}, TMat4());
  // Each keeps the pose of its own last draw.
  EXPECT_TRUE(MatNear(a->GetSkeleton()->GetBones()[0].GetBoneToSkinMatrix(), modeltest::Translation(0, 30, 0), 1e-5f));
  EXPECT_TRUE(MatNear(b->GetSkeleton()->GetBones()[0].GetBoneToSkinMatrix(), modeltest::Translation(0, -4, 0), 1e-5f));
  // The skeleton a model is built with is copied, not shared.
  TModel::TMeshDataList none;
  auto shared = std::make_shared<TSkeleton>(str("s"), modeltest::RootBones({TVec3(1, 0, 0)}));
  TSkinnedModel c(str("c"), shared, none, TMat4());
  EXPECT_NE(c.GetSkeleton(), shared);
  EXPECT_EQ(c.GetSkeleton()->GetBones().size(), 1u);
  EXPECT_EQ(c.GetLoadState(), TAsset::kLoaded);
}

TEST_F(ModelRecordTest, AModelWritesItsSkeletonNameMatrixAndParts) {
  Recording("hut", "Hand");
  Recording("hut", "Foot");
  CvProtoBuf::Model record;
  ModelTestArmSkeleton(record);
  AddPart(record, "Hand", "arm-id", true, 0xFF112233u).set_visible(true);
  AddPart(record, "Foot");
  WriteMatToProto(WorldMove(1, 2, 3), *record.mutable_matrix());
  const std::shared_ptr<TModel> model = TSkinnedModel::Create(str("hut"), record);
  // Without a model name: registered as "hut<>".
  EXPECT_EQ(mManager.GetAsset(str("hut<>")), model);
  CvProtoBuf::Model written;
  model->CopyToQ3dModel(written);
  EXPECT_EQ(written.modelname(), "");
  ASSERT_EQ(written.meshes_size(), 2);
  EXPECT_EQ(written.meshes(0).meshname(), "Hand");
  EXPECT_TRUE(written.meshes(0).visible());
  EXPECT_EQ(written.meshes(0).bonenodeid(), "arm-id");
  // The colour handed to AddPart comes back as the emissive colour of the 3D effect's material.
  EXPECT_EQ(written.meshes(0).effect().effect3d().material().emissive().argb(), 0xFF112233u);
  EXPECT_EQ(written.meshes(1).meshname(), "Foot");
  EXPECT_FALSE(written.meshes(1).visible());
  // A part built without an effect writes no effect message at all, rather than one filled with
  // defaults.
  EXPECT_FALSE(written.meshes(1).has_effect());
  ASSERT_TRUE(written.has_skeleton());
  EXPECT_EQ(written.skeleton().skeletonname(), "body");
  ASSERT_EQ(written.skeleton().bones_size(), 1);
  EXPECT_EQ(written.skeleton().bones(0).boneid(), "arm-id");
  TMat4 matrix;
  // Read back through the same conversion that wrote it, so the test does not depend on how the
  // rows are laid out in the message.
  ReadMatFromProto(written.matrix(), matrix);
  EXPECT_TRUE(MatNear(matrix, WorldMove(1, 2, 3), 0));
  // What a model writes builds a model that writes the same bytes.
  CvProtoBuf::Model again;
  TSkinnedModel::Create(str("hut"), written)->CopyToQ3dModel(again);
  // Comparing bytes also covers fields not checked one by one above. It works because the same
  // library serialises both messages within one run.
  EXPECT_EQ(again.SerializeAsString(), written.SerializeAsString());

  // A static model writes no skeleton.
  record.clear_skeleton();
  CvProtoBuf::Model plain;
  // The hand still names "arm-id" although the skeleton is gone; a bone id that cannot be resolved
  // does not cost the model its part.
  TSkinnedModel::Create(str("hut"), record)->CopyToQ3dModel(plain);
  EXPECT_FALSE(plain.has_skeleton());
  EXPECT_EQ(plain.meshes_size(), 2);
}

// No fixture is used: the test installs no asset manager or renderer of its own, since a camera
// here needs only its record or its name.
TEST(Camera, ViewMatricesFromRecordsAndTheFactory) {
  CvProtoBuf::Camera withView, without;
  withView.set_cameraname("Cam1");
  WriteMatToProto(WorldMove(4, 5, 6), *withView.mutable_viewmatrix());
  without.set_cameraname("Bare");
  const TMat4 zero = modeltest::ZeroMatrix();
  // The three sources differ in their default: a record without a view matrix gives all zeros,
  // while the factory gives the identity. Code that draws with a camera from a record cannot count
  // on a usable matrix.
  struct {
    std::shared_ptr<TCamera> camera;
    const char* name;
    TMat4 view;
  } const kCases[] = {
      {TCameraImpl::Create(str("models/hut"), withView), "Cam1", WorldMove(4, 5, 6)},
      {TCameraImpl::Create(str("models/hut"), without), "Bare", zero},
      {TCamera::Create(str("Made")), "Made", TMat4::IDENTITY},
  };
  for (const auto& c : kCases) {
    ASSERT_NE(c.camera, nullptr) << c.name;
    EXPECT_EQ(c.camera->GetName(), c.name);
    EXPECT_TRUE(MatNear(c.camera->GetViewMatrix(), c.view, 0)) << c.name;
    EXPECT_EQ(c.camera->GetLoadState(), TAsset::kLoaded) << c.name;
    EXPECT_TRUE(c.camera->Process()) << c.name;
    EXPECT_STREQ(c.camera->GetTypeName(), "TCameraImpl");
    EXPECT_TRUE(c.camera->IsKindOf(TCamera::ClassId()));
    EXPECT_TRUE(c.camera->IsKindOf(TAsset::ClassId()));
    CvProtoBuf::Camera written;
    // Written back for the zero matrix as well, which must survive as zeros and not turn into an
    // identity on the way.
    c.camera->CopyToQ3dCamera(written);
    EXPECT_EQ(written.cameraname(), c.name);
    TMat4 back;
    ReadMatFromProto(written.viewmatrix(), back);
    EXPECT_TRUE(MatNear(back, c.view, 0)) << c.name;
  }
  // Done after the loop, which expects this camera to have the identity. The table is const, but
  // the camera it points to is not.
  kCases[2].camera->SetViewMatrix(WorldMove(9, 9, 9));
  EXPECT_TRUE(MatNear(kCases[2].camera->GetViewMatrix(), WorldMove(9, 9, 9), 0));
}

}  // namespace
