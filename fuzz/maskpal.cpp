// Packed alpha masks (".mask.pal"): the first two bytes choose the picture's
// size, the rest is the file. Whatever it holds, the merge writes only the
// alpha of the given pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file/file.h"
#include "core/image/image.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t width = 1 + data[0] % 64, height = 1 + data[1] % 64;
  static const uint8_t kEmpty = 0;
  TFile::AddMemoryFile("fuzz.mask.pal", size > 2 ? data + 2 : &kEmpty, size - 2);
  std::vector<TColor32> pixels(size_t{width} * height, TColor32(1, 2, 3, 4));
  EzPalMergeImage("fuzz.mask.pal", pixels.data(), width, height);
  for (const TColor32& p : pixels)
    if ((p.mColor & 0xFFFFFF) != 0x010203) __builtin_trap();
  TFile::AddMemoryFile("fuzz.mask.pal", nullptr, 0);
  return 0;
}
