// A small benchmark program on the benchmarks' shared main (bench/), for
// bench_helper_test.sh: one pair counted by callgrind probes and one pair
// timed plainly. The environment points a probe elsewhere or fails a side:
//   JX_FIXTURE_TOGGLE  the function the "ours" probe counts in
//   JX_FIXTURE_SKIP    the plain pair's "ours" side gives no figure
//   JX_FIXTURE_UNRUN   a goal is registered for a case that never runs (and
//                      the counted pair is left out)
//   JX_FIXTURE_MISS    adds a pair whose "ours" does a hundred times the
//                      work of its reference, against a goal of 1.1x
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_main.h"

JXBENCH_PROBED int jxbench_fixture_work(int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += i * i;
  return sum;
}

namespace {

const bool kGoals = jxbench::Goal("Counted", 1.5, "the same work on both sides") &&
                    jxbench::Goal("Plain", 1000, "the same work on both sides") &&
                    jxbench::About("a sum of squares, counted and timed") &&
                    jxbench::Sides("Plain", "100 squares summed", "the same 100 squares");

void Probe(benchmark::State& state) {
  const bool probed = std::getenv("JX_FIXTURE_PROBE") != nullptr;
  for (auto _ : state)
    if (probed) benchmark::DoNotOptimize(jxbench_fixture_work(10000));
}

void Counted(benchmark::State& state, bool ours) {
  const char* toggle = ours ? std::getenv("JX_FIXTURE_TOGGLE") : nullptr;
  const double total = jxbench::CallgrindInstructions("JX_FIXTURE_PROBE=1", toggle ? toggle : "jxbench_fixture_work");
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  for (auto _ : state) state.SetIterationTime(total * 1e-9);
}

void Plain(benchmark::State& state, bool ours) {
  if (ours && std::getenv("JX_FIXTURE_SKIP")) return state.SkipWithError("the output check did not run");
  for (auto _ : state) benchmark::DoNotOptimize(jxbench_fixture_work(100));
}

void Uneven(benchmark::State& state, bool ours) {
  for (auto _ : state) benchmark::DoNotOptimize(jxbench_fixture_work(ours ? 100000 : 1000));
}

const bool kRegistered = [] {
  if (std::getenv("JX_FIXTURE_MISS")) {
    jxbench::Goal("Uneven", 1.1, "more work on our side");
    jxbench::WhyMissed("Uneven", "ours sums a hundred times as many squares");
    benchmark::RegisterBenchmark("Uneven/ours", [](benchmark::State& s) { Uneven(s, true); })->Iterations(100);
    benchmark::RegisterBenchmark("Uneven/ref", [](benchmark::State& s) { Uneven(s, false); })->Iterations(100);
  }
  if (std::getenv("JX_FIXTURE_UNRUN")) {
    jxbench::Goal("Unrun", 2);
  } else {
    benchmark::RegisterBenchmark("Counted/ours", [](benchmark::State& s) { Counted(s, true); })
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Counted/ref", [](benchmark::State& s) { Counted(s, false); })
        ->Iterations(1)
        ->UseManualTime();
  }
  benchmark::RegisterBenchmark("Plain/ours", [](benchmark::State& s) { Plain(s, true); })->Iterations(1000);
  benchmark::RegisterBenchmark("Plain/ref", [](benchmark::State& s) { Plain(s, false); })->Iterations(1000);
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return kGoals;
}();

}  // namespace
