// The engine's own chunks, compiled once: what a state loads from the
// bytecode runs as the text does, its errors name the chunk and the line
// as the text's would, and a text that does not compile reports its error
// where it is loaded.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>

#include <string>

#include "core/lua/compiled_chunk.h"

namespace {

using CV52::TCompiledChunk;

struct SState {
  SState() : L(luaL_newstate()) { luaL_openlibs(L); }
  ~SState() { lua_close(L); }
  lua_State* L;
};

// The message a chunk leaves when loaded as text and run, or when loading
// it fails; "" when it ran.
std::string RunText(lua_State* L, const char* text, const char* name) {
  if (luaL_loadbuffer(L, text, std::char_traits<char>::length(text), name) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    return message;
  }
  return "";
}
std::string RunCompiled(lua_State* L, const TCompiledChunk& chunk) {
  if (chunk.Load(L) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    return message;
  }
  return "";
}

TEST(CompiledChunk, LoadsAndFailsAsItsText) {
  const struct {
    const char* text;
    const char* what;
  } kCases[] = {
      {"function Twice(x) return 2 * x end\nresult = Twice(21)\n", "runs"},
      {"local a = 1\n\nerror('broken at three')\n", "raises an error on line 3"},
      {"local t = nil\nresult = t.field\n", "indexes nil on line 2"},
      {"function (\n", "does not compile"},
  };
  for (const auto& c : kCases) {
    SState text, compiled;
    const TCompiledChunk chunk(c.text, std::char_traits<char>::length(c.text), "library.lua");
    const std::string expected = RunText(text.L, c.text, "library.lua");
    EXPECT_EQ(RunCompiled(compiled.L, chunk), expected) << c.what;
    lua_getglobal(text.L, "result");
    lua_getglobal(compiled.L, "result");
    EXPECT_EQ(lua_tonumber(compiled.L, -1), lua_tonumber(text.L, -1)) << c.what;
  }
}

// One chunk serves any number of states, each getting its own function.
TEST(CompiledChunk, ServesManyStates) {
  const char kText[] = "count = (count or 0) + 1\n";
  const TCompiledChunk chunk(kText, sizeof kText - 1, "counter");
  SState a, b;
  for (lua_State* L : {a.L, a.L, b.L}) ASSERT_EQ(RunCompiled(L, chunk), "");
  lua_getglobal(a.L, "count");
  lua_getglobal(b.L, "count");
  EXPECT_EQ(lua_tointeger(a.L, -1), 2);
  EXPECT_EQ(lua_tointeger(b.L, -1), 1);
}

}  // namespace
