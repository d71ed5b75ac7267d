// Loading texture names with options into storage, with the decoders
// replaced by ones that make pixel buffers of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "core/texture/surfacetexture.h"
#include "support/scratch.h"
#include "support/image_encoders.h"
#include "support/gl_test_support.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;

// 3 x 2 images (2048 x 512 when the file name says "big"): a mask's red
// channel is 0x40, an image is opaque blue.
bool FakeDecode(const char* path, TImagePixels& out) {
  const bool big = std::strstr(path, "big") != nullptr;
  const uint32_t width = big ? 2048 : 3, height = big ? 512 : 2;
  const bool mask = std::strstr(path, "mask") != nullptr;
  if (!out.Allocate(width, height, 4)) return false;
  out.mWidth = out.mStorageWidth = width;
  out.mHeight = out.mStorageHeight = height;
  out.mBytesPerPixel = 4;
  for (size_t i = 0; i < size_t{width} * height; ++i) out.Words()[i] = TColor32(mask ? 0xFF404040u : 0xFF0000FFu);
  out.mHasAlpha = false;
  return true;
}

class TextureLoad : public TextureFilesTest {
 protected:
  void SetUp() override {
    TextureFilesTest::SetUp();
    for (const char* f : {"assets/pic.png", "assets/mask.png", "assets/slowmask.png", "assets/big.png"})
      jxTestWriteFile(f, "x");
    TFile::ScanForResources();
    TTextureDecoders& d = TTextureDecoders::Get();
    mSaved = d;
    d.mPng = &FakeDecode;
  }
  void TearDown() override {
    TTextureDecoders::Get() = mSaved;
    TPlatform::SetConfig(str("autoslow"), str("0"));
    TextureFilesTest::TearDown();
  }
  uint32_t Word(const std::shared_ptr<TSurfaceTexture>& t, uint32_t x, uint32_t y) {
    TColor32* px = nullptr;
    uint32_t pitch = 0;
    if (!t->Lock(&px, &pitch, TTexture::kLockReadOnly)) return 0xDEADu;
    const uint32_t v = px[y * pitch + x].mColor;
    t->Unlock();
    return v;
  }
  TTextureDecoders mSaved;
};

TEST_F(TextureLoad, AMergedTextureKeepsItsMaskWhenPurged) {
  auto t = TSurfaceTexture::GetMerged(str("pic"), str("mask"), true);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetWidth(), 3u);
  EXPECT_TRUE(t->HasAlpha());
  EXPECT_EQ(Word(t, 2, 1), 0x400000FFu);
  t->Purge();
  EXPECT_EQ(t->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(t->GetWidth(), 3u);  // loads again
  EXPECT_EQ(Word(t, 2, 1), 0x400000FFu);
}

TEST_F(TextureLoad, OptionsAreFoundAnywhereInTheOptionsText) {
  auto t = TSurfaceTexture::Get(str("pic?mask=slowmask.png,alpha"), true);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->IsSlow()) << "\"slow\" inside the mask's name counts";
  EXPECT_TRUE(t->HasAlpha());
  EXPECT_EQ(Word(t, 0, 0), 0x400000FFu);
  auto opaque = TSurfaceTexture::Get(str("pic?noalpha"), true);
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->HasAlpha());
  EXPECT_TRUE(TSurfaceTexture::Get(str("pic?norotate"), true)->IsNoRotate());
}

TEST_F(TextureLoad, AnImageAboveTheLimitNeedsSlowOrAutoslow) {
  TTexture::mMaxTextureSize = 1024;
  EXPECT_FALSE(TSurfaceTexture::Get(str("big"), true));
  auto slow = TSurfaceTexture::Get(str("big?slow"), true);
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->IsSlow());
  EXPECT_EQ(slow->GetWidth(), 2048u);
  TPlatform::SetConfig(str("autoslow"), str("1"));
  auto autoslow = TSurfaceTexture::Get(str("big?x"), true);
  ASSERT_TRUE(autoslow);
  EXPECT_TRUE(autoslow->IsSlow());
}

TEST_F(TextureLoad, AFormatWithoutADecoderFails) {
  TTextureDecoders::Get().mPng = nullptr;
  EXPECT_FALSE(TSurfaceTexture::Get(str("pic"), true));
}

}  // namespace

