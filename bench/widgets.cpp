// One frame of a screen of widgets drawn by the window manager: 50 push
// buttons (three images and a text label each, made by the window script
// from a Lua description) and a 20-line text window, through DrawStack,
// against the same pictures drawn at the same places through DrawSprite (and
// the same text graphics' Draw) in a plain loop inside one 2D pass. Both run
// on the recording GL table (no driver).
//
//   Instructions/ours|ref  instructions per frame under callgrind (goal:
//                          within 1.5x)
//   DrawCalls/ours|ref     GL draw calls per frame (goal: equal)
//   Allocations/ours|ref   heap allocations per frame (goal: no more than the
//                          plain loop's; both make none)
// DrawCalls/ours adds "glyphs rasterised/frame" after the first frame (goal
// 0: the labels are rasterised once, later frames replay them).
// The counted cases report their count as the "time" (manual time, 1 ns per
// unit), so the ratio table compares counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/mode_display.h"
#include "bench_alloc.h"
#include "bench_main.h"
#include "core/asset.h"
#include "core/display.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sprite/draw_state.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "core/texture/surfacetexture.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
                        "50 buttons and a 20-line text window drawn by DrawStack against the same pictures and texts "
                        "in a plain loop (recording GL table)") &&
                    jxbench::WhyMissed("Instructions", "not examined");

const bool kGoals = jxbench::Goal("Instructions", 1.5, "instructions per frame, DrawStack against a plain loop") &&
                    jxbench::Goal("DrawCalls", 1.0, "draw calls per frame equal to the plain loop's") &&
                    jxbench::Goal("Allocations", 1.0, "heap allocations per frame, no more than the plain loop's");

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// 50 buttons in five rows of ten, each with its label; a text window of 20
// lines beside them.
const char kScreen[] = R"lua(
local items = { name = "widgets" }
for i = 0, 49 do
  local column = i % 10
  local row = (i - column) / 10
  table.insert(items, Button { name = "b" .. i, x = 10 + column * 64, y = 10 + row * 40,
                               graphics = { "up", "down", "over" },
                               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "#B" .. i,
                                      flags = kHAlignCenter + kVAlignCenter,
                                      font = { "__DEFAULT", 12, { 1, 1, 1, 1 } } } })
end
local lines = {}
for i = 1, 20 do lines[i] = "Line " .. i .. " of the page" end
table.insert(items, Text { name = "page", x = 660, y = 10, w = 130, h = 580, label = "#" .. table.concat(lines, "\n"),
                           font = { "__DEFAULT", 16, { 1, 1, 1, 1 } } })
MakeDialog(items)
)lua";

std::shared_ptr<TSurfaceTexture> Picture(const char* name, TColor32 colour) {
  auto texture = TSurfaceTexture::Create(60, 24, true, TTexture::kTypePlain, true, false, str(name));
  if (!texture) return nullptr;
  TColor32* pixels = nullptr;
  uint32_t pitch = 0;
  if (!texture->Lock(&pixels, &pitch, TTexture::kLockWriteOnly)) return nullptr;
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 60; ++x) pixels[static_cast<size_t>(y) * pitch + x] = colour;
  texture->Unlock();
  return texture;
}

// What the plain loop draws: a picture at a place, or a text graphic at a
// place with its window's height.
struct SItem {
  TTexture* texture = nullptr;
  TTextGraphic* text = nullptr;
  float x = 0, y = 0;
  uint32_t height = 0;
};

// The services the widgets draw with, and the screen built from kScreen.
struct TEnv {
  TGlRecorder recorder{TGlRecorder::kNoContext, kWidth, kHeight};
  TAssetManager assets;
  std::shared_ptr<TSurfaceTexture> pictures[3];
  TRenderer* renderer = nullptr;
  TWindowManager* wm = nullptr;
  TScreen* screen = nullptr;
  std::vector<SItem> items;
  bool ok = false;

  TEnv() {
    TEngineServices::Reset();
    TEngineServices::Get().mDisplay.Own(std::make_unique<jxtest::TModeDisplay>(kWidth, kHeight));
    TAssetManager::SetInstance(&assets);
    renderer = TRenderer::GetInstance();
    TRenderer::OnDisplayChange(kWidth, kHeight, kWidth, kHeight);
    renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    const char* names[3] = {"up", "down", "over"};
    const TColor32 colours[3] = {TColor32(200, 60, 90, 255), TColor32(120, 30, 60, 255), TColor32(220, 110, 140, 255)};
    for (int i = 0; i < 3; ++i) {
      pictures[i] = Picture(names[i], colours[i]);
      if (!pictures[i]) return;
      assets.AddAsset(str(names[i]), pictures[i], false);
    }
    wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
    wm->AttachWindowScript(new TWindowScript());
    screen = new TScreen();
    wm->SetScreen(screen);
    screen->SetWindowSize(kWidth, kHeight);
    if (wm->DoLuaString(screen, str(kScreen)) != 0) return;
    Collect(screen);
    ok = items.size() == 101;
  }
  ~TEnv() {
    TEngineServices::Reset();
    TAssetManager::SetInstance(nullptr);
    TGlStateCache::DestroyCurrent();
  }

