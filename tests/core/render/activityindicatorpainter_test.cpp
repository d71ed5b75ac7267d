// The spinning activity indicator drawn over a frame, read back from a
// headless GL surface.
#include "core/render/gles/activityindicatorpainter.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdlib>

#include "support/gl_test_support.h"

using namespace CV52;
using namespace jxtest;

namespace {

using ActivityIndicatorPainter = GlTest;

// The middle of spoke i of the square at (x, y) with side `side`.
std::pair<uint32_t, uint32_t> SpokeMiddle(float x, float y, float side, int i) {
  const float radius = side * 0.5f;
  const float r = radius * (TActivityIndicatorPainter::kInnerRadius + 1.0f) * 0.5f;
  const float a = 6.2831853f * static_cast<float>(i) / TActivityIndicatorPainter::kSpokes;
  return {static_cast<uint32_t>(std::lround(x + radius + std::sin(a) * r)),
          static_cast<uint32_t>(std::lround(y + radius - std::cos(a) * r))};
}

// White at `alpha` over opaque blue, as 0xRRGGBBAA with a little rounding.
bool IsSpokeOverBlue(uint32_t pixel, int alpha) {
  const int r = static_cast<int>(pixel >> 24), g = static_cast<int>((pixel >> 16) & 0xFF);
  return std::abs(r - alpha) <= 2 && std::abs(g - alpha) <= 2 && (pixel & 0xFFFF) == 0xFFFF;
}

}  // namespace

TEST_F(ActivityIndicatorPainter, SpokesFadeBehindTheLeadingOneAndTurnClockwise) {
  constexpr float kX = 100, kY = 100, kSide = 72;
  const struct {
    uint32_t timeMs;
    int leading;
  } kCases[] = {{0, 0}, {TActivityIndicatorPainter::kStepMs - 1, 0}, {TActivityIndicatorPainter::kStepMs, 1},
                {3 * TActivityIndicatorPainter::kStepMs + 10, 3}, {12 * TActivityIndicatorPainter::kStepMs, 0}};
  for (const auto& c : kCases) {
    ClearScreen(0, 0, 1, 1);
    GLint viewportBefore[4];
    glGetIntegerv(GL_VIEWPORT, viewportBefore);
    TActivityIndicatorPainter::Draw(kX, kY, kSide, c.timeMs, kScreenW, kScreenH);
    for (int i = 0; i < TActivityIndicatorPainter::kSpokes; ++i) {
      const int behind = (c.leading - i + TActivityIndicatorPainter::kSpokes) % TActivityIndicatorPainter::kSpokes;
      const auto at = SpokeMiddle(kX, kY, kSide, i);
      const uint32_t pixel = Pixel(at.first, at.second);
      EXPECT_TRUE(IsSpokeOverBlue(pixel, TActivityIndicatorPainter::SpokeAlpha(behind)))
          << "at " << c.timeMs << " ms spoke " << i << ": " << std::hex << pixel;
    }
    EXPECT_TRUE(IsSpokeOverBlue(Pixel(SpokeMiddle(kX, kY, kSide, c.leading).first,
                                      SpokeMiddle(kX, kY, kSide, c.leading).second),
                                255))
        << "the leading spoke is white";
    // The hub, the corners of the square and what lies outside stay as the
    // frame had them.
    for (const auto& p : {std::pair<uint32_t, uint32_t>{136, 136}, {101, 101}, {170, 170}, {136, 97}, {175, 136}})
      EXPECT_EQ(Pixel(p.first, p.second), 0x0000FFFFu) << p.first << "," << p.second << " at " << c.timeMs;
    // Every state is as it was.
    GLint viewportAfter[4];
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    EXPECT_TRUE(std::equal(viewportBefore, viewportBefore + 4, viewportAfter));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(ActivityIndicatorPainter, TheSpokesStayInsideTheirSquareAtEverySize) {
  for (const float side : {8.0f, 18.0f, 36.0f, 72.0f, 144.0f}) {
    TTransformedLitVert v[TActivityIndicatorPainter::kVertexCount];
    TActivityIndicatorPainter::BuildSpokes(10, 20, side, 0, v);
    for (const TTransformedLitVert& p : v) {
      EXPECT_GE(p.mPosition.x, 10 - 0.01f) << side;
      EXPECT_LE(p.mPosition.x, 10 + side + 0.01f) << side;
      EXPECT_GE(p.mPosition.y, 20 - 0.01f) << side;
      EXPECT_LE(p.mPosition.y, 20 + side + 0.01f) << side;
    }
  }
  // Nothing is drawn for an empty square or screen.
  ClearScreen(0, 0, 1, 1);
  TActivityIndicatorPainter::Draw(100, 100, 0, 0, kScreenW, kScreenH);
  TActivityIndicatorPainter::Draw(100, 100, 72, 0, 0, kScreenH);
  EXPECT_EQ(Pixel(136, 110), 0x0000FFFFu);
}
