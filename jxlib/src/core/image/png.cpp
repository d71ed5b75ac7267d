// PNG through libpng, reading and writing through the file layer. libpng
// reports errors by longjmp: every object that must be destroyed lives in
// the caller's frame (TPngRead/TPngWrite), so the jump skips no destructor.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/image/image.h"

namespace CV52 {
namespace {

// The one context a read shares: EzPngLoadPalettedImage fills it, and libpng hands it back both as
// the error pointer and as the I/O pointer. It must stay in place until the read struct is
// destroyed, because libpng keeps its raw address.
struct TPngRead {
  const char* mPath = "";
  TFile* mFile = nullptr;
  png_structp mPng = nullptr;
  png_infop mInfo = nullptr;
  TImagePixels* mOut = nullptr;
  SPngPaletteRead* mPalette = nullptr;  // the paletted read's side, or null
  // Row pointers into the pixels of mOut; this vector owns the pointer table but not the pixels.
  std::vector<png_bytep> mRows;
  // A fixed array, so recording an error needs no allocation. An empty text means that no error
  // was recorded.
  char mError[200] = "";
  bool mLogged = false;  // the failure has its line already
};

// libpng requires that an error handler does not return, so this one ends in a jump to the setjmp
// in ReadPng. The message is copied first, since it may lie in a stack frame that the jump
// discards; snprintf cuts it to 199 characters and a terminator.
void png_cexcept_error(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<TPngRead*>(png_get_error_ptr(png));
  std::snprintf(ctx->mError, sizeof ctx->mError, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

// Warnings are dropped and reading goes on; only errors end a load.
void png_warning_ignored(png_structp, png_const_charp) {}

void png_read_data(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<TPngRead*>(png_get_io_ptr(png));
  // libpng expects exactly `length` bytes, so a short read, as at the end of a truncated file,
  // becomes an error and does not leave part of the buffer unfilled.
  if (jx_read(ctx->mFile, data, length) != length) png_error(png, "Read Error");
}

// The paletted read's side, after the header: replaces the picture's
// palette entries (within its own palette only) and reports the palette
// with the transparency entries' alpha. Answers whether the picture is read
// as indices. Runs inside the jump target.
bool ReadPalette(TPngRead& c, int colorType, bool trns) {
  SPngPaletteRead* out = c.mPalette;
  if (!out || colorType != PNG_COLOR_TYPE_PALETTE) return false;
  png_colorp plte = nullptr;
  int count = 0;
  if (!png_get_PLTE(c.mPng, c.mInfo, &plte, &count) || !plte || count <= 0) return false;
  // The cap keeps the copy below within the 256 entries on the stack.
  count = count > 256 ? 256 : count;
  // png_set_PLTE frees the palette it replaces: work on a copy.
  png_color entries[256];
  std::memcpy(entries, plte, sizeof(png_color) * static_cast<size_t>(count));
  if (out->mReplacement && out->mReplacementCount > 0) {
    // The shorter of the two palettes decides: 256 replacement colours for a 16-colour picture
    // change 16 entries, and 4 replacements leave entries 4 to 15 as they were.
    const size_t n = out->mReplacementCount < static_cast<size_t>(count) ? out->mReplacementCount
                                                                         : static_cast<size_t>(count);
    for (size_t i = 0; i < n; ++i) {
      entries[i].red = out->mReplacement[i].Red();
      entries[i].green = out->mReplacement[i].Green();
      entries[i].blue = out->mReplacement[i].Blue();
    }
    // Handing the changed colours back to libpng matters when the indices are not kept: the later
    // expansion to RGB then uses the replacements.
    png_set_PLTE(c.mPng, c.mInfo, entries, count);
  }
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  if (trns) png_get_tRNS(c.mPng, c.mInfo, &alpha, &alphaCount, nullptr);
  if (!alpha || alphaCount < 0) alphaCount = 0;
  for (TColor32& entry : out->mPalette) entry = TColor32();
  out->mHasTransparency = false;
  for (int i = 0; i < count; ++i) {
    // A tRNS table may be shorter than the palette, and the entries after its end are opaque. With
    // 16 colours and 3 alpha values, entries 3 to 15 get 255.
    const uint8_t a = i < alphaCount ? alpha[i] : 255;
    if (a != 255) out->mHasTransparency = true;
    out->mPalette[i] = TColor32(entries[i].red, entries[i].green, entries[i].blue, a);
  }
  out->mHasPalette = true;
  out->mPaletteSize = static_cast<uint32_t>(count);
  // The palette has been reported by now, but the caller wants colours, so ReadPng continues with
  // its normal conversion.
  if (!out->mKeepIndices) return false;
  // This overrides the value ReadPng set from the mere presence of tRNS: a table holding nothing
  // but 255 counts as no alpha here. It therefore has to run after that assignment.
  c.mOut->mHasAlpha = out->mHasTransparency;
  return true;
}

// One palette index a byte, depths below 8 unpacked. Runs inside the jump
// target.
bool ReadIndices(TPngRead& c, png_uint_32 width, png_uint_32 height, int depth) {
  // Packing must be requested before png_read_update_info, which fixes the row layout that the
  // next check measures. At depth 4, a row of 5 pixels then takes 5 bytes instead of 3.
  if (depth < 8) png_set_packing(c.mPng);
  png_read_update_info(c.mPng, c.mInfo);
  // The row pointers are spaced `width` bytes apart, so a longer row would run into the next one.
  // png_error does not return; it jumps back to ReadPng.
  if (png_get_rowbytes(c.mPng, c.mInfo) != size_t{width}) png_error(c.mPng, "unexpected row layout");
  if (!c.mOut->Allocate(width, height, 1, false)) png_error(c.mPng, "Visual PNG: out of memory");
  c.mOut->mWidth = width;
  c.mOut->mHeight = height;
  c.mRows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) c.mRows[y] = c.mOut->Bytes() + size_t{y} * width;
  png_read_image(c.mPng, c.mRows.data());
  // Reads the chunks after the image data as well, so an error there still fails the load.
  png_read_end(c.mPng, nullptr);
  return true;
}

// Runs inside the jump target; keeps no objects with destructors.
bool ReadPng(TPngRead& c) {
  // The jump lands here for errors raised in ReadPalette and ReadIndices too, which is possible
  // because this frame stays active while they run. No local variable is read after the jump; the
  // message travels in the context.
  if (setjmp(png_jmpbuf(c.mPng))) return false;
  png_set_read_fn(c.mPng, &c, png_read_data);
  // No side is refused here: the area check below decides, with its own
  // line (a side can never exceed the area).
  png_set_user_limits(c.mPng, static_cast<png_uint_32>(kMaxImagePixels), static_cast<png_uint_32>(kMaxImagePixels));
  // Limits the memory a single chunk may ask for to 8 MiB (8 << 20 = 8388608 bytes).
  png_set_chunk_malloc_max(c.mPng, 8u << 20);
  // The caller has already consumed the 8 signature bytes, so libpng must start at the first
  // chunk.
  png_set_sig_bytes(c.mPng, 8);
  png_read_info(c.mPng, c.mInfo);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(c.mPng, c.mInfo, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!jxCheckImageSize(c.mPath, width, height)) {
    // This exit takes no jump and leaves mError empty; the flag keeps the caller from adding a
    // second, meaningless line.
    c.mLogged = true;
    return false;
  }
  const bool trns = png_get_valid(c.mPng, c.mInfo, PNG_INFO_tRNS) != 0;
  c.mOut->mHasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  const bool indices = ReadPalette(c, colorType, trns);

  if (depth == 16) png_set_strip_16(c.mPng);
  // Indices leave before the colour steps below, which would turn them into colours.
  if (indices) return ReadIndices(c, width, height, depth);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(c.mPng);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(c.mPng);
  if (trns) png_set_tRNS_to_alpha(c.mPng);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(c.mPng);
  // Adds an opaque fourth byte to rows without alpha. Together with the expansions above, this
  // brings grey, paletted and RGB pictures to the same four bytes a pixel.
  png_set_filler(c.mPng, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(c.mPng);
  double gamma = 0;
  // Applies only when the file states a gamma. A stored 0.45455 gives 2.2 * 0.45455, about 1, so
  // such samples stay practically unchanged.
  if (png_get_gAMA(c.mPng, c.mInfo, &gamma)) png_set_gamma(c.mPng, 2.2, gamma);
  png_read_update_info(c.mPng, c.mInfo);
  // Confirms that the transformations really gave four bytes a pixel before memory is laid out on
  // that assumption.
  if (png_get_rowbytes(c.mPng, c.mInfo) != size_t{width} * 4) png_error(c.mPng, "unexpected row layout");

  if (!c.mOut->Allocate(width, height, 4, false)) png_error(c.mPng, "Visual PNG: out of memory");
  c.mOut->mWidth = width;
  c.mOut->mHeight = height;
  c.mRows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) c.mRows[y] = c.mOut->Bytes() + size_t{y} * width * 4;
  png_read_image(c.mPng, c.mRows.data());
  png_read_end(c.mPng, nullptr);
  return true;
}

struct TPngWrite {
  TFile* mFile = nullptr;
  png_structp mPng = nullptr;
  png_infop mInfo = nullptr;
  std::vector<png_bytep> mRows;
  char mError[200] = "";
};

void png_write_error(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<TPngWrite*>(png_get_error_ptr(png));
  std::snprintf(ctx->mError, sizeof ctx->mError, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

void png_write_data(png_structp png, png_bytep data, png_size_t length) {
  auto* ctx = static_cast<TPngWrite*>(png_get_io_ptr(png));
  if (jx_write(ctx->mFile, data, length) != length) png_error(png, "Write Error");
}

void png_flush(png_structp) {}

// Writes 8-bit RGBA without interlacing, whatever the alpha values are. EzPngSaveImage has already
// checked the sizes and the row stride.
bool WritePng(TPngWrite& c, int width, int height, int bytesPerRow, const unsigned char* pixels) {
  if (setjmp(png_jmpbuf(c.mPng))) return false;
  png_set_write_fn(c.mPng, &c, png_write_data, png_flush);
  png_set_IHDR(c.mPng, c.mInfo, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(c.mPng, c.mInfo);
  // The pixels arrive as blue, green, red, alpha, while PNG stores red first. libpng swaps them in
  // its own row buffer, so the caller's pixels stay as they are.
  png_set_bgr(c.mPng);
  c.mRows.resize(height);
  // The offset is computed in ptrdiff_t because an int product can overflow: row 20000 at 120000
  // bytes a row starts at 2400000000, above 2147483647.
  for (int y = 0; y < height; ++y)
    c.mRows[y] = const_cast<png_bytep>(pixels) + static_cast<ptrdiff_t>(y) * bytesPerRow;
  png_write_image(c.mPng, c.mRows.data());
  png_write_end(c.mPng, nullptr);
  return true;
}

}  // namespace

bool EzPngLoadImage(const char* path, TImagePixels& out) { return EzPngLoadPalettedImage(path, out, nullptr); }

bool EzPngLoadPalettedImage(const char* path, TImagePixels& out, SPngPaletteRead* palette) {
  // Clearing the results first means that the early exits below cannot leave a previous picture
  // behind.
  out.Reset();
  if (palette) {
    palette->mHasPalette = palette->mHasTransparency = false;
    palette->mPaletteSize = 0;
  }
  TPngRead c;
  c.mPath = path ? path : "";
  c.mOut = &out;
  c.mPalette = palette;
  c.mFile = jx_open(c.mPath, kFileRead);
  if (!c.mFile) {
    jxWriteDbg(str::getFormatted("Unable to open png image %s", c.mPath));
    return false;
  }
  png_byte signature[8];
  // These 8 bytes are gone from the stream afterwards, which is why ReadPng calls
  // png_set_sig_bytes.
  if (jx_read(c.mFile, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    jx_close(c.mFile);
    jxWriteDbg(str::getFormatted("Unable to load png image %s: not a PNG file", c.mPath));
    return false;
  }
  c.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, png_cexcept_error, png_warning_ignored);
  if (c.mPng) c.mInfo = png_create_info_struct(c.mPng);
  // A failed creation never reaches the error handler, so the message has to be set here.
  if (!c.mPng || !c.mInfo) std::snprintf(c.mError, sizeof c.mError, "%s", "Visual PNG: out of memory");
  const bool ok = c.mPng && c.mInfo && ReadPng(c);
  // Clears both pointers: nothing below may read them.
  png_destroy_read_struct(c.mPng ? &c.mPng : nullptr, c.mInfo ? &c.mInfo : nullptr, nullptr);
  jx_close(c.mFile);
  if (!ok) {
    if (!c.mLogged)
      jxWriteDbg(str::getFormatted("Unable to load png image %s: %s", c.mPath, c.mError[0] ? c.mError : "error"));
    // A jump can come after some rows were decoded; the partial picture is dropped.
    out.Reset();
  }
  return ok;
}

bool EzPngSaveImage(const char* path, float, int width, int height, int bytesPerRow, const unsigned char* pixels) {
  const char* name = path ? path : "";
  // The stride may exceed four bytes a pixel, which allows padded rows, but a negative stride for
  // bottom-up pictures is refused.
  if (!pixels || width <= 0 || height <= 0 || bytesPerRow < width * 4 ||
      !jxCheckImageSize(name, static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return false;
  TPngWrite c;
  c.mFile = jx_open(name, kFileWrite);
  if (!c.mFile) {
    jxWriteDbg(str::getFormatted("Unable to create png image %s", name));
    return false;
  }
  c.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, png_write_error, nullptr);
  if (c.mPng) c.mInfo = png_create_info_struct(c.mPng);
  const bool ok = c.mPng && c.mInfo && WritePng(c, width, height, bytesPerRow, pixels);
  png_destroy_write_struct(c.mPng ? &c.mPng : nullptr, c.mInfo ? &c.mInfo : nullptr);
  jx_close(c.mFile);
  if (!ok) jxWriteDbg(str::getFormatted("Unable to save png image %s: %s", name, c.mError));
  return ok;
}

}  // namespace CV52
