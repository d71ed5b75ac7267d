// Counting of the C++ heap allocations a benchmark program makes, to show
// that a per-frame or per-call path allocates nothing. A program that uses it
// links jxbench_alloc, whose replacement operator new does the counting.
#pragma once

#include <cstdint>

namespace jxbench {

// Starts counting, from zero, the allocations made on any thread.
void StartCountingAllocations();

// Stops counting; answers the allocations made since the start.
uint64_t StopCountingAllocations();

}  // namespace jxbench
