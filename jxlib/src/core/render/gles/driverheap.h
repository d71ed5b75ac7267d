// The process heap as the GL driver needs it. A software GL (and the user-space
// part of many hardware ones) bins every draw into memory it takes from the C
// library's heap and frees once the batch of draws is rasterised: with a
// texture change every sprite Mesa's software renderer takes a 64 KiB block a
// draw, tens of megabytes in flight at 20,000 sprites. The C library returns a
// freed top of its heap to the system as soon as more than 128 KiB lie free
// there, so the next batch took the same memory back page by page, each first
// touch a page fault (thousands a frame). Kept instead, the driver finds the
// pages it used before.
#pragma once

#include <cstddef>

namespace CV52 {

// Free heap the C library keeps rather than returning it to the system, and
// the size from which a block gets its own mapping (unmapped again when freed).
inline constexpr size_t kKeptFreeHeapBytes = size_t{1} << 30;
inline constexpr size_t kOwnMappingBytes = size_t{32} << 20;

// Sets both, once per process; later calls do nothing. Where the C library has
// no such settings (or the heap is replaced, as under a sanitizer) it does
// nothing, and says so once in the log when a setting was refused.
void jxKeepDriverHeap();

}  // namespace CV52
