/*
 * Decodes a text to code points, lays it out into lines of runs and draws these through the shared
 * rasteriser. RenderText does the whole layout, and the setters of text, colour, flags, line
 * height and rotation call it when their value changes. Draw then walks the lines from the scroll
 * position, and DrawLine hands each run to DrawRun twice, for the outline and for the fill. Static
 * methods choose the kind of graphic to create and keep a list of character atlases. The
 * rasteriser is process-wide, so Draw sets its state before the lines and resets it after them.
 */
#include "core/text/text_graphic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/debug.h"
#include "core/file/file.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/text/cached_text_graphic.h"
#include "core/text/character_atlas.h"
#include "core/text/font_data.h"
#include "core/text/glyph_table.h"
#include "core/text/line_layout.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/mvec_font.h"
#include "core/text/system_text_graphic.h"
#include "core/text/text_state.h"
#include "core/texture/texture.h"
#include "host/bundle.h"

namespace CV52 {

const char* const TTextGraphic::kDefaultRomanCache =
    "+:'\"$@., !?0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* const TTextGraphic::kDefaultJapaneseCache = "";
const char* const TTextGraphic::kDefaultKoreanCache = "";
const char* const TTextGraphic::kDefaultChineseCache = "";
bool TTextGraphic::mLegacyLineWrap = false;
// Language prefixes compared without regard to case, so "zh" also covers "zh-Hant". The array size
// is part of the declaration and must change with the list.
const char* const TTextGraphic::langUseSystemFont[2] = {"zh", "ko"};

namespace {

// A closed box program: fill 1, (x0, y0) .. (x1, y1) in 1/128 font units.
// Writes at most 28 bytes; answers the length.
size_t BoxProgram(uint8_t* out, int x0, int y0, int x1, int y1) {
  // The length is always 2 bytes of fill, 5 of move, 4 * 5 of lines and 1 of end, 28 in all; the
  // caller's buffer must hold that many.
  size_t n = 0;
  auto byte = [&](int v) { out[n++] = static_cast<uint8_t>(v); };
  auto i16 = [&](int v) {
    // Saturates instead of wrapping, so an oversized coordinate stays on its own side of the
    // origin.
    v = std::clamp(v, -32768, 32767);
    byte(v & 0xFF);
    byte((v >> 8) & 0xFF);
  };
  // The command bytes are those of TMvecFont::ECommand: 2 with operand 1 sets the left fill to
  // colour 1, 4 moves, 5 draws a line and 8 ends.
  byte(2);
  byte(1);
  byte(4);
  i16(x0);
  i16(y0);
  // From (x0, y0) along the top to x1, down, back along the bottom and up to the start. The last
  // line closes the outline.
  const int xs[4] = {x1, x1, x0, x0}, ys[4] = {y0, y1, y1, y0};
  for (int k = 0; k < 4; ++k) {
    byte(5);
    i16(xs[k]);
    i16(ys[k]);
  }
  byte(8);
  return n;
}

// A code point no text holds, after the last one: it stops the short path
// without a bounds check of its own.
constexpr uint32_t kEndOfText = 0xFFFFFFFFu;

// Decodes the text up to its first NUL into `out`, followed by kEndOfText,
// and answers the number of code points. Runs of ASCII are widened sixteen
// bytes at a time (eight without SSE2).
int32_t DecodeText(const str& text, std::vector<uint32_t>* out) {
  const int32_t bytes = std::max(text.bytes(), 0);
  // At most one code point per byte, and the end mark.
  out->resize(static_cast<size_t>(bytes) + 1);
  uint32_t* o = out->data();
  const char* p = text.get_utf8();
  const char* const end = p + bytes;
  while (*p) {
#if defined(__SSE2__)
    // Keeps the 16-byte load inside the text. A block with a NUL or a non-ASCII byte falls through
    // to the single step below, which consumes one character before the block test is tried again.
    if (end - p >= 16) {
      const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i zero = _mm_setzero_si128();
      // Every byte from 1 to 127: none with the high bit, none equal to 0.
      if (_mm_movemask_epi8(_mm_or_si128(bytes16, _mm_cmpeq_epi8(bytes16, zero))) == 0) {
        // Interleaving with zero twice widens 8 bits to 16 and then to 32, in order: 0x41 becomes
        // 0x00000041. One load thus fills four stores of four code points.
        const __m128i low = _mm_unpacklo_epi8(bytes16, zero), high = _mm_unpackhi_epi8(bytes16, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm_unpackhi_epi16(high, zero));
        o += 16;
        p += 16;
        continue;
      }
    }
#else
    if (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      // Every byte from 1 to 127: no high bit set and no borrow out of a 0.
      constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
      if ((((word - kOnes) | word) & kHighs) == 0) {
        // Takes the lowest byte first, which is the first character when words are loaded in
        // little-endian order.
        for (int k = 0; k < 8; ++k) o[k] = static_cast<uint32_t>(word >> (8 * k)) & 0xFF;
        o += 8;
        p += 8;
        continue;
      }
    }
#endif
    const unsigned char lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
      *o++ = lead;
      ++p;
      continue;
    }
    *o++ = jx_utf8::to_utf32(p);
    p = jx_utf8::next_char(p);
  }
  // The count leaves out the end mark, while the vector keeps it, so index count can be read and
  // holds kEndOfText.
  const int32_t count = static_cast<int32_t>(o - out->data());
  *o = kEndOfText;
  out->resize(static_cast<size_t>(count) + 1);
  return count;
}

}  // namespace

