// Colours the tests draw and expect. Pixels as the GL tests read them back
// (GlTest::Pixel, the window fixture's reads): 0xRRGGBBAA.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace jxtest {

constexpr uint32_t kBlack = 0x000000FF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kYellow = 0xFFFF00FF;
constexpr uint32_t kCyan = 0x00FFFFFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Texels as the engine's 32-bit colour packs them: 0xAARRGGBB.
constexpr uint32_t kArgbRed = 0xFFFF0000;
constexpr uint32_t kArgbGreen = 0xFF00FF00;
constexpr uint32_t kArgbBlue = 0xFF0000FF;
constexpr uint32_t kArgbWhite = 0xFFFFFFFF;

// How far apart two read-back pixels' colours lie: the sum of their red,
// green and blue differences (alpha apart).
inline int RgbDistance(const uint8_t* a, const uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

}  // namespace jxtest
