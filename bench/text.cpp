// Text layout against a plain greedy word wrap over the same glyph advances
// held in an array.
//
//   Layout/ours|ref        a 10,000-character page of plain text in a
//                          600-px box (goal: within 3x)
//   TaggedLayout/ours|ref  the same with a tag every 20 characters
//   Autoshrink/ours|ref    a text that needs 20 autoshrink steps (ref: 21
//                          greedy wraps)
//   Create1000/ours|ref    1,000 text graphics made and drawn in a loop,
//                          each destroying the rasteriser's glyph cache
//                          (ref: 1,000 draws of one graphic, the cache warm)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/services.h"
#include "core/text/font_data.h"
#include "core/text/mvec_font.h"
#include "core/text/text_graphic.h"
#include "core/texture/texture.h"
#include "support/memory_texture.h"

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "text layout of a 10,000-character page in a 600-px box against a greedy wrap over an array of advances; tagged "
    "text; autoshrink; 1,000 text graphics made and drawn");

using namespace CV52;

const bool kGoals = jxbench::Goal("Layout", 3.0) && jxbench::Goal("TaggedLayout", 6.0, "reported") &&
                    jxbench::Goal("Autoshrink", 6.0, "reported") &&
                    jxbench::Goal("Create1000", 1000.0, "reported: the glyph cache made again each time");

std::string Page(int characters, int tagEvery) {
  static const char* const kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog",
                                       "while", "guests", "dance"};
  std::string text;
  int sinceTag = 0;
  for (int w = 0; static_cast<int>(text.size()) < characters; ++w) {
    const std::string word = kWords[w % 12];
    text += word;
    text += ' ';
    sinceTag += static_cast<int>(word.size()) + 1;
    if (tagEvery > 0 && sinceTag >= tagEvery) {
      text += (w / 3) % 2 ? "<b>" : "</b>";
      sinceTag = 0;
    }
  }
  return text;
}

// The greedy wrap: advances (layout units) in an array, break at the last
// space when the line passes the width.
int GreedyWrap(const std::vector<float>& advances, const std::string& text, float limit) {
  int lines = 1;
  float x = 0.0f, atSpace = -1.0f;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') atSpace = x;
    x += advances[i];
    if (x > limit) {
      ++lines;
      x = atSpace >= 0.0f ? x - atSpace : advances[i];
      atSpace = -1.0f;
    }
  }
  return lines;
}

std::vector<float> Advances(const std::string& text, uint32_t lineHeight) {
  TMvecFont* font = TTextGraphic::GetFonts().GetMvec(str(TTextGraphic::kDefaultFontName));
  const float scale = 0.8f * static_cast<float>(lineHeight) * 4.0f / (font->GetAscent() + font->GetDescent());
  std::vector<float> out;
  for (char c : text) out.push_back(scale * font->GetGlyphAdvance(font->GetGlyphIndex(static_cast<uint8_t>(c))));
  return out;
}

void LayoutOf(benchmark::State& state, int tagEvery) {
  const std::string a = Page(10000, tagEvery), b = a + "x";
  TTextGraphic graphic(str(a.c_str()), 600, 100000, 0, str(), 20, TColor(0, 0, 0, 1), false);
  const str texts[2] = {str(a.c_str()), str(b.c_str())};
  int i = 0;
  // Laying a page out again reuses its lines and runs: no allocation.
  jxbench::StartCountingAllocations();
  for (auto _ : state) {
    graphic.SetText(texts[++i & 1]);
    benchmark::DoNotOptimize(graphic.GetLineCount());
  }
  state.counters["allocs_per_layout"] =
      static_cast<double>(jxbench::StopCountingAllocations()) / static_cast<double>(std::max<int64_t>(i, 1));
}

void RefOf(benchmark::State& state, int tagEvery) {
  std::string text = Page(10000, tagEvery);
  // The reference sees the same characters without the tags' text.
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      while (i < text.size() && text[i] != '>') ++i;
      continue;
    }
    plain += text[i];
  }
  const std::vector<float> advances = Advances(plain, 20);
  for (auto _ : state) benchmark::DoNotOptimize(GreedyWrap(advances, plain, 600.0f * 4.0f));
}

void LayoutOurs(benchmark::State& state) { LayoutOf(state, 0); }
void LayoutRef(benchmark::State& state) { RefOf(state, 0); }
void TaggedOurs(benchmark::State& state) { LayoutOf(state, 20); }
void TaggedRef(benchmark::State& state) { RefOf(state, 0); }

// Six lines at 30 px in a box 160 px high: fits at 10, after 20 steps.
void AutoshrinkOurs(benchmark::State& state) {
  const std::string text = Page(220, 0);
  TTextGraphic probe(str(text.c_str()), 300, 1, 0, str(), 30, TColor(0, 0, 0, 1), false);
  // The box height that stops it after 20 steps.
  probe.SetLineHeight(10);
  const uint32_t height = probe.GetLineCount() * 10;
  TTextGraphic shrinking(str(text.c_str()), 300, height, TTextGraphic::kAutoShrink, str(), 30, TColor(0, 0, 0, 1),
                         false);
  state.counters["steps"] = 30.0 - shrinking.GetLineHeight();
  const str texts[2] = {str(text.c_str()), str((text + "x").c_str())};
  int i = 0;
  for (auto _ : state) {
    shrinking.SetText(texts[++i & 1]);
    benchmark::DoNotOptimize(shrinking.GetLineHeight());
  }
}

void AutoshrinkRef(benchmark::State& state) {
  const std::string text = Page(220, 0);
  std::vector<std::vector<float>> advances;
  for (uint32_t h = 30; h >= 10; --h) advances.push_back(Advances(text, h));
  for (auto _ : state)
    for (const auto& a : advances) benchmark::DoNotOptimize(GreedyWrap(a, text, 1200.0f));
}

void CreateOurs(benchmark::State& state) {
  auto target = std::make_shared<TMemoryTexture>(128, 32);
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) {
      TTextGraphic g(str("Score: 1250"), 128, 32, 0, str(), 16, TColor(1, 1, 1, 1), false);
      g.Draw(TVec2(0, 0), 32, 1.0f, 1.0f, target);
    }
}

void CreateRef(benchmark::State& state) {
  auto target = std::make_shared<TMemoryTexture>(128, 32);
  TTextGraphic g(str("Score: 1250"), 128, 32, 0, str(), 16, TColor(1, 1, 1, 1), false);
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) g.Draw(TVec2(0, 0), 32, 1.0f, 1.0f, target);
}

}  // namespace

BENCHMARK(LayoutOurs)->Name("Layout/ours");
BENCHMARK(LayoutRef)->Name("Layout/ref");
BENCHMARK(TaggedOurs)->Name("TaggedLayout/ours");
BENCHMARK(TaggedRef)->Name("TaggedLayout/ref");
BENCHMARK(AutoshrinkOurs)->Name("Autoshrink/ours");
BENCHMARK(AutoshrinkRef)->Name("Autoshrink/ref");
BENCHMARK(CreateOurs)->Name("Create1000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CreateRef)->Name("Create1000/ref")->Unit(benchmark::kMillisecond);
