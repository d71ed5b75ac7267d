// Asset registry look-ups against a hashed map of weak references behind a
// plain mutex.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_main.h"
#include "core/asset.h"

using CV52::str;
using CV52::TAsset;
using CV52::TAssetManager;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About("an asset found by name among 20,000 registered names, against a hash map under a lock");

// Each asset is registered under two names, which makes 20,000 entries.
constexpr int kAssets = 10000;

// Both calls return true, so the second always runs. The counter name must match the one
// GetAssetOurs sets, or the reporter counts the bound as missed.
const bool kGoals = jxbench::Goal("GetAssetHit", 6.0, "ordered registry vs hash map") &&
                    jxbench::AtMost("GetAssetHit", "ns/lookup", 1000);

// Index 41 gives "gfx/level1/sprite41.png". The index makes each name unique.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < kAssets; ++i)
    names.push_back("gfx/level" + std::to_string(i % 40) + "/sprite" + std::to_string(i) + ".png");
  return names;
}

// The order of look-ups: every asset once, shuffled, so that each look-up
// walks a different path.
std::vector<int> Order() {
  std::vector<int> order(kAssets);
  for (int i = 0; i < kAssets; ++i) order[static_cast<size_t>(i)] = i;
  // The fixed seed gives both sides the same order.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  return order;
}

void GetAssetOurs(benchmark::State& state) {
  TAssetManager manager;
  std::vector<std::shared_ptr<TAsset>> assets;
  std::vector<str> keys;
  for (const std::string& name : Names()) {
    assets.push_back(std::make_shared<TAsset>());
    // Keys are converted ahead of time, so the timed loop does not build them.
    keys.emplace_back(name.c_str());
    manager.AddAsset(keys.back(), assets.back(), true);  // the name and its short form
  }
  const std::vector<int> order = Order();
  size_t i = 0;
  for (auto _ : state) {
    // The returned reference is dropped at the end of each iteration, so that cost is timed too.
    std::shared_ptr<TAsset> found = manager.GetAsset(keys[static_cast<size_t>(order[i])]);
    benchmark::DoNotOptimize(found.get());
    if (++i == order.size()) i = 0;
  }
  state.counters["registry"] = static_cast<double>(manager.GetRegisteredCount());
  jxbench::TimePerItem(state, "ns/lookup", 1);
}

void GetAssetRef(benchmark::State& state) {
  std::unordered_map<std::string, std::weak_ptr<TAsset>> registry;
  std::mutex lock;
  // These strong references keep the assets alive; the map holds only weak ones, and lock() would
  // otherwise answer null.
  std::vector<std::shared_ptr<TAsset>> assets;
  std::vector<std::string> keys;
  for (const std::string& name : Names()) {
    assets.push_back(std::make_shared<TAsset>());
    keys.push_back(name);
    registry[name] = assets.back();
    // Cuts the extension at the last dot, so "gfx/level1/sprite41" finds the same asset.
    registry[name.substr(0, name.rfind('.'))] = assets.back();
  }
  const std::vector<int> order = Order();
  size_t i = 0;
  for (auto _ : state) {
    // Declared outside the locked block, so the reference is released after the mutex.
    std::shared_ptr<TAsset> found;
    {
      std::lock_guard<std::mutex> hold(lock);
      const auto it = registry.find(keys[static_cast<size_t>(order[i])]);
      if (it != registry.end()) found = it->second.lock();
    }
    benchmark::DoNotOptimize(found.get());
    if (++i == order.size()) i = 0;
  }
  state.counters["registry"] = static_cast<double>(registry.size());
}

// The part before the slash must equal the goal's name, as the reporter finds the goal by it.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("GetAssetHit/ours", GetAssetOurs);
  benchmark::RegisterBenchmark("GetAssetHit/ref", GetAssetRef);
  return kGoals;
}();

}  // namespace
