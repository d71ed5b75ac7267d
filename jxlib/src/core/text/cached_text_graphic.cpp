#include "core/text/cached_text_graphic.h"

#include <cmath>
#include <vector>

#include "core/config.h"
#include "core/image/image.h"
#include "base/debug.h"
#include "core/render/effect.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/text/mini_vec_draw.h"
#include "core/texture/spritedraw.h"
#include "core/texture/surfacetexture.h"

namespace CV52 {

namespace {

struct SCachedTextGraphics {
  std::set<TCachedTextGraphic*> mLive;
};

// Caches given up by texts that ended, kept for the next text of the same
// cache size and format: a text made for a moment (a score that pops up, a
// notice) would otherwise have a texture of up to megabytes made, cleared
// and freed each time. Each is drawn over whole (its lock clears it) before
// it shows anything again.
struct SSpareTextCaches {
  static constexpr size_t kMax = 2;
  struct SSpare {
    std::shared_ptr<TTexture> mTexture;
    bool mSixteenBit;  // of its storage, whatever the setting says now
  };
  std::vector<SSpare> mSpares;
};

SSpareTextCaches& SpareCaches() { return TEngineServices::Get().mProcessState.Get<SSpareTextCaches>(); }

bool SixteenBitCaches() { return TConfig::IsEnabled(str(TConfig::kUse16bitTextSurfaces)); }

// Keeps a cache, in place of the oldest spare when full, when the graphic's
// handle is the only one besides the renderer's own (which only name it as
// the texture drawn last): a texture someone else still holds must not be
// drawn over with another text.
void GiveBackCache(std::shared_ptr<TTexture>& cache) {
  std::shared_ptr<TTexture> given = std::move(cache);
  if (!given) return;
  const TRenderer* renderer = TRenderer::Peek();
  if (given.use_count() != 1 + (renderer ? renderer->CountOwnHandles(given.get()) : 0)) return;
  TSurfaceTexture* surface = TSurfaceTexture::FromTexture(given.get());
  const TGLESTextureData* data = surface ? surface->GetTextureData() : nullptr;
  if (!data) return;
  // A sprite of it still waiting to be drawn shows this text, not the next.
  TRendererData::StorageHandedOn(data);
  std::vector<SSpareTextCaches::SSpare>& spares = SpareCaches().mSpares;
  if (spares.size() >= SSpareTextCaches::kMax) spares.erase(spares.begin());
  spares.push_back({std::move(given), data->GetPixelFormat() != TGLESTextureData::kFormat8888});
}

std::shared_ptr<TTexture> TakeSpareCache(uint32_t width, uint32_t height) {
  std::vector<SSpareTextCaches::SSpare>& spares = SpareCaches().mSpares;
  const bool sixteen = SixteenBitCaches();
  for (auto it = spares.end(); it != spares.begin();) {
    --it;
    if (it->mSixteenBit == sixteen && it->mTexture->GetWidth() == width && it->mTexture->GetHeight() == height) {
      std::shared_ptr<TTexture> taken = std::move(it->mTexture);
      spares.erase(it);
      return taken;
    }
  }
  return nullptr;
}

}  // namespace

std::set<TCachedTextGraphic*>& TCachedTextGraphic::AllInstances() {
  return TEngineServices::Get().mProcessState.Get<SCachedTextGraphics>().mLive;
}

TCachedTextGraphic::TCachedTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags,
                                       const str& font, uint32_t lineHeight, const TColor& colour)
    : TTextGraphic(text, width, height, flags, font, lineHeight, colour, false) {
  // Glyphs accumulate alpha in the transparent cache.
  SetAlphaBlend();
  AllInstances().insert(this);
  TEngineServices::Get().GetLifecycleHooks().releaseTextCaches = &TCachedTextGraphic::ReleaseCaches;
}

TCachedTextGraphic::~TCachedTextGraphic() {
  std::set<TCachedTextGraphic*>& live = AllInstances();
  live.erase(this);
  GiveBackCache(mCache);
  // With no text left, no cache is kept for the next.
  if (live.empty()) SpareCaches().mSpares.clear();
  TLifecycleHooks& hooks = TEngineServices::Get().GetLifecycleHooks();
  if (live.empty() && hooks.releaseTextCaches == &TCachedTextGraphic::ReleaseCaches)
    hooks.releaseTextCaches = nullptr;
}

void TCachedTextGraphic::ReleaseCaches() {
  for (TCachedTextGraphic* graphic : AllInstances()) {
    graphic->mCachedVisibleHeight = UINT32_MAX;
    graphic->mCache.reset();
  }
  SpareCaches().mSpares.clear();
}

bool TCachedTextGraphic::IsCacheValid(uint32_t visibleHeight, float scale) const {
  return mCache && mCachedVisibleHeight != UINT32_MAX && mCachedLinePadding == mLinePadding &&
         mCachedScroll == mScroll && mCachedText == mText && mCachedColor.red == mColor.red &&
         mCachedColor.green == mColor.green && mCachedColor.blue == mColor.blue &&
         mCachedColor.alpha == mColor.alpha && mCachedFont == mFontName && mCachedFlags == mFlags &&
         mCachedWidth == mWidth && mCachedHeight == mHeight && mCachedVisibleHeight == visibleHeight &&
         mCachedScale == scale && std::fabs(GetAngleOfRotation()) < 0.001f;
}

