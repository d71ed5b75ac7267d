// Copies between textures and to the display. Either side may be a GPU
// texture or a slow one in main memory, which gives six paths. Every path
// clips to both textures, so no pixel outside either is read or written, and
// destination pixels no source pixel covers keep their value.
#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/renderer.h"
#include "core/texture/texturedata.h"

namespace CV52 {

namespace {

// Left equals right and top equals bottom, so HasArea rejects it.
constexpr TRect kEmptyRect(-1, -1, -1, -1);

// Right and bottom are exclusive, so a rectangle whose edges meet or cross holds no pixels.
bool HasArea(const TRect& r) { return r.left < r.right && r.top < r.bottom; }

// Null for a missing texture as well as for one without storage, so callers need a single test.
TGLESTextureData* DataOf(const std::shared_ptr<TTexture>& texture) {
  return texture ? texture->GetStorage(false) : nullptr;
}

// Words of `source` to `destination`; `sourceRect` is clipped to the source
// image and the destination rectangle to the destination image.
void BlitMemTextureToMemTexture(const TPoint& destination, const TRect& sourceRect, const TColor32* sourcePixels,
                                uint32_t sourceStride, const TPoint& sourceSize, TColor32* destinationPixels,
                                uint32_t destinationStride, const TPoint& destinationSize, bool honourColourMask) {
  // All bits set means whole words are copied, alpha included.
  uint32_t mask = 0xFFFFFFFFu;
  if (honourColourMask) {
    // TColor32 keeps alpha in its top byte and the colour in the three below.
    const TGlStateCache* cache = TGlStateCache::Get();
    // With colour writes on and alpha writes off the mask is 0x00FFFFFF; with both off it is 0 and
    // the loop leaves every word as it was.
    mask = (cache->WantedColorWrite() ? 0x00FFFFFFu : 0u) | (cache->WantedAlphaWrite() ? 0xFF000000u : 0u);
  }
  const TRect src = TGLESTextureData::ClipRectToRect(sourceRect, TRect(0, 0, sourceSize.x, sourceSize.y));
  if (!HasArea(src)) return;
  // Sized from the unclipped source rectangle, so the offset between source and destination stays
  // fixed and the loop can skip the pixels that fall outside the source.
  const TRect wanted(destination.x, destination.y, destination.x + (sourceRect.right - sourceRect.left),
                     destination.y + (sourceRect.bottom - sourceRect.top));
  const TRect dst = TGLESTextureData::ClipRectToRect(wanted, TRect(0, 0, destinationSize.x, destinationSize.y));
  if (!HasArea(dst)) return;
  for (int32_t y = dst.top; y < dst.bottom; ++y) {
    const int32_t sy = y + sourceRect.top - destination.y;
    if (sy < src.top || sy >= src.bottom) continue;
    for (int32_t x = dst.left; x < dst.right; ++x) {
      // With a source rectangle starting at x = -2 and a destination x of 10, column 10 maps to -2
      // and is skipped, and column 12 maps to source column 0.
      const int32_t sx = x + sourceRect.left - destination.x;
      if (sx < src.left || sx >= src.right) continue;
      uint32_t& d = destinationPixels[static_cast<size_t>(y) * destinationStride + x].mColor;
      const uint32_t s = sourcePixels[static_cast<size_t>(sy) * sourceStride + sx].mColor;
      // Masked-out bits keep the destination's value: 0x80112233 overwritten by 0xFF445566 under
      // mask 0x00FFFFFF becomes 0x80445566.
      d = (d & ~mask) | (s & mask);
    }
  }
}

}  // namespace

// Any result without area is replaced by the one empty rectangle, so callers need HasArea and no
// other check on what comes back.
TRect TGLESTextureData::ClipRectToRect(const TRect& a, const TRect& b) {
  TRect r;
  r.Intersect(a, b);
  return HasArea(r) ? r : kEmptyRect;
}

// Picks the path from where each side keeps its pixels; a null destination means the display. A
// destination that has no storage ends the call without copying.
void TGLESTextureData::CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) {
  // A null source means the whole image, measured by the image size and not by the storage, which
  // may be larger.
  const TRect rect = source ? *source : TRect(0, 0, static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight));
  const TPoint point(x, y);
  const bool slow = Has(kSlow);
  if (destination) {
    TGLESTextureData* target = DataOf(destination);
    if (!target) return;
    if (slow && target->IsSlow())
      CopySlowTextureToSlowTexture(point, rect, destination);
    else if (slow)
      CopySlowTextureToGpuTexure(point, rect, destination);
    else if (target->IsSlow())
      CopyGpuTextureToSlowTexture(point, rect, destination);
    else
      CopyGpuTextureToGpuTexure(point, rect, destination);
  } else if (slow) {
    CopySlowTextureToDisplay(point, rect);
  } else {
    CopyGpuTextureToDisplay(point, rect);
  }
}

