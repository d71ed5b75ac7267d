/*
 * Tests how C++ functions become Lua globals through jxLuaBind: how arguments and results are
 * converted, what happens when the function throws or its object is gone, and how long table
 * arguments live. Scripts run in the fixture's mScript and call the bound functions. Take leaves
 * what it was given in the shared sReceived, while other results are read back from Lua globals or
 * C++ objects. The last test sends strings through jxLuaQuote and back.
 */
#include "core/lua/binding.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/lua/lua_fixture.h"
#include "core/lua/script.h"

using namespace CV52;

namespace {

// Records the last call of Take. The defaults are values no case expects, so a call that never
// arrived does not look like one that received zeros. It is shared, so it has to be reset before
// each call.
struct SReceived {
  int integer = -99;
  unsigned whole = 99;
  double number = -99;
  float single = -99;
  std::string text = "<unset>";
  bool flag = false;
  bool hadTable = false;
  int tableSize = -1;
} sReceived;

// One parameter for each kind of conversion, so a single Lua value can be passed to all of them at
// once. Everything is copied out; of the table only its size is kept, as the pointer does not
// outlive the next script run.
void Take(int i, unsigned u, double d, float f, const str& s, bool b, TLuaTable* t) {
  sReceived.integer = i;
  sReceived.whole = u;
  sReceived.number = d;
  sReceived.single = f;
  // Copied by length so that zero bytes in the text survive.
  sReceived.text.assign(s.get_utf8(), static_cast<size_t>(s.bytes()));
  sReceived.flag = b;
  sReceived.hadTable = t != nullptr;
  sReceived.tableSize = t ? t->GetSize() : -1;
}

class BindingTest : public TLuaTest {
 protected:
  lua_State* L() { return mScript.GetState(); }
  TScript mScript{nullptr};
};

// Each value is passed seven times, once per parameter type. Fractions are cut towards zero and
// numbers too large for an integer stop at its limit. For unsigned, -3.9 becomes -3 and wraps to
// 4294967296 - 3 = 4294967293, while -1e12 gives 0. The flag follows Lua's truth, so 0 and ''
// style values that are not nil or false count as true.
TEST_F(BindingTest, ArgumentsFollowTheConversionRules) {
  ASSERT_TRUE(jxLuaBind(L(), "Take", &Take));
  struct {
    const char* lua;
    int integer;
    unsigned whole;
    double number;
    const char* text;
    bool flag;
    int tableSize;  // -1: no table
  } cases[] = {
      {"nil", 0, 0, 0, "", false, -1},
      {"'12'", 12, 12, 12, "12", true, -1},
      {"3.9", 3, 3, 3.9, "3.9", true, -1},
      {"-3.9", -3, 4294967293u, -3.9, "-3.9", true, -1},
      {"0", 0, 0, 0, "0", true, -1},
      {"true", 0, 0, 0, "", true, -1},
      {"false", 0, 0, 0, "", false, -1},
      {"'abc'", 0, 0, 0, "abc", true, -1},
      {"{ 5, 6 }", 0, 0, 0, "", true, 2},
      {"1e12", 2147483647, 4294967295u, 1e12, "1000000000000", true, -1},
      {"-1e12", -2147483647 - 1, 0, -1e12, "-1000000000000", true, -1},
      {"0/0", 0, 0, -99, "", true, -1},  // NaN: integers 0; the double is not compared
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lua);
    sReceived = SReceived();
    const std::string call = std::string("local x = ") + c.lua + "; Take(x, x, x, x, x, x, x)";
    ASSERT_EQ(mScript.DoLuaString(call.c_str()), 0);
    EXPECT_EQ(sReceived.integer, c.integer);
    EXPECT_EQ(sReceived.whole, c.whole);
    // -99 marks the NaN case. NaN is not equal even to itself, so comparing it would fail.
    if (c.number != -99) {
      EXPECT_EQ(sReceived.number, c.number);
      EXPECT_FLOAT_EQ(sReceived.single, static_cast<float>(c.number));
    }
    // The text of NaN differs between platforms, so it is not compared.
    if (std::string(c.lua) != "0/0") {
      EXPECT_EQ(sReceived.text, c.text);
    }
    EXPECT_EQ(sReceived.flag, c.flag);
    EXPECT_EQ(sReceived.hadTable, c.tableSize >= 0);
    EXPECT_EQ(sReceived.tableSize, c.tableSize);
  }
  // Missing arguments read as nil.
  sReceived = SReceived();
  mScript.DoLuaString("Take()");
  EXPECT_EQ(sReceived.integer, 0);
  EXPECT_EQ(sReceived.text, "");
  EXPECT_FALSE(sReceived.hadTable);
  EXPECT_TRUE(mLog.Lines().empty());
}

