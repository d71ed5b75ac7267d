#include "core/render/gles/driverheap.h"

#include <climits>

// Under a sanitizer the heap is the sanitizer's own, which has no such
// settings: nothing to set and nothing to report.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define JX_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define JX_OWN_HEAP 0
#endif
#endif
#if !defined(JX_OWN_HEAP) && defined(__GLIBC__)
#define JX_OWN_HEAP 1
#include <malloc.h>
#endif

#include "base/debug.h"

namespace CV52 {

void jxKeepDriverHeap() {
#if defined(JX_OWN_HEAP) && JX_OWN_HEAP
  // Static initialisation runs once even when two threads get here together.
  static const bool kSet = [] {
    // Setting either ends the library's own threshold moves (which follow the
    // largest block freed so far), so both are set: a vertex store of a few
    // megabytes renewed every frame stays in the kept heap too.
    const bool trim = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeapBytes)) == 1;
    const bool mapping = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes)) == 1;
    if (!trim || !mapping)
      jxWriteDbg("jxKeepDriverHeap: the C library refused a heap setting (M_TRIM_THRESHOLD or M_MMAP_THRESHOLD); "
                 "the GL driver's freed memory may go back to the system every frame");
    return trim && mapping;
  }();
  (void)kSet;
#endif
}

static_assert(kKeptFreeHeapBytes <= static_cast<size_t>(INT_MAX) && kOwnMappingBytes <= static_cast<size_t>(INT_MAX));

}  // namespace CV52
