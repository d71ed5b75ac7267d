// Shared by the model layer's tests: matrix, vector and quaternion
// comparisons within a tolerance, meshes built from positions, and root
// bones in a row.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math.h"
#include "core/model/mesh.h"
#include "core/model/quat.h"
#include "core/model/skeleton.h"

namespace modeltest {

using namespace CV52;

inline ::testing::AssertionResult MatNear(const TMat4& a, const TMat4& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tolerance))
        return ::testing::AssertionFailure() << "element " << r << "," << c << ": " << a.m[r][c] << " vs "
                                             << b.m[r][c];
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VecNear(const TVec3& a, const TVec3& b, float tolerance) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

inline ::testing::AssertionResult QuatNear(const TQuat& a, const TQuat& b, float tolerance) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
      std::fabs(a.w - b.w) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                       << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// A translation in the fourth column, as bones and skins keep it.
inline TMat4 Translation(float x, float y, float z) {
  TMat4 m;
  m.m[0][3] = x;
  m.m[1][3] = y;
  m.m[2][3] = z;
  return m;
}

// The rotation of `angle` radians about a unit axis as a quaternion.
inline TQuat AxisAngle(TVec3 axis, float angle) {
  axis.Normalize();
  const float s = std::sin(angle / 2);
  return TQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

// A plain mesh over the positions, every normal zero, or `normals` when given.
inline std::shared_ptr<TMeshImpl> PlainMesh(const std::vector<TVec3>& positions, const std::vector<uint16_t>& indices,
                                            TRenderer::EDrawType type, const std::vector<TVec3>& normals = {}) {
  auto v = std::make_unique<TVert[]>(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    v[i].mPosition = positions[i];
    v[i].mNormal = i < normals.size() ? normals[i] : TVec3();
    v[i].mUV = TVec2(0.25f * static_cast<float>(i), 0.5f);
  }
  return std::make_shared<TMeshImpl>(str("plain"), std::move(v), static_cast<uint32_t>(positions.size()), indices,
                                     type);
}

// A lit mesh over the positions, each vertex in `colour`.
inline std::shared_ptr<TMeshImpl> LitMesh(const std::vector<TVec3>& positions, const std::vector<uint16_t>& indices,
                                          TRenderer::EDrawType type, TColor32 colour) {
  auto v = std::make_unique<TLitVert[]>(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    v[i].mPosition = positions[i];
    v[i].mColor = colour;
    v[i].mUV = TVec2(0.5f, 0.125f * static_cast<float>(i));
  }
  return std::make_shared<TMeshImpl>(str("lit"), std::move(v), static_cast<uint32_t>(positions.size()), indices,
                                     type);
}

// Roots, each with a bind translation, named "b<i>" with the id "id<i>".
inline std::vector<TBone> RootBones(const std::vector<TVec3>& translations) {
  std::vector<TBone> bones;
  for (size_t i = 0; i < translations.size(); ++i) {
    const TVec3& t = translations[i];
    bones.emplace_back(str::getFormatted("b%d", static_cast<int>(i)), str::getFormatted("id%d", static_cast<int>(i)),
                       TBone::kNoParent, Translation(t.x, t.y, t.z));
  }
  return bones;
}

}  // namespace modeltest
