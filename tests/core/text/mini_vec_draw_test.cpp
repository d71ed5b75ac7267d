// The glyph rasteriser over Mesa's OpenGL ES 1.1: exact edge coverage at each
// quarter-pixel phase into a locked texture, the scan cache, strokes, the
// three texture write modes, italic and rotation, the screen's line batches
// against the texture rendering, the limits on hostile glyphs and the
// built-in font's ink.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/debug.h"
#include "core/render/recorder/glrecorder.h"
#include "core/services.h"
#include "core/text/font_data.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/mvec_font.h"
#include "core/texture/surfacetexture.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "support/gl_test_support.h"
#include "support/mvec_writer.h"

namespace {

using namespace CV52;
using jxtest::GlTest;
using jxtest::MvecFile;
using jxtest::SquareGlyph;
using jxtest::TMvecGlyph;

// Alpha of coverage c (1 to 16 sub-samples) at colour alpha 255.
// Coverage c uses level c - 1, whose alpha is a * (16 (c - 1) + 16) / 256.
int LevelAlpha(int c, int a = 255) { return a * 16 * c / 256; }

class MiniVecDraw : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    TEngineServices::Reset();
    mDraw = TJxMiniVecDraw::GetInstance();
    // A font unit is 32 quarter pixels (8 px): the 128-unit square is 8 px.
    mDraw->SetScale(32.0f, 32.0f);
    mDraw->SetColor(1, TColor(1, 1, 1, 1), 1.0f);
  }
  void TearDown() override {
    TJxMiniVecDraw::DestroyInstance();
    GlTest::TearDown();
  }

  std::shared_ptr<TSurfaceTexture> Target(uint32_t fill = 0, uint32_t size = 32) {
    auto t = TSurfaceTexture::Create(size, size, true, TTexture::kTypePlain, true, true, str());
    std::vector<TColor32> px(static_cast<size_t>(size) * size, TColor32(fill));
    t->GetTextureData()->FillSurface(size, size, px.data());
    mTextures.push_back(t);
    return t;
  }
  static std::vector<uint32_t> Read(const std::shared_ptr<TSurfaceTexture>& t) {
    TColor32* px = nullptr;
    uint32_t pitch = 0;
    std::vector<uint32_t> out;
    if (!t->Lock(&px, &pitch, TTexture::kLockReadOnly)) return out;
    for (uint32_t y = 0; y < t->GetHeight(); ++y)
      for (uint32_t x = 0; x < t->GetWidth(); ++x) out.push_back(px[y * pitch + x].mColor);
    t->Unlock();
    return out;
  }
  // Draws glyph 0 of `font` at pen (x, y) into `target`.
  void DrawInto(const std::shared_ptr<TSurfaceTexture>& target, const TMvecFont& font, float x, float y,
                int glyph = 0) {
    ASSERT_TRUE(mDraw->Start(x, y, target));
    mDraw->Draw(font, glyph, 0.0f, 0.0f);
    mDraw->Stop();
  }

  TJxMiniVecDraw* mDraw = nullptr;
};

TEST_F(MiniVecDraw, SquareEdgesCoverExactlyAtEachQuarterPhase) {
  TMvecFont font(MvecFile({SquareGlyph('A', 128)}), str("square"));
  mDraw->SetReplace(true);
  // The square spans x 4 + p/4 .. 12 + p/4 and rows 4 .. 11.
  const struct {
    int phase;
    int col3, col4, col5, col11, col12;
  } cases[] = {{0, 0, 16, 16, 16, 0}, {1, 0, 12, 16, 16, 4}, {2, 0, 8, 16, 16, 8}, {3, 0, 4, 16, 16, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    auto t = Target();
    DrawInto(t, font, 4.0f + c.phase / 4.0f, 12.0f);
    const std::vector<uint32_t> px = Read(t);
    ASSERT_EQ(px.size(), 32u * 32u);
    for (int row : {4, 7, 11}) {
      const int expected[5] = {c.col3, c.col4, c.col5, c.col11, c.col12};
      const int cols[5] = {3, 4, 5, 11, 12};
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<int>(TColor32(px[row * 32 + cols[i]]).Alpha()), LevelAlpha(expected[i]))
            << "row " << row << " col " << cols[i];
    }
    EXPECT_EQ(TColor32(px[3 * 32 + 6]).Alpha(), 0) << "above";
    EXPECT_EQ(TColor32(px[12 * 32 + 6]).Alpha(), 0) << "below";
    EXPECT_EQ(px[7 * 32 + 6], 0xFFFFFFFFu) << "inside: opaque white";
  }
}

