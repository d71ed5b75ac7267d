/*
 * Answers glyph look-ups by code point, keeping those below 256 in eight tables, one per font,
 * that fill entry by entry. jxGlyphTableOf finds or recycles a table and jxClassifyGlyph fills one
 * entry, so an entry's metrics mean something only once its class is no longer kClassUnknown.
 * Larger code points go to the font each time.
 */
#include "core/text/glyph_table.h"

#include <algorithm>
#include <iterator>

#include "core/text/mvec_font.h"
#include "core/text/text_graphic.h"

namespace CV52 {

namespace {

// The tables of the fonts used lately.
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
  // A missing glyph keeps index -1 and zero metrics.
  if (g.mIndex >= 0) {
    g.mAdvance = font.GetGlyphAdvance(g.mIndex);
    g.mMinX = font.GetGlyphMinX(g.mIndex);
    g.mMaxX = font.GetGlyphMaxX(g.mIndex);
  }
  return g;
}

// The glyph of a code point below 256 through its font's table.
const STextGlyph& TableGlyph(SGlyphTable* table, uint32_t codePoint) {
  if (table->mClass[codePoint] == kClassUnknown) jxClassifyGlyph(table, codePoint);
  return table->mGlyphs[codePoint];
}

}  // namespace

SGlyphTable* jxGlyphTableOf(const TMvecFont& font) {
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
    // Tables are recycled in turn, whatever their last use: after slot 7 comes slot 0.
    cache.mNext = (cache.mNext + 1) % 8;
    table->mFont = &font;
    table->mSerial = font.GetSerial();
    // Resetting the classes is enough: old metrics stay but are overwritten before their class is
    // set again.
    std::fill(std::begin(table->mClass), std::end(table->mClass), kClassUnknown);
  }
  cache.mLast = table;
  return table;
}

[[gnu::noinline]] uint8_t jxClassifyGlyph(SGlyphTable* table, uint32_t codePoint) {
  const STextGlyph g = LookUp(*table->mFont, codePoint);
  table->mGlyphs[codePoint] = g;
  uint8_t cls = kClassPlain;
  // The order matters: '<' stays full even if its ink overhangs, and a space with mMaxX 520 over
  // mAdvance 500 becomes kClassOverhang, not kClassSpace.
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

STextGlyph jxTextGlyph(const TMvecFont& font, uint32_t codePoint) {
  if (codePoint >= 256) return LookUp(font, codePoint);
  return TableGlyph(jxGlyphTableOf(font), codePoint);
}

}  // namespace CV52
