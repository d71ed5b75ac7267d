// Ten Lua particle systems of 500 particles, each update queueing "move",
// "cFade", "fScale" and "expire" from its script, then building every
// particle's quad; against a plain loop doing the same arithmetic on an
// array of structs and writing the same vertices. Counters: heap
// allocations per frame and per particle after warm-up, and the share of
// the frame spent in the scripts' Update calls. Wall time on a loaded
// machine is noise: ParticlesPaired measures ours and the plain loop in
// turns of a few frames, so that a change of load between the two does not
// show in their ratio; the repeatable ratio is the instructions per system
// and frame under callgrind (ParticleInstructions), split into the scripts'
// Update calls, the processing and the quads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "compat/cv35/lua_particle_system.h"
#include "core/lua/script.h"
#include "core/render/vertexset.h"

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "10 particle systems of 500 particles with four processes queued by their scripts every update, every quad "
        "built, against a plain loop over structs doing the same arithmetic") &&
    jxbench::WhyMissed("Particles",
                       "the time ratio moves with the machine's load; the instruction ratio is the stable figure") &&
    jxbench::WhyMissed("ParticlesPaired",
                       "the time ratio moves with the machine's load; the instruction ratio is the stable figure");

using namespace CV52;
using namespace CV35;

const bool kGoals = jxbench::Goal("Particles", 2.0, "10 systems x 500 particles, 4 processes each update") &&
                    jxbench::Goal("ParticlesPaired", 2.0, "the same, ours and the plain loop in alternation") &&
                    jxbench::Goal("ParticleInstructions", 2.0, "instructions per system and frame, callgrind");

constexpr int kSystems = 10;
constexpr int kParticles = 500;
constexpr int kFrameMs = 16;

const char* const kScript =
    "function Init()\n"
    "  SetNumParticles(500) SetTexture('none')\n"
    "  InitVelocity('vRange', Vec3(-20, -40, 0), Vec3(20, 40, 0))\n"
    "  InitPosition('vRadius', 30, Vec3(0, 0, 0))\n"
    "  CreateParticles(500)\n"
    "end\n"
    "function Update(ms)\n"
    "  Do('move')\n"
    "  DoColor('cFade', Color(1, 1, 1, 1), 100000000, Color(1, 0.5, 0, 0))\n"
    "  DoScale('fScale', 1, 100000000, 2)\n"
    "  Do('expire', 2000000000)\n"
    "end\n";

// The same work written plainly.
struct SPlain {
  TVec3 position, velocity;
  TColor32 color;
  int32_t age;
  float scale;
  TVec3 up;
};

void BuildQuad(TTransformedLitVert* out, const TVec3& position, float scale, const TVec3& up, TColor32 color) {
  const float w = scale, h = scale, ux = up.x, uy = up.y;
  const float x0 = position.x - 0.5f, y0 = position.y - 0.5f;
  static constexpr float kCorner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int c = 0; c < 4; ++c) {
    const float du = kCorner[c][0] - 0.5f, dv = kCorner[c][1] - 0.5f;
    out[c].mPosition = TVec3(x0 - du * w * uy - dv * h * ux, y0 + du * w * ux - dv * h * uy, 0.1f);
    out[c].mColor = color;
    out[c].mUV = TVec2(kCorner[c][0], kCorner[c][1]);
  }
}

// Ten systems running the script, and the vertex array their quads go to.
struct TOurs {
  std::vector<std::unique_ptr<TLuaParticleSystem>> systems;
  std::vector<TTransformedLitVert> vertices;
  explicit TOurs(int particles = kParticles) : vertices(kParticles * 4) {
    for (int i = 0; i < kSystems; ++i) {
      systems.push_back(std::make_unique<TLuaParticleSystem>());
      systems.back()->Init(str(kScript));
      if (particles != kParticles)
        systems.back()->GetScript()->DoLuaString(str::getFormatted("SetNumParticles(%d)", particles));
    }
    jxParticleRandom()->Seed(1);
  }
  void Frame() {
    for (auto& s : systems) {
      s->Update(kFrameMs);
      // The quads as Draw2d writes them for its indexed draw.
      s->WriteQuads(0, vertices.data(), TVec2(0, 0));
      benchmark::DoNotOptimize(vertices.data());
    }
  }
  void Updates() {
    for (auto& s : systems) s->Update(kFrameMs);
  }
  void Quads() {
    for (auto& s : systems) {
      s->WriteQuads(0, vertices.data(), TVec2(0, 0));
      benchmark::DoNotOptimize(vertices.data());
    }
  }
};

