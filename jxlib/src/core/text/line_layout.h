// The layout of a text graphic's lines: the text's code points, read once
// from the first to the last, become lines of runs of one style, each
// measured and placed by its alignment. Its steps:
//   line breaking  a line ends at a newline, at a tag that ends it, or
//                  where its pen passes the box's width: at the last soft
//                  hyphen or space before that, else before the character
//                  that passes (after it, in the legacy wrap, or when it is
//                  the line's first);
//   closing runs   a run closes where markup, a font change or the line's
//                  end stops it; a break taken back from closed runs
//                  returns the markup state to where the earliest of them
//                  began;
//   alignment      a line's height comes from its runs, its place from the
//                  alignment in force (an alignment tag holds for the lines
//                  after the one it ends).
//
// Positions are in layout units of a quarter pixel. Plain characters take a
// short path through the font's glyph table (glyph_table.h) that breaks
// exactly where the full path would.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/str.h"

namespace CV52 {

class TMvecFont;
class TTextLine;
class TTextRun;
class TTextState;

// What a layout answers besides its lines.
struct SLaidOutText {
  int32_t mLeft = 0;       // the leftmost line's start, pixels
  int32_t mRight = 0;      // the largest of a line's start (pixels) plus its end (layout units)
  uint32_t mHeight = 0;    // the lines' heights summed, pixels
  bool mOverflow = false;  // a line is wider than the box
};

class TLineLayout {
 public:
  // Lays out `count` code points of `text`, followed by a mark no code point
  // equals, in a box `width` pixels wide with the text graphic's layout
  // `flags`, from the markup state `state` as the layout reset it. Glyphs
  // the face lacks are drawn with `defaultFont` where it has them;
  // `legacyWrap` cuts a word too long for its line after the overflowing
  // character. `source` names the text in the log.
  TLineLayout(TTextState& state, const uint32_t* text, int32_t count, TMvecFont* defaultFont, uint32_t width,
              uint32_t flags, bool legacyWrap, const str& source)
      : mState(state),
        mText(text),
        mCount(count),
        mDefaultFont(defaultFont),
        mWidth(width),
        mFlags(flags),
        mLegacyWrap(legacyWrap),
        mSource(source) {}

  // Fills `lines`, using again the lines (and their run arrays) nobody else
  // holds.
  SLaidOutText LayOut(std::vector<std::shared_ptr<TTextLine>>& lines);

 private:
  struct SCursor;

  // Breaks the line that starts at the cursor into `line`, whose runs are
  // empty.
  void BreakLine(TTextLine& line, SCursor& cur);
  // The line's height, outline and baseline from its runs, and its place;
  // answers where it ends (layout units, rounded, outlines included).
  int32_t AlignLine(TTextLine& line, const SCursor& cur);

  // One run from the state in force, up to where it closes.
  void TakeRun(TTextLine& line, SCursor& cur);
  // The short path over plain characters; it stops, changing nothing,
  // before a character that needs more.
  void TakePlain(const TTextRun& run, float runScale, SCursor& cur, bool& counted);
  // A tag where the cursor stands; true when there is one (it closes the run).
  bool TakeTag(TTextLine& line, TTextRun& run, SCursor& cur, float italicShift, bool counted);
  // One character on the full path; true when it closed the run.
  bool TakeCharacter(TTextLine& line, TTextRun& run, SCursor& cur, bool& counted, bool& loggedMissing);
  // Ends the line whose pen passed the width at the best break before it.
  void BreakAtOverflow(TTextLine& line, TTextRun& run, SCursor& cur, int32_t rawStart, int32_t at, bool wasFirst,
                       float penBefore, float outlineBefore);

  TTextState& mState;
  const uint32_t* mText;
  int32_t mCount;
  TMvecFont* mDefaultFont;
  uint32_t mWidth;
  uint32_t mFlags;
  // From the width and flags, at the start of LayOut.
  bool mWrap = true;
  float mLimit = 0.0f;
  bool mLegacyWrap;
  const str& mSource;
  // The alignment tags' alignment, for the lines after the one a tag ends.
  int32_t mAlignOverride = -1;
  // The next run draws with the default font.
  bool mUseDefault = false;
  // The face font of the last run: runs in a row mostly share their face.
  str mFaceName;
  TMvecFont* mFaceFont = nullptr;
  bool mFaceKnown = false;
  // The short path's break threshold for the outline sum it was found for.
  float mThresholdU = std::numeric_limits<float>::quiet_NaN();
  float mThreshold = 0.0f;
};

}  // namespace CV52
