// Style lookups: the style table, then the current default style and its
// "parent" chain; conversions of what is found; a chain that loops.
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <functional>
#include <memory>
#include <string>

#include "base/debug.h"
#include "core/window/window_style.h"

namespace jxtest {
namespace {

using namespace CV52;

// The colour "c" of a style, with 0.5 for every channel as the default.
std::string ColorText(TWindowStyle& s) {
  const TColor c = s.GetColor(str("c"), TColor(0.5f, 0.5f, 0.5f, 0.5f));
  // std::to_string writes six decimals, so a channel of 0.5 shows up as "0.500000" in the expected
  // texts.
  return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + " " +
         std::to_string(c.alpha);
}

// Holds one Lua state per test and the one table that the latest style reads. Style() builds its
// result on a bare pointer to mTable, so a style can be used only until the next Style() call or
// TearDown. The Lua globals stay in the state from one Style() call to the next within a test.
class WindowStyles : public testing::Test {
 protected:
  void SetUp() override {
    mL = luaL_newstate();
    ASSERT_NE(mL, nullptr);
    luaL_openlibs(mL);
  }
  void TearDown() override {
    // The table was made from mL, so it has to go while that state is still open.
    mTable.reset();
    lua_close(mL);
  }

  // Runs `setup`, then makes a style of the global "style".
  TWindowStyle Style(const std::string& setup) {
    mTable.reset();
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void. A
    // setup that fails is reported and the code goes on.
    EXPECT_EQ(luaL_dostring(mL, setup.c_str()), 0) << setup;
    // Drops whatever the setup left behind, such as an error message, so that "style" is the one
    // value on the stack when TLuaTable is made. The tests later expect an empty stack, so the
    // constructor has to take that value off.
    lua_settop(mL, 0);
    lua_getglobal(mL, "style");
    mTable = std::make_unique<TLuaTable>(mL);
    return TWindowStyle(mTable.get());
  }

