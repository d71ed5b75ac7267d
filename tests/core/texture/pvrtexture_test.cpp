// PVR and WebP files made into textures over Mesa's OpenGL ES 1.1: PVR
// levels go to GL in the file's own format, PVRTC is decoded where GL has no
// PVRTC, GL errors fail the load, and WebP keeps 8 bits per channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/recorder/glrecorder.h"
#include "core/texture/pvrtexture.h"
#include "core/texture/surfacetexture.h"
#include "core/texture/texturedata.h"
#include "support/scratch.h"
#include "support/image_encoders.h"
#include "support/gl_test_support.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;

using jxtestimg::Le16;
using jxtestimg::PvrtcBlock;

// Colour A opaque red, colour B opaque blue; modulation 0 shows A.
constexpr uint32_t kRedAndBlue = 0x801F0000u | 0xFC00u;

// What the GL calls of one load looked like, taken by a table that passes
// every call on to Mesa except where a test makes it answer otherwise.
struct TUpload {
  GLint level;
  GLsizei width, height;
  GLenum format, type;  // type 0 for compressed levels
  GLsizei size;         // compressed levels only
};
struct TFakeGl {
  static inline std::vector<TUpload> sUploads;
  static inline const char* sExtensions = nullptr;  // null: Mesa's own
  static inline int sErrorOnUpload = -1;             // the upload whose glGetError reports GL_OUT_OF_MEMORY
  static inline int sUploadsChecked = 0;
  static inline int sDeletes = 0;
  static inline bool sUploaded = false;

  static const GLubyte* GL_APIENTRY GetString(GLenum name) {
    if (name == GL_EXTENSIONS && sExtensions) return reinterpret_cast<const GLubyte*>(sExtensions);
    return TGl::Real().GetString(name);
  }
  static void GL_APIENTRY TexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                                     GLenum format, GLenum type, const void* pixels) {
    sUploads.push_back({level, w, h, format, type, 0});
    sUploaded = true;
    TGl::Real().TexImage2D(target, level, internal, w, h, border, format, type, pixels);
  }
  static void GL_APIENTRY CompressedTexImage2D(GLenum, GLint level, GLenum format, GLsizei w, GLsizei h, GLint,
                                               GLsizei size, const void*) {
    sUploads.push_back({level, w, h, format, 0, size});  // Mesa has no PVRTC: recorded only
    sUploaded = true;
  }
  static GLenum GL_APIENTRY GetError() {
    const GLenum real = TGl::Real().GetError();
    if (!sUploaded) return real;
    sUploaded = false;
    return sUploadsChecked++ == sErrorOnUpload ? GL_OUT_OF_MEMORY : real;
  }
  static void GL_APIENTRY DeleteTextures(GLsizei n, const GLuint* names) {
    ++sDeletes;
    TGl::Real().DeleteTextures(n, names);
  }

  TFakeGl() {
    sUploads.clear();
    sExtensions = nullptr;
    sErrorOnUpload = -1;
    sUploadsChecked = sDeletes = 0;
    sUploaded = false;
    mTable = TGl::Real();
    mTable.GetString = &GetString;
    mTable.TexImage2D = &TexImage2D;
    mTable.CompressedTexImage2D = &CompressedTexImage2D;
    mTable.GetError = &GetError;
    mTable.DeleteTextures = &DeleteTextures;
    mPrevious = TGl::Install(&mTable);
  }
  ~TFakeGl() { TGl::Install(mPrevious); }
  TGlApi mTable;
  const TGlApi* mPrevious;
};

class PvrTexture : public TextureFilesTest {
 protected:
  // Draws the texture 10 times enlarged at (100, 100) with nearest filtering
  // and answers the centres of its first four texels in reading order, as
  // 0xRRGGBBAA, over a black screen.
  std::vector<uint32_t> DrawTexels(const std::shared_ptr<TSurfaceTexture>& t) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    EXPECT_TRUE(r->BeginDraw());
    EXPECT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    t->DrawSprite(TDrawSpec(TVec2(100, 100), 1, 10, 0x8));
    r->End2d();
    r->EndDraw(false);
    return {Pixel(105, 105), Pixel(115, 105), Pixel(105, 115), Pixel(115, 115)};
  }
};

