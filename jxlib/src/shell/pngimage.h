// PNG files for the shell: the launch image is decoded from one, and
// screenshots are written as one.
#pragma once

#include <cstdint>
#include <vector>

#include "base/str.h"

namespace CV52 {

struct TRgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down, 4 bytes a pixel
};

// Images larger than this on either side are refused before decoding.
inline constexpr int kMaxPngSide = 8192;
// Screenshots are as large as the GL's surface, which no GL makes larger
// than this on a side.
inline constexpr int kMaxPngWriteSide = 65536;

// Decodes a PNG file to RGBA; false, with one log line naming the file, when
// it cannot be read, is not a PNG, or is too large.
bool jxReadPng(const str& path, TRgbaImage* image);
// Writes RGBA rows (top-down) as a PNG file of 1 to kMaxPngWriteSide pixels
// a side; false with a log line naming the file and the reason.
bool jxWritePng(const str& path, int width, int height, const uint8_t* rgba);

}  // namespace CV52
