// The state of one 2D draw: transform, centre, tint, alpha, source
// rectangle, flags and blend mode. Texture and window code pass on copies
// with a changed source rectangle, flags or blend mode.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/math.h"

namespace CV52 {

struct TDrawSpec {
  enum EFlags : uint32_t {
    kMirrorX = 0x1,
    kMirrorY = 0x2,
    kUseSourceRect = 0x4,
    kUseCenter = 0x8,         // the quad starts at minus the centre, not minus half its size
    kMirrorInsideQuad = 0x10, // mirroring exchanges opposite corners instead of negating
    kRotatedStorage = 0x20,
  };

  TDrawSpec() = default;
  // Identity transform scaled by `scale`, translation row at `position`.
  TDrawSpec(const TVec2& position, float alpha, float scale, unsigned flags)
      : mAlpha(alpha), mFlags(flags) {
    if (scale != 1.0f) mMatrix.Scale(scale);
    mMatrix.m[2][0] = position.x;
    mMatrix.m[2][1] = position.y;
  }

  TMat3 mMatrix;
  TVec2 mCenter;
  TColor mTint{1.0f, 1.0f, 1.0f, 1.0f};
  float mAlpha = 1.0f;
  TRect mSourceRect{0, 0, 0, 0};
  uint32_t mFlags = 0;
  int32_t mBlendMode = -1;
};

}  // namespace CV52
