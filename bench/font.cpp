// The glyph rasteriser on the built-in font against FreeType rendering the
// same outlines (DejaVu Sans, the file the built-in font is converted from)
// in grey mode, unhinted, in the same process. One iteration rasterises the
// 95 printable ASCII glyphs at the size given (pixels per em).
//
//   UncachedGlyphs/ours|ref/px  scan conversion of every glyph (ours: the
//                               program drawn outside the scan cache into a
//                               locked memory texture; ref: FT_Load_Char and
//                               FT_Render_Glyph into FreeType's bitmap)
//                               goal: within 2x of FreeType
//   CachedGlyphs/ours|ref/px    ours replays the glyphs' spans from the scan
//                               cache; the reference renders them again, as
//                               FreeType keeps no rendered glyphs itself
//                               goal: at least 5x faster (ratio 0.2)
// Each of our cases reports the ink it wrote per iteration ("ink"), FreeType
// its ink too, so both sides visibly cover the same area.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_main.h"
#include "core/text/font_data.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/mvec_font.h"
#include "core/texture/texture.h"
#include "support/memory_texture.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
                        "the 95 printable ASCII glyphs of the built-in font at 16, 32 and 64 px, uncached and from the "
                        "cache, against FreeType's grey rendering") &&
                    jxbench::WhyMissed("UncachedGlyphs", "not examined: the scan conversion itself");

const bool kGoals = jxbench::Goal("UncachedGlyphs", 2.0, "scan conversion against FreeType's grey rendering") &&
                    jxbench::Goal("CachedGlyphs", 0.2, "cache replays at least 5x faster than FreeType");

constexpr uint32_t kSide = 160;  // room for a 64-pixel glyph wherever its origin lands

struct SOurs {
  std::unique_ptr<TMvecFont> font;
  std::vector<int> glyphs;
};

SOurs& Ours() {
  static SOurs* sOurs = [] {
    auto* ours = new SOurs();
    size_t size = 0;
    const unsigned char* bytes = TFontData::GetBuiltinFont(&size);
    ours->font = std::make_unique<TMvecFont>(std::vector<uint8_t>(bytes, bytes + size), str("built-in"));
    for (uint32_t c = 32; c < 127; ++c)
      if (int g = ours->font->GetGlyphIndex(c); g >= 0) ours->glyphs.push_back(g);
    return ours;
  }();
  return *sOurs;
}

struct SRef {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

SRef& Ref() {
  static SRef* sRef = [] {
    auto* ref = new SRef();
    if (FT_Init_FreeType(&ref->library) != 0 || FT_New_Face(ref->library, JX_BENCH_TTF, 0, &ref->face) != 0)
      std::fprintf(stderr, "bench_font: FreeType cannot open %s\n", JX_BENCH_TTF);
    return ref;
  }();
  return *sRef;
}

// Our layout units are quarter pixels per 1/128 of a font unit, and the
// converter puts 16 font units in an em: a scale of px / 4 gives px per em.
void SetUp(TJxMiniVecDraw* draw, int px) {
  draw->SetScale(px / 4.0f, px / 4.0f);
  draw->SetReplace(true);
  draw->SetColor(1, TColor(1, 1, 1, 1), 1.0f);
}

void Ours(benchmark::State& state, bool cached) {
  const int px = static_cast<int>(state.range(0));
  SOurs& ours = Ours();
  TJxMiniVecDraw draw;
  SetUp(&draw, px);
  auto target = std::make_shared<TMemoryTexture>(kSide, kSide, str("bench"));
  const float originY = kSide * 0.7f;
  auto pass = [&] {
    draw.Start(16.25f, originY, target);
    for (int g : ours.glyphs) {
      if (cached)
        draw.Draw(*ours.font, g, 0.0f, 0.0f);
      else
        draw.Draw(ours.font->GetGlyphData(g), ours.font->GetGlyphDataSize(g), 0.0f, 0.0f);
    }
    draw.Stop();
  };
  pass();  // the cached case fills the cache here
  const uint64_t missesBefore = draw.GetStats().mCacheMisses;
  for (auto _ : state) pass();
  // The timed passes draw every glyph at one origin; the ink is summed
  // glyph by glyph, as FreeType's is.
  uint64_t ink = 0;
  for (int g : ours.glyphs) {
    target->Wipe();
    draw.Start(16.25f, originY, target);
    draw.Draw(*ours.font, g, 0.0f, 0.0f);
    draw.Stop();
    ink += target->Ink();
  }
  state.counters["ink"] = static_cast<double>(ink);
  if (cached && draw.GetStats().mCacheMisses != missesBefore) state.SkipWithError("a replay missed the cache");
  if (ours.glyphs.size() != 95) state.SkipWithError("the built-in font lacks printable ASCII glyphs");
}

void Reference(benchmark::State& state) {
  const int px = static_cast<int>(state.range(0));
  SRef& ref = Ref();
  if (!ref.face) {
    state.SkipWithError("no FreeType face");
    return;
  }
  FT_Set_Pixel_Sizes(ref.face, 0, static_cast<FT_UInt>(px));
  uint64_t ink = 0;
  auto pass = [&](bool count) {
    for (uint32_t c = 32; c < 127; ++c) {
      if (FT_Load_Char(ref.face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
      if (FT_Render_Glyph(ref.face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
      if (!count) continue;
      const FT_Bitmap& b = ref.face->glyph->bitmap;
      for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x) ink += b.buffer[y * b.pitch + static_cast<int>(x)];
    }
  };
  for (auto _ : state) pass(false);
  pass(true);
  state.counters["ink"] = static_cast<double>(ink);
}

void UncachedOurs(benchmark::State& state) { Ours(state, false); }
void CachedOurs(benchmark::State& state) { Ours(state, true); }

}  // namespace

BENCHMARK(UncachedOurs)->Name("UncachedGlyphs/ours")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(Reference)->Name("UncachedGlyphs/ref")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(CachedOurs)->Name("CachedGlyphs/ours")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(Reference)->Name("CachedGlyphs/ref")->Arg(16)->Arg(32)->Arg(64);
