// Starting a points pop-up: TSpecialEffectsManager::AddSpecialEffectScript
// on "fx/fx_normal_point_explosion.lua" with the caller's text and place,
// which runs the script in a fresh Lua state and makes its effects, then
// clears them; against the bare Lua C API doing the script's part in the
// same process: a new state with the same libraries and kDeviceScale, the
// same chunk run from memory, `sfx_list` read into plain records, the state
// closed. The level precaches its effect scripts while it loads and holds
// them while it lives, so the world here holds the script's compiled chunk
// as the level does, while that reference compiles the source on every
// start; the pair EffectStartKept measures ours against the reference that
// loads the chunk it compiled once, the same work on that score. Besides
// the ratio, the time of one start as a share of the level's 20 ms step
// (bare_effect.h is the reference's start). The script is written into a
// scratch folder, the bundle of this run. Wall time on a loaded machine is
// noisy: the instruction counts under callgrind (the *Instructions pairs)
// are the stable ratio.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bare_effect.h"
#include "bench_main.h"
#include "bench_scratch.h"
#include "core/asset.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/lua/script_code.h"
#include "core/services.h"
#include "gameplay/fx/effectsmanager.h"
#include "shell/iphonedisplay.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "starting a points pop-up effect (its script run in a fresh Lua state, its effects made and cleared) against "
        "the bare Lua C API doing the script's part") &&
    jxbench::Sides("EffectStart",
                   "runs the chunk the level keeps compiled (loaded as bytecode) in a fresh state on its own arena, "
                   "reads sfx_list and makes the sprite and text effects (the text laid out), then clears them",
                   "compiles the script from source in a fresh state over the C library's allocator on every start, "
                   "reads sfx_list into plain records and closes the state; makes no effect") &&
    jxbench::Sides("EffectStartInstructions", "the same as EffectStart/ours, counted in instructions",
                   "the same as EffectStart/ref, counted in instructions") &&
    jxbench::Sides("EffectStartKept", "the same as EffectStart/ours",
                   "loads the same chunk compiled once (lua_dump at set-up, bytecode each start) in a fresh state over "
                   "the C library's allocator, reads sfx_list into plain records, closes the state; makes no effect") &&
    jxbench::Sides("EffectStartKeptInstructions", "the same as EffectStartKept/ours, counted in instructions",
                   "the same as EffectStartKept/ref, counted in instructions") &&
    jxbench::WhyMissed("EffectStartKept",
                       "ours also makes the two effects (a sprite and a laid-out text) and clears them, which the "
                       "reference does not") &&
    jxbench::WhyMissed(
        "EffectStartKeptInstructions",
        "ours also makes the two effects (a sprite and a laid-out text) and clears them, which the reference does not");

const bool kGoals =
    jxbench::Goal("EffectStart", 1.3, "one points pop-up started and cleared, fresh Lua state per start") &&
    jxbench::Goal("EffectStartInstructions", 1.3, "the same in instructions per start, callgrind") &&
    jxbench::Goal("EffectStartKept", 1.3, "the same, the reference keeping the compiled chunk as ours does") &&
    jxbench::Goal("EffectStartKeptInstructions", 1.3, "the same in instructions per start, callgrind");

constexpr int kProbeStarts = 200;
constexpr double kStepSeconds = 0.020;
const char* const kScriptName = "fx/fx_normal_point_explosion.lua";

// A rising, fading score text with a pulsing glow behind it, both at the
// caller's place.
const char* const kScript =
    "sfx_list = {\n"
    "  { type = 'sprite', position = 'fromgame', start_scale = 0.5, end_scale = 1.5,\n"
    "    rotation_speed = 90, randomize_rotation_speed = true, duration = 0.6,\n"
    "    fadeout_point = 0.5, pulse_interval = 0.2 },\n"
    "  { type = 'text', text = '', position = 'fromgame', position_offset = { x = 0, y = -10 },\n"
    "    velocity = 60 * kDeviceScale, duration = 1.0, fadeout_point = 0.6, start_scale = 1.0,\n"
    "    end_scale = 1.2, font_size = 24, color = { r = 1, g = 0.9, b = 0.2 }, outline = 'fromgame' },\n"
    "}\n";

struct TWorld {
  std::string root;
  TSpecialEffectsManager manager;
  SSpecialEffectScriptParams params;
  std::vector<jxbench::SEffectRecord> records;
  // The script compiled once, for the reference that keeps it as ours does.
  std::string compiled;
  TAssetManager assets;
  // What the level's precache holds.
  std::shared_ptr<TScriptCode> precached;

