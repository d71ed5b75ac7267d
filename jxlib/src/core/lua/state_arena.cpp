#include "core/lua/state_arena.h"

#include <lua5.1/lua.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/lua/interrupt.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JX_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define JX_ARENA_ASAN 1
#endif

#ifdef JX_ARENA_ASAN
#include <sanitizer/asan_interface.h>
// Free blocks and unused page space stay poisoned, so that the address
// sanitizer still sees a state read a block after Lua freed it.
#define JX_ARENA_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define JX_ARENA_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define JX_ARENA_POISON(at, size) ((void)(at), (void)(size))
#define JX_ARENA_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace CV52 {

static_assert(sizeof(void*) <= TLuaStateArena::kGrain, "a free block holds its link");

namespace {

// Pages of closed states, kept for the next state the thread makes: states
// come and go every few frames, and a page from the C library is often
// fresh memory the system has to map on first touch. At most kPooled pages
// (1 MB) a thread; freed when the thread ends. The list itself is trivially
// destructible, so that a state closed later in the thread's exit (by a
// static's destructor) still finds it, closed, and frees its pages at once.
struct SPagePool {
  static constexpr size_t kPooled = 64;
  void* mHead;  // each page's first word links the next
  size_t mCount;
  bool mClosed;
};

thread_local SPagePool tPagePool;  // zero-initialised

// Pages taken from the C library and not yet given back, in every thread.
std::atomic<size_t> gPagesHeld{0};

void FreePage(void* page) {
  std::free(page);
  gPagesHeld.fetch_sub(1, std::memory_order_relaxed);
}

// Frees the thread's kept pages as the thread ends.
struct SPagePoolCloser {
  ~SPagePoolCloser() {
    while (tPagePool.mHead) {
      void* next = *static_cast<void**>(tPagePool.mHead);
      JX_ARENA_UNPOISON(tPagePool.mHead, TLuaStateArena::kPageBytes);
      FreePage(tPagePool.mHead);
      tPagePool.mHead = next;
    }
    tPagePool.mCount = 0;
    tPagePool.mClosed = true;
  }
};

thread_local SPagePoolCloser tPagePoolCloser;

void* TakePage() {
  SPagePool& pool = tPagePool;
  if (!pool.mHead) {
    void* page = std::malloc(TLuaStateArena::kPageBytes);
    if (page) gPagesHeld.fetch_add(1, std::memory_order_relaxed);
    return page;
  }
  void* page = pool.mHead;
  pool.mHead = *static_cast<void**>(page);
  --pool.mCount;
  return page;
}

void GivePage(void* page) {
  SPagePool& pool = tPagePool;
  if (pool.mClosed || pool.mCount >= SPagePool::kPooled) {
    FreePage(page);
    return;
  }
  // The closer exists from the thread's first kept page on.
  (void)&tPagePoolCloser;
  // Only the link is readable while the page waits.
  JX_ARENA_POISON(static_cast<char*>(page) + sizeof(void*), TLuaStateArena::kPageBytes - sizeof(void*));
  *static_cast<void**>(page) = pool.mHead;
  pool.mHead = page;
  ++pool.mCount;
}

}  // namespace

size_t TLuaStateArena::PagesHeld() { return gPagesHeld.load(std::memory_order_relaxed); }

TLuaStateArena::~TLuaStateArena() {
  while (mPages) {
    SPage* next = mPages->mNext;
    JX_ARENA_UNPOISON(mPages, kPageBytes);
    GivePage(mPages);
    mPages = next;
  }
}

bool TLuaStateArena::AddPage() {
  void* memory = TakePage();
  if (!memory) return false;
  SPage* page = static_cast<SPage*>(memory);
  page->mNext = mPages;
  mPages = page;
  ++mPageCount;
  // What was left of the last page is too small for the block asked for; at
  // most kSmallLimit bytes a page go unused.
  mCursor = static_cast<char*>(memory) + sizeof(SPage);
  mEnd = static_cast<char*>(memory) + kPageBytes;
  JX_ARENA_POISON(mCursor, static_cast<size_t>(mEnd - mCursor));
  return true;
}

void* TLuaStateArena::Take(size_t size) {
  if (size > kSmallLimit) return std::malloc(size);
  const size_t sizeClass = ClassOf(size);
  const size_t bytes = (sizeClass + 1) * kGrain;
  if (SFreeBlock* block = mFree[sizeClass]) {
    JX_ARENA_UNPOISON(block, bytes);
    mFree[sizeClass] = block->mNext;
    return block;
  }
  if (static_cast<size_t>(mEnd - mCursor) < bytes && !AddPage()) return nullptr;
  void* block = mCursor;
  mCursor += bytes;
  JX_ARENA_UNPOISON(block, bytes);
  return block;
}

void TLuaStateArena::Give(void* block, size_t size) {
  if (size > kSmallLimit) {
    std::free(block);
    return;
  }
  const size_t sizeClass = ClassOf(size);
  SFreeBlock* free = static_cast<SFreeBlock*>(block);
  free->mNext = mFree[sizeClass];
  mFree[sizeClass] = free;
  JX_ARENA_POISON(block, (sizeClass + 1) * kGrain);
}

void* TLuaStateArena::Allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
  TLuaStateArena* arena = static_cast<TLuaStateArena*>(ud);
  if (newSize == 0) {
    if (!block) return nullptr;
    // A signal may interrupt the state until its own block goes.
    if (block == arena->mRoot && arena->mOpen) jxLuaForgetState(arena->mKnownSlot);
    arena->Give(block, oldSize);
    if (block == arena->mRoot) {
      // lua_close frees the state's own block last.
      arena->mRoot = nullptr;
      if (arena->mOpen) delete arena;
    }
    return nullptr;
  }
  if (!block) {
    void* fresh = arena->Take(newSize);
    if (!arena->mRoot && !arena->mOpen) arena->mRoot = fresh;
    return fresh;
  }
  const bool oldSmall = oldSize <= kSmallLimit;
  const bool newSmall = newSize <= kSmallLimit;
  // A block that shrinks within the small sizes stays where it is: it is
  // later freed under its new, smaller size, into a class it is large
  // enough for.
  if (oldSmall && newSmall && ClassOf(newSize) <= ClassOf(oldSize)) return block;
  if (!oldSmall && !newSmall) return std::realloc(block, newSize);
  void* moved = arena->Take(newSize);
  if (!moved) return nullptr;
  std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
  arena->Give(block, oldSize);
  return moved;
}

lua_State* TLuaStateArena::NewState() {
  TLuaStateArena* arena = new (std::nothrow) TLuaStateArena;
  if (!arena) return nullptr;
  lua_State* L = lua_newstate(&TLuaStateArena::Allocate, arena);
  if (!L) {
    // A state that failed to open has freed what it took; the pages remain.
    delete arena;
    return nullptr;
  }
  arena->mOpen = true;
  arena->mKnownSlot = jxLuaKnowState(L);
  return L;
}

}  // namespace CV52
