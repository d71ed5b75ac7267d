// How Lua files reach a Lua state: the engine's replacement for
// luaL_loadfile, which reads through the virtual file system (jx_*), the
// package search of `require` over the same files, and the refusal of native
// modules. Debian's Lua 5.1 library stays as it is; the engine's functions
// take the place of the globals `loadfile` and `dofile`, of the searchers in
// `package.loaders` and of `package.loadlib`.
//
// Precompiled chunks are trusted only from the read-only bundle (and from the
// engine's own memory blocks): Lua 5.1 does not verify bytecode, so a crafted
// chunk corrupts memory. From "user:", "cache:", "common:" and "desktop:",
// and from any file that lies in those folders, only source is accepted.
//
// A file that is data rather than program (a level file) runs through the
// global DoDataFile(file), which is dofile under a bound on the instructions
// the file may run (core/lua/instruction_budget.h): a file that never
// returns fails as one that does not compile does, with the error
// "<file>: did not end within <n> instructions (<where it was>)".
//
// Configuration read: none.
#pragma once

#include <cstdint>

struct lua_State;

namespace CV52 {

// The text of a native-module refusal.
extern const char* const kLuaNoDynamicLibraries;

// The instructions DoDataFile lets a file run: a level file defines its
// globals in some ten thousand; this many take a tenth of a second or so.
inline constexpr int64_t kLuaDataFileInstructions = 5000000;

// A new Lua state over its own arena (core/lua/state_arena.h) and a
// panic function that writes "PANIC: unprotected error in call to Lua API
// (%s)" to standard error. Null when no memory is left.
lua_State* jxLuaNewState();

// luaL_loadfile over the virtual file system. Chunk name "@" + the name; a
// first line beginning with "#" is skipped (an extra line feed keeps the line
// numbers); a precompiled chunk is accepted only where jxLuaBytecodeAllowed
// says so. Answers a Lua status; the chunk or the error text is on the stack.
int jxLuaLoadFile(lua_State* L, const char* filename);

// True when a precompiled chunk may be loaded from the named file.
bool jxLuaBytecodeAllowed(const char* filename);

// Replaces `loadfile`, `dofile`, `package.loaders[2..4]` and
// `package.loadlib` with the engine's, and adds `DoDataFile`. The base and package libraries must
// be open. Raises Lua errors (call it protected).
int jxLuaInstallLoaders(lua_State* L);

}  // namespace CV52