TFontData& TTextGraphic::GetFonts() { return TEngineServices::Get().GetFontData(); }

namespace {

// The font names already said to be missing, so that a text made every
// frame says it once.
struct SMissingFontFiles {
  std::set<str> mSaid;
};

// A font name that is neither a file nor a font of the machine is a font
// file the content lacks: its text would change face without a word.
void SayMissingFontFile(const str& font) {
  // The name is recorded before the machine's fonts are asked, so each name costs that lookup
  // once, whether or not it leads to a warning.
  if (!TEngineServices::Get().mProcessState.Get<SMissingFontFiles>().mSaid.insert(font).second) return;
  if (TIOSTextGraphic::IsValidFont(font)) return;
  jxWriteDbg(str::getFormatted("WARNING: Font file %s not found; its text is drawn with the system font", font));
}

}  // namespace

// The caller owns the returned object. The system font is decided first, then an atlas if one is
// wanted and registered, and the cached graphic serves the rest; a missing atlas is no error.
TTextGraphic* TTextGraphic::Create(const str& text, uint32_t width, uint32_t height, uint32_t flags, str font,
                                   uint32_t lineHeight, const TColor& colour, bool useAtlas) {
  if (!UseCVFont(font)) {
    // When the language itself calls for the system font, a missing file changes nothing, so it is
    // not reported.
    if (!CheckLangForSystemFont(TBundle::Main().GetPreferredLocalization())) SayMissingFontFile(font);
    return new TIOSTextGraphic(text, width, height, flags, font, lineHeight, colour);
  }
  if (useAtlas) {
    if (std::shared_ptr<TCharacterAtlas> atlas = GetCharacterAtlas(font, lineHeight, str()))
      return new TAtlasTextGraphic(text, width, height, flags, colour, atlas);
  }
  return new TCachedTextGraphic(text, width, height, flags, font, lineHeight, colour);
}

// The language outranks the font. Otherwise a name counts when its file opens, and an empty or
// default name counts even without a file.
bool TTextGraphic::UseCVFont(const str& font) {
  if (CheckLangForSystemFont(TBundle::Main().GetPreferredLocalization())) return false;
  TFile file;
  if (!font.empty() && file.Open(font, kFileRead)) {
    file.Close();
    return true;
  }
  return font.empty() || font == kDefaultFontName;
}

