// Configuration lookups against a plain map.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench_main.h"
#include "core/platform.h"

using CV52::str;
using CV52::TPlatform;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About("a configuration value read among 60, against a map look-up and copy");

// The && registers the second bound only if the first call returns true.
const bool kGoals = jxbench::Goal("GetConfig", 5.0) && jxbench::AtMost("GetConfig", "ns/lookup", 100);

void Fill() {
  for (int i = 0; i < 60; ++i) TPlatform::SetConfig(str::getFormatted("key%d", i), str::getFormatted("value%d", i));
}

void Ours(benchmark::State& state) {
  // Filled before the timed loop, so only look-ups are measured.
  Fill();
  const str key("key37");
  for (auto _ : state) {
    str v = TPlatform::GetConfig(key);
    benchmark::DoNotOptimize(v.GetData());
  }
  // One look-up per iteration, hence the item count of 1.
  jxbench::TimePerItem(state, "ns/lookup", 1);
}

void Ref(benchmark::State& state) {
  std::map<std::string, std::string> map;
  for (int i = 0; i < 60; ++i) map["key" + std::to_string(i)] = "value" + std::to_string(i);
  const std::string key("key37");
  for (auto _ : state) {
    // The iterator is used without a check against end(), so the key must be present: key37 lies
    // within key0 to key59. Copying the string is part of the timed work.
    std::string v = map.find(key)->second;
    benchmark::DoNotOptimize(v.data());
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("GetConfig/ours", Ours);
  benchmark::RegisterBenchmark("GetConfig/ref", Ref);
  // kGoals is defined earlier in this file, so it is already initialised when this runs.
  return kGoals;
}();

}  // namespace
