// The pieces a laid-out text is made of: runs of one style and the lines
// that hold them. Layout works in layout units of a quarter pixel; a run's
// scale converts font units into layout units.
#pragma once

#include <cstdint>
#include <vector>

#include "base/color.h"
#include "base/str.h"

namespace CV52 {

class TMvecFont;
class TTextState;

class TTextRun {
 public:
  TTextRun() = default;
  // Copies the style in force from the state; the run starts at `start` and
  // stays open (last position -2). With a default font the run draws with
  // it and keeps the face's font as its face font.
  TTextRun(const TTextState& state, int32_t start, TMvecFont* defaultFont);
  // The same with the face's font already looked up.
  TTextRun(const TTextState& state, int32_t start, TMvecFont* defaultFont, TMvecFont* face);

  TMvecFont* mFont = nullptr;
  float mScale = 0.0f;
  int32_t mSize = 0;
  int32_t mBaseline = 0;
  TMvecFont* mFaceFont = nullptr;
  TColor mColor;
  bool mBold = false;
  bool mItalic = false;
  bool mUnderline = false;
  bool mCursor = false;
  int32_t mFirst = 0;
  int32_t mLast = -2;
  int32_t mStartX = 0;
  int32_t mEndX = 0;
  str mLinkId;
  TColor mLinkColor;
  float mOutlineSize = 0.0f;
  TColor mOutlineColor;
  int32_t mWideTracking = 0;
  int32_t mTabPos = 0;
  int32_t mFontStackIndex = 0;
};

class TTextLine {
 public:
  int32_t mHeight = 0;
  float mMaxOutline = 0.0f;
  int32_t mMaxBaseline = 0;
  int32_t mX = 0;
  float mXFraction = 0.0f;
  std::vector<TTextRun> mRuns;
};

}  // namespace CV52
