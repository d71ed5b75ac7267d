// The responder's callbacks on a real window script: each calls its
// function with no arguments under `_ALERT`; a script error is reported
// with its file and line and goes no further; a missing function, or a
// window script that is gone, does nothing and says so once.
#include "mobile/utilities/luaresponder.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

// Functions of a file of their own, so that errors name it.
constexpr const char* kResponders =
    "gAll = {\n"
    "  successcmd = function(...) table.insert(gTestLog, 'success:' .. select('#', ...)) end,\n"
    "  errorcmd = function() error('boom') end,\n"
    "  cancelcmd = function() table.insert(gTestLog, 'cancel') end,\n"
    "}\n"
    "gOnlySuccess = { successcmd = function() table.insert(gTestLog, 'only') end, errorcmd = 5 }\n";

class Responders : public WindowScriptFixture {
 protected:
  void SetUp() override {
    WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    lua_State* L = mScript->GetOwnState();
    ASSERT_EQ(luaL_loadbuffer(L, kResponders, std::strlen(kResponders), "@responders.lua"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  }
  // A new handle on the global table `name`.
  std::unique_ptr<TLuaTable> Table(const char* name) {
    lua_State* L = mScript->GetOwnState();
    lua_getglobal(L, name);
    return std::make_unique<TLuaTable>(L);
  }
  // A new handle on the Lua value of `expression`.
  TLuaFunction* Function(const std::string& expression) {
    lua_State* L = mScript->GetOwnState();
    const std::string source = "return " + expression;
    EXPECT_EQ(luaL_loadstring(L, source.c_str()), 0);
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
    return new TLuaFunction(L);
  }
};

TEST_F(Responders, EachCallbackCallsItsFunctionWithoutArgumentsUnderTheErrorHandler) {
  Lua("_ALERT = function(message) table.insert(gTestLog, 'alert:' .. tostring(message)) end");
  std::unique_ptr<TLuaTable> table = Table("gAll");
  LuaResponder responder(table.get());
  table.reset();
  lua_State* L = mScript->GetOwnState();
  const int height = lua_gettop(L);
  responder.DoOnSuccess();
  responder.DoOnError();
  responder.DoOnCancel();
  responder.DoOnSuccess();
  EXPECT_EQ(lua_gettop(L), height);
  EXPECT_EQ(Log(), "success:0|alert:responders.lua:3: boom|cancel|success:0");
}

TEST_F(Responders, AScriptErrorIsReportedWithItsFileAndLine) {
  TDbgCapture log;
  LuaResponder responder(nullptr, Function("gAll.errorcmd"), nullptr);
  responder.DoOnError();
  EXPECT_TRUE(log.Contains("responders.lua:3: boom")) << "the engine's _ALERT reports it";
  // The script goes on.
  Lua("table.insert(gTestLog, 'after')");
  EXPECT_EQ(Log(), "after");
}

TEST_F(Responders, AMissingFunctionDoesNothingAndSaysSoOnce) {
  TDbgCapture log;
  std::unique_ptr<TLuaTable> table = Table("gOnlySuccess");
  LuaResponder responder(table.get());
  for (int i = 0; i < 3; ++i) {
    responder.DoOnError();
    responder.DoOnCancel();
  }
  responder.DoOnSuccess();
  EXPECT_EQ(Log(), "only");
  EXPECT_EQ(log.Count("no error function"), 1u);
  EXPECT_EQ(log.Count("no cancel function"), 1u);

  LuaResponder none(static_cast<TLuaTable*>(nullptr));
  none.DoOnSuccess();
  EXPECT_EQ(log.Count("no success function"), 1u);
  EXPECT_EQ(Log(), "only");
}

TEST_F(Responders, FunctionsGivenOneByOneReplaceTheirPredecessors) {
  LuaResponder responder(Function("gAll.cancelcmd"), nullptr, nullptr);
  responder.DoOnSuccess();
  responder.SetSuccessFn(Function("gAll.successcmd"));
  responder.SetCancelFn(Function("gOnlySuccess.successcmd"));
  responder.DoOnSuccess();
  responder.DoOnCancel();
  EXPECT_EQ(Log(), "cancel|success:0|only");
}

TEST_F(Responders, ACallbackAfterTheWindowScriptWentDoesNothing) {
  TDbgCapture log;
  std::unique_ptr<TLuaTable> table = Table("gAll");
  auto responder = std::make_unique<LuaResponder>(table.get());
  table.reset();
  mWm->DestroyWindows();
  mScript = nullptr;
  ASSERT_EQ(TWindowScript::GetInstance(), nullptr);
  responder->DoOnSuccess();
  responder->DoOnSuccess();
  responder->DoOnCancel();
  EXPECT_EQ(log.Count("the callback does nothing"), 2u) << "once per callback kind";
  // Its handles are let go without touching the closed state.
  responder.reset();
}

}  // namespace
}  // namespace jxtest
