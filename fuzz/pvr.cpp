// PVR files come with content and downloads. The parser must refuse what
// does not hold together, every level it accepts must lie inside the file,
// and decoding any accepted level must stay inside its buffers.
#include <cstddef>
#include <cstdint>

#include "core/file/file.h"
#include "core/image/pvr.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  TFile::AddMemoryFile("fuzz.pvr", size ? data : &kEmpty, size);
  TFile::AddMemoryFile("alpha.pvr", size ? data : &kEmpty, size);
  for (bool slow : {false, true}) {
    TPvrImage image;
    if (!jxLoadPvrImage("fuzz.pvr", (size & 1) ? "alpha.pvr" : "", slow, 256, image)) continue;
    if (image.mLevels.empty() || image.mWidth > image.mStorageWidth || image.mHeight > image.mStorageHeight)
      __builtin_trap();
    for (const TPvrLevel& level : image.mLevels)
      if (level.mOffset < kPvrHeaderSize || level.mOffset + level.mSize > image.mFile.size()) __builtin_trap();
    if (slow && image.mSlowPixels.Empty()) __builtin_trap();
    // Decode the small levels; big ones only cost time.
    for (size_t i = 0; i < image.mLevels.size(); ++i) {
      if (uint64_t{image.mLevels[i].mWidth} * image.mLevels[i].mHeight > (1u << 16)) continue;
      TImagePixels pixels;
      if (jxDecodePvrLevel(image, i, pixels) && pixels.mWidth != image.mLevels[i].mWidth) __builtin_trap();
    }
  }
  TFile::AddMemoryFile("fuzz.pvr", nullptr, 0);
  TFile::AddMemoryFile("alpha.pvr", nullptr, 0);
  return 0;
}
