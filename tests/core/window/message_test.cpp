// Messages between native code and Lua: the same userdata comes back after a
// round trip through the window manager, the metatable's reads, collection,
// foreign values, and targets that die while Lua holds the message.
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <string>

#include "base/debug.h"
#include "core/window/window_script.h"
#include "core/window/window_support.h"

namespace jxtest {
namespace {

// The part of the screen flow these tests need: a message that no window
// takes is handed to Lua as the global "received".
class TLuaFlow : public TWindowScript {
 public:
  explicit TLuaFlow(lua_State* L) : TWindowScript(L), mL(L) {}
  bool OnMessage(TMessage* message, TLuaFunction* command) override {
    (void)command;
    jxPushMessage(mL, message);
    lua_setglobal(mL, "received");
    ++mCount;
    return true;
  }
  lua_State* mL;
  int mCount = 0;
};

class Messages : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    mL = luaL_newstate();
    ASSERT_NE(mL, nullptr);
    luaL_openlibs(mL);
    ASSERT_TRUE(jxInstallMessageMetatable(mL));
    mFlow = new TLuaFlow(mL);
    mWm->AttachWindowScript(mFlow);
    TCountedMessage::sLive = 0;
  }
  void TearDown() override {
    // The window manager goes first: what it still holds lets go of its Lua
    // values while the state exists.
    WindowFixture::TearDown();
    if (mL) lua_close(mL);
    EXPECT_EQ(TCountedMessage::sLive, 0) << "every message is deleted, once";
  }

  // Runs Lua text that returns one value, as text ("nil" for nil).
  std::string Eval(const char* code) {
    const int top = lua_gettop(mL);
    if (luaL_dostring(mL, code) != 0) {
      std::string error = lua_tostring(mL, -1) ? lua_tostring(mL, -1) : "?";
      lua_settop(mL, top);
      return "error: " + error;
    }
    std::string text;
    if (lua_isnil(mL, -1))
      text = "nil";
    else if (lua_isboolean(mL, -1))
      text = lua_toboolean(mL, -1) ? "true" : "false";
    else
      text = lua_tostring(mL, -1) ? lua_tostring(mL, -1) : "?";
    lua_settop(mL, top);
    return text;
  }

  // Gives Lua a native message as the global `name`.
  void Give(TMessage* message, const char* name) {
    jxPushMessage(mL, message);
    lua_setglobal(mL, name);
  }
  // Hands `message` to Lua as element `index` of the global table `table`.
  void Hold(const char* table, int index, TMessage* message) {
    lua_getglobal(mL, table);
    jxPushMessage(mL, message);
    lua_rawseti(mL, -2, index);
    lua_pop(mL, 1);
  }

  // What PostMessage does with a message value: wraps the global `name`
  // and queues it.
  void PostBack(const char* name) {
    lua_getglobal(mL, name);
    mWm->PostWindowMessage(new TLuaMessageWrapper(mL));
  }

  void Collect() { lua_gc(mL, LUA_GCCOLLECT, 0); }

  lua_State* mL = nullptr;
  TLuaFlow* mFlow = nullptr;
};

TEST_F(Messages, AMessagePostedBackFromLuaArrivesAsTheSameUserdata) {
  MakeScreen(200, 200);
  Give(new TCountedMessage(TMessage::kUserMessageBase + 5, "x", nullptr), "held");
  const int top = lua_gettop(mL);
  PostBack("held");
  EXPECT_EQ(lua_gettop(mL), top) << "the wrapper took the value off the stack";
  EXPECT_EQ(TCountedMessage::sLive, 1) << "the wrapper copies, it makes no second message";
  mWm->DispatchMessages();
  EXPECT_EQ(mFlow->mCount, 1);
  EXPECT_EQ(Eval("return received == held"), "true");
  EXPECT_EQ(Eval("return rawequal(received, held)"), "true");
  EXPECT_EQ(Eval("return received.type"), "1005");
  EXPECT_EQ(Eval("return received.name"), "x");
  EXPECT_EQ(TCountedMessage::sLive, 1) << "the wrapper is gone, the Lua message lives on";
  // Dropped by Lua, the message is deleted by the collector, once (the
  // fixture checks the count after the state is closed too).
  EXPECT_EQ(Eval("held = nil; received = nil; collectgarbage(); return 1"), "1");
  EXPECT_EQ(TCountedMessage::sLive, 0);
}

