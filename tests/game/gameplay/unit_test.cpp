// Design units become device pixels one length at a time, rounded half away
// from zero, at the device scale, and within what an int holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/services.h"
#include "gameplay/unit.h"
#include "gameplay_fixture.h"

namespace {

using gameplaytest::TScaleScope;

TEST(Unit, ConvertsEachLengthOnItsOwnAtTheDeviceScale) {
  CV52::TEngineServices::Reset();
  const struct {
    float scale;
    double units;
    int pixels;
  } cases[] = {
      {1.0f, 100, 100}, {2.0f, 100, 200}, {1.0f, 0.5, 1},  {1.0f, -0.5, -1}, {1.0f, 0.49, 0},
      {1.0f, 0.6, 1},   {2.0f, 0.3, 1},   {2.0f, -0.25, -1}, {1.0f, 2.5, 3},  {1.0f, -2.5, -3},
      // A length no int holds stops at the nearer bound; NaN is no length.
      {2.0f, 1e30, INT32_MAX}, {2.0f, -1e30, INT32_MIN}, {1.0f, HUGE_VAL, INT32_MAX}, {1.0f, -HUGE_VAL, INT32_MIN},
      {1.0f, NAN, 0}, {2.0f, 1073741824.0, INT32_MAX}, {1.0f, -2147483648.0, INT32_MIN},
  };
  for (const auto& c : cases) {
    TScaleScope scales(c.scale, 1.0f);
    EXPECT_EQ(static_cast<int>(TUnit(c.units)), c.pixels) << c.units << " at scale " << c.scale;
  }
  TScaleScope scales(1.0f, 1.0f);
  // Each length is converted before the sum.
  EXPECT_EQ(TUnit(0.3) + TUnit(0.3), 0);
  EXPECT_EQ(static_cast<int>(TUnit(0.6)), 1);
  EXPECT_FLOAT_EQ(TUnitGetLogicalUnitScale(), 1.0f);
  CV52::TEngineServices::Reset();
}

}  // namespace
