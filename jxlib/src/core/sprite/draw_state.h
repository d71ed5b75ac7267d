// The state of one 2D draw: transform, centre, tint, alpha, source
// rectangle, flags and blend mode. Sprites build one per draw by composing
// their own with their parent's (GetRelative); textures turn one into a quad
// and the renderer reads its tint, alpha and blend mode. Texture and window
// code pass on copies with a changed source rectangle, flags or blend mode.
//
// Configuration read: none.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/math.h"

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
  // The only flags a child inherits from its parent.
  static constexpr uint32_t kInheritedFlags = kMirrorX | kMirrorY;

  TDrawSpec() = default;
  // Identity transform scaled by `scale`, translation row at `position`.
  TDrawSpec(const TVec2& position, float alpha, float scale, unsigned flags)
      : mAlpha(alpha), mFlags(flags) {
    if (scale != 1.0f) mMatrix.Scale(scale);
    mMatrix.m[2][0] = position.x;
    mMatrix.m[2][1] = position.y;
    mMatrix.m[2][2] = 1.0f;
  }

  // This draw state placed under `parent`: this transform first, then the
  // parent's; alphas multiply; the mirror bits combine by exclusive or (two
  // mirrors cancel) and no other parent flag passes down; a blend mode of
  // -1 takes the parent's. Centre, tint and source rectangle stay this
  // state's own: a tint colours one picture, not a subtree.
  TDrawSpec GetRelative(const TDrawSpec& parent) const {
    TDrawSpec result = *this;
    result.mMatrix = mMatrix * parent.mMatrix;
    result.mAlpha = mAlpha * parent.mAlpha;
    result.mFlags = mFlags ^ (parent.mFlags & kInheritedFlags);
    if (result.mBlendMode == -1) result.mBlendMode = parent.mBlendMode;
    return result;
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
