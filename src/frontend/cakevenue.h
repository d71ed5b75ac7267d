// One venue on the venue map: its cake picture, its name banner and its
// title, placed side by side with the other venues and moved horizontally as
// the map scrolls. The cake's tint shows the state (open, not yet reached);
// the sprite alpha fades it in when the map reveals it. A slot is neither a
// window nor a sprite: it owns its sprites and its title and draws them
// when the map asks.
//
// States: 1 open (full intensity), 2 not yet reached (half), 4 cleared by
// the map (ClearTexture; the tint stays), anything else stored as 0 (half).
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "base/math.h"
#include "core/sprite/draw_state.h"

namespace CV52 {
class TSprite;
class TTextGraphic;
class TTexture;
}  // namespace CV52

class TCakeVenue {
 public:
  TCakeVenue();
  TCakeVenue(const TCakeVenue&) = delete;
  TCakeVenue& operator=(const TCakeVenue&) = delete;
  virtual ~TCakeVenue();

  // 1 to 15: the venue's picture, the state's tint again and a new title.
  void SetVenueId(int id);
  void SetInitPosition(float x, float y);
  void SetPosition(float x, float y);
  // Every sprite of the slot to that x; the vertical positions stay.
  void SetX(float x);
  void SetState(int state);
  void SetEnabled(bool enabled) { SetState(enabled ? 1 : 2); }
  // Clamped to [0, 1]; the sprites' alpha, not the tint.
  void SetAlpha(float alpha);
  void ClearTexture();
  // The cake's rectangle: the right and bottom edges are outside.
  bool HitTest(const CV52::TPoint& point) const;
  // Touching edges count.
  bool HitTest(const CV52::TRect& rect) const;
  void Draw();

  // Position (0, 0), alpha 1, scale 1, no flags: a sprite's own state
  // alone, as the map's screens draw and measure their sprites.
  static const CV52::TDrawSpec& NeutralSpec();
  // The sprite's position (its translation).
  static void PlaceSprite(CV52::TSprite& sprite, float x, float y);

  float GetAlpha() const;
  const CV52::TColor& GetTint() const;
  CV52::TRect GetCakeRect() const;

  std::shared_ptr<CV52::TTexture> mTexture;
  std::shared_ptr<CV52::TSprite> mCakeSprite;
  std::shared_ptr<CV52::TSprite> mBannerSprite;
  std::unique_ptr<CV52::TTextGraphic> mTitleText;
  float mX = 0.0f;
  float mY = 0.0f;
  float mInitX = 0.0f;
  float mInitY = 0.0f;
  int32_t mState = 1;
  int32_t mVenueId = 0;
  int32_t mEffectId = -1;

 private:
  void ApplyTint();

  // The map asks for the cake's rectangle in its drawing and in its reveal
  // every frame; it changes only with the cake's picture and draw state, so
  // the last one is kept with what it was measured from.
  struct SRectCache {
    const CV52::TTexture* mTexture = nullptr;
    CV52::TDrawSpec mSpec;
    CV52::TRect mRect;
    bool mValid = false;
  };
  mutable SRectCache mRectCache;
};