// The real decoders behind the same lookup: a PNG written by libpng and a
// JPEG with a ".mask.png" beside it.
TEST_F(TextureLoad, RealFilesThroughTheDecoders) {
  TTextureDecoders::Get() = TTextureDecoders();
  // 2 x 1 RGBA: opaque red, half-transparent green.
  jxTestWriteFile("assets/real.png", jxtestimg::Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 255, 0, 255, 0, 128}));
  jxTestWriteFile("assets/photo.jpg", jxtestimg::Jpeg(8, 8, 1, std::vector<uint8_t>(64, 200), 100));
  jxTestWriteFile("assets/photo.mask.png", jxtestimg::Png(8, 8, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(64, 77)));
  TFile::ScanForResources();
  auto png = TSurfaceTexture::Get(str("real"), true);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->GetWidth(), 2u);
  EXPECT_TRUE(png->HasAlpha());
  EXPECT_EQ(Word(png, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Word(png, 1, 0), 0x8000FF00u);
  auto photo = TSurfaceTexture::Get(str("photo"), true);
  ASSERT_TRUE(photo);
  EXPECT_TRUE(photo->HasAlpha()) << "the mask beside a JPEG gives it alpha";
  const uint32_t w = Word(photo, 3, 3);
  EXPECT_EQ(w >> 24, 77u);
  EXPECT_NEAR(static_cast<int>((w >> 16) & 0xFF), 200, 2);
}

// WebP and PVR files reach textures as words too.
TEST_F(TextureLoad, WebpAndPvrFilesLoad) {
  TTextureDecoders::Get() = TTextureDecoders();
  jxTestWriteFile("assets/leaf.wbp", jxtestimg::Webp(2, 1, true, true, {255, 0, 0, 255, 0, 0, 255, 64}));
  // Two RGBA pixels and a 1 x 1 second level.
  const std::string pixels("\x01\x02\x03\x04\xFF\x80\x00\xFE", 8);
  jxTestWriteFile("assets/gem.pvr", jxtestimg::Pvr(2, 1, 18, pixels + pixels.substr(0, 4)));
  TFile::ScanForResources();
  auto leaf = TSurfaceTexture::Get(str("leaf"), true);
  ASSERT_TRUE(leaf);
  EXPECT_EQ(Word(leaf, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Word(leaf, 1, 0), 0x400000FFu);
  auto gem = TSurfaceTexture::Get(str("gem"), true);
  ASSERT_TRUE(gem);
  EXPECT_EQ(gem->GetWidth(), 2u);
  EXPECT_EQ(Word(gem, 0, 0), 0x04010203u);
  EXPECT_EQ(Word(gem, 1, 0), 0xFEFF8000u);
}

// A texture saved as PNG and as JPEG reads back through the decoders.
TEST_F(TextureLoad, SaveRoundTrip) {
  TTextureDecoders::Get() = TTextureDecoders();
  jxTestWriteFile("assets/real.png", jxtestimg::Png(2, 2, PNG_COLOR_TYPE_RGBA, 8,
                                                     {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 9, 9, 0}));
  TFile::ScanForResources();
  auto t = TSurfaceTexture::Get(str("real"), true);
  ASSERT_TRUE(t);
  mkdir((mRoot + "/user").c_str(), 0700);
  TFile::SetUserDataDirs((mRoot + "/user").c_str(), "", "", "");
  EXPECT_FALSE(t->Save(str("user:copy.bmp"), 1.0f));
  {
    // The extension is matched as written: capitals are another extension.
    TDbgCapture log;
    for (const char* name : {"user:shot.PNG", "user:shot.JPG", "user:shot.Png"}) {
      EXPECT_FALSE(t->Save(str(name), 1.0f)) << name;
      EXPECT_FALSE(TFile::Exists(name)) << name;
    }
    EXPECT_EQ(log.Count("TSurfaceTexture::Save only supports .jpg and .png files"), 3u);
  }
  ASSERT_TRUE(t->Save(str("user:saved.png"), 1.0f));
  TImagePixels back;
  ASSERT_TRUE(EzPngLoadImage("user:saved.png", back));
  ASSERT_EQ(back.mWidth, 2u);
  EXPECT_EQ(back.Words()[1].mColor, 0x8000FF00u);
  EXPECT_EQ(back.Words()[2].mColor, 0xFF0000FFu);
  ASSERT_TRUE(t->Save(str("user:saved.jpg"), 0.95f));
  TImagePixels jpeg;
  ASSERT_TRUE(EzJpegLoadImage("user:saved.jpg", jpeg));
  EXPECT_EQ(jpeg.mWidth, 2u);
  TFile::SetUserDataDirs("", "", "", "");
}

// A texture asked for by name reads each of its files once: the name is
// resolved when it is asked for, and loading (again after a purge) opens
// only the image and its mask.
TEST_F(TextureLoad, ASurfaceLoadedByNameOpensEachOfItsFilesOnce) {
  TTextureDecoders::Get() = TTextureDecoders();
  jxTestWriteFile("assets/real.png", jxtestimg::Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 255, 0, 255, 0, 128}));
  jxTestWriteFile("assets/tint.png", jxtestimg::Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 20}));
  jxTestWriteFile("assets/photo.jpg", jxtestimg::Jpeg(8, 8, 1, std::vector<uint8_t>(64, 200), 100));
  jxTestWriteFile("assets/photo.mask.png", jxtestimg::Png(8, 8, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(64, 77)));
  jxTestWriteFile("assets/leaf.wbp", jxtestimg::Webp(2, 1, true, true, {255, 0, 0, 255, 0, 0, 255, 64}));
  jxTestWriteFile("assets/gem.pvr", jxtestimg::Pvr(2, 1, 18, std::string("\x01\x02\x03\x04\xFF\x80\x00\xFE", 8)));
  TFile::ScanForResources();
  const struct {
    const char* name;
    uint64_t files;  // the image, and its mask when it has one
  } cases[] = {{"real", 1}, {"real?mask=tint", 2}, {"photo", 2}, {"leaf", 1}, {"gem", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t before = TFile::GetOpenCount();
    auto t = TSurfaceTexture::Get(str(c.name), true);
    ASSERT_TRUE(t);
    EXPECT_EQ(TFile::GetOpenCount() - before, c.files);
    t->Purge();
    before = TFile::GetOpenCount();
    EXPECT_NE(t->GetWidth(), 0u);  // loads again
    EXPECT_EQ(TFile::GetOpenCount() - before, c.files);
  }
}