// Rows lie mStorageWidth words apart on each side, while clipping uses the image sizes, so padding
// in the storage is neither read nor written. The wanted colour and alpha write flags apply to
// this copy.
void TGLESTextureData::CopySlowTextureToSlowTexture(const TPoint& destination, const TRect& source,
                                                    const std::shared_ptr<TTexture>& target) {
  TGLESTextureData* d = DataOf(target);
  if (!d || !mSlowPixels || !d->mSlowPixels) return;
  BlitMemTextureToMemTexture(destination, source, mSlowPixels.get(), mStorageWidth,
                             TPoint(static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight)), d->mSlowPixels.get(),
                             d->mStorageWidth, TPoint(static_cast<int32_t>(d->mWidth), static_cast<int32_t>(d->mHeight)),
                             true);
}

// Takes just the width and height from `size`; its position is ignored, so `pixels` must already
// point at the first word to upload. `pitch` is the distance between source rows in words, not
// bytes.
void TGLESTextureData::BlitMemToGPUTexture(const TColor32* pixels, uint32_t pitch, const TRect& size,
                                           const TPoint& destination) {
  ConvertAndUpload(destination.x, destination.y, static_cast<uint32_t>(size.right - size.left),
                   static_cast<uint32_t>(size.bottom - size.top), pixels, pitch);
}

// Clips to the source first and then to the destination, carrying each cut over to the other side.
// For a 64x64 source, rectangle (-4, 0, 28, 32), destination (0, 0) and a 16x16 target, the first
// clip gives (0, 0, 28, 32) landing at (4, 0); the second leaves 12x16 pixels, uploaded at (4, 0).
void TGLESTextureData::CopySlowTextureToGpuTexure(const TPoint& destination, const TRect& source,
                                                  const std::shared_ptr<TTexture>& target) {
  TGLESTextureData* d = DataOf(target);
  if (!d || !mSlowPixels) return;
  TRect src = ClipRectToRect(source, TRect(0, 0, static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight)));
  if (!HasArea(src)) {
    jxWriteDbg("ERROR : TSlowTextureSubRegion() called with source rect outside of slow texture.");
    return;
  }
  // Whatever was cut from the left or top of the source moves the landing point by the same
  // amount, so the remaining pixels keep their places.
  TPoint at(destination.x + src.left - source.left, destination.y + src.top - source.top);
  // Clip to the destination image as well.
  const TRect dst = ClipRectToRect(TRect(at.x, at.y, at.x + src.right - src.left, at.y + src.bottom - src.top),
                                   TRect(0, 0, static_cast<int32_t>(d->mWidth), static_cast<int32_t>(d->mHeight)));
  if (!HasArea(dst)) return;
  // What the destination clip cut from the left and top is skipped in the source as well: landing
  // at x = -3 starts reading three columns further in.
  src.left += dst.left - at.x;
  src.top += dst.top - at.y;
  src.right = src.left + (dst.right - dst.left);
  src.bottom = src.top + (dst.bottom - dst.top);
  // Steps to the first clipped pixel here, because BlitMemToGPUTexture does not look at the
  // rectangle's position.
  d->BlitMemToGPUTexture(mSlowPixels.get() + static_cast<size_t>(src.top) * mStorageWidth + src.left, mStorageWidth,
                         src, TPoint(dst.left, dst.top));
}

// Goes through a temporary GPU texture the size of the source rectangle, since the display path
// draws by sampling a texture. The temporary is released when the function returns.
void TGLESTextureData::CopySlowTextureToDisplay(const TPoint& destination, const TRect& source) {
  const int32_t w = source.right - source.left, h = source.bottom - source.top;
  // Checked before the casts below, where a negative size would turn into a huge unsigned one.
  if (w <= 0 || h <= 0) return;
  std::shared_ptr<TTexture> temporary =
      TTexture::Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h), Has(kAlpha), TTexture::kTypeRenderTarget,
                       str());
  TGLESTextureData* t = DataOf(temporary);
  if (!t) return;
  // The source rectangle's corner lands at (0, 0), which is why the second copy reads from there.
  CopySlowTextureToGpuTexure(TPoint(0, 0), source, temporary);
  // The whole temporary texture goes to the display.
  t->CopyGpuTextureToDisplay(destination, TRect(0, 0, w, h));
}

