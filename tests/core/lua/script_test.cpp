/*
 * Drives TScript through its host calls: running text and files, error reports, globals,
 * coroutines, shared compiled chunks and the helpers defined for Lua. A test usually makes its own
 * script, runs Lua text, reads globals back as text with the fixture's Global and compares the
 * captured log. A function returned by the text starts as a coroutine; in some tests a task list
 * holds the script and its passes resume it. While a coroutine is suspended, GetState gives the
 * coroutine's state, which differs from the main one.
 */
#include "core/lua/script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lua/lua_table.h"
#include "core/lua/script_code.h"
#include "core/task.h"
#include "core/lua/lua_fixture.h"

using namespace CV52;

namespace {

class ScriptTest : public TLuaTest {};

TEST_F(ScriptTest, OpensOnlyTheAllowedLibrariesAndDefinesTheHostGlobals) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  for (const char* missing : {"io", "os", "debug", "math"}) EXPECT_EQ(Global(L, missing), "<nil>") << missing;
  for (const char* present : {"string", "table", "package", "coroutine"}) EXPECT_EQ(Global(L, present), "<table>");
  EXPECT_EQ(Global(L, "_SCRIPT"), "<userdata>");
  lua_getglobal(L, "_SCRIPT");
  // The global is a light userdata holding the object's own address, so a native can get from a
  // lua_State back to its script.
  EXPECT_EQ(lua_touserdata(L, -1), &script);
  lua_pop(L, 1);
  for (const char* function : {"_ALERT", "DebugOut", "toparams", "GetClosure", "DumpTable", "Dumptable",
                               "_Internal_DumpEntry", "_Internal_DumpTable", "loadfile", "dofile", "require"})
    EXPECT_EQ(Global(L, function), "<function>") << function;
  EXPECT_EQ(script.DoLuaString("p = package.path"), 0);
  EXPECT_EQ(Global(L, "p"), TScript::mDefaultLuaPath.get_utf8());
  EXPECT_TRUE(script.IsPaused());
  EXPECT_EQ(script.GetTimeUntilReady(), -1);
  EXPECT_TRUE(mLog.Lines().empty());
}

// A path is data: quotes and Lua code in it stay in package.path.
TEST_F(ScriptTest, SetLuaPathStoresAnyTextVerbatim) {
  TScript script(nullptr);
  // The later paths would break out of a quoted literal if they were pasted into Lua source: a
  // single quote ends one kind, ]] ends another. The third would then also set injected, which the
  // check after the loop rules out.
  for (const char* path : {"mods/?.lua", "it's/?.lua", "x' ; injected = true ; --", "]]\"\\"}) {
    script.SetLuaPath(path);
    script.DoLuaString("p = package.path");
    EXPECT_EQ(Global(script.GetState(), "p"), path);
  }
  EXPECT_EQ(Global(script.GetState(), "injected"), "<nil>");
}

struct SErrorCase {
  const char* name;
  const char* file;    // run with RunScript, else `text` with DoLuaString
  const char* text;
  const char* logged;  // a fragment of the one "Lua error:"/"DoLuaString" line
  // True where the global LuaErrorMessage must run; among the cases that is a text that fails to
  // parse, not a file or a runtime error.
  bool handlerCalled;
};