// The decoder is the one of the file's extension: a folder whose name looks
// like another format does not decide it.
TEST_F(TextureLoad, TheFileExtensionChoosesTheDecoder) {
  TTextureDecoders::Get() = TTextureDecoders();
  jxTestWriteFile("assets/old.pvr/pic.png", jxtestimg::Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {9, 8, 7, 255, 1, 2, 3, 4}));
  jxTestWriteFile("assets/set.jpg/leaf.wbp", jxtestimg::Webp(2, 1, true, true, {255, 0, 0, 255, 0, 0, 255, 64}));
  TFile::ScanForResources();
  auto png = TSurfaceTexture::Get(str("old.pvr/pic"), true);
  ASSERT_TRUE(png);
  EXPECT_EQ(Word(png, 1, 0), 0x04010203u);
  auto webp = TSurfaceTexture::Get(str("set.jpg/leaf"), true);
  ASSERT_TRUE(webp);
  EXPECT_EQ(Word(webp, 1, 0), 0x400000FFu);
}

// Pictures one pixel wider than the GL's own limit (Mesa's, asked from the
// context): without "slow" the load fails with one line saying so; with
// "slow", "simple" or "autoslow" each becomes a main-memory texture of its
// exact size, whatever the decoder.
TEST_F(TextureLoad, PicturesWiderThanTheGlLimitNeedSlowAndLoadAtTheirExactSize) {
  TTextureDecoders::Get() = TTextureDecoders();
  TTexture::mMaxTextureSize = -1;
  const int32_t limit = TTexture::GetMaxTextureSize();
  ASSERT_GT(limit, 0);
  ASSERT_LT(limit, 65500) << "a JPEG is at most 65500 wide";
  const uint32_t width = static_cast<uint32_t>(limit) + 1;
  // 565 words: red, then white at the last column.
  std::string pvr565;
  for (uint32_t x = 0; x < width; ++x) pvr565 += jxtestimg::Le16({static_cast<uint16_t>(x + 1 < width ? 0xF800 : 0xFFFF)});
  jxTestWriteFile("assets/widepvr.pvr", jxtestimg::Pvr(width, 1, 19, pvr565));
  std::vector<uint8_t> rgb;
  for (uint32_t x = 0; x < width; ++x) rgb.insert(rgb.end(), {static_cast<uint8_t>(x + 1 < width ? 0 : 255), 0, 255});
  jxTestWriteFile("assets/widepng.png", jxtestimg::Png(width, 1, PNG_COLOR_TYPE_RGB, 8, rgb));
  jxTestWriteFile("assets/widejpg.jpg", jxtestimg::Jpeg(width, 1, 1, std::vector<uint8_t>(width, 90), 100));
  TFile::ScanForResources();
  const struct {
    const char* base;
    const char* file;
    uint32_t last;  // the last pixel's word (within 2 a channel)
  } cases[] = {{"widepvr", "widepvr.pvr", 0xFFFFFFFFu},
               {"widepng", "widepng.png", 0xFFFF00FFu},
               {"widejpg", "widejpg.jpg", 0xFF5A5A5Au}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const std::string base = c.base;
    {
      TDbgCapture log;
      TPlatform::SetConfig(str("autoslow"), str("0"));
      EXPECT_FALSE(TSurfaceTexture::Get(str(base.c_str()), true));
      EXPECT_EQ(log.Count("larger than TTexture::GetMaxTextureSize() (" + std::to_string(limit) +
                          ") must be declared as 'slow'"),
                1u);
      EXPECT_EQ(log.Count(c.file), 1u);
    }
    for (const std::string& name : {base + "?slow", base + "?simple", base + "?auto"}) {
      SCOPED_TRACE(name);
      TPlatform::SetConfig(str("autoslow"), str(name.ends_with("?auto") ? "1" : "0"));
      TDbgCapture log;
      auto t = TSurfaceTexture::Get(str(name.c_str()), true);
      ASSERT_TRUE(t);
      EXPECT_TRUE(log.Lines().empty());
      EXPECT_TRUE(t->IsSlow());
      EXPECT_EQ(t->GetWidth(), width);
      EXPECT_EQ(t->GetHeight(), 1u);
      TColor32* px = nullptr;
      uint32_t pitch = 0;
      ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadOnly));
      EXPECT_EQ(pitch, width) << "slow storage is not padded";
      for (int s = 0; s < 32; s += 8)
        EXPECT_NEAR(static_cast<int>((px[width - 1].mColor >> s) & 0xFF), static_cast<int>((c.last >> s) & 0xFF), 2);
      t->Unlock();
    }
  }
}

