// A counting operator new for the model tests' binary: a test shows that a
// call allocates nothing by counting between Start and Stop.
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/model/model_fixture.h"

namespace {
std::atomic<bool> sModelCounting{false};
std::atomic<uint64_t> sModelAllocations{0};
}  // namespace

namespace modeltest {

void StartCountingModelAllocations() {
  sModelAllocations.store(0);
  sModelCounting.store(true);
}

uint64_t StopCountingModelAllocations() {
  sModelCounting.store(false);
  return sModelAllocations.load();
}

}  // namespace modeltest

// The replacements pair malloc with free; the compiler cannot see that both
// halves are ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (sModelCounting.load(std::memory_order_relaxed)) sModelAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
