// The window-script message protocol: commands and messages reaching the
// screen flow, waiting with and without a time-out, deferred commands, and
// the flow's stack and memory under many deliveries.
#include <lua5.1/lua.h>

#include "core/lua/lua_table.h"
#include "core/platformdata.h"
#include "core/window/message.h"
#include "support/window_system_fixture.h"

namespace jxtest {

namespace {

class WindowScriptProtocol : public WindowScriptFixture {
 protected:
  // Runs `source` through the host (RunFunction's injection while the flow
  // is suspended).
  void Inject(const std::string& source) { mScript->DoLuaString(str(source.c_str())); }
  void Post(int type, const char* name) { mWm->OnScriptMessage(new TMessage(type, str(name), nullptr), nullptr); }
};

}  // namespace

// Where a command or a message goes, by what the flow is doing.
TEST_F(WindowScriptProtocol, CommandsAndMessagesReachAWaitingFlowOrTheQueues) {
  // The flow waits once, records what it got, then stays busy (suspended
  // in a plain yield) until told to go on.
  StartFlow(
      "local m, c = HandleGetMessage() "
      "table.insert(gTestLog, 'got ' .. tostring(m) .. ' ' .. type(c)) "
      "if c then c() end "
      "while not gGoOn do coroutine.yield() end "
      "table.insert(gTestLog, 'done')");
  ASSERT_TRUE(mScript->IsWaitingForMessage());

  // A command while the flow waits arrives as (nil, closure) and runs once.
  Inject("table.insert(gTestLog, 'command ran')");
  EXPECT_EQ(Log(), "got nil function|command ran");
  EXPECT_FALSE(mScript->IsWaitingForMessage());

  // While the flow is busy a command goes to gCommandQueue, a message to
  // gMessageQueue.
  Inject("table.insert(gTestLog, 'queued command')");
  Post(TMessage::kUserMessageBase + 1, "later");
  EXPECT_EQ(Eval("#gCommandQueue"), "1");
  EXPECT_EQ(Eval("#gMessageQueue"), "1");
  EXPECT_EQ(Eval("gMessageQueue[1].name"), "later");
  EXPECT_EQ(Log(), "got nil function|command ran");

  jxLuaRunMain(mScript, "gGoOn = true");
  Frame();
  EXPECT_EQ(Log(), "got nil function|command ran|done");
}

TEST_F(WindowScriptProtocol, AMessageResumesAWaitingFlowAndALuaMessageComesBackAsItself) {
  StartFlow(
      "gSent = CreateNamedMessage(kUserMessageBase + 5, 'x') "
      "PostMessage(gSent) "
      "local m = WaitForMessage() "
      "table.insert(gTestLog, tostring(m == gSent) .. ' ' .. m.type .. ' ' .. m.name .. ' ' .. tostring(m.other))");
  Frame();  // the posted message is dispatched to the screen and reaches the flow
  EXPECT_EQ(Log(), "true 1005 x nil");
}

// The flow ends while the injected command runs: the command ran once and
// nothing touches the ended thread (AddressSanitizer sees the rest).
TEST_F(WindowScriptProtocol, ACommandRunsExactlyOnceEvenWhenTheFlowEndsDuringIt) {
  StartFlow("local m, c = HandleGetMessage() c()");
  ASSERT_TRUE(mScript->IsWaitingForMessage());
  Inject("gRuns = (gRuns or 0) + 1");
  EXPECT_EQ(Eval("gRuns"), "1");
  EXPECT_EQ(mScript->GetThread(), nullptr);

  // The same with a command that fails: it is reported, once.
  StartFlow("local m, c = HandleGetMessage() c()");
  TDbgCapture log;
  Inject("gFails = (gFails or 0) + 1 error('command failed')");
  EXPECT_EQ(Eval("gFails"), "1");
  EXPECT_EQ(log.Count("command failed"), 1u);
}

TEST_F(WindowScriptProtocol, ADeferredCommandRunsOnTheMainStateAndItsResultReturnsIntoTheFlow) {
  StartFlow(
      "gDeferredCommand = function() gOnMain = (coroutine.running() == nil) return 42 end "
      "local r = coroutine.yield() "
      "table.insert(gTestLog, 'result ' .. tostring(r))");
  EXPECT_EQ(Eval("gOnMain"), "true");
  EXPECT_EQ(Log(), "result 42");
  EXPECT_EQ(Eval("gDeferredCommand"), "nil");
}

// A deferred command left before a wait runs on the main state and answers
// the wait, whether the flow waits itself or inside a coroutine of its own
// that passes its yields out; afterwards the flow, stopped in a plain yield,
// is not taken for waiting: a message is queued, not handed to the yield.
TEST_F(WindowScriptProtocol, ADeferredCommandLeftBeforeAWaitAnswersItAndEndsTheWait) {
  const char* const kWaits[] = {
      "HandleGetMessage()",
      "(function() "
      "  local co = coroutine.create(function() return HandleGetMessage() end) "
      "  local ok, v = coroutine.resume(co) "
      "  ok, v = coroutine.resume(co, coroutine.yield(v)) "
      "  return v "
      "end)()",
  };
  for (const char* wait : kWaits) {
    SCOPED_TRACE(wait);
    jxLuaRunMain(mScript, "gTestLog = {} gMessageQueue = {} gOnMain = nil");
    StartFlow(std::string("gDeferredCommand = function() gOnMain = (coroutine.running() == nil) return 7 end "
                          "table.insert(gTestLog, 'answer ' .. tostring(") +
              wait +
              ")) "
              "local m = coroutine.yield() "
              "table.insert(gTestLog, 'went on with ' .. tostring(m))");
    EXPECT_EQ(Eval("gOnMain"), "true");
    EXPECT_EQ(Eval("gDeferredCommand"), "nil");
    EXPECT_EQ(Log(), "answer 7");
    EXPECT_FALSE(mScript->IsWaitingForMessage());
    Post(TMessage::kGeneric, "queued");
    EXPECT_EQ(Eval("#gMessageQueue"), "1");
    Frame();
    EXPECT_EQ(Log(), "answer 7|went on with nil");
    EXPECT_EQ(mScript->GetThread(), nullptr);
  }
}

// WaitForMessage waits through whatever HandleGetMessage is at the time.
TEST_F(WindowScriptProtocol, WaitForMessageCallsAReplacedHandleGetMessage) {
  jxLuaRunMain(mScript,
               "local stock = HandleGetMessage "
               "HandleGetMessage = function(...) "
               "  table.insert(gTestLog, 'replacement ' .. select('#', ...)) "
               "  return stock(...) "
               "end");
  StartFlow("local m = WaitForMessage() table.insert(gTestLog, 'got ' .. m.name) "
            "m = WaitForMessage(100) table.insert(gTestLog, 'then ' .. tostring(m))");
  Post(TMessage::kGeneric, "wake");
  AdvanceMs(100);
  Frame();
  EXPECT_EQ(Log(), "replacement 0|got wake|replacement 1|then nil");
}

TEST_F(WindowScriptProtocol, WaitForMessageWithATimeOutAnswersNilAfterItsTime) {
  StartFlow("local m = WaitForMessage(500) table.insert(gTestLog, 'woke ' .. tostring(m))");
  AdvanceMs(499);
  Frame();
  EXPECT_EQ(Log(), "");
  AdvanceMs(1);
  Frame();
  EXPECT_EQ(Log(), "woke nil");
}

TEST_F(WindowScriptProtocol, AWaitWithoutATimeOutCostsNoResumeWhileNothingArrives) {
  StartFlow("local m = WaitForMessage() table.insert(gTestLog, 'got ' .. m.name)");
  const uint64_t before = mScript->GetResumeCount();
  for (int i = 0; i < 100; ++i) {
    AdvanceMs(16);
    Frame();
  }
  EXPECT_EQ(mScript->GetResumeCount(), before);
  Post(TMessage::kGeneric, "wake");
  EXPECT_EQ(mScript->GetResumeCount(), before + 1);
  EXPECT_EQ(Log(), "got wake");
}

// Many injections and many queued messages: the suspended flow's stack stays
// flat (commands are run by a loop, not a recursion) and the memory comes
// back after a collection.
TEST_F(WindowScriptProtocol, ManyDeliveriesKeepTheStackBoundedAndTheMemoryReturns) {
  StartFlow("while true do WaitForMessage() end");
  lua_State* main = mScript->GetOwnState();
  lua_gc(main, LUA_GCCOLLECT, 0);
  const int baseKb = lua_gc(main, LUA_GCCOUNT, 0);
  lua_State* flow = mScript->GetState();
  const int baseHeight = lua_gettop(flow);
  int highest = baseHeight;
  for (int i = 0; i < 10000; ++i) {
    Inject("gCount = (gCount or 0) + 1");
    Post(TMessage::kGeneric, "m");
    ASSERT_EQ(mScript->GetState(), flow);
    highest = std::max(highest, lua_gettop(flow));
  }
  EXPECT_EQ(Eval("gCount"), "10000");
  EXPECT_LE(highest, baseHeight + 2);
  lua_Debug ar;
  int levels = 0;
  while (lua_getstack(flow, levels, &ar)) ++levels;
  EXPECT_LT(levels, 10);
  lua_gc(main, LUA_GCCOLLECT, 0);
  EXPECT_LE(lua_gc(main, LUA_GCCOUNT, 0), baseKb + 16);
}

// A message and a command that find the flow busy are queued by the engine
// itself: a script that replaces table.insert, writes the names a queueing
// text would use, or guards its globals with a metatable changes nothing.
TEST_F(WindowScriptProtocol, QueueingDependsOnNoGlobalAScriptCanReplace) {
  StartFlow("while true do coroutine.yield() end");
  ASSERT_TRUE(mScript->CoroutineWaiting());
  ASSERT_FALSE(mScript->IsWaitingForMessage());
  jxLuaRunMain(mScript, "gStockTable = table gStockInsert = table.insert");
  const struct {
    const char* what;
    const char* setup;
  } kCases[] = {
      {"as it starts", ""},
      {"a failing table.insert", "table.insert = function() error('replaced insert') end"},
      {"a table.insert that posts again",
       "table.insert = function() gCalls = (gCalls or 0) + 1 "
       "  if gCalls < 3 then PostMessage(CreateNamedMessage(0, 'again')) end end"},
      {"no table library", "table = nil"},
      {"the names a queueing text would use",
       "gMessageToQueue = 'mine' gMessageCommand = 'mine' __injectfunction_temp = 'mine'"},
      {"strict globals and no queues",
       "gMessageQueue = nil gCommandQueue = nil "
       "setmetatable(_G, {__index = function(_, k) error('no global ' .. k, 2) end, "
       "                  __newindex = function(_, k) error('no new global ' .. k, 2) end})"},
  };
  for (const auto& c : kCases) {
    jxLuaRunMain(mScript, "gMessageQueue = {} gCommandQueue = {}");
    jxLuaRunMain(mScript, c.setup);
    TDbgCapture log;
    mWm->PostWindowMessage(new TMessage(TMessage::kGeneric, str("busy"), nullptr));
    mWm->DispatchMessages();
    Inject("gRan = true");
    EXPECT_TRUE(log.Lines().empty()) << c.what << ": " << (log.Lines().empty() ? "" : log.Lines()[0]);
    jxLuaRunMain(mScript, "setmetatable(_G, nil) table = gStockTable table.insert = gStockInsert");
    EXPECT_EQ(Eval("#gMessageQueue"), "1") << c.what;
    EXPECT_EQ(Eval("gMessageQueue[1].name"), "busy") << c.what;
    EXPECT_EQ(Eval("#gCommandQueue .. ' ' .. type(gCommandQueue[1])"), "1 function") << c.what;
    EXPECT_EQ(Eval("gRan"), "nil") << c.what << ": the command waits in the queue";
    EXPECT_EQ(Eval("gCalls"), "nil") << c.what;
  }
  EXPECT_EQ(Eval("gMessageToQueue .. gMessageCommand .. __injectfunction_temp"), "mineminemine");
  EXPECT_TRUE(mScript->CoroutineWaiting());
}

TEST_F(WindowScriptProtocol, CloseRequestedAtShutdownAndAMemoryWarningCollectsTheScriptsGarbage) {
  jxLuaRunMain(mScript, "gGarbage = {} for i = 1, 20000 do gGarbage[i] = {i} end gGarbage = nil");
  lua_State* main = mScript->GetOwnState();
  const int before = lua_gc(main, LUA_GCCOUNT, 0);
  ASSERT_NE(TEngineServices::Get().GetLifecycleHooks().collectScriptGarbage, nullptr);
  TEngineServices::Get().GetLifecycleHooks().collectScriptGarbage();
  EXPECT_LT(lua_gc(main, LUA_GCCOUNT, 0), before / 2);

  TEngineServices::Get().GetLivePlatformData()->HandleAppShutdown();
  EXPECT_TRUE(mScript->IsCloseRequested());
}

}  // namespace jxtest
