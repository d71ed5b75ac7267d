// A Lua chunk of the engine's own text, compiled once to bytecode so that
// every state that runs it loads it without parsing the text again (for a
// library that each new state of a sprite or an effect runs, the parsing
// would cost about as much as making the state). The bytecode keeps the
// chunk's name and line information, so its errors read as the text's.
// Only text built into the program is compiled here, never a file: the
// bytecode comes from no folder, writable or not.
//
// Configuration read: none. Compiled at the first Load, then read only.
#pragma once

#include <lua5.1/lua.h>

#include <cstddef>
#include <string>

namespace CV52 {

class TCompiledChunk {
 public:
  // `source` (of `length` bytes) and `name` must outlive the chunk: the
  // text is loaded as it stands when it does not compile.
  TCompiledChunk(const char* source, size_t length, const char* name);

  // Pushes the chunk's function onto L's stack as luaL_loadbuffer does
  // (the error message instead when it fails) and answers its status. The
  // bytecode when the text compiled, else the text itself, so a text that
  // does not compile reports its error where it is loaded.
  int Load(lua_State* L) const;

 private:
  const char* mSource;
  size_t mLength;
  const char* mName;
  std::string mBytecode;
};

}  // namespace CV52
