// Text layout and markup on a font of plain boxes: runs and lines from the
// markup, line breaking over box widths, autoshrink, alignment, bounds,
// scrolling, picking links, and the drawn pixels of the vector text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/text/font_data.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/mvec_font.h"
#include "core/text/text_graphic.h"
#include "core/text/text_state.h"
#include "core/texture/surfacetexture.h"
#include "core/text/text_fixture.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::TextTest;

using jxtest::kArgbRed;

class TextLayout : public TextTest {
 protected:
  std::unique_ptr<TTextGraphic> Make(const char* text, uint32_t width = 200, uint32_t height = 200,
                                     uint32_t flags = 0, uint32_t lineHeight = 20,
                                     TColor colour = TColor(1, 0, 0, 1)) {
    return std::make_unique<TTextGraphic>(str(text), width, height, flags, str(kFont), lineHeight, colour, false);
  }
  // Each line's text: from its first run's start to its last run's end.
  static std::vector<std::string> LineTexts(const TTextGraphic& g) {
    std::vector<std::string> out;
    const str& text = g.GetText();
    for (const auto& line : g.GetLines()) {
      if (line->mRuns.empty()) {
        out.emplace_back();
        continue;
      }
      const int first = line->mRuns.front().mFirst, last = line->mRuns.back().mLast;
      out.emplace_back(last >= first ? text.substr(first, last - first + 1).get_utf8() : "");
    }
    return out;
  }
  // The pixels of a 64x32 texture the text is drawn into.
  std::vector<uint32_t> Render(TTextGraphic& g, float scale = 1.0f) {
    auto t = TSurfaceTexture::Create(64, 32, true, TTexture::kTypePlain, true, true, str());
    mTextures.push_back(t);
    // Glyph alpha accumulates in the transparent texture, as in a cache.
    g.SetAlphaBlend();
    g.Draw(TVec2(0, 0), 32, scale, 1.0f, t);
    std::vector<uint32_t> out;
    TColor32* px = nullptr;
    uint32_t pitch = 0;
    if (!t->Lock(&px, &pitch, TTexture::kLockReadOnly)) return out;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 64; ++x) out.push_back(px[y * pitch + x].mColor);
    t->Unlock();
    return out;
  }
  static size_t Inked(const std::vector<uint32_t>& px) {
    size_t n = 0;
    for (uint32_t p : px) n += (p >> 24) != 0;
    return n;
  }
};

