// Reads bytes as a vector font and rasterises every glyph it has (scan
// conversion and the scan cache; no GL context, so nothing is drawn), plain
// and again with strokes, italic and a rotation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text/mini_vec_draw.h"
#include "core/text/mvec_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CV52::TMvecFont font(std::vector<uint8_t>(data, data + size), CV52::str("fuzz.mvec"));
  CV52::TJxMiniVecDraw* draw = CV52::TJxMiniVecDraw::GetInstance();
  draw->Start(10.25f, 20.5f, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    draw->SetScale(64.0f, 64.0f * font.GetGlyphScaleY(0));
    draw->SetStrokeWidth(0, pass ? 3.0f : 0.0f);
    draw->SetStrokeWidth(1, pass ? 1.0f : 0.0f);
    draw->SetItalic(pass == 1);
    draw->SetRotation(pass ? 0.8f : 1.0f, pass ? 0.6f : 0.0f);
    for (int i = 0; i < font.GetGlyphCount(); ++i) draw->Draw(font, i, static_cast<float>(i % 7), 0.0f);
  }
  draw->Stop();
  CV52::TJxMiniVecDraw::DestroyInstance();
  return 0;
}
