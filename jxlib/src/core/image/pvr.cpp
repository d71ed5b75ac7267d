/*
 * Turns a texture name into a parsed TPvrImage and its levels into plain pixels.
 * GetPvrDataFromFile picks the unpacking by file ending, jxParsePvr checks the header and lists
 * the levels, and jxLoadPvrImage runs both before it merges a companion's alpha and decodes a slow
 * texture. The file bytes are moved into the image, and levels refer to them by offset. The
 * decoders rely on that list and on the format code, so an image has to come through jxParsePvr
 * before they are used. Failed loads hand back an empty image.
 */
#include "core/image/pvr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/byteorder.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"

namespace CV52 {
namespace {

// The first test excludes 0, which the bit test alone would accept. For 12, 12 & 11 = 8, so it is
// refused; for 16, 16 & 15 = 0.
inline bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }
// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
// and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
inline uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t Expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The comparison is case-sensitive. The length test comes first because the subtraction would wrap
// for a name shorter than the tail.
bool NameEndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The file through the file layer, whole; without `log` the caller reports
// the failure.
bool ReadTextureFile(const str& file, std::vector<uint8_t>& out, bool log = true) {
  out.clear();
  TFile f;
  if (!f.Open(file, kFileRead)) {
    if (log) jxWriteDbg(str::getFormatted("Failed to open texture %s", file));
    return false;
  }
  const int64_t size = f.Size();
  // The limit is tested before the buffer is sized, and the sign before the cast, which would turn
  // a negative size into a huge one.
  if (size < 0 || static_cast<uint64_t>(size) > kMaxPvrBytes) {
    if (log) jxWriteDbg(str::getFormatted("Texture %s is too large (%d bytes)", file, size));
    return false;
  }
  out.resize(static_cast<size_t>(size));
  // An empty file counts as read and gives no bytes; jxParsePvr then refuses it as too short.
  if (size > 0 && f.Read(out.data(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
    if (log) jxWriteDbg(str::getFormatted("Read error on texture %s", file));
    out.clear();
    return false;
  }
  return true;
}

// Links a PVR format code to its GL upload parameters. mAlpha tells only what the pixel layout
// itself offers; for compressed formats jxParsePvr decides by the header's alpha mask.
struct TFormat {
  uint32_t mCode, mGLFormat, mGLType;
  bool mAlpha, mCompressed;
};

// The table is static, so the returned pointer stays valid. Null means an unsupported format.
const TFormat* FindFormat(uint32_t code) {
  static const TFormat kFormats[] = {
      {7, kGLLuminance, kGLUnsignedByte, false, false},  {22, kGLLuminance, kGLUnsignedByte, false, false},
      {16, kGLRgba, kGLUnsignedShort4444, true, false}, {17, kGLRgba, kGLUnsignedShort5551, true, false},
      {18, kGLRgba, kGLUnsignedByte, true, false},      {19, kGLRgb, kGLUnsignedShort565, false, false},
      {24, kGLPvrtcRgb2, 0, false, true},               {25, kGLPvrtcRgb4, 0, false, true},
  };
  for (const TFormat& f : kFormats)
    if (f.mCode == code) return &f;
  return nullptr;
}

// Alpha of level 0 from the red of a companion of the same size.
bool MergeAlpha(const str& file, const str& alphaFile, TPvrImage& image) {
  std::vector<uint8_t> bytes;
  TPvrImage alpha;
  if (!GetPvrDataFromFile(alphaFile, bytes)) return false;
  if (!jxParsePvr(alphaFile, std::move(bytes), alpha)) return false;
  // Storage sizes are compared, not the picture sizes from the trailers, because the loop below
  // pairs the stored pixels one to one.
  if (alpha.mStorageWidth != image.mStorageWidth || alpha.mStorageHeight != image.mStorageHeight) {
    jxWriteDbg(str::getFormatted("Alpha texture %s is %u x %u, its colour texture %s %u x %u", alphaFile,
                                 alpha.mStorageWidth, alpha.mStorageHeight, file, image.mStorageWidth,
                                 image.mStorageHeight));
    return false;
  }
  const uint32_t sc = alpha.mFormatCode;
  if (sc != 16 && sc != 17 && sc != 18 && sc != 19) {
    jxWriteDbg(str::getFormatted("Alpha texture %s has format %u, not 16, 17, 18 or 19", alphaFile, sc));
    return false;
  }
  const uint32_t srcBytes = sc == 18 ? 4 : 2;
  const uint32_t dstBytes = image.mFormatCode == 18 ? 4 : 2;
  // The largest red value of the companion's format: 4 bits for 16, 8 bits for 18, and 5 bits for
  // 17 and 19.
  const uint32_t srcMax = sc == 16 ? 15 : (sc == 18 ? 255 : 31);
  // The smallest of three counts, so the loop stays within the sizes of both levels.
  const uint64_t count =
      std::min<uint64_t>({uint64_t{image.mStorageWidth} * image.mStorageHeight, alpha.mLevels[0].mSize / srcBytes,
                          image.mLevels[0].mSize / dstBytes});
  const uint8_t* src = alpha.LevelData(0);
  uint8_t* dst = image.mFile.data() + image.mLevels[0].mOffset;
  for (uint64_t i = 0; i < count; ++i, src += srcBytes, dst += dstBytes) {
    uint32_t red;
    if (sc == 16)
      red = ReadLe16(src) >> 12;
    else if (sc == 18)
      red = src[0];
    else
      red = ReadLe16(src) >> 11;
    // The integer division is a threshold: only the maximum red gives 1. In format 16, red 15
    // gives 15 / 15 = 1, while 14 gives 0, so the merged alpha is either full or zero, with no
    // steps between.
    const bool full = red / srcMax != 0;
    switch (image.mFormatCode) {
      // Pixels are little-endian, so byte 0 holds blue in its high half and alpha in its low half:
      // 0x5A becomes 0x5F or 0x50.
      case 16: dst[0] = static_cast<uint8_t>((dst[0] & 0xF0) | (full ? 0x0F : 0)); break;
      // Alpha is the lowest bit; the other seven bits of this byte belong to green and blue and
      // are kept.
      case 17: dst[0] = static_cast<uint8_t>((dst[0] & 0xFE) | (full ? 1 : 0)); break;
      // Stands for format 18, the one other code that jxLoadPvrImage lets through to the merge.
      default: dst[3] = full ? 255 : 0; break;
    }
  }
  return true;
}

}  // namespace

uint64_t jxPvrLevelBytes(uint32_t code, uint32_t width, uint32_t height) {
  const uint64_t w = width, h = height;
  switch (code) {
    case 7:
    case 22: return w * h;
    case 16:
    case 17:
    case 19: return w * h * 2;
    case 18: return w * h * 4;
    // A block of 8 bytes covers 8 x 4 pixels here and 4 x 4 in format 25, with at least 2 blocks
    // each way. A 16 x 16 level takes 2 * 4 * 8 = 64 bytes; a 4 x 4 level still takes 2 * 2 * 8 =
    // 32.
    case 24: return std::max<uint64_t>(w / 8, 2) * std::max<uint64_t>(h / 4, 2) * 8;
    case 25: return std::max<uint64_t>(w / 4, 2) * std::max<uint64_t>(h / 4, 2) * 8;
    default: return 0;
  }
}

bool GetPvrDataFromFile(const str& file, std::vector<uint8_t>& out) {
  out.clear();
  const std::string name = file.get_utf8();
  if (NameEndsWith(name, ".pv7")) {
    // The entry is expected under the archive's own base name: "ui/button.pv7" leads to
    // "button.pvr". Both kinds of slash end the folder part.
    size_t slash = name.find_last_of("/\\");
    std::string entry = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = entry.rfind('.');
    if (dot != std::string::npos) entry.resize(dot);
    entry += ".pvr";
    // Read through the file layer, so an archive packed inside another or
    // added in memory serves as well as a loose file.
    std::vector<uint8_t> archive;
    // Reading is asked not to log, so a missing file and a bad archive both give the one line
    // below.
    if (!ReadTextureFile(file, archive, false) ||
        !TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), archive.size(), entry.c_str(), out)) {
      jxWriteDbg(str::getFormatted("Failed to read pv7 texture '%s'", file));
      return false;
    }
    return true;
  }
  if (NameEndsWith(name, ".pvz")) {
    std::vector<uint8_t> packed;
    if (!ReadTextureFile(file, packed)) return false;
    // The size limit is passed along because a small packed file can expand to far more than its
    // own length.
    if (!DecompressZip(packed.data(), packed.size(), kMaxPvrBytes, out)) {
      jxWriteDbg(str::getFormatted("Unable to read pvr file: %s", file));
      return false;
    }
    return true;
  }
  // Any other ending is taken as a plain PVR file; jxParsePvr then judges the contents.
  return ReadTextureFile(file, out);
}

