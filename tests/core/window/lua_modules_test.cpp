// Lua global modules as the game registers them: every window script made
// after the registration defines the module's globals, in the stated order,
// with an object of the module's own per script; a registration reaches the
// scripts alive at the time; what a module binds survives the host globals'
// redefinition when a coroutine starts; unregistering and the context's
// reset stop it.
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/lua/binding.h"
#include "core/services.h"
#include "core/window/lua_modules.h"
#include "core/window/window_script.h"

namespace jxtest {
namespace {

using namespace CV52;

// What the modules' functions saw, in the order they ran.
std::vector<std::string>& Runs() {
  static std::vector<std::string> sRuns;
  return sRuns;
}

// The Lua type of global `name` in the script's state.
std::string GlobalType(TWindowScript& script, const char* name) {
  lua_State* L = script.GetOwnState();
  lua_getglobal(L, name);
  const std::string type = lua_typename(L, lua_type(L, -1));
  lua_pop(L, 1);
  return type;
}

// Runs `source` on the script's main state and answers its one result in
// Lua's string conversion ("error: ..." when it fails).
std::string Eval(TWindowScript& script, const std::string& source) {
  lua_State* L = script.GetOwnState();
  const int height = lua_gettop(L);
  std::string out;
  if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
    out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  else
    out = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1)));
  lua_settop(L, height);
  return out;
}

int Answer() { return 42; }

// A game module's state per script: counts the calls of its global.
class TTally {
 public:
  explicit TTally(TWindowScript&) {}
  int Count() { return ++mCalls; }
  TLiveness mLiveness;

 private:
  int mCalls = 0;
};

// The game's module: a free function and a method of its per-script object;
// it notes which of the engine's globals were there when it ran.
void BindGameGlobals(TWindowScript& script) {
  lua_State* L = script.GetOwnState();
  std::string seen = "game:";
  for (const char* engine : {"RandRange", "_Load", "CreateSprite", "SetLabel", "PostMessage", "DoSprite"})
    if (GlobalType(script, engine) == "function") seen += std::string(" ") + engine;
  Runs().push_back(seen);
  jxLuaBind(L, "GameAnswer", &Answer);
  TTally& tally = script.GetModuleObject<TTally>();
  jxLuaBind(L, "GameCalls", &tally, &TTally::Count, tally.mLiveness.Token());
}

void BindLaterGlobals(TWindowScript& script) {
  Runs().push_back("later");
  jxLuaBind(script.GetOwnState(), "LaterAnswer", &Answer);
}

// DebugOut, which the host defines again at each coroutine's start.
int RecordDebugOut(lua_State* L) {
  Runs().push_back(std::string("DebugOut ") + (lua_tostring(L, 1) ? lua_tostring(L, 1) : "?"));
  return 0;
}
int DefineDebugOut(lua_State* L) {
  lua_pushcfunction(L, RecordDebugOut);
  lua_setfield(L, LUA_GLOBALSINDEX, "DebugOut");
  return 0;
}
void BindDebugOut(TWindowScript& script) {
  jxLuaCallProtected(script.GetOwnState(), DefineDebugOut, 0, 0, "test: DebugOut");
}

class LuaModules : public testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    Runs().clear();
  }
  void TearDown() override {
    Runs().clear();
    TEngineServices::Reset();
  }
};

TEST_F(LuaModules, ARegisteredModuleRunsInEveryNewScriptAfterTheEngineOnesWithAnObjectPerScript) {
  ASSERT_EQ(TLuaModules::Peek(), nullptr);
  ASSERT_TRUE(TLuaModules::Get().Register(str("game"), &BindGameGlobals));
  ASSERT_TRUE(TLuaModules::Get().Register(str("later"), &BindLaterGlobals));
  EXPECT_TRUE(Runs().empty()) << "no script lives yet";

  for (int round = 0; round < 2; ++round) {
    Runs().clear();
    auto script = std::make_unique<TWindowScript>();
    // The engine's modules, the script's own globals and the screen-flow
    // chunk came first; then the registered modules in their order.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"game: RandRange _Load CreateSprite SetLabel PostMessage DoSprite",
                                                "later"}))
        << "round " << round;
    EXPECT_EQ(Eval(*script, "return GameAnswer() + LaterAnswer()"), "84") << "round " << round;
    // Each script counts from the start: the object is the script's own.
    EXPECT_EQ(Eval(*script, "return GameCalls()"), "1") << "round " << round;
    EXPECT_EQ(Eval(*script, "return GameCalls()"), "2") << "round " << round;
    // The engine's own modules are still there.
    EXPECT_EQ(Eval(*script, "return type(RandRange) .. type(JsonParse) .. type(InitSpriteLibrary)"),
              "functionfunctionfunction");
    script.reset();
  }
}

