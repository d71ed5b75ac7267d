// Generated documents imported whole: the grid's vertices, the skin's
// weights, the skeleton and the animation, each against what the
// generator's parameters say on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/model/collada/dae_file.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/container_fixture.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"
#include "dae_fixture.h"
#include "host/timesource.h"
#include "dae_grid_sample.h"
#include "q3d_writer.h"

namespace {

using namespace CV52;
using daetest::TParsedXml;

// Checks the import against formulas instead of stored output, for three sizes. Vertices are
// identified by their positions, so apart from the first cell the test does not depend on the
// order they come in.
TEST(DaeGenerated, AGridImportsAsItsParametersSay) {
  for (int cells : {1, 3, 7}) {
    SCOPED_TRACE(cells);
    SDaeGridSample sample;
    sample.mCells = cells;
    const std::string text = jxDaeGridSample(sample);
    TParsedXml document(text);
    // The document's own size is the importer's limit here, which also shows that ordinary
    // documents fit within it.
    const TDAEModelParser parser(str("models/grid"), document.Root(), str(), text.size());
    EXPECT_TRUE(parser.mSuccess);
    ASSERT_EQ(parser.mMeshes.Size(), 1);
    auto* mesh = dynamic_cast<TMeshImpl*>(parser.mGeometryMeshes.at(str("grid"))[0].mMesh.get());
    ASSERT_NE(mesh, nullptr);
    // Corners shared by neighbouring cells must be merged. For 3 cells a side, 9 quads have 36
    // corners but only 4 * 4 = 16 different vertices, while two triangles a quad still need 6 * 9
    // = 54 indices.
    const int side = cells + 1;
    ASSERT_EQ(mesh->GetNumVerts(), static_cast<uint32_t>(side * side));
    ASSERT_EQ(mesh->GetNumIndices(), static_cast<uint32_t>(6 * cells * cells));
    // Each vertex appears first as a corner of the cells in row order; find
    // it by position and check all it carries.
    for (uint32_t k = 0; k < mesh->GetNumVerts(); ++k) {
      const TVert& v = mesh->GetVerts()[k];
      // Grid lines lie one unit apart, so a position doubles as column and row number and
      // everything else about the vertex can be computed from it.
      const float i = v.mPosition.x, j = v.mPosition.y;
      EXPECT_EQ(v.mPosition.z, 0.0f);
      EXPECT_EQ(v.mNormal.z, 1.0f);
      EXPECT_NEAR(v.mUV.x, i / cells, 1e-6f);
      // The second texture coordinate runs against the rows: row 0 has 1 and the last row has 0.
      EXPECT_NEAR(v.mUV.y, 1.0f - j / cells, 1e-6f);
    }
    // The first cell: corners (0,0), (1,0), (1,1), (0,1) as vertices 0 to 3.
    EXPECT_EQ(mesh->GetIndexList()[0], 0);
    // Vertex 2 is the corner diagonally opposite the first, at (1, 1) whatever the grid's size.
    // This pins the winding in which the first cell's corners are taken.
    EXPECT_EQ(mesh->GetVerts()[2].mPosition.x, 1.0f);
    EXPECT_EQ(mesh->GetVerts()[2].mPosition.y, 1.0f);
    ASSERT_EQ(parser.mModels.Size(), 1);
  }
}

// Follows one rig through all its parts: the controller's weights and inverse binds, the skeleton
// built from the scene's nodes, and the keys of the animation. Bones, vertices and keys are picked
// by index, so the order in which they are imported is checked as well.
TEST(DaeGenerated, ASkinnedAnimatedGridImportsAsItsParametersSay) {
  SDaeGridSample sample;
  sample.mCells = 6;
  sample.mBones = 8;
  sample.mKeys = 5;
  sample.mSkin = sample.mAnimate = true;
  const std::string text = jxDaeGridSample(sample);
  TParsedXml document(text);
  const TDAEModelParser parser(str("models/rig"), document.Root(), str(), text.size());
  EXPECT_TRUE(parser.mSuccess);
  const auto& skins = parser.mControllerSkins.at(str("skin"));
  ASSERT_EQ(skins.size(), 1u);
  auto* skin = dynamic_cast<TSkinMesh*>(skins[0].mMesh.get());
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->GetBoneNames().size(), 8u);
  TMeshImpl& base = *skin->GetBaseMesh();
  // The skin's weight records and the base mesh's vertices run in parallel, so index k means the
  // same vertex in both.
  for (uint32_t k = 0; k < skin->GetNumVerts(); ++k) {
    // The weights depend on the column alone, and the base mesh still has the unposed x, a whole
    // number that the cast leaves unchanged.
    const int column = static_cast<int>(base.GetVerts()[k].mPosition.x);
    const auto& info = skin->GetSkinInfo()[k];
    const float shares[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    for (int q = 0; q < 4; ++q) {
      // Bone numbers wrap around at the bone count. With 8 bones, a column whose first bone is 6
      // uses 6, 7, 0 and 1.
      EXPECT_EQ(info.mBones[q], (sample.FirstBone(column) + q) % sample.mBones) << k;
      EXPECT_FLOAT_EQ(info.mWeights[q], shares[q]) << k;
    }
  }
  // A bone bound at BoneX(b) with no rotation has an inverse bind that moves by the same distance
  // the other way. Element [0][3] is the x translation, as matrices keep it in the last column.
  for (int b = 0; b < sample.mBones; ++b)
    EXPECT_FLOAT_EQ(skin->GetSkinMatrices()[b].mInvBind.m[0][3], -sample.BoneX(b)) << b;

  ASSERT_EQ(parser.mModels.Size(), 1);
  auto model = std::dynamic_pointer_cast<TSkinnedModel>(
      const_cast<TContainerFile::TModelList&>(parser.mModels).GetFront());
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->GetSkeleton(), nullptr);
  const auto& bones = model->GetSkeleton()->GetBones();
  // One more than the skin's bones, because the node "rig" above them becomes a bone too and takes
  // index 0. Bone b of the sample is therefore found at b + 1, which is why bones[3] is compared
  // with BoneX(2) below.
  ASSERT_EQ(bones.size(), static_cast<size_t>(sample.mBones + 1));
  EXPECT_STREQ(bones[0].GetName().get_utf8(), "rig");
  EXPECT_FLOAT_EQ(bones[3].GetBindMatrix().m[0][3], sample.BoneX(2));