bool jxParsePvr(const str& name, std::vector<uint8_t> bytes, TPvrImage& result) {
  // The result is cleared at once and filled only at the end, from a local image, so a refusal
  // halfway never shows a partly parsed texture.
  result = TPvrImage();
  TPvrImage out;
  const size_t size = bytes.size();
  if (size < kPvrHeaderSize) {
    jxWriteDbg(str::getFormatted("PVR file %s is too short (%u bytes)", name, size));
    return false;
  }
  const uint8_t* h = bytes.data();
  if (std::memcmp(h + 44, "PVR!", 4) != 0) {
    jxWriteDbg(str::getFormatted("File %s is not a PVR file", name));
    return false;
  }
  // The header stores height before width. Only the low byte of the word at offset 16 is the
  // format code; its upper bits are dropped.
  const uint32_t height = ReadLe32(h + 4), width = ReadLe32(h + 8), code = ReadLe32(h + 16) & 0xFF,
                 dataSize = ReadLe32(h + 20);
  // No side is capped: every level is checked against the bytes present
  // (at most kMaxPvrBytes), and decoding to words against the pixel cap.
  if (width == 0 || height == 0) {
    jxWriteDbg(str::getFormatted("PVR file %s has an unusable size %u x %u", name, width, height));
    return false;
  }
  // The subtraction cannot wrap, since the header length was checked above. Bytes beyond the
  // claimed data are accepted, which leaves room for the size trailer.
  if (dataSize == 0 || uint64_t{dataSize} > size - kPvrHeaderSize) {
    jxWriteDbg(str::getFormatted("PVR file %s claims %u bytes of data, holds %u", name, dataSize,
                                 size - kPvrHeaderSize));
    return false;
  }
  const TFormat* format = FindFormat(code);
  if (!format) {
    jxWriteDbg(str::getFormatted("PVR file %s has unsupported format %u", name, code));
    return false;
  }
  if (format->mCompressed && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) {
    jxWriteDbg(str::getFormatted("PVRTC file %s is %u x %u, not powers of two", name, width, height));
    return false;
  }
  out.mStorageWidth = out.mWidth = width;
  out.mStorageHeight = out.mHeight = height;
  // The last 16 bytes are a trailer only if they carry the tag; otherwise the picture fills the
  // storage. A 500 x 300 picture can thus sit in 512 x 512 storage, but a trailer larger than the
  // storage fails the file.
  if (size >= kPvrHeaderSize + kPvrTrailerSize) {
    const uint8_t* t = h + size - kPvrTrailerSize;
    if (std::memcmp(t + 4, "CV_PVR_SIZE", 11) == 0) {
      const uint32_t tw = ReadLe16(t), th = ReadLe16(t + 2);
      if (tw == 0 || th == 0 || tw > width || th > height) {
        jxWriteDbg(str::getFormatted("PVR file %s: size trailer %u x %u does not fit %u x %u", name, tw, th, width,
                                     height));
        return false;
      }
      out.mWidth = tw;
      out.mHeight = th;
    }
  }
  out.mFormatCode = code;
  out.mCompressed = format->mCompressed;
  out.mAlphaMask = ReadLe32(h + 40) != 0;
  out.mGLType = format->mGLType;
  out.mGLFormat = format->mGLFormat;
  out.mHasAlpha = format->mAlpha;
  // The PVRTC code is the same with and without alpha, so the mask word selects the GL format. For
  // uncompressed formats the mask is recorded but does not change mHasAlpha.
  if (format->mCompressed && out.mAlphaMask) {
    out.mGLFormat = code == 24 ? kGLPvrtcRgba2 : kGLPvrtcRgba4;
    out.mHasAlpha = true;
  }
  uint64_t used = 0;
  uint32_t w = width, hh = height;
  // The number of levels follows from the data size, not from a header count. For format 18 at 4 x
  // 4 the levels take 64, 16 and 4 bytes: 84 bytes give three levels, 64 give one, and 70 fail
  // because the second is cut short.
  while (used < dataSize) {
    const uint64_t levelBytes = jxPvrLevelBytes(code, w, hh);
    if (used + levelBytes > dataSize) {
      jxWriteDbg(str::getFormatted("PVR file %s: level %u needs %u bytes, %u remain", name, out.mLevels.size(),
                                   levelBytes, dataSize - used));
      return false;
    }
    // Offsets count from the start of the file, so level 0 lies at 52. Unlike pointers, they stay
    // right when the image is copied.
    out.mLevels.push_back({w, hh, static_cast<size_t>(kPvrHeaderSize + used), static_cast<size_t>(levelBytes)});
    used += levelBytes;
    // Without this stop, surplus data would be cut into ever more levels of 1 x 1, as the halving
    // below never goes under 1.
    if (w == 1 && hh == 1) break;  // anything after the last level is not image data
    // Each side stops at 1 by itself, as long textures need: 8 x 2 goes on to 4 x 1, 2 x 1 and 1 x
    // 1.
    w = std::max<uint32_t>(w / 2, 1);
    hh = std::max<uint32_t>(hh / 2, 1);
  }
  out.mFile = std::move(bytes);
  result = std::move(out);
  return true;
}

