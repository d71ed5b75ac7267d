// Particle scripts from files and the particles' drawing, on Mesa: the fx/
// folder rule, one indexed draw per texture, quads read back where
// MakeQuad2di puts them, and a picture smaller than its storage drawn
// whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/cv35/lua_particle_system.h"
#include "core/lua/script.h"
#include "core/render/recorder/glrecorder.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;
using namespace CV35;

class ParticleDraw : public TextureFilesTest {
 protected:
  void SetUp() override {
    TextureFilesTest::SetUp();
    mSystem = std::make_unique<TLuaParticleSystem>();
    jxParticleRandom()->Seed(5u);
  }
  void TearDown() override {
    mSystem.reset();
    TextureFilesTest::TearDown();
  }
  void Run(const std::string& lua) { ASSERT_EQ(mSystem->GetScript()->DoLuaString(str(lua.c_str())), 0) << lua; }
  void Frame(const TVec2& origin) {
    TRenderer* r = TRenderer::GetInstance();
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    mSystem->Draw2d(origin);
    r->End2d();
    r->EndDraw(false);
  }
  std::unique_ptr<TLuaParticleSystem> mSystem;
};

TEST_F(ParticleDraw, AScriptInFxNamesItsTexturesFromItsFolder) {
  Add("fx/spark.png", jxtestimg::SolidPng(4, 6, 255, 0, 0));
  Add("fx/smoke.lua",
      "function Init() SetNumParticles(8) SetTexture('spark.png') CreateParticles(2) end\n"
      "function Update(ms) Do('expire', 10) DoAge('iAge') end\n");
  ASSERT_TRUE(mSystem->Init(str("fx/smoke.lua")));
  EXPECT_EQ(mSystem->GetScriptDir(), str("fx/"));
  ASSERT_EQ(mSystem->GetTextureCount(), 1);
  ASSERT_TRUE(mSystem->GetTexture(0)) << "the texture name got fx/ in front";
  EXPECT_EQ(mSystem->GetTextureSize().x, 4.0f);
  EXPECT_EQ(mSystem->GetTextureSize().y, 6.0f);
  EXPECT_EQ(mSystem->GetCount(0), 2);
  mSystem->Update(8);
  mSystem->Update(8);
  EXPECT_EQ(mSystem->GetCount(0), 2);
  mSystem->Update(8);
  EXPECT_EQ(mSystem->GetCount(0), 0) << "expired once older than 10 ms";
  EXPECT_FALSE(mSystem->Init(str("fx/missing.lua")));
  Add("fx/broken.lua", "function (");
  EXPECT_FALSE(mSystem->Init(str("fx/broken.lua")));
}

TEST_F(ParticleDraw, EachTextureIsOneIndexedDrawAndQuadsLandWhereMade) {
  Renderer();
  Add("red.png", jxtestimg::SolidPng(8, 8, 255, 0, 0));
  Add("blue.png", jxtestimg::SolidPng(8, 8, 0, 0, 255));
  Run("SetNumParticles(16) SetTexture('red.png') SetTexture('blue.png', true)"
      "SetBlendMode(kBlendNormal, 0) SetBlendMode(kBlendNormal, 1)"
      "InitFrame(0) InitPosition(Vec3(20, 30, 0)) CreateParticles(1)"
      "InitPosition(Vec3(60, 30, 0)) InitScale(2) CreateParticles(1)"
      "InitFrame(1) InitScale(1) InitPosition(Vec3(100, 30, 0)) CreateParticles(3)"
      "InitPosition(Vec3(24, 30, 0)) CreateParticles(1)");
  TGlRecorder recorder(TGlRecorder::kForward);
  Frame(TVec2(10, 20));
  EXPECT_EQ(recorder.Counts().mDrawCalls, 2u) << "one indexed draw per texture";
  EXPECT_EQ(recorder.Calls(EGlFunc::DrawElements), 2u);
  EXPECT_EQ(recorder.Counts().mVertices, 6u * 6u);
  // Red 8 x 8 centred on (30, 50), less half a unit: x 25.5 .. 33.5.
  EXPECT_EQ(Pixel(27, 47), 0xFF0000FFu);
  EXPECT_EQ(Pixel(24, 50), 0x000000FFu);
  // The doubled one: 16 x 16 centred on (70, 50).
  EXPECT_EQ(Pixel(63, 43), 0xFF0000FFu);
  EXPECT_EQ(Pixel(60, 50), 0x000000FFu);
  // The blue layer draws over the red one where they overlap.
  EXPECT_EQ(Pixel(32, 50), 0x0000FFFFu);
  EXPECT_EQ(Pixel(110, 50), 0x0000FFFFu);
  EXPECT_EQ(TRenderer::GetInstance()->GetDefault2dEffect()->mBlendMode, TEffect::kBlendAlpha);

  // A quarter turn of the up vector lies the quad on its side.
  Run("SetTexture('red.png') SetBlendMode(kBlendNormal) InitFrame(0) InitScale(1)"
      "InitPosition(Vec3(200, 200, 0)) InitUp(Vec3(1, 0, 0)) CreateParticles(1)");
  std::vector<TTransformedLitVert> quad(4);
  mSystem->ForEach(0, [&](TParticle* p) { mSystem->MakeQuad2di(quad.data(), p, TVec2(0, 0)); });
  EXPECT_FLOAT_EQ(quad[0].mPosition.x, 203.5f);
  EXPECT_FLOAT_EQ(quad[0].mPosition.y, 195.5f);
  EXPECT_FLOAT_EQ(quad[3].mPosition.x, 195.5f);
  EXPECT_FLOAT_EQ(quad[3].mPosition.y, 203.5f);
  EXPECT_EQ(quad[1].mUV.x, 1.0f);
  EXPECT_EQ(quad[2].mUV.y, 1.0f);
  EXPECT_FLOAT_EQ(quad[2].mPosition.z, 0.1f);
}

