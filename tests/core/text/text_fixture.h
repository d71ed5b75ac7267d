// Shared by the text tests: a scratch folder with a test font whose glyphs
// are plain boxes of known sizes (so layout results can be worked out by
// hand), wired in as "fonts/default.mvec", and a headless GL surface. The
// folder is the process's bundle too, offering English only
// (support/own_bundle.h): a text asks the bundle for its language.
//
// The font: ascent 1 and descent 0 font units, so at a line height of 20 a
// run's scale is 64 layout units per font unit (16 px a font unit) and its
// baseline 76 layout units. Letters and most characters are 64/128 wide
// (8 px), "W" 128/128 (16 px), "M" 512/128 (128 px, wider than small boxes).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/services.h"
#include "support/gl_test_support.h"
#include "support/mvec_writer.h"
#include "support/own_bundle.h"
#include "support/scratch.h"

namespace jxtest {

inline TMvecGlyph BoxGlyph(uint32_t codePoint, int width, int top = -128) {
  TMvecGlyph g;
  g.codePoint = codePoint;
  g.maxX = width;
  g.top = top;
  g.advance = width;
  g.program.LeftFill(1).Rect(0, top, width, 0).End();
  return g;
}

// The box font; "space" has an advance and no ink.
inline std::vector<uint8_t> BoxFont() {
  std::vector<TMvecGlyph> glyphs;
  for (uint32_t c = 32; c < 127; ++c) {
    if (c == ' ') {
      TMvecGlyph g;
      g.codePoint = ' ';
      g.advance = 64;
      g.program.End();
      glyphs.push_back(g);
      continue;
    }
    glyphs.push_back(BoxGlyph(c, c == 'W' ? 128 : c == 'M' ? 512 : 64));
  }
  glyphs.push_back(BoxGlyph(173, 64));  // soft hyphen
  return MvecFile(glyphs);
}

class TextTest : public GlTest {
 protected:
  static constexpr const char* kFont = "fonts/default.mvec";

  void SetUp() override {
    GlTest::SetUp();
    CV52::TEngineServices::Reset();
    mRoot = jxTestMakeTempDir("jxtext");
    ASSERT_FALSE(mRoot.empty());
    mOldCwd = jxTestCurrentDir();
    ASSERT_EQ(chdir(mRoot.c_str()), 0);
    ASSERT_TRUE(jxTestUseOwnBundle(mRoot));
    const std::vector<uint8_t> font = BoxFont();
    jxTestWriteFile("assets/fonts/default.mvec", std::string(font.begin(), font.end()));
    CV52::TFile::ScanForResources();
  }
  void TearDown() override {
    CV52::TEngineServices::Reset();
    CV52::TFile::ShutDownFileSystem();
    jxTestForgetOwnBundle();
    if (!mOldCwd.empty()) (void)chdir(mOldCwd.c_str());
    jxTestRemoveTree(mRoot);
    GlTest::TearDown();
  }

  std::string mRoot;
  std::string mOldCwd;
};

}  // namespace jxtest
