// The heap set up for the GL driver: memory freed at the end of a frame stays
// with the process, so the next frame's blocks are pages touched before (no
// page fault each) instead of fresh ones from the system.
#include <gtest/gtest.h>
#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/render/gles/driverheap.h"

namespace jxtest {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnHeap = false;  // the sanitizer's allocator has no such settings
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnHeap = false;
#else
constexpr bool kOwnHeap = true;
#endif
#else
constexpr bool kOwnHeap = true;
#endif

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// A frame's worth of driver memory as a software GL bins it: 64 KiB blocks,
// every page written, all freed newest first at the frame's end.
constexpr int kBlocks = 512;  // 32 MiB
constexpr size_t kBlockBytes = 64 * 1024 + 16;

std::vector<char*> TakeAndTouch() {
  std::vector<char*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    auto* b = static_cast<char*>(std::malloc(kBlockBytes));
    if (!b) break;
    std::memset(b, i & 0xFF, kBlockBytes);
    blocks.push_back(b);
  }
  return blocks;
}

void FreeNewestFirst(std::vector<char*>& blocks) {
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  blocks.clear();
}

TEST(DriverHeap, SecondFrameReusesTheFirstFramesPages) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the C library has no heap settings";
#endif
  if (!kOwnHeap) GTEST_SKIP() << "a sanitizer replaces the heap";
  CV52::jxKeepDriverHeap();
  CV52::jxKeepDriverHeap();  // a second call changes nothing
  std::vector<char*> blocks = TakeAndTouch();
  ASSERT_EQ(blocks.size(), static_cast<size_t>(kBlocks));
  FreeNewestFirst(blocks);
#if defined(__GLIBC__)
  // The freed top of the heap stays: at least the frame's 32 MiB are still
  // the process's.
  EXPECT_GE(mallinfo2().fordblks, static_cast<size_t>(kBlocks) * kBlockBytes);
#endif
  // A second frame finds those pages: against the 8,192 faults of fresh
  // pages, at most a few (the kernel's own, another thread's).
  const long before = MinorFaults();
  blocks = TakeAndTouch();
  const long faults = MinorFaults() - before;
  ASSERT_EQ(blocks.size(), static_cast<size_t>(kBlocks));
  FreeNewestFirst(blocks);
  EXPECT_LT(faults, kBlocks) << "the second frame's blocks were fresh pages";
}

}  // namespace
}  // namespace jxtest
