// Fixed-function lights and materials, as 3D effects and the renderer's
// global render state hold them.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/math.h"

namespace CV52 {

struct TMaterial {
  TColor mDiffuse;
  TColor mAmbient;
  TColor mSpecular;
  TColor mEmissive;
  float mPower = 0.0f;

  // All seventeen floats equal.
  bool operator==(const TMaterial& other) const;
  bool operator!=(const TMaterial& other) const { return !(*this == other); }
};

struct TLight {
  enum ELightType : int32_t { kDirectional = 0, kPoint = 1, kSpot = 2 };

  int32_t mType = kDirectional;
  TColor mDiffuse{1.0f, 1.0f, 1.0f, 0.0f};
  TColor mSpecular{0.0f, 0.0f, 0.0f, 0.0f};
  TColor mAmbient{0.0f, 0.0f, 0.0f, 0.0f};
  TVec3 mPosition{0.0f, 0.0f, 0.0f};
  TVec3 mDirection{0.0f, 0.0f, 1.0f};
  // Not read by the GL back end.
  float mRange = 18446742974197923840.0f;  // the largest float below 2^64
  float mAttenuation0 = 0.0f;              // constant
  float mAttenuation1 = 0.0f;              // linear
  float mAttenuation2 = 0.0f;              // quadratic
  // Spot parameters, not read by the GL back end.
  float mFalloff = 0.0f;
  float mTheta = 0.0f;
  bool mEnabled = true;
};

}  // namespace CV52
