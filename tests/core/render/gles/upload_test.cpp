// Every picture that reaches GL goes through the GL storage's one upload
// function: the pictures it counts are exactly the image calls GL received,
// for surfaces made and filled, locked and written back, loaded by name, and
// for every level of a PVR file (decoded, or compressed where GL has PVRTC).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/render/gles/glestexturedata.h"
#include "core/render/glapi.h"
#include "core/render/recorder/glrecorder.h"
#include "core/texture/surfacetexture.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;

// Image calls GL received, as the recorder counted them.
uint64_t ImageCalls(const TGlRecorder& rec) {
  return rec.Calls(EGlFunc::TexImage2D) + rec.Calls(EGlFunc::CompressedTexImage2D) +
         rec.Calls(EGlFunc::TexSubImage2D);
}

using UploadPath = TextureFilesTest;

TEST_F(UploadPath, SurfacesAndPvrLevelsReachGlOnlyThroughUploadImages) {
  Add("pic.png", jxtestimg::Png(3, 2, PNG_COLOR_TYPE_RGBA, 8, std::vector<uint8_t>(24, 200)));
  Add("leaf.wbp", jxtestimg::Webp(2, 1, true, true, {255, 0, 0, 255, 0, 0, 255, 64}));
  // RGBA 8888, 2 x 2 with a 1 x 1 second level.
  Add("gem.pvr", jxtestimg::Pvr(2, 2, 18, std::string(16, '\x7f') + std::string(4, '\x10')));
  // PVRTC 8 x 8 with levels 8, 4, 2 and 1 of 2 x 2 blocks each; Mesa has no
  // PVRTC, so each is decoded and uploaded as RGBA.
  std::string pvrtc;
  for (int i = 0; i < 16; ++i) pvrtc += jxtestimg::PvrtcBlock(0, 0x801F0000u | 0xFC00u);
  Add("chain.pvr", jxtestimg::Pvr(8, 8, 25, pvrtc, 0xFF));

  std::shared_ptr<TSurfaceTexture> made;
  const struct {
    const char* what;
    std::function<bool()> work;
    uint64_t images;
  } cases[] = {
      {"a surface made (its storage) and filled",
       [&] {
         made = TSurfaceTexture::Create(5, 3, true, TTexture::kTypePlain, true, false, str());
         std::vector<TColor32> px(15, TColor32(0xFF102030u));
         return made && made->GetTextureData()->FillSurface(5, 3, px.data());
       },
       2},
      {"the same surface locked and written back",
       [&] {
         TColor32* px = nullptr;
         uint32_t pitch = 0;
         if (!made->Lock(&px, &pitch, TTexture::kLockWriteOnly)) return false;
         px[0] = TColor32(0xFFFFFFFFu);
         made->Unlock();
         return true;
       },
       1},
      {"a PNG by name", [] { return TSurfaceTexture::Get(str("pic"), true) != nullptr; }, 2},
      {"a WebP by name", [] { return TSurfaceTexture::Get(str("leaf"), true) != nullptr; }, 2},
      {"a PVR of two levels", [] { return TSurfaceTexture::Get(str("gem"), true) != nullptr; }, 2},
      {"a decoded PVRTC chain", [] { return TSurfaceTexture::Get(str("chain"), true) != nullptr; }, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TGlRecorder rec(TGlRecorder::kForward);
    const uint64_t before = TGLESTextureData::GetUploadedImageCount();
    ASSERT_TRUE(c.work());
    const uint64_t images = TGLESTextureData::GetUploadedImageCount() - before;
    EXPECT_EQ(images, c.images);
    EXPECT_EQ(ImageCalls(rec), images) << "an image call that did not come through UploadImages";
  }
}

// A GL that has PVRTC: compressed levels are recorded here, not passed on to
// Mesa, which has none.
struct TPvrtcGl {
  static inline uint64_t sImageCalls = 0;
  static const GLubyte* GL_APIENTRY GetString(GLenum name) {
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>("GL_IMG_texture_compression_pvrtc");
    return TGl::Real().GetString(name);
  }
  static void GL_APIENTRY CompressedTexImage2D(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                               const void*) {
    ++sImageCalls;
  }
  static void GL_APIENTRY TexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                                     GLenum format, GLenum type, const void* pixels) {
    ++sImageCalls;
    TGl::Real().TexImage2D(target, level, internal, w, h, border, format, type, pixels);
  }
  static void GL_APIENTRY TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                        GLenum format, GLenum type, const void* pixels) {
    ++sImageCalls;
    TGl::Real().TexSubImage2D(target, level, x, y, w, h, format, type, pixels);
  }
  TPvrtcGl() {
    sImageCalls = 0;
    mTable = TGl::Real();
    mTable.GetString = &GetString;
    mTable.CompressedTexImage2D = &CompressedTexImage2D;
    mTable.TexImage2D = &TexImage2D;
    mTable.TexSubImage2D = &TexSubImage2D;
    mPrevious = TGl::Install(&mTable);
  }
  ~TPvrtcGl() { TGl::Install(mPrevious); }
  TGlApi mTable;
  const TGlApi* mPrevious;
};

TEST_F(UploadPath, CompressedPvrLevelsGoThroughUploadImagesToo) {
  Add("chain.pvr", jxtestimg::Pvr(8, 8, 25, std::string(4 * 32, '\0'), 0));
  TPvrtcGl gl;
  const uint64_t before = TGLESTextureData::GetUploadedImageCount();
  auto t = TSurfaceTexture::Get(str("chain"), true);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetTextureData()->GetPixelFormat(), TGLESTextureData::kFormatPvrtc4Rgb);
  EXPECT_EQ(TGLESTextureData::GetUploadedImageCount() - before, 4u);
  EXPECT_EQ(TPvrtcGl::sImageCalls, 4u);
}

}  // namespace
