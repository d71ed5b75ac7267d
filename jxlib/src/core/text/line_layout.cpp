#include "core/text/line_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/debug.h"
#include "core/outside_number.h"
#include "core/text/font_data.h"
#include "core/text/glyph_table.h"
#include "core/text/mvec_font.h"
#include "core/text/text_graphic.h"
#include "core/text/text_layout.h"
#include "core/text/text_state.h"

namespace CV52 {

namespace {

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
    if (reaches(fromOrdered(static_cast<int32_t>(mid))))
      hi = mid;
    else
      lo = mid;
  }
  return fromOrdered(static_cast<int32_t>(hi));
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

// Closes `run` at the pen `at` and adds it to the line; a run that holds
// no character counts for no height.
void CloseRun(TTextLine& line, TTextRun& run, bool counted, float at) {
  if (!counted) {
    run.mSize = 0;
    run.mBaseline = 0;
  }
  run.mEndX = RoundToInt(at) / 4;
  line.mRuns.push_back(std::move(run));
}

// Ends the line after position `lastKept`: the open run and the closed
// runs that start after it are taken back, and the markup state `st`
// returns to where the earliest of them began; the run holding `lastKept`
// ends there (`extend`: it grows to reach it).
void TakeBack(TTextState& st, TTextLine& line, TTextRun& current, int32_t lastKept, bool extend, float at) {
  std::vector<TTextRun>& runs = line.mRuns;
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
    CloseRun(line, current, true, at);
  } else if (!runs.empty()) {
    TTextRun& last = runs.back();
    if (extend || last.mLast > lastKept) {
      last.mLast = lastKept;
      last.mEndX = RoundToInt(at) / 4;
    }
  }
}

}  // namespace

// Where the breaking of a line stands: the position; the pen, E where the
// next glyph starts and U the sum of the outlines so far (E + U is the
// line's end); a correction owed to the next glyph by one whose ink passed
// its advance; the break candidates (the last space, the last soft hyphen)
// with the pen there.
struct TLineLayout::SCursor {
  int32_t mPos = 0;
  float mPen = 0.0f;
  float mOutline = 0.0f;
  float mBack = 0.0f;
  float mSpaceX = 0.0f;
  float mSpaceU = 0.0f;
  int32_t mSpaceStart = 0;
  int32_t mSpaceEnd = 0;
  int32_t mHyphenPos = -1;
  float mHyphenX = 0.0f;
  float mHyphenU = 0.0f;
  bool mFirstGlyph = true;
  bool mItalic = false;
  bool mEnded = false;
  bool mEndedAtAlign = false;
  float mFirstShift = 0.0f;
  int32_t mPad = 0;
};

SLaidOutText TLineLayout::LayOut(std::vector<std::shared_ptr<TTextLine>>& lines) {
  mWrap = !(mFlags & TTextGraphic::kNoWrap);
  mLimit = 4.0f * static_cast<float>(mWidth);
  size_t lineCount = 0;
  int64_t left = INT32_MAX, right = 0;
  bool overflow = false;
  uint64_t total = 0;
  int32_t pos = 0;
  while (pos < mCount) {
    std::shared_ptr<TTextLine> line;
    if (lineCount < lines.size() && lines[lineCount].use_count() == 1) {
      line = std::move(lines[lineCount]);
      line->mHeight = 0;
      line->mMaxOutline = 0.0f;
      line->mMaxBaseline = 0;
      line->mX = 0;
      line->mXFraction = 0.0f;
      line->mRuns.clear();
    } else {
      line = std::make_shared<TTextLine>();
    }
    SCursor cur;
    cur.mPos = cur.mSpaceStart = cur.mSpaceEnd = pos;
    BreakLine(*line, cur);
    pos = cur.mPos;
    const int32_t end = AlignLine(*line, cur);
    left = std::min<int64_t>(left, line->mX);
    right = std::max<int64_t>(right, static_cast<int64_t>(line->mX) + end);
    if (end / 4 > static_cast<int64_t>(mWidth)) overflow = true;
    total += static_cast<uint64_t>(std::max(line->mHeight, 0));
    if (lineCount < lines.size())
      lines[lineCount] = std::move(line);
    else
      lines.push_back(std::move(line));
    ++lineCount;
  }
  lines.resize(lineCount);
  SLaidOutText out;
  out.mLeft = static_cast<int32_t>(left);
  out.mRight = static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX));
  out.mHeight = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  out.mOverflow = overflow;
  return out;
}

