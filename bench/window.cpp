// The window manager drawing a stack of three modal windows (the screen and
// two dialogs, none opaque, so all three draw) that hold N windows in trees
// eight deep, once per frame, through the renderer with the recording GL
// table (no driver), against a plain recursive walk over a struct tree with
// the same rectangles that makes the same viewport, clip and fill calls.
//
//   Draw/ours|ref/N     wall time per frame (goal: within 2x)
//   Scaling/ours|ref    our time per window with 4,000 windows against our
//                       time per window with 1,000 (goal: linear, within
//                       1.3x)
// Draw/ours counts heap allocations per window per frame ("allocs/window",
// goal 0) and per frame ("allocs/frame").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../tests/support/mode_display.h"
#include "bench_alloc.h"
#include "bench_main.h"
#include "core/display.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "host/timesource.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "three modal windows holding 1,000 and 4,000 windows eight deep (recording GL table) against a recursive walk over "
    "a struct tree making the same calls");

const bool kGoals = jxbench::Goal("Draw", 2.0, "window tree against a plain struct walk") &&
                    jxbench::Goal("Scaling", 1.3, "time per window, 4k windows against 1k");

constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr int kDepth = 8;
constexpr int kModals = 3;

// The rectangles of the three modal windows, bottom first.
const TRect kModalRects[kModals] = {TRect(0, 0, kWidth, kHeight), TRect(0, 0, kWidth, kHeight),
                                    TRect(10, 10, kWidth - 10, kHeight - 10)};

// One window of the benchmark's trees: its modal window, its parent (-1 for
// a child of the modal window) and its rectangle in the parent.
struct SWindowSpec {
  int modal;
  int parent;
  TRect rect;
};

// N windows spread over the three modal windows. Depths wander between 1 and
// 8 (deeper more often than not), each window inside its parent, 8 pixels
// smaller on each axis, so that every window has a clip to draw in.
std::vector<SWindowSpec> MakeSpecs(int n) {
  std::vector<SWindowSpec> specs;
  specs.reserve(static_cast<size_t>(n));
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int m = 0; m < kModals; ++m) {
    const int count = n / kModals + (m < n % kModals ? 1 : 0);
    int last[kDepth + 1];
    int width[kDepth + 1];
    int height[kDepth + 1];
    int depth = 0;
    for (int i = 0; i < count; ++i) {
      if (depth == 0 || (depth < kDepth && next() % 4 != 0))
        ++depth;
      else
        depth = 1 + static_cast<int>(next() % static_cast<uint32_t>(depth));
      SWindowSpec s;
      s.modal = m;
      if (depth == 1) {
        s.parent = -1;
        const int x = static_cast<int>(next() % 90);
        const int y = static_cast<int>(next() % 240);
        s.rect = TRect(x, y, x + 200, y + 200);
      } else {
        s.parent = last[depth - 1];
        const int x = 2 + static_cast<int>(next() % 5);
        const int y = 2 + static_cast<int>(next() % 5);
        s.rect = TRect(x, y, x + width[depth - 1] - 8, y + height[depth - 1] - 8);
      }
      last[depth] = static_cast<int>(specs.size());
      width[depth] = s.rect.right - s.rect.left;
      height[depth] = s.rect.bottom - s.rect.top;
      specs.push_back(s);
    }
  }
  return specs;
}

TRenderer* SetUpRenderer() {
  TRenderer* r = TRenderer::GetInstance();
  r->SetOption(str("initcache"), str("1"));
  r->SetOption(str("width"), str("320"));
  r->SetOption(str("height"), str("480"));
  r->SetViewport(TRect(0, 0, kWidth, kHeight));
  r->PushClippingRectangle(TURect(0, 0, kWidth, kHeight));
  return r;
}

// The services the window system draws with: the recording GL table, the
// renderer, a display, and a window manager holding the screen, two dialogs
// and the windows of `specs`.
struct TOursEnv {
  TGlRecorder recorder{TGlRecorder::kNoContext, kWidth, kHeight};
  TRenderer* renderer = nullptr;
  TWindowManager* wm = nullptr;

  explicit TOursEnv(const std::vector<SWindowSpec>& specs) {
    TEngineServices::Reset();
    TEngineServices::Get().mDisplay.Own(std::make_unique<jxtest::TModeDisplay>(kWidth, kHeight));
    renderer = SetUpRenderer();
    wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
    TModalWindow* modals[kModals];
    TScreen* screen = new TScreen();
    wm->SetScreen(screen);
    modals[0] = screen;
    for (int m = 1; m < kModals; ++m) {
      TModalWindow* dialog = new TModalWindow();
      const TRect& r = kModalRects[m];
      dialog->SetWindowPos(r.left, r.top);
      dialog->SetWindowSize(static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
      wm->PushModal(dialog);
      modals[m] = dialog;
    }
    std::vector<TWindow*> windows;
    windows.reserve(specs.size());
    for (const SWindowSpec& s : specs) {
      TWindow* w = new TWindow();
      w->SetWindowPos(s.rect.left, s.rect.top);
      w->SetWindowSize(static_cast<unsigned>(s.rect.right - s.rect.left),
                       static_cast<unsigned>(s.rect.bottom - s.rect.top));
      (s.parent < 0 ? static_cast<TWindow*>(modals[s.modal]) : windows[static_cast<size_t>(s.parent)])
          ->AdoptChild(w, false);
      windows.push_back(w);
    }
  }
  ~TOursEnv() {
    TEngineServices::Reset();
    TGlStateCache::DestroyCurrent();
  }
};

// The reference: a struct tree with the same rectangles, children front
// first as the windows keep them.
struct SNode {
  TRect rect;
  std::vector<SNode*> children;
};

struct TRefEnv {
  TGlRecorder recorder{TGlRecorder::kNoContext, kWidth, kHeight};
  TRenderer* renderer = nullptr;
  std::vector<SNode> nodes;
  SNode roots[kModals];
  TColor clearColour = TColor(0, 0, 0, 0);