// 2 x 2 pictures with a 1 x 1 second level, in every uncompressed format:
// each keeps its own GL storage and draws its four colours.
TEST_F(PvrTexture, EachFormatIsStoredAsItIsAndDrawsItsColours) {
  constexpr uint32_t R = 0xFF0000FFu, G = 0x00FF00FFu, B = 0x0000FFFFu, W = 0xFFFFFFFFu, K = 0x000000FFu;
  struct {
    const char* name;
    uint32_t code;
    std::string level0, level1;
    GLenum format, type;
    int32_t pixelFormat;
    std::vector<uint32_t> drawn;
  } const kCases[] = {
      {"lum", 7, std::string("\x00\xFF\x40\xFF", 4), std::string("\x10", 1), GL_LUMINANCE, GL_UNSIGNED_BYTE,
       TGLESTextureData::kFormatLuminance, {K, W, 0x404040FFu, W}},
      {"rgba4444", 16, Le16({0xF00F, 0x0F0F, 0x00FF, 0xFFFF}), Le16({0xF00F}), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
       TGLESTextureData::kFormat4444, {R, G, B, W}},
      {"rgba5551", 17, Le16({0xF801, 0x07C1, 0x003F, 0xFFFF}), Le16({0xF801}), GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1,
       TGLESTextureData::kFormat5551, {R, G, B, W}},
      {"rgba8888", 18, std::string("\xFF\0\0\xFF\0\xFF\0\xFF\0\0\xFF\xFF\xFF\xFF\xFF\xFF", 16),
       std::string("\xFF\0\0\xFF", 4), GL_RGBA, GL_UNSIGNED_BYTE, TGLESTextureData::kFormat8888, {R, G, B, W}},
      {"rgb565", 19, Le16({0xF800, 0x07E0, 0x001F, 0xFFFF}), Le16({0xF800}), GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
       TGLESTextureData::kFormat565, {R, G, B, W}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Add(std::string(c.name) + ".pvr", jxtestimg::Pvr(2, 2, c.code, c.level0 + c.level1));
    TFakeGl gl;
    auto t = TSurfaceTexture::Get(str(c.name), true);
    ASSERT_TRUE(t);
    ASSERT_EQ(TFakeGl::sUploads.size(), 2u);
    for (GLint level = 0; level < 2; ++level) {
      const TUpload& u = TFakeGl::sUploads[static_cast<size_t>(level)];
      EXPECT_EQ(u.level, level);
      EXPECT_EQ(u.width, 2 >> level);
      EXPECT_EQ(u.format, c.format);
      EXPECT_EQ(u.type, c.type);
    }
    TGLESTextureData* data = t->GetTextureData();
    EXPECT_EQ(data->GetGlFormat(), c.format);
    EXPECT_EQ(data->GetGlType(), c.type);
    EXPECT_EQ(data->GetPixelFormat(), c.pixelFormat);
    EXPECT_FALSE(data->IsSlow());
    EXPECT_EQ(DrawTexels(t), c.drawn);
  }
}

// A picture smaller than its storage (the size trailer) draws only its own
// texels: the texture coordinates are scaled to it.
TEST_F(PvrTexture, ATrailerScalesTheTextureCoordinatesToThePicture) {
  // 4 x 4 storage, picture 2 x 2 in its top-left corner: red, green / blue, white.
  std::string level0;
  const uint16_t rows[4][4] = {{0xF00F, 0x0F0F, 0, 0}, {0x00FF, 0xFFFF, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (const auto& row : rows) level0 += Le16({row[0], row[1], row[2], row[3]});
  Add("corner.pvr", jxtestimg::Pvr(4, 4, 16, level0, 0, 2, 2));
  auto t = TSurfaceTexture::Get(str("corner"), true);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetWidth(), 2u);
  EXPECT_EQ(t->GetHeight(), 2u);
  EXPECT_EQ(t->GetInternalSize(), std::make_pair(4u, 4u));
  float uv[4] = {};
  ASSERT_TRUE(t->GetUV(uv, nullptr));
  EXPECT_FLOAT_EQ(uv[2], 0.5f);
  EXPECT_FLOAT_EQ(uv[3], 0.5f);
  EXPECT_EQ(DrawTexels(t), (std::vector<uint32_t>{0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu}));
}

// A slow PVR of a 16-bit format is kept as words a lock reads directly.
TEST_F(PvrTexture, ASlowPvrBecomesWords) {
  Add("slow565.pvr", jxtestimg::Pvr(2, 2, 19, Le16({0xF800, 0x07E0, 0x001F, 0xFFFF})));
  TFakeGl gl;
  auto t = TSurfaceTexture::Get(str("slow565?slow"), true);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->IsSlow());
  EXPECT_TRUE(TFakeGl::sUploads.empty());
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadOnly));
  EXPECT_EQ(pitch, 2u);
  EXPECT_EQ(px[0].mColor, 0xFFFF0000u);
  EXPECT_EQ(px[1].mColor, 0xFF00FF00u);
  EXPECT_EQ(px[2].mColor, 0xFF0000FFu);
  EXPECT_EQ(px[3].mColor, 0xFFFFFFFFu);
  t->Unlock();
}

