// Paletted pictures and RIFF palettes come with content: the first two bytes
// give the palette file's length (little-endian, held to what is there),
// then the palette file, then the picture; the third bit of the first byte
// says whether indices are kept. A picture the loader accepts gives exactly
// the bytes its size says; anything else is refused without reading or
// writing outside a buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "compat/cv35/png_load.h"
#include "core/file/file.h"
#include "core/image/image.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t riffSize = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
  const bool keepIndices = (data[0] & 0x4) == 0;
  data += 2;
  size -= 2;
  if (riffSize > size) riffSize = size;
  static const uint8_t kEmpty = 0;

  std::vector<TColor32> entries;
  if (CV35::ReadRiffPalette(data, riffSize, entries, nullptr) && (entries.size() > 256 || riffSize < 24))
    __builtin_trap();

  TFile::AddMemoryFile("fuzz.pal", riffSize ? data : &kEmpty, riffSize);
  TFile::AddMemoryFile("fuzz.png", size > riffSize ? data + riffSize : &kEmpty, size - riffSize);
  TImagePixels pixels;
  int32_t width = 0, height = 0;
  bool alpha = false;
  std::unique_ptr<TColor32[]> palette;
  if (CV35::PngLoadImage("fuzz.png", pixels, width, height, alpha, "fuzz.pal", &palette, keepIndices)) {
    const uint64_t count = uint64_t(uint32_t(width)) * uint32_t(height);
    const uint32_t bytes = keepIndices && palette ? 1 : 4;
    if (pixels.Empty() || count == 0 || count > kMaxImagePixels || pixels.mBytesPerPixel != bytes ||
        pixels.ByteSize() != count * bytes)
      __builtin_trap();
    // Every byte was written by the decoder (the buffer is not cleared).
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < count * bytes; ++i) sum = sum + pixels.Bytes()[i];
    if (palette) (void)palette[255];
  } else if (!pixels.Empty() || palette) {
    __builtin_trap();
  }
  TFile::AddMemoryFile("fuzz.png", nullptr, 0);
  TFile::AddMemoryFile("fuzz.pal", nullptr, 0);
  return 0;
}