  explicit TRefEnv(const std::vector<SWindowSpec>& specs) {
    TEngineServices::Reset();
    renderer = SetUpRenderer();
    nodes.resize(specs.size());
    for (int m = 0; m < kModals; ++m) roots[m].rect = kModalRects[m];
    for (size_t i = 0; i < specs.size(); ++i) {
      nodes[i].rect = specs[i].rect;
      SNode* parent = specs[i].parent < 0 ? &roots[specs[i].modal] : &nodes[static_cast<size_t>(specs[i].parent)];
      parent->children.insert(parent->children.begin(), &nodes[i]);
    }
  }
  ~TRefEnv() {
    TEngineServices::Reset();
    TGlStateCache::DestroyCurrent();
  }

  // Viewport and clip as the windows push them, children bottom first.
  void Walk(const SNode& node, int originX, int originY, bool clear) {
    const TRect device(node.rect.left + originX, node.rect.top + originY, node.rect.right + originX,
                       node.rect.bottom + originY);
    const TURect current = renderer->GetClippingRectangle();
    const TURect clip(std::max(current.left, device.left), std::max(current.top, device.top),
                      std::min(current.right, device.right), std::min(current.bottom, device.bottom));
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    renderer->PushViewport(device);
    renderer->PushClippingRectangle(clip);
    if (clear) renderer->FillRect(TURect(0, 0, kWidth, kHeight), clearColour, nullptr);
    for (size_t i = node.children.size(); i-- > 0;) Walk(*node.children[i], device.left, device.top, false);
    renderer->PopViewport();
    renderer->PopClippingRectangle();
  }

  void Frame() {
    if (!renderer->BeginDraw()) return;
    renderer->ClearZBuffer(1.0f);
    for (int m = 0; m < kModals; ++m) Walk(roots[m], 0, 0, m == 0);
    renderer->EndDraw(true);
  }
};

constexpr int kCountedFrames = 10;
// Frames drawn before allocations are counted: first use makes the draw
// cache's and the state cache's arrays, and the recording table keeps a log
// of its first 64 redundant calls, which fills within these frames.
constexpr int kWarmUpFrames = 100;

void DrawOurs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<SWindowSpec> specs = MakeSpecs(n);
  TOursEnv env(specs);
  for (int f = 0; f < kWarmUpFrames; ++f) env.wm->DrawStack();
  jxbench::StartCountingAllocations();
  for (int f = 0; f < kCountedFrames; ++f) env.wm->DrawStack();
  const double perFrame = static_cast<double>(jxbench::StopCountingAllocations()) / kCountedFrames;
  for (auto _ : state) env.wm->DrawStack();
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["allocs/frame"] = perFrame;
  state.counters["allocs/window"] = perFrame / n;
}

void DrawRef(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<SWindowSpec> specs = MakeSpecs(n);
  TRefEnv env(specs);
  for (int f = 0; f < kWarmUpFrames; ++f) env.Frame();
  jxbench::StartCountingAllocations();
  for (int f = 0; f < kCountedFrames; ++f) env.Frame();
  const double perFrame = static_cast<double>(jxbench::StopCountingAllocations()) / kCountedFrames;
  for (auto _ : state) env.Frame();
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["allocs/frame"] = perFrame;
  state.counters["allocs/window"] = perFrame / n;
}

// Our nanoseconds per window and frame with n windows: the best of several
// runs of enough frames to take a few tens of milliseconds.
double OursNsPerWindow(int n) {
  const std::vector<SWindowSpec> specs = MakeSpecs(n);
  TOursEnv env(specs);
  env.wm->DrawStack();
  const int frames = std::max(4, 40000 / n);
  double best = 0;
  for (int run = 0; run < 7; ++run) {
    const int64_t start = jxTimeSource().NowNs();
    for (int f = 0; f < frames; ++f) env.wm->DrawStack();
    const double ns = static_cast<double>(jxTimeSource().NowNs() - start) / (static_cast<double>(frames) * n);
    if (run == 0 || ns < best) best = ns;
  }
  return best;
}

void Report(benchmark::State& state, double value) {
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
  state.counters["ns/window"] = value;
}

void ScalingOurs(benchmark::State& state) { Report(state, OursNsPerWindow(4000)); }
void ScalingRef(benchmark::State& state) { Report(state, OursNsPerWindow(1000)); }

const bool kRegistered = [] {
  for (const int n : {1000, 4000}) {
    benchmark::RegisterBenchmark("Draw/ours", DrawOurs)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Draw/ref", DrawRef)->Arg(n)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("Scaling/ours", ScalingOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Scaling/ref", ScalingRef)->Iterations(1)->UseManualTime();
  return true;
}();

}  // namespace
