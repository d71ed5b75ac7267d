/*
 * Checks the CV52 rectangles, vectors, matrices and packed colours, mostly against results worked
 * out by hand and written into tables. Where hand values would prove little, as with 4x4
 * determinants, 4D cross products and adjoints, seeded random input is compared with a small
 * double-precision determinant kept in this file. The matrix tests pin down one convention that
 * the rest depend on: points are row vectors multiplied from the left, so a translation sits in
 * the last row. Sentinel-filled outputs and inputs with distinct components are used so that an
 * unwritten or swapped element shows up.
 */
#include "base/math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

using CV52::TColor;
using CV52::TColor32;
using CV52::TMat3;
using CV52::TMat4;
using CV52::TPoint;
using CV52::TRect;
using CV52::TURect;
using CV52::TVec2;
using CV52::TVec3;
using CV52::TVec4;

namespace {

// The checks are non-fatal, so one call reports each wrong edge. A failure is located in this
// helper and not at the call, which is why the label has to say which operation and argument order
// was being tried.
void ExpectRect(const TRect& r, int l, int t, int rr, int b, const char* what) {
  EXPECT_EQ(r.left, l) << what;
  EXPECT_EQ(r.top, t) << what;
  EXPECT_EQ(r.right, rr) << what;
  EXPECT_EQ(r.bottom, b) << what;
}

::testing::AssertionResult Near(const TMat4& a, const TMat4& b, float tol) {
  // Stops at the first element out of tolerance and names it. The test is a negated <=, so a NaN
  // on either side, which compares false, counts as a mismatch. With tol 0 the values must be
  // equal, yet -0 still matches 0, unlike the bitwise operator== of TMat4.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tol))
        return ::testing::AssertionFailure()
               << "[" << i << "][" << j << "] " << a.m[i][j] << " vs " << b.m[i][j];
  return ::testing::AssertionSuccess();
}

// det of the rows x, a, b, c by Laplace expansion in double, independent of
// the code under test.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i) {
  // The nine arguments are the 3x3 matrix row by row; the middle term is subtracted because the
  // cofactor of column 1 has a negative sign.
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}
double Det4(const TVec4 r[4]) {
  // Copied into an array so that a column can be left out by its index, and widened to double so
  // that the reference carries less rounding than the float results it judges.
  double m[4][4];
  for (int i = 0; i < 4; ++i) {
    m[i][0] = r[i].x;
    m[i][1] = r[i].y;
    m[i][2] = r[i].z;
    m[i][3] = r[i].w;
  }
  double det = 0;
  for (int j = 0; j < 4; ++j) {
    // The minor for column j: rows 1 to 3 without that column, stored row by row, so k ends at 9.
    double s[9];
    int k = 0;
    for (int i = 1; i < 4; ++i)
      for (int c = 0; c < 4; ++c)
        if (c != j) s[k++] = m[i][c];
    // Signs alternate along row 0. With the first two rows of the identity swapped, only m[0][1]
    // is non-zero; its minor is 1 and j = 1 is odd, so the determinant is -1.
    det += ((j & 1) ? -1 : 1) * m[0][j] * Det3(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  }
  return det;
}

TMat4 Translation(float x, float y, float z) {
  // Relies on the default matrix being the identity; only the offsets in row 3 are then set, where
  // a row vector with w = 1 picks them up.
  TMat4 t;
  t.m[3][0] = x;
  t.m[3][1] = y;
  t.m[3][2] = z;
  return t;
}

}  // namespace

// ---- rectangles and points

