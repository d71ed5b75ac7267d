// Models read from model files written by the writer and drawn through
// Mesa's OpenGL ES 1.1, headless, the pixels read back: a static model's
// parts where the world matrix puts them, and a skinned model posed halfway
// through an animation of its own file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/model/container_file.h"
#include "core/model/model.h"
#include "core/model/model_fixture.h"
#include "core/model/q3d_file.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"
#include "core/render/effect.h"
#include "host/timesource.h"
#include "q3d_writer.h"
#include "support/gl_test_support.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kBlue;
using jxtest::kRed;
using modeltest::AxisAngle;

class ModelDrawGlTest : public jxtest::GlTest {
 protected:
  void SetUp() override {
    jxtest::GlTest::SetUp();
    TAssetManager::SetInstance(&mManager);
  }
  void TearDown() override {
    mContainers.clear();
    if (!mName.empty()) TFile::AddMemoryFile(str(mName.c_str()), nullptr, 0);
    TAssetManager::SetInstance(nullptr);
    jxtest::GlTest::TearDown();
  }

  // The writer's bytes as an in-memory file of the file layer, loaded as a
  // container.
  std::shared_ptr<TContainerFile> Load(const char* name, const TQ3dWriter& writer) {
    mName = name;
    mBytes = writer.Serialize();
    TFile::AddMemoryFile(str(name), mBytes.data(), static_cast<unsigned long>(mBytes.size()));
    auto container = TContainerFile::Get(str(name), true);
    mContainers.push_back(container);
    return container;
  }

  // A frame with a 2D pass open over a black screen, the 2D effect on a
  // white texture so that vertex colours show as they are.
  TRenderer* Open() {
    TRenderer* r = Renderer();
    EXPECT_TRUE(r->BeginDraw());
    ClearScreen(0, 0, 0, 1);
    EXPECT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->SetTexture(Texture(jxtest::kWhite));
    return r;
  }
  void Close(TRenderer* r) {
    r->End2d();
    r->EndDraw(true);
  }

  TAssetManager mManager;
  std::string mName, mBytes;
  std::vector<std::shared_ptr<TContainerFile>> mContainers;
};

// A square of lit vertices from (x0, y0) to (x1, y1) as a fan, named `name`.
std::shared_ptr<TMeshImpl> ModelDrawSquare(const char* name, float x0, float y0, float x1, float y1, TColor32 c) {
  auto v = std::make_unique<TLitVert[]>(4);
  const TVec3 corners[4] = {TVec3(x0, y0, 0), TVec3(x1, y0, 0), TVec3(x1, y1, 0), TVec3(x0, y1, 0)};
  for (int i = 0; i < 4; ++i) {
    v[i].mPosition = corners[i];
    v[i].mColor = c;
  }
  return std::make_shared<TMeshImpl>(str(name), std::move(v), 4, std::vector<uint16_t>{0, 1, 2, 3},
                                     TRenderer::kTriangleFan);
}

std::shared_ptr<TEffect> ModelDraw3dEffect(float red) {
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->mMaterial.mDiffuse = TColor(red, 0, 0, 1);
  return effect;
}

