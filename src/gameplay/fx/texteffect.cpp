/*
 * Lays a text out in a fixed design-unit box and draws that graphic at the effect's moving point.
 * Initialize and SetText both hand the graphic what GetShownText returns, so the outline markup is
 * added in one place and mText stays plain.
 */
#include "gameplay/fx/texteffect.h"

#include "compat/cv40/shims.h"
#include "core/text/text_graphic.h"
#include "gameplay/unit.h"

using namespace CV52;

TTextSpecialEffect::TTextSpecialEffect() : mFontSize(TUnit(36)) {}

TTextSpecialEffect::~TTextSpecialEffect() = default;

bool TTextSpecialEffect::Update(float dt) {
  if (!TSpecialEffect::Update(dt)) return false;
  mRotation += dt * mRotationSpeed;
  mPos = TVec2(mPos.x + dt * mVelocity.x, mPos.y + dt * mVelocity.y);
  return true;
}

void TTextSpecialEffect::Initialize(const str& text, const str& font, int32_t size, const TColor& colour,
                                    int32_t outline, const TColor& outlineColour) {
  mOutline = outline;
  mOutlineColor = outlineColour;
  // On a first call there is no graphic yet, so SetText only stores the text; the graphic made
  // below then shows it. The outline is set before this because GetShownText reads it.
  if (!text.empty()) SetText(text);
  mFontSize = size;
  mColor = colour;
  mTextGraphic.reset(TTextGraphic::Create(GetShownText(), static_cast<uint32_t>(static_cast<int32_t>(TUnit(800))),
                                          static_cast<uint32_t>(static_cast<int32_t>(TUnit(600))), 5, font,
                                          static_cast<uint32_t>(size > 0 ? size : 0), colour, true));
}

str TTextSpecialEffect::GetShownText() const {
  if (mOutline <= 0) return mText;
  // Scales a component to 0..255 and keeps one byte, so that two hex digits always hold it: 0.5
  // gives 127, written 7f.
  auto byte = [](float component) { return static_cast<unsigned>(static_cast<int>(component * 255.0f)) & 0xFFu; };
  return str::getFormattedUnsafe("<outline color='%.2x%.2x%.2x' size='%d'>", byte(mOutlineColor.red),
                                 byte(mOutlineColor.green), byte(mOutlineColor.blue), static_cast<int>(mOutline)) +
         mText + "</outline>";
}

void TTextSpecialEffect::SetText(const str& text) {
  mText = text;
  if (mTextGraphic) mTextGraphic->SetText(GetShownText());
}

void TTextSpecialEffect::Draw(float scale, TVec2* at) {
  float alpha = 0.0f;
  float remaining = 0.0f;
  if (!DrawFactors(true, &alpha, &remaining)) return;
  // Start 1, end 2 and a remaining share of 0.75 give 2 - 1 * 0.75 = 1.25.
  const float s = scale * (mEndScale - (mEndScale - mStartScale) * remaining);
  if (!mTextGraphic) return;
  const int32_t halfWidth = TUnit(400);
  const int32_t halfHeight = TUnit(300);
  if (mRotation != 0.0f)
    mTextGraphic->SetRotation(mRotation, static_cast<uint32_t>(halfWidth), static_cast<uint32_t>(halfHeight));
  const TVec2 point = DrawPoint(at);
  const int32_t left = static_cast<int32_t>(point.x - static_cast<float>(halfWidth));
  const int32_t top = static_cast<int32_t>(point.y - static_cast<float>(halfHeight));
  const int32_t boxHeight = TUnit(600);
  const int32_t boxWidth = TUnit(800);
  CV40::TTextGraphic_Draw(mTextGraphic.get(), TRect(left, top, left + boxWidth, top + boxHeight), s, 0, alpha,
                          nullptr);
}
