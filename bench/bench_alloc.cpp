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
// Every other form pairs with these too, so that nothing a library
// allocates reaches a deallocation of another allocator (a sanitizer's
// runtime, which brings its own, tells the two apart).
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (sCounting.load(std::memory_order_relaxed)) sAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void* operator new(size_t n, std::align_val_t align) {
  if (sCounting.load(std::memory_order_relaxed)) sAllocations.fetch_add(1, std::memory_order_relaxed);
  const size_t a = static_cast<size_t>(align);
  // aligned_alloc wants a whole number of alignments.
  if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a + (n ? 0 : a))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t align) { return operator new(n, align); }
void* operator new(size_t n, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return operator new(n, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return operator new(n, align, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