// The same particles as plain structs, and the same vertex array.
struct TRef {
  std::vector<std::vector<SPlain>> systems;
  std::vector<TTransformedLitVert> vertices;
  TRef() : systems(kSystems, std::vector<SPlain>(kParticles)), vertices(kParticles * 4) {
    TRandom random;
    random.Seed(1);
    for (auto& s : systems)
      for (SPlain& p : s) {
        p.velocity = TVec3(random.RandFloat() * 40 - 20, random.RandFloat() * 80 - 40, 0);
        const float a = random.RandFloat() * 6.2831853f;
        p.position = TVec3(30 * std::cos(a), 30 * std::sin(a), 0);
        p.color = TColor32(0xFFFFFFFFu);
        p.age = 0;
        p.scale = 1;
        p.up = TVec3(0, -1, 0);
      }
  }
  void Frame() {
    const TColor32 from(0xFFFFFFFFu), to(255, 127, 0, 0);
    const int32_t duration = 100000000;
    auto lerp = [](uint8_t a, uint8_t b, float x) {
      return static_cast<uint8_t>(static_cast<float>(a) + x * (static_cast<float>(b) - static_cast<float>(a)));
    };
    for (auto& s : systems) {
      TTransformedLitVert* out = vertices.data();
      for (SPlain& p : s) {
        const float k = kFrameMs / 1000.0f;
        p.position.x += p.velocity.x * k;
        p.position.y += p.velocity.y * k;
        p.position.z += p.velocity.z * k;
        const float x = static_cast<float>(p.age) / static_cast<float>(duration);
        p.color = TColor32(lerp(from.Red(), to.Red(), x), lerp(from.Green(), to.Green(), x),
                           lerp(from.Blue(), to.Blue(), x), lerp(from.Alpha(), to.Alpha(), x));
        p.scale = 1 + x * (2 - 1);
        if (p.age > 2000000000) continue;
        BuildQuad(out, p.position, p.scale, p.up, p.color);
        out += 4;
      }
      benchmark::DoNotOptimize(vertices.data());
    }
  }
};

void ParticlesOurs(benchmark::State& state) {
  TOurs ours;
  for (int i = 0; i < 20; ++i) ours.Frame();  // warm-up
  long long frames = 0;
  jxbench::StartCountingAllocations();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ours.Frame();
    ++frames;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double allocations =
      static_cast<double>(jxbench::StopCountingAllocations()) / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = allocations;
  state.counters["allocs_per_particle"] = allocations / (kSystems * kParticles);
  // The script's share: the same Update on a system without particles
  // costs what the Lua side costs (queueing does not depend on the pool).
  TLuaParticleSystem empty;
  empty.Init(str(kScript));
  empty.GetScript()->DoLuaString(str("SetNumParticles(0)"));
  constexpr int kRounds = 2000;
  const auto luaStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) empty.Update(kFrameMs);
  const double luaPerUpdate =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - luaStart).count() / kRounds;
  state.counters["lua_update_share"] = total > 0 ? luaPerUpdate * kSystems * static_cast<double>(frames) / total : 0;
  state.counters["live"] = ours.systems[0]->GetLiveCount();
  state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}

void ParticlesRef(benchmark::State& state) {
  TRef ref;
  for (auto _ : state) ref.Frame();
  state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}

// Wall time per frame of ours and of the plain loop measured in turns of a
// few frames each, so that a change in the machine's load between the two
// measurements does not show in their ratio; measured once for the pair.
struct SPaired {
  double ours = 0, ref = 0;  // seconds per frame
};
const SPaired& MeasurePaired() {
  static const SPaired sPaired = [] {
    TOurs ours;
    TRef ref;
    for (int i = 0; i < 20; ++i) {
      ours.Frame();
      ref.Frame();
    }
    constexpr int kTurns = 200, kFramesATurn = 16;
    using TClock = std::chrono::steady_clock;
    TClock::duration oursTime{}, refTime{};
    for (int turn = 0; turn < kTurns; ++turn) {
      const auto start = TClock::now();
      for (int f = 0; f < kFramesATurn; ++f) ours.Frame();
      const auto middle = TClock::now();
      for (int f = 0; f < kFramesATurn; ++f) ref.Frame();
      oursTime += middle - start;
      refTime += TClock::now() - middle;
    }
    constexpr double kFrames = static_cast<double>(kTurns) * kFramesATurn;
    return SPaired{std::chrono::duration<double>(oursTime).count() / kFrames,
                   std::chrono::duration<double>(refTime).count() / kFrames};
  }();
  return sPaired;
}

