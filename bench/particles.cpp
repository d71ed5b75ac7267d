// Ten Lua particle systems of 500 particles, each update queueing "move",
// "cFade", "fScale" and "expire" from its script, then building every
// particle's quad; against a plain loop doing the same arithmetic on an
// array of structs and writing the same vertices. Counters: heap
// allocations per frame and per particle after warm-up, and the share of
// the frame spent in the scripts' Update calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "compat/cv35/lua_particle_system.h"
#include "core/lua/script.h"
#include "core/render/vertexset.h"

namespace {

using namespace CV52;
using namespace CV35;

const bool kGoals = jxbench::Goal("Particles", 2.0, "10 systems x 500 particles, 4 processes each update");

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

void ParticlesOurs(benchmark::State& state) {
  std::vector<std::unique_ptr<TLuaParticleSystem>> systems;
  for (int i = 0; i < kSystems; ++i) {
    systems.push_back(std::make_unique<TLuaParticleSystem>());
    systems.back()->Init(str(kScript));
  }
  gRandom->Seed(1);
  std::vector<TTransformedLitVert> vertices(kParticles * 4);
  auto frame = [&]() {
    for (auto& s : systems) {
      s->Update(kFrameMs);
      // The quads as Draw2d writes them for its indexed draw.
      s->WriteQuads(0, vertices.data(), TVec2(0, 0));
      benchmark::DoNotOptimize(vertices.data());
    }
  };
  for (int i = 0; i < 20; ++i) frame();  // warm-up
  long long frames = 0;
  jxbench::StartCountingAllocations();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frame();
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
  state.counters["live"] = systems[0]->GetLiveCount();
  state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}

void ParticlesRef(benchmark::State& state) {
  std::vector<std::vector<SPlain>> systems(kSystems, std::vector<SPlain>(kParticles));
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
  std::vector<TTransformedLitVert> vertices(kParticles * 4);
  const TColor32 from(0xFFFFFFFFu), to(255, 127, 0, 0);
  const int32_t duration = 100000000;
  auto lerp = [](uint8_t a, uint8_t b, float x) {
    return static_cast<uint8_t>(static_cast<float>(a) + x * (static_cast<float>(b) - static_cast<float>(a)));
  };
  for (auto _ : state) {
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
  state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Particles/ours", ParticlesOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Particles/ref", ParticlesRef)->Unit(benchmark::kMicrosecond);
  return kGoals;
}();

}  // namespace