TEST_F(ScriptTest, ErrorsAreLoggedOnceWithFileLineAndTraceback) {
  const SErrorCase cases[] = {
      {"parse error", nullptr, "x = = 1", "Lua Error: [string \"x = = 1\"]:1:", true},
      {"runtime error", nullptr, "local t = nil\nreturn t.x", "Lua error: [string \"local t = nil...\"]:2:", false},
      {"file parse error", "bad_syntax.lua", nullptr, "Lua error: bad_syntax.lua:1:", false},
      {"file runtime error", "bad_runtime.lua", nullptr, "Lua error: bad_runtime.lua:4: attempt to index", false},
      {"first line skipped", "shebang.lua", nullptr, "Lua error: shebang.lua:2: attempt to index global", false},
  };
  for (const SErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    mLog.Clear();
    TScript script(nullptr);
    lua_State* L = script.GetState();
    script.DoLuaString("handled = 0; function LuaErrorMessage(text) handled = handled + 1; last = text end");
    const int height = lua_gettop(L);
    if (c.file)
      EXPECT_FALSE(script.RunScript(c.file));
    else
      EXPECT_NE(script.DoLuaString(c.text), 0);
    EXPECT_EQ(lua_gettop(L), height);
    const std::vector<std::string> lines = mLog.Lines();
    size_t reports = 0;
    for (const std::string& line : lines) {
      if (line.find("Lua error:") == 0 || line.find("DoLuaString ") == 0) ++reports;
    }
    ASSERT_GE(reports, 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(mLog.Contains(c.logged)) << testing::PrintToString(lines);
    if (c.handlerCalled) {
      EXPECT_EQ(reports, 1u);
      EXPECT_TRUE(mLog.Contains("\n\twhen parsing"));
      EXPECT_EQ(Global(L, "handled"), "1");
      EXPECT_NE(Global(L, "last").find("Lua Error: "), std::string::npos);
    } else {
      EXPECT_EQ(Global(L, "handled"), "0");
      EXPECT_EQ(mLog.Count("Lua error:"), 1u);
    }
    // A file that does not parse has no running function to trace, so bad_syntax.lua is left out.
    // The null check comes first because std::string must not be built from a null pointer; the 2
    // is LUA_ERRRUN.
    if (c.file && std::string(c.file) != "bad_syntax.lua") {
      EXPECT_TRUE(mLog.Contains("stack traceback:")) << testing::PrintToString(lines);
      EXPECT_TRUE(mLog.Contains(std::string("Failed to run script ") + c.file + ": 2"));
    }
  }
}

TEST_F(ScriptTest, ARuntimeErrorCarriesATracebackOfEveryLevel) {
  TScript script(nullptr);
  script.DoLuaString("function inner() error('deep') end\nfunction outer() inner() end\nouter()");
  ASSERT_EQ(mLog.Count("Lua error:"), 1u);
  const std::string line = mLog.Lines().back();
  EXPECT_EQ(line.find("Lua error: [string \"function inner() error('deep') end...\"]:1: deep"), 0u) << line;
  EXPECT_NE(line.find("in function 'inner'"), std::string::npos) << line;
  EXPECT_NE(line.find(":2: in function 'outer'"), std::string::npos) << line;
  EXPECT_NE(line.find(":3: in main chunk"), std::string::npos) << line;
}

TEST_F(ScriptTest, ARaisingLuaErrorMessageIsReportedNotFatal) {
  TScript script(nullptr);
  script.DoLuaString("function LuaErrorMessage(text) error('handler broke') end");
  EXPECT_NE(script.DoLuaString("x = = 2"), 0);
  EXPECT_TRUE(mLog.Contains("handler broke"));
  EXPECT_EQ(script.DoLuaString("after = 1"), 0);
  EXPECT_EQ(Global(script.GetState(), "after"), "1");
}

// Every host accessor gives its default under a strict _G and leaves the
// stack as it was.
TEST_F(ScriptTest, AccessorsSurviveAStrictGlobalTable) {
  TScript script(nullptr);
  ASSERT_TRUE(script.RunScript("strict.lua"));
  lua_State* L = script.GetState();
  const int height = lua_gettop(L);
  mLog.Clear();
  // strict.lua makes both assignments raise, and the setters log this instead of passing it on.
  // Nothing is stored, so the number read next is 0, not 3. The counts below are the two setters
  // and the three getters, one line for each call.
  script.SetGlobalString("undeclared_s", "x");
  script.SetGlobalNumber("undeclared_n", 3);
  EXPECT_EQ(script.GetGlobalNumber("undeclared_n"), 0);
  EXPECT_EQ(script.GetGlobalTable("undeclared_t"), nullptr);
  EXPECT_EQ(script.GetGlobalFunction("undeclared_f"), nullptr);
  EXPECT_EQ(lua_gettop(L), height);
  EXPECT_EQ(mLog.Count("is not declared"), 3u);
  EXPECT_EQ(mLog.Count("assign to undeclared variable"), 2u);
  // Running code still works, and a parse error with no LuaErrorMessage is
  // reported without ending the process.
  EXPECT_NE(script.DoLuaString("x = = 1"), 0);
  EXPECT_EQ(script.DoLuaString("rawset(_G, 'fine', 1)"), 0);
  EXPECT_EQ(script.GetGlobalNumber("fine"), 1);
  EXPECT_EQ(lua_gettop(L), height);
}

TEST_F(ScriptTest, AStrictTableMetatableGivesTheGettersDefaults) {
  TScript script(nullptr);
  script.DoLuaString(
      "t = setmetatable({ here = 'yes' }, { __index = function(_, k) error('no field ' .. tostring(k)) end })");
  std::unique_ptr<TLuaTable> t(script.GetGlobalTable("t"));
  ASSERT_TRUE(t);
  lua_State* L = script.GetState();
  const int height = lua_gettop(L);
  EXPECT_EQ(t->GetString("here", "d"), "yes");
  EXPECT_EQ(t->GetString("gone", "d"), "d");
  EXPECT_EQ(t->GetNumber("gone", 7), 7);
  EXPECT_TRUE(t->GetBoolean("gone", true));
  EXPECT_EQ(t->GetTable("gone"), nullptr);
  EXPECT_EQ(t->GetFunction("gone"), nullptr);
  EXPECT_FALSE(t->PushValue("gone"));
  EXPECT_EQ(lua_gettop(L), height);
  // One line for each of the six failed reads from GetString to PushValue; the read of 'here'
  // finds its key and does not reach __index.
  EXPECT_EQ(mLog.Count("no field gone"), 6u);
}

// --- Coroutines on the manual clock -------------------------------------------

TEST_F(ScriptTest, AReturnedFunctionRunsAsACoroutineOfTheTaskList) {
  TTaskList tasks;
  TScript* script = new TScript(nullptr);
  tasks.AdoptTask(script);
  // Kept because GetState gives the coroutine's state from the moment one starts until it ends.
  // Both share one table of globals, so steps can be read through main throughout.
  lua_State* main = script->GetState();
  EXPECT_FALSE(script->CoroutineWaiting());
  tasks.DoAll(TTask::kUpdateContext);  // paused: nothing runs
  // The returned function starts within this call, so steps is 1 before the next pass. The two
  // yields then need two passes: the first gives 2, the second gives 3 and ends the coroutine.
  script->DoLuaString("steps = 0; return function() steps = 1; coroutine.yield(); steps = 2; coroutine.yield(); steps = 3 end");
  ASSERT_NE(script->GetThread(), nullptr);
  EXPECT_TRUE(script->GetThread()->IsThread());
  EXPECT_NE(script->GetState(), main);
  EXPECT_EQ(Global(main, "steps"), "1");
  EXPECT_TRUE(script->CoroutineWaiting());
  EXPECT_FALSE(script->IsPaused());
  tasks.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(Global(main, "steps"), "2");
  EXPECT_TRUE(script->CoroutineWaiting());
  mClock.AdvanceMs(16);
  tasks.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(Global(main, "steps"), "3");
  EXPECT_EQ(script->GetThread(), nullptr);
  EXPECT_FALSE(script->CoroutineWaiting());
  EXPECT_TRUE(script->IsPaused());
  EXPECT_EQ(script->GetState(), main);
  EXPECT_TRUE(mLog.Lines().empty());
}

// A lua_CFunction captures nothing, so the native below finds its script here; the test sets this
// and clears it at the end.
TScript* sOuter = nullptr;

// Runs "return function() end" on the thread and on its script from inside
// the running coroutine. On the script, a coroutine started there would
// replace (and delete) the thread the native runs in.
int RunFromInside(lua_State*) {
  sOuter->GetThread()->DoLuaString("return function() nested = true end");
  sOuter->DoLuaString("return function() nested = true end");
  return 0;
}

TEST_F(ScriptTest, NoNestedCoroutineStartsFromInsideAThread) {
  TTaskList tasks;
  sOuter = new TScript(nullptr);
  tasks.AdoptTask(sOuter);
  lua_register(sOuter->GetState(), "RunFromInside", RunFromInside);
  // The first yield lets this call return, so GetThread is set by the time a pass reaches the
  // native. The last yield keeps the coroutine suspended after the pass, so its thread can still
  // be compared with the pointer saved below.
  sOuter->DoLuaString("return function() coroutine.yield(); RunFromInside(); after = true; coroutine.yield() end");
  TScript* thread = sOuter->GetThread();
  ASSERT_NE(thread, nullptr);
  tasks.DoAll(TTask::kUpdateContext);
  EXPECT_EQ(sOuter->GetThread(), thread);
  EXPECT_EQ(thread->GetThread(), nullptr);
  // The functions returned by both nested texts were dropped without running, while the coroutine
  // itself went on past the native.
  EXPECT_EQ(Global(sOuter->GetState(), "nested"), "<nil>");
  EXPECT_EQ(Global(sOuter->GetState(), "after"), "true");
  EXPECT_TRUE(sOuter->CoroutineWaiting());
  sOuter = nullptr;
}

TEST_F(ScriptTest, AFailingCoroutineIsLoggedAndItsTaskPauses) {
  TTaskList tasks;
  TScript* script = new TScript(nullptr);
  tasks.AdoptTask(script);
  script->DoLuaString("return function()\n  coroutine.yield()\n  local t = nil\n  return t.x\nend");
  ASSERT_NE(script->GetThread(), nullptr);
  EXPECT_TRUE(mLog.Lines().empty());
  tasks.DoAll(TTask::kUpdateContext);
  // A failed coroutine is dropped like a finished one, which leaves the script paused but able to
  // run more text.
  EXPECT_EQ(script->GetThread(), nullptr);
  EXPECT_TRUE(script->IsPaused());
  ASSERT_EQ(mLog.Count("Lua error:"), 1u);
  EXPECT_TRUE(mLog.Contains(":4: attempt to index local 't' (a nil value)\nstack traceback:\n\t[string"));
  EXPECT_TRUE(mLog.Contains(":4: in function <"));
  // The script goes on.
  EXPECT_EQ(script->DoLuaString("fine = 1"), 0);
}

TEST_F(ScriptTest, ResumeWithoutAThreadDoesNothing) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  lua_getglobal(L, "error");
  lua_pushstring(L, "must not run");
  EXPECT_EQ(script.Resume(1), 0);
  EXPECT_EQ(lua_gettop(L), 2);
  EXPECT_TRUE(mLog.Lines().empty());
  lua_settop(L, 0);
}

