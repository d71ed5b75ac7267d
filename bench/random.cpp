// TRandom against the standard library's Mersenne Twister, which produces
// the same words for a single-word seed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench_main.h"
#include "base/random.h"

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About("4,096 draws of the engine's generator against the standard library's");

const bool kGoals = jxbench::Goal("Rand32", 1.2);

constexpr int kDraws = 4096;

void Rand32Ours(benchmark::State& state) {
  CV52::TRandom r;
  r.Seed(5489);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int i = 0; i < kDraws; ++i) sum += r.Rand32();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void Rand32Ref(benchmark::State& state) {
  std::mt19937 r(5489);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int i = 0; i < kDraws; ++i) sum += r();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Rand32/ours", Rand32Ours);
  benchmark::RegisterBenchmark("Rand32/ref", Rand32Ref);
  return kGoals;
}();

}  // namespace
