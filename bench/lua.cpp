// A bound native called from a Lua loop against a hand-written lua_CFunction
// that does the same work, registered in the same state: the binding's cost
// per call. Numbers in and out must allocate nothing.
//
// A state's life, as a figure's animation change has it: a new state, the
// engine's four libraries, a script that defines functions and builds a few
// tables and strings; the state then lives on while 31 others are made
// (a level's figures each hold one), and is collected and closed. On the
// engine's state (its own arena) against one over the C library's realloc
// and free.
#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstdlib>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/lua/binding.h"
#include "core/lua/lua_loader.h"
#include "core/lua/script.h"

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "a bound native called 10^6 times against a hand-written lua_CFunction; a Lua state's life on the engine's arena "
    "against one over the C library's allocator");

const bool kGoals = jxbench::Goal("LuaBindNumbers", 1.5, "two numbers in, one out, 10^6 calls") &&
                    jxbench::Goal("LuaBindStrings", 2.0, "one string in, one out, 10^6 calls") &&
                    jxbench::Goal("LuaStateLife", 0.8, "new state, 4 libraries, a script, 32 alive, close; 1,000 states");

constexpr int kCalls = 1000000;

double Hypot2(double a, double b) { return a * a + b * b; }

int Hypot2Ref(lua_State* L) {
  const double a = lua_tonumber(L, 1);
  const double b = lua_tonumber(L, 2);
  lua_pushnumber(L, Hypot2(a, b));
  return 1;
}

CV52::str Exclaim(const CV52::str& s) { return s + "!"; }

int ExclaimRef(lua_State* L) {
  size_t n = 0;
  const char* s = lua_tolstring(L, 1, &n);
  const CV52::str result = Exclaim(s ? CV52::str(s, n) : CV52::str());
  lua_pushlstring(L, result.get_utf8(), static_cast<size_t>(result.bytes()));
  return 1;
}

// Runs `loop` (which calls F) once per iteration on a state where F is the
// bound or the hand-written function.
void Run(benchmark::State& state, bool ours, bool strings) {
  CV52::TScript script(nullptr);
  lua_State* L = script.GetState();
  if (ours) {
    if (strings)
      CV52::jxLuaBind(L, "F", &Exclaim);
    else
      CV52::jxLuaBind(L, "F", &Hypot2);
  } else {
    lua_register(L, "F", strings ? ExclaimRef : Hypot2Ref);
  }
  const char* loop = strings
                         ? "local F, s = F, 'word' return function() local r for i = 1, 1000000 do r = F(s) end return r end"
                         : "local F = F return function() local r = 0 for i = 1, 1000000 do r = F(i, r % 7) end return r end";
  if (luaL_loadstring(L, loop) != 0 || lua_pcall(L, 0, 1, 0) != 0) std::abort();
  lua_setglobal(L, "loop");
  jxbench::StartCountingAllocations();
  for (auto _ : state) {
    lua_getglobal(L, "loop");
    if (lua_pcall(L, 0, 1, 0) != 0) std::abort();
    benchmark::DoNotOptimize(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  const uint64_t allocations = jxbench::StopCountingAllocations();
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["heap_allocs_per_call"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCalls);
}

void* CAllocate(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

const char kLifeScript[] = R"lua(
local frames = {}
for i = 1, 24 do frames[i] = "frame" .. i end
function DoAnim() for _, f in ipairs(frames) do local x = f .. "!" end end
function Other(a, b) return { a = a, b = b, sum = a + b } end
local t = {}
for i = 1, 40 do t["key" .. i] = Other(i, i * 2) end
DoAnim()
)lua";

void Life(benchmark::State& state, bool ours) {
  constexpr int kStates = 1000;
  const lua_CFunction libraries[] = {luaopen_base, luaopen_package, luaopen_table, luaopen_string};
  const char* names[] = {"", "package", "table", "string"};
  constexpr int kLive = 32;
  lua_State* live[kLive] = {};
  auto close = [](lua_State*& L) {
    if (!L) return;
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_close(L);
    L = nullptr;
  };
  for (auto _ : state) {
    for (int i = 0; i < kStates; ++i) {
      lua_State*& slot = live[i % kLive];
      close(slot);
      lua_State* L = ours ? CV52::jxLuaNewState() : lua_newstate(CAllocate, nullptr);
      if (!L) std::abort();
      for (int l = 0; l < 4; ++l) {
        lua_pushcfunction(L, libraries[l]);
        lua_pushstring(L, names[l]);
        lua_call(L, 1, 0);
      }
      if (luaL_loadbuffer(L, kLifeScript, sizeof kLifeScript - 1, "life") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        std::abort();
      slot = L;
    }
  }
  for (lua_State*& L : live) close(L);
  state.SetItemsProcessed(state.iterations() * kStates);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("LuaStateLife/ours", [](benchmark::State& s) { Life(s, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LuaStateLife/ref", [](benchmark::State& s) { Life(s, false); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LuaBindNumbers/ours", [](benchmark::State& s) { Run(s, true, false); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LuaBindNumbers/ref", [](benchmark::State& s) { Run(s, false, false); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LuaBindStrings/ours", [](benchmark::State& s) { Run(s, true, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LuaBindStrings/ref", [](benchmark::State& s) { Run(s, false, true); })
      ->Unit(benchmark::kMillisecond);
  return kGoals;
}();

}  // namespace
