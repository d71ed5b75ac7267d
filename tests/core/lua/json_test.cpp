/*
 * Turns Lua values into JSON text and JSON text into Lua values, and compares both with literal
 * expectations, at the edges of the format and with random values. Write evaluates a Lua
 * expression and stringifies its result; Read parses a text into the global `v` and evaluates an
 * expression over it, so most cases are a line in a table. The cases of a test share one script
 * state, which is why stack heights are checked at the end of some tests. The captured log is part
 * of the result: good input must leave it empty, and bad input must leave a given line.
 */
#include "core/lua/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <random>
#include <string>

#include "core/lua/lua_fixture.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"
#include "support/locale_guard.h"

using namespace CV52;

namespace {

class JsonTest : public TLuaTest {
 protected:
  std::string Write(const char* expression) {
    // The expression leaves one result on the stack, and the TLuaTable is made from the state
    // alone, with no index. The value need not be a table: strings, numbers, nil and functions go
    // the same way.
    mScript.DoLuaString(str("return ") + expression, -1, 1);
    TLuaTable value(mScript.GetState());
    return value.JsonStringify().get_utf8();
  }

  // Reads the text into the global `v` and answers the Lua expression.
  std::string Read(const std::string& text, const char* expression) {
    // The caller owns the parsed value. The text goes in with its length, and lua_setglobal takes
    // the pushed value off the stack again.
    std::unique_ptr<TLuaTable> value(TLuaTable::JsonParse(mScript.GetState(), str(text.data(), text.size())));
    value->Push();
    lua_setglobal(mScript.GetState(), "v");
    mScript.DoLuaString(str("return ") + expression, -1, 1);
    return mScript.PopString().get_utf8();
  }