  ASSERT_EQ(parser.mAnimations.Size(), 1);
  auto animation = std::dynamic_pointer_cast<TSkeletalAnimation>(
      const_cast<TContainerFile::TAnimationList&>(parser.mAnimations).GetFront());
  ASSERT_NE(animation, nullptr);
  EXPECT_FLOAT_EQ(animation->GetDuration(), sample.mDuration);
  ASSERT_EQ(animation->GetChannels().size(), static_cast<size_t>(sample.mBones));
  // Channels have no such offset, as the root is not animated: channel 5 belongs to bone 5.
  const TAnimationChannel& channel = animation->GetChannels()[5];
  EXPECT_STREQ(channel.mBoneId.get_utf8(), "b5");
  ASSERT_EQ(channel.mTranslations.size(), static_cast<size_t>(sample.mKeys));
  // A key holds the bone's full local placement, not a difference from the bind pose: x repeats
  // the bone's place and only y carries the lift of that key.
  EXPECT_FLOAT_EQ(channel.mTranslations[3].x, sample.BoneX(5));
  EXPECT_FLOAT_EQ(channel.mTranslations[3].y, sample.KeyLift(5, 3));
  EXPECT_EQ(channel.mRotations[3], TQuat::IDENTITY);
}

}  // namespace

namespace {

class DaeGeneratedFileTest : public modeltest::ContainerTest {};

// Sends an import through the writer and the other file format and compares the two containers.
// What the importer produces must therefore be complete enough to be stored, and both loaders must
// agree on names, order and values.
TEST_F(DaeGeneratedFileTest, TheImportWrittenAsAModelFileLoadsBackEqual) {
  SDaeGridSample sample;
  sample.mCells = 5;
  sample.mBones = 6;
  sample.mKeys = 4;
  sample.mSkin = sample.mAnimate = true;
  PutModel("models/rig.dae", jxDaeGridSample(sample));
  // Both files are loaded through TContainerFile::Get, so the extension of the path decides which
  // loader runs.
  const std::shared_ptr<TContainerFile> dae = TContainerFile::Get(str("models/rig.dae"), true);
  ASSERT_NE(dae, nullptr);
  ASSERT_EQ(dae->GetLoadState(), TAsset::kLoaded);
  TQ3dWriter writer;
  writer.AddContainer(*dae);
  PutModel("models/copy.q3d", writer.Serialize());
  const std::shared_ptr<TContainerFile> q3d = TContainerFile::Get(str("models/copy.q3d"), true);
  ASSERT_NE(q3d, nullptr);
  ASSERT_EQ(q3d->GetLoadState(), TAsset::kLoaded);

  // Meshes: the plain grid and its skin, vertex for vertex.
  for (const char* name : {"grid", "skin"}) {
    SCOPED_TRACE(name);
    const std::shared_ptr<TMesh> a = dae->GetMesh(str(name));
    const std::shared_ptr<TMesh> b = q3d->GetMesh(str(name));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->GetNumVerts(), b->GetNumVerts());
    ASSERT_EQ(a->GetNumIndices(), b->GetNumIndices());
    // Indices must match exactly. The fatal form stops at the first difference, where a grid of
    // shifted indices would otherwise report one failure after another.
    for (uint32_t k = 0; k < a->GetNumIndices(); ++k) ASSERT_EQ(a->GetIndices()[k], b->GetIndices()[k]);
    for (uint32_t k = 0; k < a->GetNumVerts(); ++k) {
      const TVert& x = a->GetVerts()[k];
      const TVert& y = b->GetVerts()[k];
      EXPECT_NEAR(x.mPosition.x, y.mPosition.x, 1e-5f);
      EXPECT_NEAR(x.mPosition.y, y.mPosition.y, 1e-5f);
      EXPECT_NEAR(x.mNormal.z, y.mNormal.z, 1e-5f);
      EXPECT_NEAR(x.mUV.x, y.mUV.x, 1e-5f);
      EXPECT_NEAR(x.mUV.y, y.mUV.y, 1e-5f);
    }
  }
  auto* skinA = dynamic_cast<TSkinMesh*>(dae->GetMesh(str("skin")).get());
  auto* skinB = dynamic_cast<TSkinMesh*>(q3d->GetMesh(str("skin")).get());
  ASSERT_NE(skinA, nullptr);
  ASSERT_NE(skinB, nullptr);
  ASSERT_EQ(skinA->GetSkinInfo().size(), skinB->GetSkinInfo().size());
  for (size_t k = 0; k < skinA->GetSkinInfo().size(); ++k)
    for (int q = 0; q < 4; ++q) {
      // Weights refer to bones by number, so these must be equal, while the weights themselves may
      // differ by rounding.
      EXPECT_EQ(skinA->GetSkinInfo()[k].mBones[q], skinB->GetSkinInfo()[k].mBones[q]);
      EXPECT_NEAR(skinA->GetSkinInfo()[k].mWeights[q], skinB->GetSkinInfo()[k].mWeights[q], 1e-5f);
    }
  ASSERT_EQ(skinA->GetSkinMatrices().size(), skinB->GetSkinMatrices().size());
  // The inner loop visits the 16 elements row by row: e / 4 is the row and e % 4 the column, so e
  // = 7 is m[1][3].
  for (size_t k = 0; k < skinA->GetSkinMatrices().size(); ++k)
    for (int e = 0; e < 16; ++e)
      EXPECT_NEAR(skinA->GetSkinMatrices()[k].mInvBind.m[e / 4][e % 4],
                  skinB->GetSkinMatrices()[k].mInvBind.m[e / 4][e % 4], 1e-5f);

