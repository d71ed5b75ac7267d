// The usual text back end: the laid-out vector text rendered once into a
// power-of-two cache texture and drawn from it, one sprite a frame, until a
// parameter changes. Rotated text is never cached. The caches are all
// released at a memory warning (the services context's lifecycle hook).
//
// Configuration read: "Use16bitTextSurfaces" (16-bit cache textures).
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "core/text/text_graphic.h"

namespace CV52 {

class TTexture;

class TCachedTextGraphic : public TTextGraphic {
 public:
  // The live graphics, kept in the services context's process state.
  static std::set<TCachedTextGraphic*>& AllInstances();
  // Marks every cache invalid and releases its texture.
  static void ReleaseCaches();

  TCachedTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags, const str& font,
                     uint32_t lineHeight, const TColor& colour);
  ~TCachedTextGraphic() override;

  void Draw(const TVec2& position, uint32_t visibleHeight, float scale, float alpha,
            const std::shared_ptr<TTexture>& target) override;
  bool IsCacheValid(uint32_t visibleHeight, float scale) const;
  // Renders the text into the cache; false when the cache cannot exist on
  // this device (the text is then drawn directly).
  bool RenderToCache(uint32_t visibleHeight, float scale);
  void RenderCacheToTexture(const TVec2& position, float alpha, const std::shared_ptr<TTexture>& target);

  // The cache while the graphic lives; once it ends, the texture may serve
  // another text of its size.
  const std::shared_ptr<TTexture>& GetCache() const { return mCache; }
  // How many times the text was rasterised into its cache.
  uint32_t GetRenderCount() const { return mRenderCount; }

 private:
  std::shared_ptr<TTexture> mCache;
  int32_t mCachedLinePadding = 0;
  float mCachedScroll = 0.0f;
  str mCachedText;
  TColor mCachedColor;
  str mCachedFont;
  uint32_t mCachedFlags = 0;
  uint32_t mCachedWidth = 0;
  uint32_t mCachedHeight = 0;
  uint32_t mCachedVisibleHeight = UINT32_MAX;  // UINT32_MAX (-1): invalid
  float mCachedScale = 0.0f;
  uint32_t mRenderCount = 0;
  // The box size last found too large for a texture, so its log line is
  // written once.
  uint32_t mTooLargeWidth = 0, mTooLargeHeight = 0;
};

}  // namespace CV52
