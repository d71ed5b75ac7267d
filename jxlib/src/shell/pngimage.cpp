/*
 * Reads and writes whole PNG files through libpng's simplified API, with RGBA at 8 bits a channel
 * in memory. Both directions check the dimensions before pixel data is handled, and each failure
 * is logged and returned as false.
 */
#include "shell/pngimage.h"

#include <png.h>

#include <cstring>

#include "base/debug.h"

namespace CV52 {

bool jxReadPng(const str& path, TRgbaImage* image) {
  if (!image) return false;
  png_image png;
  // libpng requires the struct to be zeroed and its version set before the first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.get_utf8())) {
    jxWriteDbg(str::getFormatted("PNG %s cannot be read: %s", path, png.message));
    return false;
  }
  // The header alone has been read here, so an oversized image is refused before its buffer is
  // allocated; at the limit that is 8192 * 8192 * 4 = 268435456 bytes.
  if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(kMaxPngSide) ||
      png.height > static_cast<png_uint_32>(kMaxPngSide)) {
    jxWriteDbg(str::getFormatted("PNG %s is %u x %u pixels; at most %d on a side are read", path, png.width,
                                 png.height, kMaxPngSide));
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    jxWriteDbg(str::getFormatted("PNG %s cannot be decoded: %s", path, png.message));
    png_image_free(&png);
    return false;
  }
  // The caller's image is filled in after decoding has succeeded, so a failure leaves it
  // unchanged.
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgba = std::move(pixels);
  return true;
}

bool jxWritePng(const str& path, int width, int height, const uint8_t* rgba) {
  if (!rgba || width <= 0 || height <= 0) {
    jxWriteDbg(str::getFormatted("PNG %s: nothing to write (%d x %d)", path, width, height));
    return false;
  }
  if (width > kMaxPngWriteSide || height > kMaxPngWriteSide) {
    jxWriteDbg(str::getFormatted("PNG %s: %d x %d pixels is larger than %d a side", path, width, height,
                                 kMaxPngWriteSide));
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGBA;
  // A row stride of 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
  if (!png_image_write_to_file(&png, path.get_utf8(), 0, rgba, 0, nullptr)) {
    jxWriteDbg(str::getFormatted("PNG %s cannot be written: %s", path, png.message));
    return false;
  }
  return true;
}

}  // namespace CV52
