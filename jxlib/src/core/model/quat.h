// The rotation quaternion of bones and skeletal animations. Its matrix
// tables are fixed by the files already written with them (the model files
// and the COLLADA import both store rotations through them), so they follow
// no maths library's convention: ToMatrix is the transpose of the common
// column-vector rotation matrix, FromMatrix its inverse.
//
// Configuration read: none.
#pragma once

#include <limits>

#include "base/math.h"

namespace CV52 {

struct TQuat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;  // the scalar part

  static const TQuat IDENTITY;
  static const TQuat ZERO;
  // Every component the lowest finite float: a bone that no animation drives.
  static const TQuat INVALID;

  constexpr TQuat() = default;
  constexpr TQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  // The rotation part of `m` (rows 0 to 2, columns 0 to 2) from the
  // quaternion, the rest of the identity. The zero quaternion gives the
  // identity.
  void ToMatrix(TMat4& m) const;
  // The quaternion of the rotation part of `m`; its translation is ignored,
  // and a rotation part whose determinant is off 1 by more than 0.01 is made
  // orthonormal first.
  void FromMatrix(const TMat4& m);

  // Interpolates from a (t = 0) to b (t = 1) the shorter way. Spherically,
  // unnormalised, while the two are more than a little apart (dot below
  // 0.99); linearly and normalised when they are close or their dot product
  // is outside -1 to 1.
  static TQuat Slerp(const TQuat& a, const TQuat& b, float t);

  // Component by component.
  TQuat& operator+=(const TQuat& q) {
    x += q.x;
    y += q.y;
    z += q.z;
    w += q.w;
    return *this;
  }
  bool operator==(const TQuat& q) const = default;
};

inline constexpr TQuat TQuat::IDENTITY{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr TQuat TQuat::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr TQuat TQuat::INVALID{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                                      std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};

// Each component scaled.
inline TQuat operator*(float f, const TQuat& q) { return TQuat(f * q.x, f * q.y, f * q.z, f * q.w); }

}  // namespace CV52
