// The level's depth reset of one play tick: 100 depth-managed figures that
// each move a step of at most two pixels a tick, so the list is nearly in
// order, sorted by the level's depth comparison with its insertion sort
// (SDepthSorter::Sort, as TGameLevel::ResetAllDepth does) against
// std::stable_sort with a strict y-then-x comparison over the same depth
// points.
//
// "DepthSort/moving": the figures move every tick. "DepthSort/still": they
// stand. The counter "layer_writes" is the mean number of layers the reset
// writes a tick (every figure's when the order changed, else none); on the
// still floor it must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench_main.h"
#include "core/services.h"
#include "gameplay/depthsorter.h"
#include "gameplay/weddingstateanim.h"

using CV52::TPoint;
using CV52::TSprite;

namespace {

const bool kGoals =
    jxbench::Goal("DepthSort", 1.5, "insertion sort of a nearly sorted list against std::stable_sort") &&
    jxbench::AtMost("DepthSort/still", "layer_writes", 0.0, "no layer is written while nobody moves");

constexpr int kFigures = 100;

struct SFloor {
  SFloor() {
    CV52::TEngineServices::Reset();
    uint32_t seed = 12345;
    for (int i = 0; i < kFigures; ++i) {
      auto figure = TWeddingStateAnim::Create(0);
      seed = seed * 1103515245u + 12345u;
      const float x = static_cast<float>(seed % 1100);
      seed = seed * 1103515245u + 12345u;
      const float y = static_cast<float>(seed % 600);
      figure->mPos = CV52::TVec2(x, y);
      list.push_back(figure.get());
      held.push_back(std::move(figure));
    }
    sorter.Sort(list);
  }
  // Every figure takes a small step, the same steps on every run.
  void Move() {
    for (auto& figure : held) {
      rng = rng * 1103515245u + 12345u;
      figure->mPos.x += static_cast<float>(static_cast<int>(rng >> 16) % 5 - 2);
      rng = rng * 1103515245u + 12345u;
      figure->mPos.y += static_cast<float>(static_cast<int>(rng >> 16) % 5 - 2);
    }
  }
  std::vector<std::shared_ptr<TWeddingStateAnim>> held;
  std::vector<TSprite*> list;
  SDepthSorter sorter;
  uint32_t rng = 777;
};

void Ours(benchmark::State& state, bool moving) {
  SFloor floor;
  std::vector<TSprite*> sorted;
  sorted.reserve(kFigures);
  double writes = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    if (moving) floor.Move();
    sorted.assign(floor.list.begin(), floor.list.end());
    floor.sorter.Sort(sorted);
    if (sorted != floor.list) writes += kFigures;
    floor.list.swap(sorted);
    ++ticks;
    benchmark::DoNotOptimize(floor.list.data());
  }
  state.counters["layer_writes"] = ticks ? writes / static_cast<double>(ticks) : 0.0;
}

void Ref(benchmark::State& state, bool moving) {
  SFloor floor;
  std::vector<std::pair<TPoint, TSprite*>> keyed;
  keyed.reserve(kFigures);
  std::vector<TSprite*> sorted(kFigures);
  double writes = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    if (moving) floor.Move();
    keyed.clear();
    for (TSprite* sprite : floor.list) keyed.emplace_back(floor.sorter.DepthPoint(sprite), sprite);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });
    for (size_t i = 0; i < keyed.size(); ++i) sorted[i] = keyed[i].second;
    if (sorted != floor.list) writes += kFigures;
    floor.list.swap(sorted);
    ++ticks;
    benchmark::DoNotOptimize(floor.list.data());
  }
  state.counters["layer_writes"] = ticks ? writes / static_cast<double>(ticks) : 0.0;
}

const bool kRegistered = [] {
  for (const bool moving : {true, false}) {
    const std::string name = moving ? "DepthSort/moving" : "DepthSort/still";
    benchmark::RegisterBenchmark((name + "/ours").c_str(), Ours, moving);
    benchmark::RegisterBenchmark((name + "/ref").c_str(), Ref, moving);
  }
  return true;
}();

}  // namespace
