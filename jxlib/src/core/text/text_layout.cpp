// The layout of a text graphic: runs, lines, wrapping, alignment and
// autoshrink.
#include "core/text/text_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/debug.h"
#include "core/text/font_data.h"
#include "core/text/mvec_font.h"
#include "core/text/text_graphic.h"
#include "core/text/text_state.h"

namespace CV52 {

namespace {

// How the layout's short path treats a code point below 256 in one font.
// The classes that stop its inner loop come first, so one comparison sends
// them away.
enum EGlyphClass : uint8_t {
  kClassUnknown = 0,  // not looked up yet
  kClassFull,         // markup, escapes, line ends, soft hyphens and missing glyphs: the full path
  kClassOverhang,     // a glyph whose ink reaches past its advance: one at a time
  kClassPlain,        // a glyph whose ink ends within its advance
  kClassSpace,        // the space, plain as well: a break candidate
};

// Glyph lookups of the first 256 code points for the fonts used lately,
// keyed by the font's serial (an address may be reused by another font).
// The classes and advances sit in arrays of their own so that the short
// path reads one byte and one float per character.
struct SGlyphTable {
  uint32_t mSerial = 0;
  const TMvecFont* mFont = nullptr;
  uint8_t mClass[256] = {};
  float mAdvance[256] = {};
  float mMaxX[256] = {};
  STextGlyph mGlyphs[256];
};
struct SGlyphCache {
  SGlyphTable mTables[8];
  SGlyphTable* mLast = nullptr;
  int mNext = 0;
};
SGlyphCache& GlyphCache() {
  static SGlyphCache sCache;
  return sCache;
}

STextGlyph LookUp(const TMvecFont& font, uint32_t codePoint) {
  STextGlyph g;
  g.mIndex = font.GetGlyphIndex(codePoint);
  if (g.mIndex >= 0) {
    g.mAdvance = font.GetGlyphAdvance(g.mIndex);
    g.mMinX = font.GetGlyphMinX(g.mIndex);
    g.mMaxX = font.GetGlyphMaxX(g.mIndex);
  }
  return g;
}

// Rounds half away from zero, as lround does, held to +-2^30, without the
// library call. The sums of a float and 0.5 are exact in a double there.
int32_t RoundToInt(float v) {
  constexpr float kLimit = 1073741824.0f;
  if (v >= kLimit) return 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);
  const double d = v;
  return static_cast<int32_t>(d >= 0.0 ? d + 0.5 : d - 0.5);
}

// The smallest float pen E for which the float sum E + U + 4 reaches
// `breakAt`, the full path's break test: the sum never falls as E grows, so
// the short path can compare the pen alone and still break exactly where
// the full path would. Found by bisection over the floats in their order.
float BreakThreshold(float u, float breakAt) {
  auto reaches = [u, breakAt](float e) { return e + u + 4.0f >= breakAt; };
  // Floats as integers that keep their order: negative ones mirrored.
  auto toOrdered = [](float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i < 0 ? INT32_MIN - i : i;
  };
  auto fromOrdered = [](int32_t i) {
    const int32_t bits = i < 0 ? INT32_MIN - i : i;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (!reaches(kInf)) return std::numeric_limits<float>::quiet_NaN();  // never: nothing compares true
  if (reaches(-kInf)) return -kInf;
  // Mostly a float or two from breakAt - u - 4.
  const float guess = breakAt - u - 4.0f;
  if (std::isfinite(guess)) {
    const int32_t g = toOrdered(guess);
    for (int32_t k = g - 4; k < g + 4; ++k)
      if (!reaches(fromOrdered(k)) && reaches(fromOrdered(k + 1))) return fromOrdered(k + 1);
  }
  // reaches(lo) is false and reaches(hi) true throughout.
  int64_t lo = toOrdered(-kInf), hi = toOrdered(kInf);
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (reaches(fromOrdered(static_cast<int32_t>(mid)))) hi = mid;
    else lo = mid;
  }
  return fromOrdered(static_cast<int32_t>(hi));
}

// The table of a font, made (empty) when it is not among the recent ones.
// A pointer to it stays good only until another font's table is asked for.
SGlyphTable* TableOf(const TMvecFont& font) {
  SGlyphCache& cache = GlyphCache();
  SGlyphTable* table = cache.mLast;
  if (!table || table->mFont != &font || table->mSerial != font.GetSerial()) {
    table = nullptr;
    for (SGlyphTable& t : cache.mTables)
      if (t.mFont == &font && t.mSerial == font.GetSerial()) {
        table = &t;
        break;
      }
  }
  if (!table) {
    table = &cache.mTables[cache.mNext];
    cache.mNext = (cache.mNext + 1) % 8;
    table->mFont = &font;
    table->mSerial = font.GetSerial();
    std::fill(std::begin(table->mClass), std::end(table->mClass), kClassUnknown);
  }
  cache.mLast = table;
  return table;
}

// Looks a code point below 256 up in its font's table and classifies it.
[[gnu::noinline]] uint8_t Classify(SGlyphTable* table, uint32_t codePoint) {
  const STextGlyph g = LookUp(*table->mFont, codePoint);
  table->mGlyphs[codePoint] = g;
  uint8_t cls = kClassPlain;
  if (codePoint == '<' || codePoint == '\\' || codePoint == 10 || codePoint == TTextGraphic::kSoftHyphen ||
      g.mIndex < 0)
    cls = kClassFull;
  else if (g.mMaxX > g.mAdvance)
    cls = kClassOverhang;
  else if (codePoint == ' ')
    cls = kClassSpace;
  table->mAdvance[codePoint] = g.mAdvance;
  table->mMaxX[codePoint] = g.mMaxX;
  table->mClass[codePoint] = cls;
  return cls;
}

// Where the short path stopped: the position, the pen there with the
// correction still owed to it by a glyph whose ink passed its advance, and
// the last space passed (-1 for none) with the pen before that space.
struct SPlainScan {
  int32_t mAt;
  int32_t mLastSpace;
  float mPen;
  float mBack;
  float mLastSpaceX;
};

// The short path: adds the advances of plain characters from text[at] on
// and stops, changing nothing, before the first character it does not take:
// a code point above 255 (the text ends with one), one of an unknown or
// full class, or the one whose pen reaches `threshold` (BreakThreshold). A
// glyph whose ink passes its advance moves the pen to the ink's end and
// owes the difference to the next glyph, as on the full path. Kept out of
// line so that the pen stays in a register: in the layout's body it is
// spilled around the calls.
[[gnu::noinline]] SPlainScan ScanPlain(const SGlyphTable& table, const uint32_t* text, int32_t at, float pen,
                                       float back, float threshold, float runScale) {
  int32_t lastSpace = -1;
  float lastSpaceX = 0.0f;
  for (;;) {
    if (back == 0.0f) {
      // Plain glyphs with nothing owed: one byte and one float a character.
      for (;; ++at) {
        const uint32_t c = text[at];
        if (c >= 256) break;
        const uint8_t cls = table.mClass[c];
        if (cls < kClassPlain) break;
        const float e = pen + runScale * table.mAdvance[c];
        if (cls == kClassSpace) {
          lastSpace = at;
          lastSpaceX = pen;
        }
        if (e >= threshold) break;
        pen = e;
      }
    }
    // One character at a time while a correction is owed or the ink passes
    // the advance.
    const uint32_t c = text[at];
    if (c >= 256) break;
    const uint8_t cls = table.mClass[c];
    if (cls < kClassOverhang) break;
    float e = pen, nextBack = 0.0f;
    if (back != 0.0f) e += back;
    if (cls == kClassOverhang) {
      e += runScale * table.mMaxX[c];
      nextBack = runScale * (table.mAdvance[c] - table.mMaxX[c]);
    } else {
      e += runScale * table.mAdvance[c];
    }
    if (c == ' ') {
      lastSpace = at;
      lastSpaceX = pen;
    }
    if (e >= threshold) break;
    pen = e;
    back = nextBack;
    ++at;
  }
  return {at, lastSpace, pen, back, lastSpaceX};
}

// The glyph of a code point below 256 through its font's table.
const STextGlyph& TableGlyph(SGlyphTable* table, uint32_t codePoint) {
  if (table->mClass[codePoint] == kClassUnknown) Classify(table, codePoint);
  return table->mGlyphs[codePoint];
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
    if (end - p >= 16) {
      const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i zero = _mm_setzero_si128();
      // Every byte from 1 to 127: none with the high bit, none equal to 0.
      if (_mm_movemask_epi8(_mm_or_si128(bytes16, _mm_cmpeq_epi8(bytes16, zero))) == 0) {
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
  const int32_t count = static_cast<int32_t>(o - out->data());
  *o = kEndOfText;
  out->resize(static_cast<size_t>(count) + 1);
  return count;
}

}  // namespace

STextGlyph jxTextGlyph(const TMvecFont& font, uint32_t codePoint) {
  if (codePoint >= 256) return LookUp(font, codePoint);
  return TableGlyph(TableOf(font), codePoint);
}

TTextRun::TTextRun(const TTextState& state, int32_t start, TMvecFont* defaultFont)
    : TTextRun(state, start, defaultFont, TTextGraphic::GetFonts().GetMvec(state.TopFont().mFace)) {}

TTextRun::TTextRun(const TTextState& state, int32_t start, TMvecFont* defaultFont, TMvecFont* face) {
  const STextFontEntry& top = state.TopFont();
  if (defaultFont) {
    mFont = defaultFont;
    mFaceFont = face;
  } else {
    mFont = face;
  }
  mSize = top.mSize;
  if (mFont) {
    const float a = mFont->GetAscent(), d = mFont->GetDescent();
    const float lineShare = 1.0f - TMvecFont::kLSTop - TMvecFont::kLSBottom;
    if (a + d > 0.0f) {
      mScale = lineShare * static_cast<float>(mSize) * 4.0f / (a + d);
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

void TTextGraphic::RenderText() {
  if (mNoLayout) return;
  mCodePointCount = DecodeText(mText, &mCodePoints);
  // The name is made once: a layout allocates nothing it does not keep.
  static const str sDefaultFontFile(kDefaultFontFile);
  TMvecFont* defaultFont = GetFonts().GetMvec(sDefaultFontFile);
  mLineHeight = mRequestedLineHeight;
  uint32_t total = 0;
  for (;;) {
    const bool overflow = LayoutOnce(defaultFont, &total);
    // Each step lays the whole text out again.
    if ((mFlags & kAutoShrink) && (total > mHeight || overflow) && mLineHeight > 1) {
      --mLineHeight;
      continue;
    }
    break;
  }
  if (mLineHeight < mRequestedLineHeight)
    jxWriteDbg(str::getFormatted("WARNING: '%s' was autoshrink-ed from %d to %d. Fix your line height.", mText,
                                 static_cast<int>(mRequestedLineHeight), static_cast<int>(mLineHeight)));
  const int32_t totalHeight = static_cast<int32_t>(std::min<uint32_t>(total, INT32_MAX));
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

bool TTextGraphic::LayoutOnce(TMvecFont* defaultFont, uint32_t* totalHeight) {
  // Lines nobody else holds are used again, with their run arrays.
  size_t lineCount = 0;
  // The face font of the last run: runs in a row mostly share their face.
  str faceName;
  TMvecFont* faceFont = nullptr;
  bool faceKnown = false;
  TTextState& st = *mState;
  st.Reset(mFontName, static_cast<int32_t>(std::min<uint32_t>(mLineHeight, TTextState::kMaxFontSize)), mColor);
  int64_t left = INT32_MAX, right = 0;
  int32_t alignOverride = -1;
  bool useDefault = false, overflow = false;
  uint64_t total = 0;
  const uint32_t* text = mCodePoints.data();
  const int32_t n = mCodePointCount;
  const bool wrap = !(mFlags & kNoWrap);
  const float limit = 4.0f * static_cast<float>(mWidth);
  // The short path's break threshold for the outline sum it was found for.
  float thresholdU = std::numeric_limits<float>::quiet_NaN(), threshold = 0.0f;
  int32_t pos = 0;

  while (pos < n) {
    std::shared_ptr<TTextLine> line;
    if (lineCount < mLines.size() && mLines[lineCount].use_count() == 1) {
      line = std::move(mLines[lineCount]);
      line->mHeight = 0;
      line->mMaxOutline = 0.0f;
      line->mMaxBaseline = 0;
      line->mX = 0;
      line->mXFraction = 0.0f;
      line->mRuns.clear();
    } else {
      line = std::make_shared<TTextLine>();
    }
    float E = 0.0f, U = 0.0f, pendingBack = 0.0f;
    float spaceX = 0.0f, spaceU = 0.0f;
    int32_t spaceStart = pos, spaceEnd = pos;
    int32_t hyphenPos = -1;
    float hyphenX = 0.0f, hyphenU = 0.0f;
    bool firstGlyph = true, lineItalic = false, lineEnded = false, endedAtAlign = false;
    float firstShift = 0.0f;
    int32_t pad = 0;

    // Closes `run` at the pen `at` (E + U). The pen is passed, not captured,
    // so it stays in a register through the loop over the characters.
    auto closeRun = [&line](TTextRun& run, bool counted, float at) {
      if (!counted) {
        run.mSize = 0;
        run.mBaseline = 0;
      }
      run.mEndX = RoundToInt(at) / 4;
      line->mRuns.push_back(std::move(run));
    };
    // Ends the line after position `lastKept`: the open run and the closed
    // runs that start after it are taken back, and the markup state returns
    // to where the earliest of them began; the run holding `lastKept` ends
    // there (`extend`: it grows to reach it).
    auto takeBack = [&line, &st, &closeRun](TTextRun& current, int32_t lastKept, bool extend, float at) {
      std::vector<TTextRun>& runs = line->mRuns;
      const bool currentKept = current.mFirst <= lastKept;
      // The closed runs from `kept` on start after the break and go.
      size_t kept = runs.size();
      while (kept > 0 && runs[kept - 1].mFirst > lastKept) --kept;
      const TTextRun* earliest = kept < runs.size() ? &runs[kept] : !currentKept ? &current : nullptr;
      if (earliest) {
        st.mFontStackIndex = earliest->mFontStackIndex;
        st.mBold = earliest->mBold;
        st.mItalic = earliest->mItalic;
        st.mUnderline = earliest->mUnderline;
        st.mLinkId = earliest->mLinkId;
        st.mLinkColor = earliest->mLinkColor;
        st.mOutlineSize = earliest->mOutlineSize;
        st.mOutlineColor = earliest->mOutlineColor;
        st.mWideTracking = earliest->mWideTracking;
      }
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept), runs.end());
      if (currentKept) {
        current.mLast = lastKept;
        closeRun(current, true, at);
      } else if (!runs.empty()) {
        TTextRun& last = runs.back();
        if (extend || last.mLast > lastKept) {
          last.mLast = lastKept;
          last.mEndX = RoundToInt(at) / 4;
        }
      }
    };

    while (pos < n && !lineEnded) {
      if (!faceKnown || !(faceName == st.TopFont().mFace)) {
        faceName = st.TopFont().mFace;
        faceFont = GetFonts().GetMvec(faceName);
        faceKnown = true;
      }
      TTextRun run(st, pos, useDefault ? defaultFont : nullptr, faceFont);
      // Plain characters of a run without outline or wide tracking take the
      // short path below; it stops, changing nothing, before any character
      // that needs more (markup, escapes, line ends, soft hyphens, missing
      // glyphs, code points above 255, the line's first glyph and the one
      // that breaks the line), which the full path then takes.
      const bool plainRun = run.mFont && !useDefault && st.mWideTracking == 0 && st.mOutlineSize == 0.0f;
      const float runScale = run.mScale;
      run.mStartX = RoundToInt(E) / 4;
      float italicShift = 0.0f;
      if (run.mItalic != lineItalic) {
        if (run.mFont)
          italicShift = (lineItalic ? run.mFont->GetAscent() : run.mFont->GetDescent()) * run.mScale / 3.0f;
        E += italicShift;
        lineItalic = run.mItalic;
      }
      bool counted = false, loggedMissing = false;
      for (;;) {
        if (plainRun && pos < n) {
          SGlyphTable* table = TableOf(*run.mFont);
          if (!(thresholdU == U)) {
            thresholdU = U;
            threshold = wrap ? BreakThreshold(U, limit + 0.5f) : std::numeric_limits<float>::infinity();
          }
          if (firstGlyph && pendingBack == 0.0f && text[pos] < 256) {
            // The line's first glyph, shifted so that its ink starts one
            // pixel in, as the full path does; one that breaks the line is
            // left to the full path.
            const uint32_t c = text[pos];
            uint8_t cls = table->mClass[c];
            if (cls == kClassUnknown) cls = Classify(table, c);
            if (cls >= kClassOverhang) {
              const float shift = 4.0f - runScale * table->mGlyphs[c].mMinX;
              float e = E + shift, back = 0.0f;
              if (cls == kClassOverhang) {
                e += runScale * table->mMaxX[c];
                back = runScale * (table->mAdvance[c] - table->mMaxX[c]);
              } else {
                e += runScale * table->mAdvance[c];
              }
              if (!(e >= threshold)) {
                if (c == ' ') {
                  spaceStart = spaceEnd = pos;
                  spaceX = E;
                  spaceU = U;
                  hyphenPos = -1;
                }
                firstShift = shift;
                firstGlyph = false;
                E = e;
                pendingBack = back;
                counted = true;
                ++pos;
              }
            }
          }
          while (!firstGlyph && pos < n) {
            const SPlainScan scan = ScanPlain(*table, text, pos, E, pendingBack, threshold, runScale);
            if (scan.mLastSpace >= 0) {
              spaceStart = scan.mLastSpace;
              spaceEnd = scan.mLastSpace;
              spaceX = scan.mLastSpaceX;
              spaceU = U;
              hyphenPos = -1;
            }
            if (scan.mAt != pos) counted = true;
            pos = scan.mAt;
            E = scan.mPen;
            pendingBack = scan.mBack;
            // A character met for the first time in this font is looked up
            // and the short path goes on.
            if (text[pos] >= 256 || table->mClass[text[pos]] != kClassUnknown) break;
            Classify(table, text[pos]);
          }
        }
        if (pos >= n) {
          run.mLast = n - 1;
          closeRun(run, counted, E + U);
          break;
        }
        if (text[pos] == '<') {
          const TTextState::STagResult tag = st.ParseTag(text, n, pos);
          if (tag.mTag != TTextState::kTagNone) {
            run.mLast = pos - 1;
            run.mCursor = tag.mTag == TTextState::kTagCursor;
            if (run.mCursor) {
              E -= italicShift;
              italicShift = 0.0f;
            }
            if (tag.mTag == TTextState::kTagBreak) pad += std::max(tag.mPad, 0);
            lineEnded = lineEnded || tag.mEndsLine;
            endedAtAlign = tag.mAlignment;
            pos += tag.mLength;
            if (tag.mTag == TTextState::kTagTab) run.mTabPos = tag.mTabPos * 4;
            closeRun(run, counted || tag.mCountsAsCharacter, E + U);
            if (tag.mTag == TTextState::kTagTab) {
              E = static_cast<float>(tag.mTabPos) * 4.0f;
              pendingBack = 0.0f;
            }
            break;
          }
        }
        const int32_t rawStart = pos;
        int32_t ci = pos;
        if (text[pos] == '\\' && pos + 1 < n) ++ci;
        const uint32_t c = text[ci];
        if (c == 10) {
          // A newline ends its line; an empty line keeps its height.
          run.mLast = rawStart - 1;
          pos = ci + 1;
          closeRun(run, true, E + U);
          lineEnded = true;
          break;
        }
        if (c == ' ') {
          spaceStart = rawStart;
          spaceEnd = ci;
          spaceX = E;
          spaceU = U;
          hyphenPos = -1;
        }
        if (useDefault && run.mFaceFont && jxTextGlyph(*run.mFaceFont, c).mIndex >= 0) {
          // Back to the face's font from this character on.
          run.mLast = rawStart - 1;
          useDefault = false;
          closeRun(run, counted, E + U);
          break;
        }
        STextGlyph g;
        if (run.mFont) g = jxTextGlyph(*run.mFont, c);
        if (g.mIndex < 0) {
          if (!useDefault && defaultFont && defaultFont != run.mFont && jxTextGlyph(*defaultFont, c).mIndex >= 0) {
            // The default font has it: the next run, from this character on,
            // draws with the default font.
            run.mLast = ci;
            useDefault = true;
            closeRun(run, counted, E + U);
            break;
          }
          if (!run.mFont && !loggedMissing) {
            loggedMissing = true;
            jxWriteDbg(str::getFormatted("ERROR: FONT missing in text when attempting to render string %s.", mText));
          }
          pos = ci + 1;
          counted = true;
          continue;
        }
        if (pendingBack != 0.0f) {
          E += pendingBack;
          pendingBack = 0.0f;
        }
        const float scale = run.mScale;
        const float ebefore = E, ubefore = U;
        float advance = g.mAdvance;
        if (st.mWideTracking && scale > 0.0f) advance += 2.0f * st.mOutlineSize * 4.0f / scale;
        if (st.mOutlineSize != 0.0f) U += 2.0f * st.mOutlineSize;
        const bool wasFirst = firstGlyph;
        if (firstGlyph) {
          firstShift = 4.0f - scale * g.mMinX;
          E += firstShift;
          U += 2.0f * st.mOutlineSize;
          firstGlyph = false;
        }
        if (g.mMaxX > advance) {
          E += scale * g.mMaxX;
          pendingBack = scale * (advance - g.mMaxX);
        } else {
          E += scale * advance;
        }
        counted = true;
        pos = ci + 1;
        // round(E + U + 4) > limit, for the positive pen.
        if (wrap && E + U + 4.0f >= limit + 0.5f) {
          lineEnded = true;
          pendingBack = 0.0f;
          if (hyphenPos >= 0) {
            E = hyphenX;
            U = hyphenU;
            pos = hyphenPos + 1;
            takeBack(run, hyphenPos, true, E + U);
          } else if (spaceX != 0.0f) {
            E = spaceX;
            U = spaceU;
            pos = spaceEnd + 1;
            takeBack(run, spaceStart - 1, false, E + U);
          } else if (!wasFirst && !mLegacyLineWrap) {
            // The character that overflows starts the next line.
            E = ebefore;
            U = ubefore;
            pos = rawStart;
            takeBack(run, rawStart - 1, false, E + U);
          } else {
            run.mLast = ci;
            closeRun(run, true, E + U);
          }
          break;
        }
        if (c == kSoftHyphen) {
          // A break candidate that takes no room unless the line breaks here.
          run.mLast = rawStart - 1;
          hyphenPos = ci;
          hyphenX = E;
          hyphenU = U;
          E -= scale * std::max(g.mAdvance, g.mMaxX);
          pendingBack = 0.0f;
          closeRun(run, counted, E + U);
          break;
        }
      }
    }

    int32_t maxSize = 0, maxBaseline = 0;
    float maxOutline = 0.0f;
    for (const TTextRun& r : line->mRuns) {
      maxSize = std::max(maxSize, r.mSize);
      maxBaseline = std::max(maxBaseline, r.mBaseline);
      if (r.mWideTracking) maxOutline = std::max(maxOutline, r.mOutlineSize);
    }
    line->mHeight = maxSize + static_cast<int32_t>(2.0f * maxOutline) + pad;
    line->mMaxOutline = maxOutline;
    line->mMaxBaseline = maxBaseline;
    const int32_t G = RoundToInt(E + U);
    const int32_t W = G / 4;
    const int32_t alignment = alignOverride != -1          ? alignOverride
                              : (mFlags & kHAlignCenter) ? 1
                              : (mFlags & kHAlignRight)  ? 2
                                                         : 0;
    if (alignment == 1) {
      line->mX = static_cast<int32_t>(mWidth / 2);
      line->mXFraction = -static_cast<float>(W) / 2.0f;
    } else if (alignment == 2) {
      line->mX = static_cast<int32_t>(static_cast<float>(mWidth) - (U + 1.0f));
      line->mXFraction = -static_cast<float>(W);
    }
    line->mXFraction += firstShift / 4.0f + 0.5f;
    if (endedAtAlign) alignOverride = st.TopAlignment();
    left = std::min<int64_t>(left, line->mX);
    right = std::max<int64_t>(right, static_cast<int64_t>(line->mX) + G);
    if (W > static_cast<int64_t>(mWidth)) overflow = true;
    total += static_cast<uint64_t>(std::max(line->mHeight, 0));
    if (lineCount < mLines.size()) mLines[lineCount] = std::move(line);
    else mLines.push_back(std::move(line));
    ++lineCount;
  }
  mLines.resize(lineCount);
  mTextBounds.left = static_cast<int32_t>(left);
  mTextBounds.right = static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX));
  *totalHeight = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  return overflow;
}

}  // namespace CV52
