#include "core/lua/state_arena.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/lua/lua_loader.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_ASAN 1
#endif
#ifdef ARENA_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace CV52;

namespace {

// Strings of every size class and past the largest, tables grown and shrunk
// again (their parts move between classes and the C library), closures and
// a coroutine; the sums prove no block was handed out twice.
const char kChurn[] = R"lua(
local total, kept = 0, {}
for round = 1, 40 do
  local t = {}
  for i = 1, 300 do
    local s = string.rep(string.char(65 + (i + round) % 26), (i * 7 + round) % 700 + 1)
    t[i] = s
    t["k" .. i] = function() return #s end
  end
  for i = 1, 300, 3 do t[i] = nil; t["k" .. i] = nil end
  for i = 2, 300, 3 do total = total + #t[i] + t["k" .. i]() end
  kept[round % 5] = t
  local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
  local _, x = coroutine.resume(co, round)
  local _, y = coroutine.resume(co, x)
  total = total + y
  collectgarbage("collect")
end
return total
)lua";

double ExpectedChurnTotal() {
  double total = 0;
  for (int round = 1; round <= 40; ++round) {
    for (int i = 2; i <= 300; i += 3) total += 2.0 * ((i * 7 + round) % 700 + 1);
    total += 2.0 * (round + 1);
  }
  return total;
}

TLuaStateArena* ArenaOf(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return static_cast<TLuaStateArena*>(ud);
}

double RunChurn(lua_State* L) {
  EXPECT_EQ(luaL_loadstring(L, kChurn), 0) << lua_tostring(L, -1);
  EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
  const double total = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return total;
}

TEST(LuaStateArenaTest, AStateRunsOnItsArenaAndReusesWhatItFreed) {
  lua_State* L = jxLuaNewState();
  ASSERT_NE(L, nullptr);
  void* ud = nullptr;
  EXPECT_EQ(lua_getallocf(L, &ud), &TLuaStateArena::Allocate);
  luaL_openlibs(L);
  EXPECT_EQ(RunChurn(L), ExpectedChurnTotal());
  lua_gc(L, LUA_GCCOLLECT, 0);
  const size_t pages = ArenaOf(L)->PageCount();
  // The same work again fits in the blocks the first run freed.
  for (int run = 0; run < 5; ++run) EXPECT_EQ(RunChurn(L), ExpectedChurnTotal());
  EXPECT_LE(ArenaOf(L)->PageCount(), pages + 1);
  // Closing frees the arena with the state (the leak check sees the rest).
  lua_close(L);
}

TEST(LuaStateArenaTest, StatesMadeAndClosedOneAfterAnotherStayApart) {
  std::vector<lua_State*> states;
  for (int i = 0; i < 4; ++i) {
    states.push_back(jxLuaNewState());
    ASSERT_NE(states.back(), nullptr);
    luaL_openlibs(states.back());
  }
  for (size_t i = 0; i < states.size(); ++i) {
    lua_pushinteger(states[i], static_cast<lua_Integer>(i * 11));
    lua_setglobal(states[i], "mine");
  }
  lua_close(states[1]);
  for (size_t i : {0u, 2u, 3u}) {
    EXPECT_EQ(RunChurn(states[i]), ExpectedChurnTotal());
    lua_getglobal(states[i], "mine");
    EXPECT_EQ(lua_tointeger(states[i], -1), static_cast<lua_Integer>(i * 11));
    lua_close(states[i]);
  }
}

