// The decoders between image files and textures: each reads through the
// engine's file layer, checks every size a file claims before allocating,
// turns library errors into one log line naming the file and a false
// answer, and hands its pixels over in one owner type.
//
// Configuration read: "autoslow" (a PVR too large for the GPU is kept in
// memory instead of refused), "userimagemaxpixels" (kUserImageMaxPixelsKey).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/str.h"

namespace CV52 {

// No decoder accepts an area beyond this; a file that claims more is refused
// before anything is allocated for it. Only the area is capped, not a side:
// whether a picture fits the GPU is the texture's decision (a wide one
// becomes a main-memory texture), and memory depends on the area alone.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;  // 64 Mpixel, 256 MiB as words
// A picture from the user, common, cache or desktop folder (downloads land
// there) is refused above a smaller area: a few bytes of WebP or PNG can
// declare tens of megapixels, and nothing vouches for such a file the way
// the bundle's own pictures are vouched for. The setting holds the area in
// pixels, from 1 up to kMaxImagePixels.
inline constexpr const char* kUserImageMaxPixelsKey = "userimagemaxpixels";
constexpr uint64_t kDefaultUserImageMaxPixels = uint64_t{1} << 24;  // 16 Mpixel
// The decoders keep working rows of up to 8 bytes a pixel (16-bit RGBA) next
// to the picture; a row of a thin picture stays within this.
constexpr uint64_t kMaxImageRowBytes = uint64_t{64} << 20;
// Decompressed ".pvz" files and packed masks never grow beyond this.
constexpr size_t kMaxInflatedBytes = size_t{256} << 20;

// Decoded pixels with unique ownership. Rows run top to bottom without gaps,
// `mStorageWidth` pixels each. With 4 bytes per pixel the buffer is a run of
// TColor32 words (in memory blue, green, red, alpha), except where a
// decoder says otherwise (WebP for the GPU, PVR levels for an RGBA upload:
// red, green, blue (, alpha)).
class TImagePixels {
 public:
  TImagePixels() = default;
  TImagePixels(TImagePixels&&) = default;
  TImagePixels& operator=(TImagePixels&&) = default;

  // Makes a buffer of storageWidth x storageHeight pixels, zeroed unless the
  // caller overwrites every byte (the picture's size and flags stay as they
  // are); false (nothing logged) when the size is beyond the caps or memory
  // runs out.
  bool Allocate(uint32_t storageWidth, uint32_t storageHeight, uint32_t bytesPerPixel, bool zero = true);
  void Reset();
  bool Empty() const { return !mWords; }

  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(mWords.get()); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(mWords.get()); }
  // The words as pixels: TColor32 is exactly one uint32 word.
  TColor32* Words() { return reinterpret_cast<TColor32*>(mWords.get()); }
  const TColor32* Words() const { return reinterpret_cast<const TColor32*>(mWords.get()); }
  size_t ByteSize() const { return mByteSize; }
  size_t RowBytes() const { return size_t{mStorageWidth} * mBytesPerPixel; }

  // The picture's size and its storage (larger when padded).
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint32_t mStorageWidth = 0;
  uint32_t mStorageHeight = 0;
  uint32_t mBytesPerPixel = 0;
  bool mHasAlpha = false;
  // The picture exceeds the GPU's texture limit: it was decoded unpadded as
  // TColor32 words for a main-memory (slow) texture.
  bool mSlow = false;

 private:
  // Plain words, so that a buffer the decoder overwrites whole is not
  // cleared first.
  std::unique_ptr<uint32_t[]> mWords;
  size_t mByteSize = 0;
};

