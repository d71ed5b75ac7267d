// The credits roll on the level harness: credits files of every shape made
// into the roll (one table), the clock of the roll, the band it is drawn
// in on the phone and the tablet profile (pixels read back), the version
// text, and the sample content's credits screen reached from the main menu
// and left again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "core/window/text_window.h"
#include "frontend/credits.h"
#include "game/support/level_harness.h"
#include "gameplay/unit.h"
#include "mobile/utilities/uiutilities.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

// The case files, written into the overlay before the content is copied.
struct SCreditsCaseFile {
  const char* name;
  std::string bytes;
};

std::vector<SCreditsCaseFile> CreditsCaseFiles() {
  const std::string longAscii(1500, 'x');
  // 1022 letters, then a two-byte letter across the piece's end.
  const std::string longTwoByte = std::string(1022, 'a') + "\xC3\xA9" + std::string(477, 'b');
  // 1021 letters, then a four-byte letter whose first byte is the piece's
  // 1022nd.
  const std::string longFourByte = std::string(1021, 'a') + "\xF0\x9D\x84\x9E" + std::string(478, 'c');
  std::string many;
  for (int i = 0; i < 40; ++i) many += "[Header " + std::to_string(i) + "]\nMWMWMWMWMW " + std::to_string(i) + "\n";
  return {
      {"credits/header.txt", "  [Design]  \n"},
      {"credits/tabs.txt", "\t[Cast]\tand crew \t\n"},
      {"credits/bar.txt", "Ann Example | Bob Example\n[Left|Right]\nafter\n"},
      {"credits/endings.txt", "one\rtwo\nthree\r\nfour\n\rsix\r\rnine\n"},
      {"credits/longascii.txt", longAscii + "\n"},
      {"credits/longtwobyte.txt", longTwoByte + "\nnext\n"},
      {"credits/longfourbyte.txt", longFourByte + "\n"},
      {"credits/exact.txt", std::string(1023, 'e') + "\nnext\n"},
      {"credits/exactcrlf.txt", std::string(1023, 'f') + "\r\nnext"},
      {"credits/nofinalnewline.txt", "first\nlast line"},
      {"credits/unclosed.txt", "[Unclosed header\nName\n"},
      {"credits/empty.txt", ""},
      {"credits/markup.txt", "<b>Bold</b> & co\n"},
      {"credits/many.txt", many},
      {"credits/headeronly.txt", "[MWMWMWMWMW MWMWMWMW]\n"},
      {"credits/nameonly.txt", "MWMWMWMWMW MWMWMWMW\n"},
  };
}

// A frame's pixel (x, y), top row first, as 0xRRGGBB.
uint32_t CreditsFramePixel(const std::vector<uint8_t>& frame, int width, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return uint32_t{frame[at]} << 16 | uint32_t{frame[at + 1]} << 8 | frame[at + 2];
}

class CreditsHarness : public LevelHarness {
 protected:
  CreditsHarness() {
    mOverlayDir = jxTestMakeTempDir("jxcredits");
    // A screen with the roll over the main menu, and, unless
    // gCreditsNoVersion is set, a "version" text made before it (the roll
    // looks for it when its own children are made); the file and the header
    // colour come from globals the test sets before it opens the screen.
    jxTestWriteFile(mOverlayDir + "/scripts/creditscase.lua",
                    "local dialog = { name = 'creditscase' }\n"
                    "if not gCreditsNoVersion then\n"
                    "  table.insert(dialog, Text { name = 'version', x = 700, y = 10, w = 400, h = 40,\n"
                    "                              label = '', font = { '__DEFAULT', 24, Color(255, 255, 255) } })\n"
                    "end\n"
                    "table.insert(dialog, CreditsWindow { name = 'CreditsWindow', x = 0, y = 0, w = kMax, h = kMax,\n"
                    "                                     file = gCreditsCaseFile, fontcolor = Color(0x30, 0xA0, 0xF0),\n"
                    "                                     headercolor = gCreditsHeader })\n"
                    "MakeDialog(dialog)\n");
    for (const SCreditsCaseFile& f : CreditsCaseFiles()) jxTestWriteFile(mOverlayDir + "/" + f.name, f.bytes);
    mOptions.overlay = mOverlayDir;
  }
  ~CreditsHarness() override { jxTestRemoveTree(mOverlayDir); }

  void SetUp() override {
    LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  }