TEST_F(ModelDrawGlTest, AStaticModelOfALoadedFileDrawsItsPartsUnderTheWorldMatrix) {
  // Elements: two squares, each a part with an effect of its own, and a
  // modelling matrix that drawing leaves to the caller.
  auto red = ModelDrawSquare("Red", 20, 20, 60, 60, TColor32(255, 0, 0, 255));
  auto blue = ModelDrawSquare("Blue", 100, 20, 140, 60, TColor32(0, 0, 255, 255));
  TModel::TMeshDataList parts;
  parts.Add(TModel::TModelMeshData{red, str(), ModelDraw3dEffect(0.25f), true});
  parts.Add(TModel::TModelMeshData{blue, str(), ModelDraw3dEffect(0.75f), true});
  TModelImpl model(str("Pair"), parts, modeltest::Translation(500, 0, 0));
  model.SetLoadState(TAsset::kLoaded);  // as the builders make models
  TQ3dWriter writer;
  writer.AddMesh(*red);
  writer.AddMesh(*blue);
  writer.AddModel(model);

  const std::shared_ptr<TContainerFile> file = Load("models/pair.q3d", writer);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetLoadState(), TAsset::kLoaded);
  const std::shared_ptr<TModel> pair = file->GetModel(str("Pair"));
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->GetMeshDataList().Size(), 2);
  EXPECT_NE(pair->GetMeshDataList().GetFront().mEffect, nullptr);
  EXPECT_NE(pair->GetMeshDataList().GetBack().mEffect, nullptr);

  TRenderer* r = Open();
  const TMat4 world(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 100, 0, 1));
  pair->Draw(pair->GetMeshDataList(), {}, world);
  Close(r);
  struct {
    uint32_t x, y, colour;
  } const kProbes[] = {
      {40, 140, kRed}, {120, 140, kBlue}, {80, 140, kBlack},  // between the parts
      {40, 40, kBlack}, {120, 40, kBlack},                    // where no world matrix would put them
      {300, 140, kBlack},                                     // the modelling matrix is not applied
  };
  for (const auto& p : kProbes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

TEST_F(ModelDrawGlTest, ASkinnedModelPosedHalfwayThroughItsAnimationCoversThePredictedPixels) {
  // A red square of half-width 10 around the origin, every corner following
  // the bone "arm" fully; the bone rests at the origin.
  auto base = ModelDrawSquare("Flag-bind", -10, -10, 10, 10, TColor32(255, 0, 0, 255));
  TSkinMesh::TVertexSkinInfo follow;
  follow.mBones[0] = 0;
  auto flag = std::make_shared<TSkinMesh>(str("Flag"), base, std::vector(4, follow), std::vector<TMat4>{TMat4()},
                                          std::vector<str>{str("arm")});
  auto skeleton =
      std::make_shared<TSkeleton>(str("rig"), std::vector{TBone(str("arm"), str("arm-id"), TBone::kNoParent, TMat4())});
  TModel::TMeshDataList parts;
  parts.Add(TModel::TModelMeshData{flag, str(), nullptr, true});
  TSkinnedModel rig(str("Rig"), skeleton, parts, TMat4());
  // Three keys over one second: still, then 60 right, then 100 right and 40
  // down with a quarter turn.
  TAnimationChannel channel;
  channel.mBoneId = str("arm-id");
  const TQuat still(0, 0, 0, 1), quarter = AxisAngle(TVec3(0, 0, 1), 1.5707963f);
  channel.mRotations = {still, still, quarter};
  channel.mTranslations = {TVec3(0, 0, 0), TVec3(60, 0, 0), TVec3(100, 40, 0)};
  channel.mScales = {TVec3(1, 1, 1), TVec3(1, 1, 1), TVec3(1, 1, 1)};
  TSkeletalAnimation slide(str("Slide"), std::vector{channel}, 1.0f);
  TQ3dWriter writer;
  writer.AddAnimation(slide);
  writer.AddMesh(*flag);
  writer.AddModel(rig);

  const std::shared_ptr<TContainerFile> file = Load("models/rig.q3d", writer);
  ASSERT_NE(file, nullptr);
  const std::shared_ptr<TModel> model = file->GetModel(str("Rig"));
  const std::shared_ptr<TAnimation> animation = file->GetAnimation(str("Slide"));
  ASSERT_NE(model, nullptr);
  ASSERT_NE(animation, nullptr);

  // The test's own maths: three keys over a second make 3 frames a second,
  // so t = 0.5 is frame 1.5, halfway from the second key to the third: at
  // (80, 20) turned by an eighth. The world moves it by (100, 200).
  const float cx = 80 + 100, cy = 20 + 200;
  TManualTimeScope clock(1000);
  auto instance = T3dAnimationInstance::Create(animation, nullptr, 1.0f);
  clock.AdvanceMs(500);  // the instance's own clock started at its making
  TRenderer* r = Open();
  const TMat4 world(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(100, 200, 0, 1));
  model->Draw(model->GetMeshDataList(), {instance}, world);
  Close(r);
  // Turned by an eighth, the square is a diamond reaching 14.1 from its
  // centre along the axes, and 7.07 along the diagonals.
  struct {
    float dx, dy;
    uint32_t colour;
  } const kProbes[] = {
      {0, 0, kRed},    {12, 0, kRed},    {-12, 0, kRed}, {0, 12, kRed}, {0, -12, kRed},
      {9, 9, kBlack},  {-9, -9, kBlack}, {17, 0, kBlack},  // outside the diamond, inside an unturned square
      {-80, -20, kBlack},                                  // the bind pose's place
  };
  for (const auto& p : kProbes)
    EXPECT_EQ(Pixel(static_cast<uint32_t>(cx + p.dx), static_cast<uint32_t>(cy + p.dy)), p.colour)
        << p.dx << ", " << p.dy;
}

}  // namespace
