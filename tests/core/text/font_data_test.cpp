// The font cache on files the tests write: loading by name, the fallback to
// "fonts/default.mvec" and to the built-in font with their log texts, the
// built-in font's coverage and the size cap.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "core/text/font_data.h"
#include "core/text/mvec_font.h"
#include "support/fs_fixture.h"
#include "support/mvec_writer.h"

namespace {

using namespace CV52;
using jxtest::AsString;
using jxtest::MvecFile;
using jxtest::SquareGlyph;

using FontData = TFsFixture;

TEST_F(FontData, FallsBackToTheDefaultFileThenToTheBuiltInFont) {
  Put("assets/fonts/mine.mvec", AsString(MvecFile({SquareGlyph('A', 10)})));
  Put("assets/fonts/default.mvec", AsString(MvecFile({SquareGlyph('A', 20), SquareGlyph('B', 20)})));
  TFile::ScanForResources();
  TFontData cache;
  TDbgCapture log;
  TMvecFont* mine = cache.GetMvec(str("fonts/mine.mvec"));
  ASSERT_NE(mine, nullptr);
  EXPECT_FLOAT_EQ(mine->GetGlyphAdvance(0), 10 / 128.0f);
  EXPECT_EQ(cache.GetMvec(str("fonts/mine.mvec")), mine) << "cached";
  EXPECT_TRUE(log.Lines().empty());

  TMvecFont* missing = cache.GetMvec(str("fonts/gone.mvec"));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetGlyphCount(), 2) << "the default file's font";
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Font fonts/gone.mvec not found.  Using default.mvec."});
  log.Clear();
  EXPECT_EQ(cache.GetMvec(str("fonts/gone.mvec")), missing) << "the name keeps its fallback";
  EXPECT_TRUE(log.Lines().empty());

  ASSERT_EQ(unlink("assets/fonts/default.mvec"), 0);
  TFile::ScanForResources();
  TMvecFont* builtin = cache.GetMvec(str("fonts/other.mvec"));
  ASSERT_NE(builtin, nullptr);
  EXPECT_GE(builtin->GetGlyphCount(), 95);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Font fonts/other.mvec not found.  Using default.mvec.",
                                                   "Font default.mvec not found.  Using Corvane internal font."}));
}

// A file that opens but holds no font gives a font without glyphs under its
// own name (not the default file's font, not the built-in one): every
// look-up answers -1, the reader says why and the cache says "Font not
// found", once. A file too large to read is one that cannot be read: the
// fallback chain answers it.
TEST_F(FontData, AFileThatIsNoFontGivesAnEmptyFontUnderItsName) {
  std::vector<uint8_t> wrongMagic = MvecFile({SquareGlyph('A', 10)});
  wrongMagic[3] = '3';
  std::vector<uint8_t> tooMany = MvecFile({SquareGlyph('A', 10)});
  tooMany[4] = 200;  // more glyphs than the file holds
  Put("assets/fonts/magic.mvec", AsString(wrongMagic));
  Put("assets/fonts/text.mvec", "just some text, no font");
  Put("assets/fonts/count.mvec", AsString(tooMany));
  Put("assets/fonts/empty.mvec", "");
  Put("assets/fonts/huge.mvec", std::string(TFontData::kMaxFileSize + 1, 'x'));
  Put("assets/fonts/default.mvec", AsString(MvecFile({SquareGlyph('A', 20), SquareGlyph('B', 20)})));
  TFile::ScanForResources();
  const std::string claims = "ERROR TMvecFont: fonts/count.mvec claims 200 glyphs but holds " +
                             std::to_string(tooMany.size()) + " bytes";
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"fonts/magic.mvec",
       {"ERROR TMvecFont: fonts/magic.mvec is not a vector font (no MVC4 header)", "Font not found: fonts/magic.mvec"}},
      {"fonts/text.mvec",
       {"ERROR TMvecFont: fonts/text.mvec is not a vector font (no MVC4 header)", "Font not found: fonts/text.mvec"}},
      {"fonts/count.mvec", {claims, "Font not found: fonts/count.mvec"}},
      {"fonts/empty.mvec", {"Font not found: fonts/empty.mvec"}},
  };
  TFontData cache;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDbgCapture log;
    TMvecFont* font = cache.GetMvec(str(c.name));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 0);
    for (uint32_t cp : {uint32_t('A'), uint32_t('B'), uint32_t(' '), uint32_t('~')}) EXPECT_EQ(font->GetGlyphIndex(cp), -1);
    EXPECT_EQ(log.Lines(), c.lines);
    log.Clear();
    EXPECT_EQ(cache.GetMvec(str(c.name)), font);
    EXPECT_TRUE(log.Lines().empty()) << "not read again";
  }

  TDbgCapture log;
  TMvecFont* huge = cache.GetMvec(str("fonts/huge.mvec"));
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->GetGlyphCount(), 2) << "the default file's font";
  EXPECT_TRUE(log.Contains("Font fonts/huge.mvec not found.  Using default.mvec."));
}

TEST(BuiltinFont, CoversPrintableAsciiAndLatin1) {
  TFontData cache;
  TDbgCapture log;
  TMvecFont* font = cache.GetMvec(str(TFontData::kDefaultName));
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(log.Lines().empty());
  for (uint32_t cp = 32; cp < 127; ++cp) {
    const int index = font->GetGlyphIndex(cp);
    ASSERT_GE(index, 0) << cp;
    EXPECT_GT(font->GetGlyphAdvance(index), 0.0f) << cp;
    EXPECT_GT(font->GetGlyphDataSize(index), 0u);
    EXPECT_EQ(font->GetGlyphData(index)[font->GetGlyphDataSize(index) - 1], TMvecFont::kEnd) << cp;
  }
  for (uint32_t cp : {0xC7u, 0xE9u, 0xFFu}) EXPECT_GE(font->GetGlyphIndex(cp), 0) << cp;
  // A sixteenth of the em is the font unit: cap height about 11.7 units.
  EXPECT_NEAR(font->GetAscent(), 11.7f, 0.3f);
  EXPECT_GT(font->GetDescent(), 2.0f);
}

}  // namespace