  // Every visible picture and text, in the order the windows draw them.
  void Collect(TWindow* window) {
    if (!window->IsVisible()) return;
    const TRect device = window->GetDeviceWindowRect();
    if (TImage* image = TWindow::GetCast<TImage>(window)) {
      SItem item;
      item.texture = image->GetTexture().get();
      item.x = static_cast<float>(device.left);
      item.y = static_cast<float>(device.top);
      items.push_back(item);
    } else if (TText* text = TWindow::GetCast<TText>(window)) {
      SItem item;
      item.text = text->GetGraphic();
      item.x = static_cast<float>(device.left);
      item.y = static_cast<float>(device.top);
      item.height = static_cast<uint32_t>(text->GetWindowHeight());
      items.push_back(item);
    }
    for (int i = window->GetChildCount(); i-- > 0;)
      if (TWindow* child = window->GetChild(i)) Collect(child);
  }

  void OursFrame() {
    wm->InvalidateScreen();
    wm->DrawStack();
  }

  // The same pictures and texts in one 2D pass, after the screen's clear.
  void RefFrame() {
    if (!renderer->BeginDraw()) return;
    renderer->ClearZBuffer(1.0f);
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
    renderer->Begin2d();
    for (const SItem& item : items) {
      if (item.texture)
        item.texture->DrawSprite(TDrawSpec(TVec2(item.x, item.y), 1.0f, 1.0f, TDrawSpec::kUseCenter));
      else if (item.text)
        item.text->Draw(TVec2(item.x, item.y), item.height, 1.0f, 1.0f, nullptr);
    }
    renderer->End2d();
    renderer->EndDraw(true);
  }
};

void Report(benchmark::State& state, double value) {
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
}

constexpr int kCountedFrames = 5;

// Per frame of one side, after the first frames filled the caches.
struct SFrameCounts {
  double calls = 0;
  double misses = 0;
  double allocations = 0;
};

bool CountFrames(bool ours, SFrameCounts* counts) {
  TEnv env;
  if (!env.ok) return false;
  // The first frame rasterises the labels and fills the caches.
  ours ? env.OursFrame() : env.RefFrame();
  ours ? env.OursFrame() : env.RefFrame();
  TJxMiniVecDraw* raster = TJxMiniVecDraw::Peek();
  const uint64_t missesBefore = raster ? raster->GetStats().mCacheMisses : 0;
  env.recorder.Reset();
  jxbench::StartCountingAllocations();
  for (int f = 0; f < kCountedFrames; ++f) ours ? env.OursFrame() : env.RefFrame();
  counts->allocations = static_cast<double>(jxbench::StopCountingAllocations()) / kCountedFrames;
  counts->calls = static_cast<double>(env.recorder.Counts().mDrawCalls) / kCountedFrames;
  counts->misses =
      raster ? static_cast<double>(raster->GetStats().mCacheMisses - missesBefore) / kCountedFrames : 0.0;
  return true;
}

void DrawCalls(benchmark::State& state, bool ours) {
  SFrameCounts counts;
  if (!CountFrames(ours, &counts)) return state.SkipWithError("the widget screen could not be built");
  Report(state, counts.calls);
  state.counters["calls/frame"] = counts.calls;
  state.counters["glyphs rasterised/frame"] = counts.misses;
  state.counters["allocs/frame"] = counts.allocations;
}

void DrawCallsOurs(benchmark::State& state) { DrawCalls(state, true); }
void DrawCallsRef(benchmark::State& state) { DrawCalls(state, false); }

void Allocations(benchmark::State& state, bool ours) {
  SFrameCounts counts;
  if (!CountFrames(ours, &counts)) return state.SkipWithError("the widget screen could not be built");
  Report(state, counts.allocations);
  state.counters["allocs/frame"] = counts.allocations;
}

void AllocationsOurs(benchmark::State& state) { Allocations(state, true); }
void AllocationsRef(benchmark::State& state) { Allocations(state, false); }

constexpr int kProbeFrames = 4;

}  // namespace

// Entry points callgrind collects in (whole call trees, by name).
JXBENCH_PROBED void jxbench_widgets_ours(TEnv* env, int frames) {
  for (int f = 0; f < frames; ++f) env->OursFrame();
}

JXBENCH_PROBED void jxbench_widgets_ref(TEnv* env, int frames) {
  for (int f = 0; f < frames; ++f) env->RefFrame();
}

namespace {

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_WIDGETS_PROBE");
  const bool ours = probe && std::strcmp(probe, "ours") == 0;
  for (auto _ : state) {
    if (!probe) continue;
    TEnv env;
    if (!env.ok) return state.SkipWithError("the widget screen could not be built");
    for (int f = 0; f < 2; ++f) ours ? env.OursFrame() : env.RefFrame();
    ours ? jxbench_widgets_ours(&env, kProbeFrames) : jxbench_widgets_ref(&env, kProbeFrames);
  }
}

// Instructions per frame of one side, measured by running this program
// again under callgrind (valgrind on the path); -1 when that cannot be done.
double InstructionsPerFrame(bool ours) {
  const double total = jxbench::CallgrindInstructions(
      "JX_WIDGETS_PROBE=" + std::string(ours ? "ours" : "ref"), ours ? "jxbench_widgets_ours" : "jxbench_widgets_ref");
  return total < 0 ? -1 : total / kProbeFrames;
}

void Instructions(benchmark::State& state, bool ours) {
  const double v = InstructionsPerFrame(ours);
  if (v < 0) return state.SkipWithError("the callgrind probe failed");
  Report(state, v);
  state.counters["instr/frame"] = v;
}

void InstructionsOurs(benchmark::State& state) { Instructions(state, true); }
void InstructionsRef(benchmark::State& state) { Instructions(state, false); }

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("DrawCalls/ours", DrawCallsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("DrawCalls/ref", DrawCallsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Allocations/ours", AllocationsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Allocations/ref", AllocationsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Instructions/ours", InstructionsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Instructions/ref", InstructionsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return true;
}();

}  // namespace
