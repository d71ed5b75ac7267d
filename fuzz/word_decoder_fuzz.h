// One run of a decoder that turns a file into TColor32 words, read through
// the engine's files: a file the loader accepts gives exactly the pixels its
// size says, within the caps, and every opaque pixel was written; anything
// else is refused without reading or writing outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/file/file.h"
#include "core/image/image.h"

namespace jxfuzz {

// `alwaysOpaque`: the format has no alpha, so every pixel must be opaque
// whatever the decoder says of it.
inline int RunWordDecoder(const char* name, bool (*load)(const char*, CV52::TImagePixels&), bool alwaysOpaque,
                          const uint8_t* data, size_t size) {
  using namespace CV52;
  static const uint8_t kEmpty = 0;
  TFile::AddMemoryFile(name, size ? data : &kEmpty, size);
  TImagePixels image;
  if (load(name, image)) {
    const uint64_t pixels = uint64_t{image.mWidth} * image.mHeight;
    if (image.Empty() || pixels == 0 || pixels > kMaxImagePixels || image.mBytesPerPixel != 4 ||
        image.mStorageWidth != image.mWidth || image.ByteSize() != pixels * 4)
      __builtin_trap();
    // Without alpha every pixel is opaque: the decoder wrote each of them.
    if (alwaysOpaque || !image.mHasAlpha)
      for (uint64_t i = 0; i < pixels; ++i)
        if (image.Words()[i].Alpha() != 255) __builtin_trap();
  } else if (!image.Empty()) {
    __builtin_trap();
  }
  TFile::AddMemoryFile(name, nullptr, 0);
  return 0;
}

}  // namespace jxfuzz