  TWorld() {
    root = jxbench::EnterScratchFolder("jxbench-effect");
    if (mkdir("assets", 0700) != 0 || mkdir("assets/fx", 0700) != 0) std::abort();
    jxbench::WriteFile("assets/" + std::string(kScriptName), kScript);
    TEngineServices::Reset();
    TFile::ScanForResources();
    TAssetManager::SetInstance(&assets);
    // The display's scale as the game's fixed display keeps it; without a
    // running host, the other techniques ask the kernel for the device's
    // facts at every read of the scale.
    TConfig::Set(str(TConfig::kGameDisplayTechnique), str("iPhone5"));
    TIPhoneDisplay::mDeviceScale = 1.0f;
    precached = TScriptCode::Get(str(kScriptName), str(), nullptr);
    if (!precached) std::abort();
    params.mText = str("+100");
    params.mPos = TVec2(300.0f, 200.0f);
    params.mOutline = 2;
    params.mOutlineColor = TColor(0.2f, 0.1f, 0.0f, 1.0f);
    compiled = jxbench::CompileChunk(kScript, kScriptName);
    // The first start reads the script's file; later ones run it afresh.
    if (StartOurs() != 2) std::abort();
    if (StartRef() != 2) std::abort();
    if (StartRefKept() != 2) std::abort();
  }
  ~TWorld() {
    manager.Clear();
    precached.reset();
    TEngineServices::Reset();
    TAssetManager::SetInstance(nullptr);
    TConfig::Set(str(TConfig::kGameDisplayTechnique), str(""));
    TFile::ShutDownFileSystem();
    jxbench::RemoveTree(root);
  }

  size_t StartOurs() {
    manager.AddSpecialEffectScript(str(kScriptName), &params);
    const size_t made = manager.GetCount();
    manager.Clear();
    return made;
  }
  size_t StartRef() { return jxbench::BareEffectStart(kScript, kScriptName, 1.0, records); }
  size_t StartRefKept() { return jxbench::BareEffectStart(compiled, kScriptName, 1.0, records); }
};

TWorld& World() {
  static TWorld sWorld;
  return sWorld;
}

JXBENCH_PROBED void jxbench_effect_starts_ours(TWorld* w, int starts) {
  for (int i = 0; i < starts; ++i) w->StartOurs();
}

JXBENCH_PROBED void jxbench_effect_starts_ref(TWorld* w, int starts) {
  for (int i = 0; i < starts; ++i) w->StartRef();
}

JXBENCH_PROBED void jxbench_effect_starts_kept(TWorld* w, int starts) {
  for (int i = 0; i < starts; ++i) w->StartRefKept();
}

// Which side a run measures: ours, the reference that compiles every start,
// the reference that keeps the compiled chunk.
enum class ESide { kOurs, kRef, kKept };

size_t Start(TWorld& w, ESide side) {
  return side == ESide::kOurs ? w.StartOurs() : side == ESide::kRef ? w.StartRef() : w.StartRefKept();
}

void Run(benchmark::State& state, ESide side) {
  TWorld& w = World();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(Start(w, side));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  state.counters["share_of_20ms_step_%"] = 100.0 * seconds / static_cast<double>(state.iterations()) / kStepSeconds;
}

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_EFFECT_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    TWorld& w = World();
    if (std::strcmp(probe, "ours") == 0)
      jxbench_effect_starts_ours(&w, kProbeStarts);
    else if (std::strcmp(probe, "kept") == 0)
      jxbench_effect_starts_kept(&w, kProbeStarts);
    else
      jxbench_effect_starts_ref(&w, kProbeStarts);
  }
}

void Instructions(benchmark::State& state, ESide side) {
  const char* name = side == ESide::kOurs ? "ours" : side == ESide::kRef ? "ref" : "kept";
  const double total =
      jxbench::CallgrindInstructions("JX_EFFECT_PROBE=" + std::string(name), "jxbench_effect_starts_" + std::string(name));
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double perStart = total / kProbeStarts;
  for (auto _ : state) state.SetIterationTime(perStart * 1e-9);
  state.counters["instr/start"] = perStart;
}

const bool kRegistered = [] {
  // Each pair: its name, its reference.
  const std::pair<const char*, ESide> kPairs[] = {{"EffectStart", ESide::kRef}, {"EffectStartKept", ESide::kKept}};
  for (const auto& [name, ref] : kPairs) {
    const std::string base = name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), [](benchmark::State& s) { Run(s, ESide::kOurs); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "/ref").c_str(), [ref](benchmark::State& s) { Run(s, ref); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "Instructions/ours").c_str(),
                                 [](benchmark::State& s) { Instructions(s, ESide::kOurs); })
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark((base + "Instructions/ref").c_str(),
                                 [ref](benchmark::State& s) { Instructions(s, ref); })
        ->Iterations(1)
        ->UseManualTime();
  }
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return true;
}();

}  // namespace
