// The vector font reader on fonts the tests write: lookup, accessors, line
// metrics and the checks that keep a damaged or hostile file harmless.
#include <gtest/gtest.h>

#include <cstring>

#include "base/debug.h"
#include "core/text/mvec_font.h"
#include "support/mvec_writer.h"

namespace {

using namespace CV52;
using jxtest::MvecFile;
using jxtest::SquareGlyph;
using jxtest::TMvecGlyph;

TEST(MvecFont, LookupFindsStoredCodePointsOnly) {
  TMvecFont font(MvecFile({SquareGlyph(32, 64), SquareGlyph(65, 100), SquareGlyph(0x2603, 128)}), str("t"));
  ASSERT_EQ(font.GetGlyphCount(), 3);
  const struct {
    uint32_t codePoint;
    int index;
  } cases[] = {{32, 0}, {65, 1}, {0x2603, 2}, {0, -1}, {31, -1}, {33, -1}, {64, -1}, {66, -1}, {0x2604, -1},
               {0xFFFFFFFFu, -1}};
  for (const auto& c : cases) EXPECT_EQ(font.GetGlyphIndex(c.codePoint), c.index) << c.codePoint;
  EXPECT_FLOAT_EQ(font.GetGlyphAdvance(1), 100 / 128.0f);
  EXPECT_FLOAT_EQ(font.GetGlyphMaxX(2), 1.0f);
  ASSERT_NE(font.GetGlyphData(1), nullptr);
  EXPECT_EQ(font.GetGlyphData(1)[0], TMvecFont::kLeftFill);
}

TEST(MvecFont, AccessorsOutOfRangeAnswerNeutralValues) {
  TMvecFont font(MvecFile({SquareGlyph(65, 100)}), str("t"));
  for (int index : {-1, 1, 1000}) {
    EXPECT_EQ(font.GetGlyphAdvance(index), 0.0f);
    EXPECT_EQ(font.GetGlyphMinX(index), 0.0f);
    EXPECT_EQ(font.GetGlyphMaxX(index), 0.0f);
    EXPECT_EQ(font.GetGlyphScaleY(index), 1.0f);
    EXPECT_EQ(font.GetGlyphData(index), nullptr);
    EXPECT_EQ(font.GetGlyphDataSize(index), 0u);
  }
}

TEST(MvecFont, LineMetricsSquashGlyphsTallerThanTheLine) {
  // "W" 96 high gives the ascent; "g" 32 below the baseline the descent;
  // "_" hangs lower but does not count; a tall glyph is squashed to fit.
  std::vector<TMvecGlyph> glyphs;
  TMvecGlyph w = SquareGlyph('W', 96);
  TMvecGlyph g = SquareGlyph('g', 64);
  g.top = -32;
  g.bottom = 32;
  TMvecGlyph under = SquareGlyph('_', 64);
  under.top = 0;
  under.bottom = 120;
  TMvecGlyph tall = SquareGlyph(0x100, 256);
  tall.top = -256;
  glyphs = {w, under, g, tall};
  TMvecFont font(MvecFile(glyphs), str("t"));
  EXPECT_FLOAT_EQ(font.GetAscent(), 0.75f);
  EXPECT_FLOAT_EQ(font.GetDescent(), 0.25f);
  // Leading L = 1 * 0.2 / 0.8 = 0.25: room above 0.75 + 0.1875, below 0.25 + 0.0625.
  EXPECT_FLOAT_EQ(font.GetLeading(true), 0.1875f);
  EXPECT_FLOAT_EQ(font.GetLeading(false), 0.0625f);
  EXPECT_FLOAT_EQ(font.GetLinePercent(), 0.8f);
  EXPECT_FLOAT_EQ(font.GetGlyphScaleY(0), 1.0f);
  EXPECT_FLOAT_EQ(font.GetGlyphScaleY(2), 1.0f);
  EXPECT_FLOAT_EQ(font.GetGlyphScaleY(1), 1.0f / ((120 / 128.0f) / 0.3125f));
  EXPECT_FLOAT_EQ(font.GetGlyphScaleY(3), 1.0f / (2.0f / 0.9375f));
  EXPECT_FALSE(font.GetForceBold());
  EXPECT_EQ(font.GetBoldScale(), 1.0f);
}

TEST(MvecFont, WithoutAWTheAscentIsTheTallestAsciiGlyph) {
  TMvecGlyph big = SquareGlyph(0x400, 500);  // beyond ASCII: ignored
  TMvecFont font(MvecFile({SquareGlyph('a', 64), SquareGlyph('k', 112), big}), str("t"));
  EXPECT_FLOAT_EQ(font.GetAscent(), 112 / 128.0f);
  TMvecFont none(MvecFile({big}), str("t"));
  EXPECT_EQ(none.GetAscent(), 0.0f);
}

// Each damage gives an empty font and exactly one line naming the font.
TEST(MvecFont, MalformedFontsFailWithOneLogLine) {
  const std::vector<uint8_t> good = MvecFile({SquareGlyph('A', 64), SquareGlyph('B', 64)});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  {
    auto b = good;
    b[3] = '3';
    cases.push_back({"wrong magic", b});
  }
  {
    auto b = good;
    b[4] = 0xFF;
    b[5] = 0xFF;
    cases.push_back({"count beyond the file", b});
  }
  {
    auto b = good;
    b[12 + 18 + 14] = 0xF0;
    b[12 + 18 + 17] = 0x7F;
    cases.push_back({"offset beyond the file", b});
  }
  {
    auto b = good;
    b[12 + 14] = 2;  // inside the header
    b[12 + 15] = b[12 + 16] = b[12 + 17] = 0;
    cases.push_back({"offset into the records", b});
  }
  {
    auto b = good;
    b[12 + 18] = 'A';  // the second record repeats the first code point
    cases.push_back({"unsorted code points", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDbgCapture log;
    TMvecFont font(c.bytes, str("fonts/bad.mvec"));
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_EQ(font.GetGlyphIndex('A'), -1);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("fonts/bad.mvec"));
  }
  TDbgCapture log;
  TMvecFont empty(std::vector<uint8_t>(), str("none"));
  EXPECT_EQ(empty.GetGlyphCount(), 0);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(MvecFont, ProgramsEndWhereTheyRunOffOrMeetAnUnknownCommand) {
  TMvecGlyph cut = SquareGlyph('A', 64);
  TMvecGlyph unknown = SquareGlyph('B', 64);
  unknown.program.mBytes.insert(unknown.program.mBytes.begin() + 2, 0x42);  // after the fill style
  TMvecGlyph last = SquareGlyph('C', 64);
  last.program.mBytes.resize(last.program.mBytes.size() - 3);  // the last line's operands and the end
  TDbgCapture log;
  TMvecFont font(MvecFile({cut, unknown, last}), str("fonts/cut.mvec"));
  ASSERT_EQ(font.GetGlyphCount(), 3);
  EXPECT_EQ(font.GetGlyphDataSize(0), cut.program.mBytes.size());
  EXPECT_EQ(font.GetGlyphDataSize(1), 2u);
  // 2 (fill) + 5 (move) + 3 * 5 (lines): the fourth line lacks two bytes.
  EXPECT_EQ(font.GetGlyphDataSize(2), 22u);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("fonts/cut.mvec"));
}

}  // namespace
