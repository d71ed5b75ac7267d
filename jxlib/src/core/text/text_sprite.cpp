#include "core/text/text_sprite.h"

#include <algorithm>
#include <cmath>

#include "core/outside_number.h"
#include "core/text/text_graphic.h"

namespace CV52 {

namespace {

constexpr float kDegreesPerRadian = 360.0f / (2.0f * 3.14159265358979f);

// A non-negative pixel count for the graphic's unsigned parameters, from a
// value the sprite's transform (outside data) has scaled: rounded, and held
// within the style numbers' range.
uint32_t ToPixels(float value) {
  return static_cast<uint32_t>(ClampToInt(std::round(value), 0, kStyleNumberLimit));
}

}  // namespace

TTextSprite::TTextSprite(uint32_t width, uint32_t height, int layer)
    : TSprite(layer),
      mWidth(width),
      mHeight(height),
      mTextGraphic(TTextGraphic::Create(str(), width, height, 0, str(), 10, TColor(0, 0, 0, 1), true)) {}

TTextSprite::~TTextSprite() = default;

std::shared_ptr<TTextSprite> TTextSprite::Create(uint32_t width, uint32_t height, uint32_t flags, const str& font,
                                                 uint32_t lineHeight, const TColor& colour, int layer) {
  std::shared_ptr<TTextSprite> sprite = std::make_shared<TTextSprite>(width, height, layer);
  sprite->mTextGraphic->SetColor(colour);
  if (flags != 0) sprite->SetFlags(flags);
  if (!font.empty()) sprite->mTextGraphic->SetFont(font);
  sprite->mTextGraphic->SetLineHeight(lineHeight);
  return sprite;
}

void TTextSprite::SetText(const str& text) { mTextGraphic->SetText(text); }

void TTextSprite::SetFlags(uint32_t flags) {
  mFlags = flags;
  mTextGraphic->SetFlags(flags);
  const uint32_t x = (flags & TTextGraphic::kHAlignCenter) ? mWidth / 2
                     : (flags & TTextGraphic::kHAlignRight) ? mWidth
                                                            : 0;
  const uint32_t y = (flags & TTextGraphic::kVAlignCenter) ? mHeight / 2
                     : (flags & TTextGraphic::kVAlignBottom) ? mHeight
                                                             : 0;
  mAnchor = TVec2(static_cast<float>(x), static_cast<float>(y));
}

void TTextSprite::Draw(const TDrawSpec& parent, int depth) {
  if (!mVisible) return;
  const TDrawSpec spec = mDrawSpec.GetRelative(parent);
  // Indexes, not iterators: a child's draw may change this list.
  size_t i = 0;
  if (depth != 0)
    for (; i < mChildren.size() && mChildren[i]->mLayer < 0; ++i) mChildren[i]->Draw(spec, depth - 1);
  DrawSprite(spec);

  const TMat3& m = spec.mMatrix;
  const float angle = std::atan2(m.m[0][1], m.m[0][0]) * kDegreesPerRadian;
  const float scale = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
  // The box stays unscaled with the anchor at the sprite's position; the
  // graphic grows the text from its aligned start and turns it about the
  // anchor. Its visible height is in drawn pixels, so the box's height is
  // scaled with the text: a grown box keeps all the lines it holds.
  mTextGraphic->SetRotation(angle, ToPixels(mAnchor.x), ToPixels(mAnchor.y));
  const TVec2 position(m.m[2][0] - mAnchor.x, m.m[2][1] - mAnchor.y);
  mTextGraphic->Draw(position, ToPixels(static_cast<float>(mHeight) * scale), scale, spec.mAlpha, nullptr);

  if (depth != 0)
    for (; i < mChildren.size(); ++i) mChildren[i]->Draw(spec, depth - 1);
}

}  // namespace CV52