// True when width x height fits the caps (both at least 1); otherwise logs
// "Image %s has an unusable size (%u x %u)" and answers false.
// A picture from a writable folder (TFile::IsFromWritableFolder) beyond the
// setting's area is refused as well, with "Image %s from a writable folder
// has %u x %u pixels, more than the %u that "userimagemaxpixels" allows".
bool jxCheckImageSize(const char* path, uint64_t width, uint64_t height);
// Only the check for pictures from writable folders, for a format whose
// own size limits differ (PVR textures the GPU takes as they are).
bool jxCheckImageOrigin(const char* path, uint64_t width, uint64_t height);
// The setting's area, or the default (with one line naming the key, once a
// value) when it is not a count from 1 to kMaxImagePixels.
uint64_t jxUserImageMaxPixels();

// The smallest power of two, at least 2, not below v.
uint32_t jxPowerOfTwoAtLeast(uint32_t v);

// Every whole file read through the file layer, refused (with a log line)
// beyond maxBytes.
bool jxReadWholeFile(const str& path, size_t maxBytes, std::vector<uint8_t>& out, const char* what);

// ---------------------------------------------------------------------------
// Loaders: TColor32 words, alpha 255 where the file has none.

bool EzJpegLoadImage(const char* path, TImagePixels& out);
// quality 0..1 (the library's quality is quality x 100, truncated). Pixels
// are TColor32 words, rows bytesPerRow apart.
bool EzJpegSaveImage(const char* path, float quality, int width, int height, int bytesPerRow,
                     const unsigned char* pixels);

// mHasAlpha: the file carries alpha (an alpha channel or a transparency chunk).
bool EzPngLoadImage(const char* path, TImagePixels& out);
// The older interfaces' paletted read: the palette of a paletted picture
// (with entries replaced from a palette file) and, when asked, the picture
// as one palette index a byte.
struct SPngPaletteRead {
  // In: colours that replace the picture palette's entries from the first
  // on; entries beyond the picture's own palette are not used.
  const TColor32* mReplacement = nullptr;
  size_t mReplacementCount = 0;
  // In: a paletted picture comes back as indices (1 byte a pixel, mHasAlpha
  // = mHasTransparency); any other picture as words, as above.
  bool mKeepIndices = false;
  // Out, for a paletted picture: its colours with the alpha of its
  // transparency entries (255 where it has none), zero beyond its size.
  bool mHasPalette = false;
  bool mHasTransparency = false;  // some transparency entry is below 255
  uint32_t mPaletteSize = 0;
  TColor32 mPalette[256];
};
bool EzPngLoadPalettedImage(const char* path, TImagePixels& out, SPngPaletteRead* palette);
// quality is not used; always 8-bit RGBA.
bool EzPngSaveImage(const char* path, float quality, int width, int height, int bytesPerRow,
                    const unsigned char* pixels);

// mHasAlpha: the image has an opacity component.
bool EzJp2LoadImage(const char* path, TImagePixels& out);

// For the GPU (width and height both within maxTextureSize): 4 bytes red,
// green, blue, alpha with alpha, else 3 bytes red, green, blue, padded to
// powers of two (at least 2) when asked, the padding zeroed. Beyond the
// limit the result is marked slow and holds the unpadded picture as
// TColor32 words instead, ready for a main-memory texture.
bool EzWebpLoadImage(const char* path, bool padToPowerOfTwo, uint32_t maxTextureSize, TImagePixels& out);

// ---------------------------------------------------------------------------
// Masks and decompression.

// Inflates a zlib or gzip stream (detected from its header). Fails on
// corrupt or truncated data and when the output would exceed maxOutput; it
// logs nothing itself, the caller names the file, `why` says what failed.
bool DecompressZip(const uint8_t* source, size_t size, size_t maxOutput, std::vector<uint8_t>& out,
                   str* why = nullptr);

// Packed alpha mask (".mask.pal"): writes its alpha levels into the alpha of
// each of the width x height words.
bool EzPalMergeImage(const str& path, TColor32* pixels, uint32_t width, uint32_t height);

// PNG mask (".mask.png") of the same size: its red becomes each word's alpha.
bool EzPngMergeMask(const str& path, TColor32* pixels, uint32_t width, uint32_t height);

}  // namespace CV52