bool TTextGraphic::CheckLangForSystemFont(const str& language) {
  const char* l = language.get_utf8();
  for (const char* prefix : langUseSystemFont)
    if (strncasecmp(l, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// Drops dead entries on its way, up to the first match. The returned pointer shares ownership, so
// the atlas stays alive while the caller uses it.
std::shared_ptr<TCharacterAtlas> TTextGraphic::GetCharacterAtlas(const str& font, uint32_t size,
                                                                 const str& charset) {
  std::vector<std::weak_ptr<TCharacterAtlas>>& list = CharacterAtlasList();
  for (auto it = list.begin(); it != list.end();) {
    std::shared_ptr<TCharacterAtlas> atlas = it->lock();
    if (!atlas) {
      it = list.erase(it);
      continue;
    }
    if (atlas->IsCacheValid(font, size, charset)) return atlas;
    ++it;
  }
  return nullptr;
}

// The list holds weak pointers and does not keep the atlas alive; whoever registers it must hold
// on to it. Registering twice adds two entries.
void TTextGraphic::RegisterCharacterAtlas(const std::shared_ptr<TCharacterAtlas>& atlas) {
  if (atlas) CharacterAtlasList().push_back(atlas);
}

namespace {

struct SCharacterAtlases {
  std::vector<std::weak_ptr<TCharacterAtlas>> mList;
};

}  // namespace

std::vector<std::weak_ptr<TCharacterAtlas>>& TTextGraphic::CharacterAtlasList() {
  return TEngineServices::Get().mProcessState.Get<SCharacterAtlases>().mList;
}

// Removes from each "<" to the next ">": in "a<b>c" these are at 1 and 3, so 3 characters go and
// "ac" remains. An unclosed "<" stays with all that follows. Each round shortens the text, so the
// loop ends.
void TTextGraphic::stripHTMLTags(str& text) {
  for (;;) {
    const int open = text.find('<');
    if (open < 0) return;
    const int close = text.find(static_cast<int>(0x3E), str::kNoFlags, open);
    if (close < 0) return;
    text.erase(open, close - open + 1);
  }
}

TTextGraphic::TTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags, const str& font,
                           uint32_t lineHeight, const TColor& colour, bool noLayout)
    : mState(std::make_unique<TTextState>()),
      mWidth(width),
      mHeight(height),
      mFontName(kDefaultFontName),
      mFlags(flags),
      mNoLayout(noLayout) {
  // Kept from the engine this one follows: every new text frees the
  // rasteriser's buffers and glyph cache, made again at the next draw.
  TJxMiniVecDraw::Release();
  // The font, height and colour must be in place before SetText, which does the first layout.
  // Storing height and colour directly avoids a layout for each of them.
  if (!noLayout) SetFont(font);
  mRequestedLineHeight = mLineHeight = lineHeight;
  mColor = colour;
  SetText(text);
}

TTextGraphic::~TTextGraphic() = default;

void TTextGraphic::SetText(const str& text) {
  // Equal text is skipped only when lines exist; otherwise constructing with an empty text, equal
  // to the initial one, would never be laid out.
  if (text == mText && !mLines.empty()) return;
  mText = text;
  RenderText();
}

// Only stores the name: existing lines keep their font until the next RenderText.
void TTextGraphic::SetFont(str name) {
  if (name.empty()) name = kDefaultFontName;
  if (name != mFontName) mFontName = name;
}

void TTextGraphic::SetColor(const TColor& colour) {
  if (colour.red == mColor.red && colour.green == mColor.green && colour.blue == mColor.blue &&
      colour.alpha == mColor.alpha)
    return;
  mColor = colour;
  // A new layout is needed because runs carry their own colours, which start from the one given to
  // the state.
  RenderText();
}

void TTextGraphic::SetFlags(uint32_t flags) {
  if (flags == mFlags) return;
  mFlags = flags;
  RenderText();
}

void TTextGraphic::SetLineHeight(uint32_t height) {
  // Compared with the height in use, which autoshrink may have lowered. Asking again for the
  // original height therefore repeats the layout and the shrinking.
  if (height == mLineHeight) return;
  mRequestedLineHeight = mLineHeight = height;
  RenderText();
}

void TTextGraphic::SetRotation(float degrees, uint32_t centreX, uint32_t centreY) {
  const float radians = degrees * 3.14159265358979f / 180.0f;
  float c = std::cos(radians), s = std::sin(radians);
  // Rounding leaves a turn of 360 degrees with a tiny sine. Snapping it makes the sine exactly 0,
  // which DrawRun tests to skip the rotation.
  if (std::fabs(c - 1.0f) < 0.0001f && std::fabs(s) < 0.0001f) {
    c = 1.0f;
    s = 0.0f;
  }
  if (c == mRotationCos && s == mRotationSin && centreX == mRotationCentreX && centreY == mRotationCentreY) return;
  mRotationCos = c;
  mRotationSin = s;
  mRotationCentreX = centreX;
  mRotationCentreY = centreY;
  RenderText();
}

// In radians from -pi to pi, so a turn of 270 degrees comes back as about -pi/2.
float TTextGraphic::GetAngleOfRotation() const { return std::atan2(mRotationSin, mRotationCos); }

void TTextGraphic::GetTextBounds(TRect* rect, float scale) const {
  if (!rect) return;
  int64_t left = INT32_MAX, right = 0;
  // Scroll counts lines; those wholly scrolled past do not widen the bounds.
  const size_t first = static_cast<size_t>(std::max(0.0f, mScroll));
  for (size_t i = first; i < mLines.size(); ++i) {
    const TTextLine& line = *mLines[i];
    if (line.mRuns.empty()) continue;
    const float base = static_cast<float>(line.mX) + scale * line.mXFraction;
    const float startX = static_cast<float>(line.mRuns.front().mStartX);
    const float endX = static_cast<float>(line.mRuns.back().mEndX);
    if (base + startX < static_cast<float>(left))
      left = static_cast<int64_t>(static_cast<float>(line.mX) + scale * (line.mXFraction + startX));
    if (base + endX > static_cast<float>(right))
      right = static_cast<int64_t>(static_cast<float>(line.mX) + scale * (line.mXFraction + endX));
  }
  if (left == INT32_MAX) left = 0;
  rect->left = static_cast<int32_t>(left);
  rect->right = static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX));
  rect->top = mTextBounds.top + static_cast<int32_t>(scale * mVerticalOffset);
  // The stored bottom is the text's height, not a coordinate, so it is scaled and added to the
  // top. With a stored top of 50, offset -20 and height 40, scale 0.5 gives 40 to 60.
  rect->bottom = static_cast<int32_t>(static_cast<float>(rect->top) + scale * static_cast<float>(mTextBounds.bottom));
}

