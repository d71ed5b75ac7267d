// The engine's small geometric value types: integer points and rectangles for
// windows, touches and pixel areas; float vectors and matrices for drawing
// transforms and 3D models. All are plain values.
//
// Row vectors throughout: a point is transformed as vector x matrix, and the
// translation of a transform sits in its last row. So a * b applies a first,
// then b.
#pragma once

#include <cstdint>

#include "base/color.h"

namespace CV52 {

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;

  constexpr TPoint() = default;
  constexpr TPoint(int32_t ax, int32_t ay) : x(ax), y(ay) {}
};

// Rectangles are never normalised: the intersection of disjoint rectangles
// keeps right < left or bottom < top, which is how callers see it is empty.
struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(l), top(t), right(r), bottom(b) {}

  // This rectangle becomes the bounding box of a and b. Either may be this.
  void Union(const TRect& a, const TRect& b);
  // This rectangle becomes the common part of a and b. Either may be this.
  void Intersect(const TRect& a, const TRect& b);
  // Edges count: rectangles that only touch overlap.
  bool Overlaps(const TRect& other) const;
  // The left and top edges are inside, the right and bottom ones are not.
  constexpr bool Contains(const TPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const TRect& other) const = default;
};

// The rectangle form the renderer's fill and clipping operations take.
struct TURect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr TURect() = default;
  constexpr TURect(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  constexpr explicit TURect(const TRect& r)
      : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

  // Kept for the renderer's callers; the edges are already what they need.
  void Check() {}
  bool operator==(const TURect& other) const = default;
};

struct TVec3;
struct TVec4;

struct TVec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr TVec2() = default;
  constexpr TVec2(float ax, float ay) : x(ax), y(ay) {}
  // Drops z.
  constexpr explicit TVec2(const TVec3& v);

  float Length() const;
  float LengthSquared() const { return x * x + y * y; }
  // Divides by the length; a zero vector stays zero.
  TVec2& Normalize();

  TVec2& operator+=(const TVec2& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  TVec2& operator*=(float f) {
    x *= f;
    y *= f;
    return *this;
  }
  TVec2 operator-() const { return TVec2(-x, -y); }
  bool operator!=(const TVec2& v) const { return x != v.x || y != v.y; }
};

struct TVec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr TVec3() = default;
  constexpr TVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  constexpr TVec3(const TVec2& v, float az) : x(v.x), y(v.y), z(az) {}
  // Drops w.
  constexpr explicit TVec3(const TVec4& v);

  float Length() const;
  // Divides by the length; a zero vector stays zero.
  TVec3& Normalize();

  TVec3& operator+=(const TVec3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  TVec3& operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
  TVec3& operator/=(float f) {
    x /= f;
    y /= f;
    z /= f;
    return *this;
  }
  bool operator!=(const TVec3& v) const { return x != v.x || y != v.y || z != v.z; }
};

struct TVec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr TVec4() = default;
  constexpr TVec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  constexpr TVec4(const TVec3& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {}

  float Length() const;
  // Divides by the length; a zero vector stays zero.
  TVec4& Normalize();

  TVec4& operator+=(const TVec4& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    w += v.w;
    return *this;
  }
  TVec4& operator/=(float f) {
    x /= f;
    y /= f;
    z /= f;
    w /= f;
    return *this;
  }
  TVec4 operator-() const { return TVec4(-x, -y, -z, -w); }
};

constexpr TVec2::TVec2(const TVec3& v) : x(v.x), y(v.y) {}
constexpr TVec3::TVec3(const TVec4& v) : x(v.x), y(v.y), z(v.z) {}

inline TVec2 operator+(const TVec2& a, const TVec2& b) { return TVec2(a.x + b.x, a.y + b.y); }
inline TVec2 operator-(const TVec2& a, const TVec2& b) { return TVec2(a.x - b.x, a.y - b.y); }
inline TVec2 operator*(const TVec2& v, float f) { return TVec2(v.x * f, v.y * f); }
inline TVec2 operator*(float f, const TVec2& v) { return TVec2(f * v.x, f * v.y); }
inline TVec2 operator/(const TVec2& v, float f) { return TVec2(v.x / f, v.y / f); }