TEST_F(MiniVecDraw, TheSameGlyphAtTheSamePhaseReplaysFromTheCache) {
  TMvecGlyph disc;
  disc.codePoint = 'o';
  disc.program.LeftFill(1).Move(64, -128).Curve(128, -128, 128, -64).Curve(128, 0, 64, 0).Curve(0, 0, 0, -64)
      .Curve(0, -128, 64, -128).End();
  TMvecFont font(MvecFile({disc}), str("disc"));
  mDraw->SetReplace(true);
  auto first = Target(), second = Target();
  DrawInto(first, font, 4.25f, 12.0f);
  EXPECT_EQ(mDraw->GetStats().mCacheMisses, 1u);
  EXPECT_EQ(mDraw->GetStats().mCacheHits, 0u);
  DrawInto(second, font, 4.25f, 12.0f);
  EXPECT_EQ(mDraw->GetStats().mCacheMisses, 1u);
  EXPECT_EQ(mDraw->GetStats().mCacheHits, 1u);
  EXPECT_EQ(Read(first), Read(second));
  // Another phase is another rasterisation.
  DrawInto(Target(), font, 4.5f, 12.0f);
  EXPECT_EQ(mDraw->GetStats().mCacheMisses, 2u);
}

TEST_F(MiniVecDraw, StrokesAddOutlineCapsInTheOutlineColour) {
  EXPECT_EQ(TJxMiniVecDraw::CapPoints(1), 3);
  EXPECT_EQ(TJxMiniVecDraw::CapPoints(2), 3);
  EXPECT_EQ(TJxMiniVecDraw::CapPoints(3), 5);
  EXPECT_EQ(TJxMiniVecDraw::CapPoints(5), 7);
  TMvecFont font(MvecFile({SquareGlyph('A', 128)}), str("square"));
  mDraw->SetReplace(true);
  mDraw->SetColor(255, TColor(1, 0, 0, 1), 1.0f);
  for (float width : {1.0f, 3.0f, 5.0f}) {
    SCOPED_TRACE(width);
    mDraw->SetStrokeWidth(0, width);
    auto t = Target();
    DrawInto(t, font, 12.0f, 20.0f);  // square x 12 .. 20, rows 12 .. 19
    const std::vector<uint32_t> px = Read(t);
    // The outline reaches `width` pixels out from the edge, in red; the
    // inside stays the glyph's white.
    const TColor32 out(px[15 * 32 + 12 - static_cast<int>(width)]);
    EXPECT_EQ(out.Red(), 255);
    EXPECT_EQ(out.Green(), 0);
    EXPECT_GT(out.Alpha(), 100);
    EXPECT_EQ(TColor32(px[15 * 32 + 12 - static_cast<int>(width) - 2]).Alpha(), 0);
    EXPECT_EQ(px[15 * 32 + 16], 0xFFFFFFFFu);
  }
}

