// A generated skinned, animated document drawn through Mesa's OpenGL ES
// 1.1, headless, posed halfway through a key: the pixels its parameters
// predict are covered, those its bind pose alone would cover are not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/asset.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/model.h"
#include "core/model/skeletal_animation.h"
#include "dae_fixture.h"
#include "dae_grid_sample.h"
#include "host/timesource.h"
#include "support/gl_test_support.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using daetest::TParsedXml;
using jxtest::kBlack;

class DaeDrawGlTest : public jxtest::GlTest {
 protected:
  void SetUp() override {
    jxtest::GlTest::SetUp();
    TAssetManager::SetInstance(&mManager);
  }
  void TearDown() override {
    TAssetManager::SetInstance(nullptr);
    jxtest::GlTest::TearDown();
  }
  TAssetManager mManager;
};

TEST_F(DaeDrawGlTest, APosedGeneratedSkinCoversThePredictedPixels) {
  SDaeGridSample sample;
  sample.mCells = 1;
  sample.mBones = 5;
  sample.mKeys = 5;
  sample.mDuration = 2.0f;
  sample.mSkin = sample.mAnimate = true;
  const std::string text = jxDaeGridSample(sample);
  TParsedXml document(text);
  const TDAEModelParser parser(str("models/drawn"), document.Root(), str(), text.size());
  ASSERT_TRUE(parser.mSuccess);
  std::shared_ptr<TModel> model = const_cast<TContainerFile::TModelList&>(parser.mModels).GetFront();
  std::shared_ptr<TAnimation> animation = const_cast<TContainerFile::TAnimationList&>(parser.mAnimations).GetFront();

  // The test's own maths: t = 0.5 is frame 0.5 * keys / duration = 1.25;
  // column i rises by the weighted lifts of bones FirstBone(i) and the
  // three after it, each lift mixed a quarter of the way to the next key.
  auto lift = [&](int bone) { return 0.75f * sample.KeyLift(bone, 1) + 0.25f * sample.KeyLift(bone, 2); };
  const float shares[4] = {0.4f, 0.3f, 0.2f, 0.1f};
  float rise[2] = {0, 0};
  for (int column = 0; column < 2; ++column)
    for (int q = 0; q < 4; ++q) rise[column] += shares[q] * lift((sample.FirstBone(column) + q) % sample.mBones);
  // The grid's unit square scaled to 200 pixels at (60, 60).
  const float scale = 200, origin = 60;
  const float middleRise = scale * 0.5f * (rise[0] + rise[1]);
  ASSERT_GT(middleRise, 4.0f);  // several pixels: the probes below fall clear of the edges

  TManualTimeScope clock(1000);
  auto instance = T3dAnimationInstance::Create(animation, nullptr, 1.0f);
  clock.AdvanceMs(500);
  TRenderer* r = Renderer();
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->Begin2d());
  r->GetDefault2dEffect()->SetTexture(Texture(jxtest::kWhite));
  const TMat4 world(TVec4(scale, 0, 0, 0), TVec4(0, scale, 0, 0), TVec4(0, 0, 1, 0), TVec4(origin, origin, 0, 1));
  model->Draw(model->GetMeshDataList(), {instance}, world);
  r->End2d();
  r->EndDraw(true);

  const uint32_t x = static_cast<uint32_t>(origin + scale / 2);
  const uint32_t bottom = static_cast<uint32_t>(origin + middleRise);
  const uint32_t top = static_cast<uint32_t>(origin + scale + middleRise);
  const uint32_t covered = Pixel(x, static_cast<uint32_t>(origin + scale / 2));
  EXPECT_NE(covered, kBlack);
  EXPECT_EQ(Pixel(x, bottom - 2), kBlack);  // the bind pose's bottom row, left behind
  EXPECT_EQ(Pixel(x, bottom + 2), covered);
  EXPECT_EQ(Pixel(x, top - 2), covered);    // above the bind pose's top, reached
  EXPECT_EQ(Pixel(x, top + 2), kBlack);
  EXPECT_EQ(Pixel(static_cast<uint32_t>(origin - 5), x), kBlack);
  EXPECT_EQ(Pixel(static_cast<uint32_t>(origin + 5), static_cast<uint32_t>(origin + 100)), covered);
}

}  // namespace
