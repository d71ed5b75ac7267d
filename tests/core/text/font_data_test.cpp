// The font cache on files the tests write: loading by name, the fallback to
// "fonts/default.mvec" and to the built-in font with their log texts, the
// built-in font's coverage and the size cap.
#include <gtest/gtest.h>

#include "core/debug.h"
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

TEST_F(FontData, DamagedAndOversizedFilesAnswerTheBuiltInFont) {
  std::vector<uint8_t> bad = MvecFile({SquareGlyph('A', 10)});
  bad[4] = 200;  // more glyphs than the file holds
  Put("assets/fonts/bad.mvec", AsString(bad));
  Put("assets/fonts/huge.mvec", std::string(TFontData::kMaxFileSize + 1, 'x'));
  TFile::ScanForResources();
  TFontData cache;
  for (const char* name : {"fonts/bad.mvec", "fonts/huge.mvec"}) {
    SCOPED_TRACE(name);
    TDbgCapture log;
    TMvecFont* font = cache.GetMvec(str(name));
    ASSERT_NE(font, nullptr);
    EXPECT_GE(font->GetGlyphIndex('~'), 0) << "the built-in font";
    EXPECT_TRUE(log.Contains(std::string("Font not found: ") + name) ||
                log.Contains(std::string("Font ") + name + " not found"));
    log.Clear();
    EXPECT_EQ(cache.GetMvec(str(name)), font);
    EXPECT_TRUE(log.Lines().empty()) << "not read again";
  }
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
