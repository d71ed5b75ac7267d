// Where a surface texture keeps its pixels, as the texture code sees it: the
// storage's size and flags, and the operations every storage offers. The GL
// storage (core/render/gles/glestexturedata.h) is the one this platform
// makes. Also the table of image decoders that loading calls.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "base/color.h"
#include "core/image/image.h"
#include "base/math.h"
#include "base/str.h"
#include "core/texture/texture.h"
#include "core/texture/texturename.h"

namespace CV52 {

class TVertexSet;

class TTextureData {
 public:
  enum EFlags : uint32_t {
    kUVScaled = 0x1,
    kRenderTarget = 0x2,
    kAlpha = 0x4,
    kAlphaFromFile = 0x8,
    kMipmap = 0x10,
    kSlow = 0x20,
    kMarked = 0x40,
    kNoReload = 0x80,
    kCreated = 0x100,
    kLocked = 0x200,
    kNoRotate = 0x400,
  };

  TTextureData() = default;
  TTextureData(const TTextureData&) = delete;
  TTextureData& operator=(const TTextureData&) = delete;
  virtual ~TTextureData() = default;

  virtual void Release() = 0;
  virtual void Restore() = 0;
  virtual bool FillSurface(uint32_t width, uint32_t height, const TColor32* pixels) = 0;
  virtual bool CreateTexture(uint32_t width, uint32_t height, bool clear) = 0;
  virtual void CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) = 0;
  virtual void Clear() = 0;
  virtual bool Lock(TColor32** pixels, uint32_t* pitch, TTexture::ELockModes mode) = 0;
  virtual void Unlock() = 0;
  virtual void PreLoad() {}
  virtual TVertexSet* GetUnitTextureVertexSet();
  // Storage straight from a PVR file, or from a WebP file; a data without
  // a GL back end logs and refuses both.
  virtual bool PvrLoadImage(const str& file, const str& alphaFile);
  virtual bool WebpLoadImage(const str& file);

  // Reads the files of mSource into storage as mLoadName's options say;
  // nothing is looked up again (see texturedata_load.cpp).
  bool LoadFile();
  TPoint InternalSize() const { return TPoint(static_cast<int32_t>(mStorageWidth), static_cast<int32_t>(mStorageHeight)); }
  // "%x:tex:r" of the texture's identity: the name a created texture is
  // registered under.
  static str RawTextureHandle(TTexture* texture);

  bool Has(uint32_t flag) const { return (mFlags & flag) != 0; }
  void Set(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

  // The name the texture was asked for, options included (read once, when
  // it is set), and a mask asked for apart from it (a merged texture; the
  // mask file in use once loaded).
  TTextureName mLoadName;
  str mMaskName;
  // The files the name was found to load from.
  TTextureSource mSource;
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint32_t mStorageWidth = 0;
  uint32_t mStorageHeight = 0;
  float mUOffset = 0.0f, mVOffset = 0.0f, mUScale = 1.0f, mVScale = 1.0f;
  uint32_t mFlags = 0;
};

// The image decoders texture loading calls, one entry per format that
// becomes TColor32 words here (PVR and WebP go to the GL storage's own
// loaders). The file's extension picks the entry (TTextureSource::FormatOf);
// a format whose entry is missing fails to load. The services context keeps
// the one table (the defaults, made on first use; main thread); tests put
// decoders of their own in and TEngineServices::Reset brings the defaults
// back.
struct TTextureDecoders {
  // Decodes a whole file into `out`: unpadded TColor32 words, rows top to
  // bottom without gaps.
  using TLoad = bool (*)(const char* path, TImagePixels& out);
  using TMergePackedMask = bool (*)(const str& path, TColor32* pixels, uint32_t width, uint32_t height);
  TLoad mPng = &EzPngLoadImage;
  TLoad mJpeg = &EzJpegLoadImage;
  TLoad mJp2 = &EzJp2LoadImage;
  TMergePackedMask mMergePackedMask = &EzPalMergeImage;

  static TTextureDecoders& Get();
};

}  // namespace CV52
