// Starting a points pop-up: TSpecialEffectsManager::AddSpecialEffectScript
// on "fx/fx_normal_point_explosion.lua" with the caller's text and place,
// which runs the script in a fresh Lua state and makes its effects, then
// clears them; against the bare Lua C API doing the script's part in the
// same process: a new state with the same libraries and kDeviceScale, the
// same chunk run from memory, `sfx_list` read into plain records, the state
// closed. The level precaches its effect scripts while it loads and holds
// them while it lives, so the world here holds the script's compiled chunk
// as the level does. Besides the ratio, the time of one start as a share of the
// level's 20 ms step. The script is written into a scratch folder, the
// bundle of this run. Wall time on a loaded machine is noisy: the
// instruction counts under callgrind (EffectStartInstructions) are the
// stable ratio.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

const bool kGoals =
    jxbench::Goal("EffectStart", 1.3, "one points pop-up started and cleared, fresh Lua state per start") &&
    jxbench::Goal("EffectStartInstructions", 1.3, "the same in instructions per start, callgrind");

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

// Every key either kind of entry reads, as the reference keeps it.
struct SRecord {
  std::string type, text, texture, font;
  double x = 0, y = 0, offsetX = 0, offsetY = 0, startScale = 1, endScale = 1, rotation = 0, rotationSpeed = 0;
  double velocity = 0, duration = -1, fadeout = 0, pulse = -1, fontSize = 30, r = 1, g = 1, b = 1, outline = 0;
  bool randomize = false, useOffset = false, positionFromGame = false, outlineFromGame = false;
};

double Number(lua_State* L, int t, const char* key, double fallback) {
  lua_getfield(L, t, key);
  const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : fallback;
  lua_pop(L, 1);
  return v;
}
std::string String(lua_State* L, int t, const char* key) {
  lua_getfield(L, t, key);
  size_t n = 0;
  const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
  std::string v = s ? std::string(s, n) : std::string();
  lua_pop(L, 1);
  return v;
}
void Pair(lua_State* L, int t, const char* key, const char* a, const char* b, double* x, double* y) {
  lua_getfield(L, t, key);
  if (lua_type(L, -1) == LUA_TTABLE) {
    *x = Number(L, lua_gettop(L), a, *x);
    *y = Number(L, lua_gettop(L), b, *y);
  }
  lua_pop(L, 1);
}

void ReadRecords(lua_State* L, std::vector<SRecord>& out) {
  lua_getglobal(L, "sfx_list");
  const int list = lua_gettop(L);
  if (lua_type(L, list) != LUA_TTABLE) std::abort();
  lua_pushnil(L);
  while (lua_next(L, list) != 0) {
    const int t = lua_gettop(L);
    SRecord r;
    r.type = String(L, t, "type");
    r.text = String(L, t, "text");
    r.texture = String(L, t, "texture_name");
    r.font = String(L, t, "font");
    r.positionFromGame = String(L, t, "position") == "fromgame";
    Pair(L, t, "position", "x", "y", &r.x, &r.y);
    lua_getfield(L, t, "position_offset");
    r.useOffset = lua_type(L, -1) == LUA_TTABLE;
    lua_pop(L, 1);
    Pair(L, t, "position_offset", "x", "y", &r.offsetX, &r.offsetY);
    r.startScale = Number(L, t, "start_scale", 1);
    r.endScale = Number(L, t, "end_scale", 1);
    r.rotation = Number(L, t, "rotation", 0);
    r.rotationSpeed = Number(L, t, "rotation_speed", 0);
    lua_getfield(L, t, "randomize_rotation_speed");
    r.randomize = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    r.velocity = Number(L, t, "velocity", 0);
    r.duration = Number(L, t, "duration", -1);
    r.fadeout = Number(L, t, "fadeout_point", 0);
    r.pulse = Number(L, t, "pulse_interval", -1);
    r.fontSize = Number(L, t, "font_size", 30);
    Pair(L, t, "color", "r", "g", &r.r, &r.g);
    double unused = 0;
    Pair(L, t, "color", "b", "b", &r.b, &unused);
    r.outlineFromGame = String(L, t, "outline") == "fromgame";
    r.outline = Number(L, t, "outline", 0);
    out.push_back(std::move(r));
    lua_pop(L, 1);
  }
  lua_settop(L, list - 1);
}

struct TWorld {
  std::string root;
  TSpecialEffectsManager manager;
  SSpecialEffectScriptParams params;
  std::vector<SRecord> records;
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
    // The first start reads the script's file; later ones run it afresh.
    if (StartOurs() != 2) std::abort();
    if (StartRef() != 2) std::abort();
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
  size_t StartRef() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushnumber(L, 1.0);
    lua_setglobal(L, "kDeviceScale");
    if (luaL_loadbuffer(L, kScript, std::strlen(kScript), kScriptName) != 0 || lua_pcall(L, 0, 0, 0) != 0)
      std::abort();
    records.clear();
    ReadRecords(L, records);
    lua_close(L);
    return records.size();
  }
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

void Run(benchmark::State& state, bool ours) {
  TWorld& w = World();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(ours ? w.StartOurs() : w.StartRef());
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
    else
      jxbench_effect_starts_ref(&w, kProbeStarts);
  }
}

void Instructions(benchmark::State& state, bool ours) {
  const double total =
      jxbench::CallgrindInstructions("JX_EFFECT_PROBE=" + std::string(ours ? "ours" : "ref"),
                                     ours ? "jxbench_effect_starts_ours" : "jxbench_effect_starts_ref");
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double perStart = total / kProbeStarts;
  for (auto _ : state) state.SetIterationTime(perStart * 1e-9);
  state.counters["instr/start"] = perStart;
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("EffectStart/ours", [](benchmark::State& s) { Run(s, true); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("EffectStart/ref", [](benchmark::State& s) { Run(s, false); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("EffectStartInstructions/ours", [](benchmark::State& s) { Instructions(s, true); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("EffectStartInstructions/ref", [](benchmark::State& s) { Instructions(s, false); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return true;
}();

}  // namespace
