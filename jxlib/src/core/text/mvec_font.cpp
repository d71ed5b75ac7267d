/*
 * Turns the bytes of a vector font into a code point table sorted for binary search, one record
 * per glyph, and the line metrics. The constructor does all the work: Parse checks and fills the
 * tables, then ComputeMetrics derives ascent, descent and the vertical glyph scales from them.
 * When Parse fails the tables are emptied and the count is 0, so the index getters give their
 * out-of-range answers. Programs are not copied: glyphs keep offsets into the stored bytes.
 */
#include "core/text/mvec_font.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/debug.h"

namespace CV52 {

namespace {

// Atomic, so fonts made on different threads still get different numbers. Relaxed order is enough
// because only uniqueness matters, not what other memory a thread sees.
std::atomic<uint32_t> sNextSerial{1};

// Little-endian, read byte by byte so that the address needs no alignment: 34 12 gives 0x1234. I16
// reads the same bytes as signed, so FF FF gives -1.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Operand bytes of each command; -1 for a byte that is no command.
int OperandBytes(uint8_t command) {
  switch (command) {
    case TMvecFont::kNewLayer:
    case TMvecFont::kEnd:
      return 0;
    case TMvecFont::kLeftFill:
    case TMvecFont::kRightFill:
      return 1;
    case TMvecFont::kMoveTo:
    case TMvecFont::kLineTo:
      return 4;
    case TMvecFont::kCurveTo:
      return 8;
    case TMvecFont::kDefineColor:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

// After a failed Parse the tables may be half filled, so they are cleared here; ascent and descent
// keep their initial 0.
TMvecFont::TMvecFont(std::vector<uint8_t> data, const str& name)
    : mData(std::move(data)), mName(name), mSerial(sNextSerial.fetch_add(1, std::memory_order_relaxed)) {
  if (!Parse()) {
    mGlyphCount = 0;
    mCodePoints.clear();
    mGlyphs.clear();
    mScaleY.clear();
    return;
  }
  ComputeMetrics();
}

// Steps from command to command without interpreting them. A command whose operands would pass the
// end is left out whole: a line command needs 5 bytes, so with 3 left the length stops before it.
// The result can be 0. *broken is only ever set, so the caller must clear it first.
uint32_t TMvecFont::MeasureProgram(uint32_t offset, bool* broken) const {
  const size_t size = mData.size();
  size_t at = offset;
  while (at < size) {
    const int operands = OperandBytes(mData[at]);
    if (operands < 0 || at + 1 + static_cast<size_t>(operands) > size) break;
    const bool end = mData[at] == kEnd;
    at += 1 + static_cast<size_t>(operands);
    if (end) return static_cast<uint32_t>(at - offset);
  }
  *broken = true;
  return static_cast<uint32_t>(at - offset);
}

bool TMvecFont::Parse() {
  const size_t size = mData.size();
  if (size == 0) return false;
  if (size < kHeaderSize || std::memcmp(mData.data(), "MVC4", 4) != 0) {
    jxWriteDbg(str::getFormatted("ERROR TMvecFont: %s is not a vector font (no MVC4 header)", jxLogExcerpt(mName)));
    return false;
  }
  const uint16_t count = U16(&mData[4]);
  // Where the record table ends and programs may begin: 2 glyphs give 12 + 18 * 2 = 48. A 16-bit
  // count cannot overflow this sum.
  const size_t programs = kHeaderSize + kRecordSize * count;
  if (programs > size) {
    jxWriteDbg(str::getFormatted("ERROR TMvecFont: %s claims %d glyphs but holds %d bytes", jxLogExcerpt(mName),
                                 static_cast<int>(count), static_cast<int>(size)));
    return false;
  }
  mCodePoints.resize(count);
  mGlyphs.resize(count);
  int firstBroken = -1;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* r = &mData[kHeaderSize + kRecordSize * i];
    mCodePoints[i] = U32(r);
    // Strictly ascending, so duplicates are refused too. GetGlyphIndex and the loops of
    // ComputeMetrics that stop at 128 depend on this order.
    if (i > 0 && mCodePoints[i] <= mCodePoints[i - 1]) {
      jxWriteDbg(str::getFormatted("ERROR TMvecFont: %s: glyph %d is out of code point order", jxLogExcerpt(mName),
                                   static_cast<int>(i)));
      return false;
    }
    SGlyph& g = mGlyphs[i];
    g.mMinX = I16(r + 4);
    g.mMaxX = I16(r + 6);
    g.mTop = I16(r + 8);
    g.mBottom = I16(r + 10);
    g.mAdvance = I16(r + 12);
    g.mOffset = U32(r + 14);
    // An offset into the header or the record table is refused as well as one past the end, so
    // MeasureProgram starts on a real byte.
    if (g.mOffset < programs || g.mOffset >= size) {
      jxWriteDbg(str::getFormatted("ERROR TMvecFont: %s: glyph %d program offset %u is outside the file (%d bytes)",
                                   jxLogExcerpt(mName), static_cast<int>(i), g.mOffset, static_cast<int>(size)));
      return false;
    }
    bool broken = false;
    g.mSize = MeasureProgram(g.mOffset, &broken);
    // A broken program does not reject the font; its glyph stays, cut to its measured length. Only
    // the first is remembered, for a single log line.
    if (broken && firstBroken < 0) firstBroken = i;
  }
  if (firstBroken >= 0)
    jxWriteDbg(str::getFormatted(
        "ERROR TMvecFont: %s: glyph program %d (and maybe others) runs off the file or holds an unknown "
        "command; it ends there",
        jxLogExcerpt(mName), firstBroken));
  mGlyphCount = count;
  return true;
}

// Needs the glyph count and tables that Parse sets. Heights are in 1/128 units with y growing
// downwards, so a top above the baseline is negative: -1280 gives an ascent of 10.
void TMvecFont::ComputeMetrics() {
  const int w = GetGlyphIndex('W');
  if (w >= 0) {
    mAscent = -mGlyphs[w].mTop / 128.0f;
  } else {
    int top = 0;
    for (int i = 0; i < mGlyphCount && mCodePoints[i] < 128; ++i) top = std::max(top, -mGlyphs[i].mTop);
    mAscent = top / 128.0f;
  }
  int bottom = 0;
  if (kLegacyLineSpacing) {
    const int y = GetGlyphIndex('y');
    if (y >= 0) bottom = mGlyphs[y].mBottom;
  } else {
    // The underscore is left out, so its depth does not enlarge the descent of the whole font.
    for (int i = 0; i < mGlyphCount && mCodePoints[i] < 128; ++i)
      if (mCodePoints[i] != '_') bottom = std::max<int>(bottom, mGlyphs[i].mBottom);
  }
  mDescent = bottom / 128.0f;

  const float lsTotal = kLSTop + kLSBottom;
  // Ascent and descent fill the share 1 - 0.2 of a line. With ascent 12 and descent 4 the leading
  // is 16 * 0.2 / 0.8 = 4, split 3 above and 1 below, so above is 15 and below is 5.
  const float leading = (mAscent + mDescent) * lsTotal / (1.0f - lsTotal);
  const float below = mDescent + leading * kLSBottom / lsTotal;
  const float above = mAscent + leading * kLSTop / lsTotal;
  mScaleY.assign(mGlyphCount, 1.0f);
  for (int i = 0; i < mGlyphCount; ++i) {
    // Glyphs are only shrunk, never stretched: a top 20 units up against 15 available gives 1.33,
    // hence a scale of 0.75. The worse of the two sides decides.
    const float h = above > 0.0f ? -mGlyphs[i].mTop / 128.0f / above : 0.0f;
    const float l = below > 0.0f ? mGlyphs[i].mBottom / 128.0f / below : 0.0f;
    const float m = std::max(h, l);
    if (m > 1.0f) mScaleY[i] = 1.0f / m;
  }
}

int TMvecFont::GetGlyphIndex(uint32_t codePoint) const {
  const auto it = std::lower_bound(mCodePoints.begin(), mCodePoints.end(), codePoint);
  if (it == mCodePoints.end() || *it != codePoint) return -1;
  return static_cast<int>(it - mCodePoints.begin());
}

const uint8_t* TMvecFont::GetGlyphData(int index) const {
  if (index < 0 || index >= mGlyphCount) return nullptr;
  // Points into the font's own bytes, so it is valid only while the font lives. Read no further
  // than GetGlyphDataSize allows.
  return mData.data() + mGlyphs[index].mOffset;
}

size_t TMvecFont::GetGlyphDataSize(int index) const {
  if (index < 0 || index >= mGlyphCount) return 0;
  return mGlyphs[index].mSize;
}

float TMvecFont::GetGlyphAdvance(int index) const {
  return index < 0 || index >= mGlyphCount ? 0.0f : mGlyphs[index].mAdvance / 128.0f;
}
float TMvecFont::GetGlyphMinX(int index) const {
  return index < 0 || index >= mGlyphCount ? 0.0f : mGlyphs[index].mMinX / 128.0f;
}
float TMvecFont::GetGlyphMaxX(int index) const {
  return index < 0 || index >= mGlyphCount ? 0.0f : mGlyphs[index].mMaxX / 128.0f;
}
float TMvecFont::GetGlyphTop(int index) const {
  return index < 0 || index >= mGlyphCount ? 0.0f : mGlyphs[index].mTop / 128.0f;
}
float TMvecFont::GetGlyphBottom(int index) const {
  return index < 0 || index >= mGlyphCount ? 0.0f : mGlyphs[index].mBottom / 128.0f;
}
float TMvecFont::GetGlyphScaleY(int index) const {
  return index < 0 || index >= mGlyphCount ? 1.0f : mScaleY[index];
}

float TMvecFont::GetLeading(bool top) const {
  const float lsTotal = kLSTop + kLSBottom;
  // The same split as in ComputeMetrics: with ascent 12 and descent 4 it answers 3 for the top and
  // 1 for the bottom.
  return (top ? kLSTop : kLSBottom) * ((mAscent + mDescent) * lsTotal / (1.0f - lsTotal)) / lsTotal;
}

}  // namespace CV52