  // Made with the fixture object, so before SetUp runs, and destroyed after TearDown.
  TScript mScript{nullptr};
};

TEST_F(JsonTest, Writer) {
  struct {
    const char* lua;
    const char* json;
  } cases[] = {
      {"{1, 2, nil, 4}", "[ 1, 2 ]"},
      {"{a = 1}", "{ \"a\":1 }"},
      {"{}", "{  }"},
      {"{x = '1e2'}", "{ \"x\":1e2 }"},
      {"{x = '12'}", "{ \"x\":12 }"},
      {"'a\\tb\\1c'", "\"a\\tb\\u0001c\""},
      {"'\\8\\9\\10\\11\\12\\13\"\\\\/'", "\"\\b\\t\\n\\u000b\\f\\r\\\"\\\\/\""},
      {"'\\0'", "\"\\u0000\""},
      {"'caf\\195\\169 \\226\\130\\172'", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"true", "true"},
      {"false", "false"},
      {"nil", "null"},
      {"print", "null"},
      {"0.1", "0.1"},
      {"-3", "-3"},
      {"1e308 * 10", "null"},
      {"-1e308 * 10", "null"},
      {"(1e308 * 10) - (1e308 * 10)", "null"},
      {"{[2.5] = true}", "{ \"2.5\":true }"},
      {"{[true] = 1}", "{ \"\":1 }"},
      {"{ {1}, {a = {}} }", "[ [ 1 ], { \"a\":{  } } ]"},
      // Strings Lua takes for numbers but JSON does not are quoted.
      {"{'01234', ' 12', '0x1A', 'nan', 'inf', '1.', '.5', '-', '1e', '12 '}",
       "[ \"01234\", \" 12\", \"0x1A\", \"nan\", \"inf\", \"1.\", \".5\", \"-\", \"1e\", \"12 \" ]"},
      {"{'-0', '0', '-1.5e+3', '2E-2'}", "[ -0, 0, -1.5e+3, 2E-2 ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.lua), c.json) << c.lua;
  // Values replaced by null, such as infinities and functions, are not logged either.
  EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(JsonTest, WriterStopsAtCyclesAndDeepNesting) {
  // The outer table is an array holding t; t.self is met while t itself is still being written, so
  // null stands in its place.
  EXPECT_EQ(Write("(function() local t = {}; t.self = t; return { t } end)()"), "[ { \"self\":null } ]");
  EXPECT_EQ(mLog.Count("JsonStringify: a table that contains itself is written as null"), 1u);
  mLog.Clear();
  // A table met twice, but not inside itself, is written twice.
  EXPECT_EQ(Write("(function() local s = {1}; return { s, s } end)()"), "[ [ 1 ], [ 1 ] ]");
  EXPECT_TRUE(mLog.Lines().empty());
  // 300 wraps around an empty table make 301 levels, over the limit of 200. The writer puts null
  // where it stops, hence "[ null ]" in the middle. The innermost empty table would have been
  // written with braces, so the absence of "{" shows that it was never reached.
  const std::string deep = Write("(function() local t = {} for i = 1, 300 do t = { t } end return t end)()");
  EXPECT_EQ(mLog.Count("nesting deeper than 200 levels"), 1u);
  EXPECT_NE(deep.find("[ null ]"), std::string::npos);
  EXPECT_EQ(deep.find("{"), std::string::npos);
}

TEST_F(JsonTest, Reader) {
  // A null member reads as false, so the key stays in the table. Text that is empty or only white
  // space reads as an empty table. A surrogate pair joins into one character, while half a pair
  // becomes U+FFFD (EF BF BD). The last of two equal names wins, and text after the first complete
  // value is ignored.
  struct {
    const char* json;
    const char* expression;
    const char* result;
  } cases[] = {
      {" [ 1 ,2,\n3 ]  ", "#v .. ':' .. v[1] .. v[2] .. v[3]", "3:123"},
      {"{\"k\": null}", "tostring(v.k)", "false"},
      {"", "type(v) .. tostring(next(v))", "tablenil"},
      {"  \t\n", "type(v)", "table"},
      {"[]", "type(v) .. #v", "table0"},
      {"{}", "type(v) .. tostring(next(v))", "tablenil"},
      {"[ [], {} ]", "#v .. type(v[1]) .. type(v[2])", "2tabletable"},
      {"\"\\u00e9\\u20ac\"", "v", "\xC3\xA9\xE2\x82\xAC"},
      {"\"caf\xC3\xA9\"", "v", "caf\xC3\xA9"},
      {"\"\\ud83d\\ude00\"", "v", "\xF0\x9F\x98\x80"},
      {"\"a\\ud83db\"", "v", "a\xEF\xBF\xBD" "b"},
      {"\"\\ude00\"", "v", "\xEF\xBF\xBD"},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "tostring(v == '\"\\\\/\\b\\f\\n\\r\\t')", "true"},
      {"{\"a\":1,\"a\":2}", "v.a", "2"},
      {"-1.5e2", "v", "-150"},
      {"true", "tostring(v)", "true"},
      {"false", "tostring(v)", "false"},
      {"[1] trailing", "v[1]", "1"},
      {"{\"n\": {\"m\": [1, {\"o\": \"p\"}]}}", "v.n.m[2].o", "p"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.json, c.expression), c.result) << c.json;
  EXPECT_TRUE(mLog.Lines().empty());
}

// Malformed text reads as exactly one nil and one log line with the offset.
TEST_F(JsonTest, MalformedTextReadsAsNil) {
  // Offsets count from zero: in "[1,]" the bracket that should have been a value is byte 3. A bad
  // escape is reported at its backslash, and an unterminated string at the end of the text.
  struct {
    const char* json;
    const char* logged;
  } cases[] = {
      {"[1,]", "JsonParse: unexpected character at byte 3"},
      {"[1 2]", "JsonParse: ',' or ']' expected at byte 3"},
      {"{\"a\" 1}", "JsonParse: ':' expected at byte 5"},
      {"{1: 2}", "JsonParse: a member name expected at byte 1"},
      {"\"open", "JsonParse: unterminated string at byte 5"},
      {"\"\\x\"", "JsonParse: invalid escape at byte 1"},
      {"\"\\u12G4\"", "JsonParse: invalid \\u escape at byte 1"},
      {".5", "JsonParse: unexpected character at byte 0"},
      {"-", "JsonParse: invalid number at byte 0"},
      {"nul", "JsonParse: unexpected character at byte 0"},
      {"[", "JsonParse: a value expected at byte 1"},
  };
  for (const auto& c : cases) {
    // The log is emptied for each case so that the count of one line belongs to this text alone.
    mLog.Clear();
    EXPECT_EQ(Read(c.json, "type(v)"), "nil") << c.json;
    EXPECT_EQ(mLog.Lines().size(), 1u) << c.json;
    EXPECT_TRUE(mLog.Contains(c.logged)) << c.json << ": " << testing::PrintToString(mLog.Lines());
  }
  mLog.Clear();
  // One bracket more than allowed. The outermost is byte 0, so the first one too deep is byte 200;
  // the same text one level shallower must read as a table.
  std::string deep(kJsonMaxDepth + 1, '[');
  deep += std::string(kJsonMaxDepth + 1, ']');
  EXPECT_EQ(Read(deep, "type(v)"), "nil");
  EXPECT_TRUE(mLog.Contains("JsonParse: nesting too deep at byte 200"));
  std::string allowed(kJsonMaxDepth, '[');
  allowed += std::string(kJsonMaxDepth, ']');
  EXPECT_EQ(Read(allowed, "type(v)"), "table");
  // Neither the failed reads nor the good one may leave anything on the stack.
  EXPECT_EQ(lua_gettop(mScript.GetState()), 0);
}

TEST_F(JsonTest, NumbersIgnoreTheProcessLocale) {
  // Under such a locale the C library's number functions write and expect "1,5". The numbers below
  // must keep the point in both directions.
  TDecimalCommaLocale comma(LC_NUMERIC);
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma (tools/install-deps makes one)";
  lua_State* L = mScript.GetState();
  lua_newtable(L);
  lua_pushnumber(L, 1.5);
  lua_rawseti(L, -2, 1);
  lua_pushnumber(L, -0.25);
  lua_setfield(L, -2, "x");
  lua_pushnumber(L, 2.5);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  const std::string text = jxJsonStringify(L, -1).get_utf8();
  lua_pop(L, 1);
  // A value at index 1 makes the table an array, so the members "x" and 2.5 are left out.
  EXPECT_EQ(text, "[ 1.5 ]");
  lua_newtable(L);
  lua_pushnumber(L, -0.25);
  lua_setfield(L, -2, "x");
  lua_pushnumber(L, 2.5);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  const std::string object = jxJsonStringify(L, -1).get_utf8();
  lua_pop(L, 1);
  // Lua gives no order for the keys of a table, so both orders are right. The key 2.5 also has to
  // be written with a point.
  EXPECT_TRUE(object == "{ \"x\":-0.25, \"2.5\":true }" || object == "{ \"2.5\":true, \"x\":-0.25 }") << object;
  ASSERT_TRUE(jxJsonParse(L, "[0.75, 1e-1]", 12));
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.75);
  // The element read before now lies on top, so the table has moved from -1 to -2.
  lua_rawgeti(L, -2, 2);
  EXPECT_EQ(lua_tonumber(L, -1), 0.1);
  lua_settop(L, 0);
}

// Random values written and read back are equal.
class TRandomValues {
 public:
  explicit TRandomValues(unsigned seed) : mRandom(seed) {}

  // Leaves exactly one value on the stack. From depth 4 on only the first four cases can be
  // picked, so tables nest at most four deep and the recursion ends. Nil is never made, since it
  // would cut an array short or drop a member.
  void Push(lua_State* L, int depth) {
    switch (Pick(depth < 4 ? 6 : 4)) {
      case 0: lua_pushboolean(L, Pick(2)); break;
      // Whole numbers up to a million either way, or eighths of them, such as 1 / 8 = 0.125.
      // Eighths are exact in binary and need at most three decimals, so they can be compared for
      // equality after the trip through text.
      case 1: lua_pushnumber(L, (static_cast<double>(Pick(2000001)) - 1000000) / (Pick(2) ? 1 : 8)); break;
      case 2:
      case 3: {
        const std::string s = String();
        lua_pushlstring(L, s.data(), s.size());
        break;
      }
      case 4: {
        lua_newtable(L);
        const int n = 1 + Pick(5);
        for (int i = 1; i <= n; ++i) {
          Push(L, depth + 1);
          lua_rawseti(L, -2, i);
        }
        break;
      }
      default: {
        lua_newtable(L);
        // Zero to four members; a key drawn twice keeps its later value.
        for (int i = Pick(5); i > 0; --i) {
          const std::string key = String();
          lua_pushlstring(L, key.data(), key.size());
          Push(L, depth + 1);
          lua_rawset(L, -3);
        }
      }
    }
  }

 private:
  // Answers 0 to n - 1; n must be above zero.
  int Pick(int n) { return static_cast<int>(mRandom() % static_cast<unsigned>(n)); }

  std::string String() {
    static const char* const kPieces[] = {"a", "Z", " ", "\"", "\\", "/", "\t", "\n", "\x01", "\x1f", "" /* NUL */,
                                          "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "7", "."};
    std::string s;
    for (int i = Pick(8); i > 0; --i) {
      const int piece = Pick(16);
      // Piece 10 is a NUL byte, which appending a C string could not add.
      if (piece == 10)
        s.push_back('\0');
      else
        s += kPieces[piece];
    }
    // A string in number syntax is written as a number: keep it a string.
    if (!s.empty() && s.find_first_not_of("0123456789.") == std::string::npos) s = "s" + s;
    return s;
  }

  std::mt19937 mRandom;
};

TEST_F(JsonTest, RandomValuesSurviveARoundTrip) {
  // The first loop compares what a holds, the second finds keys that only b has.
  mScript.DoLuaString(
      "function deepeq(a, b)\n"
      "  if type(a) ~= type(b) then return false end\n"
      "  if type(a) ~= 'table' then return a == b end\n"
      "  for k, v in pairs(a) do if not deepeq(v, b[k]) then return false end end\n"
      "  for k in pairs(b) do if a[k] == nil then return false end end\n"
      "  return true\n"
      "end");
  lua_State* L = mScript.GetState();
  // A fixed seed, so a failing round comes back on the next run.
  TRandomValues values(19);
  for (int round = 0; round < 300; ++round) {
    values.Push(L, 0);
    const str text = jxJsonStringify(L, -1).get_utf8();
    lua_setglobal(L, "original");
    ASSERT_TRUE(jxJsonParse(L, text.get_utf8(), static_cast<size_t>(text.bytes()))) << text;
    lua_setglobal(L, "copy");
    mScript.DoLuaString("return deepeq(original, copy)", -1, 1);
    ASSERT_TRUE(mScript.PopBool()) << text;
  }
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_TRUE(mLog.Lines().empty());
}

}  // namespace