TEST_F(MiniVecDraw, WriteModesOnKnownDestinationPixels) {
  TMvecFont font(MvecFile({SquareGlyph('A', 128)}), str("square"));
  mDraw->SetColor(1, TColor(1, 0, 0, 1), 0.5f);  // alpha 127, full coverage
  const struct {
    const char* name;
    bool replace, blend;
    uint32_t destination, expected;
  } cases[] = {
      {"replace", true, false, 0xC80000FFu, 0x7FFF0000u},
      // (127 * 255 + 128 * 0) / 255 = 127 red, 128 blue; alpha kept.
      {"blend", false, false, 0xC80000FFu, 0xC87F0080u},
      // 127 + 100 = 227: red 127 * 255 / 227 = 142, blue 100 * 255 / 227 = 112.
      {"accumulate", false, true, 0x640000FFu, 0xE38E0070u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mDraw->SetReplace(c.replace);
    mDraw->SetAlphaBlend(c.blend);
    auto t = Target(c.destination);
    DrawInto(t, font, 4.0f, 12.0f);
    const std::vector<uint32_t> px = Read(t);
    EXPECT_EQ(px[7 * 32 + 6], c.expected) << std::hex << px[7 * 32 + 6];
    EXPECT_EQ(px[20 * 32 + 20], c.destination) << "untouched outside";
  }
  mDraw->SetReplace(true);
  mDraw->SetAlphaBlend(false);
  mDraw->SetClearOnLock(true);
  auto t = Target(0xFF00FF00u);
  DrawInto(t, font, 4.0f, 12.0f);
  EXPECT_EQ(Read(t)[20 * 32 + 20], 0u) << "cleared on lock";
}

TEST_F(MiniVecDraw, ItalicAndRotationMoveTheCoverage) {
  TMvecFont font(MvecFile({SquareGlyph('A', 128)}), str("square"));
  mDraw->SetReplace(true);
  mDraw->SetItalic(true);
  auto slanted = Target();
  DrawInto(slanted, font, 4.0f, 12.0f);
  std::vector<uint32_t> px = Read(slanted);
  // x - y / 3: the top row moves about 2.5 px right, the bottom row hardly.
  EXPECT_EQ(TColor32(px[4 * 32 + 5]).Alpha(), 0);
  EXPECT_GT(TColor32(px[4 * 32 + 13]).Alpha(), 200);
  EXPECT_GT(TColor32(px[11 * 32 + 4]).Alpha(), 200);
  EXPECT_EQ(TColor32(px[11 * 32 + 13]).Alpha(), 0);
  mDraw->SetItalic(false);
  mDraw->SetRotation(0.0f, 1.0f);  // a quarter turn: (x, y) -> (-y, x)
  auto turned = Target();
  DrawInto(turned, font, 4.0f, 12.0f);
  px = Read(turned);
  EXPECT_EQ(px[15 * 32 + 7], 0xFFFFFFFFu) << "now below the pen";
  EXPECT_EQ(TColor32(px[8 * 32 + 7]).Alpha(), 0) << "no longer above it";
}

TEST_F(MiniVecDraw, ScreenBatchesMatchTheTextureRendering) {
  TMvecGlyph disc;
  disc.codePoint = 'o';
  // A ring 16 px across: two contours, even-odd.
  disc.program.LeftFill(1).Move(128, -256).Curve(256, -256, 256, -128).Curve(256, 0, 128, 0).Curve(0, 0, 0, -128)
      .Curve(0, -256, 128, -256).Move(128, -192).Curve(192, -192, 192, -128).Curve(192, -64, 128, -64)
      .Curve(64, -64, 64, -128).Curve(64, -192, 128, -192).End();
  TMvecFont font(MvecFile({disc}), str("ring"));
  mDraw->SetScale(56.0f, 56.0f);  // 28 px across
  mDraw->SetReplace(true);
  auto t = Target(0, 64);
  const uint64_t before = mDraw->GetStats().mSegments;
  DrawInto(t, font, 10.25f, 30.5f);
  const uint64_t segments = mDraw->GetStats().mSegments - before;
  ASSERT_GT(segments, 128u) << "more than one batch";
  const std::vector<uint32_t> reference = Read(t);

  TRenderer* r = Renderer();
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->Begin2d());
  {
    TGlRecorder recorder(TGlRecorder::kForward);
    ASSERT_TRUE(mDraw->Start(10.25f, 30.5f, nullptr));
    mDraw->Draw(font, 0, 0.0f, 0.0f);
    mDraw->Stop();
    EXPECT_EQ(recorder.Counts().mDrawCalls, (segments + 127) / 128);
  }
  r->End2d();
  int worst = 0;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const int alpha = TColor32(reference[y * 64 + x]).Alpha();
      const int screen = static_cast<int>(Pixel(x, y) >> 24);  // red over black
      worst = std::max(worst, std::abs(alpha - screen));
    }
  r->EndDraw(false);
  EXPECT_LE(worst, 1);
}

TEST_F(MiniVecDraw, HostileGlyphsAreDroppedOrClipped) {
  TMvecGlyph wide;
  wide.codePoint = 'w';
  wide.program.LeftFill(1).Rect(-32000, -128, 32000, 0).End();
  TMvecGlyph tall;
  tall.codePoint = 't';
  tall.program.LeftFill(1).Rect(0, -32000, 128, 32000).End();
  TMvecFont font(MvecFile({tall, wide}), str("fonts/hostile.mvec"));
  mDraw->SetReplace(true);
  mDraw->SetScale(512.0f, 512.0f);  // 128 px a font unit: the tall glyph is 64000 px
  TDbgCapture log;
  auto t = Target();
  DrawInto(t, font, 4.0f, 12.0f, 0);
  EXPECT_EQ(mDraw->GetStats().mDroppedGlyphs, 1u);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("fonts/hostile.mvec"));
  // The wide one is 2 000 px each way: clipped at 1600 px from its origin,
  // so it still covers the whole row of a small texture.
  mDraw->SetScale(4.0f, 32.0f);  // 1 px a font unit across, 8 px high
  auto w = Target();
  DrawInto(w, font, 16.0f, 12.0f, 1);
  std::vector<uint32_t> px = Read(w);
  EXPECT_EQ(px[8 * 32 + 0], 0xFFFFFFFFu);
  EXPECT_EQ(px[8 * 32 + 31], 0xFFFFFFFFu);
  // From a pen far left, the clip at +1599 px shows within the texture.
  mDraw->SetScale(512.0f, 32.0f);  // 128 px a font unit across: 4000 / 128 units = 4000 px
  TMvecGlyph far;
  far.codePoint = 'x';
  far.program.LeftFill(1).Rect(0, -128, 4000, 0).End();
  TMvecFont wideFont(MvecFile({far}), str("wide"));
  auto clip = Target();
  DrawInto(clip, wideFont, 10.0f - 1600.0f, 12.0f);
  px = Read(clip);
  EXPECT_EQ(px[8 * 32 + 9], 0xFFFFFFFFu) << "1599 px from the origin";
  EXPECT_EQ(TColor32(px[8 * 32 + 10]).Alpha(), 0) << "1600 px from the origin: clipped";
}