// A call made on the state while the coroutine is suspended is wrapped by
// GetClosure and, as nothing takes it, run at once on the coroutine's stack.
TEST_F(ScriptTest, RunFunctionOnASuspendedCoroutineCallsTheClosure) {
  TScript script(nullptr);
  script.DoLuaString("return function() coroutine.yield() end");
  ASSERT_TRUE(script.CoroutineWaiting());
  // ran ends at 1, so the text ran once, and the script still waits, so the call did not use up
  // the coroutine's yield.
  EXPECT_EQ(script.DoLuaString("ran = (ran or 0) + 1"), 0);
  EXPECT_EQ(Global(script.GetState(), "ran"), "1");
  EXPECT_TRUE(script.CoroutineWaiting());
}

// --- Compiled chunks ---------------------------------------------------------------

TEST_F(ScriptTest, AFileIsCompiledOnceWhileItsChunkIsHeld) {
  TScript script(nullptr);
  std::shared_ptr<TScriptCode> held = TScriptCode::Get("a.lua", str(), nullptr);
  ASSERT_TRUE(held);
  // While held keeps the chunk alive, two runs leave the count of opened files unchanged. Dropping
  // it releases the chunk, and the next run has to open the file again.
  const uint64_t opens = TFile::GetOpenCount();
  EXPECT_TRUE(script.RunScript("a.lua"));
  EXPECT_TRUE(script.RunScript("a.lua"));
  EXPECT_EQ(TFile::GetOpenCount(), opens);
  EXPECT_EQ(Global(script.GetState(), "runs"), "2");
  held.reset();
  EXPECT_TRUE(script.RunScript("a.lua"));
  EXPECT_GT(TFile::GetOpenCount(), opens);
  EXPECT_EQ(Global(script.GetState(), "runs"), "3");

  // Options name the asset, not the file.
  std::shared_ptr<TScriptCode> withOptions = TScriptCode::Get("a.lua?x", str(), nullptr);
  ASSERT_TRUE(withOptions);
  // The part after ? is not in the lookup name, so a.lua, a.lua?x and a.lua?y all lead to one
  // object.
  EXPECT_EQ(mManager->GetAsset("a.lua"), withOptions);
  std::shared_ptr<TAsset> loaded = mManager->LoadAsset("a.lua?y", false, false);
  EXPECT_EQ(loaded, withOptions);
  EXPECT_TRUE(script.RunScript("a.lua?x"));
  EXPECT_EQ(Global(script.GetState(), "runs"), "4");
  EXPECT_EQ(withOptions->GetTypeName(), std::string("TScriptCode"));
  EXPECT_TRUE(withOptions->IsKindOf(TAsset::ClassId()));

  mLog.Clear();
  EXPECT_FALSE(script.RunScript("missing.lua"));
  EXPECT_FALSE(script.RunScript(""));
  EXPECT_TRUE(mLog.Lines().empty());
  str error;
  EXPECT_FALSE(TScriptCode::Get("bad_syntax.lua", str(), &error));
  EXPECT_NE(std::string(error.get_utf8()).find("bad_syntax.lua:1:"), std::string::npos) << error;
}

