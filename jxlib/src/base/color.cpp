#include "base/color.h"

namespace CV52 {

namespace {

// A float outside the integer range converts with undefined behaviour, so the
// channel is brought into 0..1 first; NaN fails both tests and becomes 0.
uint32_t ChannelByte(float f) {
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 255;
  return static_cast<uint32_t>(f * 255.0f);
}

}  // namespace

TColor32::TColor32(const TColor& c)
    : mColor(ChannelByte(c.alpha) << 24 | ChannelByte(c.red) << 16 | ChannelByte(c.green) << 8 |
             ChannelByte(c.blue)) {}

void TColor::Init(const TColor32& c) {
  red = c.Red() / 255.0f;
  green = c.Green() / 255.0f;
  blue = c.Blue() / 255.0f;
  alpha = c.Alpha() / 255.0f;
}

}  // namespace CV52
