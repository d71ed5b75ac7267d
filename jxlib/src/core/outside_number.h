// Numbers that come from outside the engine (style tables, script arguments,
// content files) and become integers. Converting a double that does not fit
// to an integer is undefined behaviour, and NaN or an infinity reach us as
// easily as 1e30 does, so every such conversion goes through here.
#pragma once

#include <cstdint>

namespace CV52 {

// v truncated towards zero and held within [lo, hi]; NaN gives nanValue
// (which callers pick inside the range). Infinities take the nearer bound.
constexpr int32_t ClampToInt(double v, int32_t lo, int32_t hi, int32_t nanValue = 0) {
  if (!(v == v)) return nanValue;
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int32_t>(v);
}

// v held within [lo, hi], for a number that stays fractional; NaN gives
// nanValue. Infinities take the nearer bound. Whether v was changed is
// `ClampNumber(v, ...) != v`, which also holds for NaN.
constexpr double ClampNumber(double v, double lo, double hi, double nanValue) {
  if (!(v == v)) return nanValue;
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// Style coordinates and sizes are kept within 2^24 either way, so that the
// sums and differences a layout forms of a few of them stay inside an int;
// no screen needs more.
inline constexpr int32_t kStyleNumberLimit = 16777216;

constexpr int32_t StyleNumberToInt(double v) {
  return ClampToInt(v, -kStyleNumberLimit, kStyleNumberLimit);
}

}  // namespace CV52