// --- Host helpers -------------------------------------------------------------------

TEST_F(ScriptTest, GetClosureCapturesItsArgumentsPerCall) {
  TScript script(nullptr);
  // c1 and c2 are both made before either is called, so 1,2 and g3 show that their functions and
  // arguments are kept apart. r3 counts the results of a closure over 1 and nil: 2 means a
  // trailing nil is not lost.
  EXPECT_EQ(script.DoLuaString("function f(...) return table.concat({...}, ',') end\n"
                               "function g(...) return 'g' .. table.concat({...}, ',') end\n"
                               "c1 = GetClosure(f, 1, 2); c2 = GetClosure(g, 3); c3 = GetClosure(f, nil, 5)\n"
                               "r1, r2 = c1(), c2(); r3 = select('#', GetClosure(function(...) return ... end, 1, nil)())\n"
                               "a, b, c = toparams({7, 8, 9})"),
            0);
  lua_State* L = script.GetState();
  EXPECT_EQ(Global(L, "r1"), "1,2");
  EXPECT_EQ(Global(L, "r2"), "g3");
  EXPECT_EQ(Global(L, "r3"), "2");
  EXPECT_EQ(Global(L, "a") + Global(L, "b") + Global(L, "c"), "789");
}

TEST_F(ScriptTest, PopColorAndPopString) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  script.DoLuaString("return {1, 0.5}", -1, 1);
  const TColor color = script.PopColor();
  EXPECT_FLOAT_EQ(color.red, 1);
  EXPECT_FLOAT_EQ(color.green, 0.5f);
  EXPECT_FLOAT_EQ(color.blue, 0);
  EXPECT_FLOAT_EQ(color.alpha, 0);
  EXPECT_EQ(lua_gettop(L), 0);
  struct {
    const char* lua;
    const char* text;
  } strings[] = {{"return 'abc'", "abc"}, {"return 12", "12"}, {"return 2.5", "2.5"}, {"return nil", ""},
                 {"return {}", ""},       {"return true", ""}};
  for (const auto& c : strings) {
    script.DoLuaString(c.lua, -1, 1);
    EXPECT_EQ(script.PopString(), c.text) << c.lua;
    EXPECT_EQ(lua_gettop(L), 0);
  }
}