TEST_F(Messages, OnlyTypeAndNameCanBeRead) {
  Give(new TMessage(TMessage::kButtonPress, str("ok"), nullptr), "m");
  const struct {
    const char* expression;
    const char* value;
  } kCases[] = {
      {"m.type", "3"},       {"m.name", "ok"},           {"m.target", "nil"},      {"m.Type", "nil"},
      {"m[1]", "nil"},       {"m[true]", "nil"},         {"m['']", "nil"},         {"m.typex", "nil"},
      {"m['nam']", "nil"},   {"m.GetType", "nil"},       {"m[m]", "nil"},          {"m['type\\0']", "nil"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Eval((std::string("return ") + c.expression).c_str()), c.value) << c.expression;
  // Reading leaves the message as it was.
  EXPECT_EQ(Eval("return type(m) .. ' ' .. m.type .. ' ' .. m.name"), "userdata 3 ok");
}

TEST_F(Messages, AMessageDroppedInLuaIsCollectedOnce) {
  // Never stored, stored and dropped, and one whose collector was called by
  // hand before the collector's own call.
  jxPushMessage(mL, new TCountedMessage(TMessage::kGeneric, "a", nullptr));
  lua_pop(mL, 1);
  Give(new TCountedMessage(TMessage::kGeneric, "b", nullptr), "b");
  Give(new TCountedMessage(TMessage::kGeneric, "c", nullptr), "c");
  EXPECT_EQ(TCountedMessage::sLive, 3);
  Collect();
  EXPECT_EQ(TCountedMessage::sLive, 2);
  EXPECT_EQ(Eval("b = nil; collectgarbage(); return 1"), "1");
  EXPECT_EQ(TCountedMessage::sLive, 1);
  EXPECT_EQ(Eval("getmetatable(c).__gc(c); return c.type"), "nil") << "an emptied message reads as nothing";
  EXPECT_EQ(TCountedMessage::sLive, 0);
  lua_getglobal(mL, "c");
  EXPECT_EQ(jxToMessage(mL, -1), nullptr);
  lua_pop(mL, 1);
  EXPECT_EQ(Eval("c = nil; collectgarbage(); return 1"), "1");
  EXPECT_EQ(TCountedMessage::sLive, 0) << "not deleted a second time";
}

TEST_F(Messages, MessagesGivenInARowAreDistinctValuesEachDeletedOnce) {
  // More messages than are made ready at a time, then a metatable installed
  // again (the ready values of the old one are not reused).
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Eval("held = {}; return 1"), "1");
    for (int i = 0; i < 100; ++i) Hold("held", i + 1, new TCountedMessage(TMessage::kUserMessageBase + i, "m", nullptr));
    EXPECT_EQ(TCountedMessage::sLive, 100);
    EXPECT_EQ(Eval("local seen, n = {}, 0 "
                   "for i, m in ipairs(held) do "
                   "  if m.type ~= 1000 + i - 1 or seen[m] then return 'wrong at ' .. i end "
                   "  seen[m] = true n = n + 1 "
                   "end return n"),
              "100");
    EXPECT_EQ(Eval("held[7] = nil; collectgarbage(); return held[8].type"), "1007");
    EXPECT_EQ(TCountedMessage::sLive, 99);
    EXPECT_EQ(Eval("held = nil; collectgarbage(); return 1"), "1");
    EXPECT_EQ(TCountedMessage::sLive, 0);
    ASSERT_TRUE(jxInstallMessageMetatable(mL));
  }
}