namespace {

// Whether a blank (transparent black) sprite drawn on the screen with the
// 2D effect's blend mode leaves every pixel as it was.
bool BlankSpriteChangesNothing() {
  const TRenderer* renderer = TRenderer::Peek();
  const T2dEffect* effect = renderer ? renderer->GetDefault2dEffect().get() : nullptr;
  if (!effect) return false;
  switch (effect->mBlendMode) {
    case TEffect::kBlendAlpha:
    case TEffect::kBlendAdditive:
    case TEffect::kBlendInverseMultiply:
    case TEffect::kBlendAdd:
      return true;
    default:  // no blending, multiply and replace write the blank words
      return false;
  }
}

}  // namespace

void TCachedTextGraphic::Draw(const TVec2& position, uint32_t visibleHeight, float scale, float alpha,
                              const std::shared_ptr<TTexture>& target) {
  // A text with nothing to show (markup alone: an effect's text before it
  // is set) would have a cache of its whole box made, cleared, sent and
  // drawn as a blank sprite each time its scale changes.
  if (!target && DrawsNothing() && BlankSpriteChangesNothing()) return;
  if (IsCacheValid(visibleHeight, scale)) {
    if (target) RenderCacheToTexture(position, alpha, target);
    else mCache->DrawSprite(position.x, position.y, alpha, 1.0f, 0.0f, TDrawSpec::kUseCenter);
    return;
  }
  if (target || !RenderToCache(visibleHeight, scale)) {
    // Into a texture, or a cache the device cannot hold: the vector text
    // straight through the rasteriser.
    TTextGraphic::Draw(position, visibleHeight, scale, alpha, target);
    return;
  }
  mCache->DrawSprite(position.x, position.y, alpha, 1.0f, 0.0f, TDrawSpec::kUseCenter);
}

bool TCachedTextGraphic::RenderToCache(uint32_t visibleHeight, float scale) {
  if (!mCache || mCache->GetWidth() < mWidth || mCache->GetHeight() < mHeight) {
    const uint32_t w = jxPowerOfTwoAtLeast(mWidth), h = jxPowerOfTwoAtLeast(mHeight);
    const int32_t limit = TTexture::GetMaxTextureSize();
    if (limit > 0 && (w > static_cast<uint32_t>(limit) || h > static_cast<uint32_t>(limit))) {
      if (w != mTooLargeWidth || h != mTooLargeHeight) {
        mTooLargeWidth = w;
        mTooLargeHeight = h;
        jxWriteDbg(str::getFormatted(
            "TCachedTextGraphic needs a larger cache (%dx%d) than device can create.  Not yet implemented.",
            static_cast<int>(w), static_cast<int>(h)));
      }
      mCache.reset();
      mCachedVisibleHeight = UINT32_MAX;
      return false;
    }
    GiveBackCache(mCache);
    std::shared_ptr<TTexture> cache = TakeSpareCache(w, h);
    if (!cache)
      cache = SixteenBitCaches() ? TSurfaceTexture::Create16(w, h, true, TTexture::kTypeMarked, true, false, str())
                                 : TSurfaceTexture::Create(w, h, true, TTexture::kTypeMarked, true, false, str());
    if (!cache) {
      jxWriteDbg(str::getFormatted("ERROR TCachedTextGraphic: no %dx%d cache texture for '%s'", static_cast<int>(w),
                                   static_cast<int>(h), jxLogExcerpt(mText)));
      return false;
    }
    mCache = cache;
  }
  TJxMiniVecDraw* draw = TJxMiniVecDraw::GetInstance();
  draw->SetClearOnLock(true);
  TTextGraphic::Draw(TVec2(0, 0), visibleHeight, scale, 1.0f, mCache);
  // The rasteriser may have been made again by the draw.
  TJxMiniVecDraw::GetInstance()->SetClearOnLock(false);
  ++mRenderCount;
  mCachedLinePadding = mLinePadding;
  mCachedScroll = mScroll;
  mCachedText = mText;
  mCachedColor = mColor;
  mCachedFont = mFontName;
  mCachedFlags = mFlags;
  mCachedWidth = mWidth;
  mCachedHeight = mHeight;
  mCachedVisibleHeight = visibleHeight;
  mCachedScale = scale;
  return true;
}

void TCachedTextGraphic::RenderCacheToTexture(const TVec2& position, float alpha,
                                              const std::shared_ptr<TTexture>& target) {
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer || !mCache || !renderer->BeginRenderTarget(target)) {
    jxWriteDbg("Failed to lock destination texture in TCachedTextGraphic::RenderCacheToTexture");
    return;
  }
  {
    TBegin2d pass;
    if (pass.IsStarted()) mCache->DrawSprite(TDrawSpec(position, alpha, 1.0f, TDrawSpec::kUseCenter));
  }
  renderer->EndRenderTarget();
}

}  // namespace CV52