str Echo(const str& s) { return s + "!"; }
double Add(double a, double b) { return a + b; }
bool Not(bool b) { return !b; }
// The copy stands for the same Lua table, not for a new one with equal contents, which is why the
// script below finds Table(t) == t. A null argument gives a null result, which Lua receives as an
// empty table.
std::unique_ptr<TLuaTable> CopyTable(TLuaTable* t) { return t ? std::make_unique<TLuaTable>(*t) : nullptr; }
void Nothing() {}

// The results show the argument rules as well: '2' is read as 2, so the sum is 3.5, and 0 counts
// as true, so Not gives false. A void function returns no value at all, not nil, hence the count
// of 0.
TEST_F(BindingTest, ResultsArePushedByTheSameRules) {
  jxLuaBind(L(), "Echo", &Echo);
  jxLuaBind(L(), "Add", &Add);
  jxLuaBind(L(), "Not", &Not);
  jxLuaBind(L(), "Table", &CopyTable);
  jxLuaBind(L(), "Nothing", &Nothing);
  ASSERT_EQ(mScript.DoLuaString("e = Echo('a\\0b'); n = Add(1.5, '2'); b = tostring(Not(0))\n"
                                "local t = { 1 }; same = Table(t) == t; empty = type(Table(nil)) .. #Table(nil)\n"
                                "count = select('#', Nothing())"),
            0);
  // The length of 4 keeps the zero byte, which has to survive both the way in and the way out.
  EXPECT_EQ(Global(L(), "e"), std::string("a\0b!", 4));
  EXPECT_EQ(Global(L(), "n"), "3.5");
  EXPECT_EQ(Global(L(), "b"), "false");
  EXPECT_EQ(Global(L(), "same"), "true");
  EXPECT_EQ(Global(L(), "empty"), "table0");
  EXPECT_EQ(Global(L(), "count"), "0");
}

int First() { return 1; }
int Second() { return 2; }

// The name is taken twice, first by a string and then by another function. The last registration
// wins, so F() gives 2.
TEST_F(BindingTest, RegisteringANameAgainReplacesTheGlobal) {
  mScript.DoLuaString("F = 'old'");
  jxLuaBind(L(), "F", &First);
  jxLuaBind(L(), "F", &Second);
  mScript.DoLuaString("r = F()");
  EXPECT_EQ(Global(L(), "r"), "2");
}

// Covers an exception with a message, one that is not derived from std::exception, and a normal
// return.
int Throws(int kind) {
  if (kind == 1) throw std::runtime_error("boom");
  if (kind == 2) throw 42;
  return kind;
}

// The exception must not pass through Lua. The failed call yields nil, one line is logged, and the
// statements after it still run.
TEST_F(BindingTest, AnExceptionIsLoggedAndTheScriptGoesOn) {
  jxLuaBind(L(), "Throws", &Throws);
  ASSERT_EQ(mScript.DoLuaString("a = Throws(1); b = Throws(2); c = Throws(3); after = true"), 0);
  EXPECT_EQ(Global(L(), "a"), "<nil>");
  EXPECT_EQ(Global(L(), "b"), "<nil>");
  EXPECT_EQ(Global(L(), "c"), "3");
  EXPECT_EQ(Global(L(), "after"), "true");
  ASSERT_EQ(mLog.Lines().size(), 2u);
  EXPECT_EQ(mLog.Lines()[0], "ERROR Lua global Throws: boom");
  EXPECT_EQ(mLog.Lines()[1], "ERROR Lua global Throws: an unknown exception");
}