TEST(MathRect, IntersectAndUnion) {
  // An intersection takes the larger left and top and the smaller right and bottom; a union does
  // the opposite. So 0..10 with 20..30 gives 20..10 and 0..30, and rectangles that only touch give
  // an intersection of zero size, 10..10.
  struct {
    TRect a, b;
    TRect inter, uni;
  } cases[] = {
      // Disjoint: the intersection is left un-normalised (right < left).
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}, {0, 0, 30, 30}},
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
      {{-10, -20, -1, -2}, {-5, -30, 7, -10}, {-5, -20, -1, -10}, {-10, -30, 7, -2}},
      {{0, 0, 10, 10}, {10, 10, 20, 20}, {10, 10, 10, 10}, {0, 0, 20, 20}},
  };
  for (const auto& c : cases) {
    // Starts from 99 on all sides, a value in none of the expected results, so an edge that is not
    // written is noticed.
    TRect r(99, 99, 99, 99);
    r.Intersect(c.a, c.b);
    ExpectRect(r, c.inter.left, c.inter.top, c.inter.right, c.inter.bottom, "intersect");
    r.Intersect(c.b, c.a);
    ExpectRect(r, c.inter.left, c.inter.top, c.inter.right, c.inter.bottom, "intersect b,a");
    r.Union(c.a, c.b);
    ExpectRect(r, c.uni.left, c.uni.top, c.uni.right, c.uni.bottom, "union");
  }
  // Either argument may be the rectangle itself.
  TRect a(0, 0, 10, 10);
  a.Union(a, TRect(-5, 2, 3, 40));
  ExpectRect(a, -5, 0, 10, 40, "union into self");
  TRect b(0, 0, 10, 10);
  // Here the rectangle is the second argument. Copying the first argument into the target before
  // reading the second would lose the old edges and give 5,-5,20,8 instead of 5,0,10,8.
  b.Intersect(TRect(5, -5, 20, 8), b);
  ExpectRect(b, 5, 0, 10, 8, "intersect into self");
}

TEST(MathRect, OverlapsCountsEdges) {
  // Edges are inclusive: a right edge of 10 meets a left edge of 10 but not 11. A pair can
  // therefore overlap although its intersection has zero size. In the crossing bar case neither
  // rectangle has a corner inside the other, so a test of corners alone would miss it.
  struct {
    TRect a, b;
    bool overlap;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true},  // corners touch
      {{0, 0, 10, 10}, {10, 0, 20, 10}, true},   // sides touch
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
      {{0, 0, 10, 10}, {-20, -20, -1, 5}, false},
      {{0, 0, 10, 10}, {-20, -20, 0, 0}, true},
      {{0, 0, 10, 10}, {3, 3, 4, 4}, true},
      {{0, 0, 10, 10}, {-5, 4, 50, 6}, true},  // crossing bar
      {{-10, -10, -5, -5}, {-6, -6, 100, 100}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.Overlaps(c.b), c.overlap)
        << c.a.left << "," << c.a.top << "," << c.a.right << "," << c.a.bottom << " vs "
        << c.b.left << "," << c.b.top << "," << c.b.right << "," << c.b.bottom;
    EXPECT_EQ(c.b.Overlaps(c.a), c.overlap) << "symmetric";
  }
}

