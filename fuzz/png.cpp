// PNG files come with content and downloads and are read through the
// engine's files. A file the loader accepts gives exactly the pixels its
// size says, within the caps; anything else is refused without reading or
// writing outside a buffer.
#include <cstddef>
#include <cstdint>

#include "core/file/file.h"
#include "core/image/image.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  TFile::AddMemoryFile("fuzz.png", size ? data : &kEmpty, size);
  TImagePixels image;
  if (EzPngLoadImage("fuzz.png", image)) {
    const uint64_t pixels = uint64_t{image.mWidth} * image.mHeight;
    if (image.Empty() || pixels == 0 || pixels > kMaxImagePixels || image.mBytesPerPixel != 4 ||
        image.mStorageWidth != image.mWidth || image.ByteSize() != pixels * 4)
      __builtin_trap();
    // Without alpha in the file every pixel is opaque: the decoder wrote
    // each of them.
    if (!image.mHasAlpha)
      for (uint64_t i = 0; i < pixels; ++i)
        if (image.Words()[i].Alpha() != 255) __builtin_trap();
  } else if (!image.Empty()) {
    __builtin_trap();
  }
  TFile::AddMemoryFile("fuzz.png", nullptr, 0);
  return 0;
}
