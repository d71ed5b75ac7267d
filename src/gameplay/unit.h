// A length in design units. Converting one to int gives device pixels: the
// units times the device scale over the logical unit scale, rounded half
// away from zero. Layout code converts each length on its own before adding
// it to others, so TUnit(0.3) + TUnit(0.3) is 0 where TUnit(0.6) is 1 (the
// sum is of two ints: TUnit has no arithmetic of its own). A length beyond
// what an int holds converts to the nearer bound, NaN to 0.
//
// It sits with the sprite classes because the play of a level and the
// screens above it lay themselves out with it, and the game's application
// below them does not.
//
// Main thread only. Configuration read: none (the device scale comes from
// the display).
#pragma once

#include <cstdint>

// TUnitGetLogicalUnitScale, the design units per logical unit.
#include "mobile/utilities/unitscale.h"

class TUnit {
 public:
  explicit TUnit(double units) : mUnits(units) {}
  operator int32_t() const;  // NOLINT: the conversion is the point of the class
  double GetUnits() const { return mUnits; }

 private:
  double mUnits;
};