inline TVec3 operator+(const TVec3& a, const TVec3& b) {
  return TVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline TVec3 operator-(const TVec3& a, const TVec3& b) {
  return TVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline TVec3 operator*(const TVec3& v, float f) { return TVec3(v.x * f, v.y * f, v.z * f); }
inline TVec3 operator*(float f, const TVec3& v) { return TVec3(f * v.x, f * v.y, f * v.z); }
inline TVec3 operator/(const TVec3& v, float f) { return TVec3(v.x / f, v.y / f, v.z / f); }

inline TVec4 operator+(const TVec4& a, const TVec4& b) {
  return TVec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline TVec4 operator*(const TVec4& v, float f) {
  return TVec4(v.x * f, v.y * f, v.z * f, v.w * f);
}
inline TVec4 operator*(float f, const TVec4& v) {
  return TVec4(f * v.x, f * v.y, f * v.z, f * v.w);
}
inline TVec4 operator/(const TVec4& v, float f) {
  return TVec4(v.x / f, v.y / f, v.z / f, v.w / f);
}

inline float DotProduct(const TVec3& a, const TVec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float DotProduct(const TVec4& a, const TVec4& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// a x b.
TVec3 CrossProduct(const TVec3& a, const TVec3& b);
// The vector r with r . x = det[x; a; b; c] for every x (rows of a 4x4
// matrix); it is orthogonal to a, b and c.
TVec4 CrossProduct(const TVec4& a, const TVec4& b, const TVec4& c);

// 4x4 transform, stored row by row; m[3] holds the translation.
struct TMat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static const TMat4 IDENTITY;

  constexpr TMat4() = default;
  constexpr TMat4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3)
      : m{{r0.x, r0.y, r0.z, r0.w},
          {r1.x, r1.y, r1.z, r1.w},
          {r2.x, r2.y, r2.z, r2.w},
          {r3.x, r3.y, r3.z, r3.w}} {}

  TVec4 Row(int i) const { return TVec4(m[i][0], m[i][1], m[i][2], m[i][3]); }

  // Bit-for-bit comparison of the 16 elements.
  bool operator==(const TMat4& other) const;
  TMat4& operator/=(float f);

  // Becomes the orthographic projection mapping x from left..right and y from
  // bottom..top to -1..1, and z from near..far to 0..1. Screen drawing with y
  // downwards passes (0, width, height, 0, 0, 1).
  void Orthogonal(float left, float right, float bottom, float top, float near, float far);

  TMat4 Transpose() const;
  // Cofactors arranged by rows: row i dotted with x is the determinant of
  // this matrix with row i replaced by x.
  TMat4 Adjoint() const;
  float Determinant() const;
  // The identity when the determinant is exactly zero.
  TMat4 Inverse() const;
};

inline constexpr TMat4 TMat4::IDENTITY{};

// a . b: a point goes through a first, then b.
TMat4 operator*(const TMat4& a, const TMat4& b);
// Row vector v . m.
TVec4 operator*(const TVec4& v, const TMat4& m);
// v as a point (w = 1) through m; no division by w.
TVec3 operator*(const TVec3& v, const TMat4& m);
// Column form: component i = row i of m dotted with (v, 1).
TVec3 operator*(const TMat4& m, const TVec3& v);

// 2D affine transform, stored row by row: rows 0 and 1 the linear part, row 2
// the translation (x, y) and 1.
struct TMat3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  static const TMat3 IDENTITY;

  constexpr TMat3() = default;
  constexpr TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                  float m21, float m22)
      : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

  // [[cos, sin, 0], [-sin, cos, 0], [0, 0, 1]], angle in radians.
  static TMat3 GetRotation(float angle);

  // Rotate and scale touch only the 2x2 part: the translation stays where it
  // is, so a sprite turns and grows about its own position.
  void Rotate(float angle);
  void Scale(float sx, float sy);
  void Scale(float s) { Scale(s, s); }
};

inline constexpr TMat3 TMat3::IDENTITY{};

// The full 3x3 product a . b.
TMat3 operator*(const TMat3& a, const TMat3& b);
// (v, 1) . m, keeping x and y; column 2 is not used.
TVec2 operator*(const TVec2& v, const TMat3& m);
// Upper-left 2x2 block = a's block . b's block; row 2 is a's row 2; [0][2] and
// [1][2] are 0.
TMat3 Multiply2x2(const TMat3& a, const TMat3& b);

}  // namespace CV52