// A picture of 12 x 6 lies in 16 x 8 of storage: the quad's corners are
// the whole picture's, and the renderer maps them into the part of the
// storage it fills. Its quarters, red, green / blue, white, each land on
// their quarter of the quad.
TEST_F(ParticleDraw, APictureFillingPartOfItsStorageIsDrawnWhole) {
  Renderer();
  const uint8_t quarters[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      const uint8_t* c = quarters[(y >= 3 ? 2 : 0) + (x >= 6 ? 1 : 0)];
      rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
  Add("quarters.png", jxtestimg::Png(12, 6, PNG_COLOR_TYPE_RGBA, 8, rgba));
  Run("SetNumParticles(1) SetTexture('quarters.png') SetBlendMode(kBlendNormal)"
      "InitPosition(Vec3(30, 30, 0)) CreateParticles(1)");
  float window[4];
  ASSERT_TRUE(mSystem->GetTexture(0)->GetUV(window, nullptr)) << "the picture fills part of its storage";
  ASSERT_LT(window[2], 1.0f);
  std::vector<TTransformedLitVert> quad(4);
  mSystem->ForEach(0, [&](TParticle* p) { mSystem->MakeQuad2di(quad.data(), p, TVec2(0, 0)); });
  EXPECT_EQ(quad[0].mUV.x, 0.0f);
  EXPECT_EQ(quad[0].mUV.y, 0.0f);
  EXPECT_EQ(quad[3].mUV.x, 1.0f);
  EXPECT_EQ(quad[3].mUV.y, 1.0f);
  // The quad spans x 23.5 .. 35.5 and y 26.5 .. 32.5: the pixels 23 .. 34
  // across and, read back with rows from the top, 27 .. 32 down; the
  // quarters meet between 29 and 30 each way. Each quarter's pixels next
  // to the middle have its colour too: a picture drawn in part, stretched,
  // would show its first quarter there.
  Frame(TVec2(0, 0));
  const struct {
    uint32_t x, y, colour;
  } expected[] = {
      {23, 27, 0xFF0000FFu}, {28, 29, 0xFF0000FFu}, {30, 27, 0x00FF00FFu}, {34, 29, 0x00FF00FFu},
      {23, 30, 0x0000FFFFu}, {28, 32, 0x0000FFFFu}, {30, 30, 0xFFFFFFFFu}, {34, 32, 0xFFFFFFFFu},
      {22, 29, 0x000000FFu}, {35, 29, 0x000000FFu}, {28, 26, 0x000000FFu}, {28, 33, 0x000000FFu},
  };
  for (const auto& e : expected) EXPECT_EQ(Pixel(e.x, e.y), e.colour) << "at " << e.x << ", " << e.y;
}

TEST_F(ParticleDraw, OpaqueModesSwitchTheAlphaTestOffForGood) {
  Renderer();
  Add("red.png", jxtestimg::SolidPng(4, 4, 255, 0, 0));
  Run("SetNumParticles(4) SetTexture('red.png') SetBlendMode(kBlendCopy) InitPosition(Vec3(5, 5, 0)) "
      "CreateParticles(1)");
  TRenderer::GetInstance()->GetDefault2dEffect()->mAlphaTest = 8;
  Frame(TVec2(0, 0));
  EXPECT_EQ(TRenderer::GetInstance()->GetDefault2dEffect()->mAlphaTest, 0);
  EXPECT_EQ(TRenderer::GetInstance()->GetDefault2dEffect()->mBlendMode, TEffect::kBlendAlpha);
  EXPECT_EQ(Pixel(5, 5), 0xFF0000FFu);
}

TEST_F(ParticleDraw, NothingIsDrawnWithoutTexturesOrParticlesOrOutsideAPass) {
  Renderer();
  TGlRecorder recorder(TGlRecorder::kForward);
  Frame(TVec2(0, 0));
  Run("SetNumParticles(4) SetTexture('missing.png')");
  Frame(TVec2(0, 0));
  Run("CreateParticles(2)");
  Frame(TVec2(0, 0));
  mSystem->Draw2d(TVec2(0, 0));
  EXPECT_EQ(recorder.Counts().mDrawCalls, 0u);
}

}  // namespace
