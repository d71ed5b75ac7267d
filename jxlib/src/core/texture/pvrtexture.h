// A PVR file made into a texture: every level uploaded to GL in the file's
// own storage format, or (a slow texture) its first level kept in main memory
// as TColor32 words.
#pragma once

#include <cstdint>
#include <memory>

#include "core/color.h"
#include "core/str.h"

namespace CV52 {

class TPVRTexture {
 public:
  // Reads `file` (".pvr", ".pvz" or ".pv7"), merges the alpha companion and
  // uploads it with the GL context current; none on failure (logged).
  // PVRTC levels are decoded to 8-bit RGBA where the GL has no PVRTC.
  static std::unique_ptr<TPVRTexture> LoadFromFile(const str& file, const str& alphaFile, bool slow);

  uint32_t mGlTexture = 0;  // 0 for a slow texture
  uint32_t mWidth = 0;      // the picture
  uint32_t mHeight = 0;
  uint32_t mStorageWidth = 0;  // the file's header
  uint32_t mStorageHeight = 0;
  uint32_t mGlFormat = 0;
  uint32_t mGlType = 0;
  bool mAlphaMask = false;
  bool mHasAlpha = false;
  // A slow texture: mStorageWidth x mStorageHeight words, whoever takes them owns them.
  std::unique_ptr<TColor32[]> mData;
};

}  // namespace CV52
