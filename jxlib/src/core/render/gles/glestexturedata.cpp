/*
 * Keeps a texture's pixels either in GL storage or, for a slow texture, in a block of words in
 * main memory, and moves pixels between callers and that storage. Pixels bound for GL are
 * converted to the storage format in a shared scratch buffer and then handed over by one upload
 * routine, which makes the GL name on first use. Clears, fills and lock read-backs instead attach
 * the texture as a render target through the state cache, which has to be popped in reverse order.
 * Sampling parameters are only recorded when set; a generation number tells a later bind whether
 * they must be applied. A lock borrows a process-wide spare buffer, and the unlock uses what is
 * known of the blank area to send and clear as little as possible.
 */
#include "core/render/gles/glestexturedata.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "base/debug.h"
#include "core/config.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/gles/rendererimpl.h"
#include "core/services.h"
#include "core/render/rawmemorycache.h"
#include "core/render/renderer.h"

namespace CV52 {

namespace {

// The one buffer kept after an unlock, the largest so far, for the next
// lock to take rather than allocate: a text cache drawn again each frame
// would otherwise have the system hand it megabytes of fresh pages to
// fault in and clear each time. Kept blank where that is cheap (only the
// box written was cleared), so that a write-only lock need not clear it.
struct SSpareLockBuffer {
  // Null while a lock has taken the buffer; mCount is set to 0 and mBlank to false at the same
  // moment.
  std::unique_ptr<TColor32[]> mWords;
  size_t mCount = 0;
  bool mBlank = false;  // every one of mCount words
};


// The order is shared with mWanted and mApplied: 0 and 1 are the filters, 2 and 3 the wrap modes.
// SamplesLinearly, UpdateTextureSettings and the setters all index by it.
constexpr GLenum kParameterNames[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S,
                                       GL_TEXTURE_WRAP_T};

// Smallest power of two that holds v, but at least 4: 0 gives 4, 5 gives 8 and 64 stays 64. The
// second loop condition stops at the top bit, since one more shift would make p 0 and the loop
// would never end.
uint32_t TextureEdgeAtLeast(uint32_t v) {
  uint32_t p = 4;  // OpenGL ES drivers of the target devices refuse smaller edges
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// Relaxed order is enough, as the number is only a tally and guards no other data.
std::atomic<uint64_t> sUploadedImages{0};

}  // namespace

bool TGLESTextureData::UploadImages(const TGlImage* images, size_t count, TGlUploadError* error) {
  if (count == 0) return true;
  // New pixels may land anywhere, so the blank area is no longer known. UploadLockBuffer and
  // Clear, which do know it, set it again after their work.
  mBlankOutsideKnown = false;
  // Sprites batched before the upload show the pixels they were drawn with.
  TRendererData::StorageChanging(this, false);
  const TGlApi& gl = jxGl();
  if (!mGlTexture) {
    gl.GenTextures(1, &mGlTexture);
    // The new name has none of the wanted parameters yet; a new generation differs from the
    // settled one, so the next ApplyTextureSettings does not skip them.
    TouchSampling();
  }
  TGlStateCache* cache = TGlStateCache::Get();
  bool ok = true;
  {
    // The inner block ends this scope before the last synchronisation below, so that GL gets back
    // the texture the cache wanted before the upload.
    TGlStateCache::TTextureScope bound(cache, this);
    cache->SynchronizeCvAndGlStates();
    if (error) {
      // An error left from before must not be taken for the first image's.
      const GLenum before = gl.GetError();
      if (before != GL_NO_ERROR)
        jxWriteDbg(str::getFormatted("OpenGL ES error occurred after glBindTexture - glError: 0x%04X", before));
    }
    // Rows of 1- to 3-byte pixels (small levels, 16-bit formats) need not
    // fill 4 bytes; storage without pixels reads no rows.
    std::optional<TGlTightUnpack> unpack;
    for (size_t i = 0; i < count; ++i) {
      const TGlImage& image = images[i];
      // Made at most once, for the first image with pixels, and then in force for the rest of the
      // loop.
      if (image.mPixels && !unpack) unpack.emplace();
      switch (image.mKind) {
        case TGlImage::kLevel:
          gl.TexImage2D(GL_TEXTURE_2D, image.mLevel, static_cast<GLint>(image.mFormat), image.mWidth, image.mHeight, 0,
                        image.mFormat, image.mType, image.mPixels);
          break;
        case TGlImage::kCompressedLevel:
          gl.CompressedTexImage2D(GL_TEXTURE_2D, image.mLevel, image.mFormat, image.mWidth, image.mHeight, 0,
                                  image.mBytes, image.mPixels);
          break;
        case TGlImage::kRectangle:
          gl.TexSubImage2D(GL_TEXTURE_2D, image.mLevel, image.mX, image.mY, image.mWidth, image.mHeight, image.mFormat,
                           image.mType, image.mPixels);
          break;
      }
      // Counted before GL is asked for an error, so a refused image is in the total as well.
      sUploadedImages.fetch_add(1, std::memory_order_relaxed);
      if (!error) continue;
      const GLenum refused = gl.GetError();
      if (refused == GL_NO_ERROR) continue;
      // Images before this index have been taken by GL and stay in the texture; those after it are
      // not handed over.
      error->mImage = i;
      error->mError = refused;
      ok = false;
      break;
    }
  }
  cache->SynchronizeCvAndGlStates();
  return ok;
}

uint64_t TGLESTextureData::GetUploadedImageCount() { return sUploadedImages.load(std::memory_order_relaxed); }

void TGLESTextureData::ReleaseGlTexture() {
  if (!mGlTexture) return;
  TRendererData::StorageChanging(this, false);
  // The cache must drop the texture before the name is deleted, because GL may give the same
  // number to the next texture made.
  if (TGlStateCache* cache = TGlStateCache::Peek()) cache->ForgetTexture(this);
  jxGl().DeleteTextures(1, &mGlTexture);
  mGlTexture = 0;
  // A new name starts with GL's own sampling parameters.
  for (GLint& applied : mApplied) applied = kUnset;
  // Generations are handed out from 1, so 0 marks the settings as not applied for any of them.
  mSettledGeneration = 0;
}

// Unlike ReleaseGlTexture this neither announces a storage change nor deletes anything. It takes a
// new generation at once, so a sampling note made under the old one no longer holds.
void TGLESTextureData::AbandonGlTexture() {
  if (TGlStateCache* cache = TGlStateCache::Peek()) cache->ForgetTexture(this);
  mGlTexture = 0;
  TouchSampling();
  for (GLint& applied : mApplied) applied = kUnset;
  mSettledGeneration = 0;
}

int32_t TGLESTextureData::QueryMaxTextureSize() {
  // Starts at 0 so that the answer is 0 when GL writes nothing.
  GLint size = 0;
  jxGl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

TGLESTextureData::TGLESTextureData() = default;

// One counter serves all objects, so two textures do not share a generation even when one is made
// at the other's old address.
uint32_t TGLESTextureData::NextSamplingGeneration() {
  // Texture data is made on loading threads too.
  static std::atomic<uint32_t> sNext{1};
  return sNext.fetch_add(1, std::memory_order_relaxed);
}

void TGLESTextureData::TouchSampling() { mSamplingGeneration = NextSamplingGeneration(); }

TGLESTextureData::~TGLESTextureData() {
  TRendererData::StorageChanging(this, true);
  // Forgetting comes first, then the synchronisation, so that GL's bindings are brought into line
  // while the name still exists; only then is it deleted.
  if (TGlStateCache* cache = TGlStateCache::Peek()) {
    cache->ForgetTexture(this);
    if (mGlTexture) cache->SynchronizeCvAndGlStates();
  }
  if (mGlTexture) jxGl().DeleteTextures(1, &mGlTexture);
}

// GL_RGB and GL_RGBA bytes share one code, so 8-bit storage that lost its alpha channel still
// reports kFormat8888. Whoever needs to tell them apart has to look at the GL format.
int32_t TGLESTextureData::PixelFormatOf(uint32_t glType, uint32_t glFormat) {
  switch (glType) {
    case GL_UNSIGNED_SHORT_4_4_4_4:
      return kFormat4444;
    case GL_UNSIGNED_SHORT_5_5_5_1:
      return kFormat5551;
    case GL_UNSIGNED_SHORT_5_6_5:
      return kFormat565;
    case GL_UNSIGNED_BYTE:
      if (glFormat == GL_RGBA || glFormat == GL_RGB) return kFormat8888;
      if (glFormat == GL_LUMINANCE) return kFormatLuminance;
      if (glFormat == GL_ALPHA) return kFormatAlpha;
      return kFormatOther;
    case 0:  // compressed storage has no type; its format says which
      switch (glFormat) {
        case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
          return kFormatPvrtc2Rgba;
        case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG:
          return kFormatPvrtc2Rgb;
        case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
          return kFormatPvrtc4Rgba;
        case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG:
          return kFormatPvrtc4Rgb;
        default:
          return kFormatOther;
      }
    default:
      return kFormatOther;
  }
}

void TGLESTextureData::FormatOfWord(const str& word, uint32_t* glFormat, uint32_t* glType) {
  *glFormat = GL_RGBA;
  *glType = GL_UNSIGNED_BYTE;
  // Only what differs from the 8888 defaults above is overwritten: 5551 and 4444 keep GL_RGBA, and
  // an unknown word keeps both defaults.
  if (word == "565") {
    *glFormat = GL_RGB;
    *glType = GL_UNSIGNED_SHORT_5_6_5;
  } else if (word == "5551") {
    *glType = GL_UNSIGNED_SHORT_5_5_5_1;
  } else if (word == "4444") {
    *glType = GL_UNSIGNED_SHORT_4_4_4_4;
  }
}

// The pixel format named in the load name wins, then the configured default, then 8888.
bool TGLESTextureData::CreateTexture(uint32_t width, uint32_t height, bool clear) {
  str word = mLoadName.GetPixelFormat();
  if (word.empty()) word = TConfig::Get(str(TConfig::kDefaultPixelFormat), str("8888"));
  uint32_t format, type;
  FormatOfWord(word, &format, &type);
  return CreateTexture(width, height, clear, format, type);
}

bool TGLESTextureData::CreateTexture(uint32_t width, uint32_t height, bool clear, uint32_t glFormat,
                                     uint32_t glType) {
  mWidth = width;
  mHeight = height;
  const int32_t limit = TTexture::GetMaxTextureSize();
  // Compared in 64 bits, so that a side above the signed 32-bit range does not turn negative and
  // pass. The slow flag set here stays on for later calls too, since only CreateFromRgba turns it
  // off.
  if (static_cast<int64_t>(width) > limit || static_cast<int64_t>(height) > limit) Set(kSlow, true);
  if (Has(kSlow)) return CreateSlowTexture(width, height, clear);

  // Each side is padded on its own: a 100 x 30 picture gets 128 x 32 storage, while mWidth and
  // mHeight stay 100 and 30.
  mStorageWidth = TextureEdgeAtLeast(width);
  mStorageHeight = TextureEdgeAtLeast(height);
  mGlType = glType;
  mGlFormat = glFormat;
  // Without alpha only 8-bit storage drops its alpha channel: OpenGL ES has
  // no RGB form of 4444 and 5551, so those keep RGBA with alpha at maximum.
  if (glFormat == GL_RGBA && glType == GL_UNSIGNED_BYTE && !Has(kAlpha)) mGlFormat = GL_RGB;
  mPixelFormat = PixelFormatOf(mGlType, mGlFormat);
  // Linear filtering is asked for before the upload, whose bind is the first chance to apply it.
  SetFilteringMode(1);
  SetTextureMapMode(0, 0);
  // Left without pixels, so this only defines the level's storage; its content is undefined until
  // it is cleared or filled.
  TGlImage storage;
  storage.mWidth = static_cast<GLsizei>(mStorageWidth);
  storage.mHeight = static_cast<GLsizei>(mStorageHeight);
  storage.mFormat = mGlFormat;
  storage.mType = mGlType;
  UploadImages(&storage, 1);
  // Has to follow the upload, because Clear does nothing while there is no GL texture.
  if (clear) Clear();
  return true;
}

// Takes the storage size as given, with neither padding nor a check against the largest texture
// size, so the caller must pass sides GL accepts. Bad arguments are turned down before any member
// changes.
bool TGLESTextureData::CreateFromRgba(uint32_t width, uint32_t height, uint32_t storageWidth, uint32_t storageHeight,
                                      const uint8_t* rgba) {
  if (!rgba || width == 0 || height == 0 || width > storageWidth || height > storageHeight) return false;
  Set(kSlow, false);
  Set(kAlpha, true);
  mWidth = width;
  mHeight = height;
  mStorageWidth = storageWidth;
  mStorageHeight = storageHeight;
  mGlFormat = GL_RGBA;
  mGlType = GL_UNSIGNED_BYTE;
  mPixelFormat = kFormat8888;
  SetFilteringMode(1);
  SetTextureMapMode(0, 0);
  TGlImage level;
  level.mWidth = static_cast<GLsizei>(storageWidth);
  level.mHeight = static_cast<GLsizei>(storageHeight);
  // Format and type are left at TGlImage's defaults, which are the same GL_RGBA bytes recorded in
  // the members above.
  level.mPixels = rgba;
  return UploadImages(&level, 1);
}

// Main memory needs no padding, so storage and picture have the same size and a row is exactly
// width words long.
bool TGLESTextureData::CreateSlowTexture(uint32_t width, uint32_t height, bool clear) {
  mWidth = mStorageWidth = width;
  mHeight = mStorageHeight = height;
  mSlowPixels.reset(new (std::nothrow) TColor32[static_cast<size_t>(width) * height]);
  if (!mSlowPixels && static_cast<size_t>(width) * height > 0) {
    jxWriteDbg(str::getFormatted("ERROR: no memory for a %u x %u slow texture %s", width, height, mLoadName.GetText()));
    // The sizes go back to 0 so that they do not describe a block that was never allocated.
    mWidth = mHeight = mStorageWidth = mStorageHeight = 0;
    return false;
  }
  Set(kSlow, true);
  mGlFormat = GL_RGBA;
  mGlType = GL_UNSIGNED_BYTE;
  mPixelFormat = kFormat8888;
  if (clear) Clear();
  return true;
}

// Coordinates and sizes are in storage texels and the rectangle must lie within the storage; no
// clipping is done here. An empty rectangle counts as sent.
bool TGLESTextureData::ConvertAndUpload(int x, int y, uint32_t width, uint32_t height, const TColor32* pixels,
                                        uint32_t pitch) {
  if (!mGlTexture) return false;
  if (width == 0 || height == 0) return true;
  const bool alpha = Has(kAlpha);
  const bool rgb = mGlFormat == GL_RGB;
  const uint32_t bytesPerPixel = mGlType == GL_UNSIGNED_BYTE ? (rgb ? 3u : 4u) : 2u;
  const uint32_t bytes = width * height * bytesPerPixel;
  const std::shared_ptr<TRawMemoryCache> scratch = TRawMemoryCache::GetInstance();
  // There is one scratch buffer, so it has to be unlocked on the way out once this lock has
  // succeeded; until then another transfer is refused.
  uint8_t* out = scratch->LockCache(bytes);
  if (!out) return false;  // another transfer holds the scratch buffer (logged)
  uint8_t* o = out;
  for (uint32_t row = 0; row < height; ++row) {
    const TColor32* in = pixels + static_cast<size_t>(row) * pitch;
    for (uint32_t col = 0; col < width; ++col) {
      const TColor32 c = in[col];
      // Without the alpha flag the word's own alpha is ignored, which keeps 4444 and 5551 storage
      // opaque although it has alpha bits.
      const uint32_t r = c.Red(), g = c.Green(), b = c.Blue(), a = alpha ? c.Alpha() : 255u;
      uint16_t v = 0;
      // The low bits of each channel are cut off, not rounded. Red 255, green 128, blue 0, alpha
      // 255 becomes 0xFC01 as 5551, 0xF80F as 4444 and 0xFC00 as 565.
      switch (mGlType) {
        case GL_UNSIGNED_SHORT_5_5_5_1:
          v = static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a >> 7));
          break;
        case GL_UNSIGNED_SHORT_4_4_4_4:
          v = static_cast<uint16_t>((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4));
          break;
        case GL_UNSIGNED_SHORT_5_6_5:
          v = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
          break;
        default:
          *o++ = static_cast<uint8_t>(r);
          *o++ = static_cast<uint8_t>(g);
          *o++ = static_cast<uint8_t>(b);
          if (!rgb) *o++ = static_cast<uint8_t>(a);
          // Goes on to the next column, past the 16-bit store below, because the bytes are already
          // written.
          continue;
      }
      std::memcpy(o, &v, 2);  // GL reads 16-bit values in the machine's order
      o += 2;
    }
  }
  TGlImage rectangle;
  rectangle.mKind = TGlImage::kRectangle;
  rectangle.mX = x;
  rectangle.mY = y;
  rectangle.mWidth = static_cast<GLsizei>(width);
  rectangle.mHeight = static_cast<GLsizei>(height);
  rectangle.mFormat = mGlFormat;
  rectangle.mType = mGlType;
  rectangle.mPixels = out;
  UploadImages(&rectangle, 1);
  // GL has copied the pixels by the time the upload returns, so the scratch buffer may be reused
  // from here on.
  scratch->UnlockCache();
  return true;
}

bool TGLESTextureData::FillSurface(uint32_t width, uint32_t height, const TColor32* pixels) {
  if (!pixels) return false;
  width = std::min(width, mStorageWidth);
  height = std::min(height, mStorageHeight);
  // Slow storage already holds TColor32 words, so rows are copied unconverted; GL storage goes
  // through ConvertAndUpload.
  if (Has(kSlow)) {
    if (!mSlowPixels) return false;
    for (uint32_t row = 0; row < height; ++row)
      std::memcpy(mSlowPixels.get() + static_cast<size_t>(row) * mStorageWidth, pixels + static_cast<size_t>(row) * width,
                  width * sizeof(TColor32));
    return true;
  }
  ConvertAndUpload(0, 0, width, height, pixels, width);
  return true;
}

// Each call needs a PopAsTarget with the same withViewport, or the viewport stack ends up out of
// step. Becoming a target also makes the cache call ForgetBlankArea, so callers that know better
// must restore that knowledge afterwards.
void TGLESTextureData::PushAsTarget(bool withViewport) {
  TRendererData::StorageChanging(this, false);
  TGlStateCache* cache = TGlStateCache::Get();
  cache->PushRenderTarget(this);
  const TRect box(0, 0, static_cast<int32_t>(mStorageWidth), static_cast<int32_t>(mStorageHeight));
  cache->PushScissor(box);
  if (withViewport) cache->PushViewport(box);
}

void TGLESTextureData::PopAsTarget(bool withViewport) {
  TGlStateCache* cache = TGlStateCache::Get();
  if (withViewport) cache->PopViewport();
  cache->PopScissor();
  cache->PopRenderTarget();
  // The previous target is bound again now: whoever reads the screen next
  // must not find this texture attached.
  cache->SynchronizeCvAndGlStates();
}

void TGLESTextureData::Clear() {
  // A slow texture is cleared to the end of its storage in memory, without touching GL.
  if (Has(kSlow) || mSlowPixels) {
    if (mSlowPixels)
      std::memset(static_cast<void*>(mSlowPixels.get()), 0,
                  static_cast<size_t>(mStorageWidth) * mStorageHeight * sizeof(TColor32));
    return;
  }
  if (!mGlTexture) return;
  TGlStateCache* cache = TGlStateCache::Get();
  TGlStateCache::TEnablesScope enables(cache);
  bool cleared = false;
  PushAsTarget(false);
  // glClear obeys the scissor box and the colour mask, so the scissor is set to the whole storage
  // and all channels are made writable first.
  cache->Want(TGlStateCache::kScissorTest, true);
  {
    TGlStateCache::TColorWriteScope writeAll(cache, true, true);
    cache->SynchronizeCvAndGlStates();
    // If the texture could not be attached, another target is still bound, and clearing now would
    // wipe that one.
    if (cache->GetFrameBuffer()->GetTarget() == this) {
      const TGlApi& gl = jxGl();
      gl.ClearColor(0, 0, 0, 0);
      gl.Clear(GL_COLOR_BUFFER_BIT);
      cleared = true;
    }
  }
  PopAsTarget(false);
  // Still being a target means an outer pass may go on drawing into the storage unseen, so it is
  // not noted as blank then.
  if (cleared && !cache->IsRenderTarget(this)) {
    mBlankOutsideKnown = true;
    mNonBlank = TRect(0, 0, 0, 0);
  }
}

void TGLESTextureData::FillRect(int left, int top, int right, int bottom, const TColor& colour) {
  // Clipped to this texture's own image, render target or not.
  left = std::max(left, 0);
  // The limits are the picture's size, not the padded storage's, so the padding is left as it is.
  top = std::max(top, 0);
  right = std::min(right, static_cast<int>(mWidth));
  bottom = std::min(bottom, static_cast<int>(mHeight));
  if (left >= right || top >= bottom) return;
  TColor c = colour;
  // A texture without alpha stays opaque even when the given colour is translucent.
  if (!Has(kAlpha)) c.alpha = 1.0f;
  if (Has(kSlow)) {
    if (!mSlowPixels) return;
    const TColor32 v(c);
    for (int y = top; y < bottom; ++y)
      std::fill(mSlowPixels.get() + static_cast<size_t>(y) * mStorageWidth + left,
                mSlowPixels.get() + static_cast<size_t>(y) * mStorageWidth + right, v);
    return;
  }
  FillRectWithColor(TRect(left, top, right, bottom), c);
}

// Draws an untextured quad with blending and the tests off, so the colour replaces what was there.
// The rectangle is narrowed to 16-bit coordinates and must fit them.
void TGLESTextureData::FillRectWithColor(const TRect& rect, const TColor& colour) {
  if (!mGlTexture) return;
  TGlStateCache* cache = TGlStateCache::Get();
  TGlStateCache::TEnablesScope enables(cache);
  PushAsTarget(true);
  cache->Want(TGlStateCache::kScissorTest, true);
  cache->Want(TGlStateCache::kBlend, false);
  cache->Want(TGlStateCache::kAlphaTest, false);
  cache->Want(TGlStateCache::kDepthTest, false);
  cache->Want(TGlStateCache::kCullFace, false);
  {
    // Spans the whole storage, so one unit is one texel and the rectangle's numbers can be used
    // directly.
    TGlStateCache::TProjectionScope projection(
        cache, TGlStateCache::OrthoMatrix(0.0f, static_cast<float>(mStorageWidth), 0.0f,
                                          static_cast<float>(mStorageHeight), -1.0f, 1.0f));
    TGlStateCache::TModelViewScope modelView(cache, TMat4::IDENTITY);
    TGlStateCache::TColorWriteScope writeAll(cache, true, true);
    TGlStateCache::TColorScope fill(cache, TColor32(colour));
    TGlStateCache::TTextureScope untextured(cache, nullptr);
    GL::DrawRect(static_cast<int16_t>(rect.left), static_cast<int16_t>(rect.top), static_cast<int16_t>(rect.right),
                 static_cast<int16_t>(rect.bottom));
  }
  PopAsTarget(true);
}

// Hands out TColor32 words whose rows are the storage width apart, which may be more than the
// picture's width. Slow textures give their own block; GL ones give a buffer, filled by a
// read-back unless the lock is write-only. The storage must keep its size until Unlock.
bool TGLESTextureData::Lock(TColor32** pixels, uint32_t* pitch, TTexture::ELockModes mode) {
  if (!pixels || !pitch) {
    jxWriteDbg("ERROR: Called Lock() with NULL data or pitch.");
    return false;
  }
  mLockMode = mode;
  *pitch = mStorageWidth;
  if (Has(kSlow)) {
    if (!mSlowPixels) return false;
    *pixels = mSlowPixels.get();
    mLocked = true;
    return true;
  }
  if (!mGlTexture) return false;
  const size_t count = static_cast<size_t>(mStorageWidth) * mStorageHeight;
  // A second lock without an unlock between finds the buffer still here and goes on using it.
  if (!mLockBuffer) {
    SSpareLockBuffer& spare = TEngineServices::Get().mProcessState.Get<SSpareLockBuffer>();
    if (spare.mWords && spare.mCount >= count) {
      // Blank as a new buffer is: a write-only lock hands out blank words.
      mLockBuffer = std::move(spare.mWords);
      // The spare's full size is kept, not the size needed: a 1024 x 1024 spare lent to a 256 x
      // 256 texture still counts 1048576 words when it is handed back.
      mLockCapacity = spare.mCount;
      mLockBufferBlank = spare.mBlank;
      spare.mCount = 0;
      spare.mBlank = false;
      // A lock that reads skips this, as the read-back overwrites the storage's words. The whole
      // capacity is cleared, because the blank flag speaks for the words beyond the storage too.
      if (mode == TTexture::kLockWriteOnly && !mLockBufferBlank) {
        std::memset(static_cast<void*>(mLockBuffer.get()), 0, mLockCapacity * sizeof(TColor32));
        mLockBufferBlank = true;
      }
    } else {
      mLockBuffer.reset(new (std::nothrow) TColor32[count]);
      mLockCapacity = count;
      mLockBufferBlank = true;
    }
  }
  if (!mLockBuffer) {
    jxWriteDbg(str::getFormatted("ERROR: no memory to lock texture %s", mLoadName.GetText()));
    return false;
  }
  if (mode != TTexture::kLockWriteOnly) {
    TGlStateCache* cache = TGlStateCache::Get();
    // Reading the pixels back changes none of them.
    const bool blankKnown = mBlankOutsideKnown;
    PushAsTarget(false);
    cache->SynchronizeCvAndGlStates();
    const bool attached = cache->GetFrameBuffer()->GetTarget() == this;
    // Blank no more where the storage's pixels are read into it; beyond
    // them as it was.
    mLockWrittenKnown = false;
    if (attached) {
      jxGl().PixelStorei(GL_PACK_ALIGNMENT, 4);
      jxGl().ReadPixels(0, 0, static_cast<GLsizei>(mStorageWidth), static_cast<GLsizei>(mStorageHeight), GL_RGBA,
                        GL_UNSIGNED_BYTE, mLockBuffer.get());
    }
    PopAsTarget(false);
    mBlankOutsideKnown = blankKnown;
    // Nothing was read, so the lock fails, and the buffer goes to the spare marked as not blank.
    if (!attached) {
      KeepLockBuffer();
      return false;
    }
    // GL hands out red, green, blue, alpha bytes; every lock answers
    // TColor32 words (blue, green, red, alpha), as a slow texture's block is.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(mLockBuffer.get());
    // Swaps the first and third byte of each word: 10 20 30 FF from GL becomes 30 20 10 FF. The
    // same swap is not needed on the way back, since ConvertAndUpload reads the channels by name.
    for (size_t i = 0; i < count; ++i, bytes += 4) std::swap(bytes[0], bytes[2]);
  }
  *pixels = mLockBuffer.get();
  mLocked = true;
  return true;
}

void TGLESTextureData::Unlock() {
  if (!mLocked) return;
  mLocked = false;
  // After a read-only lock nothing is written back, so changes made to a GL texture's buffer are
  // dropped.
  if (mLockMode != TTexture::kLockReadOnly) {
    TColor32* words = Has(kSlow) ? mSlowPixels.get() : mLockBuffer.get();
    // Callers may have left any alpha in the words, so it is forced to 255 before the upload reads
    // them.
    if (words && !Has(kAlpha)) {
      const size_t count = static_cast<size_t>(mStorageWidth) * mStorageHeight;
      for (size_t i = 0; i < count; ++i) words[i].SetAlpha(255);
    }
    if (!Has(kSlow) && mLockBuffer) UploadLockBuffer();
  }
  // Must come after the upload, which records the written box that lets the buffer be cleared
  // cheaply. For a slow texture there is no lock buffer and this does nothing.
  KeepLockBuffer();
  mLockMode = 0;
}

namespace {

// The box of the words that are not 0 (transparent black) in a block of
// `width` x `height` words, rows `width` apart; empty when there are none.
TRect NonBlankBox(const TColor32* words, uint32_t width, uint32_t height) {
  static_assert(sizeof(TColor32) == sizeof(uint32_t), "a colour is one word");
  // All four channels have to be 0: a word with alpha 0 but some colour left counts as written, so
  // that it is neither skipped by an upload nor left behind in the spare.
  auto blank = [](const TColor32& c) {
    uint32_t v;
    std::memcpy(&v, &c, sizeof v);
    return v == 0;
  };
  // Right and bottom are exclusive. With words set only at column 2 of row 1 and column 5 of row
  // 2, the box is (2, 1, 6, 3).
  int32_t top = -1, bottom = -1;
  int32_t left = static_cast<int32_t>(width), right = 0;
  for (uint32_t row = 0; row < height; ++row) {
    const TColor32* line = words + static_cast<size_t>(row) * width;
    uint32_t first = 0;
    while (first < width && blank(line[first])) ++first;
    if (first == width) continue;
    // The backward scan needs no bound, because the word at first is known not to be blank and
    // stops it.
    uint32_t last = width;
    while (blank(line[last - 1])) --last;
    if (top < 0) top = static_cast<int32_t>(row);
    bottom = static_cast<int32_t>(row) + 1;
    left = std::min(left, static_cast<int32_t>(first));
    right = std::max(right, static_cast<int32_t>(last));
  }
  if (top < 0) return TRect(0, 0, 0, 0);
  return TRect(left, top, right, bottom);
}

bool EmptyBox(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void TGLESTextureData::KeepLockBuffer() {
  if (!mLockBuffer) return;
  SSpareLockBuffer& spare = TEngineServices::Get().mProcessState.Get<SSpareLockBuffer>();
  // Only a buffer larger than the spare replaces it; otherwise this one is freed by the reset
  // below.
  if (!spare.mWords || spare.mCount < mLockCapacity) {
    // Blank again when all it holds is the box the unlock found written
    // and it was blank beyond the storage's words.
    const bool blank = mLockBufferBlank && mLockWrittenKnown;
    // Clearing the box alone is what makes this cheap: a 40 x 20 box in a 2048 x 2048 buffer costs
    // 800 words, not 4194304.
    if (blank && !EmptyBox(mLockWritten)) {
      const size_t width = static_cast<size_t>(mLockWritten.right - mLockWritten.left);
      for (int32_t row = mLockWritten.top; row < mLockWritten.bottom; ++row)
        std::memset(static_cast<void*>(mLockBuffer.get() + static_cast<size_t>(row) * mStorageWidth + mLockWritten.left),
                    0, width * sizeof(TColor32));
    }
    spare.mWords = std::move(mLockBuffer);
    spare.mCount = mLockCapacity;
    spare.mBlank = blank;
  }
  mLockBuffer.reset();
  mLockCapacity = 0;
  mLockBufferBlank = false;
  mLockWrittenKnown = false;
}

void TGLESTextureData::UploadLockBuffer() {
  TColor32* words = mLockBuffer.get();
  // mLockWrittenKnown stays unset on this path, so KeepLockBuffer passes the buffer on as not
  // blank.
  if (!Has(kAlpha)) {
    // Every word was made opaque: nothing is blank.
    ConvertAndUpload(0, 0, mStorageWidth, mStorageHeight, words, mStorageWidth);
    return;
  }
  const TRect now = NonBlankBox(words, mStorageWidth, mStorageHeight);
  mLockWritten = now;
  mLockWrittenKnown = true;
  TRect send(0, 0, static_cast<int32_t>(mStorageWidth), static_cast<int32_t>(mStorageHeight));
  // Inside a render-target pass of its own GL may draw into the storage
  // after this upload, unseen here.
  const TGlStateCache* cache = TGlStateCache::Peek();
  // Asked before the upload, and used below to keep the blank area unknown as long as such a pass
  // is open.
  const bool drawnInto = cache && cache->IsRenderTarget(this);
  // The old box has to be sent along with the new one, or texels that were erased would stay in
  // GL. With (0, 0, 100, 20) before and (10, 0, 60, 40) now, (0, 0, 100, 40) goes out. When the
  // blank area is not known, the whole storage does.
  if (mBlankOutsideKnown) {
    // Outside both boxes GL holds blank words and the buffer does too.
    if (EmptyBox(now)) send = mNonBlank;
    else if (EmptyBox(mNonBlank)) send = now;
    else
      send = TRect(std::min(now.left, mNonBlank.left), std::min(now.top, mNonBlank.top),
                   std::max(now.right, mNonBlank.right), std::max(now.bottom, mNonBlank.bottom));
  }
  // With both boxes empty GL already holds the buffer's content, and nothing is uploaded.
  const bool sent = EmptyBox(send) ||
                    ConvertAndUpload(send.left, send.top, static_cast<uint32_t>(send.right - send.left),
                                     static_cast<uint32_t>(send.bottom - send.top),
                                     words + static_cast<size_t>(send.top) * mStorageWidth + send.left, mStorageWidth);
  // The upload forgot what was known; GL now holds exactly the buffer, or,
  // when it was refused, whatever it held before.
  mBlankOutsideKnown = sent && !drawnInto;
  // Recorded even after a refused upload; that does no harm, as the box is read only while
  // mBlankOutsideKnown is set, and the next unlock then sends everything.
  mNonBlank = now;
}

void TGLESTextureData::BindTexture() { jxGl().BindTexture(GL_TEXTURE_2D, mGlTexture); }

void TGLESTextureData::UnbindTexture() { jxGl().BindTexture(GL_TEXTURE_2D, 0); }

// Sets parameters on whichever texture GL has bound, so this one must be bound first.
void TGLESTextureData::UpdateTextureSettings() {
  // Every change of what is wanted takes a new generation.
  if (mSettledGeneration == mSamplingGeneration && mSettledExact == mTexelExact) return;
  for (int i = 0; i < 4; ++i) {
    GLint v = mWanted[i];
    // Only the two filters are switched, and only from plain linear; mipmap filters and wrap modes
    // pass through unchanged.
    if (i < 2 && mTexelExact && v == GL_LINEAR) v = GL_NEAREST;
    // A parameter nobody has asked for is kUnset on both sides and is skipped here, so the marker
    // does not reach GL.
    if (v == mApplied[i]) continue;
    mApplied[i] = v;
    jxGl().TexParameteri(GL_TEXTURE_2D, kParameterNames[i], v);
  }
  mSettledGeneration = mSamplingGeneration;
  mSettledExact = mTexelExact;
}

void TGLESTextureData::SetFilteringMode(int32_t mode) {
  if (mode != 0 && mode != 1) return;
  const GLint v = mode == 1 ? GL_LINEAR : GL_NEAREST;
  // Returning early keeps the generation, and with it the settled state and the renderer's note,
  // valid.
  if (mWanted[0] == v && mWanted[1] == v) return;
  // Announced before the change, so that sprites already batched are drawn with the old filter.
  TRendererData::StorageChanging(this, false);
  mWanted[0] = mWanted[1] = v;
  TouchSampling();
}

void TGLESTextureData::SetTextureMapMode(int32_t s, int32_t t) {
  GLint v;
  // The two directions are handled separately: a mode that has no GL counterpart leaves its own
  // direction as it was and does not stop the other.
  if (GL::TextureWrapParameter(s, &v) && mWanted[2] != v) {
    TRendererData::StorageChanging(this, false);
    mWanted[2] = v;
    TouchSampling();
  }
  if (GL::TextureWrapParameter(t, &v) && mWanted[3] != v) {
    TRendererData::StorageChanging(this, false);
    mWanted[3] = v;
    TouchSampling();
  }
}

// Takes a raw GL name and value; the value is not checked, and a name outside the four known ones
// is logged and changes nothing.
void TGLESTextureData::SetTexParameter(uint32_t name, int32_t value) {
  for (int i = 0; i < 4; ++i) {
    if (kParameterNames[i] == name) {
      if (mWanted[i] != value) {
        TRendererData::StorageChanging(this, false);
        TouchSampling();
      }
      mWanted[i] = value;
      return;
    }
  }
  jxWriteDbg(str::getFormatted("Illegal enum %d requested in GlTexParamToIdx", static_cast<int32_t>(name)));
}

std::unique_ptr<TGLESTextureData> jxNewSurfaceTextureData() { return std::make_unique<TGLESTextureData>(); }

}  // namespace CV52
