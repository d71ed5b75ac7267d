// WebP files come with content and are read through the engine's files.
// The first byte chooses padding and the GPU limit, the rest is the file.
// An accepted picture for the GPU keeps its padding zeroed; one beyond the
// limit comes back unpadded as words for a main-memory texture.
#include <cstddef>
#include <cstdint>

#include "core/file/file.h"
#include "core/image/image.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool pad = data[0] & 1;
  const uint32_t limit = (data[0] & 2) ? 16384 : 8;
  static const uint8_t kEmpty = 0;
  TFile::AddMemoryFile("fuzz.wbp", size > 1 ? data + 1 : &kEmpty, size - 1);
  TImagePixels image;
  if (EzWebpLoadImage("fuzz.wbp", pad, limit, image)) {
    const uint32_t w = image.mWidth, h = image.mHeight;
    if (image.Empty() || w == 0 || h == 0 || image.mStorageWidth < w || image.mStorageHeight < h) __builtin_trap();
    if (image.mSlow) {
      if (image.mBytesPerPixel != 4 || image.mStorageWidth != w || image.mStorageHeight != h ||
          (w <= limit && h <= limit))
        __builtin_trap();
    } else {
      const uint32_t bpp = image.mHasAlpha ? 4 : 3;
      if (image.mBytesPerPixel != bpp || w > limit || h > limit) __builtin_trap();
      if (pad && ((image.mStorageWidth & (image.mStorageWidth - 1)) || (image.mStorageHeight & (image.mStorageHeight - 1))))
        __builtin_trap();
      // The padding right of and below the picture stays zero.
      const uint8_t* bytes = image.Bytes();
      for (uint32_t y = 0; y < image.mStorageHeight; ++y)
        for (size_t x = (y < h ? size_t{w} * bpp : 0); x < image.RowBytes(); ++x)
          if (bytes[y * image.RowBytes() + x] != 0) __builtin_trap();
    }
  } else if (!image.Empty()) {
    __builtin_trap();
  }
  TFile::AddMemoryFile("fuzz.wbp", nullptr, 0);
  return 0;
}
