// Composition of draw states down the sprite tree, and the constructor every
// sprite starts from.
#include <gtest/gtest.h>

#include "core/sprite/draw_state.h"

namespace {

using namespace CV52;

// The nine numbers fill the matrix row by row and points multiply from the left as rows, so an
// offset belongs in the third row, at m[2][0] and m[2][1].
TMat3 Translation(float x, float y) { return TMat3(1, 0, 0, 0, 1, 0, x, y, 1); }
TMat3 Scaling(float s) { return TMat3(s, 0, 0, 0, s, 0, 0, 0, 1); }
// With row vectors this sends (x, y) to (-y, x), so (10, 0) lands on (0, 10).
TMat3 QuarterTurn() { return TMat3(0, 1, 0, -1, 0, 0, 0, 0, 1); }

TEST(DrawSpec, ConstructorScalesTheTwoByTwoPartAndSetsThePosition) {
  const TDrawSpec plain;
  EXPECT_EQ(plain.mAlpha, 1.0f);
  EXPECT_EQ(plain.mFlags, 0u);
  EXPECT_EQ(plain.mBlendMode, -1);

  // The scale goes into m[0][0] and m[1][1] alone. The position is not multiplied by it, so (5,
  // -7) stays in the third row instead of becoming (15, -21).
  const TDrawSpec state(TVec2(5, -7), 0.25f, 3.0f, 0x9);
  const float expected[3][3] = {{3, 0, 0}, {0, 3, 0}, {5, -7, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(state.mMatrix.m[r][c], expected[r][c]) << r << "," << c;
  EXPECT_EQ(state.mAlpha, 0.25f);
  EXPECT_EQ(state.mFlags, 0x9u);
  EXPECT_EQ(state.mBlendMode, -1);
  EXPECT_EQ(state.mTint.red, 1.0f);
  EXPECT_EQ(state.mTint.alpha, 1.0f);
  EXPECT_EQ(state.mSourceRect.right, 0);
  EXPECT_EQ(state.mCenter.x, 0.0f);
}

TEST(DrawSpec, GetRelativeComposesChildUnderParent) {
  struct SCase {
    const char* what;
    TMat3 child, parent;
    TVec2 point, placed;  // the child's local point and where it lands
    float childAlpha, parentAlpha, alpha;
    uint32_t childFlags, parentFlags, flags;
    int32_t childBlend, parentBlend, blend;
  };
  // The two lowest flag bits combine by exclusive or, because a mirror inside a mirror shows the
  // picture the right way round: child 0x2 under parent 0x3 gives 0x1. Higher bits come from the
  // child alone, so 0x28 under 0x1 gives 0x29. For the blend mode only -1 means inherit; 0 is a
  // mode of its own and must not be taken for unset.
  const SCase cases[] = {
      // The child's transform applies first: scale then move gives 12, the
      // other order would give 22.
      {"scale under move", Scaling(2), Translation(10, 0), TVec2(1, 0), TVec2(12, 0), 1, 1, 1, 0, 0, 0, -1, -1, -1},
      {"move under turn", Translation(10, 0), QuarterTurn(), TVec2(0, 0), TVec2(0, 10), 1, 1, 1, 0, 0, 0, -1, -1, -1},
      {"halves multiply", TMat3(), TMat3(), TVec2(3, 4), TVec2(3, 4), 0.5f, 0.5f, 0.25f, 0, 0, 0, -1, -1, -1},
      {"one mirror inherited", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0x0, 0x1, 0x1, -1, -1, -1},
      {"two mirrors cancel", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0x1, 0x1, 0x0, -1, -1, -1},
      {"both mirror bits", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0x2, 0x3, 0x1, -1, -1, -1},
      {"flags 0x4 to 0x20 stay the parent's", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0x0, 0x3C, 0x0, -1, -1, -1},
      {"the child's own flags stay", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0x28, 0x1, 0x29, -1, -1, -1},
      {"blend -1 inherits", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0, 0, 0, -1, 2, 2},
      {"blend 0 stays 0", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0, 0, 0, 0, 2, 0},
      {"blend of its own stays", TMat3(), TMat3(), TVec2(), TVec2(), 1, 1, 1, 0, 0, 0, 3, -1, 3},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDrawSpec child, parent;
    child.mMatrix = c.child;
    parent.mMatrix = c.parent;
    child.mAlpha = c.childAlpha;
    parent.mAlpha = c.parentAlpha;
    child.mFlags = c.childFlags;
    parent.mFlags = c.parentFlags;
    child.mBlendMode = c.childBlend;
    parent.mBlendMode = c.parentBlend;
    const TDrawSpec out = child.GetRelative(parent);
    // Checking a placed point instead of matrix elements fixes the order of the product: in the
    // turn case (0, 0) first moves to (10, 0) and then turns to (0, 10). The small tolerance
    // leaves room for float rounding.
    const TVec2 placed = c.point * out.mMatrix;
    EXPECT_NEAR(placed.x, c.placed.x, 1e-5f);
    EXPECT_NEAR(placed.y, c.placed.y, 1e-5f);
    EXPECT_FLOAT_EQ(out.mAlpha, c.alpha);
    EXPECT_EQ(out.mFlags, c.flags);
    EXPECT_EQ(out.mBlendMode, c.blend);
  }
}

// Parent and child differ in each of these fields, so inheriting or mixing would show. Multiplied
// tints, for example, would give red 0 and alpha 0.5 where the child's own 1 and 1 are expected.
TEST(DrawSpec, GetRelativeKeepsTheChildsTintCentreAndSourceRectangle) {
  TDrawSpec child, parent;
  child.mTint = TColor(1, 0, 0, 1);
  parent.mTint = TColor(0, 0, 1, 0.5f);
  child.mCenter = TVec2(3, 4);
  parent.mCenter = TVec2(30, 40);
  child.mSourceRect = TRect(1, 2, 3, 4);
  parent.mSourceRect = TRect(10, 20, 30, 40);
  const TDrawSpec out = child.GetRelative(parent);
  EXPECT_EQ(out.mTint.red, 1.0f);
  EXPECT_EQ(out.mTint.blue, 0.0f);
  EXPECT_EQ(out.mTint.alpha, 1.0f);
  EXPECT_EQ(out.mCenter.x, 3.0f);
  EXPECT_EQ(out.mCenter.y, 4.0f);
  EXPECT_EQ(out.mSourceRect.left, 1);
  EXPECT_EQ(out.mSourceRect.bottom, 4);
}

}  // namespace