// Adds heights from the last line upwards until the box is exceeded; the line after that one is
// the furthest useful first line. Five lines of 30 in a box of 100 pass it at index 1 with 120, so
// the answer is 2. If everything fits it is 0.
uint32_t TTextGraphic::GetMaxScroll(float scale) const {
  float sum = 0.0f;
  for (size_t k = mLines.size(); k-- > 0;) {
    sum += scale * static_cast<float>(mLines[k]->mHeight + mLinePadding);
    if (sum > static_cast<float>(mHeight)) return static_cast<uint32_t>(k + 1);
  }
  return 0;
}

void TTextGraphic::RenderText() {
  if (mNoLayout) return;
  mCodePointCount = DecodeText(mText, &mCodePoints);
  // The name is made once: a layout allocates nothing it does not keep.
  static const str sDefaultFontFile(kDefaultFontFile);
  TMvecFont* defaultFont = GetFonts().GetMvec(sDefaultFontFile);
  // Starts again from the requested height, so that a shorter text regains the size an earlier one
  // lost to autoshrink.
  mLineHeight = mRequestedLineHeight;
  SLaidOutText laidOut;
  for (;;) {
    // Each autoshrink step lays the whole text out again.
    mState->Reset(mFontName, static_cast<int32_t>(std::min<uint32_t>(mLineHeight, TTextState::kMaxFontSize)), mColor);
    laidOut = TLineLayout(*mState, mCodePoints.data(), mCodePointCount, defaultFont, mWidth, mFlags, mLegacyLineWrap,
                          mText)
                  .LayOut(mLines);
    // Shrinks one pixel at a time until the text fits. The test for more than 1 ends the loop for
    // a text that fits at no size, which then stays at height 1.
    if ((mFlags & kAutoShrink) && (laidOut.mHeight > mHeight || laidOut.mOverflow) && mLineHeight > 1) {
      --mLineHeight;
      continue;
    }
    break;
  }
  mTextBounds.left = laidOut.mLeft;
  mTextBounds.right = laidOut.mRight;
  const uint32_t total = laidOut.mHeight;
  if (mLineHeight < mRequestedLineHeight)
    jxWriteDbg(str::getFormatted("WARNING: '%s' was autoshrink-ed from %d to %d. Fix your line height.",
                                 jxLogExcerpt(mText), static_cast<int>(mRequestedLineHeight),
                                 static_cast<int>(mLineHeight)));
  const int32_t totalHeight = static_cast<int32_t>(std::min<uint32_t>(total, INT32_MAX));
  // Top is an anchor in the box, which does not scale, and the offset is a distance in the text,
  // which does. A text of 40 centred in 100 gets 50 and -20: at scale 1 it begins at 30, at scale
  // 2 at 10. Centre wins if both flags are set.
  if (mFlags & kVAlignCenter) {
    mTextBounds.top = static_cast<int32_t>(mHeight / 2);
    mVerticalOffset = -static_cast<float>(totalHeight) / 2.0f;
  } else if (mFlags & kVAlignBottom) {
    mTextBounds.top = static_cast<int32_t>(mHeight);
    mVerticalOffset = -static_cast<float>(totalHeight);
  } else {
    mTextBounds.top = 0;
    mVerticalOffset = 0.0f;
  }
  mTextBounds.bottom = totalHeight;
  if (mTextBounds.left == INT32_MAX) mTextBounds.left = 0;
}

