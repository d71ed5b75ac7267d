/*
 * Does the arithmetic behind the rectangle, vector and matrix types whose operations are too long
 * to sit inline. Points are row vectors, so a matrix on the right of a product acts later. The 4x4
 * inverse rests on a chain: the three-vector cross product yields cofactors, Adjoint gathers four
 * of them with signs, and Determinant and Inverse dot the first row with such a vector. The 3x3
 * Rotate and Scale go through Multiply2x2, which leaves the translation alone.
 */
#include "base/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CV52 {

// ---- rectangles

void TRect::Union(const TRect& a, const TRect& b) {
  // All four edges are computed before the assignment, because a or b may be this rectangle.
  const TRect r(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
  *this = r;
}

void TRect::Intersect(const TRect& a, const TRect& b) {
  // For x ranges 0..10 and 20..30 this gives left 20 and right 10, the inverted form that marks an
  // empty result.
  const TRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
  *this = r;
}

bool TRect::Overlaps(const TRect& other) const {
  return other.right >= left && other.bottom >= top && right >= other.left && bottom >= other.top;
}

// ---- vectors
// Lengths are summed in double so that large components neither overflow the
// sum of squares nor lose the small ones.

float TVec2::Length() const {
  const double dx = x, dy = y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

TVec2& TVec2::Normalize() {
  const float len = Length();
  // Skipping a zero length avoids 0/0, which would fill the vector with NaN.
  if (len != 0.0f) {
    x /= len;
    y /= len;
  }
  return *this;
}

float TVec3::Length() const {
  const double dx = x, dy = y, dz = z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

TVec3& TVec3::Normalize() {
  const float len = Length();
  if (len != 0.0f) {
    x /= len;
    y /= len;
    z /= len;
  }
  return *this;
}

float TVec4::Length() const {
  const double dx = x, dy = y, dz = z, dw = w;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw));
}

TVec4& TVec4::Normalize() {
  const float len = Length();
  if (len != 0.0f) {
    x /= len;
    y /= len;
    z /= len;
    w /= len;
  }
  return *this;
}

TVec3 CrossProduct(const TVec3& a, const TVec3& b) {
  return TVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

TVec4 CrossProduct(const TVec4& a, const TVec4& b, const TVec4& c) {
  // Cofactor expansion of det[x; a; b; c] along its first row, from the 2x2
  // minors of the last two rows.
  const float bxy = b.x * c.y - b.y * c.x;
  const float bxz = b.x * c.z - b.z * c.x;
  const float bxw = b.x * c.w - b.w * c.x;
  const float byz = b.y * c.z - b.z * c.y;
  const float byw = b.y * c.w - b.w * c.y;
  const float bzw = b.z * c.w - b.w * c.z;
  // The signs alternate along the row. With a, b, c the y, z and w unit vectors, bzw is 1 and the
  // result is (1, 0, 0, 0).
  return TVec4(a.y * bzw - a.z * byw + a.w * byz,
               -(a.x * bzw - a.z * bxw + a.w * bxz),
               a.x * byw - a.y * bxw + a.w * bxy,
               -(a.x * byz - a.y * bxz + a.z * bxy));
}

// ---- 4x4 matrices

bool TMat4::operator==(const TMat4& other) const {
  // Comparing bytes makes 0.0 and -0.0 differ, while NaNs with the same bits match.
  return std::memcmp(m, other.m, sizeof(m)) == 0;
}

TMat4& TMat4::operator/=(float f) {
  for (auto& row : m)
    for (float& e : row) e /= f;
  return *this;
}

// The ranges must not be empty, since each width is a divisor. With left 0 and right 800, x = 0
// gives -1 and x = 800 gives 2 - 1 = 1.
void TMat4::Orthogonal(float left, float right, float bottom, float top, float near, float far) {
  *this = TMat4(TVec4(2.0f / (right - left), 0, 0, 0), TVec4(0, 2.0f / (top - bottom), 0, 0),
                TVec4(0, 0, 1.0f / (far - near), 0),
                TVec4((left + right) / (left - right), (bottom + top) / (bottom - top),
                      near / (near - far), 1));
}

TMat4 TMat4::Transpose() const {
  TMat4 t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[i][j] = m[j][i];
  return t;
}

TMat4 TMat4::Adjoint() const {
  // Moving row i to the top takes i swaps, each flipping the determinant's sign, so rows 1 and 3
  // are negated.
  const TVec4 r0 = Row(0), r1 = Row(1), r2 = Row(2), r3 = Row(3);
  return TMat4(CrossProduct(r1, r2, r3), -CrossProduct(r0, r2, r3), CrossProduct(r0, r1, r3),
               -CrossProduct(r0, r1, r2));
}

float TMat4::Determinant() const {
  return DotProduct(Row(0), CrossProduct(Row(1), Row(2), Row(3)));
}

TMat4 TMat4::Inverse() const {
  const TMat4 a = Adjoint();
  // This is the determinant, taken from the cofactors already at hand.
  const float d = DotProduct(Row(0), a.Row(0));
  if (d == 0.0f) return TMat4();
  // Row i of this matrix dotted with cofactor row k is d when i equals k and 0 otherwise, so the
  // cofactors must become columns before dividing by d.
  TMat4 inv = a.Transpose();
  inv /= d;
  return inv;
}

TMat4 operator*(const TMat4& a, const TMat4& b) {
  TMat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

TVec4 operator*(const TVec4& v, const TMat4& m) {
  float r[4];
  for (int j = 0; j < 4; ++j)
    r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
  return TVec4(r[0], r[1], r[2], r[3]);
}

TVec3 operator*(const TVec3& v, const TMat4& m) {
  float r[3];
  for (int j = 0; j < 3; ++j)
    r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
  return TVec3(r[0], r[1], r[2]);
}

TVec3 operator*(const TMat4& m, const TVec3& v) {
  float r[3];
  // Translation is read from column 3 here, so an offset stored in row 3 has no effect.
  for (int i = 0; i < 3; ++i)
    r[i] = m.m[i][0] * v.x + m.m[i][1] * v.y + m.m[i][2] * v.z + m.m[i][3];
  return TVec3(r[0], r[1], r[2]);
}

// ---- 3x3 matrices

TMat3 TMat3::GetRotation(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return TMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

// The rotation is the right factor, so it acts after any scaling already present.
void TMat3::Rotate(float angle) { *this = Multiply2x2(*this, GetRotation(angle)); }

void TMat3::Scale(float sx, float sy) {
  *this = Multiply2x2(*this, TMat3(sx, 0, 0, 0, sy, 0, 0, 0, 1));
}

TMat3 operator*(const TMat3& a, const TMat3& b) {
  TMat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

TVec2 operator*(const TVec2& v, const TMat3& m) {
  return TVec2(v.x * m.m[0][0] + v.y * m.m[1][0] + m.m[2][0],
               v.x * m.m[0][1] + v.y * m.m[1][1] + m.m[2][1]);
}

TMat3 Multiply2x2(const TMat3& a, const TMat3& b) {
  // A full product would also send a's translation through b: an offset of 10 scaled by 2 would
  // become 20, but here it stays 10.
  return TMat3(a.m[0][0] * b.m[0][0] + a.m[0][1] * b.m[1][0],
               a.m[0][0] * b.m[0][1] + a.m[0][1] * b.m[1][1], 0,
               a.m[1][0] * b.m[0][0] + a.m[1][1] * b.m[1][0],
               a.m[1][0] * b.m[0][1] + a.m[1][1] * b.m[1][1], 0,
               a.m[2][0], a.m[2][1], a.m[2][2]);
}

}  // namespace CV52
