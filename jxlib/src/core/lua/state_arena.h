#pragma once

#include <cstddef>

struct lua_State;

namespace CV52 {

// The memory of one Lua state. A state is made and closed every time a
// figure changes animation, and the C library's allocator spent a third of
// that on the thousands of small blocks a state's libraries, strings and
// closures take. Blocks of up to kSmallLimit bytes come from the arena's own
// pages, a free list per 16-byte size class; larger ones from the C
// library. Lua 5.1 gives the allocator every block's size when it frees or
// resizes it, which is what lets the arena keep no size of its own.
//
// The arena goes with its state: it gives its pages up when Lua frees the
// state's first block, the state itself, which lua_close does last; the
// thread keeps up to 1 MB of them for its next states. A state is used by
// one thread at a time, and so is its arena.
class TLuaStateArena {
 public:
  static constexpr size_t kGrain = 16;
  static constexpr size_t kSmallLimit = 512;
  static constexpr size_t kPageBytes = 16384;

  // The lua_Alloc over an arena (`ud`).
  static void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize);

  // A new state over a new arena; null when no memory is left.
  static lua_State* NewState();

  // Pages the arena holds (for tests: pages are its only memory).
  size_t PageCount() const { return mPageCount; }
  // Pages taken from the C library and not given back, by every arena and
  // every thread's kept pages together (for tests).
  static size_t PagesHeld();

  ~TLuaStateArena();

 private:
  static constexpr size_t kClasses = kSmallLimit / kGrain;

  struct SFreeBlock {
    SFreeBlock* mNext;
  };
  // At the head of every page; blocks follow it, 16-byte aligned.
  struct alignas(16) SPage {
    SPage* mNext;
  };

  static size_t ClassOf(size_t size) { return (size - 1) / kGrain; }
  void* Take(size_t size);
  void Give(void* block, size_t size);
  bool AddPage();

  SFreeBlock* mFree[kClasses] = {};
  char* mCursor = nullptr;
  char* mEnd = nullptr;
  SPage* mPages = nullptr;
  size_t mPageCount = 0;
  void* mRoot = nullptr;  // the state's own block, its first
  bool mOpen = false;     // lua_newstate returned: freeing the root ends the arena
  size_t mKnownSlot = 0;  // the state's slot among those a signal can interrupt (core/lua/interrupt.h)
};

}  // namespace CV52