  // Opens the case screen on `file` (empty: no "file" key) with the header
  // colour given as Lua text.
  TCredits* OpenCase(const std::string& file, const std::string& header = "FColor(1, 0.5, 0.25)") {
    RunLua("gCreditsCaseFile = " + (file.empty() ? std::string("nil") : "'" + file + "'"));
    RunLua("gCreditsHeader = " + header);
    OpenScreen("scripts/creditscase.lua");
    TickUntil([&] { return Roll() != nullptr; }, 50);
    return Roll();
  }
  bool CloseCase() {
    RunLua("PopModal('creditscase')");
    return TickUntil([&] { return TopModalName() == "mainmenu"; }, 50);
  }
  TCredits* Roll() const { return TWindow::GetCast<TCredits>(FindWindow("CreditsWindow")); }
  // The empty lines that end one copy of the roll.
  static std::string Gap() {
    return std::string(static_cast<size_t>(static_cast<int32_t>(TUnit(372)) / static_cast<int32_t>(TUnit(34))), '\n');
  }
  // The frame with the roll drawn, and without it, at the same moment.
  std::vector<uint8_t> FrameWithRoll(TCredits* roll, bool shown) {
    UIUtilities::ShowWindow(roll, shown);
    Draw();
    return ReadFrame();
  }

  std::string mOverlayDir;
};

using CreditsRoll = CreditsHarness;

// Each file as the roll holds it: one copy of its lines, the gap after
// them, the copy written twice into the text graphic.
TEST_F(CreditsRoll, MakesEachFileIntoItsRoll) {
  const std::string h = "<font color='ff7f3f'>";
  const struct {
    const char* file;  // "" for no "file" key
    const char* header;
    std::string roll;  // one copy, without the gap
    const char* logged;
  } cases[] = {
      // A bracketed word between spaces: the header colour's markup (the
      // colour truncated, not rounded: 127.5 and 63.75), no brackets, no
      // spaces around it.
      {"credits/header.txt", "FColor(1, 0.5, 0.25)", h + "Design</font>\n", nullptr},
      {"credits/tabs.txt", "FColor(1, 0.5, 0.25)", h + "Cast</font>\tand crew\n", nullptr},
      // A line with a bar (two columns) is an empty line, a header too.
      {"credits/bar.txt", "FColor(1, 0.5, 0.25)", "\n\nafter\n", nullptr},
      // CR, LF and CR LF each end one line; LF CR and CR CR are two ends.
      {"credits/endings.txt", "FColor(1, 0.5, 0.25)", "one\ntwo\nthree\nfour\n\nsix\n\nnine\n", nullptr},
      // Longer than a piece: two lines, and no letter cut in two.
      {"credits/longascii.txt", "FColor(1, 0.5, 0.25)", std::string(1023, 'x') + "\n" + std::string(477, 'x') + "\n",
       nullptr},
      {"credits/longtwobyte.txt", "FColor(1, 0.5, 0.25)",
       std::string(1022, 'a') + "\n\xC3\xA9" + std::string(477, 'b') + "\nnext\n", nullptr},
      {"credits/longfourbyte.txt", "FColor(1, 0.5, 0.25)",
       std::string(1021, 'a') + "\n\xF0\x9D\x84\x9E" + std::string(478, 'c') + "\n", nullptr},
      // A line that fills a piece exactly is one line, its end included.
      {"credits/exact.txt", "FColor(1, 0.5, 0.25)", std::string(1023, 'e') + "\nnext\n", nullptr},
      {"credits/exactcrlf.txt", "FColor(1, 0.5, 0.25)", std::string(1023, 'f') + "\nnext\n", nullptr},
      {"credits/nofinalnewline.txt", "FColor(1, 0.5, 0.25)", "first\nlast line\n", nullptr},
      {"credits/unclosed.txt", "FColor(1, 0.5, 0.25)", h + "Unclosed header\nName\n", nullptr},
      {"credits/markup.txt", "FColor(1, 0.5, 0.25)", "<b>Bold</b> & co\n", nullptr},
      // Only the gap: an empty file, a missing one (one line), none named.
      {"credits/empty.txt", "FColor(1, 0.5, 0.25)", "", nullptr},
      {"credits/missing.txt", "FColor(1, 0.5, 0.25)", "", "credits/missing.txt"},
      {"", "FColor(1, 0.5, 0.25)", "", nullptr},
      // Header colours: the default white; channels beyond 0..1 held to
      // it and NaN read as 0, each with a line naming the key.
      {"credits/header.txt", "nil", "<font color='ffffff'>Design</font>\n", nullptr},
      {"credits/header.txt", "FColor(2, -1, 0/0)", "<font color='ff0000'>Design</font>\n",
       "Style \"headercolor\" of \"CreditsWindow\" channel 3 is NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " with " + c.header);
    const size_t logged = c.logged ? LoggedCount(c.logged) : 0;
    TCredits* roll = OpenCase(c.file, c.header);
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->mRollCopy, c.roll + Gap());
    ASSERT_NE(roll->mText, nullptr);
    EXPECT_EQ(std::string(roll->mText->GetText().get_utf8()), roll->mRollCopy + roll->mRollCopy);
    EXPECT_EQ(roll->mLineHeight, static_cast<int32_t>(TUnit(34)));
    EXPECT_EQ(roll->mText->GetWidth(), static_cast<uint32_t>(2 * static_cast<int32_t>(TUnit(292))));
    EXPECT_EQ(roll->mText->GetHeight(), static_cast<uint32_t>(static_cast<int32_t>(TUnit(372))));
    if (c.logged) {
      EXPECT_EQ(LoggedCount(c.logged), logged + 1);
    }
    ASSERT_TRUE(CloseCase());
  }
}

