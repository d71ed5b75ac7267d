/*
 * Owns one text graphic and draws it in a box placed by the sprite's draw state. CreateText builds
 * the graphic and fixes the box size; until then SetText is dropped, GetText gives an empty string
 * and Draw passes straight to the sprite. The rectangle queries work from the sprite position,
 * whereas Draw derives its own anchored box.
 */
#include "gameplay/weddingtext.h"

#include <cmath>

#include "compat/cv40/shims.h"
#include "core/text/text_graphic.h"

using namespace CV52;

TWeddingText::TWeddingText(int layer) : TWeddingSprite(layer) {}

TWeddingText::~TWeddingText() { delete mTextGraphic; }

std::shared_ptr<TWeddingText> TWeddingText::Create(int layer) { return std::make_shared<TWeddingText>(layer); }

void TWeddingText::CreateText(str text, int width, int height, int flags, const char* font, int size,
                              const TColor& colour) {
  // mTextGraphic is a plain owning pointer, so the old graphic is freed before it is replaced;
  // pointers taken from GetTextGraphic end here.
  delete mTextGraphic;
  mTextGraphic = TTextGraphic::Create(text, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                      static_cast<uint32_t>(flags), str(font ? font : ""),
                                      static_cast<uint32_t>(size), colour, true);
  mTextSize = TVec2(static_cast<float>(width), static_cast<float>(height));
}

void TWeddingText::SetText(str text) {
  if (mTextGraphic) mTextGraphic->SetText(text);
}

str TWeddingText::GetText() { return mTextGraphic ? mTextGraphic->GetText() : str(); }

void TWeddingText::GetTextRect(TRect* out) {
  if (!out) return;
  const TPoint at = GetSpritePos();
  *out = TRect(at.x, at.y, at.x + static_cast<int32_t>(mTextSize.x), at.y + static_cast<int32_t>(mTextSize.y));
}

void TWeddingText::GetAbsoluteRect(TRect* out, int) {
  if (!out) return;
  GetTextRect(out);
  MoveByParent(*this, out);
}

void TWeddingText::Draw(float scale, const TDrawSpec& parent, int depth) {
  if (!mVisible) return;
  if (mTextGraphic) {
    const TDrawSpec spec = mDrawSpec.GetRelative(parent);
    const int32_t left = static_cast<int32_t>(spec.mMatrix.m[2][0]);
    const int32_t top = static_cast<int32_t>(spec.mMatrix.m[2][1]);
    const int32_t w = static_cast<int32_t>(mTextSize.x);
    const int32_t h = static_cast<int32_t>(mTextSize.y);
    int32_t dx = 0;
    int32_t dy = 0;
    switch (mAnchor) {
      case 1: dx = -w; break;
      case 2: dy = -h; break;
      case 3: dx = -w; dy = -h; break;
      case 4: dy = -h / 2; break;
      case 5: dx = -w; dy = -h / 2; break;
      case 6: dx = -w / 2; break;
      case 7: dx = -w / 2; dy = -h; break;
      case 8: dx = -w / 2; dy = -h / 2; break;
      default: break;
    }
    // A 101 by 40 box at (200, 100) with anchor 8 shifts by -50 and -20, as halves truncate
    // towards zero, and so spans (150, 80) to (251, 120).
    mTextRect = TRect(left + dx, top + dy, left + dx + w, top + dy + h);
    // The length of the first matrix row is the horizontal scale whatever the rotation; the box
    // itself stays unscaled.
    const float rowLength = std::sqrt(spec.mMatrix.m[0][0] * spec.mMatrix.m[0][0] +
                                      spec.mMatrix.m[0][1] * spec.mMatrix.m[0][1]);
    CV40::TTextGraphic_Draw(mTextGraphic, mTextRect, rowLength, 0, spec.mAlpha, nullptr);
  }
  TSprite::Draw(scale, parent, depth);
}