TEST(MathRect, URectCopiesEdgesAndCheckKeepsThem) {
  // Top is below bottom on purpose: a Check that put the edges in order would swap 4 and -1 and
  // fail here.
  TURect u(TRect(-3, 4, 2, -1));
  u.Check();
  EXPECT_EQ(u.left, -3);
  EXPECT_EQ(u.top, 4);
  EXPECT_EQ(u.right, 2);
  EXPECT_EQ(u.bottom, -1);
  TPoint p;
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

// ---- vectors

TEST(MathVec, Construction) {
  const TVec4 v4(1, 2, 3, 4);
  // Narrowing just drops the last component. There is no division by w, which would turn (1, 2, 3,
  // 4) into (0.25, 0.5, 0.75).
  const TVec3 v3(v4);
  EXPECT_EQ(v3.x, 1);
  EXPECT_EQ(v3.y, 2);
  EXPECT_EQ(v3.z, 3);
  const TVec2 v2(v3);
  EXPECT_EQ(v2.x, 1);
  EXPECT_EQ(v2.y, 2);
  const TVec3 up(TVec2(5, 6), 7);
  // Vectors are compared through operator!= here and below. The EXPECT_TRUE checks in the
  // Arithmetic test show that it can also report a difference, without which these checks would
  // prove nothing.
  EXPECT_FALSE(up != TVec3(5, 6, 7));
  const TVec4 w(TVec3(5, 6, 7), 8);
  EXPECT_EQ(w.w, 8);
  EXPECT_EQ(w.z, 7);
  const TVec4 z4;
  EXPECT_EQ(z4.x + z4.y + z4.z + z4.w, 0);
  EXPECT_FALSE(TVec3() != TVec3(0, 0, 0));
  EXPECT_FALSE(TVec2() != TVec2(0, 0));
}

TEST(MathVec, LengthAndNormalize) {
  TVec2 a(3, 4);
  EXPECT_FLOAT_EQ(a.Length(), 5);
  EXPECT_FLOAT_EQ(a.LengthSquared(), 25);
  a.Normalize();
  EXPECT_FLOAT_EQ(a.x, 0.6f);
  EXPECT_FLOAT_EQ(a.y, 0.8f);

  // A zero vector has no direction, and dividing by its length would be 0/0, a NaN in each
  // component. Normalize has to leave it at zero.
  TVec2 z2;
  z2.Normalize();
  TVec3 z3;
  z3.Normalize();
  TVec4 z4;
  z4.Normalize();
  EXPECT_FALSE(z2 != TVec2());
  EXPECT_FALSE(z3 != TVec3());
  EXPECT_EQ(z4.x, 0);
  EXPECT_EQ(z4.w, 0);
  EXPECT_FALSE(std::isnan(z4.y) || std::isnan(z4.z));

  TVec3 b(2, 3, 6);
  EXPECT_FLOAT_EQ(b.Length(), 7);
  b.Normalize();
  EXPECT_FLOAT_EQ(b.Length(), 1);
  EXPECT_FLOAT_EQ(b.z, 6.0f / 7);

  TVec4 c(1, 1, 1, 1);
  EXPECT_FLOAT_EQ(c.Length(), 2);
  c.Normalize();
  EXPECT_FLOAT_EQ(c.w, 0.5f);

  // Components whose squares overflow a float still give a finite length.
  TVec2 big(3e20f, 4e20f);
  // The squares are 9e40 and 16e40, past the float maximum of about 3.4e38, although the length
  // itself fits. A sum of squares kept in float would become infinite, and normalizing by it would
  // give 0 instead of 0.6.
  EXPECT_FLOAT_EQ(big.Length(), 5e20f);
  big.Normalize();
  EXPECT_FLOAT_EQ(big.x, 0.6f);
}

TEST(MathVec, Arithmetic) {
  // (1, 2) plus (3, 4) is (4, 6), doubled (8, 12). The values here are small and exact in binary,
  // so exact comparison is fitting.
  TVec2 a(1, 2);
  a += TVec2(3, 4);
  a *= 2;
  EXPECT_FALSE(a != TVec2(8, 12));
  EXPECT_FALSE(-a != TVec2(-8, -12));
  EXPECT_FALSE(a + TVec2(1, 1) != TVec2(9, 13));
  EXPECT_FALSE(a - TVec2(1, 1) != TVec2(7, 11));
  EXPECT_FALSE(a * 0.5f != TVec2(4, 6));
  EXPECT_FALSE(0.5f * a != TVec2(4, 6));
  EXPECT_FALSE(a / 4 != TVec2(2, 3));
  EXPECT_TRUE(TVec2(1, 2) != TVec2(1, 3));
  EXPECT_TRUE(TVec2(0, 2) != TVec2(1, 2));

  TVec3 b(1, 2, 3);
  b += TVec3(1, 1, 1);
  b *= 3;
  EXPECT_FALSE(b != TVec3(6, 9, 12));
  b /= 3;
  EXPECT_FALSE(b != TVec3(2, 3, 4));
  EXPECT_FALSE(b + b != TVec3(4, 6, 8));
  EXPECT_FALSE(b - TVec3(2, 3, 4) != TVec3());
  EXPECT_FALSE(b * 2 != 2 * b);
  EXPECT_FALSE(b / 2 != TVec3(1, 1.5f, 2));
  EXPECT_TRUE(TVec3(1, 2, 3) != TVec3(1, 2, 4));
  EXPECT_FLOAT_EQ(DotProduct(TVec3(1, 2, 3), TVec3(4, -5, 6)), 12);

  TVec4 c(1, 2, 3, 4);
  c += TVec4(1, 1, 1, 1);
  c /= 2;
  const TVec4 n = -c;
  EXPECT_FLOAT_EQ(n.x, -1);
  EXPECT_FLOAT_EQ(n.w, -2.5f);
  // c is (1, 1.5, 2, 2.5) by now and the sum amounts to 6c, hence 6 and 15. It runs the scalar on
  // both sides of the product, and the division, in one expression.
  const TVec4 s = c + c * 2 + 2 * c + c / 1;
  EXPECT_FLOAT_EQ(s.x, 6);
  EXPECT_FLOAT_EQ(s.w, 15);
  EXPECT_FLOAT_EQ(DotProduct(TVec4(1, 2, 3, 4), TVec4(1, 1, 1, -1)), 2);
}

TEST(MathVec, CrossProducts) {
  const TVec3 z = CrossProduct(TVec3(1, 0, 0), TVec3(0, 1, 0));
  EXPECT_FALSE(z != TVec3(0, 0, 1));
  // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3); swapping the operands would flip each sign.
  const TVec3 r = CrossProduct(TVec3(1, 2, 3), TVec3(4, 5, 6));
  EXPECT_FALSE(r != TVec3(-3, 6, -3));

  // The 4D form: r . x = det[x; a; b; c], orthogonal to a, b and c.
  std::mt19937 rng(7);
  // The generator's seed is fixed, so a trial number from a failure message leads back to the same
  // input on the same toolchain.
  std::uniform_real_distribution<float> d(-3, 3);
  for (int trial = 0; trial < 50; ++trial) {
    TVec4 rows[4];
    for (auto& v : rows) v = TVec4(d(rng), d(rng), d(rng), d(rng));
    const TVec4 c = CrossProduct(rows[1], rows[2], rows[3]);
    EXPECT_NEAR(DotProduct(c, rows[0]), Det4(rows), 1e-3) << "trial " << trial;
    // Replacing x by a, b or c gives a determinant with two equal rows, which is zero; that is why
    // the result is orthogonal to all three.
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(DotProduct(c, rows[k]), 0, 1e-3);
  }
  // Fixes the sign: with x as the first row the determinant is that of the identity, so the y, z
  // and w axes must give +x and not -x.
  const TVec4 e = CrossProduct(TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(e.x, 1);
  EXPECT_FLOAT_EQ(e.y, 0);
  EXPECT_FLOAT_EQ(e.z, 0);
  EXPECT_FLOAT_EQ(e.w, 0);
}

// ---- 4x4 matrices

TEST(MathMat4, IdentityProductsAndEquality) {
  EXPECT_TRUE(TMat4() == TMat4::IDENTITY);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(TMat4::IDENTITY.m[i][j], i == j ? 1.0f : 0.0f);

  const TMat4 a(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8), TVec4(9, 10, 11, 12), TVec4(13, 14, 15, 16));
  const TMat4 b(TVec4(2, 0, 0, 1), TVec4(0, 3, 1, 0), TVec4(1, 0, 1, 0), TVec4(0, 1, 0, 2));
  EXPECT_TRUE(a * TMat4::IDENTITY == a);
  EXPECT_TRUE(TMat4::IDENTITY * a == a);
  const TMat4 ab = a * b;
  // Row 0 of a times the columns of b.
  EXPECT_EQ(ab.m[0][0], 1 * 2 + 3 * 1);
  EXPECT_EQ(ab.m[0][1], 2 * 3 + 4 * 1);
  EXPECT_EQ(ab.m[0][2], 2 * 1 + 3 * 1);
  EXPECT_EQ(ab.m[0][3], 1 * 1 + 4 * 2);
  EXPECT_EQ(ab.m[3][3], 13 + 16 * 2);
  // Guards against a product taken in the wrong order: element [0][0] is 5 for a * b but 15 for b
  // * a.
  EXPECT_FALSE(ab == b * a);

  // Bitwise: +0 and -0 differ.
  TMat4 neg;
  neg.m[1][2] = -0.0f;
  EXPECT_FALSE(neg == TMat4::IDENTITY);

  TMat4 d = a;
  d /= 2;
  EXPECT_EQ(d.m[0][0], 0.5f);
  EXPECT_EQ(d.m[3][3], 8);
  // Going through a reference makes a self-assignment without spelling it d = d, which compilers
  // may warn about. The contents must survive it.
  TMat4& self = d;
  d = self;
  EXPECT_EQ(d.m[3][3], 8);

  const TMat4 t = a.Transpose();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(t.m[i][j], a.m[j][i]);
}

TEST(MathMat4, VectorTransforms) {
  const TMat4 t = Translation(10, 20, 30);
  const TVec3 row = TVec3(1, 2, 3) * t;
  EXPECT_FALSE(row != TVec3(11, 22, 33));
  // With the matrix on the left, each component uses a row of it, and the last column of t is zero
  // in rows 0 to 2. The offsets in row 3 are never reached, so the point comes back unmoved.
  const TVec3 col = t * TVec3(1, 2, 3);
  EXPECT_FALSE(col != TVec3(1, 2, 3));

  const TMat4 a(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8), TVec4(9, 10, 11, 12), TVec4(13, 14, 15, 16));
  const TVec4 v = TVec4(1, 0, 2, -1) * a;
  EXPECT_FLOAT_EQ(v.x, 1 + 18 - 13);
  EXPECT_FLOAT_EQ(v.w, 4 + 24 - 16);
  // Column form: component i = row i dotted with (v, 1).
  const TVec3 c = a * TVec3(1, 1, 1);
  EXPECT_FALSE(c != TVec3(10, 26, 42));
  // Row form with w = 1 and no division by w.
  const TVec3 r = TVec3(1, 1, 1) * a;
  // These are the column sums. The fourth would be 40, so a division by w would show up as (0.7,
  // 0.8, 0.9).
  EXPECT_FALSE(r != TVec3(28, 32, 36));
  // Composition: a point goes through the left matrix first.
  TMat4 scale;
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2;
  // Scaling first gives (2, 2, 2) and the move then (12, 22, 32); the other order would give (22,
  // 42, 62).
  const TVec3 p = TVec3(1, 1, 1) * (scale * t);
  EXPECT_FALSE(p != TVec3(12, 22, 32));
}