// Header lines are drawn in the header colour, other lines in the text
// colour; the brackets are not drawn.
TEST_F(CreditsRoll, DrawsHeadersInTheirColour) {
  const struct {
    const char* file;
    bool header;
  } cases[] = {{"credits/headeronly.txt", true}, {"credits/nameonly.txt", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TCredits* roll = OpenCase(c.file, "Color(0xF0, 0x30, 0x60)");
    ASSERT_NE(roll, nullptr);
    const std::vector<uint8_t> without = FrameWithRoll(roll, false);
    const std::vector<uint8_t> with = FrameWithRoll(roll, true);
    int reddish = 0, bluish = 0;
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x) {
        const uint32_t p = CreditsFramePixel(with, mWidth, x, y);
        if (p == CreditsFramePixel(without, mWidth, x, y)) continue;
        // Red over blue, or the reverse, whatever the edges blend with.
        const int r = static_cast<int>(p >> 16), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
        if (r > 200 && g < 100 && b < 120) ++reddish;
        if (b > 200 && r < 100) ++bluish;
      }
    EXPECT_EQ(reddish > 0, c.header) << reddish;
    EXPECT_EQ(bluish > 0, !c.header) << bluish;
    ASSERT_TRUE(CloseCase());
  }
}

// The roll stands still for 4 s from its first draw, then scrolls one copy
// in 60 s and starts again where it began.
TEST_F(CreditsRoll, PausesFourSecondsThenLoopsEverySixty) {
  TCredits* roll = OpenCase("credits/many.txt");
  ASSERT_NE(roll, nullptr);
  ASSERT_GT(roll->mLoopHeight, static_cast<int32_t>(TUnit(280)));
  Draw();
  const std::vector<uint8_t> first = ReadFrame();
  ASSERT_TRUE(roll->mStarted);
  const struct {
    uint32_t atMs;  // after the first draw
    bool asFirst;
    double scrolled;  // pixels
  } steps[] = {
      {1000, true, 0.0},
      {3980, true, 0.0},
      {4000, true, 0.0},
      {5000, false, roll->mLoopHeight / 60.0},
      {34000, false, roll->mLoopHeight / 2.0},
      {63980, false, roll->mLoopHeight * 59980.0 / 60000.0},
      {64000, true, 0.0},
      {124000, true, 0.0},
  };
  uint32_t now = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.atMs);
    mClock->AdvanceMs(s.atMs - now);
    now = s.atMs;
    Draw();
    EXPECT_EQ(ReadFrame() == first, s.asFirst);
    EXPECT_NEAR(roll->mText->mScroll * static_cast<float>(roll->mText->GetLineHeight()), s.scrolled, 0.01);
  }
}

// The band: nothing of the roll outside it, and the roll cut at its
// bottom, 280 design units under its top: 74 design units down, 5 pixels
// less on a phone.
class CreditsBand : public CreditsHarness, public ::testing::WithParamInterface<bool> {
 protected:
  CreditsBand() {
    mOptions.ipad = GetParam();
    // The tablet at scale 1 keeps its frames small.
    mOptions.deviceScale = GetParam() ? 1.0f : 2.0f;
  }
};

