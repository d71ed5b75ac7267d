// A bound native called from a Lua loop against a hand-written lua_CFunction
// that does the same work, registered in the same state: the binding's cost
// per call. Numbers in and out must allocate nothing.
#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cstdlib>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/lua/binding.h"
#include "core/lua/script.h"

namespace {

const bool kGoals = jxbench::Goal("LuaBindNumbers", 1.5, "two numbers in, one out, 10^6 calls") &&
                    jxbench::Goal("LuaBindStrings", 2.0, "one string in, one out, 10^6 calls");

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

const bool kRegistered = [] {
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