TEST_F(TextLayout, MarkupMakesRunsAndLines) {
  auto g = Make("A<b>B</b>C");
  ASSERT_EQ(g->GetLineCount(), 1u);
  const auto& runs = g->GetLines()[0]->mRuns;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].mBold);
  EXPECT_TRUE(runs[1].mBold);
  EXPECT_FALSE(runs[2].mBold);
  EXPECT_EQ(LineTexts(*g), (std::vector<std::string>{"A<b>B</b>C"}));

  const struct {
    const char* text;
    std::vector<int> heights;
  } cases[] = {
      {"A<br>B", {20, 20}},
      {"A</p>B", {20, 20}},
      {"A<br pad=\"5\">B", {25, 20}},
      {"<br>B", {20, 20}},
      {"A\n\nB", {20, 20, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = Make(c.text);
    std::vector<int> heights;
    for (const auto& line : t->GetLines()) heights.push_back(line->mHeight);
    EXPECT_EQ(heights, c.heights);
  }
}

TEST_F(TextLayout, AnAlignmentTagAtTheStartLeavesAnEmptyLineAndAlignsTheRest) {
  auto g = Make("<center>AB<br>ABCD", 100);
  ASSERT_EQ(g->GetLineCount(), 3u);
  EXPECT_EQ(g->GetLines()[0]->mHeight, 0);
  // "AB": 1 px in, two 8 px boxes: 17 px wide, centred on 50.
  EXPECT_EQ(g->GetLines()[1]->mX, 50);
  EXPECT_FLOAT_EQ(g->GetLines()[1]->mXFraction, -8.5f + 1.5f);
  EXPECT_FLOAT_EQ(g->GetLines()[2]->mXFraction, -16.5f + 1.5f);
  auto left = Make("AB", 100);
  EXPECT_EQ(left->GetLines()[0]->mX, 0);
  EXPECT_FLOAT_EQ(left->GetLines()[0]->mXFraction, 1.5f);
  auto right = Make("<right>AB", 100);
  EXPECT_EQ(right->GetLines()[1]->mX, 99);
  EXPECT_FLOAT_EQ(right->GetLines()[1]->mXFraction, -17.0f + 1.5f);
}

TEST_F(TextLayout, UnknownTagsEscapesAndLoneBrackets) {
  {
    TDbgCapture log;
    auto g = Make("<zzz>");
    EXPECT_EQ(Inked(Render(*g)), 0u);
    EXPECT_TRUE(log.Lines().empty());
  }
  auto escaped = Make("a\\<b"), open = Make("a<b"), plain = Make("ab");
  for (auto* g : {escaped.get(), open.get()}) {
    ASSERT_EQ(g->GetLineCount(), 1u);
    EXPECT_EQ(g->GetLines()[0]->mRuns.back().mEndX, 25) << "three boxes";
  }
  EXPECT_EQ(Render(*escaped), Render(*open));
  EXPECT_NE(Render(*escaped), Render(*plain));

  str tag;
  const std::string longTag = "<font face=\"" + std::string(200, 'x') + "\">";
  std::vector<uint32_t> code(longTag.begin(), longTag.end());
  EXPECT_EQ(TTextState::GetTag(code.data(), static_cast<int32_t>(code.size()), 0, &tag),
            TTextState::kMaxTagLength + 1)
      << "cut after 128 characters, the dropped space spanned too";
  EXPECT_EQ(tag.length_u(), TTextState::kMaxTagLength);
  const std::string spaced = "<FONT Face=\"My Font\" SIZE = \"12\">";
  code.assign(spaced.begin(), spaced.end());
  TTextState::GetTag(code.data(), static_cast<int32_t>(code.size()), 0, &tag);
  EXPECT_STREQ(tag.get_utf8(), "<fontface=\"My Font\"size=\"12\">");
  code.pop_back();
  EXPECT_EQ(TTextState::GetTag(code.data(), static_cast<int32_t>(code.size()), 0, &tag), 0) << "no \">\"";
}

// A text whose last character is a multi-byte lead without its continuation
// bytes (one that promises more bytes than the text holds) ends there: the
// walk stops at the end (AddressSanitizer reports any read past it) and the
// other characters are laid out, drawn and escaped as usual.
TEST_F(TextLayout, ATextCutShortInAMultiByteCharacterEndsAtItsEnd) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {{"AB\xF7", "AB\xF7"},
               {"AB\xE2\x82", "AB\xE2\x82"},
               {"AB\xC3", "AB\xC3"},
               {"AB\xE0", "AB\xE0"},
               {"AB\xF0\x90", "AB\xF0\x90"},
               {"<b>A</b>\xF0\x9F\x98", "\\<b>A\\</b>\xF0\x9F\x98"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto g = Make(c.text);
    ASSERT_EQ(g->GetLineCount(), 1u);
    const auto& runs = g->GetLines()[0]->mRuns;
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().mFirst, 0);
    EXPECT_GE(runs.back().mLast, 1);
    EXPECT_GT(runs.back().mEndX, 0) << "the characters before the cut take room";
    Render(*g);
    EXPECT_STREQ(jxEscapeTextMarkup(str(c.text)).get_utf8(), c.escaped);
  }
  const char* cut = "\xF0\x9F";
  EXPECT_EQ(jx_utf8::next_char(cut), cut + 2);
  const char* whole = "\xF0\x9F\x98\x80!";
  EXPECT_EQ(jx_utf8::next_char(whole), whole + 4);
  EXPECT_EQ(*jx_utf8::next_char(""), 0);
}