[[gnu::always_inline]] inline int32_t TLineLayout::AlignLine(TTextLine& line, const SCursor& cur) {
  int32_t maxSize = 0, maxBaseline = 0;
  float maxOutline = 0.0f;
  for (const TTextRun& r : line.mRuns) {
    maxSize = std::max(maxSize, r.mSize);
    maxBaseline = std::max(maxBaseline, r.mBaseline);
    if (r.mWideTracking) maxOutline = std::max(maxOutline, r.mOutlineSize);
  }
  line.mHeight = maxSize + static_cast<int32_t>(2.0f * maxOutline) + cur.mPad;
  line.mMaxOutline = maxOutline;
  line.mMaxBaseline = maxBaseline;
  const int32_t end = RoundToInt(cur.mPen + cur.mOutline);
  const int32_t width = end / 4;
  const int32_t alignment = mAlignOverride != -1                     ? mAlignOverride
                            : (mFlags & TTextGraphic::kHAlignCenter) ? 1
                            : (mFlags & TTextGraphic::kHAlignRight)  ? 2
                                                                     : 0;
  if (alignment == 1) {
    line.mX = static_cast<int32_t>(mWidth / 2);
    line.mXFraction = -static_cast<float>(width) / 2.0f;
  } else if (alignment == 2) {
    // The outlines of a long text add up past what an int holds.
    line.mX = ClampToInt(static_cast<float>(mWidth) - (cur.mOutline + 1.0f), INT32_MIN, INT32_MAX);
    line.mXFraction = -static_cast<float>(width);
  }
  // The first glyph's ink one pixel in.
  line.mXFraction += cur.mFirstShift / 4.0f + 0.5f;
  if (cur.mEndedAtAlign) mAlignOverride = mState.TopAlignment();
  return end;
}

// The steps of breaking are inlined into the layout's loop, so that the pen
// stays in registers as in one function.
[[gnu::always_inline]] inline void TLineLayout::BreakLine(TTextLine& line, SCursor& cur) {
  while (cur.mPos < mCount && !cur.mEnded) TakeRun(line, cur);
}

[[gnu::always_inline]] inline void TLineLayout::TakeRun(TTextLine& line, SCursor& cur) {
  if (!mFaceKnown || !(mFaceName == mState.TopFont().mFace)) {
    mFaceName = mState.TopFont().mFace;
    mFaceFont = TTextGraphic::GetFonts().GetMvec(mFaceName);
    mFaceKnown = true;
  }
  TTextRun run(mState, cur.mPos, mUseDefault ? mDefaultFont : nullptr, mFaceFont);
  // Plain characters of a run without outline or wide tracking take the
  // short path; it stops, changing nothing, before any character that
  // needs more (markup, escapes, line ends, soft hyphens, missing glyphs,
  // code points above 255, the line's first glyph and the one that breaks
  // the line), which the full path then takes.
  const bool plainRun = run.mFont && !mUseDefault && mState.mWideTracking == 0 && mState.mOutlineSize == 0.0f;
  const float runScale = run.mScale;
  run.mStartX = RoundToInt(cur.mPen) / 4;
  float italicShift = 0.0f;
  if (run.mItalic != cur.mItalic) {
    if (run.mFont) italicShift = (cur.mItalic ? run.mFont->GetAscent() : run.mFont->GetDescent()) * run.mScale / 3.0f;
    cur.mPen += italicShift;
    cur.mItalic = run.mItalic;
  }
  bool counted = false, loggedMissing = false;
  for (;;) {
    if (plainRun && cur.mPos < mCount) TakePlain(run, runScale, cur, counted);
    if (cur.mPos >= mCount) {
      run.mLast = mCount - 1;
      CloseRun(line, run, counted, cur.mPen + cur.mOutline);
      return;
    }
    if (mText[cur.mPos] == '<' && TakeTag(line, run, cur, italicShift, counted)) return;
    if (TakeCharacter(line, run, cur, counted, loggedMissing)) return;
  }
}

