// The quaternion's matrix tables (fixed by stored files), its inverse, and
// the interpolation's three rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/model/model_fixture.h"
#include "core/model/quat.h"

namespace {

using namespace CV52;
using modeltest::AxisAngle;
using modeltest::MatNear;
using modeltest::QuatNear;

// The rotation of a unit quaternion as the common column-vector matrix,
// written independently from its axis and angle (Rodrigues):
// R = cos a I + sin a [k]x + (1 - cos a) k k^T.
TMat4 QuatTestRodrigues(const TQuat& q) {
  const double w = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
  const double angle = 2.0 * std::acos(w);
  const double s = std::sqrt(std::max(0.0, 1.0 - w * w));
  double k[3] = {1, 0, 0};
  if (s > 1e-9) k[0] = q.x / s, k[1] = q.y / s, k[2] = q.z / s;
  const double c = std::cos(angle), sn = std::sin(angle);
  const double cross[3][3] = {{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}};
  TMat4 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = static_cast<float>((i == j ? c : 0.0) + sn * cross[i][j] + (1 - c) * k[i] * k[j]);
  return r;
}

TQuat QuatTestRandomUnit(std::mt19937& rng) {
  std::normal_distribution<float> n(0.0f, 1.0f);
  TVec4 v(n(rng), n(rng), n(rng), n(rng));
  v.Normalize();
  return TQuat(v.x, v.y, v.z, v.w);
}

bool QuatTestSameRotation(const TQuat& a, const TQuat& b, float tolerance) {
  return QuatNear(a, b, tolerance) || QuatNear(a, TQuat(-b.x, -b.y, -b.z, -b.w), tolerance);
}

TEST(Quat, ConstantsAndIdentityMatrices) {
  EXPECT_EQ(TQuat::IDENTITY, TQuat(0, 0, 0, 1));
  EXPECT_EQ(TQuat::ZERO, TQuat(0, 0, 0, 0));
  const float lowest = -3.4028235e38f;
  EXPECT_EQ(TQuat::INVALID, TQuat(lowest, lowest, lowest, lowest));

  for (const TQuat& q : {TQuat::ZERO, TQuat::IDENTITY}) {
    TMat4 m = modeltest::Translation(5, 6, 7);  // every element is written
    q.ToMatrix(m);
    EXPECT_EQ(m, TMat4::IDENTITY);
  }
  TQuat q(9, 9, 9, 9);
  q.FromMatrix(TMat4::IDENTITY);
  EXPECT_EQ(q, TQuat(0, 0, 0, 1));
}

TEST(Quat, ToMatrixIsTheTransposeOfTheColumnVectorRotation) {
  // 90 degrees about z: the common matrix takes x to y, the table to -y.
  TMat4 m;
  const float h = std::sqrt(0.5f);
  TQuat(0, 0, h, h).ToMatrix(m);
  EXPECT_TRUE(MatNear(m, TMat4(TVec4(0, 1, 0, 0), TVec4(-1, 0, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), 1e-6f));

  std::mt19937 rng(7);
  for (int i = 0; i < 100; ++i) {
    const TQuat q = QuatTestRandomUnit(rng);
    q.ToMatrix(m);
    EXPECT_TRUE(MatNear(m, QuatTestRodrigues(q).Transpose(), 2e-5f)) << i;
  }
}

TEST(Quat, FromMatrixTakesEachTraceBranch) {
  const float h = std::sqrt(0.5f);
  struct {
    const char* branch;
    TMat4 m;
    TQuat expected;
  } const kCases[] = {
      {"trace above 0", TMat4(TVec4(0, 1, 0, 0), TVec4(-1, 0, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)),
       TQuat(0, 0, h, h)},
      {"m00 largest", TMat4(TVec4(1, 0, 0, 0), TVec4(0, -1, 0, 0), TVec4(0, 0, -1, 0), TVec4(0, 0, 0, 1)),
       TQuat(1, 0, 0, 0)},
      {"m11 largest", TMat4(TVec4(-1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, -1, 0), TVec4(0, 0, 0, 1)),
       TQuat(0, 1, 0, 0)},
      {"m22 largest", TMat4(TVec4(-1, 0, 0, 0), TVec4(0, -1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)),
       TQuat(0, 0, 1, 0)},
      // Half turns about tilted axes reach the branches with every term of
      // their off-diagonal sums in play.
      {"m00 largest, tilted", TMat4(), AxisAngle(TVec3(3, 1, 2), 3.0f)},
      {"m11 largest, tilted", TMat4(), AxisAngle(TVec3(1, 3, 2), 3.0f)},
      {"m22 largest, tilted", TMat4(), AxisAngle(TVec3(1, 2, 3), 3.0f)},
  };
  for (const auto& c : kCases) {
    TMat4 m = c.m;
    if (m == TMat4::IDENTITY) c.expected.ToMatrix(m);
    m.m[0][3] = 4;  // a translation is ignored
    m.m[2][3] = -2;
    TQuat q;
    q.FromMatrix(m);
    EXPECT_TRUE(QuatTestSameRotation(q, c.expected, 1e-6f)) << c.branch;
  }
}

TEST(Quat, FromMatrixInvertsToMatrixForRandomRotations) {
  std::mt19937 rng(20260);
  int failures = 0;
  for (int i = 0; i < 10000; ++i) {
    const TQuat q = QuatTestRandomUnit(rng);
    TMat4 m;
    q.ToMatrix(m);
    TQuat back;
    back.FromMatrix(m);
    if (!QuatTestSameRotation(back, q, 1e-6f) && ++failures <= 5)
      ADD_FAILURE() << i << ": " << QuatNear(back, q, 1e-6f).message();
  }
  EXPECT_EQ(failures, 0);
}

TEST(Quat, FromMatrixMakesAScaledRotationOrthonormal) {
  const TQuat q = AxisAngle(TVec3(1, -2, 0.5f), 1.1f);
  TMat4 m;
  q.ToMatrix(m);
  const float scales[3] = {2.0f, 3.0f, 0.5f};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] *= scales[r];
  TQuat back;
  back.FromMatrix(m);
  EXPECT_TRUE(QuatTestSameRotation(back, q, 1e-5f));
}

TEST(Quat, SlerpRules) {
  const TQuat a = AxisAngle(TVec3(0, 0, 1), 0.0f);
  const TQuat b = AxisAngle(TVec3(0, 0, 1), 1.0f);
  const TQuat negA(-a.x, -a.y, -a.z, -a.w);

  // a and -a: -a is flipped onto a at every t.
  for (float t : {0.0f, 0.3f, 1.0f}) EXPECT_TRUE(QuatNear(TQuat::Slerp(a, negA, t), a, 1e-6f)) << t;

  // Far apart (dot cos 0.5 < 0.99): on the great circle, here 0.25 rad.
  EXPECT_TRUE(QuatNear(TQuat::Slerp(a, b, 0.5f), AxisAngle(TVec3(0, 0, 1), 0.5f), 1e-6f));
  // The shorter way: towards -b is the same rotation as towards b.
  const TQuat negB(-b.x, -b.y, -b.z, -b.w);
  EXPECT_TRUE(QuatNear(TQuat::Slerp(a, negB, 0.5f), AxisAngle(TVec3(0, 0, 1), 0.5f), 1e-6f));
  // The spherical branch does not normalise: half-length b gives a shorter
  // result than the blend of two unit quaternions would.
  const TQuat halfB = 0.5f * b;
  const TQuat s = TQuat::Slerp(a, halfB, 0.5f);
  const float theta = std::acos(0.5f * std::cos(0.5f));
  const float k = std::sin(0.5f * theta) / std::sin(theta);
  EXPECT_TRUE(QuatNear(s, TQuat(k * a.x + k * halfB.x, k * a.y + k * halfB.y, k * a.z + k * halfB.z,
                                k * a.w + k * halfB.w),
                       1e-6f));

  // Close together (dot 0.995): the normalised linear blend.
  const TQuat c = AxisAngle(TVec3(1, 0, 0), 2.0f * std::acos(0.995f));
  ASSERT_NEAR(c.w, 0.995f, 1e-6f);
  TVec4 lin(0.7f * a.x + 0.3f * c.x, 0.7f * a.y + 0.3f * c.y, 0.7f * a.z + 0.3f * c.z, 0.7f * a.w + 0.3f * c.w);
  lin.Normalize();
  EXPECT_TRUE(QuatNear(TQuat::Slerp(a, c, 0.3f), TQuat(lin.x, lin.y, lin.z, lin.w), 1e-7f));

  // A dot product outside -1 .. 1 (quaternions that are not unit): the
  // linear rule with the sign of the dot, where arccos would be NaN.
  const TQuat big(2, 0, 0, 0);
  const TQuat r = TQuat::Slerp(big, TQuat(1, 1, 0, 0), 0.5f);
  const float inv = 1.0f / std::sqrt(1.5f * 1.5f + 0.5f * 0.5f);
  EXPECT_TRUE(QuatNear(r, TQuat(1.5f * inv, 0.5f * inv, 0, 0), 1e-6f));
  EXPECT_TRUE(QuatNear(TQuat::Slerp(big, TQuat(-1, -1, 0, 0), 0.5f), TQuat(1.5f * inv, 0.5f * inv, 0, 0), 1e-6f));
}

TEST(Quat, SumAndScale) {
  TQuat q(1, 2, 3, 4);
  q += 0.5f * TQuat(2, 4, 6, 8);
  EXPECT_EQ(q, TQuat(2, 4, 6, 8));
}

}  // namespace