// Draws this texture as a rectangle, one texel to a pixel, into whichever target the cache has
// set. The caller sets that target first and passes its size, which drives the clipping, the
// projection and the viewport. The scopes put their state back on return; callers synchronise GL
// afterwards.
void TGLESTextureData::CopyGpuTextureToCurrentRenderTarget(const TPoint& destination, const TRect& source,
                                                           const TPoint& targetSize) {
  if (!mGlTexture || mStorageWidth == 0 || mStorageHeight == 0) return;
  const TRect src = ClipRectToRect(source, TRect(0, 0, static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight)));
  if (!HasArea(src)) return;
  const TPoint at(destination.x + src.left - source.left, destination.y + src.top - source.top);
  const TRect dst = ClipRectToRect(TRect(at.x, at.y, at.x + src.right - src.left, at.y + src.bottom - src.top),
                                   TRect(0, 0, targetSize.x, targetSize.y));
  if (!HasArea(dst)) return;
  // First source pixel left after both clips: a source starting at 0 and sent to x = -8 has
  // dst.left = 0 and at.x = -8, so reading starts at column 8.
  const int32_t sl = src.left + dst.left - at.x, st = src.top + dst.top - at.y;

  TGlStateCache* cache = TGlStateCache::Get();
  TGlStateCache::TEnablesScope enables(cache);
  // With blending and the tests off, each covered pixel is replaced by the source's, alpha
  // included, whatever state the game had asked for.
  cache->Want(TGlStateCache::kBlend, false);
  cache->Want(TGlStateCache::kAlphaTest, false);
  cache->Want(TGlStateCache::kDepthTest, false);
  cache->Want(TGlStateCache::kCullFace, false);
  cache->Want(TGlStateCache::kScissorTest, false);
  TGlStateCache::TColorWriteScope writeAll(cache, true, true);
  SetFilteringMode(0);
  SetTextureMapMode(0, 0);
  TGlStateCache::TTextureScope sampled(cache, this);
  TGlStateCache::TModelViewScope modelView(cache, TMat4::IDENTITY);
  // A texture's rows run upwards in GL; the display's rows count from the top.
  const float W = static_cast<float>(targetSize.x), H = static_cast<float>(targetSize.y);
  // For the display, y = 0 is the top edge. For a texture it is the bottom edge, which is where GL
  // keeps row 0, so row 0 of the source lands in row 0 of the target; one projection for both
  // would turn one of them upside down.
  const bool toDisplay = cache->GetRenderTarget() == nullptr;
  TGlStateCache::TProjectionScope projection(cache, toDisplay
                                                        ? TGlStateCache::OrthoMatrix(0.0f, W, H, 0.0f, -1.0f, 1.0f)
                                                        : TGlStateCache::OrthoMatrix(0.0f, W, 0.0f, H, -1.0f, 1.0f));
  TGlStateCache::TViewportScope viewport(cache, TRect(0, 0, targetSize.x, targetSize.y));
  // Coordinates are taken over the storage, which may be larger than the
  // image: the pixels read are the source rectangle's own.
  const float sw = static_cast<float>(mStorageWidth), sh = static_cast<float>(mStorageHeight);
  const int32_t w = dst.right - dst.left, h = dst.bottom - dst.top;
  // Width and height are the same on both sides, so nothing is scaled. With storage 128 wide, sl =
  // 10 and w = 50, u runs from 10 / 128 = 0.078125 to 60 / 128 = 0.46875. The corners are narrowed
  // to int16_t, so target sizes must not exceed 32767.
  GL::DrawTexturedRect(static_cast<int16_t>(dst.left), static_cast<int16_t>(dst.top), static_cast<int16_t>(dst.right),
                       static_cast<int16_t>(dst.bottom), static_cast<float>(sl) / sw, static_cast<float>(st) / sh,
                       static_cast<float>(sl + w) / sw, static_cast<float>(st + h) / sh);
}

