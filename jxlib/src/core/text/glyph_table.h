// The glyphs of a font: a code point's glyph and metrics, and for the first
// 256 code points a table per recently used font that also classifies each
// one for the line breaker's short path.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

namespace CV52 {

class TMvecFont;

// A glyph's index (-1 when the font lacks it) and its metrics in font units.
struct STextGlyph {
  int32_t mIndex = -1;
  float mAdvance = 0.0f;
  float mMinX = 0.0f;
  float mMaxX = 0.0f;
};
// The glyph of a code point, through a small table per recently used font
// for the first 256 code points (lookups are a binary search otherwise).
STextGlyph jxTextGlyph(const TMvecFont& font, uint32_t codePoint);

// How the line breaker's short path treats a code point below 256 in one
// font. The classes that stop its inner loop come first, so one comparison
// sends them away.
enum EGlyphClass : uint8_t {
  kClassUnknown = 0,  // not looked up yet
  kClassFull,         // markup, escapes, line ends, soft hyphens and missing glyphs: the full path
  kClassOverhang,     // a glyph whose ink reaches past its advance: one at a time
  kClassPlain,        // a glyph whose ink ends within its advance
  kClassSpace,        // the space, plain as well: a break candidate
};

// Glyph lookups of the first 256 code points of one font, keyed by the
// font's serial (an address may be reused by another font). The classes and
// advances sit in arrays of their own so that the short path reads one byte
// and one float per character.
struct SGlyphTable {
  uint32_t mSerial = 0;
  const TMvecFont* mFont = nullptr;
  uint8_t mClass[256] = {};
  float mAdvance[256] = {};
  float mMaxX[256] = {};
  STextGlyph mGlyphs[256];
};

// The table of a font, made (empty) when it is not among the eight used
// last. A pointer to it stays good only until another font's table is
// asked for.
SGlyphTable* jxGlyphTableOf(const TMvecFont& font);
// Looks a code point below 256 up in its font's table and classifies it.
uint8_t jxClassifyGlyph(SGlyphTable* table, uint32_t codePoint);

}  // namespace CV52