bool jxLoadPvrImage(const str& file, const str& alphaFile, bool slow, uint32_t maxTextureSize, TPvrImage& out) {
  std::vector<uint8_t> bytes;
  if (!GetPvrDataFromFile(file, bytes)) return false;
  if (!jxParsePvr(file, std::move(bytes), out)) return false;
  if (!jxCheckImageOrigin(file.get_utf8(), out.mStorageWidth, out.mStorageHeight)) {
    out = TPvrImage();
    return false;
  }
  if (out.mStorageWidth > maxTextureSize || out.mStorageHeight > maxTextureSize) {
    // The configuration is asked only for an oversized texture that was not already requested as
    // slow.
    if (!slow && TConfig::IsEnabled("autoslow")) slow = true;
    if (!slow) {
      jxWriteDbg(str::getFormatted(
          "Textures (%s) larger than TTexture::GetMaxTextureSize() (%d) must be declared as 'slow'", file,
          maxTextureSize));
      out = TPvrImage();
      return false;
    }
  }
  const uint32_t code = out.mFormatCode;
  // The merge changes the file bytes in place and must precede the slow decode, which would
  // otherwise copy the old alpha. For other formats the companion is ignored and not even opened.
  if (alphaFile.bytes() > 0 && (code == 16 || code == 17 || code == 18) && !MergeAlpha(file, alphaFile, out)) {
    out = TPvrImage();
    return false;
  }
  if (slow && !jxDecodePvrLevel(out, 0, out.mSlowPixels)) {
    out = TPvrImage();
    return false;
  }
  return true;
}