TEST_F(LuaModules, ARegistrationReachesTheLiveScriptsAndUnregisteringOrAResetEndsIt) {
  auto first = std::make_unique<TWindowScript>();
  auto second = std::make_unique<TWindowScript>();
  EXPECT_EQ(GlobalType(*first, "GameAnswer"), "nil");
  ASSERT_TRUE(TLuaModules::Get().Register(str("game"), &BindGameGlobals));
  EXPECT_EQ(Runs().size(), 2u) << "once on each live script";
  EXPECT_EQ(Eval(*first, "return GameAnswer()"), "42");
  EXPECT_EQ(Eval(*second, "return GameCalls()"), "1");

  // Registered again under its name: the new function in the same place.
  ASSERT_TRUE(TLuaModules::Get().Register(str("game"), &BindLaterGlobals));
  ASSERT_EQ(TLuaModules::Get().GetRegistered().size(), 1u);
  EXPECT_EQ(Eval(*first, "return LaterAnswer()"), "42");

  // Refused: no name, no function, an engine module's name.
  {
    TDbgCapture log;
    EXPECT_FALSE(TLuaModules::Get().Register(str(""), &BindGameGlobals));
    EXPECT_FALSE(TLuaModules::Get().Register(str("other"), nullptr));
    EXPECT_FALSE(TLuaModules::Get().Register(str("sprites"), &BindGameGlobals));
    EXPECT_EQ(log.Count("not registered"), 3u);
    EXPECT_EQ(TLuaModules::Get().GetRegistered().size(), 1u);
  }

  first.reset();
  second.reset();
  EXPECT_TRUE(TLuaModules::Get().Unregister(str("game")));
  EXPECT_FALSE(TLuaModules::Get().Unregister(str("game")));
  auto after = std::make_unique<TWindowScript>();
  EXPECT_EQ(GlobalType(*after, "LaterAnswer"), "nil");
  after.reset();

  ASSERT_TRUE(TLuaModules::Get().Register(str("game"), &BindGameGlobals));
  TEngineServices::Reset();
  EXPECT_EQ(TLuaModules::Peek(), nullptr);
  auto afterReset = std::make_unique<TWindowScript>();
  EXPECT_EQ(GlobalType(*afterReset, "GameAnswer"), "nil");
  EXPECT_EQ(TLuaModules::EngineModules().size(), 3u);
  EXPECT_EQ(GlobalType(*afterReset, "RandRange"), "function");
}

// A coroutine's start defines the host globals again on the shared state;
// the registered modules run again after it, so a module's DebugOut is the
// one the flow calls, and a module's object is the same one as before.
TEST_F(LuaModules, WhatAModuleBindsSurvivesACoroutinesStart) {
  ASSERT_TRUE(TLuaModules::Get().Register(str("debug"), &BindDebugOut));
  ASSERT_TRUE(TLuaModules::Get().Register(str("game"), &BindGameGlobals));
  auto script = std::make_unique<TWindowScript>();
  EXPECT_EQ(Eval(*script, "return GameCalls()"), "1");
  Runs().clear();
  ASSERT_EQ(script->DoLuaString(str("return function() DebugOut('from the flow') coroutine.yield() end")), 0);
  ASSERT_NE(script->GetThread(), nullptr);
  ASSERT_FALSE(Runs().empty());
  EXPECT_EQ(Runs().back(), "DebugOut from the flow");
  EXPECT_EQ(Eval(*script, "return GameCalls()"), "2");
}

}  // namespace
}  // namespace jxtest