// A thread keeps the pages of its closed states for its next ones and frees
// them as it ends, even those of a state closed after that (here by a
// thread-local holder made before the thread's first state).
TEST(LuaStateArenaThreaded, AThreadsKeptPagesGoWithTheThread) {
  struct SHolder {
    lua_State* L = nullptr;
    ~SHolder() {
      if (L) lua_close(L);
    }
  };
  const size_t before = TLuaStateArena::PagesHeld();
  double total = 0;
  std::thread([&total] {
    static thread_local SHolder holder;
    holder.L = jxLuaNewState();
    if (!holder.L) return;
    luaL_openlibs(holder.L);
    total = RunChurn(holder.L);
    // Closed now, its pages kept by the thread.
    lua_State* other = jxLuaNewState();
    if (!other) return;
    luaL_openlibs(other);
    lua_close(other);
  }).join();
  EXPECT_EQ(total, ExpectedChurnTotal());
  EXPECT_EQ(TLuaStateArena::PagesHeld(), before);
}

// Resizes through the allocator itself, as Lua makes them: each case fills
// the block, resizes it and checks that the shorter length's bytes survived.
TEST(LuaStateArenaTest, AResizeKeepsTheBytesWhereverTheBlockGoes) {
  enum EWhere { kStays, kMoves, kCLibrarysChoice };
  struct SCase {
    size_t from, to;
    EWhere where;
  };
  const SCase cases[] = {
      {16, 16, kStays},    {24, 17, kStays},    {24, 300, kMoves},          {300, 24, kStays},
      {100, 2000, kMoves}, {2000, 100, kMoves}, {2000, 4000, kCLibrarysChoice}, {512, 513, kMoves},
      {513, 512, kMoves},  {1, 512, kMoves},
  };
  auto* arena = new TLuaStateArena;
  // The first block stands for the state's own, which a state frees last.
  void* root = TLuaStateArena::Allocate(arena, nullptr, 0, 64);
  ASSERT_NE(root, nullptr);
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    auto* block = static_cast<unsigned char*>(TLuaStateArena::Allocate(arena, nullptr, 0, c.from));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < c.from; ++i) block[i] = static_cast<unsigned char>(i * 31 + 7);
    auto* resized = static_cast<unsigned char*>(TLuaStateArena::Allocate(arena, block, c.from, c.to));
    ASSERT_NE(resized, nullptr);
    if (c.where != kCLibrarysChoice) {
      EXPECT_EQ(resized == block, c.where == kStays);
    }
    for (size_t i = 0; i < std::min(c.from, c.to); ++i)
      ASSERT_EQ(resized[i], static_cast<unsigned char>(i * 31 + 7)) << "byte " << i;
    // The whole new size is writable.
    std::memset(resized, 0xab, c.to);
    EXPECT_EQ(TLuaStateArena::Allocate(arena, resized, c.to, 0), nullptr);
  }
  // A freed block serves the next request of its class.
  void* first = TLuaStateArena::Allocate(arena, nullptr, 0, 40);
  TLuaStateArena::Allocate(arena, first, 40, 0);
  EXPECT_EQ(TLuaStateArena::Allocate(arena, nullptr, 0, 33), first);
  TLuaStateArena::Allocate(arena, first, 33, 0);
  // The root freed while no state was opened over the arena leaves the
  // arena to its owner.
  TLuaStateArena::Allocate(arena, root, 64, 0);
  EXPECT_GE(arena->PageCount(), 1u);
  delete arena;
}

#ifdef ARENA_TEST_ASAN
TEST(LuaStateArenaTest, AFreedBlockIsPoisonedForTheAddressSanitizer) {
  auto* arena = new TLuaStateArena;
  void* root = TLuaStateArena::Allocate(arena, nullptr, 0, 64);
  auto* block = static_cast<char*>(TLuaStateArena::Allocate(arena, nullptr, 0, 48));
  EXPECT_FALSE(__asan_address_is_poisoned(block + 47));
  // Past the block, in the page's unused space.
  EXPECT_TRUE(__asan_address_is_poisoned(block + 48));
  TLuaStateArena::Allocate(arena, block, 48, 0);
  EXPECT_TRUE(__asan_address_is_poisoned(block + 16));
  TLuaStateArena::Allocate(arena, root, 64, 0);
  delete arena;
}
#endif

}  // namespace
