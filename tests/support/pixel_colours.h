// Colours the tests draw and expect. Pixels as the GL tests read them back
// (GlTest::Pixel, the window fixture's reads): 0xRRGGBBAA.
#pragma once

#include <cstdint>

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

}  // namespace jxtest
