// Animated textures whose frames are images of a tile atlas: the frame
// textures are the atlas's tile textures, there is no backing image, and the
// frames draw on Mesa with their registration points, also when an animated
// sprite plays them. The atlas has two one-cell images, each on a page of its
// own colour; the pages are textures of the test's own, registered under
// the page names.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/anim/animated_texture.h"
#include "core/render/renderer.h"
#include "core/sprite/animated_sprite.h"
#include "core/texture/tileatlas.h"
#include "host/timesource.h"
#include "support/texture_files_fixture.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kRed;
using jxtest::kGreen;

void AppendI16(std::string& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void AppendU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Name(std::string& s, const std::string& n) {
  std::string b = n;
  b.resize(64, '\0');
  s += b;
}

// A coordinate file of two 20 x 16 images in one cell each: image i is tile
// i, at (0, 0) of page i.
std::string TwoImageCoords() {
  std::string s;
  AppendI16(s, 2);  // images
  AppendI16(s, 1);  // rows
  AppendI16(s, 1);  // columns
  Name(s, "tile0.png");
  Name(s, "tile1.png");
  AppendU32(s, 0);
  AppendU32(s, 1);
  AppendI16(s, 2);  // pages
  for (int k = 0; k < 2; ++k) AppendI16(s, 512);  // not read
  for (int k = 0; k < 2; ++k) AppendI16(s, 512);  // sizes
  Name(s, "pagea.png");
  Name(s, "pageb.png");
  AppendU32(s, 2);  // tiles
  for (int page = 0; page < 2; ++page) {
    AppendU32(s, 0);
    for (int v : {0, 0, 20, 16}) AppendI16(s, v);  // position, whole image
    AppendI16(s, 0);
    AppendI16(s, 0);
    for (int v : {0, 0, 20, 16, page}) AppendI16(s, v);  // offset, size, page
    AppendI16(s, 0);
  }
  s += std::string(64, '\0');
  return s;
}

class AnimatedTextureTiles : public TextureFilesTest {
 protected:
  void SetUp() override {
    TextureFilesTest::SetUp();
    jxTestWriteFile("assets/tiles.tal/coords.tal", TwoImageCoords());
    jxTestWriteFile("assets/tiles.tal/pagea.png", "page");
    jxTestWriteFile("assets/tiles.tal/pageb.png", "page");
    for (auto [name, rgba] : {std::pair{"tiles.tal/pagea.png", kRed}, std::pair{"tiles.tal/pageb.png", kGreen}}) {
      auto page = jxtest::TTestTexture::Make(512, 512, rgba, "page");
      mManager.AddAsset(str(name), page, false);
      mPages.push_back(page);
    }
    Add("tiled.xml", "<seq><img name=\"unused.png\"/><framelist>"
                     "<frame name=\"tile0.png\" x=\"0\" y=\"0\" w=\"20\" h=\"16\" regx=\"10\" regy=\"8\"/>"
                     "<frame name=\"tile1.png\" x=\"0\" y=\"0\" w=\"20\" h=\"16\" regx=\"0\" regy=\"0\"/>"
                     "</framelist></seq>");
    mAtlas = TTileAtlas::Get(str("tiles.tal"), true);
    ASSERT_NE(mAtlas, nullptr);
  }
  void TearDown() override {
    mAtlas.reset();
    mPages.clear();
    TextureFilesTest::TearDown();
  }
  template <class F>
  void Frame(F draw) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    draw();
    r->End2d();
    r->EndDraw(false);
  }

  std::shared_ptr<TTileAtlas> mAtlas;
  std::vector<std::shared_ptr<TTexture>> mPages;
};

TEST_F(AnimatedTextureTiles, FramesAreTheAtlasTilesDrawnAtTheirRegistrationPoints) {
  const auto t = TAnimatedTexture::Get(str("tiled"), true);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(t->GetData().mBacking, nullptr);
  EXPECT_TRUE(t->HasAlpha());
  ASSERT_EQ(t->GetData().mFrameTextures.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto& frame = t->GetData().mFrameTextures[static_cast<size_t>(i)];
    ASSERT_NE(frame, nullptr) << i;
    EXPECT_TRUE(frame->IsKindOf(TTileTexture::ClassId())) << i;
    EXPECT_EQ(frame, TTileTextureDescriptor::Get(str::getFormatted("tile%d", i), false)->GetOrCreateTileTexture());
  }
  EXPECT_EQ(t->GetWidth(), 20u);

  // Frame 0: the 20 x 16 picture from (90, 92) to (110, 108).
  Frame([&] { t->DrawSprite(100, 100, 1, 1, 0, 0); });
  EXPECT_EQ(Pixel(91, 93), kRed);
  EXPECT_EQ(Pixel(109, 107), kRed);
  EXPECT_EQ(Pixel(89, 100), kBlack);
  EXPECT_EQ(Pixel(111, 100), kBlack);
  EXPECT_EQ(Pixel(100, 109), kBlack);
  // Frame 1 from the other page, its registration point at its corner.
  t->SetCurrentFrame(1);
  Frame([&] { t->DrawSprite(100, 100, 1, 1, 0, 0); });
  EXPECT_EQ(Pixel(101, 101), kGreen);
  EXPECT_EQ(Pixel(119, 115), kGreen);
  EXPECT_EQ(Pixel(99, 101), kBlack);
}

TEST_F(AnimatedTextureTiles, AnAnimatedSpritePlaysTheTiles) {
  TManualTimeScope clock(0);
  auto sprite = TAnimatedSprite::Create(0);
  sprite->SetTexture(TAnimatedTexture::Get(str("tiled"), true));
  sprite->mDrawSpec = TDrawSpec(TVec2(100, 100), 1, 1, 0);
  sprite->Play(str("main"));
  ASSERT_NE(sprite->GetData().mInstance, nullptr);
  const struct {
    uint32_t ms, rgba;
  } steps[] = {{0, kRed}, {49, kRed}, {50, kGreen}, {200, kGreen}};
  for (const auto& step : steps) {
    clock.SetMs(step.ms);
    Frame([&] { sprite->Draw(TDrawSpec(), -1); });
    EXPECT_EQ(Pixel(101, 101), step.rgba) << step.ms << " ms";
  }
}

}  // namespace
