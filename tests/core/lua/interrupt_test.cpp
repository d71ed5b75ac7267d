// A termination request interrupts whatever Lua runs, wherever it runs (the
// state itself, a coroutine the host resumes, one a script resumes or wraps)
// and however it catches errors; once the host has the request in hand, Lua
// runs as before. The request comes here from the script itself, as a signal
// would come in the middle of it.
#include "core/lua/interrupt.h"

#include <gtest/gtest.h>

#include <string>

#include "core/lua/lua_fixture.h"
#include "core/lua/script.h"

using namespace CV52;

namespace {

// Registered as the global Interrupt, so the request falls at an exact point of the running
// script. It returns normally with no results; the error has to come from whatever Lua runs next.
int InterruptFromLua(lua_State*) {
  jxLuaInterruptAll();
  return 0;
}

class LuaInterrupt : public TLuaTest {
 protected:
  // The request is raised and ended without naming a state, so a test that stops early at an
  // ASSERT would leave it standing for the next one. It is ended first, before the base takes the
  // world down.
  void TearDown() override {
    jxLuaEndInterrupt();
    TLuaTest::TearDown();
  }
  // Runs `source` protected on `L`: "ok" or the error text.
  static std::string Run(lua_State* L, const std::string& source) {
    // Whatever the chunk leaves, at most an error message, is dropped by the lua_settop below. The
    // text is copied into `out` first, because the pointer from lua_tostring holds only while the
    // value is on the stack.
    const int height = lua_gettop(L);
    std::string out = "ok";
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
      out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_settop(L, height);
    return out;
  }
};

}  // namespace

TEST_F(LuaInterrupt, EndsLoopsWhereverTheyRunUntilTheRequestIsTaken) {
  // The request falls in plain code, under a pcall that catches each error, in a coroutine that
  // the main loop goes on resuming once dead, while a coroutine sits suspended, inside a wrap, and
  // in a fresh wrap made on each turn of a catching loop. None of these loops ends by itself, so a
  // missed interrupt shows as a hang, not as a failed expectation.
  const char* const kLoops[] = {
      "Interrupt() while true do end",
      "Interrupt() while true do pcall(function() while true do end end) end",
      "local co = coroutine.create(function() Interrupt() while true do end end) "
      "while true do coroutine.resume(co) end",
      "local co = coroutine.create(function() while true do coroutine.yield() end end) "
      "coroutine.resume(co) Interrupt() while true do coroutine.resume(co) end",
      "coroutine.wrap(function() Interrupt() while true do end end)()",
      "coroutine.wrap(function() while true do pcall(coroutine.wrap(function() Interrupt() while true do end end)) "
      "end end)()",
  };
  TScript script(nullptr);
  lua_State* L = script.GetState();
  lua_register(L, "Interrupt", InterruptFromLua);
  for (const char* loop : kLoops) {
    SCOPED_TRACE(loop);
    EXPECT_NE(Run(L, loop).find("the program is ending"), std::string::npos);
    EXPECT_TRUE(jxLuaInterrupted());
    // The request is a standing condition, not a single error: even one assignment without a loop
    // fails while it lasts.
    EXPECT_NE(Run(L, "local x = 1").find("the program is ending"), std::string::npos) << "until it is taken";
    jxLuaEndInterrupt();
    EXPECT_FALSE(jxLuaInterrupted());
    // The sum is 1000 * 1001 / 2 = 500500; a wrong one would fail the assert and give its message
    // in place of "ok".
    EXPECT_EQ(Run(L, "local n = 0 for i = 1, 1000 do n = n + i end assert(n == 500500)"), "ok");
    EXPECT_EQ(lua_gethook(L), nullptr);
  }
}

// The host's own coroutine: the screen flow's kind.
TEST_F(LuaInterrupt, EndsACoroutineTheHostResumes) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  lua_register(L, "Interrupt", InterruptFromLua);
  // The chunk returns a function, which becomes the script's own coroutine and runs to its first
  // yield. Interrupt is reached only when Resume continues it.
  script.DoLuaString(str("return function() coroutine.yield() Interrupt() while true do end end"));
  ASSERT_NE(script.GetThread(), nullptr) << "the coroutine waits in its first yield";
  EXPECT_NE(script.Resume(0), 1) << "the loop ended the coroutine";
  EXPECT_EQ(script.GetThread(), nullptr);
  // No Lua caller is there to receive this error, so it is looked for in the log.
  EXPECT_TRUE(mLog.Contains("the program is ending"));
  jxLuaEndInterrupt();
  EXPECT_EQ(Run(L, "coroutine.wrap(function() coroutine.yield() end)()"), "ok");
}

// The replacements do what the base library's resume and wrap do.
TEST_F(LuaInterrupt, ResumeAndWrapAnswerAsTheBaseLibrarysDo) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  // The first case passes values both ways: 1 + 2 is yielded as 3, the 5 sent back returns as 10,
  // and a third resume finds the coroutine dead. A bad argument names '?' because pcall calls the
  // function directly, with no call site to take a name from. In the last case the outer resume
  // succeeds, and its results carry the false and message of the coroutine resuming itself.
  const struct {
    const char* source;
    const char* answer;
  } cases[] = {
      {"local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end) "
       "local r = { coroutine.resume(co, 1, 2) } local s = { coroutine.resume(co, 5) } "
       "local t = { coroutine.resume(co) } "
       "return table.concat({ tostring(r[1]), r[2], tostring(s[1]), s[2], tostring(t[1]), t[2] }, ' ')",
       "true 3 true 10 false cannot resume dead coroutine"},
      {"local co = coroutine.create(function() error('inside') end) local ok, e = coroutine.resume(co) "
       "return tostring(ok) .. ' ' .. e",
       "false [string \"local co = coroutine.create(function() erro...\"]:1: inside"},
      {"local ok, e = pcall(coroutine.resume, 42) return tostring(ok) .. ' ' .. e",
       "false bad argument #1 to '?' (coroutine expected)"},
      {"local f = coroutine.wrap(function(x) while true do x = coroutine.yield(x * 10) end end) "
       "return f(1) .. ' ' .. f(2)",
       "10 20"},
      {"local f = coroutine.wrap(function() error('wrapped', 0) end) local ok, e = pcall(f) "
       "return tostring(ok) .. ' ' .. e",
       "false wrapped"},
      {"local ok, e = pcall(coroutine.wrap, print) return tostring(ok) .. ' ' .. e",
       "false bad argument #1 to '?' (Lua function expected)"},
      {"local co co = coroutine.create(function() return coroutine.resume(co) end) "
       "local _, ok, e = coroutine.resume(co) return tostring(ok) .. ' ' .. e",
       "false cannot resume running coroutine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const int height = lua_gettop(L);
    ASSERT_EQ(luaL_loadstring(L, c.source), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), c.answer);
    // Each case starts from the same stack height; the answer is compared before this drops it.
    lua_settop(L, height);
  }
}