// A message whose destructor hands messages to Lua (the table "heirs"):
// the collector's sweep meets new values while it deletes, more than are
// made ready at a time, so some are made during the sweep.
class THandingMessage : public TCountedMessage {
 public:
  explicit THandingMessage(lua_State* L) : TCountedMessage(TMessage::kGeneric, "first", nullptr), mL(L) {}
  ~THandingMessage() override {
    lua_newtable(mL);
    for (int i = 0; i < 100; ++i) {
      jxPushMessage(mL, new TCountedMessage(TMessage::kUserMessageBase + i, "heir", nullptr));
      lua_rawseti(mL, -2, i + 1);
    }
    lua_setglobal(mL, "heirs");
  }
  lua_State* mL;
};

TEST_F(Messages, ASweepKeepsWhatLuaStillHoldsAndWhatADestructorHandsOut) {
  ASSERT_EQ(Eval("keep = {}; return 1"), "1");
  for (int i = 0; i < 50; ++i) {
    Hold("keep", i + 1, new TCountedMessage(TMessage::kUserMessageBase + i, "kept", nullptr));
    jxPushMessage(mL, new TCountedMessage(TMessage::kGeneric, "dropped", nullptr));
    lua_pop(mL, 1);
  }
  Give(new THandingMessage(mL), "first");
  EXPECT_EQ(TCountedMessage::sLive, 101);
  const char* kCount =
      "local function count(t, name) local n = 0 "
      "  for i, m in ipairs(t) do if m.type == 1000 + i - 1 and m.name == name then n = n + 1 end end "
      "  return n end ";
  // Several cycles: the held ones stay whole through each.
  for (int cycle = 0; cycle < 3; ++cycle) {
    EXPECT_EQ(Eval((std::string(kCount) + "collectgarbage(); return count(keep, 'kept')").c_str()), "50") << cycle;
    EXPECT_EQ(TCountedMessage::sLive, 51) << cycle;
  }
  EXPECT_EQ(Eval((std::string(kCount) + "first = nil; collectgarbage(); return count(heirs, 'heir')").c_str()), "100");
  EXPECT_EQ(TCountedMessage::sLive, 150) << "the first went, its heirs came";
  EXPECT_EQ(Eval((std::string(kCount) + "collectgarbage(); return count(heirs, 'heir')").c_str()), "100")
      << "the heirs outlive the sweep they were made in";
  EXPECT_EQ(TCountedMessage::sLive, 150);
  EXPECT_EQ(Eval("heirs = nil; keep[3] = nil; collectgarbage(); return keep[4].type"), "1003");
  EXPECT_EQ(TCountedMessage::sLive, 49);
  EXPECT_EQ(Eval("keep = nil; collectgarbage(); return 1"), "1");
  EXPECT_EQ(TCountedMessage::sLive, 0);
}

TEST_F(Messages, AForeignValueIsNoMessage) {
  // Userdata of a message's size with another metatable, without one, and of
  // another size with the message metatable; then values of other types.
  lua_getfield(mL, LUA_REGISTRYINDEX, "jxMessageMetatable");
  lua_setglobal(mL, "messageMeta");
  *static_cast<void**>(lua_newuserdata(mL, sizeof(void*))) = &mL;
  luaL_newmetatable(mL, "someone else's");
  lua_setmetatable(mL, -2);
  lua_setglobal(mL, "foreign");
  *static_cast<void**>(lua_newuserdata(mL, sizeof(void*))) = &mL;
  lua_setglobal(mL, "bare");
  static_cast<char*>(lua_newuserdata(mL, 2 * sizeof(void*)))[0] = 0;
  lua_getglobal(mL, "messageMeta");
  lua_setmetatable(mL, -2);
  lua_setglobal(mL, "wrongSize");
  lua_pushlightuserdata(mL, &mL);
  lua_setglobal(mL, "light");
  ASSERT_EQ(Eval("plain = {type = 1, name = 'x'}; number = 5; text = 'x'; fn = print; return 1"), "1");

  for (const char* name : {"foreign", "bare", "wrongSize", "light", "plain", "number", "text", "fn", "nothing"}) {
    const int top = lua_gettop(mL);
    lua_getglobal(mL, name);
    EXPECT_EQ(jxToMessage(mL, -1), nullptr) << name;
    TLuaMessageWrapper wrapper(mL);
    EXPECT_EQ(lua_gettop(mL), top) << name;
    EXPECT_EQ(wrapper.Unwrap(), nullptr) << name;
    EXPECT_EQ(wrapper.GetType(), TMessage::kGeneric) << name;
    EXPECT_TRUE(wrapper.GetName().empty()) << name;
  }
  // The message metatable's reads refuse them as well, without raising.
  EXPECT_EQ(Eval("return messageMeta.__index(foreign, 'type')"), "nil");
  EXPECT_EQ(Eval("return messageMeta.__index(wrongSize, 'name')"), "nil");
  EXPECT_EQ(Eval("messageMeta.__gc(foreign); return 1"), "1");
  EXPECT_EQ(Eval("messageMeta.__gc(plain); return 1"), "1");
}