bool jxDecodePvrLevel(const TPvrImage& image, size_t level, TImagePixels& out) {
  out.Reset();
  // A level the file does not hold fails without a log line.
  if (level >= image.mLevels.size()) return false;
  const TPvrLevel& l = image.mLevels[level];
  if (!out.Allocate(l.mWidth, l.mHeight, 4, false)) {
    jxWriteDbg(str::getFormatted("PVR level %u of %u x %u: %s", level, l.mWidth, l.mHeight,
                                 uint64_t{l.mWidth} * l.mHeight > kMaxImagePixels ? "too many pixels to decode"
                                                                                  : "out of memory"));
    return false;
  }
  out.mWidth = l.mWidth;
  out.mHeight = l.mHeight;
  out.mHasAlpha = image.mHasAlpha;
  const uint8_t* src = image.LevelData(level);
  TColor32* dst = out.Words();
  const size_t count = size_t{l.mWidth} * l.mHeight;
  switch (image.mFormatCode) {
    case 7:
    case 22:
      for (size_t i = 0; i < count; ++i) dst[i] = TColor32(src[i], src[i], src[i], 255);
      return true;
    case 16:
      for (size_t i = 0; i < count; ++i) {
        const uint32_t p = ReadLe16(src + 2 * i);
        // Multiplying by 17 spreads 4 bits over the full range: 15 * 17 = 255 and 8 * 17 = 136.
        // Red is in the top four bits, alpha in the lowest.
        dst[i] = TColor32(((p >> 12) & 15) * 17, ((p >> 8) & 15) * 17, ((p >> 4) & 15) * 17, (p & 15) * 17);
      }
      return true;
    case 17:
      for (size_t i = 0; i < count; ++i) {
        const uint32_t p = ReadLe16(src + 2 * i);
        // Five bits each for red, green and blue from the top, then one for alpha: 0xF801 gives
        // red 255, green 0, blue 0, alpha 255.
        dst[i] = TColor32(Expand5(p >> 11), Expand5((p >> 6) & 31), Expand5((p >> 1) & 31), (p & 1) ? 255 : 0);
      }
      return true;
    case 18:
      for (size_t i = 0; i < count; ++i) dst[i] = TColor32(src[4 * i], src[4 * i + 1], src[4 * i + 2], src[4 * i + 3]);
      return true;
    case 19:
      for (size_t i = 0; i < count; ++i) {
        const uint32_t p = ReadLe16(src + 2 * i);
        // Green has six bits and needs its own expansion: 63 gives 252 | 3 = 255.
        dst[i] = TColor32(Expand5(p >> 11), Expand6((p >> 5) & 63), Expand5(p & 31), 255);
      }
      return true;
    case 24:
    case 25:
      if (jxDecodePvrtc(src, l.mSize, l.mWidth, l.mHeight, image.mFormatCode == 24, dst)) return true;
      // A failed PVRTC decode leaves the switch to share the log line and the reset with unknown
      // formats.
      break;
    default: break;
  }
  jxWriteDbg(str::getFormatted("PVR level %u of format %u could not be decoded", level, image.mFormatCode));
  out.Reset();
  return false;
}

bool jxDecodePvrLevelRgba(const TPvrImage& image, size_t level, TImagePixels& out) {
  if (!jxDecodePvrLevel(image, level, out)) return false;
  // Words keep blue, green, red, alpha in memory: red and blue change places.
  uint8_t* bytes = out.Bytes();
  // Swaps in place, so the buffer no longer holds valid TColor32 words afterwards: 10, 20, 30, 40
  // becomes 30, 20, 10, 40.
  for (size_t i = 0, n = size_t{out.mWidth} * out.mHeight; i < n; ++i, bytes += 4) std::swap(bytes[0], bytes[2]);
  return true;
}

}  // namespace CV52