TEST_F(TextLayout, ASoftHyphenShowsOnlyWhereTheLineBreaks) {
  auto wide = Make("AB\xC2\xAD""CD", 100);
  ASSERT_EQ(wide->GetLineCount(), 1u);
  EXPECT_EQ(wide->GetLines()[0]->mRuns.back().mEndX, 33) << "four boxes, the hyphen takes no room";
  auto broken = Make("AB\xC2\xAD""CD", 30);
  EXPECT_EQ(LineTexts(*broken), (std::vector<std::string>{"AB\xC2\xAD", "CD"}));
  EXPECT_EQ(broken->GetLines()[0]->mRuns.back().mEndX, 25) << "the hyphen shows";
  auto plain = Make("ABCD", 100);
  EXPECT_EQ(Render(*wide), Render(*plain));
}

// Forty nested font tags, each with its own size and colour, a letter after
// every opening and every closing tag. Entries past 31 are not stored: a
// run deeper than that reads entry 31, and the tags deeper than it leave
// entry 31 as its own tag set it, so the text back at depth 31 (and above)
// after they close has the size and colour it had on the way in.
TEST_F(TextLayout, FontTagsDeeperThanTheStackChangeNoStoredEntry) {
  constexpr int kDepth = 40;
  auto size = [](int depth) { return depth == 0 ? 20 : 10 + depth; };
  std::string text = "A";
  for (int d = 1; d <= kDepth; ++d) {
    char tag[96];
    std::snprintf(tag, sizeof tag, "<font size=\"%d\" color=\"#0000%02X\" face=\"fonts/none%d.mvec\">A", size(d), d, d);
    text += tag;
  }
  for (int d = kDepth - 1; d >= 0; --d) text += "</font>B";
  auto g = Make(text.c_str(), 2000, 2000, TTextGraphic::kNoWrap);
  struct SSeen {
    char letter;
    int depth, size, blue;
    bool operator==(const SSeen&) const = default;
  };
  std::vector<SSeen> seen, expected;
  for (const auto& line : g->GetLines())
    for (const TTextRun& r : line->mRuns)
      if (r.mLast == r.mFirst)
        seen.push_back({text[r.mFirst], r.mFontStackIndex, r.mSize, static_cast<int>(r.mColor.blue * 255 + 0.5f)});
  for (int d = 0; d <= kDepth; ++d) {
    const int stored = std::min(d, TTextState::kStackSize - 1);
    expected.push_back({'A', d, size(stored), d == 0 ? 0 : stored});
  }
  for (int d = kDepth - 1; d >= 0; --d) {
    const int stored = std::min(d, TTextState::kStackSize - 1);
    expected.push_back({'B', d, size(stored), d == 0 ? 0 : stored});
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << seen[i].letter << " at depth " << seen[i].depth);
    EXPECT_EQ(seen[i].depth, expected[i].depth);
    EXPECT_EQ(seen[i].size, expected[i].size);
    EXPECT_EQ(seen[i].blue, expected[i].blue);
  }

  // The face of a tag deeper than the stack goes nowhere either.
  TTextState state;
  state.Reset(str(kFont), 20, TColor(1, 0, 0, 1));
  std::string deep;
  for (int d = 1; d <= kDepth; ++d) deep += d == kDepth ? "<font face=\"fonts/deep.mvec\">" : "<font>";
  const std::vector<uint32_t> code(deep.begin(), deep.end());
  for (int32_t pos = 0; pos < static_cast<int32_t>(code.size());)
    pos += state.ParseTag(code.data(), static_cast<int32_t>(code.size()), pos).mLength;
  EXPECT_EQ(state.mFontStackIndex, kDepth);
  for (const STextFontEntry& e : state.mFontStack) EXPECT_STREQ(e.mFace.get_utf8(), kFont);
}