  lua_State* mL = nullptr;
  std::unique_ptr<TLuaTable> mTable;
};

// The cases share one Lua state and run in order, so a global set by one is still there for the
// next. After the case whose style is the string 'plain', gCurrentDefaultStyle is nil, and the
// cases that follow run without a default chain; x = 7 stays set too. A new case should set the
// globals it depends on.
TEST_F(WindowStyles, LookupsFallBackOnTheDefaultStyleChain) {
  // The font sits two parents above the default style: a lookup misses in the empty style, in the
  // level with w and in the level with h, then finds 'big'. The closing semicolon lets a case
  // append its own "style = ..." statement.
  const char* kChain =
      "gCurrentDefaultStyle = {w = 20, parent = {h = 30, parent = {depth = 40, font = 'big'}}};";
  const struct {
    const char* what;
    std::string setup;
    std::function<std::string(TWindowStyle&)> read;
    std::string value;
    const char* line;  // a line the read writes, or null for none
  } kCases[] = {
      {"false in the table is found", "style = {flag = false}; gCurrentDefaultStyle = {flag = true}",
       [](TWindowStyle& s) { return std::to_string(s.GetBool(str("flag"), true)); }, "0", nullptr},
      {"the table wins over the default", std::string(kChain) + "style = {w = 5}",
       [](TWindowStyle& s) { return std::to_string(s.GetNumber(str("w"), -1)); }, "5.000000", nullptr},
      {"the default style", std::string(kChain) + "style = {}",
       [](TWindowStyle& s) { return std::to_string(s.GetNumber(str("w"), -1)); }, "20.000000", nullptr},
      {"the default style's parent's parent", std::string(kChain) + "style = {}",
       [](TWindowStyle& s) { return std::string(s.GetString(str("font"), str("none")).get_utf8()); }, "big", nullptr},
      {"missing everywhere", std::string(kChain) + "style = {}",
       [](TWindowStyle& s) { return std::to_string(s.GetNumber(str("x"), -1)); }, "-1.000000", nullptr},
      {"the style's own parent is not followed", std::string(kChain) + "style = {parent = {x = 9}}",
       [](TWindowStyle& s) { return std::to_string(s.GetNumber(str("x"), -1)); }, "-1.000000", nullptr},
      {"a default style that is no table", "x = 7; gCurrentDefaultStyle = 5; style = {}",
       [](TWindowStyle& s) { return std::to_string(s.GetNumber(str("x"), -1)); }, "-1.000000", nullptr},
      {"a style that is no table reads the global", "x = 7; gCurrentDefaultStyle = nil; style = 'plain'",
       [](TWindowStyle& s) { return std::to_string(s.GetNumber(str("x"), -1)); }, "7.000000", nullptr},
      {"three colour elements give alpha 0", "style = {c = {1, 1, 1}}", ColorText,
       "1.000000 1.000000 1.000000 0.000000", nullptr},
      // A colour found is read element by element, whatever it is: a value
      // that is no table has no elements, each reads 0.
      {"a colour that is a string", "style = {c = 'red'}", ColorText, "0.000000 0.000000 0.000000 0.000000",
       nullptr},
      {"a colour that is a number", "style = {c = 5}", ColorText, "0.000000 0.000000 0.000000 0.000000", nullptr},
      {"a colour that is a boolean", "style = {c = true}", ColorText, "0.000000 0.000000 0.000000 0.000000",
       nullptr},
      {"a colour missing everywhere", "style = {}", ColorText, "0.500000 0.500000 0.500000 0.500000", nullptr},
      {"the string true reads false", "style = {on = 'true'}",
       [](TWindowStyle& s) { return std::to_string(s.GetBool(str("on"), true)); }, "0",
       "PopBool used on lua string true"},
      {"a table as a bool reads false", "style = {on = {}}",
       [](TWindowStyle& s) { return std::to_string(s.GetBool(str("on"), true)); }, "0",
       "PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"},
      {"a number as a bool", "style = {on = 0, off = 2}",
       [](TWindowStyle& s) {
         // The two fallbacks are the opposite of the expected values, so "01" can only come from
         // the numbers: 0 reads false and 2 reads true.
         return std::to_string(s.GetBool(str("on"), true)) + std::to_string(s.GetBool(str("off"), false));
       },
       "01", nullptr},
      {"an integer is truncated toward zero", "style = {n = 2.9, m = -2.9}",
       [](TWindowStyle& s) {
         // The two results are joined without a space: 2 and -2 give "2-2". Rounding down would
         // turn -2.9 into -3.
         return std::to_string(s.GetInt(str("n"), 0, -5, 5)) + std::to_string(s.GetInt(str("m"), 0, -5, 5));
       },
       "2-2", nullptr},
      {"both bounds are in range; a numeric string is a number", "style = {lo = -5, hi = '5.5'}",
       [](TWindowStyle& s) {
         // Joined, -5 and 5 give "-55". The value '5.5' is above the bound of 5 but is cut to 5
         // before the range check, so no line is expected.
         return std::to_string(s.GetInt(str("lo"), 0, -5, 5)) + std::to_string(s.GetInt(str("hi"), 0, -5, 5));
       },
       "-55", nullptr},
      {"a missing integer is the fallback", "style = {}",
       [](TWindowStyle& s) { return std::to_string(s.GetInt(str("n"), 3, 0, 5)); }, "3", nullptr},
      {"one past the bound is clamped", "style = {n = 6}",
       [](TWindowStyle& s) { return std::to_string(s.GetInt(str("n"), 3, 0, 5)); }, "5",
       "Style \"n\" = 6 is outside 0..5 (clamped): 5 used"},
      {"one past the bound is refused", "style = {name = 'b', n = -1}",
       [](TWindowStyle& s) { return std::to_string(s.GetInt(str("n"), 3, 0, 5, TWindowStyle::kRefuse)); }, "3",
       "Style \"n\" of \"b\" = -1 is outside 0..5 (refused): 3 used"},
      {"a table where an integer belongs reads 0", "style = {n = {}}",
       [](TWindowStyle& s) { return std::to_string(s.GetInt(str("n"), 3, -5, 5)); }, "0",
       "Style \"n\" is a table, not a number: read as 0, 0 used"},
      {"a fraction held within its range", "style = {a = 1e300, b = -0.5}",
       [](TWindowStyle& s) {
         // The first read is clamped from 1e300 to 1.5 and writes the line. The key "c" is not
         // set, so the second gives its fallback of 1 without a line.
         return std::to_string(s.GetNumberIn(str("a"), 1, 0, 1.5)) + " " +
                std::to_string(s.GetNumberIn(str("c"), 1, 0, 1.5));
       },
       "1.500000 1.000000", "Style \"a\" = 1e+300 is outside 0..1.5 (clamped): 1.5 used"},
      {"a missing table", "style = {}",
       [](TWindowStyle& s) { return std::to_string(s.GetTable(str("t")) == nullptr); }, "1", nullptr},
  };
  for (const auto& c : kCases) {
    // The style is made before the capture starts, so that the lines counted below come from the
    // read alone.
    TWindowStyle style = Style(c.setup);
    TDbgCapture lines;
    EXPECT_EQ(c.read(style), c.value) << c.what;
    EXPECT_EQ(lua_gettop(mL), 0) << c.what << ": the stack is as it was";
    if (c.line) {
      // One line exactly, which also catches a read that reports the same value twice.
      EXPECT_EQ(lines.Lines().size(), 1u) << c.what;
      EXPECT_TRUE(lines.Contains(c.line)) << c.what;
    } else {
      EXPECT_TRUE(lines.Lines().empty()) << c.what;
    }
  }
}

// A key that no table of the loop holds makes the lookup go all the way round, so this is where a
// missing loop check would hang. The fallback of 42 has to come back, with a single line that
// names the key.
TEST_F(WindowStyles, ALoopingParentChainStopsWithOneLineAndTheKeyCountsAsMissing) {
  // A default style appended onto itself, and two that name each other.
  for (const char* setup : {"d = {a = 1}; d.parent = d; gCurrentDefaultStyle = d; style = {}",
                            "d = {a = 1}; e = {b = 2, parent = d}; d.parent = e; gCurrentDefaultStyle = d; style = {}"}) {
    TWindowStyle style = Style(setup);
    TDbgCapture lines;
    EXPECT_EQ(style.GetNumber(str("missing"), 42), 42) << setup;
    EXPECT_EQ(lines.Count("loops"), 1u) << setup;
    EXPECT_EQ(lines.Lines().size(), 1u) << setup;
    EXPECT_TRUE(lines.Contains("\"missing\"")) << "the line names the key";
    EXPECT_EQ(lua_gettop(mL), 0);
    // What the chain holds is still found.
    EXPECT_EQ(style.GetNumber(str("a"), 0), 1) << setup;
    // The count is still 1: "a" is in the default style itself, so it is found before the walk
    // comes round to a table again.
    EXPECT_EQ(lines.Lines().size(), 1u) << setup;
  }
  // Here the key is one step further on: d is empty and its parent e holds b = 2, so the lookup
  // has to follow a looping chain and still find the value.
  TWindowStyle style = Style("d = {}; e = {parent = d, b = 2}; d.parent = e; gCurrentDefaultStyle = d; style = {}");
  EXPECT_EQ(style.GetNumber(str("b"), 0), 2);
}

}  // namespace
}  // namespace jxtest