class TCounter {
 public:
  int Add(int n) { return mTotal += n; }
  int Total() const { return mTotal; }
  void Bind(lua_State* L) {
    // The closure holds a plain pointer to this object and does not keep it alive. The token is
    // what tells it later whether the object still exists.
    jxLuaBind(L, "CounterAdd", this, &TCounter::Add, mLiveness.Token());
    jxLuaBind(L, "CounterTotal", this, &TCounter::Total, mLiveness.Token());
  }

 private:
  int mTotal = 0;
  // A member, so that it ends together with the object the closures point to.
  TLiveness mLiveness;
};

TEST_F(BindingTest, AClosureOfADestroyedObjectDoesNothing) {
  auto counter = std::make_unique<TCounter>();
  counter->Bind(L());
  // 3.7 is cut to 3 on its way to the int parameter, so the total is 2 + 3 = 5.
  mScript.DoLuaString("CounterAdd(2); CounterAdd(3.7); total = CounterTotal()");
  EXPECT_EQ(Global(L(), "total"), "5");
  EXPECT_EQ(counter->Total(), 5);
  counter.reset();
  // The global is still there after the object has gone. The call logs one line, gives nil and
  // lets the script go on.
  EXPECT_EQ(mScript.DoLuaString("r = CounterAdd(1); after = true"), 0);
  EXPECT_EQ(Global(L(), "r"), "<nil>");
  EXPECT_EQ(Global(L(), "after"), "true");
  ASSERT_EQ(mLog.Lines().size(), 1u);
  EXPECT_EQ(mLog.Lines()[0], "ERROR Lua global CounterAdd: its object is gone; the call does nothing");
}

TEST_F(BindingTest, TableArgumentsLiveUntilTheNextScriptRun) {
  // Static because a member function of a local struct cannot reach ordinary local variables.
  static TLuaTable* sKept = nullptr;
  struct TKeep {
    static void Keep(TLuaTable* t) { sKept = t; }
  };
  jxLuaBind(L(), "Keep", &TKeep::Keep);
  mScript.DoLuaString("Keep({ v = 'arg' })");
  ASSERT_NE(sKept, nullptr);
  EXPECT_EQ(sKept->GetString("v", ""), "arg");  // still alive after the call
  lua_State* state = L();
  // The registry entry is keyed by the address of the TLuaTable. The lookup replaces the key with
  // the value, so one pop restores the stack.
  lua_pushlightuserdata(state, sKept);
  lua_rawget(state, LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_istable(state, -1));
  lua_pop(state, 1);
  // Kept as a bare address. After the next script run it serves only as a key and must not be
  // followed.
  void* const registryKey = sKept;
  mScript.DoLuaString("x = 1");
  // Released: its registry entry is gone.
  lua_pushlightuserdata(state, registryKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_isnil(state, -1));
  lua_pop(state, 1);
  sKept = nullptr;
}

TEST_F(BindingTest, QuotedTextReadsBackAsTheSameBytes) {
  // Chosen to upset simple quoting: both quote marks, closing long brackets, line ends,
  // backslashes and zero bytes. A zero byte followed by digits is a special trap, since Lua would
  // read a short \0 in front of 12 as the single escape \012.
  const std::string texts[] = {"plain",
                               "quote \" and ' both",
                               "]] and [[ and ]=]",
                               "line\nnext\r\nend",
                               std::string("nul\0" "12 then", 12),
                               std::string("\0", 1),
                               "back\\slash \\n \\0",
                               "tab\tbell\a\x7f",
                               "caf\xC3\xA9 \xF0\x9F\x98\x80",
                               ""};
  for (const std::string& text : texts) {
    const str quoted = jxLuaQuote(str(text.data(), text.size()));
    ASSERT_EQ(mScript.DoLuaString(str("return ") + quoted, -1, 1), 0) << quoted;
    size_t n = 0;
    const char* back = lua_tolstring(L(), -1, &n);
    // Copied before the stack is cleared, because the characters belong to Lua and may be freed
    // once the value is off the stack.
    EXPECT_EQ(std::string(back, n), text) << quoted;
    lua_settop(L(), 0);
  }
}

}  // namespace
