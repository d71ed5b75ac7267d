// Float and packed colours: tints and vertex colours as TColor, pixels as
// TColor32 words.
#pragma once

#include <cstdint>

namespace CV52 {

struct TColor32;

// Float channels, 0 to 1 each.
struct TColor {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 0.0f;

  constexpr TColor() = default;
  constexpr TColor(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

  // Each channel becomes its byte / 255.
  void Init(const TColor32& c);
};

// One 32-bit word: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7. On
// our little-endian targets the bytes in memory are blue, green, red, alpha,
// which is the pixel layout image loaders and textures exchange; arrays of
// these are handed to them as plain uint32 words.
struct TColor32 {
  uint32_t mColor = 0;

  constexpr TColor32() = default;
  constexpr TColor32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : mColor(static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
               static_cast<uint32_t>(green) << 8 | blue) {}
  // The packed value unchanged.
  constexpr TColor32(uint32_t packed) : mColor(packed) {}
  // Each channel x 255, truncated. A channel outside 0..1 is clamped first
  // (NaN counts as 0), so over-bright tints saturate instead of wrapping.
  explicit TColor32(const TColor& c);

  constexpr uint8_t Alpha() const { return static_cast<uint8_t>(mColor >> 24); }
  constexpr uint8_t Red() const { return static_cast<uint8_t>(mColor >> 16); }
  constexpr uint8_t Green() const { return static_cast<uint8_t>(mColor >> 8); }
  constexpr uint8_t Blue() const { return static_cast<uint8_t>(mColor); }

  void SetAlpha(uint8_t v) { mColor = (mColor & 0x00FFFFFFu) | static_cast<uint32_t>(v) << 24; }
  void SetRed(uint8_t v) { mColor = (mColor & 0xFF00FFFFu) | static_cast<uint32_t>(v) << 16; }
  void SetGreen(uint8_t v) { mColor = (mColor & 0xFFFF00FFu) | static_cast<uint32_t>(v) << 8; }
  void SetBlue(uint8_t v) { mColor = (mColor & 0xFFFFFF00u) | v; }
};

static_assert(sizeof(TColor32) == 4, "pixel buffers are arrays of 32-bit words");
static_assert(sizeof(TColor) == 16);

}  // namespace CV52
