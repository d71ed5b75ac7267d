// A message's round trip to the waiting screen flow: posted to the window
// manager, dispatched to the screen, handed to the window script, which
// resumes the flow; WaitForMessage returns the message and the flow waits
// again. The reference is the same round trip on the raw C API: push a
// userdata and lua_resume a coroutine that loops on coroutine.yield. Beyond
// the message itself, nothing is allocated on the C++ heap.
#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstdlib>
#include <memory>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/services.h"
#include "core/window/message.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

namespace {

const bool kGoals = jxbench::Goal("ScriptMessageRoundTrip", 2.0, "post, dispatch, resume, WaitForMessage, wait again");

void Ours(benchmark::State& state) {
  using namespace CV52;
  TEngineServices::Reset();
  TWindowManager* wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  TWindowScript* script = new TWindowScript();
  wm->AttachWindowScript(script);
  wm->SetScreen(new TScreen());
  if (script->DoLuaString(str("return function() while true do WaitForMessage() end end")) != 0 ||
      !script->IsWaitingForMessage())
    std::abort();
  jxbench::StartCountingAllocations();
  for (auto _ : state) {
    wm->PostWindowMessage(new TMessage(TMessage::kGeneric, str(), nullptr));
    wm->DispatchMessages();
  }
  const uint64_t allocations = jxbench::StopCountingAllocations();
  if (!script->IsWaitingForMessage()) std::abort();
  state.counters["heap_allocs_per_trip"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  TEngineServices::Reset();
}

struct SRefMessage {
  int type;
};

void Ref(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_State* co = lua_newthread(L);
  if (luaL_loadstring(co, "while true do local m = coroutine.yield() end") != 0 || lua_resume(co, 0) != LUA_YIELD)
    std::abort();
  jxbench::StartCountingAllocations();
  for (auto _ : state) {
    lua_settop(co, 0);
    auto* message = static_cast<SRefMessage*>(lua_newuserdata(co, sizeof(SRefMessage)));
    message->type = 0;
    if (lua_resume(co, 1) != LUA_YIELD) std::abort();
  }
  state.counters["heap_allocs_per_trip"] =
      static_cast<double>(jxbench::StopCountingAllocations()) / static_cast<double>(state.iterations());
  lua_close(L);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("ScriptMessageRoundTrip/ours", Ours);
  benchmark::RegisterBenchmark("ScriptMessageRoundTrip/ref", Ref);
  return kGoals;
}();

}  // namespace