  // The skeleton and the animation.
  auto modelA = std::dynamic_pointer_cast<TSkinnedModel>(dae->GetModel(str("scene")));
  auto modelB = std::dynamic_pointer_cast<TSkinnedModel>(q3d->GetModel(str("scene")));
  ASSERT_NE(modelA, nullptr);
  ASSERT_NE(modelB, nullptr);
  ASSERT_NE(modelB->GetSkeleton(), nullptr);
  const auto& bonesA = modelA->GetSkeleton()->GetBones();
  const auto& bonesB = modelB->GetSkeleton()->GetBones();
  ASSERT_EQ(bonesA.size(), bonesB.size());
  for (size_t k = 0; k < bonesA.size(); ++k) {
    EXPECT_EQ(bonesA[k].GetName(), bonesB[k].GetName());
    // Parents are stored as indices, so equal values mean the same tree only because both bone
    // lists are in the same order, which the name check on each pair establishes.
    EXPECT_EQ(bonesA[k].GetParentIndex(), bonesB[k].GetParentIndex());
    for (int e = 0; e < 16; ++e)
      EXPECT_NEAR(bonesA[k].GetBindMatrix().m[e / 4][e % 4], bonesB[k].GetBindMatrix().m[e / 4][e % 4], 1e-5f);
  }
  auto animA = std::dynamic_pointer_cast<TSkeletalAnimation>(dae->GetAnimation(str("animation")));
  auto animB = std::dynamic_pointer_cast<TSkeletalAnimation>(q3d->GetAnimation(str("animation")));
  ASSERT_NE(animA, nullptr);
  ASSERT_NE(animB, nullptr);
  EXPECT_NEAR(animA->GetDuration(), animB->GetDuration(), 1e-5f);
  ASSERT_EQ(animA->GetChannels().size(), animB->GetChannels().size());
  for (size_t c = 0; c < animA->GetChannels().size(); ++c) {
    const auto& x = animA->GetChannels()[c];
    const auto& y = animB->GetChannels()[c];
    EXPECT_EQ(x.mBoneId, y.mBoneId);
    ASSERT_EQ(x.mTranslations.size(), y.mTranslations.size());
    // One index runs through all three lists: a key has its translation, scale and rotation at the
    // same position. A single component of each is compared, the y translation being the one the
    // sample animates.
    for (size_t k = 0; k < x.mTranslations.size(); ++k) {
      EXPECT_NEAR(x.mTranslations[k].y, y.mTranslations[k].y, 1e-5f);
      EXPECT_NEAR(x.mScales[k].x, y.mScales[k].x, 1e-5f);
      EXPECT_NEAR(x.mRotations[k].w, y.mRotations[k].w, 1e-5f);
    }
  }
}

}  // namespace

