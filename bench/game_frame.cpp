// The game's own work a frame on its first screen: CorvaneUpdate (the window
// manager's update, the promotions' update and the screen flow's
// "UpdatePromoListener()"), CorvaneHandleEvent for one event (the metrics
// updates and the window manager's handling) and the draw of the window
// stack, against the same frames with only the window manager's update,
// event handling and draw. The game starts on a copy of the sample content
// (content/) through CorvaneInit and CorvaneEnter; the frames draw on the
// recording GL table (no driver) into a 1136 x 640 display.
//
//   Instructions/ours|ref  instructions per frame under callgrind (goal:
//                          within 1.05x)
// The counted cases report their count as the "time" (manual time, 1 ns per
// unit), so the ratio table compares counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/gameshell.h"
#include "bench_main.h"
#include "bench_scratch.h"
#include "core/assembly.h"
#include "core/bootstrapper.h"
#include "core/config.h"
#include "core/event.h"
#include "core/platform.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "host/bundle.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "support/mode_display.h"
#include "support/test_platform_services.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "a frame of the game on its first screen (the sample content, recording GL table): the game's update, one event "
    "and the draw of the window stack, against the window manager's update, event handling and draw alone");

const bool kGoals = jxbench::Goal("Instructions", 1.05,
                                  "instructions per frame, the game's frame against the window manager's alone");

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr float kFrameSeconds = 0.016f;
constexpr int kProbeFrames = 20;

std::filesystem::path SampleContent() {
  return std::filesystem::path(JX_SOURCE_DIR) / "content";
}

struct TEnv {
  TGlRecorder recorder{TGlRecorder::kNoContext, kWidth, kHeight};
  std::string root;
  std::string oldCwd;
  TTestPlatformServices services;
  TBootstrapper boot;
  TWindowManager* wm = nullptr;
  TEvent event{TEvent::kTickEvent};
  bool ok = false;

  TEnv() {
    TEngineServices::Reset();
    char pattern[] = "/tmp/jxbench-game-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root = pattern;
    oldCwd = std::filesystem::current_path().string();
    std::filesystem::copy(SampleContent(), root + "/content", std::filesystem::copy_options::recursive);
    // A fresh user folder: the first launch.
    setenv("JX_USER_ROOT", (root + "/home").c_str(), 1);
    setenv("LANGUAGE", "en", 1);
    if (!TBundle::SetMainContentDir((root + "/content").c_str())) return;
    services.createDisplay = [] { return new jxtest::TModeDisplay(kWidth, kHeight); };
    TEngineServices::Get().InstallPlatformServices(&services);
    jxCVInit();
    CorvaneInit();
    boot.AssembleServices();
    if (!TDisplay::GetInstance()) TDisplay::CreateInstance();
    TRenderer* renderer = TRenderer::GetInstance();
    TRenderer::OnDisplayChange(kWidth, kHeight, kWidth, kHeight);
    renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    wm = TWindowManager::GetInstance();
    if (!wm) return;
    auto* screen = new TScreen();
    wm->SetScreen(screen);
    screen->SetWindowSize(kWidth, kHeight);
    CorvaneEnter(TPlatform::GetInstance(), "");
    for (int i = 0; i < 30 && !FirstScreen(); ++i) OursFrame();
    ok = FirstScreen();
  }
  ~TEnv() {
    CorvaneExit(TPlatform::GetInstance());
    boot.DestroyServices();
    TEngineServices::Get().InstallPlatformServices(nullptr);
    TEngineServices::Reset();
    if (!oldCwd.empty()) (void)chdir(oldCwd.c_str());
    if (!root.empty()) jxbench::RemoveTree(root);
  }
  bool FirstScreen() const {
    TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
    return top && top->GetName() == "firstscreen";
  }

  void OursFrame() {
    CorvaneUpdate(kFrameSeconds);
    CorvaneHandleEvent(TPlatform::GetInstance(), &event);
    wm->InvalidateScreen();
    wm->DrawStack();
  }
  void RefFrame() {
    wm->Update(kFrameSeconds);
    wm->HandleEvent(&event);
    wm->InvalidateScreen();
    wm->DrawStack();
  }
};

void Report(benchmark::State& state, double value) {
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
}

}  // namespace

// Entry points callgrind collects in (whole call trees, by name).
JXBENCH_PROBED void jxbench_gameframe_ours(TEnv* env, int frames) {
  for (int f = 0; f < frames; ++f) env->OursFrame();
}

JXBENCH_PROBED void jxbench_gameframe_ref(TEnv* env, int frames) {
  for (int f = 0; f < frames; ++f) env->RefFrame();
}

namespace {

void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_GAMEFRAME_PROBE");
  const bool ours = probe && std::strcmp(probe, "ours") == 0;
  for (auto _ : state) {
    if (!probe) continue;
    TEnv env;
    if (!env.ok) return state.SkipWithError("the game's first screen did not open");
    for (int f = 0; f < 5; ++f) ours ? env.OursFrame() : env.RefFrame();
    ours ? jxbench_gameframe_ours(&env, kProbeFrames) : jxbench_gameframe_ref(&env, kProbeFrames);
  }
}

void Instructions(benchmark::State& state, bool ours) {
  {
    TEnv env;
    if (!env.ok) return state.SkipWithError("the game's first screen did not open");
  }
  const double total = jxbench::CallgrindInstructions("JX_GAMEFRAME_PROBE=" + std::string(ours ? "ours" : "ref"),
                                                      ours ? "jxbench_gameframe_ours" : "jxbench_gameframe_ref");
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double v = total / kProbeFrames;
  Report(state, v);
  state.counters["instr/frame"] = v;
}

void InstructionsOurs(benchmark::State& state) { Instructions(state, true); }
void InstructionsRef(benchmark::State& state) { Instructions(state, false); }

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Instructions/ours", InstructionsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Instructions/ref", InstructionsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return true;
}();

}  // namespace