// A texture that reloads between two sprites of one frame is sampled as the
// effect asks (nearest here): reloading makes new storage, whose sampling
// parameters are the loader's, not the effect's, so the effect's state is
// committed again although nothing else changed. Purged once, the storage
// is a new object; purged twice before the next sprite, it is usually made
// where the storage last committed lived.
TEST_F(TextureLoad, ATextureReloadedBetweenTwoSpritesIsSampledAsTheEffectAsks) {
  constexpr uint32_t kBlue = 0x0000FFFFu;  // the fake decoder's colour, as read back
  // Every pixel of a 3 x 2 texture drawn ten times enlarged at (x, 100):
  // linear filtering would blend its edges with the storage's padding.
  auto allBlue = [&](uint32_t x) {
    for (uint32_t y = 100; y < 120; ++y)
      for (uint32_t dx = 0; dx < 30; ++dx)
        if (Pixel(x + dx, y) != kBlue) return false;
    return true;
  };
  for (int purges : {1, 2}) {
    SCOPED_TRACE(purges);
    auto t = TSurfaceTexture::Get(str("pic"), true);
    ASSERT_TRUE(t);
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    t->DrawSprite(TDrawSpec(TVec2(100, 100), 1, 10, 0x8));
    for (int i = 0; i < purges; ++i) t->Purge();
    t->DrawSprite(TDrawSpec(TVec2(200, 100), 1, 10, 0x8));
    r->End2d();
    r->EndDraw(false);
    EXPECT_TRUE(allBlue(100));
    EXPECT_TRUE(allBlue(200));
  }
}