void TTextGraphic::Draw(const TVec2& position, uint32_t visibleHeight, float scale, float alpha,
                        const std::shared_ptr<TTexture>& target) {
  // A negative scale leaves even the target untouched, while scale 0 still starts and stops the
  // rasteriser without drawing lines.
  if (scale < 0.0f) return;
  TTextGraphic_DrawContext context;
  context.mGraphic = this;
  context.mVisibleHeight = visibleHeight;
  context.mAlpha = alpha;
  context.mScale = scale;
  context.mHorizontalScale = scale;
  context.mTarget = target;
  context.mPixelSnapFactor = target ? 0.0f : 1.0f;
  TVec2 origin = position;
  // Screen positions are relative to the viewport; a texture target has its own origin and needs
  // no shift.
  if (!target) {
    if (TRenderer* renderer = TRenderer::Peek()) {
      const TRect viewport = renderer->GetViewport();
      origin.x += static_cast<float>(viewport.left);
      origin.y += static_cast<float>(viewport.top);
    }
  }
  context.mOriginX = origin.x;
  context.mOriginY = origin.y;
  TJxMiniVecDraw* draw = TJxMiniVecDraw::GetInstance();
  context.mDraw = draw;
  draw->SetReplace(mReplace);
  draw->SetAlphaBlend(mAlphaBlend);
  draw->SetRotation(mRotationCos, mRotationSin);
  // Started once before the lines, so a target is locked (and cleared when
  // the caller asked for it) even when nothing is drawn.
  draw->Start(origin.x, origin.y, target);
  if (scale > 0.0f) {
    // DrawLine multiplies the line top by the scale, so the unscaled anchor is divided by it
    // first: (50 / 2 - 20) * 2 gives 10, the same as 50 - 40.
    context.mLineTop = static_cast<float>(mTextBounds.top) / scale + mVerticalOffset;
    const float scroll = std::max(0.0f, mScroll);
    const size_t first = static_cast<size_t>(scroll);
    context.mOriginY -= scale * static_cast<float>(mLineHeight) * (scroll - static_cast<float>(first));
    for (size_t i = first; i < mLines.size(); ++i) {
      context.mLine = mLines[i].get();
      DrawLine(context);
    }
  }
  // Flushes the pending segments and unlocks the target; the resets after it keep this text's
  // rotation, slant and strokes from reaching the next user. The scale needs no reset here, as
  // DrawRun sets it before each glyph or box.
  draw->Stop();
  draw->SetRotation(1.0f, 0.0f);
  draw->SetItalic(false);
  draw->SetStrokeWidth(0, 0.0f);
  draw->SetStrokeWidth(1, 0.0f);
  draw->SetReplace(false);
  draw->SetAlphaBlend(false);
}

