/*
 * Checks the C++ handles on Lua tables and functions: typed reads with defaults, iteration,
 * copies, deferred deletion and calls. A test runs Lua text on the fixture's script, then takes a
 * handle from the stack top through Eval or by a global's name. Several tests note the stack
 * height and compare it after later calls, since a value left behind would shift what the next
 * call finds on top.
 */
#include "core/lua/lua_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "core/lua/lua_fixture.h"
#include "core/lua/script.h"

using namespace CV52;

namespace {

class LuaTableTest : public TLuaTest {
 protected:
  // A handle on the value of a Lua expression.
  std::unique_ptr<TLuaTable> Eval(const char* expression) {
    // Asks for one result of the whole text (-1 sets no length limit); the handle built next takes
    // it off the stack, so Eval leaves the height as it was.
    mScript.DoLuaString(str("return ") + expression, -1, 1);
    return std::make_unique<TLuaTable>(mScript.GetState());
  }

  TScript mScript{nullptr};
};

TEST_F(LuaTableTest, GettersGiveDefaultsForMissingKeysAndConvertOtherTypes) {
  mScript.DoLuaString("meta = setmetatable({ own = 'o' }, { __index = function(_, k) return 'via ' .. k end })");
  std::unique_ptr<TLuaTable> t = Eval("{ s = 'text', n = 12, ns = '3.5', b = false, t = {}, f = print, [2] = 'two' }");
  lua_State* L = mScript.GetState();
  const int height = lua_gettop(L);
  // A missing key gives the defaults 'dflt', -1 and true, while a present value of another type is
  // converted instead: 's' gives the number 0, not -1, and the table 't' gives an empty string. As
  // in Lua, a present value other than false counts as true, so 'b' alone gives false.
  struct {
    const char* key;
    const char* asString;
    double asNumber;
    bool asBool;
    bool isTable;
    bool isFunction;
  } cases[] = {
      {"missing", "dflt", -1, true, false, false}, {"s", "text", 0, true, false, false},
      {"n", "12", 12, true, false, false},         {"ns", "3.5", 3.5, true, false, false},
      {"b", "", 0, false, false, false},           {"t", "", 0, true, true, false},
      {"f", "", 0, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(t->GetString(c.key, "dflt"), c.asString);
    EXPECT_EQ(t->GetNumber(c.key, -1), c.asNumber);
    EXPECT_EQ(t->GetBoolean(c.key, true), c.asBool);
    std::unique_ptr<TLuaTable> sub(t->GetTable(c.key));
    EXPECT_EQ(sub != nullptr, c.isTable);
    std::unique_ptr<TLuaFunction> function(t->GetFunction(c.key));
    EXPECT_EQ(function != nullptr, c.isFunction);
    EXPECT_EQ(lua_gettop(L), height);
  }
  EXPECT_EQ(t->GetString(2, ""), "two");
  EXPECT_EQ(t->GetNumber(3, 9), 9);
  // A found value stays on the stack for the caller to pop, and a failed PushValue pushes nothing,
  // so the height matches again after the one pop.
  EXPECT_TRUE(t->PushValue(2.0));
  EXPECT_STREQ(lua_tostring(L, -1), "two");
  lua_pop(L, 1);
  EXPECT_FALSE(t->PushValue("missing"));
  EXPECT_EQ(lua_gettop(L), height);

  std::unique_ptr<TLuaTable> meta(mScript.GetGlobalTable("meta"));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->GetString("own", ""), "o");
  EXPECT_EQ(meta->GetString("other", ""), "via other");
  // A handle on a value that is not a table reads every key as missing.
  std::unique_ptr<TLuaTable> number = Eval("5");
  EXPECT_EQ(number->GetString("x", "d"), "d");
  EXPECT_EQ(number->AsNumber(), 5);
  EXPECT_EQ(number->AsString(), "5");
  EXPECT_EQ(number->GetSize(), 0);
  EXPECT_EQ(lua_gettop(L), height);
  EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(LuaTableTest, ColorsBooleansAndSize) {
  const TColor white(1, 1, 1, 1);
  std::unique_ptr<TLuaTable> t = Eval("{ { 1, 0, 0 }, 'not a table', k = false }");
  const TColor red = t->GetColor(1, white);
  EXPECT_EQ(red.red, 1);
  EXPECT_EQ(red.green, 0);
  EXPECT_EQ(red.blue, 0);
  EXPECT_EQ(red.alpha, 1);
  EXPECT_EQ(t->GetColor(2, white).green, 1);
  EXPECT_EQ(t->GetColor(3, white).blue, 1);
  EXPECT_FALSE(t->GetBoolean("k", true));
  EXPECT_TRUE(Eval("{}")->GetBoolean("k", true));
  EXPECT_EQ(t->GetSize(), 2);
  // Lua 5.1 measures a table's length without calling __len, so the empty table has size 0 and not
  // 9.
  EXPECT_EQ(Eval("setmetatable({}, { __len = function() return 9 end })")->GetSize(), 0);
}

TEST_F(LuaTableTest, GetNextVisitsEveryEntryOnce) {
  mScript.DoLuaString("big = {} for i = 1, 500 do big[i] = i end for i = 1, 500 do big['k' .. i] = i end");
  std::unique_ptr<TLuaTable> big(mScript.GetGlobalTable("big"));
  ASSERT_TRUE(big);
  lua_State* L = mScript.GetState();
  const int height = lua_gettop(L);
  std::set<std::string> seen;
  TLuaObjectWrapper* key = nullptr;
  int visits = 0;
  double sum = 0;
  // A null key starts the walk and GetNext moves it on, setting it back to null after the last
  // entry. The loop deletes the value it is given but leaves the key to GetNext.
  while (TLuaObjectWrapper* value = big->GetNext(&key)) {
    ASSERT_NE(key, nullptr);
    seen.insert(key->AsString().get_utf8());
    sum += value->AsNumber();
    ++visits;
    delete value;
  }
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(visits, 1000);
  EXPECT_EQ(seen.size(), 1000u);
  // Both halves add up to 500 * 501 / 2 = 125250, so the total is 250500.
  EXPECT_EQ(sum, 2 * 500 * 501 / 2);
  EXPECT_EQ(lua_gettop(L), height);
  // An empty table ends at once.
  key = nullptr;
  EXPECT_EQ(Eval("{}")->GetNext(&key), nullptr);
  EXPECT_EQ(key, nullptr);
}

TEST_F(LuaTableTest, ACopyOutlivesTheOriginal) {
  std::unique_ptr<TLuaTable> original = Eval("{ v = 'kept' }");
  auto copy = std::make_unique<TLuaTable>(*original);
  original.reset();
  // A full collection would free the table here if the copy did not hold a reference of its own.
  lua_gc(mScript.GetState(), LUA_GCCOLLECT, 0);
  EXPECT_EQ(copy->GetString("v", ""), "kept");
  TLuaFunction f = *std::unique_ptr<TLuaFunction>(mScript.GetGlobalFunction("print"));
  EXPECT_TRUE(f.IsFunction());
}

class TWatchedTable : public TLuaTable {
 public:
  explicit TWatchedTable(lua_State* L) : TLuaTable(L) {}
  ~TWatchedTable() override { sDeleted = true; }
  static bool sDeleted;
};
bool TWatchedTable::sDeleted = false;
std::string sawValue;

// Registered as a Lua native. It copies its argument to the top of the stack, because the handle
// takes the top value, and gives the heap handle to DeferDelete instead of deleting it.
int KeepTable(lua_State* L) {
  lua_pushvalue(L, 1);
  auto* table = new TWatchedTable(L);
  sawValue = table->GetString("v", "").get_utf8();
  TLuaTable::DeferDelete(table);
  return 0;
}

TEST_F(LuaTableTest, AHandleGivenToANativeDiesAtTheNextScriptRun) {
  TWatchedTable::sDeleted = false;
  lua_register(mScript.GetState(), "KeepTable", KeepTable);
  EXPECT_EQ(mScript.DoLuaString("KeepTable({ v = 'arg' })"), 0);
  EXPECT_EQ(sawValue, "arg");
  EXPECT_FALSE(TWatchedTable::sDeleted);
  mScript.DoLuaString("x = 1");
  EXPECT_TRUE(TWatchedTable::sDeleted);
}

TEST_F(LuaTableTest, CallRunsThroughTheScript) {
  mScript.DoLuaString("function f() calls = (calls or 0) + 1; return 'r' end; function bad() error('inside') end");
  std::unique_ptr<TLuaFunction> f(mScript.GetGlobalFunction("f"));
  lua_State* L = mScript.GetState();
  f->Call(1);
  EXPECT_STREQ(lua_tostring(L, -1), "r");
  lua_settop(L, 0);
  std::unique_ptr<TLuaFunction> bad(mScript.GetGlobalFunction("bad"));
  bad->Call(0);
  EXPECT_EQ(mLog.Count("Lua error:"), 1u);
  EXPECT_TRUE(mLog.Contains("inside"));
  lua_settop(L, 0);
  // A handle that no longer holds a function does nothing.
  mScript.DoLuaString("return {}", -1, 1);
  TLuaFunction notFunction(L);
  EXPECT_FALSE(notFunction.IsFunction());
  notFunction.Call(1);
  // Zero shows both that the constructor took the table off the stack and that Call pushed no
  // result although one was asked for.
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
