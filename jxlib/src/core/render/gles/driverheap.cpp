#include "core/render/gles/driverheap.h"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/debug.h"

namespace CV52 {

void jxKeepDriverHeap() {
#if defined(__GLIBC__)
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
