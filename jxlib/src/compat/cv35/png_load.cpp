/*
 * Reads the optional palette file first and the picture second. LoadRiffPalette fetches the file,
 * ReadRiffPalette checks and unpacks it, and PngLoadImage hands the colours to the decoder through
 * SPngPaletteRead, which also brings the picture's palette back. A palette file that fails costs
 * only the replacement colours, while a picture that fails ends the load with false.
 */
#include "compat/cv35/png_load.h"

#include <cstring>

#include "core/byteorder.h"
#include "base/debug.h"
#include "core/file/file.h"

namespace CV35 {

using namespace CV52;

namespace {

// "RIFF", size, form id, chunk id, chunk size, version and count.
constexpr size_t kRiffHeaderBytes = 24;

}  // namespace

bool ReadRiffPalette(const uint8_t* data, size_t size, std::vector<TColor32>& out, str* why) {
  out.clear();
  auto fail = [why](const char* reason) {
    if (why) *why = str(reason);
    return false;
  };
  if (!data || size < 4 || std::memcmp(data, "RIFF", 4) != 0) return fail("not a RIFF file");
  if (size < kRiffHeaderBytes) return fail("the header is cut short");
  // The chunk size follows four 4-byte fields, hence offset 16.
  const uint32_t chunk = CV52::ReadLe32(data + 16);
  // Without this test the subtraction below would wrap to a huge entry count.
  if (chunk < 8) return fail("the palette chunk is smaller than its header");
  const size_t entries = (size_t{chunk} - 8) / 4;
  // Dividing the bytes present avoids any overflow, and the header check above keeps the
  // subtraction from wrapping. A chunk size of 1032 means 256 entries, which need a file of at
  // least 1048 bytes.
  if (entries > (size - kRiffHeaderBytes) / 4) return fail("the palette claims more entries than the file holds");
  // The largest palette a picture has.
  const size_t kept = entries < 256 ? entries : 256;
  out.reserve(kept);
  for (size_t i = 0; i < kept; ++i) {
    const uint8_t* e = data + kRiffHeaderBytes + i * 4;
    // The fourth byte of an entry holds flags, not alpha, so every colour is made opaque.
    out.emplace_back(e[0], e[1], e[2], static_cast<uint8_t>(255));
  }
  return true;
}

bool LoadRiffPalette(const str& path, std::vector<TColor32>& out) {
  out.clear();
  if (!TFile::Exists(path)) {
    jxWriteDbg(str::getFormatted("Palette %s not found; the picture's own palette is used", jxLogExcerpt(path)));
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!jxReadWholeFile(path, kMaxRiffPaletteBytes, bytes, "palette")) return false;
  str why;
  if (!ReadRiffPalette(bytes.data(), bytes.size(), out, &why)) {
    jxWriteDbg(str::getFormatted("Palette %s is not used: %s", jxLogExcerpt(path), why));
    return false;
  }
  return true;
}

bool PngLoadImage(const char* fileName, TImagePixels& pixels, int32_t& width, int32_t& height, bool& hasAlpha,
                  const char* paletteFileName, std::unique_ptr<TColor32[]>* palette, bool keepIndices) {
  pixels.Reset();
  if (palette) palette->reset();
  std::vector<TColor32> replacement;
  // The result is ignored on purpose: after a failure the vector is empty, and the picture keeps
  // its own colours.
  if (paletteFileName && paletteFileName[0]) LoadRiffPalette(str(paletteFileName), replacement);

  SPngPaletteRead read;
  // Points into the local vector, which must stay unchanged until the decoder returns.
  read.mReplacement = replacement.data();
  read.mReplacementCount = replacement.size();
  read.mKeepIndices = keepIndices;
  // On failure width, height and hasAlpha keep the caller's values.
  if (!CV52::EzPngLoadPalettedImage(fileName, pixels, &read)) return false;
  width = static_cast<int32_t>(pixels.mWidth);
  height = static_cast<int32_t>(pixels.mHeight);
  hasAlpha = pixels.mHasAlpha;
  if (palette && read.mHasPalette) {
    palette->reset(new (std::nothrow) TColor32[256]);
    if (!*palette) {
      jxWriteDbg(str::getFormatted("Unable to load png image %s: Visual PNG: out of memory",
                                   jxLogExcerpt(str(fileName))));
      // The picture is already decoded here; it is dropped so that false never comes with pixels.
      pixels.Reset();
      return false;
    }
    // Copies the whole array, so mPalette must not outgrow the 256 colours allocated above.
    std::memcpy(palette->get(), read.mPalette, sizeof read.mPalette);
  }
  return true;
}

bool EzPngLoadImage(const str& fileName, TImagePixels& pixels, int32_t& width, int32_t& height, bool& hasAlpha,
                    const str& paletteFileName, std::unique_ptr<TColor32[]>* palette, bool keepIndices) {
  return PngLoadImage(fileName.get_utf8(), pixels, width, height, hasAlpha, paletteFileName.get_utf8(), palette,
                      keepIndices);
}

}  // namespace CV35