TEST_F(ScriptTest, PopBoolPopsEveryKindOfValue) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  // Numbers are tested against zero, so 0 is false here although Lua itself treats it as true.
  // Strings and tables give false with one log line, even 'true'; the 5 in the last message is
  // LUA_TTABLE. The rejected values are popped like the others.
  struct {
    const char* lua;
    bool value;
    const char* logged;
  } cases[] = {{"return nil", false, nullptr},
               {"return false", false, nullptr},
               {"return 0", false, nullptr},
               {"return 2", true, nullptr},
               {"return 'true'", false, "PopBool used on lua string true"},
               {"return {}", false, "PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"}};
  for (const auto& c : cases) {
    mLog.Clear();
    script.DoLuaString(c.lua, -1, 1);
    EXPECT_EQ(script.PopBool(), c.value) << c.lua;
    EXPECT_EQ(lua_gettop(L), 0) << c.lua;
    EXPECT_EQ(mLog.Lines().size(), c.logged ? 1u : 0u) << c.lua;
    if (c.logged) {
      EXPECT_TRUE(mLog.Contains(c.logged)) << c.lua;
    }
  }
}

TEST_F(ScriptTest, GlobalAccess) {
  TScript script(nullptr);
  EXPECT_EQ(script.GetGlobalNumber("unset"), 0);
  script.SetGlobalString("twelve", "12");
  EXPECT_EQ(script.GetGlobalNumber("twelve"), 12);
  script.SetGlobalString("word", "abc");
  EXPECT_EQ(script.GetGlobalNumber("word"), 0);
  script.SetGlobalNumber("half", 0.5);
  EXPECT_EQ(script.GetGlobalNumber("half"), 0.5);
  script.DoLuaString("t = { k = 1 }; function f() return 5 end");
  std::unique_ptr<TLuaTable> t(script.GetGlobalTable("t"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetNumber("k", 0), 1);
  EXPECT_EQ(script.GetGlobalTable("f"), nullptr);
  std::unique_ptr<TLuaFunction> f(script.GetGlobalFunction("f"));
  ASSERT_TRUE(f);
  f->Call(1);
  EXPECT_EQ(lua_tonumber(script.GetState(), -1), 5);
  lua_settop(script.GetState(), 0);
  EXPECT_EQ(script.GetGlobalFunction("t"), nullptr);
}

TEST_F(ScriptTest, DumpTableFormatsNestedTablesAndCutsDeepLevels) {
  TScript script(nullptr);
  // Replacing DebugOut catches the dump in a global. The second dump overwrites dumped, so the
  // first text is saved in between.
  script.DoLuaString(
      "function DebugOut(text) dumped = text end\n"
      "DumpTable({ a = { b = 1 } })\n"
      "first = dumped\n"
      "Dumptable({ { { { { { { { 'deep' } } } } } } } })");
  lua_State* L = script.GetState();
  EXPECT_EQ(Global(L, "first"), "Dump Table: \na -> {\n  b -> 1\n}\n");
  // Eight tables are nested: six entries open below the outermost one, and the seventh table's
  // content is cut to dots, so 'deep' does not appear.
  EXPECT_EQ(Global(L, "dumped"),
            "Dump Table: \n"
            "1 -> {\n"
            "  1 -> {\n"
            "    1 -> {\n"
            "      1 -> {\n"
            "        1 -> {\n"
            "          1 -> {\n"
            "            ...\n"
            "          }\n"
            "        }\n"
            "      }\n"
            "    }\n"
            "  }\n"
            "}\n");
}

}  // namespace