TEST(MathMat4, DeterminantAndAdjoint) {
  TMat4 diag;
  diag.m[0][0] = 2;
  diag.m[1][1] = 3;
  diag.m[2][2] = 4;
  diag.m[3][3] = 5;
  EXPECT_FLOAT_EQ(diag.Determinant(), 120);
  // Exchanging two rows negates the determinant, and it also puts zeros on the diagonal, so code
  // that merely multiplied the diagonal would fail.
  const TMat4 swapped(diag.Row(1), diag.Row(0), diag.Row(2), diag.Row(3));
  EXPECT_FLOAT_EQ(swapped.Determinant(), -120);

  // Row i of the adjoint dotted with x is the determinant with row i
  // replaced by x.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-2, 2);
  for (int trial = 0; trial < 20; ++trial) {
    TVec4 rows[4];
    for (auto& v : rows) v = TVec4(d(rng), d(rng), d(rng), d(rng));
    const TMat4 m(rows[0], rows[1], rows[2], rows[3]);
    EXPECT_NEAR(m.Determinant(), Det4(rows), 1e-3);
    // Row i holds the cofactors of row i of m, which makes this the transpose of the usual
    // adjugate. Code that builds an inverse from it has to transpose as well as divide by the
    // determinant.
    const TMat4 adj = m.Adjoint();
    const TVec4 x(d(rng), d(rng), d(rng), d(rng));
    for (int i = 0; i < 4; ++i) {
      TVec4 replaced[4] = {rows[0], rows[1], rows[2], rows[3]};
      replaced[i] = x;
      EXPECT_NEAR(DotProduct(adj.Row(i), x), Det4(replaced), 1e-3) << "row " << i;
    }
  }
}

