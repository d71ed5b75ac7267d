// One pass of a task list against a plain loop over function objects doing
// the same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench_main.h"
#include "core/task.h"

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About("one pass of a list of 10,000 tasks against a loop over std::functions") &&
                    jxbench::WhyMissed("DoAll",
                                       "each task is a separate object reached through a pointer and asked two virtual "
                                       "questions, where the reference calls functions stored side by side");

const bool kGoals = jxbench::Goal("DoAll", 2.0);

// Each run bumps a counter held in the task itself, the same small piece of work that the
// reference lambda does on its captured counter.
class TCountTask : public CV52::TTask {
 public:
  bool DoTask() override {
    ++mRuns;
    return true;
  }
  uint64_t mRuns = 0;
};

void DoAllOurs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CV52::TTaskList list;
  for (int i = 0; i < n; ++i) list.AdoptTask(new TCountTask);
  for (auto _ : state) list.DoAll(CV52::TTask::kUpdateContext);
  // Counts single tasks, not passes, so the reported rate is per task: 3 iterations over 10,000
  // tasks give 30,000 items.
  state.SetItemsProcessed(state.iterations() * n);
}

void DoAllRef(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::function<bool()>> tasks;
  // The init-capture gives every function its own counter, and `mutable` is needed because a
  // lambda's captures are otherwise const when it is called.
  for (int i = 0; i < n; ++i) tasks.emplace_back([runs = uint64_t{0}]() mutable {
    ++runs;
    return true;
  });
  for (auto _ : state) {
    int kept = 0;
    // Each true adds 1, so a pass over 10,000 tasks ends with 10,000; using the sum keeps the
    // results of the calls live.
    for (auto& task : tasks) kept += task();
    benchmark::DoNotOptimize(kept);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The lambda runs during static initialisation, so both cases are registered before main; kGoals,
// defined earlier in this file, is already set by then.
const bool kRegistered = [] {
  for (auto* b : {benchmark::RegisterBenchmark("DoAll/ours", DoAllOurs),
                  benchmark::RegisterBenchmark("DoAll/ref", DoAllRef)})
    b->Arg(10000)->Unit(benchmark::kMicrosecond);
  return kGoals;
}();

}  // namespace
