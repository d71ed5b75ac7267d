#include "bench_alloc.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> sCounting{false};
std::atomic<uint64_t> sAllocations{0};
}  // namespace

namespace jxbench {

void StartCountingAllocations() {
  sAllocations.store(0);
  sCounting.store(true);
}

uint64_t StopCountingAllocations() {
  sCounting.store(false);
  return sAllocations.load();
}

}  // namespace jxbench

// The replacements pair malloc with free; the compiler cannot see that both
// halves are ours. Counting off costs one relaxed load per allocation.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (sCounting.load(std::memory_order_relaxed)) sAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