bool TTextGraphic::DrawsNothing() const {
  for (const std::shared_ptr<TTextLine>& line : mLines) {
    if (!line) continue;
    for (const TTextRun& run : line->mRuns) {
      if (!run.mFont) continue;  // a run without a font draws nothing
      if (run.mCursor || run.mUnderline) return false;
      // The same clamping as the loop in DrawRun: a range that is reversed or begins past the text
      // is empty. Characters without a glyph still count, so false does not promise visible
      // pixels.
      if (std::max(run.mFirst, 0) <= run.mLast && std::max(run.mFirst, 0) < mCodePointCount) return false;
    }
  }
  return true;
}

void TTextGraphic::DrawLine(TTextGraphic_DrawContext& context) {
  // Pen and slant start afresh on each line; the pen is relative to the line's start.
  context.mPreviousItalic = false;
  context.mPenX = context.mPenY = 0.0f;
  const TTextLine& line = *context.mLine;
  for (const TTextRun& run : line.mRuns) {
    const float bottom = (context.mLineTop + static_cast<float>(mLineHeight)) * context.mScale;
    // The line is drawn only if its bottom edge lies within the visible height, so one cut off at
    // the lower edge is left out whole. Leaving the loop still reaches the step to the next line
    // below.
    if (bottom > static_cast<float>(context.mVisibleHeight) || bottom < 0.0f) break;
    // The outline pass moves the pen and the slant state, so both are put back to make the fill
    // land exactly on its outline.
    const float penX = context.mPenX, penY = context.mPenY;
    const bool italic = context.mPreviousItalic;
    DrawRun(context, run, 0);
    context.mPenX = penX;
    context.mPenY = penY;
    context.mPreviousItalic = italic;
    DrawRun(context, run, 1);
  }
  context.mLineTop += static_cast<float>(line.mHeight + mLinePadding);
}