namespace {

// Runs the whole chain from clock to vertices: an animation instance poses the skeleton, the
// skeleton poses the skin, and each vertex is compared with a height worked out from the sample's
// parameters alone.
TEST(DaeGenerated, APosedSkinnedGridFollowsItsBonesKeys) {
  SDaeGridSample sample;
  sample.mCells = 8;
  sample.mBones = 5;
  sample.mKeys = 5;
  sample.mDuration = 2.0f;
  sample.mSkin = sample.mAnimate = true;
  const std::string text = jxDaeGridSample(sample);
  TParsedXml document(text);
  const TDAEModelParser parser(str("models/posed"), document.Root(), str(), text.size());
  ASSERT_TRUE(parser.mSuccess);
  auto model = std::dynamic_pointer_cast<TSkinnedModel>(
      const_cast<TContainerFile::TModelList&>(parser.mModels).GetFront());
  std::shared_ptr<TAnimation> animation = const_cast<TContainerFile::TAnimationList&>(parser.mAnimations).GetFront();
  auto* skin = dynamic_cast<TSkinMesh*>(parser.mControllerSkins.at(str("skin"))[0].mMesh.get());
  ASSERT_NE(model, nullptr);
  ASSERT_NE(skin, nullptr);
  // The pose is applied to a separate skeleton constructed from the model's own, so the model's
  // bones are not the ones being moved.
  TSkeleton skeleton(*model->GetSkeleton());

  // The clock is put under manual control before the instance is created, so the instance starts
  // at 1000 ms. The later step of 500 ms then places it at exactly 0.5 seconds, however slowly the
  // test runs.
  TManualTimeScope clock(1000);
  auto instance = T3dAnimationInstance::Create(animation, nullptr, 1.0f);
  clock.AdvanceMs(500);
  // The order of these three calls matters: the keys set the bones' local state, the bone matrices
  // are computed from that state, and the skin reads the matrices. Posing earlier would use
  // matrices from before the animation.
  skeleton.SetToAnimatedState({instance});
  skeleton.UpdateBoneMatrices();
  skin->Pose(skeleton);

  // The test's own maths: keys play evenly, keys / duration a second, so
  // t = 0.5 is frame 1.25. Each bone then lifts by its keys' mix, and its
  // inverse bind undoes its place along x: a vertex rises by the weighted
  // lifts of its four bones and moves no other way.
  const float frame = 0.5f * sample.mKeys / sample.mDuration;
  // 0.5 * 5 / 2 = 1.25, so k0 is 1 and f is 0.25: three quarters of key 1 and one quarter of key
  // 2. Both lie inside the 5 keys, so looping or clamping at the end plays no part.
  const int k0 = static_cast<int>(frame);
  const float f = frame - k0;
  auto lift = [&](int bone) { return (1 - f) * sample.KeyLift(bone, k0) + f * sample.KeyLift(bone, k0 + 1); };
  const float shares[4] = {0.4f, 0.3f, 0.2f, 0.1f};
  // The base mesh still holds the bind positions after the skin was posed; the posed ones are read
  // from the skin. Comparing the two shows the movement itself.
  TMeshImpl& base = *skin->GetBaseMesh();
  const TVert* posed = skin->GetVerts();
  ASSERT_NE(posed, nullptr);
  float largest = 0.0f;
  for (uint32_t k = 0; k < skin->GetNumVerts(); ++k) {
    const TVec3 bind = base.GetVerts()[k].mPosition;
    const int column = static_cast<int>(bind.x);
    float rise = 0.0f;
    // The shares add up to 1. Four bones lifted by the same amount would raise the vertex by
    // exactly that amount, and the unweighted part of its place is never lost.
    for (int q = 0; q < 4; ++q) rise += shares[q] * lift((sample.FirstBone(column) + q) % sample.mBones);
    EXPECT_NEAR(posed[k].mPosition.x, bind.x, 1e-4f) << k;
    EXPECT_NEAR(posed[k].mPosition.y, bind.y + rise, 1e-4f) << k;
    EXPECT_NEAR(posed[k].mPosition.z, 0.0f, 1e-4f) << k;
    // Kept for the check after the loop. If every predicted rise were near zero, an unposed skin
    // would pass all the comparisons above, so at least one vertex has to move noticeably.
    largest = std::max(largest, rise);
  }
  EXPECT_GT(largest, 0.04f);  // the pose moved the grid, not only kept it
}

}  // namespace