void ParticlesPairedOurs(benchmark::State& state) {
  const double seconds = MeasurePaired().ours;
  for (auto _ : state) state.SetIterationTime(seconds);
}

void ParticlesPairedRef(benchmark::State& state) {
  const double seconds = MeasurePaired().ref;
  for (auto _ : state) state.SetIterationTime(seconds);
}

constexpr int kProbeFrames = 4;

}  // namespace

// Entry points callgrind collects in (whole call trees, by name): a whole
// frame of ours and of the plain loop, the Update calls of systems without
// particles (the scripts' share) and the quads alone.
JXBENCH_PROBED void jxbench_particles_ours(TOurs* ours, int frames) {
  for (int f = 0; f < frames; ++f) ours->Frame();
}

JXBENCH_PROBED void jxbench_particles_ref(TRef* ref, int frames) {
  for (int f = 0; f < frames; ++f) ref->Frame();
}

JXBENCH_PROBED void jxbench_particles_script(TOurs* ours, int frames) {
  for (int f = 0; f < frames; ++f) ours->Updates();
}

JXBENCH_PROBED void jxbench_particles_quads(TOurs* ours, int frames) {
  for (int f = 0; f < frames; ++f) ours->Quads();
}

namespace {

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_PARTICLES_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    if (std::strcmp(probe, "ref") == 0) {
      TRef ref;
      for (int i = 0; i < 20; ++i) ref.Frame();
      jxbench_particles_ref(&ref, kProbeFrames);
      continue;
    }
    const bool script = std::strcmp(probe, "script") == 0;
    TOurs ours(script ? 0 : kParticles);
    for (int i = 0; i < 20; ++i) ours.Frame();  // warm-up
    if (script)
      jxbench_particles_script(&ours, kProbeFrames);
    else if (std::strcmp(probe, "quads") == 0)
      jxbench_particles_quads(&ours, kProbeFrames);
    else
      jxbench_particles_ours(&ours, kProbeFrames);
  }
}

// Instructions per system and frame of one probe, measured by running this
// program again under callgrind (valgrind on the path); -1 when that cannot
// be done.
double InstructionsPerSystemFrame(const char* probe) {
  const double total = jxbench::CallgrindInstructions(std::string("JX_PARTICLES_PROBE=") + probe,
                                                      std::string("jxbench_particles_") + probe);
  return total < 0 ? -1 : total / (static_cast<double>(kSystems) * kProbeFrames);
}

void Report(benchmark::State& state, double value) {
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
}

void InstructionsOurs(benchmark::State& state) {
  const double frame = InstructionsPerSystemFrame("ours");
  const double script = InstructionsPerSystemFrame("script");
  const double quads = InstructionsPerSystemFrame("quads");
  if (frame < 0 || script < 0 || quads < 0) return state.SkipWithError("the callgrind probe failed");
  Report(state, frame);
  state.counters["instr/system/frame"] = frame;
  state.counters["script_update"] = script;
  state.counters["processing/particle"] = (frame - script - quads) / kParticles;
  state.counters["quads/particle"] = quads / kParticles;
  state.counters["script_share"] = frame > 0 ? script / frame : 0;
}

void InstructionsRef(benchmark::State& state) {
  const double frame = InstructionsPerSystemFrame("ref");
  if (frame < 0) return state.SkipWithError("the callgrind probe failed");
  Report(state, frame);
  state.counters["instr/system/frame"] = frame;
  state.counters["instr/particle"] = frame / kParticles;
}

const bool kRegistered = [] {
  if (std::getenv("JX_PARTICLES_PROBE")) {
    benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
    return kGoals;
  }
  benchmark::RegisterBenchmark("Particles/ours", ParticlesOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Particles/ref", ParticlesRef)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParticlesPaired/ours", ParticlesPairedOurs)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParticlesPaired/ref", ParticlesPairedRef)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParticleInstructions/ours", InstructionsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("ParticleInstructions/ref", InstructionsRef)->Iterations(1)->UseManualTime();
  return kGoals;
}();

}  // namespace
