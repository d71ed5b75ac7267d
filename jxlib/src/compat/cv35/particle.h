// One particle of the Lua particle system: a plain record in the system's
// pool, and the selector that names one of its fields for a process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/color.h"
#include "base/math.h"

namespace CV35 {

struct TParticle {
  CV52::TVec3 mPosition;  // relative to the draw origin (x right, y down)
  CV52::TVec3 mVelocity;  // units per second
  CV52::TColor32 mColor;  // tint and alpha of the quad
  CV52::TColor32 mSpecular;  // kept, not drawn
  int32_t mAge = 0;       // milliseconds
  int32_t mFrame = 0;     // texture index; chooses its list at creation
  float mScale = 0;       // 1: the texture's size
  CV52::TVec3 mUp;        // x and y orient the quad, their length scales it
  float mExtra1 = 0;      // free per-particle parameter
};

// A field of TParticle by its offset in the record; kWholeParticle for the
// processes that act on the whole particle.
using ParticlePart = std::ptrdiff_t;
constexpr ParticlePart kWholeParticle = -1;

}  // namespace CV35