// Mesa has no PVRTC: every level is decoded and uploaded as 8-bit RGBA.
TEST_F(PvrTexture, PvrtcWithoutGlSupportIsDecodedLevelByLevel) {
  std::string levels;
  for (int level = 0; level < 4; ++level)  // 8x8, 4x4, 2x2, 1x1: 2 x 2 blocks each
    for (int block = 0; block < 4; ++block) levels += PvrtcBlock(0, kRedAndBlue);
  Add("gem.pvr", jxtestimg::Pvr(8, 8, 25, levels, 0xFF));
  TFakeGl gl;
  auto t = TSurfaceTexture::Get(str("gem"), true);
  ASSERT_TRUE(t);
  ASSERT_EQ(TFakeGl::sUploads.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(TFakeGl::sUploads[i].width, 8 >> i);
    EXPECT_EQ(TFakeGl::sUploads[i].format, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(TFakeGl::sUploads[i].type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
  }
  EXPECT_EQ(t->GetTextureData()->GetPixelFormat(), TGLESTextureData::kFormat8888);
  EXPECT_TRUE(t->HasAlpha());  // the alpha mask is set
  EXPECT_EQ(DrawTexels(t), (std::vector<uint32_t>(4, 0xFF0000FFu)));
}

// Where GL has PVRTC the levels go up compressed: a 1024 x 1024 4-bit chain
// of eleven levels, the last ones never below 2 x 2 blocks.
TEST_F(PvrTexture, PvrtcWithGlSupportUploadsEveryCompressedLevel) {
  const uint32_t sizes[] = {524288, 131072, 32768, 8192, 2048, 512, 128, 32, 32, 32, 32};
  std::string data;
  for (uint32_t s : sizes) data += std::string(s, '\0');
  Add("big.pvr", jxtestimg::Pvr(1024, 1024, 25, data, 0));
  Add("big2.pvr", jxtestimg::Pvr(8, 8, 24, std::string(32, '\0'), 0xFF));
  TFakeGl gl;
  TFakeGl::sExtensions = "GL_OES_framebuffer_object GL_IMG_texture_compression_pvrtc";
  auto t = TSurfaceTexture::Get(str("big"), true);
  ASSERT_TRUE(t);
  ASSERT_EQ(TFakeGl::sUploads.size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TFakeGl::sUploads[i].level, static_cast<GLint>(i));
    EXPECT_EQ(TFakeGl::sUploads[i].width, 1024 >> i);
    EXPECT_EQ(TFakeGl::sUploads[i].format, static_cast<GLenum>(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG));
    EXPECT_EQ(TFakeGl::sUploads[i].size, static_cast<GLsizei>(sizes[i]));
  }
  EXPECT_EQ(t->GetTextureData()->GetPixelFormat(), TGLESTextureData::kFormatPvrtc4Rgb);
  EXPECT_FALSE(t->HasAlpha());

  TFakeGl::sUploads.clear();
  auto withAlpha = TSurfaceTexture::Get(str("big2"), true);
  ASSERT_TRUE(withAlpha);
  ASSERT_EQ(TFakeGl::sUploads.size(), 1u);
  EXPECT_EQ(TFakeGl::sUploads[0].format, static_cast<GLenum>(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG));
  EXPECT_EQ(withAlpha->GetTextureData()->GetPixelFormat(), TGLESTextureData::kFormatPvrtc2Rgba);
  EXPECT_TRUE(withAlpha->HasAlpha());
}

TEST_F(PvrTexture, AGlErrorOnALevelFailsTheLoadAndFreesTheName) {
  Add("bad.pvr", jxtestimg::Pvr(2, 2, 19, Le16({1, 2, 3, 4, 5})));
  TFakeGl gl;
  TFakeGl::sErrorOnUpload = 1;
  TDbgCapture log;
  EXPECT_FALSE(TPVRTexture::LoadFromFile(str("bad.pvr"), str("alpha.pvr"), false));
  EXPECT_EQ(log.Count("OpenGL ES error occured loading texture level: 1. glError: 0x0505"), 1u);
  EXPECT_EQ(log.Count("Texture that error occurred for: bad.pvr Alpha texture: alpha.pvr"), 1u);
  EXPECT_EQ(TFakeGl::sDeletes, 1);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
}

// WebP keeps 8 bits per channel whatever the options ask, ignores a mask,
// and beyond the GPU's limit fills a slow block.
TEST_F(PvrTexture, WebpIgnoresFormatWordsAndMasksAndGoesSlowWhenLarge) {
  Add("leaf.wbp", jxtestimg::Webp(3, 1, true, true, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}));
  Add("mask.png", jxtestimg::Png(3, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0}));
  auto t = TSurfaceTexture::Get(str("leaf?565,mask=mask.png"), true);
  ASSERT_TRUE(t);
  TGLESTextureData* data = t->GetTextureData();
  EXPECT_EQ(data->GetPixelFormat(), TGLESTextureData::kFormat8888);
  EXPECT_EQ(data->GetGlFormat(), static_cast<uint32_t>(GL_RGBA));
  EXPECT_TRUE(t->HasAlpha());
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadOnly));
  EXPECT_EQ(px[0].mColor, 0xFFFF0000u);
  EXPECT_EQ(px[1].mColor, 0x8000FF00u);
  t->Unlock();

  TTexture::mMaxTextureSize = 2;
  Add("wide.wbp", jxtestimg::Webp(3, 1, false, true, {255, 0, 0, 0, 255, 0, 0, 0, 255}));
  auto wide = TSurfaceTexture::Get(str("wide"), true);
  ASSERT_TRUE(wide);
  EXPECT_TRUE(wide->IsSlow());
  ASSERT_TRUE(wide->Lock(&px, &pitch, TTexture::kLockReadOnly));
  EXPECT_EQ(pitch, 3u);
  EXPECT_EQ(px[0].mColor, 0xFFFF0000u);
  EXPECT_EQ(px[2].mColor, 0xFF0000FFu);
  wide->Unlock();
}

}  // namespace