// A tag ends at its ">" or after 128 copied characters ("<" counted, spaces
// outside quotes not), whichever comes first; without either before the
// text ends there is no tag. What follows a cut tag is text.
TEST_F(TextLayout, ATagEndsAfter128CharactersEvenWithoutItsBracket) {
  const std::string x126(126, 'x'), x127(127, 'x'), x140(140, 'x');
  const struct {
    std::string text;
    int32_t span;       // code points the tag takes, 0 for none
    size_t copied;      // characters of the tag's text
  } cases[] = {
      {"<" + x140 + "AB", 128, 128},
      {"<" + x140, 128, 128},
      {"<" + x127, 128, 128},
      {"<" + x126, 0, 0},
      {"<" + x126 + ">B", 128, 128},
      {"<" + x127 + ">B", 128, 128},  // the ">" comes after the cut: text
      {"<" + std::string(10, ' ') + x140, 138, 128},
      {"<font size=\"30\" face=\"" + x140 + "\">B", 130, 128},
      {"<b>", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint32_t> code(c.text.begin(), c.text.end());
    str tag;
    EXPECT_EQ(TTextState::GetTag(code.data(), static_cast<int32_t>(code.size()), 0, &tag), c.span);
    if (c.span != 0) {
      EXPECT_EQ(tag.length_u(), c.copied);
    }
    TTextState state;
    EXPECT_EQ(state.ParseTag(code.data(), static_cast<int32_t>(code.size()), 0).mLength, c.span);
  }

  // Laid out: the 13 "x" after the cut and "AB" are one run of 15 boxes.
  auto g = Make(("<" + x140 + "AB").c_str());
  ASSERT_EQ(g->GetLineCount(), 1u);
  const TTextRun& run = g->GetLines()[0]->mRuns.back();
  EXPECT_EQ(run.mFirst, 128);
  EXPECT_EQ(run.mLast, 142);
  EXPECT_EQ(run.mEndX, 1 + 15 * 8);
  // A cut font tag still applies the attributes it holds whole.
  auto font = Make(("<font size=\"30\" face=\"" + x140 + "\">B").c_str(), 2000, 200, TTextGraphic::kNoWrap);
  ASSERT_EQ(font->GetLineCount(), 1u);
  EXPECT_EQ(font->GetLines()[0]->mRuns.back().mSize, 30);
  EXPECT_EQ(font->GetLines()[0]->mRuns.back().mFirst, 130);
}

// A face whose file is no font has no glyphs, so its characters are drawn
// with "fonts/default.mvec" (the box font here), not with the built-in font;
// the file is reported once however often the text is laid out.
TEST_F(TextLayout, AFaceThatIsNoFontDrawsWithTheDefaultFile) {
  jxTestWriteFile("assets/fonts/junk.mvec", "not a font at all");
  TFile::ScanForResources();
  TDbgCapture log;
  auto g = Make("<font face=\"fonts/junk.mvec\">AB");
  auto plain = Make("AB");
  ASSERT_EQ(g->GetLineCount(), 1u);
  TMvecFont* box = TTextGraphic::GetFonts().GetMvec(str(kFont));
  // The face's run gives up at "A" (it has no glyph); the rest is one run in
  // the default file's font.
  const TTextRun& last = g->GetLines()[0]->mRuns.back();
  EXPECT_EQ(last.mFont, box);
  EXPECT_EQ(last.mFirst, 29);
  EXPECT_EQ(last.mLast, 30);
  EXPECT_EQ(g->GetLines()[0]->mRuns.back().mEndX, plain->GetLines()[0]->mRuns.back().mEndX) << "two 8 px boxes";
  EXPECT_EQ(Render(*g), Render(*plain));
  g->SetText(str("<font face=\"fonts/junk.mvec\">BA"));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR TMvecFont: fonts/junk.mvec is not a vector font (no MVC4 header)",
                                                   "Font not found: fonts/junk.mvec"}));
}

