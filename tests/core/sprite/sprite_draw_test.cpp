// Sprite trees drawn through the renderer on Mesa, read back pixel by pixel:
// layer order around the own picture, depth, drawing at a scale and
// visibility.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/services.h"
#include "core/sprite/sprite.h"
#include "support/gl_test_support.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kRed;
using jxtest::kGreen;
using jxtest::kBlue;
using jxtest::kYellow;
using jxtest::GlTest;

// A display that only answers its draw scale.
class TScaleDisplay : public TDisplay {
 public:
  bool SetDisplayMode(const TDisplayMode&) override { return false; }
  TDisplayMode GetDisplayMode() override { return TDisplayMode(); }
  void Redraw() override {}
  float GetSpriteDrawScale() override { return 2.0f; }
};

class SpriteDraw : public GlTest {
 protected:
  // Textures are made through the renderer's GL state.
  void SetUp() override {
    GlTest::SetUp();
    Renderer();
  }
  std::shared_ptr<TSprite> Quad(uint32_t rgba, uint32_t size, float x, float y, int layer) {
    auto texture = TSurfaceTexture::Create(size, size, true, TTexture::kTypePlain, true, true, str());
    // TColor32 words are 0xAARRGGBB; the colours here are 0xRRGGBBAA.
    const std::vector<TColor32> pixels(size_t{size} * size, TColor32((rgba << 24) | (rgba >> 8)));
    texture->GetTextureData()->FillSurface(size, size, pixels.data());
    mTextures.push_back(texture);
    auto sprite = TSprite::Create(layer, texture);
    sprite->mDrawSpec = TDrawSpec(TVec2(x, y), 1, 1, 0);
    return sprite;
  }
  // Clears to black, runs `draw` inside a 2D pass and answers the pixels at
  // (x, 100) for each x.
  template <class F>
  std::vector<uint32_t> Frame(F draw, std::initializer_list<uint32_t> xs) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    EXPECT_TRUE(r->BeginDraw());
    EXPECT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    draw();
    r->End2d();
    r->EndDraw(false);
    std::vector<uint32_t> out;
    for (uint32_t x : xs) out.push_back(Pixel(x, 100));
    return out;
  }
};

TEST_F(SpriteDraw, ChildrenDrawInLayerOrderAroundTheOwnPicture) {
  // Own picture 80 .. 120; children added as layers 2, -3, 0, each 10 px
  // further right: -3 at 70 .. 110, 0 at 90 .. 130, 2 at 100 .. 140.
  auto parent = Quad(kRed, 40, 100, 100, 0);
  parent->AddChild(Quad(kBlue, 40, 20, 0, 2));
  parent->AddChild(Quad(kGreen, 40, -10, 0, -3));
  parent->AddChild(Quad(kYellow, 40, 10, 0, 0));
  // Each probe sees the topmost of the quads over it.
  EXPECT_EQ(Frame([&] { parent->Draw(TDrawSpec(), -1); }, {75, 85, 95, 105, 135, 145}),
            (std::vector<uint32_t>{kGreen, kRed, kYellow, kBlue, kBlue, kBlack}));
  EXPECT_EQ(Frame([&] { parent->Draw(TDrawSpec(), 0); }, {75, 85, 95, 105, 125}),
            (std::vector<uint32_t>{kBlack, kRed, kRed, kRed, kBlack}))
      << "depth 0 draws only the own picture";
  // The parent's spec moves the whole tree.
  EXPECT_EQ(Frame([&] { parent->Draw(TDrawSpec(TVec2(100, 0), 1, 1, 0), -1); }, {85, 175, 185, 195, 205}),
            (std::vector<uint32_t>{kBlack, kGreen, kRed, kYellow, kBlue}));
}

TEST_F(SpriteDraw, DrawAtAScaleEnlargesPicturesAboutTheirPositions) {
  // Own 20 x 20 at 100, child 10 x 10 at 150: scaled twice, 80 .. 120 and
  // 140 .. 160, the child still at 150 (not at 200).
  auto parent = Quad(kRed, 20, 100, 100, 0);
  parent->AddChild(Quad(kBlue, 10, 50, 0, 1));
  const std::initializer_list<uint32_t> probes = {85, 115, 125, 142, 158, 165, 200};
  const std::vector<uint32_t> scaled = {kRed, kRed, kBlack, kBlue, kBlue, kBlack, kBlack};
  EXPECT_EQ(Frame([&] { parent->Draw(2.0f, TDrawSpec(), -1); }, probes), scaled);
  EXPECT_EQ(Frame([&] { parent->Draw(TDrawSpec(), -1); }, probes),
            (std::vector<uint32_t>{kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}));

  TScaleDisplay display;
  TEngineServices::Get().mDisplay.Lend(&display);
  EXPECT_EQ(Frame([&] { parent->DrawDevice(TDrawSpec(), -1); }, probes), scaled)
      << "the device draw scale of the display";
  TEngineServices::Get().mDisplay.Forget(&display);
  EXPECT_EQ(Frame([&] { parent->DrawDevice(TDrawSpec(), -1); }, {85, 105, 150}),
            (std::vector<uint32_t>{kBlack, kRed, kBlue}))
      << "no display: scale 1";
}

TEST_F(SpriteDraw, AnInvisibleSpriteDrawsNothingOfItsSubtree) {
  auto root = TSprite::Create(0, nullptr);  // a group node: no picture of its own
  auto hidden = Quad(kRed, 20, 100, 100, 0);
  hidden->AddChild(Quad(kBlue, 20, 40, 0, 1));
  root->AddChild(hidden);
  root->AddChild(Quad(kGreen, 20, 200, 100, 0));
  hidden->SetVisible(false);
  EXPECT_EQ(Frame([&] { root->Draw(TDrawSpec(), -1); }, {100, 140, 200}),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen}));
  hidden->SetVisible(true);
  EXPECT_EQ(Frame([&] { root->Draw(TDrawSpec(), -1); }, {100, 140, 200}),
            (std::vector<uint32_t>{kRed, kBlue, kGreen}));
  root->SetVisible(false);
  EXPECT_EQ(Frame([&] { root->Draw(TDrawSpec(), -1); }, {100, 140, 200}),
            (std::vector<uint32_t>{kBlack, kBlack, kBlack}));
}

}  // namespace