// Needs the display's size for clipping and projection. It asks the renderer first and falls back
// to the cache's screen viewport when there is no renderer, when a texture is the current target,
// or when the answer is empty. If the viewport is empty too, clipping leaves nothing to draw.
void TGLESTextureData::CopyGpuTextureToDisplay(const TPoint& destination, const TRect& source) {
  uint32_t w = 0, h = 0;
  if (TRendererImpl* impl = TRendererImpl::msRendererImplInstance) {
    impl->GetRenderTargetDims(w, h);
    if (impl->GetRenderTarget()) w = h = 0;  // the dimensions of a target, not the display's
  }
  TGlStateCache* cache = TGlStateCache::Get();
  if (w == 0 || h == 0) {
    const TRect& screen = cache->GetScreenViewport();
    // Clamped at zero so that an inverted rectangle does not wrap round to a huge unsigned size.
    w = static_cast<uint32_t>(std::max(0, screen.right - screen.left));
    h = static_cast<uint32_t>(std::max(0, screen.bottom - screen.top));
  }
  {
    // The block ends this scope before the synchronising call below, which then works with the
    // caller's render target restored.
    TGlStateCache::TRenderTargetScope screen(cache, nullptr);
    CopyGpuTextureToCurrentRenderTarget(destination, source, TPoint(static_cast<int32_t>(w), static_cast<int32_t>(h)));
  }
  cache->SynchronizeCvAndGlStates();
}

// The same drawing as for the display, aimed at the destination texture. The size passed is the
// image's, so the storage beyond it stays outside the viewport.
void TGLESTextureData::CopyGpuTextureToGpuTexure(const TPoint& destination, const TRect& source,
                                                 const std::shared_ptr<TTexture>& target) {
  TGLESTextureData* d = DataOf(target);
  if (!d || !d->mGlTexture) return;
  TGlStateCache* cache = TGlStateCache::Get();
  {
    TGlStateCache::TRenderTargetScope into(cache, d);
    CopyGpuTextureToCurrentRenderTarget(destination, source,
                                        TPoint(static_cast<int32_t>(d->mWidth), static_cast<int32_t>(d->mHeight)));
  }
  cache->SynchronizeCvAndGlStates();
}

// OpenGL ES has no call that reads a texture's image back, so this texture is made the render
// target and its pixels are read from the frame buffer.
void TGLESTextureData::CopyGpuTextureToSlowTexture(const TPoint& destination, const TRect& source,
                                                   const std::shared_ptr<TTexture>& target) {
  TGLESTextureData* d = DataOf(target);
  if (!d || !mGlTexture) return;
  TGlStateCache* cache = TGlStateCache::Get();
  {
    TGlStateCache::TRenderTargetScope readFrom(cache, this);
    CopyCurrentRenderTargetToSlowTexture(destination, source,
                                         TPoint(static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight)), d);
  }
  cache->SynchronizeCvAndGlStates();
}

// Called on the texture being read, which must already be the cache's wanted render target.
// Clipping follows the same two steps as the other paths, with `sourceSize` as the source's
// bounds.
void TGLESTextureData::CopyCurrentRenderTargetToSlowTexture(TPoint destination, const TRect& source,
                                                            const TPoint& sourceSize, TGLESTextureData* target) {
  if (!target || !target->mSlowPixels) return;
  const TRect src = ClipRectToRect(source, TRect(0, 0, sourceSize.x, sourceSize.y));
  if (!HasArea(src)) return;
  const TPoint at(destination.x + src.left - source.left, destination.y + src.top - source.top);
  const TRect dst = ClipRectToRect(TRect(at.x, at.y, at.x + src.right - src.left, at.y + src.bottom - src.top),
                                   TRect(0, 0, static_cast<int32_t>(target->mWidth), static_cast<int32_t>(target->mHeight)));
  if (!HasArea(dst)) return;
  const int32_t sl = src.left + dst.left - at.x, st = src.top + dst.top - at.y;
  TGlStateCache* cache = TGlStateCache::Get();
  // Brings GL in line with the wanted state now, so that the attachment has been tried before the
  // next line looks at its result.
  cache->SynchronizeCvAndGlStates();
  // When a texture cannot be attached, TFrameBuffer falls back to the previous target or the
  // screen, and reading on would copy that picture instead.
  if (cache->GetFrameBuffer()->GetTarget() != this) return;  // not attachable: nothing to read
  // Writes straight into the slow texture's words, starting at the clipped corner: dst.top = 2,
  // dst.left = 5 and a storage width of 64 give word 2 * 64 + 5 = 133.
  GL::ReadPixelsIntoSubImage(sl, st, dst.right - dst.left, dst.bottom - dst.top,
                             static_cast<int>(target->mStorageWidth), 0,
                             reinterpret_cast<uint8_t*>(target->mSlowPixels.get() +
                                                        static_cast<size_t>(dst.top) * target->mStorageWidth + dst.left));
}

}  // namespace CV52
