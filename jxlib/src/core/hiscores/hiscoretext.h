// Reading the score store's and the score server's XML attributes: both
// sides read texts and decimal numbers the same way.
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {

inline constexpr char kHiscoresXmlHeader[] = "<?xml version=\"1.0\"?>\n";

// A decimal attribute; 0 when missing or not a number, held to 32 bits.
inline int32_t jxHiscoreInt(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\n') ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > (int64_t{1} << 32)) value = int64_t{1} << 32;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// An attribute's text; empty when missing.
inline str jxHiscoreText(const char* text) { return text ? str(text) : str(); }

}  // namespace CV52
