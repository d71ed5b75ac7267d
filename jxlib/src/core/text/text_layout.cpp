// The pieces a laid-out text is made of: a run takes its style from the
// markup state in force where it starts.
#include "core/text/text_layout.h"

#include "core/text/font_data.h"
#include "core/text/mvec_font.h"
#include "core/text/text_graphic.h"
#include "core/text/text_state.h"

namespace CV52 {

// Looks up the font of the face on top of the state's font stack, then delegates. A caller that
// already holds that font can use the other constructor and skip the lookup.
TTextRun::TTextRun(const TTextState& state, int32_t start, TMvecFont* defaultFont)
    : TTextRun(state, start, defaultFont, TTextGraphic::GetFonts().GetMvec(state.TopFont().mFace)) {}

TTextRun::TTextRun(const TTextState& state, int32_t start, TMvecFont* defaultFont, TMvecFont* face) {
  const STextFontEntry& top = state.TopFont();
  // Scale and baseline below come from whichever font lands in mFont, so a default font sets the
  // metrics even when the face has its own.
  if (defaultFont) {
    mFont = defaultFont;
    mFaceFont = face;
  } else {
    mFont = face;
  }
  mSize = top.mSize;
  // With no font, or a zero ascent plus descent, scale and baseline stay 0.
  if (mFont) {
    const float a = mFont->GetAscent(), d = mFont->GetDescent();
    const float lineShare = 1.0f - TMvecFont::kLSTop - TMvecFont::kLSBottom;
    if (a + d > 0.0f) {
      // Ascent plus descent fills what the top and bottom shares leave of the line: size 20 is 80
      // quarter pixels, times lineShare.
      mScale = lineShare * static_cast<float>(mSize) * 4.0f / (a + d);
      // The first term reduces to kLSTop * mSize * 4, the gap above the ascent; the cast drops the
      // fraction.
      mBaseline = static_cast<int32_t>(mScale * (TMvecFont::kLSTop * (a + d) / lineShare + a));
    }
  }
  mColor = top.mColor;
  mBold = state.mBold;
  mItalic = state.mItalic;
  mUnderline = state.mUnderline;
  mFirst = start;
  mLast = -2;
  mLinkId = state.mLinkId;
  mLinkColor = state.mLinkColor;
  mOutlineSize = state.mOutlineSize;
  mOutlineColor = state.mOutlineColor;
  mWideTracking = state.mWideTracking;
  mFontStackIndex = state.mFontStackIndex;
}

}  // namespace CV52