[[gnu::always_inline]] inline void TLineLayout::TakePlain(const TTextRun& run, float runScale, SCursor& cur,
                                                          bool& counted) {
  SGlyphTable* table = jxGlyphTableOf(*run.mFont);
  if (!(mThresholdU == cur.mOutline)) {
    mThresholdU = cur.mOutline;
    mThreshold = mWrap ? BreakThreshold(cur.mOutline, mLimit + 0.5f) : std::numeric_limits<float>::infinity();
  }
  const float threshold = mThreshold;
  const uint32_t* text = mText;
  if (cur.mFirstGlyph && cur.mBack == 0.0f && text[cur.mPos] < 256) {
    // The line's first glyph, shifted so that its ink starts one pixel in,
    // as the full path does; one that breaks the line is left to the full
    // path.
    const uint32_t c = text[cur.mPos];
    uint8_t cls = table->mClass[c];
    if (cls == kClassUnknown) cls = jxClassifyGlyph(table, c);
    if (cls >= kClassOverhang) {
      const float shift = 4.0f - runScale * table->mGlyphs[c].mMinX;
      float e = cur.mPen + shift, back = 0.0f;
      if (cls == kClassOverhang) {
        e += runScale * table->mMaxX[c];
        back = runScale * (table->mAdvance[c] - table->mMaxX[c]);
      } else {
        e += runScale * table->mAdvance[c];
      }
      if (!(e >= threshold)) {
        if (c == ' ') {
          cur.mSpaceStart = cur.mSpaceEnd = cur.mPos;
          cur.mSpaceX = cur.mPen;
          cur.mSpaceU = cur.mOutline;
          cur.mHyphenPos = -1;
        }
        cur.mFirstShift = shift;
        cur.mFirstGlyph = false;
        cur.mPen = e;
        cur.mBack = back;
        counted = true;
        ++cur.mPos;
      }
    }
  }
  while (!cur.mFirstGlyph && cur.mPos < mCount) {
    const SPlainScan scan = ScanPlain(*table, text, cur.mPos, cur.mPen, cur.mBack, threshold, runScale);
    if (scan.mLastSpace >= 0) {
      cur.mSpaceStart = scan.mLastSpace;
      cur.mSpaceEnd = scan.mLastSpace;
      cur.mSpaceX = scan.mLastSpaceX;
      cur.mSpaceU = cur.mOutline;
      cur.mHyphenPos = -1;
    }
    if (scan.mAt != cur.mPos) counted = true;
    cur.mPos = scan.mAt;
    cur.mPen = scan.mPen;
    cur.mBack = scan.mBack;
    // A character met for the first time in this font is looked up and the
    // short path goes on.
    if (text[cur.mPos] >= 256 || table->mClass[text[cur.mPos]] != kClassUnknown) break;
    jxClassifyGlyph(table, text[cur.mPos]);
  }
}

[[gnu::always_inline]] inline bool TLineLayout::TakeTag(TTextLine& line, TTextRun& run, SCursor& cur, float italicShift,
                                                        bool counted) {
  const TTextState::STagResult tag = mState.ParseTag(mText, mCount, cur.mPos);
  if (tag.mTag == TTextState::kTagNone) return false;
  run.mLast = cur.mPos - 1;
  run.mCursor = tag.mTag == TTextState::kTagCursor;
  if (run.mCursor) cur.mPen -= italicShift;
  if (tag.mTag == TTextState::kTagBreak) cur.mPad += std::max(tag.mPad, 0);
  cur.mEnded = cur.mEnded || tag.mEndsLine;
  cur.mEndedAtAlign = tag.mAlignment;
  cur.mPos += tag.mLength;
  if (tag.mTag == TTextState::kTagTab) run.mTabPos = tag.mTabPos * 4;
  CloseRun(line, run, counted || tag.mCountsAsCharacter, cur.mPen + cur.mOutline);
  if (tag.mTag == TTextState::kTagTab) {
    cur.mPen = static_cast<float>(tag.mTabPos) * 4.0f;
    cur.mBack = 0.0f;
  }
  return true;
}

