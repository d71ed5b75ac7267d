/*
 * Holds the steps the image decoders share: the pixel buffer, the size and origin checks,
 * whole-file reading, inflating, and two ways to lay a mask over a decoded picture. A caller that
 * checks a claimed size through jxCheckImageSize also gets the origin check with its configurable
 * cap; Allocate repeats only the fixed area cap. Both mask functions write only the alpha of
 * pixels the caller already owns, and change none of them when they fail. The packed mask goes
 * through DecompressZip, the PNG one through EzPngLoadImage.
 */
#include "core/image/image.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/logonce.h"

namespace CV52 {

// The old buffer goes first, so a failure leaves the object empty with zero storage sizes, though
// mWidth, mHeight and the flags keep their values.
bool TImagePixels::Allocate(uint32_t storageWidth, uint32_t storageHeight, uint32_t bytesPerPixel, bool zero) {
  mWords.reset();
  mByteSize = 0;
  mStorageWidth = mStorageHeight = mBytesPerPixel = 0;
  const uint64_t pixels = uint64_t{storageWidth} * storageHeight;
  if (storageWidth == 0 || storageHeight == 0 || bytesPerPixel == 0 || bytesPerPixel > 4 ||
      pixels > kMaxImagePixels)
    return false;
  const uint64_t bytes = pixels * bytesPerPixel;
  // Rounded up to whole words: 3 x 3 pixels of 3 bytes are 27 bytes and take 7 words, while
  // mByteSize stays 27.
  const uint64_t words = (bytes + 3) / 4;
  mWords.reset(zero ? new (std::nothrow) uint32_t[words]() : new (std::nothrow) uint32_t[words]);
  if (!mWords) return false;
  mByteSize = static_cast<size_t>(bytes);
  mStorageWidth = storageWidth;
  mStorageHeight = storageHeight;
  mBytesPerPixel = bytesPerPixel;
  return true;
}

void TImagePixels::Reset() {
  mWords.reset();
  mByteSize = 0;
  mWidth = mHeight = mStorageWidth = mStorageHeight = mBytesPerPixel = 0;
  mHasAlpha = false;
  mSlow = false;
}

// The row cap limits the width to 8388608 pixels (64 MiB at 8 bytes each), even where the area
// would fit.
bool jxCheckImageSize(const char* path, uint64_t width, uint64_t height) {
  // Each side is below 2^32, so the product cannot wrap.
  if (width == 0 || height == 0 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu || width * height > kMaxImagePixels ||
      width * 8 > kMaxImageRowBytes) {
    jxWriteDbg(str::getFormatted("Image %s has an unusable size (%u x %u)", jxLogExcerpt(str(path ? path : "")),
                                 width, height));
    return false;
  }
  return jxCheckImageOrigin(path, width, height);
}

uint64_t jxUserImageMaxPixels() {
  const str text = TConfig::Get(kUserImageMaxPixelsKey);
  if (text.empty()) return kDefaultUserImageMaxPixels;
  const std::string digits = text.get_utf8();
  uint64_t value = 0;
  // Ten digits are far below what 64 bits hold, so value cannot overflow; signs, spaces and longer
  // texts make the setting invalid.
  bool valid = !digits.empty() && digits.size() <= 10;
  for (const char c : digits) {
    if (c < '0' || c > '9') valid = false;
    if (valid) value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!valid || value < 1 || value > kMaxImagePixels) {
    jxWriteDbgOnce(str("image-setting:") + text,
                   str::getFormatted("Images: setting \"%s\" = \"%s\" is not a pixel count from 1 to %u; %u is used",
                                     kUserImageMaxPixelsKey, jxLogExcerpt(text), kMaxImagePixels,
                                     kDefaultUserImageMaxPixels));
    return kDefaultUserImageMaxPixels;
  }
  return value;
}

bool jxCheckImageOrigin(const char* path, uint64_t width, uint64_t height) {
  // Only an area beyond the smaller cap asks where the file came from.
  const uint64_t cap = jxUserImageMaxPixels();
  if (width * height <= cap || !path || !TFile::IsFromWritableFolder(str(path))) return true;
  jxWriteDbg(str::getFormatted("Image %s from a writable folder has %u x %u pixels, more than the %u that \"%s\" "
                               "allows",
                               jxLogExcerpt(str(path)), width, height, cap, kUserImageMaxPixelsKey));
  return false;
}

// Gives 2 for 0, 8 for 5 and 64 for 64. Without the 2^31 bound, a larger v would shift p to 0 and
// the loop would never end.
uint32_t jxPowerOfTwoAtLeast(uint32_t v) {
  uint32_t p = 2;
  while (p < v && p < (1u << 31)) p <<= 1;
  return p;
}

// An empty file is a success with an empty out; after a failure out is empty too. A read shorter
// than the reported size counts as an error.
bool jxReadWholeFile(const str& path, size_t maxBytes, std::vector<uint8_t>& out, const char* what) {
  out.clear();
  TFile file;
  if (!file.Open(path, kFileRead)) {
    jxWriteDbg(str::getFormatted("Unable to open %s %s", what, path));
    return false;
  }
  const int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes) {
    jxWriteDbg(str::getFormatted("Unable to read %s %s: size %d is out of range", what, path, size));
    return false;
  }
  out.resize(static_cast<size_t>(size));
  if (size > 0 && file.Read(out.data(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
    jxWriteDbg(str::getFormatted("Read error while loading %s %s", what, path));
    out.clear();
    return false;
  }
  return true;
}

// Output grows by doubling up to one byte beyond maxOutput. That extra byte tells a stream of
// exactly maxOutput bytes, which is accepted, from a longer one. On failure out is empty.
bool DecompressZip(const uint8_t* source, size_t size, size_t maxOutput, std::vector<uint8_t>& out, str* why) {
  out.clear();
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  // 15 + 32: a zlib or a gzip header, whichever the stream has.
  if (inflateInit2(&zs, 47) != Z_OK) {
    if (why) *why = "inflate set-up failed";
    return false;
  }
  zs.next_in = const_cast<Bytef*>(source);
  size_t consumed = 0;
  int rc = Z_OK;
  out.resize(std::min<size_t>(std::max<size_t>(size * 4, 8192), maxOutput + 1));
  for (;;) {
    if (zs.avail_in == 0 && consumed < size) {
      // zlib counts available bytes in an unsigned int, so input and room are handed over in
      // pieces of at most 1 GiB.
      const size_t chunk = std::min<size_t>(size - consumed, 1u << 30);
      zs.next_in = const_cast<Bytef*>(source + consumed);
      zs.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    if (zs.total_out >= out.size()) {
      if (out.size() > maxOutput) break;
      out.resize(std::min<size_t>(out.size() * 2, maxOutput + 1));
    }
    const size_t room = std::min<size_t>(out.size() - zs.total_out, 1u << 30);
    zs.next_out = out.data() + zs.total_out;
    zs.avail_out = static_cast<uInt>(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR by itself means only that inflate could make no progress; with input left, the
    // loop goes round to grow the output.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && consumed >= size) break;  // input ran out
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
  }
  const size_t total = zs.total_out;
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || total > maxOutput) {
    int code = rc;
    str reason;
    // Tested before rc, since a stream that ends exactly on the extra byte reports Z_STREAM_END
    // and is still too long.
    if (total > maxOutput) {
      code = Z_BUF_ERROR;
      reason = str::getFormatted("output exceeds %u bytes", maxOutput);
      jxWriteDbg(str::getFormatted("Decompressed data exceeds %u bytes", maxOutput));
    } else if (rc == Z_OK || rc == Z_BUF_ERROR || rc == Z_NEED_DICT) {
      code = Z_DATA_ERROR;
      reason = "stream ends early";
      jxWriteDbg(str("Z_DATA_ERROR"));
    } else {
      reason = str::getFormatted("Uncompress error %d", rc);
      jxWriteDbg(str::getFormatted("ZLIB Error %d", rc));
    }
    jxWriteDbg(str::getFormatted("ERROR: Uncompress error %d", code));
    if (why) *why = reason;
    out.clear();
    return false;
  }
  out.resize(total);
  return true;
}

bool EzPalMergeImage(const str& path, TColor32* pixels, uint32_t width, uint32_t height) {
  // Bits per pixel byte, then rows of packed values, each row byte-aligned.
  const uint64_t rowBytes1 = (uint64_t{width} + 7) / 8;
  const uint64_t rowBytes4 = (uint64_t{width} + 1) / 2;
  // The 4-bit form is the larger one, so its size bounds both. A width of 10 takes 5 bytes a row
  // at 4 bits and 2 at 1 bit.
  if (!pixels || width == 0 || height == 0 || 1 + rowBytes4 * height > kMaxInflatedBytes) {
    jxWriteDbg(str::getFormatted("ERROR: Unusable size %u x %u for pal file %s", width, height, path));
    return false;
  }
  std::vector<uint8_t> packed;
  {
    TFile file;
    if (!file.Open(path, kFileRead)) {
      jxWriteDbg(str::getFormatted("Unable to open pal file %s", path));
      return false;
    }
    const int64_t size = file.Size();
    if (size <= 0 || size > static_cast<int64_t>(kMaxInflatedBytes)) {
      jxWriteDbg(str::getFormatted("ERROR: File error reading from pal file %s", path));
      return false;
    }
    packed.resize(static_cast<size_t>(size));
    if (file.Read(packed.data(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
      jxWriteDbg(str::getFormatted("ERROR: File error reading from pal file %s", path));
      return false;
    }
  }
  std::vector<uint8_t> data;
  // A mask never holds much more than its 4-bit form; a stream that inflates
  // far beyond it is not ours (a little trailing slack is tolerated).
  if (!DecompressZip(packed.data(), packed.size(), static_cast<size_t>(1 + rowBytes4 * height + 4096), data)) {
    jxWriteDbg(str::getFormatted("Unable to unzip pal file: %s", path));
    return false;
  }
  const int bits = data.empty() ? 0 : data[0];
  if (bits != 1 && bits != 4) {
    jxWriteDbg(str::getFormatted("ERROR: Invalid bits-per-pixel count '%d' in pal file %s.  Must be '1' or '4'.", bits,
                                 path));
    return false;
  }
  const uint64_t rowBytes = bits == 1 ? rowBytes1 : rowBytes4;
  // Extra bytes after the last row are ignored; too few would send the loop below past the end of
  // data.
  if (data.size() < 1 + rowBytes * height) {
    jxWriteDbg(str::getFormatted("ERROR: pal file %s holds %u bytes, %u x %u needs %u", path, data.size() - 1, width,
                                 height, rowBytes * height));
    return false;
  }
  const uint32_t levels = 1u << bits;
  uint8_t table[16];
  // Spreads the levels over 0 to 255, rounded to nearest: at 4 bits each step is 17, so 8 becomes
  // 136; at 1 bit the levels are 0 and 255.
  for (uint32_t i = 0; i < levels; ++i) table[i] = static_cast<uint8_t>((i * 255 + (levels - 1) / 2) / (levels - 1));
  const uint8_t* src = data.data() + 1;
  for (uint32_t y = 0; y < height; ++y, src += rowBytes) {
    TColor32* row = pixels + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t bit = x * bits;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4 and shifts
      // byte 0 by 0; at 1 bit, x = 10 shifts byte 1 by 5.
      const uint32_t value = (src[bit / 8] >> (8 - bits - bit % 8)) & (levels - 1);
      row[x].SetAlpha(table[value]);
    }
  }
  return true;
}

bool EzPngMergeMask(const str& path, TColor32* pixels, uint32_t width, uint32_t height) {
  TImagePixels mask;
  if (!EzPngLoadImage(path.get_utf8(), mask)) return false;
  if (mask.mWidth != width || mask.mHeight != height) {
    jxWriteDbg(str::getFormatted("Mask %s is %u x %u, its image %u x %u", path, mask.mWidth, mask.mHeight, width,
                                 height));
    return false;
  }
  const TColor32* src = mask.Words();
  for (size_t i = 0, n = size_t{width} * height; i < n; ++i) pixels[i].SetAlpha(src[i].Red());
  return true;
}

}  // namespace CV52