TEST(MathMat4, InverseOfRandomInvertibleMatrices) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> d(-10, 10);
  int tested = 0;
  // Rejected matrices are not counted, so 200 are checked however many draws are thrown away.
  while (tested < 200) {
    TVec4 rows[4];
    for (auto& v : rows) v = TVec4(d(rng), d(rng), d(rng), d(rng));
    // Keep reasonably conditioned matrices so float precision is the only
    // error: |det| well away from zero compared with the entries' scale.
    if (std::fabs(Det4(rows)) < 500) continue;
    ++tested;
    const TMat4 m(rows[0], rows[1], rows[2], rows[3]);
    const TMat4 inv = m.Inverse();
    // Both products are checked because rounding leaves different residues in each, even though
    // either one alone would do in exact arithmetic.
    EXPECT_TRUE(Near(m * inv, TMat4::IDENTITY, 2e-4f)) << "m . inv, matrix " << tested;
    EXPECT_TRUE(Near(inv * m, TMat4::IDENTITY, 2e-4f)) << "inv . m, matrix " << tested;
  }
}

TEST(MathMat4, InverseSpecialCases) {
  struct {
    const char* name;
    TMat4 m;
  } singular[] = {
      {"zero row", TMat4(TVec4(1, 2, 3, 4), TVec4(0, 0, 0, 0), TVec4(9, 1, 1, 2), TVec4(0, 0, 0, 1))},
      {"equal rows", TMat4(TVec4(1, 2, 3, 4), TVec4(1, 2, 3, 4), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0))},
      {"zero matrix", TMat4(TVec4(), TVec4(), TVec4(), TVec4())},
      {"dependent column", TMat4(TVec4(1, 2, 0, 0), TVec4(2, 4, 0, 1), TVec4(3, 6, 1, 0), TVec4(4, 8, 0, 0))},
  };
  for (const auto& s : singular) {
    // The exact zero is reasonable because the entries are small integers: their products are
    // exact in float and cancel completely. In the last case column 1 is twice column 0.
    EXPECT_EQ(s.m.Determinant(), 0.0f) << s.name;
    // A singular matrix yields the identity, which is also a valid inverse, so callers that must
    // tell the two apart have to look at the determinant.
    EXPECT_TRUE(s.m.Inverse() == TMat4::IDENTITY) << s.name;
  }

  EXPECT_TRUE(Near(Translation(5, 6, 7).Inverse(), Translation(-5, -6, -7), 0));
  // Cofactor signs may leave -0 in place of 0.
  EXPECT_TRUE(Near(TMat4::IDENTITY.Inverse(), TMat4::IDENTITY, 0));
}

