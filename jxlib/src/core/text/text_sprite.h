// A text in the sprite scene graph: a sprite that owns one text graphic
// (made by TTextGraphic::Create, the character atlas allowed) and draws it
// between its children below and above it, following the position,
// rotation and uniform scale its parents compose. The anchor is the point
// of the text box that sits at the sprite's position; the layout flags
// choose it (left, centre or right; top, centre or bottom).
//
// The text adds nothing to the sprite's rectangle: measuring and hit
// testing see only the sprite's texture and its children, as for any
// sprite.
//
// Main thread only. Configuration read: none here (the text back ends read
// theirs).
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/color.h"
#include "base/math.h"
#include "core/sprite/sprite.h"
#include "base/str.h"

namespace CV52 {

class TTextGraphic;

class TTextSprite : public TSprite {
 public:
  // An empty text in a box of `width` by `height` pixels, flags 0, the
  // default font at line height 10, in opaque black.
  explicit TTextSprite(uint32_t width = 0, uint32_t height = 0, int layer = 0);
  ~TTextSprite() override;

  // A text sprite with the given layout flags, font (the default one when
  // empty), line height and colour.
  static std::shared_ptr<TTextSprite> Create(uint32_t width, uint32_t height, uint32_t flags, const str& font,
                                             uint32_t lineHeight, const TColor& colour, int layer);

  JX_CLASS_IDENTITY(TTextSprite, TSprite)
  // Children on negative layers, the texture, the text, then the other
  // children.
  void Draw(const TDrawSpec& parent, int depth) override;
  using TSprite::Draw;

  void SetText(const str& text);
  // Lays the text out again and moves the anchor to the point of the box
  // the alignment names.
  void SetFlags(uint32_t flags);
  uint32_t GetFlags() const { return mFlags; }
  const TVec2& GetAnchor() const { return mAnchor; }
  uint32_t GetBoxWidth() const { return mWidth; }
  uint32_t GetBoxHeight() const { return mHeight; }
  // The graphic, for its text, font, colour and line height setters.
  TTextGraphic* GetTextGraphic() const { return mTextGraphic.get(); }

 private:
  uint32_t mWidth;
  uint32_t mHeight;
  uint32_t mFlags = 0;
  TVec2 mAnchor;
  std::unique_ptr<TTextGraphic> mTextGraphic;
};

}  // namespace CV52