TEST_F(MiniVecDraw, BuiltInHelloInksOnlyItsBox) {
  TFontData cache;
  TMvecFont* font = cache.GetMvec(str(TFontData::kDefaultName));
  ASSERT_NE(font, nullptr);
  // 16 px to the em: a font unit (a sixteenth of the em) is one pixel.
  mDraw->SetScale(4.0f, 4.0f);
  mDraw->SetReplace(true);
  auto t = Target(0, 64);
  ASSERT_TRUE(mDraw->Start(2.0f, 20.0f, t));
  float pen = 0.0f, minX = 1e9f, maxX = -1e9f;
  for (char ch : std::string("Hello")) {
    const int g = font->GetGlyphIndex(static_cast<uint32_t>(ch));
    ASSERT_GE(g, 0);
    minX = std::min(minX, 2.0f + pen + font->GetGlyphMinX(g));
    maxX = std::max(maxX, 2.0f + pen + font->GetGlyphMaxX(g));
    mDraw->Draw(*font, g, pen * 4.0f, 0.0f);
    pen += font->GetGlyphAdvance(g);
  }
  mDraw->Stop();
  const float top = 20.0f - font->GetAscent() - 0.5f;
  const std::vector<uint32_t> px = Read(t);
  int inked = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      if (TColor32(px[y * 64 + x]).Alpha() == 0) continue;
      ++inked;
      EXPECT_GE(x + 1, minX) << x << "," << y;
      EXPECT_LE(x, maxX) << x << "," << y;
      EXPECT_GE(y + 1, top) << x << "," << y;
      EXPECT_LE(y, 20) << x << "," << y;
    }
  EXPECT_GT(inked, 60);
}

// Stop asks the window manager for a redraw: what was drawn shows only at
// the next frame it draws.
TEST_F(MiniVecDraw, StopAsksTheWindowManagerToRedrawTheScreen) {
  TWindowManager* windows = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  windows->SetScreen(new TScreen());
  windows->GetScreen()->SetWindowSize(jxtest::kScreenW, jxtest::kScreenH);
  Renderer();
  ASSERT_TRUE(mDraw->Start(1.0f, 1.0f, Target()));
  windows->DrawStack();
  ASSERT_FALSE(windows->NeedsRedraw());
  mDraw->Stop();
  EXPECT_TRUE(windows->NeedsRedraw());
}

// Release frees the rasteriser as making it and deleting it would, with or
// without one in use: none left, and the screen redrawn.
TEST_F(MiniVecDraw, ReleaseLeavesNoRasteriserAndTheScreenToRedraw) {
  TWindowManager* windows = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  windows->SetScreen(new TScreen());
  windows->GetScreen()->SetWindowSize(jxtest::kScreenW, jxtest::kScreenH);
  Renderer();
  for (const bool inUse : {true, false}) {
    SCOPED_TRACE(inUse ? "one in use" : "none made");
    if (!inUse) TJxMiniVecDraw::DestroyInstance();
    ASSERT_EQ(TJxMiniVecDraw::Peek() != nullptr, inUse);
    windows->DrawStack();
    ASSERT_FALSE(windows->NeedsRedraw());
    TJxMiniVecDraw::Release();
    EXPECT_EQ(TJxMiniVecDraw::Peek(), nullptr);
    EXPECT_TRUE(windows->NeedsRedraw());
  }
  mDraw = nullptr;
}

}  // namespace
