// Where a surface texture keeps its pixels: a GL texture padded to powers of
// two in one of the 32- or 16-bit formats, or (a "slow" texture, or one
// larger than the GPU takes) a block of TColor32 words in main memory. It
// converts pixels to the storage format, clears, fills, locks, copies and
// keeps the sampling parameters the GL state cache applies when it binds it.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "core/image/image.h"
#include "core/color.h"
#include "core/math.h"
#include "core/str.h"
#include "core/texture/texture.h"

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

  // Reads a texture name (options included) and an optional mask file into
  // storage; see texturedata_load.cpp.
  bool LoadFile(const char* name, const char* mask);
  TPoint InternalSize() const { return TPoint(static_cast<int32_t>(mStorageWidth), static_cast<int32_t>(mStorageHeight)); }
  // "%x:tex:r" of the texture's identity: the name a created texture is
  // registered under.
  static str RawTextureHandle(TTexture* texture);

  bool Has(uint32_t flag) const { return (mFlags & flag) != 0; }
  void Set(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

  str mLoadName;
  str mMaskName;
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint32_t mStorageWidth = 0;
  uint32_t mStorageHeight = 0;
  float mUOffset = 0.0f, mVOffset = 0.0f, mUScale = 1.0f, mVScale = 1.0f;
  uint32_t mFlags = 0;
};

class TGLESTextureData : public TTextureData {
 public:
  // Pixel-format codes, derived from the storage's GL type and format.
  enum EPixelFormat : int32_t {
    kFormat4444 = 0,
    kFormat5551 = 1,
    kFormat8888 = 2,
    kFormat565 = 3,
    kFormatPvrtc2Rgba = 4,
    kFormatPvrtc2Rgb = 5,
    kFormatPvrtc4Rgba = 6,
    kFormatPvrtc4Rgb = 7,
    kFormatLuminance = 8,
    kFormatAlpha = 9,
    kFormatOther = 10,
  };
  static constexpr GLint kUnset = static_cast<GLint>(0xEEEEEEEEu);

  TGLESTextureData();
  // Forgets itself in the thread's state cache, then deletes its GL texture.
  ~TGLESTextureData() override;

  void Release() override {}
  void Restore() override {}
  bool FillSurface(uint32_t width, uint32_t height, const TColor32* pixels) override;
  bool CreateTexture(uint32_t width, uint32_t height, bool clear) override;
  void CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
  void Clear() override;
  bool Lock(TColor32** pixels, uint32_t* pitch, TTexture::ELockModes mode) override;
  void Unlock() override;

  bool PvrLoadImage(const str& file, const str& alphaFile) override;
  bool WebpLoadImage(const str& file) override;

  bool CreateTexture(uint32_t width, uint32_t height, bool clear, uint32_t glFormat, uint32_t glType);
  bool CreateSlowTexture(uint32_t width, uint32_t height, bool clear);

  // The state cache is the only caller of these three.
  virtual void BindTexture();
  virtual void UnbindTexture();
  virtual void UpdateTextureSettings();
  // TBasicEffect::EFilteringMode / ETextureMapMode values.
  virtual void SetFilteringMode(int32_t mode);
  virtual void SetTextureMapMode(int32_t s, int32_t t);
  void SetTexParameter(uint32_t name, int32_t value);
  // Fills (left, top) .. (right, bottom), right and bottom exclusive, clipped
  // to the image.
  virtual void FillRect(int left, int top, int right, int bottom, const TColor& colour);
  void FillRectWithColor(const TRect& rect, const TColor& colour);

  virtual uint32_t GetGlTexture() const { return mGlTexture; }
  virtual bool IsSlow() const { return Has(kSlow); }
  virtual str GetLoadName() const { return mLoadName; }
  int32_t GetPixelFormat() const { return mPixelFormat; }
  uint32_t GetGlFormat() const { return mGlFormat; }
  uint32_t GetGlType() const { return mGlType; }
  GLint GetWantedParameter(int index) const { return mWanted[index]; }
  const TColor32* GetSlowPixels() const { return mSlowPixels.get(); }
  TColor32* GetSlowPixels() { return mSlowPixels.get(); }
  // Storage of another texture's data taken over by a loader (PVR).
  void AdoptSlowPixels(std::unique_ptr<TColor32[]> pixels) { mSlowPixels = std::move(pixels); }