// Numbers in tags are text a server or a translator wrote: a tab position
// or a pad is held within 2^16 pixels and an outline size within 1024, so
// that the layout's sums stay inside an int (the sanitizer build stops on
// any that does not).
TEST_F(TextLayout, NumbersInTagsAreHeldWithinTheirRanges) {
  const std::string huge(60, '9');
  const struct {
    std::string text;
    int tab, pad, height;
    float outline;
  } cases[] = {
      {"A<tab pos=\"" + huge + "\">B", TTextState::kMaxTagPixels * 4, 0, 20, 0.0f},
      {"A<tab pos=\"-" + huge + "\">B", -TTextState::kMaxTagPixels * 4, 0, 20, 0.0f},
      {"A<br pad=\"" + huge + "\">B", 0, TTextState::kMaxTagPixels, 20 + TTextState::kMaxTagPixels, 0.0f},
      {"<outline track=\"wide\" size=\"" + huge + "\">A", 0, 0, 20 + 2 * TTextState::kMaxFontSize,
       static_cast<float>(TTextState::kMaxFontSize)},
      {"<outline size=\"-" + huge + "\">A", 0, 0, 20, -static_cast<float>(TTextState::kMaxFontSize)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto g = Make(c.text.c_str(), 100, 100, TTextGraphic::kHAlignRight);
    ASSERT_GE(g->GetLineCount(), 1u);
    const TTextLine& first = *g->GetLines()[0];
    EXPECT_EQ(first.mHeight, c.height);
    EXPECT_EQ(first.mRuns.front().mTabPos, c.tab);
    EXPECT_EQ(first.mRuns.back().mOutlineSize, c.outline);
    Render(*g);
  }
}

TEST_F(TextLayout, FontColoursLinkColoursAndRollover) {
  const struct {
    const char* value;
    uint32_t rgba;
  } colours[] = {
      {"#112233", 0x112233FF}, {"112233", 0x112233FF}, {"11223344", 0x11223344},
      {"#11223344", 0x11223344}, {"#123", 0x000123FF}, {"zz", 0x000000FF},
  };
  for (const auto& c : colours) {
    SCOPED_TRACE(c.value);
    auto g = Make((std::string("<font color=\"") + c.value + "\">A").c_str());
    const TColor& got = g->GetLines()[0]->mRuns.back().mColor;
    const uint32_t rgba = static_cast<uint32_t>(got.red * 255 + 0.5f) << 24 |
                          static_cast<uint32_t>(got.green * 255 + 0.5f) << 16 |
                          static_cast<uint32_t>(got.blue * 255 + 0.5f) << 8 | static_cast<uint32_t>(got.alpha * 255 + 0.5f);
    EXPECT_EQ(rgba, c.rgba);
  }
  auto g = Make("A<a id=\"go\" color=\"#00FF00\">BB</a>C");
  const auto& runs = g->GetLines()[0]->mRuns;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_STREQ(runs[1].mLinkId.get_utf8(), "go");
  EXPECT_EQ(runs[1].mLinkColor.green, 1.0f);
  auto noColour = Make("<a id=\"go\">B</a>");
  EXPECT_EQ(noColour->GetLines()[0]->mRuns[1].mLinkColor.red, 1.0f) << "the font colour";

  // The link's box (x 10 .. 26 on the texture) turns green under the pointer.
  const uint32_t before = Render(*g)[10 * 64 + 14];
  EXPECT_EQ(before, kArgbRed);
  const TPoint inside(15, 10);
  EXPECT_TRUE(g->Rollover(&inside));
  EXPECT_FALSE(g->Rollover(&inside)) << "no change";
  EXPECT_EQ(Render(*g)[10 * 64 + 14], 0xFF00FF00u);
  EXPECT_EQ(Render(*g)[10 * 64 + 4], kArgbRed) << "outside the link";
  EXPECT_TRUE(g->Rollover(nullptr));
  EXPECT_FALSE(g->Rollover(nullptr));
}

TEST_F(TextLayout, OutlineTrackingAndTabs) {
  auto plain = Make("AB"), wide = Make("<outline track=\"wide\">AB</outline>"),
       narrow = Make("<outline track=\"narrow\" size=\"3\">AB</outline>");
  // Run 0 is the empty one before the tag.
  const TTextRun& w = wide->GetLines()[0]->mRuns[1];
  EXPECT_EQ(w.mWideTracking, 1);
  EXPECT_EQ(w.mOutlineSize, 2.0f);
  EXPECT_EQ(wide->GetLines()[0]->mHeight, 24) << "the line grows by twice the outline";
  EXPECT_GT(w.mEndX, plain->GetLines()[0]->mRuns[0].mEndX + 4) << "wide tracking spreads the glyphs";
  const TTextRun& n = narrow->GetLines()[0]->mRuns[1];
  EXPECT_EQ(n.mWideTracking, 0);
  EXPECT_EQ(n.mOutlineSize, 3.0f);
  EXPECT_EQ(narrow->GetLines()[0]->mHeight, 20);

  auto tab = Make("A<tab pos=\"50\">B");
  const auto& runs = tab->GetLines()[0]->mRuns;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].mTabPos, 200);
  EXPECT_EQ(runs[1].mStartX, 50);
  // The B box lands at the tab: x 50 + 1.5 ..
  auto t = TSurfaceTexture::Create(64, 32, true, TTexture::kTypePlain, true, true, str());
  mTextures.push_back(t);
  tab->SetAlphaBlend();
  tab->Draw(TVec2(0, 0), 32, 1.0f, 1.0f, t);
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadOnly));
  EXPECT_EQ(px[10 * pitch + 55].mColor, kArgbRed);
  EXPECT_EQ(px[10 * pitch + 30].Alpha(), 0);
  t->Unlock();
}

