// A message's round trip to the waiting screen flow: posted to the window
// manager, dispatched to the screen, handed to the window script, which
// resumes the flow; WaitForMessage returns the message and the flow waits
// again. The reference is the same round trip on the raw C API: push a
// userdata and lua_resume a coroutine that loops on coroutine.yield. Beyond
// the message itself, nothing is allocated on the C++ heap. Instruction
// counts come from running this program again under callgrind (the machine's
// load does not change them).
#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/services.h"
#include "core/window/message.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "a message round trip to the waiting screen flow against pushing a userdata and resuming a coroutine") &&
    jxbench::WhyMissed("ScriptMessageRoundTrip",
                       "the flow's wait is Lua that reads its globals for every message, and every native message is "
                       "tracked until Lua lets go of it") &&
    jxbench::WhyMissed("ScriptMessageInstructions",
                       "the flow's wait is Lua that reads its globals for every message, and every native message is "
                       "tracked until Lua lets go of it");

const bool kGoals =
    jxbench::Goal("ScriptMessageRoundTrip", 2.0, "post, dispatch, resume, WaitForMessage, wait again") &&
    jxbench::Goal("ScriptMessageInstructions", 2.0, "the same trip in instructions (callgrind)");

// Trips in the callgrind probe, after as many to warm up: enough for the
// collector's cycles to average out.
constexpr int kProbeTrips = 20000;

// The window manager with its script, the flow waiting for a message.
CV52::TWindowManager* MakeWaitingFlow() {
  using namespace CV52;
  TEngineServices::Reset();
  TWindowManager* wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  TWindowScript* script = new TWindowScript();
  wm->AttachWindowScript(script);
  wm->SetScreen(new TScreen());
  if (script->DoLuaString(str("return function() while true do WaitForMessage() end end")) != 0 ||
      !script->IsWaitingForMessage())
    std::abort();
  return wm;
}

// The raw coroutine, suspended in its loop, on the stack of its state.
lua_State* MakeRawCoroutine(lua_State* L) {
  lua_State* co = lua_newthread(L);
  if (luaL_loadstring(co, "while true do local m = coroutine.yield() end") != 0 || lua_resume(co, 0) != LUA_YIELD)
    std::abort();
  return co;
}

struct SRefMessage {
  int type;
};

void TripsOurs(CV52::TWindowManager* wm, int trips) {
  using namespace CV52;
  for (int i = 0; i < trips; ++i) {
    wm->PostWindowMessage(new TMessage(TMessage::kGeneric, str(), nullptr));
    wm->DispatchMessages();
  }
}

void TripsRef(lua_State* co, int trips) {
  for (int i = 0; i < trips; ++i) {
    lua_settop(co, 0);
    auto* message = static_cast<SRefMessage*>(lua_newuserdata(co, sizeof(SRefMessage)));
    message->type = 0;
    if (lua_resume(co, 1) != LUA_YIELD) std::abort();
  }
}

}  // namespace

// Entry points callgrind collects in (whole call trees, by name).
JXBENCH_PROBED void jxbench_message_trips_ours(CV52::TWindowManager* wm, int trips) {
  TripsOurs(wm, trips);
}

JXBENCH_PROBED void jxbench_message_trips_ref(lua_State* co, int trips) {
  TripsRef(co, trips);
}

namespace {

void Ours(benchmark::State& state) {
  using namespace CV52;
  TWindowManager* wm = MakeWaitingFlow();
  TWindowScript* script = wm->GetScript();
  jxbench::StartCountingAllocations();
  for (auto _ : state) jxbench_message_trips_ours(wm, 1);
  const uint64_t allocations = jxbench::StopCountingAllocations();
  if (!script->IsWaitingForMessage()) std::abort();
  state.counters["heap_allocs_per_trip"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  TEngineServices::Reset();
}

void Ref(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_State* co = MakeRawCoroutine(L);
  jxbench::StartCountingAllocations();
  for (auto _ : state) jxbench_message_trips_ref(co, 1);
  state.counters["heap_allocs_per_trip"] =
      static_cast<double>(jxbench::StopCountingAllocations()) / static_cast<double>(state.iterations());
  lua_close(L);
}

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_MESSAGE_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    if (std::strcmp(probe, "ours") == 0) {
      CV52::TWindowManager* wm = MakeWaitingFlow();
      TripsOurs(wm, kProbeTrips);
      jxbench_message_trips_ours(wm, kProbeTrips);
      CV52::TEngineServices::Reset();
    } else {
      lua_State* L = luaL_newstate();
      luaL_openlibs(L);
      lua_State* co = MakeRawCoroutine(L);
      TripsRef(co, kProbeTrips);
      jxbench_message_trips_ref(co, kProbeTrips);
      lua_close(L);
    }
  }
}

// Instructions a trip of one side, after the warm-up; -1 when valgrind
// cannot be run.
double InstructionsPerTrip(bool ours) {
  const double total =
      jxbench::CallgrindInstructions("JX_MESSAGE_PROBE=" + std::string(ours ? "ours" : "ref"),
                                     ours ? "jxbench_message_trips_ours" : "jxbench_message_trips_ref");
  return total < 0 ? -1 : total / kProbeTrips;
}

void Instructions(benchmark::State& state, bool ours) {
  const double perTrip = InstructionsPerTrip(ours);
  if (perTrip < 0) return state.SkipWithError("the callgrind probe failed");
  for (auto _ : state) state.SetIterationTime(perTrip * 1e-9);
  state.counters["instr/trip"] = perTrip;
}

void InstructionsOurs(benchmark::State& state) { Instructions(state, true); }
void InstructionsRef(benchmark::State& state) { Instructions(state, false); }

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("ScriptMessageRoundTrip/ours", Ours);
  benchmark::RegisterBenchmark("ScriptMessageRoundTrip/ref", Ref);
  benchmark::RegisterBenchmark("ScriptMessageInstructions/ours", InstructionsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("ScriptMessageInstructions/ref", InstructionsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return kGoals;
}();

}  // namespace