TEST_F(Messages, AMessageComesBackOnTheThreadThatAsksAndOnlyInItsOwnState) {
  Give(new TCountedMessage(TMessage::kUserMessageBase, "y", nullptr), "held");
  lua_State* co = lua_newthread(mL);
  lua_setglobal(mL, "co");
  lua_getglobal(mL, "held");
  TLuaMessageWrapper* wrapper = new TLuaMessageWrapper(mL);
  const int mainTop = lua_gettop(mL);
  jxPushMessage(co, wrapper);
  EXPECT_EQ(lua_gettop(mL), mainTop) << "nothing left on the main thread";
  ASSERT_EQ(lua_gettop(co), 1);
  lua_getglobal(co, "held");
  EXPECT_TRUE(lua_rawequal(co, -1, -2));
  lua_settop(co, 0);

  // A wrapper of another Lua universe gives nil; its message stays there.
  lua_State* other = luaL_newstate();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(jxInstallMessageMetatable(other));
  jxPushMessage(other, new TCountedMessage(TMessage::kGeneric, "elsewhere", nullptr));
  TLuaMessageWrapper* foreign = new TLuaMessageWrapper(other);
  {
    TDbgCapture lines;
    jxPushMessage(mL, foreign);
    EXPECT_EQ(lines.Count("belongs to another Lua state"), 1u);
  }
  EXPECT_TRUE(lua_isnil(mL, -1));
  lua_pop(mL, 1);
  EXPECT_EQ(lua_gettop(other), 0);
  EXPECT_EQ(TCountedMessage::sLive, 2);
  lua_close(other);
  EXPECT_EQ(TCountedMessage::sLive, 1);
}

TEST_F(Messages, AHeldMessageWhoseTargetWasDestroyedGoesToTheFocusWindow) {
  std::vector<std::string> log;
  MakeScreen(200, 200);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  mWm->PushModal(dialog);
  TProbe* focus = new TProbe(&log, "focus", TRect(0, 0, 10, 10));
  TProbe* target = new TProbe(&log, "target", TRect(20, 20, 30, 30));
  dialog->AdoptChild(focus, false);
  dialog->AdoptChild(target, false);
  focus->mTakeMessages = true;
  mWm->SetFocus(focus);

  Give(new TCountedMessage(TMessage::kGeneric, "held", target), "held");
  // Also one that is already wrapped and waits in the queue.
  Give(new TCountedMessage(TMessage::kGeneric, "queued", target), "queued");
  PostBack("queued");
  mWm->SafeDestroyWindow(target);
  mWm->ClearDestroyedWindows();
  lua_getglobal(mL, "held");
  TMessage* held = jxToMessage(mL, -1);
  lua_pop(mL, 1);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetTarget(), nullptr) << "the target is cleared where Lua holds the message";

  PostBack("held");
  mWm->DispatchMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"focus message queued", "focus message held"}));
  EXPECT_EQ(mFlow->mCount, 0);
  EXPECT_EQ(TCountedMessage::sLive, 2) << "both still belong to Lua";
}

}  // namespace
}  // namespace jxtest
