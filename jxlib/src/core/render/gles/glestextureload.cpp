// The GL storage's loaders of PVR and WebP files: both hand their pictures
// to GL through UploadImages.
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "core/image/image.h"
#include "core/image/pvr.h"
#include "core/render/glapi.h"
#include "core/render/gles/glestexturedata.h"

namespace CV52 {

namespace {

bool GlHasPvrtc() {
  const auto* ext = reinterpret_cast<const char*>(jxGl().GetString(GL_EXTENSIONS));
  return ext && std::strstr(ext, "GL_IMG_texture_compression_pvrtc") != nullptr;
}

}  // namespace

bool TGLESTextureData::PvrLoadImage(const str& file, const str& alphaFile) {
  TPvrImage image;
  const int32_t limit = TTexture::GetMaxTextureSize();
  if (!jxLoadPvrImage(file, alphaFile, Has(kSlow), static_cast<uint32_t>(limit > 0 ? limit : 0), image)) return false;

  ReleaseGlTexture();
  mSlowPixels.reset();
  mWidth = image.mWidth;
  mHeight = image.mHeight;
  mStorageWidth = image.mStorageWidth;
  mStorageHeight = image.mStorageHeight;
  Set(kAlpha, image.mHasAlpha);
  Set(kSlow, !image.mSlowPixels.Empty());
  if (Has(kSlow)) {
    // Main memory holds words whatever the file's format, so locks and
    // copies read a slow PVR like any other slow texture.
    const size_t count = size_t{image.mStorageWidth} * image.mStorageHeight;
    mSlowPixels.reset(new (std::nothrow) TColor32[count]);
    if (!mSlowPixels) {
      jxWriteDbg(str::getFormatted("Slow texture %s: out of memory", file));
      return false;
    }
    std::memcpy(mSlowPixels.get(), image.mSlowPixels.Words(), count * sizeof(TColor32));
    mGlFormat = GL_RGBA;
    mGlType = GL_UNSIGNED_BYTE;
    mPixelFormat = kFormat8888;
    return true;
  }

  // Every level goes to GL in the file's own format; PVRTC is decoded to
  // 8-bit RGBA first where GL has no PVRTC.
  const bool decode = image.mCompressed && !GlHasPvrtc();
  std::vector<TImagePixels> decoded(decode ? image.mLevels.size() : 0);
  std::vector<TGlImage> levels(image.mLevels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    const TPvrLevel& l = image.mLevels[i];
    TGlImage& level = levels[i];
    level.mLevel = static_cast<GLint>(i);
    level.mWidth = static_cast<GLsizei>(l.mWidth);
    level.mHeight = static_cast<GLsizei>(l.mHeight);
    if (decode) {
      if (!jxDecodePvrLevelRgba(image, i, decoded[i])) return false;
      level.mFormat = GL_RGBA;
      level.mType = GL_UNSIGNED_BYTE;
      level.mPixels = decoded[i].Bytes();
    } else if (image.mCompressed) {
      level.mKind = TGlImage::kCompressedLevel;
      level.mFormat = image.mGLFormat;
      level.mBytes = static_cast<GLsizei>(l.mSize);
      level.mPixels = image.LevelData(i);
    } else {
      level.mFormat = image.mGLFormat;
      level.mType = image.mGLType;
      level.mPixels = image.LevelData(i);
    }
  }
  mGlFormat = decode ? GL_RGBA : image.mGLFormat;
  mGlType = decode ? GL_UNSIGNED_BYTE : image.mGLType;
  mPixelFormat = PixelFormatOf(mGlType, mGlFormat);
  TGlUploadError error;
  if (!UploadImages(levels.data(), levels.size(), &error)) {
    jxWriteDbg(str::getFormatted("OpenGL ES error occured loading texture level: %d. glError: 0x%04X",
                                 static_cast<int>(error.mImage), error.mError));
    jxWriteDbg(str::getFormatted("Texture that error occurred for: %s Alpha texture: %s", file, alphaFile));
    // The name would otherwise never be freed.
    ReleaseGlTexture();
    return false;
  }
  return true;
}

bool TGLESTextureData::WebpLoadImage(const str& file) {
  mWidth = mHeight = mStorageWidth = mStorageHeight = 0;
  mPixelFormat = kFormatOther;
  mGlFormat = mGlType = 0;
  Set(kAlpha, false);
  Set(kSlow, false);
  mSlowPixels.reset();
  const int32_t limit = TTexture::GetMaxTextureSize();
  TImagePixels decoded;
  if (!EzWebpLoadImage(file.get_utf8(), true, static_cast<uint32_t>(limit > 0 ? limit : 0), decoded)) return false;
  Set(kAlpha, decoded.mHasAlpha);
  const GLenum format = decoded.mHasAlpha ? GL_RGBA : GL_RGB;
  if (!CreateTexture(decoded.mWidth, decoded.mHeight, false, format, GL_UNSIGNED_BYTE)) return false;
  // Beyond the GPU's limit the decoder hands over words for the slow block.
  if (Has(kSlow)) return decoded.mSlow && FillSurface(decoded.mWidth, decoded.mHeight, decoded.Words());
  TGlImage rectangle;
  rectangle.mKind = TGlImage::kRectangle;
  rectangle.mWidth = static_cast<GLsizei>(decoded.mStorageWidth);
  rectangle.mHeight = static_cast<GLsizei>(decoded.mStorageHeight);
  rectangle.mFormat = format;
  rectangle.mPixels = decoded.Bytes();
  UploadImages(&rectangle, 1);
  mPixelFormat = kFormat8888;
  return true;
}

}  // namespace CV52
