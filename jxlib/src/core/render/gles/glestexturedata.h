// The GL storage of a surface texture: a GL texture padded to powers of two
// in one of the 32- or 16-bit formats, or (a "slow" texture, or one larger
// than the GPU takes) a block of TColor32 words in main memory. It converts
// pixels to the storage format, clears, fills, locks, copies and keeps the
// sampling parameters the GL state cache applies when it binds it.
//
// Every picture that reaches GL goes through one function, UploadImages:
// surfaces when they are made and filled, every level of a PVR file
// (compressed, or decoded where GL has no PVRTC), WebP files and the launch
// image.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "base/color.h"
#include "base/math.h"
#include "base/str.h"
#include "core/texture/texture.h"
#include "core/texture/texturedata.h"

namespace CV52 {

// One picture handed to GL: a whole level of the texture (defining the
// level's storage; without pixels its content is left undefined), a
// compressed level, or a rectangle of level 0 replaced. Rows are read
// tightly packed.
struct TGlImage {
  enum EKind : uint8_t { kLevel, kCompressedLevel, kRectangle };
  EKind mKind = kLevel;
  GLint mLevel = 0;
  GLint mX = 0, mY = 0;  // kRectangle
  GLsizei mWidth = 0, mHeight = 0;
  GLenum mFormat = GL_RGBA;         // the internal format too, as OpenGL ES wants
  GLenum mType = GL_UNSIGNED_BYTE;  // not for kCompressedLevel
  const void* mPixels = nullptr;
  GLsizei mBytes = 0;  // kCompressedLevel
};

// The first picture of an upload that GL refused, and GL's error.
struct TGlUploadError {
  size_t mImage = 0;
  GLenum mError = GL_NO_ERROR;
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
  // GL is to draw into the storage (the state cache calls it whenever the
  // storage becomes a render target): what is known of its blank part is
  // forgotten.
  void ForgetBlankArea() { mBlankOutsideKnown = false; }

  bool PvrLoadImage(const str& file, const str& alphaFile) override;
  bool WebpLoadImage(const str& file) override;

  bool CreateTexture(uint32_t width, uint32_t height, bool clear, uint32_t glFormat, uint32_t glType);
  bool CreateSlowTexture(uint32_t width, uint32_t height, bool clear);
  // Storage of storageWidth x storageHeight red, green, blue, alpha bytes
  // (rows tightly packed) with a width x height picture in its top-left
  // corner, sampled linearly and clamped: the launch image's way in.
  bool CreateFromRgba(uint32_t width, uint32_t height, uint32_t storageWidth, uint32_t storageHeight,
                      const uint8_t* rgba);

  // The one way pictures reach GL: makes the GL texture when there is none,
  // binds it through the state cache, hands GL the images in order and gives
  // the cache back the texture it wanted. With `error`, GL is asked after
  // each image (and once before, so that an older error is logged rather
  // than blamed on the first) and the first one refused ends the upload
  // (false, the image and the error in `error`); without, GL is not asked.
  // Every image handed over counts in GetUploadedImageCount.
  bool UploadImages(const TGlImage* images, size_t count, TGlUploadError* error = nullptr);
  // Images UploadImages handed to GL since the process started (tests
  // compare two readings with the GL calls a recorder saw).
  static uint64_t GetUploadedImageCount();
  // Deletes the GL texture (forgotten by the state cache first); the next
  // upload makes a new one.
  void ReleaseGlTexture();
  // The context that held the GL texture is gone, and the texture with it:
  // forgets the name without a GL call.
  void AbandonGlTexture();
  // GL's largest texture side, asked of the current context (0 without one).
  static int32_t QueryMaxTextureSize();

  // The state cache is the only caller of these three.
  virtual void BindTexture();
  virtual void UnbindTexture();
  virtual void UpdateTextureSettings();
  // UpdateTextureSettings unless what it last applied is still wanted (the
  // sampling generation and texel-exact switch it settled), checked here so
  // a texture bound again between sprites costs no call. A kind that
  // applies its settings its own way never settles, so it is always asked.
  void ApplyTextureSettings() {
    if (mSettledGeneration != mSamplingGeneration || mSettledExact != mTexelExact) UpdateTextureSettings();
  }
  // TBasicEffect::EFilteringMode / ETextureMapMode values.
  virtual void SetFilteringMode(int32_t mode);
  virtual void SetTextureMapMode(int32_t s, int32_t t);
  void SetTexParameter(uint32_t name, int32_t value);
  // Whether the wanted sampling filters linearly (magnifying, minifying or
  // both) and uses no mipmaps: a draw that puts every pixel's centre on a
  // texel's centre then gets the same pixels from nearest sampling, which
  // costs less.
  bool SamplesLinearly() const {
    const GLint mag = mWanted[0], min = mWanted[1];
    return (mag == GL_LINEAR || min == GL_LINEAR) && (mag == GL_LINEAR || mag == GL_NEAREST) &&
           (min == GL_LINEAR || min == GL_NEAREST);
  }
  // While on, the settings applied at a bind sample nearest where linear is
  // wanted; the wanted settings and the sampling generation stay as they
  // are, so the next draw without it puts linear back. The back end turns
  // it on around a draw that maps texels to pixels exactly.
  void SetTexelExact(bool on) { mTexelExact = on; }
  // Whether every texel reads back with alpha 1: GL storage whose format
  // has no alpha channel.
  bool HasOpaqueTexels() const {
    return mGlTexture != 0 && !Has(kSlow) && (mGlFormat == GL_RGB || mGlFormat == GL_LUMINANCE);
  }
  // Fills (left, top) .. (right, bottom), right and bottom exclusive, clipped
  // to the image.
  virtual void FillRect(int left, int top, int right, int bottom, const TColor& colour);
  void FillRectWithColor(const TRect& rect, const TColor& colour);

