// The GL storage's loaders of PVR and WebP files.
#include <memory>

#include "core/image/image.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/glapi.h"
#include "core/texture/pvrtexture.h"

namespace CV52 {

bool TGLESTextureData::PvrLoadImage(const str& file, const str& alphaFile) {
  std::unique_ptr<TPVRTexture> pvr = TPVRTexture::LoadFromFile(file, alphaFile, Has(kSlow));
  if (!pvr) return false;
  if (mGlTexture) {
    if (TGlStateCache* cache = TGlStateCache::Peek()) cache->ForgetTexture(this);
    jxGl().DeleteTextures(1, &mGlTexture);
  }
  mWidth = pvr->mWidth;
  mHeight = pvr->mHeight;
  mStorageWidth = pvr->mStorageWidth;
  mStorageHeight = pvr->mStorageHeight;
  Set(kAlpha, pvr->mHasAlpha);
  mSlowPixels = std::move(pvr->mData);
  Set(kSlow, mSlowPixels != nullptr);
  mGlTexture = pvr->mGlTexture;
  mGlFormat = pvr->mGlFormat;
  mGlType = pvr->mGlType;
  mPixelFormat = PixelFormatOf(mGlType, mGlFormat);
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
  UploadBytes(0, 0, decoded.mStorageWidth, decoded.mStorageHeight, format, GL_UNSIGNED_BYTE, decoded.Bytes());
  mPixelFormat = kFormat8888;
  return true;
}

}  // namespace CV52
