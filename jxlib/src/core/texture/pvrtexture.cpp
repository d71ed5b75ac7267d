/*
 * Loads a PVR picture into new GL storage and copies the storage's sizes, format and alpha flag
 * into plain fields.
 */
#include "core/texture/pvrtexture.h"

#include "core/render/gles/glestexturedata.h"

namespace CV52 {

TPVRTexture::TPVRTexture() = default;
TPVRTexture::~TPVRTexture() = default;

std::unique_ptr<TPVRTexture> TPVRTexture::LoadFromFile(const str& file, const str& alphaFile, bool slow) {
  auto storage = std::make_unique<TGLESTextureData>();
  storage->Set(TTextureData::kSlow, slow);
  if (!storage->PvrLoadImage(file, alphaFile)) return nullptr;
  auto out = std::make_unique<TPVRTexture>();
  out->mGlTexture = storage->GetGlTexture();
  out->mWidth = storage->mWidth;
  out->mHeight = storage->mHeight;
  out->mStorageWidth = storage->mStorageWidth;
  out->mStorageHeight = storage->mStorageHeight;
  out->mGlFormat = storage->GetGlFormat();
  out->mGlType = storage->GetGlType();
  out->mHasAlpha = storage->Has(TTextureData::kAlpha);
  // The storage moves last, because the lines above still read it; from here the texture owns the
  // GL object that mGlTexture names.
  out->mStorage = std::move(storage);
  return out;
}

}  // namespace CV52