[[gnu::always_inline]] inline bool TLineLayout::TakeCharacter(TTextLine& line, TTextRun& run, SCursor& cur,
                                                              bool& counted, bool& loggedMissing) {
  const int32_t rawStart = cur.mPos;
  int32_t ci = cur.mPos;
  if (mText[cur.mPos] == '\\' && cur.mPos + 1 < mCount) ++ci;
  const uint32_t c = mText[ci];
  if (c == 10) {
    // A newline ends its line; an empty line keeps its height.
    run.mLast = rawStart - 1;
    cur.mPos = ci + 1;
    CloseRun(line, run, true, cur.mPen + cur.mOutline);
    cur.mEnded = true;
    return true;
  }
  if (c == ' ') {
    cur.mSpaceStart = rawStart;
    cur.mSpaceEnd = ci;
    cur.mSpaceX = cur.mPen;
    cur.mSpaceU = cur.mOutline;
    cur.mHyphenPos = -1;
  }
  if (mUseDefault && run.mFaceFont && jxTextGlyph(*run.mFaceFont, c).mIndex >= 0) {
    // Back to the face's font from this character on.
    run.mLast = rawStart - 1;
    mUseDefault = false;
    CloseRun(line, run, counted, cur.mPen + cur.mOutline);
    return true;
  }
  STextGlyph g;
  if (run.mFont) g = jxTextGlyph(*run.mFont, c);
  if (g.mIndex < 0) {
    if (!mUseDefault && mDefaultFont && mDefaultFont != run.mFont && jxTextGlyph(*mDefaultFont, c).mIndex >= 0) {
      // The default font has it: the next run, from this character on,
      // draws with the default font.
      run.mLast = ci;
      mUseDefault = true;
      CloseRun(line, run, counted, cur.mPen + cur.mOutline);
      return true;
    }
    if (!run.mFont && !loggedMissing) {
      loggedMissing = true;
      jxWriteDbg(str::getFormatted("ERROR: FONT missing in text when attempting to render string %s.",
                                   jxLogExcerpt(mSource)));
    }
    cur.mPos = ci + 1;
    counted = true;
    return false;
  }
  if (cur.mBack != 0.0f) {
    cur.mPen += cur.mBack;
    cur.mBack = 0.0f;
  }
  const float scale = run.mScale;
  const float penBefore = cur.mPen, outlineBefore = cur.mOutline;
  float advance = g.mAdvance;
  if (mState.mWideTracking && scale > 0.0f) advance += 2.0f * mState.mOutlineSize * 4.0f / scale;
  if (mState.mOutlineSize != 0.0f) cur.mOutline += 2.0f * mState.mOutlineSize;
  const bool wasFirst = cur.mFirstGlyph;
  if (cur.mFirstGlyph) {
    cur.mFirstShift = 4.0f - scale * g.mMinX;
    cur.mPen += cur.mFirstShift;
    cur.mOutline += 2.0f * mState.mOutlineSize;
    cur.mFirstGlyph = false;
  }
  if (g.mMaxX > advance) {
    cur.mPen += scale * g.mMaxX;
    cur.mBack = scale * (advance - g.mMaxX);
  } else {
    cur.mPen += scale * advance;
  }
  counted = true;
  cur.mPos = ci + 1;
  // round(E + U + 4) > limit, for the positive cur.
  if (mWrap && cur.mPen + cur.mOutline + 4.0f >= mLimit + 0.5f) {
    BreakAtOverflow(line, run, cur, rawStart, ci, wasFirst, penBefore, outlineBefore);
    return true;
  }
  if (c == TTextGraphic::kSoftHyphen) {
    // A break candidate that takes no room unless the line breaks here.
    run.mLast = rawStart - 1;
    cur.mHyphenPos = ci;
    cur.mHyphenX = cur.mPen;
    cur.mHyphenU = cur.mOutline;
    cur.mPen -= scale * std::max(g.mAdvance, g.mMaxX);
    cur.mBack = 0.0f;
    CloseRun(line, run, counted, cur.mPen + cur.mOutline);
    return true;
  }
  return false;
}

[[gnu::always_inline]] inline void TLineLayout::BreakAtOverflow(TTextLine& line, TTextRun& run, SCursor& cur,
                                                                int32_t rawStart, int32_t at, bool wasFirst,
                                                                float penBefore, float outlineBefore) {
  cur.mEnded = true;
  cur.mBack = 0.0f;
  if (cur.mHyphenPos >= 0) {
    cur.mPen = cur.mHyphenX;
    cur.mOutline = cur.mHyphenU;
    cur.mPos = cur.mHyphenPos + 1;
    TakeBack(mState, line, run, cur.mHyphenPos, true, cur.mPen + cur.mOutline);
  } else if (cur.mSpaceX != 0.0f) {
    cur.mPen = cur.mSpaceX;
    cur.mOutline = cur.mSpaceU;
    cur.mPos = cur.mSpaceEnd + 1;
    TakeBack(mState, line, run, cur.mSpaceStart - 1, false, cur.mPen + cur.mOutline);
  } else if (!wasFirst && !mLegacyWrap) {
    // The character that overflows starts the next line.
    cur.mPen = penBefore;
    cur.mOutline = outlineBefore;
    cur.mPos = rawStart;
    TakeBack(mState, line, run, rawStart - 1, false, cur.mPen + cur.mOutline);
  } else {
    run.mLast = at;
    CloseRun(line, run, true, cur.mPen + cur.mOutline);
  }
}

}  // namespace CV52
