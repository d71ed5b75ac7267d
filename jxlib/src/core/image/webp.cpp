// WebP from one whole read through the file layer.
#include <webp/decode.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/image/image.h"

namespace CV52 {
namespace {

// WebP's own limit is 16383 per side; anything bigger than this is not an
// image we ship.
constexpr int64_t kMaxWebpFileBytes = int64_t{64} << 20;

// Closes and deletes a file when it goes out of scope.
class ScopeCloseTFile {
 public:
  // Takes over an open file; the caller must not close it again.
  explicit ScopeCloseTFile(TFile* file) : mFile(file) {}
  ~ScopeCloseTFile() { jx_close(mFile); }
  // A copy would close the same file a second time.
  ScopeCloseTFile(const ScopeCloseTFile&) = delete;
  ScopeCloseTFile& operator=(const ScopeCloseTFile&) = delete;

 private:
  TFile* mFile;
};

}  // namespace

bool EzWebpLoadImage(const char* path, bool padToPowerOfTwo, uint32_t maxTextureSize, TImagePixels& out) {
  out.Reset();
  const char* name = path ? path : "";
  TFile* file = jx_open(name, kFileRead);
  if (!file) {
    jxWriteDbg(str::getFormatted("Unable to open webp image %s", name));
    return false;
  }
  // From here every return closes the file, the failing ones included.
  ScopeCloseTFile closer(file);
  jx_seek(file, 0, kSeekEnd);
  const long size = jx_tell(file);
  // The position at the end of the file is its length. An empty file, a failed tell (negative) and
  // anything above 64 MiB are refused before the buffer is allocated.
  if (size <= 0 || size > kMaxWebpFileBytes) {
    jxWriteDbg(str::getFormatted("Unable to determine size of webp image %s", name));
    return false;
  }
  // The seek to the end moved the position; without going back the read would start there and find
  // nothing.
  jx_seek(file, 0, kSeekStart);
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    jxWriteDbg(str::getFormatted("Unable to read webp image %s - out of memory!", name));
    return false;
  }
  // A short read counts as a failure, so the decoder is not run on a partly filled buffer.
  if (jx_read(file, bytes.data(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
    jxWriteDbg(str::getFormatted("Read error while loading webp image %s", name));
    return false;
  }
  // Reads only the header, so that the size and the alpha flag are known before any pixels are
  // allocated.
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.width < 1 ||
      features.height < 1) {
    jxWriteDbg(str::getFormatted("Bad header for webp image %s", name));
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(features.width);
  const uint32_t height = static_cast<uint32_t>(features.height);
  if (!jxCheckImageSize(name, width, height)) return false;
  const bool alpha = features.has_alpha != 0;

  // One side over the limit is enough: with a limit of 2048, a 3000 x 100 picture goes this way.
  // Padding is not applied here, even when padToPowerOfTwo is set.
  if (width > maxTextureSize || height > maxTextureSize) {
    // Too big for the GPU: the whole picture as words for a main-memory texture.
    if (!out.Allocate(width, height, 4, false)) {
      jxWriteDbg(str::getFormatted("Failed to decode webp image %s - out of memory!", name));
      return false;
    }
    // Blue comes first in memory, so a little-endian 32-bit read gives 0xAARRGGBB. Four bytes a
    // pixel are written even when the picture has no alpha.
    if (!WebPDecodeBGRAInto(bytes.data(), bytes.size(), out.Bytes(), out.ByteSize(),
                            static_cast<int>(out.RowBytes()))) {
      jxWriteDbg(str::getFormatted("Failed to decode contents of webp image %s", name));
      out.Reset();
      return false;
    }
    out.mSlow = true;
  } else {
    const uint32_t storageWidth = padToPowerOfTwo ? jxPowerOfTwoAtLeast(width) : width;
    const uint32_t storageHeight = padToPowerOfTwo ? jxPowerOfTwoAtLeast(height) : height;
    // Allocate zeroes the padding right of and below the picture.
    if (!out.Allocate(storageWidth, storageHeight, alpha ? 4 : 3)) {
      jxWriteDbg(str::getFormatted("Failed to decode webp image %s - out of memory!", name));
      return false;
    }
    // The last row needs only the picture's own pixels, not a whole stride. For 100 x 50 RGB
    // stored as 128 x 64 with 384-byte rows this is 384 * 49 + 300 = 19116 bytes.
    const size_t used = out.RowBytes() * (height - 1) + size_t{width} * out.mBytesPerPixel;
    const int stride = static_cast<int>(out.RowBytes());
    const bool decoded = alpha ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.Bytes(), used, stride) != nullptr
                               : WebPDecodeRGBInto(bytes.data(), bytes.size(), out.Bytes(), used, stride) != nullptr;
    if (!decoded) {
      jxWriteDbg(str::getFormatted("Failed to decode contents of webp image %s", name));
      out.Reset();
      return false;
    }
  }
  // The picture's own size, not the padded one: 100 x 50 stored as 128 x 64 reports 100 and 50.
  out.mWidth = width;
  out.mHeight = height;
  out.mHasAlpha = alpha;
  return true;
}

}  // namespace CV52