  virtual uint32_t GetGlTexture() const { return mGlTexture; }
  virtual bool IsSlow() const { return Has(kSlow); }
  virtual str GetLoadName() const { return mLoadName.GetText(); }
  int32_t GetPixelFormat() const { return mPixelFormat; }
  uint32_t GetGlFormat() const { return mGlFormat; }
  uint32_t GetGlType() const { return mGlType; }
  GLint GetWantedParameter(int index) const { return mWanted[index]; }
  // Changes whenever the wanted sampling parameters change or the GL texture
  // is made anew, and is unique to this object's life: whoever set the
  // parameters knows from it that nothing changed since (an object made at
  // the same address starts with a number never used before).
  uint32_t GetSamplingGeneration() const { return mSamplingGeneration; }
  // The renderer's note of the sampling modes (TBasicEffect's filtering and
  // addressing in u and v) it last gave this storage and of the generation
  // that left: while the generation holds, giving the same modes again
  // changes nothing. Generation 0: none given.
  struct SGivenSampling {
    int32_t mFiltering = 0, mMapU = 0, mMapV = 0;
    uint32_t mGeneration = 0;
  };
  SGivenSampling mGivenSampling;
  const TColor32* GetSlowPixels() const { return mSlowPixels.get(); }
  TColor32* GetSlowPixels() { return mSlowPixels.get(); }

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
  // and uploads them at (x, y); false when they could not be sent (no GL
  // texture, or the conversion buffer held by another transfer, logged).
  bool ConvertAndUpload(int x, int y, uint32_t width, uint32_t height, const TColor32* pixels, uint32_t pitch);
  // Sends the unlocked buffer to GL: with alpha, only the part that differs
  // from what GL holds when its blank area is known.
  void UploadLockBuffer();
  // Hands the lock buffer to the process's spare when it is the larger.
  void KeepLockBuffer();
  void PushAsTarget(bool withViewport);
  void PopAsTarget(bool withViewport);

  // Takes a new sampling generation.
  void TouchSampling();

  GLuint mGlTexture = 0;
  uint32_t mSamplingGeneration = NextSamplingGeneration();
  static uint32_t NextSamplingGeneration();
  GLint mWanted[4] = {kUnset, kUnset, kUnset, kUnset};
  GLint mApplied[4] = {kUnset, kUnset, kUnset, kUnset};
  bool mTexelExact = false;
  // The sampling generation and texel-exact switch mApplied was last made
  // for: a texture bound again with nothing changed skips the comparison
  // (generation 0: not made for any).
  uint32_t mSettledGeneration = 0;
  bool mSettledExact = false;
  std::unique_ptr<TColor32[]> mLockBuffer;  // GPU locks only; a slow lock hands out the slow block
  size_t mLockCapacity = 0;                  // words in mLockBuffer, at least the storage's
  // The lock buffer's words beyond mLockWritten are blank (all of them
  // while mLockWrittenKnown is unset); mLockWritten is the box of the words
  // that are not, as the last unlock found it.
  bool mLockBufferBlank = false;
  bool mLockWrittenKnown = false;
  TRect mLockWritten;
  std::unique_ptr<TColor32[]> mSlowPixels;
  int32_t mLockMode = 0;
  int32_t mPixelFormat = kFormat8888;
  uint32_t mGlFormat = GL_RGBA;
  uint32_t mGlType = GL_UNSIGNED_BYTE;
  bool mLocked = false;
  // When set, the GL storage is transparent black outside mNonBlank (an
  // empty box: everywhere), so an unlock with alpha uploads only the rows
  // and columns that hold something now or held something before: a text
  // cache far larger than its text is not sent whole each time it changes.
  // Never set while the storage is a render target, whose drawing this
  // class does not see.
  bool mBlankOutsideKnown = false;
  TRect mNonBlank;
};

// The texture data every surface texture keeps its pixels in: the GL
// storage, the only back end there is.
std::unique_ptr<TGLESTextureData> jxNewSurfaceTextureData();

}  // namespace CV52
