#include "gameplay/unit.h"

#include <cmath>
#include <cstdint>

#include "core/outside_number.h"
#include "shell/handheldplatform.h"

TUnit::operator int32_t() const {
  const double pixels = mUnits * static_cast<double>(CV52::THandheldPlatform::GetDeviceScale()) /
                        static_cast<double>(TUnitGetLogicalUnitScale());
  // std::round goes half away from zero. A length from a level file can be
  // anything a Lua number can: beyond an int it stops at the nearer bound,
  // and NaN is no length at all.
  return CV52::ClampToInt(std::round(pixels), INT32_MIN, INT32_MAX, 0);
}
