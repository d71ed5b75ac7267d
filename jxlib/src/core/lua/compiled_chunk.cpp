/*
 * Compiles a chunk in a temporary Lua state at construction and keeps the dumped bytecode, which
 * Load gives to each state, or the source text if that failed.
 */
#include "core/lua/compiled_chunk.h"

#include <lua5.1/lauxlib.h>

namespace CV52 {

namespace {

// Returning 0 tells lua_dump to go on; any other value stops it.
int AppendBytes(lua_State*, const void* bytes, size_t size, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return 0;
}

}  // namespace

TCompiledChunk::TCompiledChunk(const char* source, size_t length, const char* name)
    : mSource(source), mLength(length), mName(name) {
  lua_State* L = luaL_newstate();
  if (!L) return;
  if (luaL_loadbuffer(L, mSource, mLength, mName) != 0 || lua_dump(L, AppendBytes, &mBytecode) != 0)
    mBytecode.clear();
  lua_close(L);
}

int TCompiledChunk::Load(lua_State* L) const {
  if (!mBytecode.empty()) return luaL_loadbuffer(L, mBytecode.data(), mBytecode.size(), mName);
  return luaL_loadbuffer(L, mSource, mLength, mName);
}

}  // namespace CV52
