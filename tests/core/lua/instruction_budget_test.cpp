// A file that is data runs under a bound on its instructions: a loop that
// never ends fails, naming the file, however it hides (a pcall of its own, a
// coroutine, a file it runs in turn); a file that ends answers its values;
// the hook that was set before is back afterwards, and budgets nest.
#include "core/lua/instruction_budget.h"

#include <gtest/gtest.h>

#include <string>

#include "core/lua/lua_fixture.h"
#include "core/lua/lua_loader.h"
#include "core/lua/script.h"

using namespace CV52;

namespace {

class DataFileBudget : public TLuaTest {
 protected:
  // Runs `source` on the script's state: "ok" and its result, or the error.
  static std::string Run(lua_State* L, const std::string& source) {
    const int height = lua_gettop(L);
    std::string out;
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
      out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    else
      out = std::string("ok ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil");
    lua_settop(L, height);
    return out;
  }
};

void BudgetTestHook(lua_State*, lua_Debug*) {}

}  // namespace

TEST_F(DataFileBudget, ALoopThatNeverEndsFailsNamingTheFileHoweverItHides) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"plain.lua", "levelSetting = {} while true do end"},
      {"caught.lua", "while true do pcall(function() while true do end end) end"},
      {"errorcaught.lua", "while true do pcall(error, 'again') end"},
      {"coroutine.lua", "local co = coroutine.create(function() while true do end end) "
                        "while true do coroutine.resume(co) end"},
      {"inner.lua", "dofile('plain.lua')"},
      {"recursion.lua", "local function f() return f() end f()"},
  };
  TScript script(nullptr);
  lua_State* L = script.GetState();
  for (const auto& c : cases) Put(std::string("assets/") + c.name, c.text);
  Rescan();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string result = Run(L, std::string("return DoDataFile('") + c.name + "')");
    EXPECT_EQ(result.rfind(std::string("error: ") + c.name + ": did not end within 5000000 instructions (", 0), 0u)
        << result;
    EXPECT_EQ(lua_gethook(L), nullptr) << "nothing counts afterwards";
    // The state goes on as before.
    EXPECT_EQ(Run(L, "local n = 0 for i = 1, 100 do n = n + i end return n"), "ok 5050");
  }
  EXPECT_EQ(Global(L, "levelSetting"), "<table>") << "what the file defined before stays";
}

TEST_F(DataFileBudget, AFileThatEndsAnswersItsValuesAndErrorsStayAsDofileGivesThem) {
  Put("assets/values.lua", "local n = 0 for i = 1, 100000 do n = n + 1 end return n, 'two'");
  Put("assets/syntax.lua", "x = = 1");
  Put("assets/fails.lua", "error('plainly')");
  Rescan();
  TScript script(nullptr);
  lua_State* L = script.GetState();
  EXPECT_EQ(Run(L, "local a, b = DoDataFile('values.lua') return a .. ' ' .. b"), "ok 100000 two");
  EXPECT_EQ(Run(L, "return DoDataFile('syntax.lua')").rfind("error: syntax.lua:1:", 0), 0u);
  EXPECT_EQ(Run(L, "return DoDataFile('fails.lua')"), "error: fails.lua:1: plainly");
  EXPECT_EQ(Run(L, "return DoDataFile('missing.lua')").rfind("error: cannot open missing.lua", 0), 0u);
}

TEST(LuaInstructionBudget, PutsBackTheHookBeforeAndNests) {
  lua_State* L = luaL_newstate();
  lua_sethook(L, &BudgetTestHook, LUA_MASKCOUNT, 7);
  {
    TLuaInstructionBudget outer(L, 1000000, "outer spent");
    {
      TLuaInstructionBudget inner(L, 2000, "inner spent", 100);
      ASSERT_EQ(luaL_loadstring(L, "for i = 1, 100000 do end"), 0);
      EXPECT_NE(lua_pcall(L, 0, 0, 0), 0);
      EXPECT_STREQ(lua_tostring(L, -1), "[string \"for i = 1, 100000 do end\"]:1: inner spent");
      lua_pop(L, 1);
      EXPECT_TRUE(inner.Spent());
      EXPECT_EQ(inner.Counted(), 2000);
    }
    EXPECT_FALSE(outer.Spent()) << "the inner budget counted alone";
    ASSERT_EQ(luaL_loadstring(L, "for i = 1, 1000 do end"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_GT(outer.Counted(), 0);
  }
  EXPECT_EQ(lua_gethook(L), &BudgetTestHook);
  EXPECT_EQ(lua_gethookcount(L), 7);
  lua_close(L);
}

// For Lua that is program: only the thread that ran past the budget fails,
// at its every instruction (a pcall of its own cannot keep it going); the
// code that resumed it handles that and goes on, with as much again. Code
// that runs past the second allowance fails wherever it runs.
TEST(LuaInstructionBudget, EndingTheRunningThreadLetsItsResumerGoOnOnce) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const auto run = [L](const char* source) {
    std::string out;
    if (luaL_loadstring(L, source) != 0 || lua_pcall(L, 0, 1, 0) != 0)
      out = std::string("error: ");
    out += lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_settop(L, 0);
    return out;
  };
  {
    TLuaInstructionBudget budget(L, 20000, "spent", 100, 0, TLuaInstructionBudget::kEndRunningThread);
    const std::string resumed =
        run("local co = coroutine.create(function() while true do pcall(function() while true do end end) end "
            "end) local ok, err = coroutine.resume(co) "
            "local n = 0 for i = 1, 1000 do n = n + i end "
            "return tostring(ok) .. ' ' .. err .. ' ' .. coroutine.status(co) .. ' ' .. n");
    EXPECT_EQ(resumed.rfind("false [string \"local co = coroutine.create(", 0), 0u) << resumed;
    EXPECT_EQ(resumed.substr(resumed.rfind("]:1: ") + 1), ":1: spent dead 500500") << resumed;
    EXPECT_TRUE(budget.Spent());
    EXPECT_EQ(run("local n = 0 while true do n = n + 1 end").rfind("error: [string", 0), 0u);
    EXPECT_EQ(run("return 'x'").rfind("error: ", 0), 0u) << "everything fails now";
  }
  EXPECT_EQ(run("local n = 0 for i = 1, 100000 do n = n + 1 end return n"), "100000");
  lua_close(L);
}