TEST_F(TextLayout, LinesBreakOverBoxWidths) {
  const struct {
    const char* text;
    uint32_t width;
    uint32_t flags;
    bool legacy;
    std::vector<std::string> lines;
  } cases[] = {
      {"AB CD", 40, 0, false, {"AB", "CD"}},
      {"AB CD", 100, 0, false, {"AB CD"}},
      {"ABCDEF", 30, 0, false, {"ABC", "DEF"}},
      {"ABCD", 30, 0, true, {"ABCD"}},
      {"M", 20, 0, false, {"M"}},
      {"AM", 20, 0, false, {"A", "M"}},
      {"AB CD EF", 10, TTextGraphic::kNoWrap, false, {"AB CD EF"}},
      {"AB\nCD", 10, TTextGraphic::kNoWrap, false, {"AB", "CD"}},
      {"AB<br>CD", 10, TTextGraphic::kNoWrap, false, {"AB", "CD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    TTextGraphic::mLegacyLineWrap = c.legacy;
    auto g = Make(c.text, c.width, 200, c.flags);
    TTextGraphic::mLegacyLineWrap = false;
    std::vector<std::string> lines = LineTexts(*g);
    for (std::string& l : lines)
      if (l.size() > 1 && l.back() == '\n') l.pop_back();
    EXPECT_EQ(lines, c.lines);
  }
}

// A new layout reuses the graphic's line objects only when nothing else
// holds them: a line kept from before stays as it was.
TEST_F(TextLayout, ALineHeldAcrossANewLayoutKeepsItsRuns) {
  auto g = Make("AB CD", 40);
  ASSERT_EQ(g->GetLineCount(), 2u);
  const std::shared_ptr<TTextLine> held = g->GetLines()[0];
  const std::vector<std::string> before = LineTexts(*g);
  g->SetText(str("A<b>B</b>C"));
  ASSERT_EQ(g->GetLineCount(), 1u);
  EXPECT_NE(g->GetLines()[0], held);
  EXPECT_EQ(g->GetLines()[0]->mRuns.size(), 3u);
  ASSERT_EQ(held->mRuns.size(), 1u);
  EXPECT_EQ(held->mRuns[0].mFirst, 0);
  EXPECT_EQ(held->mRuns[0].mLast, 1);
  g->SetText(str("AB CD"));
  EXPECT_EQ(LineTexts(*g), before);
}

TEST_F(TextLayout, AutoshrinkStepsDownOnePixelAtATime) {
  const struct {
    uint32_t width, height;
  } boxes[] = {{40, 20}, {60, 30}, {40, 0}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(std::to_string(b.width) + "x" + std::to_string(b.height));
    TDbgCapture log;
    auto g = Make("AB CD EF", b.width, b.height, TTextGraphic::kAutoShrink);
    const uint32_t used = g->GetLineHeight();
    ASSERT_LT(used, 20u);
    ASSERT_GE(used, 1u);
    EXPECT_TRUE(log.Contains("WARNING: 'AB CD EF' was autoshrink-ed from 20 to " + std::to_string(used) +
                             ". Fix your line height."));
    // The height used is the first one, counting down, at which it fits.
    auto fits = [&](uint32_t h) {
      auto t = Make("AB CD EF", b.width, b.height, 0, h);
      int total = 0;
      for (const auto& line : t->GetLines()) total += line->mHeight;
      TRect bounds;
      t->GetTextBounds(&bounds, 1.0f);
      bool overflow = false;
      for (const auto& line : t->GetLines())
        if (!line->mRuns.empty() && (line->mRuns.back().mEndX) > static_cast<int>(b.width)) overflow = true;
      return total <= static_cast<int>(b.height) && !overflow;
    };
    if (used > 1) {
      EXPECT_TRUE(fits(used));
    }
    for (uint32_t h = used + 1; h <= 20; ++h) EXPECT_FALSE(fits(h)) << h;
  }
}

TEST_F(TextLayout, VerticalAlignmentBoundsScrollAndPick) {
  const struct {
    uint32_t flags;
    int top;
    float offset;
  } cases[] = {{0, 0, 0.0f}, {TTextGraphic::kVAlignCenter, 50, -20.0f}, {TTextGraphic::kVAlignBottom, 100, -40.0f}};
  for (const auto& c : cases) {
    auto g = Make("A<br>B", 100, 100, c.flags);
    EXPECT_EQ(g->GetLayoutBounds().top, c.top);
    EXPECT_EQ(g->GetLayoutBounds().bottom, 40);
    EXPECT_FLOAT_EQ(g->GetVerticalOffset(), c.offset);
  }

  // Five lines of 5, 4, 3, 2 and 1 boxes in a box 50 high.
  auto g = Make("AAAAA<br>AAAA<br>AAA<br>AA<br>A", 100, 50);
  ASSERT_EQ(g->GetLineCount(), 5u);
  EXPECT_EQ(g->GetMaxScroll(1.0f), 3u);
  EXPECT_EQ(g->GetMaxScroll(0.6f), 1u);
  EXPECT_EQ(Make("A", 100, 50)->GetMaxScroll(1.0f), 0u);
  TRect r;
  g->GetTextBounds(&r, 1.0f);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.right, 42);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 100);
  g->mScroll = 2.0f;
  g->GetTextBounds(&r, 2.0f);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 53) << "the widest visible line has three boxes";
  EXPECT_EQ(r.bottom, 200);

  auto link = Make("A<a id=\"x\">BB</a>C<br>D", 100, 100);
  const struct {
    TPoint point;
    const char* id;
  } picks[] = {{{15, 10}, "x"}, {{5, 10}, ""}, {{15, -5}, ""}, {{15, 45}, ""}, {{80, 10}, ""}, {{15, 30}, ""}};
  for (const auto& p : picks) EXPECT_STREQ(link->Pick(p.point).get_utf8(), p.id) << p.point.x << "," << p.point.y;
  link->mScroll = 1.0f;
  EXPECT_STREQ(link->Pick(TPoint(15, 10)).get_utf8(), "") << "the first visible line is D";
}