// The text observer sees the part of each text that is compiled, before it
// runs, also when it fails; none is set again by clearing it.
TEST_F(ScriptTest, TheTextObserverSeesEachTextBeforeItRuns) {
  TScript script(nullptr);
  std::vector<std::string> seen;
  // Reads n during the callback: it is still nil, read as 0, before the first text runs and 1
  // before the second. The observer runs in the middle of DoLuaString, so it pops what it pushed.
  script.SetTextObserver([&](const str& text) {
    lua_getglobal(script.GetState(), "n");
    seen.push_back(std::string(text.get_utf8()) + " @" + std::to_string(lua_tointeger(script.GetState(), -1)));
    lua_pop(script.GetState(), 1);
  });
  EXPECT_EQ(script.DoLuaString("n = 1"), 0);
  EXPECT_EQ(script.DoLuaString("n = 2 -- and the rest", 5), 0);
  EXPECT_NE(script.DoLuaString("n = = 3"), 0);
  script.SetTextObserver(nullptr);
  EXPECT_EQ(script.DoLuaString("n = 4"), 0);
  // The failed text has no effect on n but is seen, with n at 2; n = 4 comes after the observer
  // was removed and is not listed.
  EXPECT_EQ(seen, (std::vector<std::string>{"n = 1 @0", "n = 2 @1", "n = = 3 @2"}));
}
