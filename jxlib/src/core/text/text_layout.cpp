// The layout of a text graphic: runs, lines, wrapping, alignment and
// autoshrink.
#include "core/text/text_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/debug.h"
#include "core/text/font_data.h"
#include "core/text/mvec_font.h"
#include "core/text/text_graphic.h"
#include "core/text/text_state.h"

namespace CV52 {

namespace {

// Glyph lookups of the first 256 code points for the fonts used lately,
// keyed by the font's serial (an address may be reused by another font).
struct SGlyphTable {
  uint32_t mSerial = 0;
  const TMvecFont* mFont = nullptr;
  bool mKnown[256] = {};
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

int32_t RoundToInt(float v) { return static_cast<int32_t>(std::clamp(std::lround(v), -(1L << 30), 1L << 30)); }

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
    std::fill(std::begin(table->mKnown), std::end(table->mKnown), false);
  }
  cache.mLast = table;
  return table;
}

// The glyph of a code point below 256 through its font's table.
const STextGlyph& TableGlyph(SGlyphTable* table, uint32_t codePoint) {
  if (!table->mKnown[codePoint]) {
    table->mGlyphs[codePoint] = LookUp(*table->mFont, codePoint);
    table->mKnown[codePoint] = true;
  }
  return table->mGlyphs[codePoint];
}

// Characters the layout treats specially: markup, escapes, line ends and
// soft hyphens (spaces are break candidates, handled on the plain path).
struct SSpecialTable {
  bool mSpecial[256];
  constexpr SSpecialTable() : mSpecial() {
    mSpecial[static_cast<int>('<')] = true;
    mSpecial[static_cast<int>('\\')] = true;
    mSpecial[10] = true;
    mSpecial[TTextGraphic::kSoftHyphen] = true;
  }
};
constexpr SSpecialTable kSpecial;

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
  // At most one code point per byte.
  mCodePoints.resize(static_cast<size_t>(std::max(mText.bytes(), 0)));
  uint32_t* out = mCodePoints.data();
  for (const char* p = mText.get_utf8(); p && *p;) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
      *out++ = lead;
      ++p;
      continue;
    }
    *out++ = jx_utf8::to_utf32(p);
    p = jx_utf8::next_char(p);
  }
  mCodePoints.resize(static_cast<size_t>(out - mCodePoints.data()));
  TMvecFont* defaultFont = GetFonts().GetMvec(str(kDefaultFontFile));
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
  const int32_t n = static_cast<int32_t>(mCodePoints.size());
  const bool wrap = !(mFlags & kNoWrap);
  const float limit = 4.0f * static_cast<float>(mWidth);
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
      const TTextRun* earliest = nullptr;
      TTextRun restored;
      bool currentKept = current.mFirst <= lastKept;
      while (!line->mRuns.empty() && line->mRuns.back().mFirst > lastKept) {
        restored = std::move(line->mRuns.back());
        line->mRuns.pop_back();
        earliest = &restored;
      }
      if (!currentKept && !earliest) earliest = &current;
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
      if (currentKept) {
        current.mLast = lastKept;
        closeRun(current, true, at);
      } else if (!line->mRuns.empty()) {
        TTextRun& last = line->mRuns.back();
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
        if (plainRun && !firstGlyph && pos < n) {
          SGlyphTable* table = TableOf(*run.mFont);
          // The pen and position in locals for the loop, written back after.
          int32_t at = pos;
          float pen = E, back = pendingBack;
          const float u = U, breakAt = limit + 0.5f;
          while (at < n) {
            const uint32_t c = text[at];
            if (c >= 256 || kSpecial.mSpecial[c]) break;
            const STextGlyph& g = TableGlyph(table, c);
            if (g.mIndex < 0) break;
            if (c == ' ') {
              spaceStart = at;
              spaceEnd = at;
              spaceX = pen;
              spaceU = u;
              hyphenPos = -1;
            }
            float e = pen, nextBack = 0.0f;
            if (back != 0.0f) e += back;
            if (g.mMaxX > g.mAdvance) {
              e += runScale * g.mMaxX;
              nextBack = runScale * (g.mAdvance - g.mMaxX);
            } else {
              e += runScale * g.mAdvance;
            }
            if (wrap && e + u + 4.0f >= breakAt) break;
            pen = e;
            back = nextBack;
            ++at;
          }
          if (at != pos) counted = true;
          pos = at;
          E = pen;
          pendingBack = back;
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
