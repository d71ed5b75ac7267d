// A PVR file made into a texture on its own: every level uploaded to GL in
// the file's own storage format, or (a slow texture) its first level kept in
// main memory as TColor32 words. The reading and uploading are the GL
// storage's (TGLESTextureData::PvrLoadImage, which surface textures use
// directly); this holds the storage it made.
#pragma once

#include <cstdint>
#include <memory>

#include "base/str.h"

namespace CV52 {

class TGLESTextureData;

class TPVRTexture {
 public:
  TPVRTexture();
  ~TPVRTexture();
  TPVRTexture(const TPVRTexture&) = delete;
  TPVRTexture& operator=(const TPVRTexture&) = delete;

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
  bool mHasAlpha = false;
  // The storage: its GL texture, or a slow texture's words.
  std::unique_ptr<TGLESTextureData> mStorage;
};

}  // namespace CV52