TEST(MathMat4, OrthogonalMapsScreenCornersToClipSpace) {
  const float w = 800, h = 600;
  // Filled with 9 so that Orthogonal must write the whole matrix, zeros included, and cannot lean
  // on a fresh identity.
  TMat4 p(TVec4(9, 9, 9, 9), TVec4(9, 9, 9, 9), TVec4(9, 9, 9, 9), TVec4(9, 9, 9, 9));
  // The third argument maps to y = -1 and the fourth to y = 1, so passing the height before 0
  // turns the y axis over. The middle of the screen gives 2 * 400 / 800 - 1 = 0.
  p.Orthogonal(0, w, h, 0, 0, 1);
  struct {
    TVec3 in;
    float x, y, z;
  } cases[] = {
      {{0, 0, 0}, -1, 1, 0},  // top left, y down on screen, up in clip space
      {{w, 0, 0}, 1, 1, 0},   {{0, h, 0}, -1, -1, 0}, {{w, h, 0}, 1, -1, 0},
      {{w / 2, h / 2, 1}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const TVec3 out = c.in * p;
    EXPECT_NEAR(out.x, c.x, 1e-6) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(out.y, c.y, 1e-6) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(out.z, c.z, 1e-6) << c.in.x << "," << c.in.y;
    // w stays 1, so the 3D product, which does not divide by w, gives the same point as the 4D
    // one.
    const TVec4 h4 = TVec4(c.in, 1) * p;
    EXPECT_FLOAT_EQ(h4.w, 1);
  }
  // Only the documented elements are non-zero.
  EXPECT_EQ(p.m[0][1], 0);
  EXPECT_EQ(p.m[1][0], 0);
  EXPECT_EQ(p.m[0][3], 0);
  EXPECT_EQ(p.m[2][3], 0);

  TMat4 q;
  // A box away from the origin brings in the offset terms: x from -2 to 6 must land on -1 to 1,
  // and depth 1 to 5 on 0 to 1, not on -1 to 1.
  q.Orthogonal(-2, 6, -1, 3, 1, 5);
  const TVec3 lo = TVec3(-2, -1, 1) * q;
  const TVec3 hi = TVec3(6, 3, 5) * q;
  EXPECT_FLOAT_EQ(lo.x, -1);
  EXPECT_FLOAT_EQ(lo.y, -1);
  EXPECT_FLOAT_EQ(lo.z, 0);
  EXPECT_FLOAT_EQ(hi.x, 1);
  EXPECT_FLOAT_EQ(hi.y, 1);
  EXPECT_FLOAT_EQ(hi.z, 1);
}

// ---- 3x3 matrices

TEST(MathMat3, ProductsAndPointTransform) {
  EXPECT_EQ(TMat3().m[0][0], 1);
  EXPECT_EQ(TMat3::IDENTITY.m[2][2], 1);
  EXPECT_EQ(TMat3::IDENTITY.m[0][1], 0);

  const TMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
  const TMat3 b(0, 1, 0, 1, 0, 0, 2, 3, 1);
  const TMat3 ab = a * b;
  const float want[3][3] = {{2 + 6, 1 + 9, 3}, {5 + 12, 4 + 18, 6}, {8 + 18, 7 + 27, 9}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ab.m[i][j], want[i][j]) << i << "," << j;

  // Column 2 is not used by the point transform.
  const TVec2 p = TVec2(1, 1) * a;
  // The sums of columns 0 and 1 are 12 and 15. Column 2 would sum to 18, so a division by it could
  // not go unnoticed.
  EXPECT_FALSE(p != TVec2(1 + 4 + 7, 2 + 5 + 8));

  // Only the upper left 2x2 blocks are multiplied: (1, 2; 4, 5) times (0, 1; 1, 0) is (2, 1; 5,
  // 4). The 3 and 6 in the last column of a are replaced by 0.
  const TMat3 m2 = Multiply2x2(a, b);
  EXPECT_EQ(m2.m[0][0], 2);
  EXPECT_EQ(m2.m[0][1], 1);
  EXPECT_EQ(m2.m[1][0], 5);
  EXPECT_EQ(m2.m[1][1], 4);
  EXPECT_EQ(m2.m[0][2], 0);
  EXPECT_EQ(m2.m[1][2], 0);
  // Row 2 is a's: b's translation is ignored and a's is not transformed.
  EXPECT_EQ(m2.m[2][0], 7);
  EXPECT_EQ(m2.m[2][1], 8);
  EXPECT_EQ(m2.m[2][2], 9);
}

TEST(MathMat3, RotateAndScaleKeepTranslation) {
  const float halfPi = std::numbers::pi_v<float> / 2;
  TMat3 r;
  r.Rotate(halfPi);
  // Angles turn +x towards +y. For row vectors this puts the sine at [0][1] and its negative at
  // [1][0], as the checks on GetRotation confirm.
  const TVec2 v = TVec2(1, 0) * r;
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  const TMat3 g = TMat3::GetRotation(halfPi);
  EXPECT_NEAR(g.m[0][1], 1, 1e-6);
  EXPECT_NEAR(g.m[1][0], -1, 1e-6);
  EXPECT_EQ(g.m[2][2], 1);

  TMat3 t(1, 0, 0, 0, 1, 0, 100, 50, 1);
  t.Rotate(halfPi);
  t.Scale(2);
  // Exact, since the offset must not take part at all. A full matrix product would have turned
  // (100, 50) to (-50, 100) and doubled it to (-100, 200).
  EXPECT_EQ(t.m[2][0], 100);
  EXPECT_EQ(t.m[2][1], 50);
  // (1, 0) turned to (0, 1), doubled, then moved.
  const TVec2 w = TVec2(1, 0) * t;
  EXPECT_NEAR(w.x, 100, 1e-5);
  EXPECT_NEAR(w.y, 52, 1e-5);

  TMat3 s;
  s.Scale(3, -2);
  const TVec2 q = TVec2(1, 1) * s;
  EXPECT_FALSE(q != TVec2(3, -2));
}

// ---- colours

TEST(MathColor, PackingAndChannels) {
  // The constructor takes red, green, blue, alpha, but the word holds alpha in the top byte, then
  // red, green and blue: (1, 2, 3, 4) packs to 0x04010203.
  struct {
    uint8_t r, g, b, a;
    uint32_t packed;
  } cases[] = {
      {255, 128, 0, 255, 0xFFFF8000u},
      {0, 0, 0, 0, 0x00000000u},
      {1, 2, 3, 4, 0x04010203u},
      {0x12, 0x34, 0x56, 0x78, 0x78123456u},
      {255, 255, 255, 255, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    const TColor32 col(c.r, c.g, c.b, c.a);
    EXPECT_EQ(col.mColor, c.packed);
    EXPECT_EQ(col.Red(), c.r);
    EXPECT_EQ(col.Green(), c.g);
    EXPECT_EQ(col.Blue(), c.b);
    EXPECT_EQ(col.Alpha(), c.a);
    EXPECT_EQ(TColor32(c.packed).mColor, c.packed);
    // The byte order in memory follows from the packed word only on a little-endian machine, so
    // the check is compiled to run just there.
    if constexpr (std::endian::native == std::endian::little) {
      // In memory: blue, green, red, alpha.
      unsigned char bytes[4];
      std::memcpy(bytes, &col, 4);
      EXPECT_EQ(bytes[0], c.b);
      EXPECT_EQ(bytes[1], c.g);
      EXPECT_EQ(bytes[2], c.r);
      EXPECT_EQ(bytes[3], c.a);
    }
  }
  EXPECT_EQ(TColor32().mColor, 0u);

  // The changes build on one another, so each expected value also shows that the setter left the
  // other three bytes alone.
  TColor32 s(0x11223344u);
  s.SetAlpha(0xAA);
  EXPECT_EQ(s.mColor, 0xAA223344u);
  s.SetRed(0xBB);
  EXPECT_EQ(s.mColor, 0xAABB3344u);
  s.SetGreen(0xCC);
  EXPECT_EQ(s.mColor, 0xAABBCC44u);
  s.SetBlue(0xDD);
  EXPECT_EQ(s.mColor, 0xAABBCCDDu);
}

TEST(MathColor, FromFloatTruncatesAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A channel is multiplied by 255 and cut, not rounded: 0.999 gives 254.745 and so 254.
  // Converting a NaN or an out-of-range float to an integer is undefined in C++, so such values
  // must be settled first; a NaN becomes 0.
  struct {
    float in;
    uint8_t out;
  } cases[] = {
      {0.0f, 0},     {1.0f, 255},    {0.5f, 127},  // 127.5 truncated
      {0.999f, 254}, {0.2f, 51},     {0.00392f, 0},  // just under 1/255
      // Out of range: clamped before the conversion.
      {-0.5f, 0},    {1.5f, 255},    {-1e30f, 0},   {1e30f, 255},
      {inf, 255},    {-inf, 0},      {nan, 0},      {-0.0f, 0},
  };
  for (const auto& c : cases) {
    // Each channel lands in its own byte.
    EXPECT_EQ(TColor32(TColor(c.in, 0, 0, 0)).mColor, uint32_t{c.out} << 16) << c.in;
    // The whole word is compared while the other channels are 0, so a value spilling into a
    // neighbouring byte fails too.
    EXPECT_EQ(TColor32(TColor(0, c.in, 0, 0)).mColor, uint32_t{c.out} << 8) << c.in;
    EXPECT_EQ(TColor32(TColor(0, 0, c.in, 0)).mColor, uint32_t{c.out}) << c.in;
    EXPECT_EQ(TColor32(TColor(0, 0, 0, c.in)).mColor, uint32_t{c.out} << 24) << c.in;
  }
  EXPECT_EQ(TColor32(TColor(1, 1, 1, 1)).mColor, 0xFFFFFFFFu);
  // An over-bright tint saturates instead of wrapping into the other bytes.
  EXPECT_EQ(TColor32(TColor(2.0f, 0.5f, -3.0f, 1.0f)).mColor, 0xFFFF7F00u);
}

TEST(MathColor, InitFromPackedRoundTrips) {
  TColor c;
  EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 0);
  c.Init(TColor32(0xFFFFFFFFu));
  EXPECT_EQ(c.red, 1.0f);
  EXPECT_EQ(c.green, 1.0f);
  EXPECT_EQ(c.blue, 1.0f);
  EXPECT_EQ(c.alpha, 1.0f);
  // 51 / 255 is 0.2 and 102 / 255 is 0.4, so the divisor is 255 and not 256.
  c.Init(TColor32(51, 0, 255, 102));
  EXPECT_FLOAT_EQ(c.red, 0.2f);
  EXPECT_EQ(c.green, 0.0f);
  EXPECT_EQ(c.blue, 1.0f);
  EXPECT_FLOAT_EQ(c.alpha, 0.4f);
  // Every byte survives the trip to float and back.
  for (int v = 0; v < 256; ++v) {
    // The way back truncates, so a float that came out slightly low would lose a whole step, 7
    // turning into 6. Init and the TColor32 conversion therefore depend on each other's rounding,
    // and a change to either needs all 256 values tried again.
    const uint8_t b = static_cast<uint8_t>(v);
    TColor f;
    f.Init(TColor32(b, b, b, b));
    const TColor32 back(f);
    EXPECT_EQ(back.mColor, TColor32(b, b, b, b).mColor) << v;
  }
}
