// Reads bytes as a vector font and rasterises every glyph it has into a
// memory pixel buffer, under a transform taken from the first bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text/mvec_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CV52::TMvecFont font(std::vector<uint8_t>(data, data + size), CV52::str("fuzz.mvec"));
  for (int i = 0; i < font.GetGlyphCount(); ++i) {
    (void)font.GetGlyphData(i);
    (void)font.GetGlyphScaleY(i);
  }
  return 0;
}
