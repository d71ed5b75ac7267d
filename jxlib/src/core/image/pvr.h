// PVR textures: the version 2 container with its optional size trailer,
// plain (".pvr"), zlib or gzip packed (".pvz") or inside a 7z archive
// (".pv7"). Parsing checks every size against the bytes really present; the
// GL upload walks mLevels. PVRTC is decoded in software where the GL has no
// PVRTC support.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image/image.h"
#include "core/image/lzmadecoder.h"
#include "base/str.h"

namespace CV52 {

constexpr size_t kPvrHeaderSize = 52;
constexpr size_t kPvrTrailerSize = 16;
// A PVR file with all its levels, packed or not, is never larger.
constexpr size_t kMaxPvrBytes = size_t{256} << 20;

// GL enumerations of the formats (OpenGL ES 1.1 and its PVRTC extension).
constexpr uint32_t kGLLuminance = 0x1909;
constexpr uint32_t kGLRgb = 0x1907;
constexpr uint32_t kGLRgba = 0x1908;
constexpr uint32_t kGLUnsignedByte = 0x1401;
constexpr uint32_t kGLUnsignedShort4444 = 0x8033;
constexpr uint32_t kGLUnsignedShort5551 = 0x8034;
constexpr uint32_t kGLUnsignedShort565 = 0x8363;
constexpr uint32_t kGLPvrtcRgb4 = 0x8C00;
constexpr uint32_t kGLPvrtcRgb2 = 0x8C01;
constexpr uint32_t kGLPvrtcRgba4 = 0x8C02;
constexpr uint32_t kGLPvrtcRgba2 = 0x8C03;

struct TPvrLevel {
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  size_t mOffset = 0;  // into TPvrImage::mFile
  size_t mSize = 0;
};

// A parsed PVR file.
struct TPvrImage {
  std::vector<uint8_t> mFile;  // the whole ".pvr" file
  uint32_t mWidth = 0;         // picture (trailer, else storage)
  uint32_t mHeight = 0;
  uint32_t mStorageWidth = 0;  // header
  uint32_t mStorageHeight = 0;
  uint32_t mFormatCode = 0;
  uint32_t mGLFormat = 0;
  uint32_t mGLType = 0;  // 0 for PVRTC
  bool mAlphaMask = false;
  bool mHasAlpha = false;
  bool mCompressed = false;
  std::vector<TPvrLevel> mLevels;
  // A slow texture: level 0 as TColor32 words, mStorageWidth x mStorageHeight.
  TImagePixels mSlowPixels;

  const uint8_t* LevelData(size_t level) const { return mFile.data() + mLevels[level].mOffset; }
};

// The bytes of the ".pvr" file behind a ".pvr", ".pvz" or ".pv7" name.
bool GetPvrDataFromFile(const str& file, std::vector<uint8_t>& out);

// Parses the bytes of a ".pvr" file (`name` only for log lines): header,
// trailer, format and every level, each checked against the bytes present.
bool jxParsePvr(const str& name, std::vector<uint8_t> bytes, TPvrImage& out);

// Reads and parses `file`, merges an alpha companion into formats 16 to 18,
// and decides slow: asked for, or the storage exceeds maxTextureSize and
// configuration "autoslow" is enabled (otherwise an oversized file fails). A
// slow image gets mSlowPixels.
bool jxLoadPvrImage(const str& file, const str& alphaFile, bool slow, uint32_t maxTextureSize, TPvrImage& out);

// One level as words (blue, green, red, alpha in memory), any format.
bool jxDecodePvrLevel(const TPvrImage& image, size_t level, TImagePixels& out);
// One level as red, green, blue, alpha bytes, as an 8-bit RGBA upload reads
// them (where GL has no PVRTC).
bool jxDecodePvrLevelRgba(const TPvrImage& image, size_t level, TImagePixels& out);

// PVRTC 1 (2 or 4 bits per pixel, blocks in Morton order) to words. The
// block data holds max(width / (8 or 4), 2) x max(height / 4, 2) blocks of
// 8 bytes; width and height are powers of two.
bool jxDecodePvrtc(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBpp, TColor32* out);

// Bytes of a level of `width` x `height` for a format code; 0 for an
// unknown code.
uint64_t jxPvrLevelBytes(uint32_t code, uint32_t width, uint32_t height);

}  // namespace CV52