void TTextGraphic::DrawRun(TTextGraphic_DrawContext& context, const TTextRun& run, int pass) {
  if (pass == 0 && run.mOutlineSize <= 0.0f) return;
  const TMvecFont* font = run.mFont;
  // A run without a font returns before the pen moves, so it takes no width.
  if (!font) return;
  TJxMiniVecDraw* draw = context.mDraw;
  const TTextLine& line = *context.mLine;
  const float scale = context.mScale;
  const float cosine = mRotationCos, sine = mRotationSin;
  draw->SetItalic(run.mItalic);
  // In quarter pixels, hence the division by 4 further down. Wide tracking lowers the line by its
  // largest outline, since 4 times that is added here.
  const float baseline =
      static_cast<float>(line.mMaxBaseline) + (run.mWideTracking ? 4.0f * line.mMaxOutline : 0.0f);
  const bool bold = run.mBold || font->GetForceBold();
  // Grows with the text: size 40 at scale 1 and bold scale 1 gives a stroke of 0.5.
  const float embolden = bold ? static_cast<float>(run.mSize) * scale * 0.0125f * font->GetBoldScale() : 0.0f;
  // The highlight is chosen while drawing, so Rollover needs no new layout. Runs without a link
  // never match, because an empty rollover link is ruled out first.
  const TColor& colour = (!mRolloverLink.empty() && mRolloverLink == run.mLinkId) ? run.mLinkColor : run.mColor;
  // The outline pass makes the glyph's own colour and the embolden stroke transparent and widens
  // the outline by the embolden width, so it reaches past bold glyphs. The fill pass reuses stroke
  // 0 for the boldness, in the run's colour; a run that is not bold has width 0 there and needs no
  // colour 255.
  if (pass == 0) {
    draw->SetColor(255, run.mOutlineColor, context.mAlpha);
    draw->SetColor(254, colour, 0.0f);
    draw->SetColor(1, colour, 0.0f);
    draw->SetStrokeWidth(1, embolden);
    draw->SetStrokeWidth(0, run.mOutlineSize + embolden);
  } else {
    draw->SetColor(1, colour, context.mAlpha);
    if (bold) draw->SetColor(255, colour, context.mAlpha);
    draw->SetStrokeWidth(0, embolden);
    draw->SetStrokeWidth(1, 0.0f);
  }
  float x = static_cast<float>(line.mX) + scale * line.mXFraction;
  float y = scale * (context.mLineTop + baseline / 4.0f);
  // Turns the line's start about the centre before the origin is added, so the centre is relative
  // to the text's position. At 90 degrees a point 10 right of the centre ends 10 below it.
  if (sine != 0.0f) {
    const float dx = x - static_cast<float>(mRotationCentreX), dy = y - static_cast<float>(mRotationCentreY);
    x = static_cast<float>(mRotationCentreX) + dx * cosine - dy * sine;
    y = static_cast<float>(mRotationCentreY) + dx * sine + dy * cosine;
  }
  draw->Start(x + context.mOriginX, y + context.mOriginY, context.mTarget);
  // Moves the pen along the turned baseline, in layout units of a quarter pixel.
  auto advance = [&](float step) {
    context.mPenX += step * cosine;
    context.mPenY += step * sine;
  };
  if (run.mItalic != context.mPreviousItalic) {
    // A change of slant moves the pen by a third of the ascent when italics end, or of the descent
    // when they begin. DrawLine restores the previous slant between passes, so both take the same
    // step.
    advance((context.mPreviousItalic ? font->GetAscent() : font->GetDescent()) * scale * run.mScale / 3.0f);
    context.mPreviousItalic = run.mItalic;
  }
  const float glyphScale = scale * run.mScale;
  const float penStartX = context.mPenX, penStartY = context.mPenY;
  const uint32_t* text = mCodePoints.data();
  const int32_t n = mCodePointCount;
  const bool tracking = run.mWideTracking && run.mOutlineSize > 0.0f && run.mScale > 0.0f;
  // The run's scale cancels out, leaving 4 * outline * scale: an outline of 2 at scale 1 gives 8
  // layout units, or 2 pixels. It is applied before and after each glyph.
  const float trackingStep = tracking ? 4.0f * run.mOutlineSize / run.mScale * run.mScale * scale : 0.0f;
  for (int32_t p = std::max(run.mFirst, 0); p <= run.mLast && p < n; ++p) {
    uint32_t c = text[p];
    // A backslash is an escape: the character after it is drawn literally, and p moves past both.
    // As the last character of the text it is drawn itself.
    if (c == '\\' && p + 1 < n) c = text[++p];
    const STextGlyph g = jxTextGlyph(*font, c);
    // A character without a glyph is skipped and takes no width.
    if (g.mIndex < 0) continue;
    draw->SetScale(glyphScale, glyphScale * font->GetGlyphScaleY(g.mIndex));
    if (tracking) advance(trackingStep);
    // Only the drawn position is rounded. The pen keeps its fraction, so the error does not add up
    // along the run.
    draw->Draw(*font, g.mIndex, std::round(context.mPenX), std::trunc(context.mPenY));
    // Both passes add the outline's share, though only one draws it, which keeps fill and outline
    // in step.
    advance(trackingStep + scale * (2.0f * run.mOutlineSize + run.mScale * g.mAdvance));
  }
  if (run.mTabPos != 0) {
    // A tab sets the pen to a distance from the line's start, whatever the glyphs before it used;
    // 0 means none.
    context.mPenX = static_cast<float>(run.mTabPos) * cosine;
    context.mPenY = static_cast<float>(run.mTabPos) * sine;
  }
  if (pass == 0) return;
  uint8_t program[32];
  if (run.mCursor) {
    draw->SetItalic(false);
    draw->SetStrokeWidth(0, 0.0f);
    // Horizontal scale 1 keeps the cursor 3 quarter pixels wide at any text size, while its height
    // follows the glyphs from ascent to descent. The top is negative because y grows downwards.
    draw->SetScale(1.0f, glyphScale);
    const size_t size = BoxProgram(program, 0, static_cast<int>(-font->GetAscent() * 128.0f), 3 * 128,
                                   static_cast<int>(font->GetDescent() * 128.0f));
    draw->Draw(program, size, std::round(context.mPenX), std::trunc(context.mPenY));
  }
  if (run.mUnderline) {
    // Projects the pen's movement on the baseline, giving the length at any rotation: a move of
    // (0, 40) at 90 degrees gives 40. A tab at the end of the run is included.
    const float width = (context.mPenX - penStartX) * cosine + (context.mPenY - penStartY) * sine;
    if (width > 0.0f) {
      draw->SetItalic(false);
      // Without clearing the strokes, a bold run would thicken its underline.
      draw->SetStrokeWidth(0, 0.0f);
      draw->SetStrokeWidth(1, 0.0f);
      // The box is one unit wide, 128 / 128, so the scale itself is the width in layout units.
      // Vertically it covers 8 to 11 quarter pixels below the baseline, regardless of text size.
      draw->SetScale(width, 1.0f);
      const size_t size = BoxProgram(program, 0, 8 * 128, 128, 11 * 128);
      draw->Draw(program, size, std::round(penStartX), std::trunc(penStartY));
    }
  }
}