TEST_P(CreditsBand, DrawsOnlyInsideTheBand) {
  const int top = static_cast<int32_t>(TUnit(74)) - (GetParam() ? 0 : 5);
  const int bottom = top + static_cast<int32_t>(TUnit(280));
  ASSERT_LT(bottom, mHeight);
  EXPECT_EQ(TCredits::BandTop(), static_cast<float>(top));
  TCredits* roll = OpenCase("credits/many.txt");
  ASSERT_NE(roll, nullptr);
  mClock->AdvanceMs(0);
  Draw();
  // One line height of scroll, a pixel at a time: some letter crosses the
  // band's bottom edge on the way.
  mClock->AdvanceMs(TCredits::kPauseMs);
  const double msPerPixel = 60000.0 / roll->mLoopHeight;
  int lowest = -1, highest = mHeight;
  for (int px = 0; px < roll->mLineHeight; ++px) {
    mClock->AdvanceMs(static_cast<uint32_t>(std::ceil(msPerPixel)));
    const std::vector<uint8_t> without = FrameWithRoll(roll, false);
    const std::vector<uint8_t> with = FrameWithRoll(roll, true);
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x)
        if (CreditsFramePixel(with, mWidth, x, y) != CreditsFramePixel(without, mWidth, x, y)) {
          lowest = std::max(lowest, y);
          highest = std::min(highest, y);
          break;
        }
  }
  EXPECT_GE(highest, top);
  EXPECT_EQ(lowest, bottom - 1);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CreditsBand, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

// The "version" text beside the roll reads the label, a space and the
// configured version, and is drawn over the roll; without it the roll
// still opens.
TEST_F(CreditsRoll, FillsTheVersionText) {
  TConfig::Set(str(TConfig::kGameVersion), str("9.8.7"));
  TCredits* roll = OpenCase("credits/header.txt");
  ASSERT_NE(roll, nullptr);
  TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
  const std::string label = strings->GetString(str("versionLabel")).get_utf8();
  EXPECT_EQ(label, "Version");
  TText* version = TWindow::GetCast<TText>(FindWindow("version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version->GetText().get_utf8()), label + " 9.8.7");
  // In front of the roll: the parent draws its children from the last.
  TWindow* parent = roll->GetParent();
  int versionAt = -1, rollAt = -1;
  for (int i = 0; i < parent->GetChildCount(); ++i) {
    if (parent->GetChild(i) == version) versionAt = i;
    if (parent->GetChild(i) == roll) rollAt = i;
  }
  EXPECT_LT(versionAt, rollAt);
  ASSERT_TRUE(CloseCase());

  RunLua("gCreditsNoVersion = true");
  roll = OpenCase("credits/header.txt");
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(FindWindow("version"), nullptr);
  Draw();
  EXPECT_TRUE(roll->mStarted);
  ASSERT_TRUE(CloseCase());
}

// The sample content: the main menu's "credits" button opens the roll on
// the content's credits file, with its version, and "back" leads to the
// menu again.
TEST_F(CreditsRoll, SampleScreenOpensFromTheMenuAndGoesBack) {
  ASSERT_TRUE(TapWindow("credits"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "credits"; }, 50)) << TopModalName();
  TCredits* roll = Roll();
  ASSERT_NE(roll, nullptr);
  EXPECT_NE(roll->mRollCopy.find("'>Design</font>\n"), std::string::npos) << roll->mRollCopy;
  EXPECT_EQ(roll->mRollCopy.find('['), std::string::npos);
  EXPECT_EQ(roll->mRollCopy.find('|'), std::string::npos);
  TText* version = TWindow::GetCast<TText>(FindWindow("version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version->GetText().get_utf8()),
            "Version " + std::string(TConfig::Get(str(TConfig::kGameVersion)).get_utf8()));
  Ticks(5);
  ASSERT_TRUE(TapWindow("back"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  EXPECT_EQ(Roll(), nullptr);
  for (const SLogLine& l : LogLines()) {
    EXPECT_EQ(l.line.find("Lua error"), std::string::npos) << l.line;
    EXPECT_EQ(l.line.find("ERROR"), std::string::npos) << l.line;
  }
}

}  // namespace
