/*
 * Converts between quaternions and rotation matrices and interpolates between two rotations. Both
 * conversions use the row-vector layout, so their signs must change together: a quarter turn about
 * z, (0, 0, 0.707, 0.707), has first row (0, 1, 0). Unit quaternions are assumed, not enforced.
 */
#include "core/model/quat.h"

#include <cmath>

namespace CV52 {

void TQuat::ToMatrix(TMat4& m) const {
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  m = TMat4(TVec4(1.0f - 2.0f * yy - 2.0f * zz, 2.0f * xy + 2.0f * wz, 2.0f * xz - 2.0f * wy, 0.0f),
            TVec4(2.0f * xy - 2.0f * wz, 1.0f - 2.0f * xx - 2.0f * zz, 2.0f * yz + 2.0f * wx, 0.0f),
            TVec4(2.0f * xz + 2.0f * wy, 2.0f * yz - 2.0f * wx, 1.0f - 2.0f * xx - 2.0f * yy, 0.0f),
            TVec4(0.0f, 0.0f, 0.0f, 1.0f));
}

void TQuat::FromMatrix(const TMat4& in) {
  TMat4 m = in;
  // With this column cleared, the determinant no longer depends on the translation in row 3.
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  if (std::fabs(m.Determinant() - 1.0f) > 0.01f) {
    // A scaled or skewed rotation: rebuild an orthonormal basis from row 0
    // and the plane of rows 0 and 1.
    TVec3 r0(m.m[0][0], m.m[0][1], m.m[0][2]);
    const TVec3 r1(m.m[1][0], m.m[1][1], m.m[1][2]);
    r0.Normalize();
    // The input's row 2 is not used, so a mirrored matrix (determinant -1) also becomes a proper
    // rotation.
    TVec3 r2 = CrossProduct(r0, r1);
    r2.Normalize();
    // Already of unit length, being the product of two perpendicular unit vectors.
    const TVec3 n1 = CrossProduct(r2, r0);
    const TVec3 rows[3] = {r0, n1, r2};
    for (int i = 0; i < 3; ++i) {
      m.m[i][0] = rows[i].x;
      m.m[i][1] = rows[i].y;
      m.m[i][2] = rows[i].z;
    }
  }
  const float (&a)[4][4] = m.m;
  const float trace = a[0][0] + a[1][1] + a[2][2];
  // Each branch divides by four times the component it finds first, chosen to keep s away from
  // zero. A half turn about x has trace -1, which would give s = 0 here; the next branch gets s =
  // 4 and x = 1.
  if (trace > 0.0f) {
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    w = s / 4.0f;
    x = (a[1][2] - a[2][1]) / s;
    y = (a[2][0] - a[0][2]) / s;
    z = (a[0][1] - a[1][0]) / s;
  } else if (a[0][0] > a[1][1] && a[0][0] > a[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]);
    x = s / 4.0f;
    w = (a[1][2] - a[2][1]) / s;
    y = (a[0][1] + a[1][0]) / s;
    z = (a[0][2] + a[2][0]) / s;
  } else if (a[1][1] > a[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]);
    y = s / 4.0f;
    w = (a[2][0] - a[0][2]) / s;
    x = (a[0][1] + a[1][0]) / s;
    z = (a[1][2] + a[2][1]) / s;
  } else {
    const float s = 2.0f * std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]);
    z = s / 4.0f;
    w = (a[0][1] - a[1][0]) / s;
    x = (a[0][2] + a[2][0]) / s;
    y = (a[1][2] + a[2][1]) / s;
  }
}

TQuat TQuat::Slerp(const TQuat& a, const TQuat& b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  float sign = 1.0f;
  // Rounding can push the dot product of unit quaternions past 1, where acos gives NaN; such pairs
  // take the linear blend.
  const bool outside = d < -1.0f || d > 1.0f;
  if (outside) {
    sign = d < -1.0f ? -1.0f : 1.0f;
  } else if (d < 0.0f) {
    d = -d;
    // q and -q are the same rotation; negating b's weight takes the shorter way round.
    sign = -1.0f;
  }
  if (!outside && d < 0.99f) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    const float ka = std::sin((1.0f - t) * theta) / s;
    const float kb = sign * std::sin(t * theta) / s;
    return TQuat(ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w);
  }
  // Nearly equal inputs would make sin(theta) a tiny divisor. A linear blend falls slightly short
  // of unit length, hence the normalising.
  const float ka = 1.0f - t, kb = sign * t;
  TVec4 r(ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w);
  r.Normalize();
  return TQuat(r.x, r.y, r.z, r.w);
}

}  // namespace CV52
