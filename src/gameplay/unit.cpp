#include "gameplay/unit.h"

#include <cmath>

#include "shell/handheldplatform.h"

TUnit::operator int32_t() const {
  const double pixels = mUnits * static_cast<double>(CV52::THandheldPlatform::GetDeviceScale()) /
                        static_cast<double>(TUnitGetLogicalUnitScale());
  // std::round goes half away from zero.
  return static_cast<int32_t>(std::round(pixels));
}