TEST_F(TextLayout, ANegativeScaleDrawsNothing) {
  auto g = Make("AB");
  EXPECT_GT(Inked(Render(*g)), 0u);
  const uint64_t segments = TJxMiniVecDraw::GetInstance()->GetStats().mSegments;
  EXPECT_EQ(Inked(Render(*g, -1.0f)), 0u);
  EXPECT_EQ(TJxMiniVecDraw::GetInstance()->GetStats().mSegments, segments);
}

// Plain characters take a short path through the layout; escaped ones take
// the full one. Over a font whose glyphs start left of the pen, end before
// their advance or reach past it, a text and the same text with every
// character escaped must break into the same lines at the same places.
TEST_F(TextLayout, PlainAndEscapedCharactersLayOutAlike) {
  std::vector<jxtest::TMvecGlyph> glyphs;
  for (uint32_t c : {32u, 44u, 46u, 97u, 99u, 100u, 101u, 102u, 103u, 104u, 105u, 106u, 107u, 108u, 109u, 110u, 111u,
                     112u, 113u, 114u, 115u, 116u, 117u, 118u, 119u, 120u, 121u, 122u, 233u}) {
    jxtest::TMvecGlyph g;
    g.codePoint = c;
    g.advance = 40 + static_cast<int>(c * 13 % 50);
    g.minX = c == 'j' ? -20 : c == 'g' ? 7 : 0;
    g.maxX = c == 'f' ? g.advance + 37 : c == 'y' ? g.advance + 5 : c == ' ' ? 0 : g.advance - 3;
    g.top = -128;
    if (c == ' ') g.program.End();
    else g.program.LeftFill(1).Rect(g.minX, -128, g.maxX, 0).End();
    glyphs.push_back(g);
  }
  const std::vector<uint8_t> font = jxtest::MvecFile(glyphs);
  jxTestWriteFile("assets/fonts/ink.mvec", std::string(font.begin(), font.end()));
  TFile::ScanForResources();

  const char* const texts[] = {
      "fjord of fiffy jiffs fly off",
      "the quick brown fox jumps over a lazy dog, while guests dance",
      "ffffffffffffffffffffffffffffffffffff",
      " leading space and  double  spaces yf fy",
      "caf\xC3\xA9 f\xC3\xA9" "e of the f\xC3\xA9" "te, jiggly yoyo",
  };
  const uint32_t flagSets[] = {0, TTextGraphic::kHAlignCenter, TTextGraphic::kHAlignRight, TTextGraphic::kNoWrap};
  for (const char* text : texts) {
    // Every character, multi-byte ones whole, behind a backslash.
    std::string escaped;
    for (const char* p = text; *p;) {
      const char* next = jx_utf8::next_char(p);
      escaped += '\\';
      escaped.append(p, next);
      p = next;
    }
    for (uint32_t width : {1u, 17u, 40u, 63u, 100u, 1000u})
      for (uint32_t flags : flagSets)
        for (bool legacy : {false, true}) {
          SCOPED_TRACE(std::string(text) + " in " + std::to_string(width) + ", flags " + std::to_string(flags) +
                       (legacy ? ", legacy wrap" : ""));
          TTextGraphic::mLegacyLineWrap = legacy;
          TTextGraphic plain(str(text), width, 400, flags, str("fonts/ink.mvec"), 20, TColor(1, 0, 0, 1), false);
          TTextGraphic full(str(escaped.c_str()), width, 400, flags, str("fonts/ink.mvec"), 20, TColor(1, 0, 0, 1),
                            false);
          TTextGraphic::mLegacyLineWrap = false;
          ASSERT_EQ(plain.GetLineCount(), full.GetLineCount());
          for (uint32_t i = 0; i < plain.GetLineCount(); ++i) {
            const TTextLine& a = *plain.GetLines()[i];
            const TTextLine& b = *full.GetLines()[i];
            EXPECT_EQ(a.mX, b.mX) << "line " << i;
            EXPECT_EQ(a.mXFraction, b.mXFraction) << "line " << i;
            EXPECT_EQ(a.mHeight, b.mHeight) << "line " << i;
            ASSERT_EQ(a.mRuns.size(), b.mRuns.size()) << "line " << i;
            if (a.mRuns.empty()) continue;
            EXPECT_EQ(a.mRuns.front().mStartX, b.mRuns.front().mStartX) << "line " << i;
            EXPECT_EQ(a.mRuns.back().mEndX, b.mRuns.back().mEndX) << "line " << i;
            // Each escaped character takes two code points.
            EXPECT_EQ(a.mRuns.back().mLast - a.mRuns.front().mFirst + 1,
                      (b.mRuns.back().mLast - b.mRuns.front().mFirst + 1) / 2)
                << "line " << i;
          }
        }
  }
}

TEST_F(TextLayout, EscapingMakesTypedTextLiteral) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"a<b>c", "a\\<b>c"}, {"back\\slash", "back\\\\slash"}, {"plain", "plain"}, {"", ""}};
  for (const auto& c : cases) {
    EXPECT_STREQ(jxEscapeTextMarkup(str(c.in)).get_utf8(), c.out);
    auto escaped = Make(jxEscapeTextMarkup(str(c.in)).get_utf8(), 400);
    int chars = 0;
    for (const auto& line : escaped->GetLines())
      for (const auto& run : line->mRuns) chars += run.mEndX - run.mStartX;
    EXPECT_EQ(chars, c.in[0] ? 1 + 8 * static_cast<int>(std::string(c.in).size()) : 0) << c.in;
  }
}

}  // namespace
