// The older interface's PNG loader: a picture decoded through the engine's
// libpng glue (same file layer, size caps and error handling), keeping a
// paletted picture's indices and palette when asked, with the palette's
// colours optionally replaced from a RIFF palette file.
//
// Configuration read: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "core/image/image.h"
#include "base/str.h"

namespace CV35 {

// A RIFF palette file is never larger than this; a larger one is refused.
constexpr size_t kMaxRiffPaletteBytes = size_t{1} << 20;

// Reads the colours of a RIFF palette held in memory ("RIFF", a size, the
// form and chunk ids, the chunk size S, version and count, then (S - 8) / 4
// entries of red, green, blue, flags). The entry count is checked against
// the bytes really there. Answers false, with the reason in `*why`, for data
// that is no RIFF palette or is cut short.
bool ReadRiffPalette(const uint8_t* data, size_t size, std::vector<CV52::TColor32>& out, CV52::str* why);

// Reads the RIFF palette file `path` through the file layer; false with one
// log line naming the file when it is missing, too large or damaged.
bool LoadRiffPalette(const CV52::str& path, std::vector<CV52::TColor32>& out);

// Decodes the PNG `fileName` into `pixels` (whatever it held before is
// freed). A paletted picture's palette, when `palette` is given, comes back
// as 256 entries (the picture's colours, replaced from the first on by the
// entries of the palette file `paletteFileName` when it names a RIFF
// palette; alpha from the transparency entries, 255 elsewhere; zero beyond
// the picture's palette); a picture without a palette leaves `*palette`
// empty. With `keepIndices` a paletted picture is one index a byte and
// `hasAlpha` says whether a transparency entry is below 255; every other
// picture is TColor32 words. False (one log line) when the file does not
// decode; nothing is thrown and no jump passes our frames.
bool PngLoadImage(const char* fileName, CV52::TImagePixels& pixels, int32_t& width, int32_t& height, bool& hasAlpha,
                  const char* paletteFileName, std::unique_ptr<CV52::TColor32[]>* palette, bool keepIndices);
bool EzPngLoadImage(const CV52::str& fileName, CV52::TImagePixels& pixels, int32_t& width, int32_t& height,
                    bool& hasAlpha, const CV52::str& paletteFileName, std::unique_ptr<CV52::TColor32[]>* palette,
                    bool keepIndices);

}  // namespace CV35