  // The word order of every lock and pixel routine: TColor32 words.
  static int32_t PixelFormatOf(uint32_t glType, uint32_t glFormat);
  // The GL format and type of a pixel-format word ("8888", "565", "5551",
  // "4444"; anything else 8888).
  static void FormatOfWord(const str& word, uint32_t* glFormat, uint32_t* glType);

  // The six copy paths and their halves.
  void CopySlowTextureToSlowTexture(const TPoint& destination, const TRect& source,
                                    const std::shared_ptr<TTexture>& target);
  void CopySlowTextureToGpuTexure(const TPoint& destination, const TRect& source,
                                  const std::shared_ptr<TTexture>& target);
  void CopyGpuTextureToSlowTexture(const TPoint& destination, const TRect& source,
                                   const std::shared_ptr<TTexture>& target);
  void CopyGpuTextureToGpuTexure(const TPoint& destination, const TRect& source,
                                 const std::shared_ptr<TTexture>& target);
  void CopySlowTextureToDisplay(const TPoint& destination, const TRect& source);
  void CopyGpuTextureToDisplay(const TPoint& destination, const TRect& source);
  void CopyGpuTextureToCurrentRenderTarget(const TPoint& destination, const TRect& source, const TPoint& targetSize);
  void CopyCurrentRenderTargetToSlowTexture(TPoint destination, const TRect& source, const TPoint& sourceSize,
                                            TGLESTextureData* target);
  // The rectangle clipped to the intersection; (-1, -1, -1, -1) when they
  // do not overlap.
  static TRect ClipRectToRect(const TRect& a, const TRect& b);

  // Uploads a rectangle of TColor32 words (rows `pitch` words apart) at
  // (x, y) of this texture's storage, converted to its format.
  void BlitMemToGPUTexture(const TColor32* pixels, uint32_t pitch, const TRect& size, const TPoint& destination);

 private:
  // Converts TColor32 words (rows `pitch` words apart) to the storage format
  // and uploads them at (x, y).
  void Upload(int x, int y, uint32_t width, uint32_t height, const TColor32* pixels, uint32_t pitch);
  // Uploads rows already in the storage's byte layout, tightly packed.
  void UploadBytes(int x, int y, uint32_t width, uint32_t height, GLenum format, GLenum type, const void* bytes);
  void PushAsTarget(bool withViewport);
  void PopAsTarget(bool withViewport);

  GLuint mGlTexture = 0;
  GLint mWanted[4] = {kUnset, kUnset, kUnset, kUnset};
  GLint mApplied[4] = {kUnset, kUnset, kUnset, kUnset};
  std::unique_ptr<TColor32[]> mLockBuffer;  // GPU locks only; a slow lock hands out the slow block
  std::unique_ptr<TColor32[]> mSlowPixels;
  int32_t mLockMode = 0;
  int32_t mPixelFormat = kFormat8888;
  uint32_t mGlFormat = GL_RGBA;
  uint32_t mGlType = GL_UNSIGNED_BYTE;
  bool mLocked = false;
};

}  // namespace CV52

namespace CV52 {

// The image decoders texture loading calls, one entry per format. Each
// answers pixels as TColor32 words, rows top to bottom without gaps, to be
// released with the entry's release function. The image code fills the
// table when it is linked in; a format whose entry is missing fails to load.
struct TTextureDecoders {
  // Decodes a whole file into `out` (unpadded TColor32 words, which `out`
  // owns and frees).
  using TLoad = bool (*)(const char* path, TImagePixels& out);
  using TMergePackedMask = bool (*)(const str& path, TColor32* pixels, uint32_t width, uint32_t height);
  TLoad mPng = &EzPngLoadImage;
  TLoad mJpeg = &EzJpegLoadImage;
  TLoad mJp2 = &EzJp2LoadImage;
  TMergePackedMask mMergePackedMask = &EzPalMergeImage;

  static TTextureDecoders& Get();
};

}  // namespace CV52