str TTextGraphic::Pick(const TPoint& point) const {
  // Works on the layout at scale 1 and without rotation, so the point must be given in those
  // coordinates. The first line not scrolled past lies at the text's top.
  float y = static_cast<float>(mTextBounds.top) + mVerticalOffset;
  const float px = static_cast<float>(point.x), py = static_cast<float>(point.y);
  const size_t first = static_cast<size_t>(std::max(0.0f, mScroll));
  for (size_t i = first; i < mLines.size(); ++i) {
    const TTextLine& line = *mLines[i];
    // The padding above a line belongs to it, which leaves no gaps: with height 20 and padding 4,
    // a first line at 0 takes -4 to 20 and the next takes 20 to 44. The ends are exclusive, so a
    // shared edge hits one line.
    if (py >= y - static_cast<float>(mLinePadding) && py < y + static_cast<float>(line.mHeight)) {
      const float base = line.mXFraction + static_cast<float>(line.mX);
      for (const TTextRun& run : line.mRuns)
        if (px >= base + static_cast<float>(run.mStartX) && px < base + static_cast<float>(run.mEndX))
          return run.mLinkId;
    }
    y += static_cast<float>(mLinePadding + line.mHeight);
  }
  return str();
}

// True means the highlight changed and the text should be drawn again. A null point clears it.
bool TTextGraphic::Rollover(const TPoint* point) {
  str link = point ? Pick(*point) : str();
  if (link == mRolloverLink) return false;
  mRolloverLink = link;
  return true;
}

bool TTextGraphic::IsCodePointPrintable(uint32_t codePoint, bool allowDefault) {
  TFontData& fonts = GetFonts();
  const TMvecFont* font = mFontName.empty() ? nullptr : fonts.GetMvec(mFontName);
  if (font && font->GetGlyphIndex(codePoint) >= 0) return true;
  // The default font is ruled out only when the graphic's own font is loaded; without one it is
  // consulted even if allowDefault is false.
  if (!allowDefault && font) return false;
  const TMvecFont* fallback = fonts.GetMvec(str(kDefaultFontFile));
  return fallback && fallback->GetGlyphIndex(codePoint) >= 0;
}

}  // namespace CV52
