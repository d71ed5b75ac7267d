// The engine's Lua file loading. Every function here that can raise a Lua
// error keeps no C++ object with a destructor alive while it can: Lua 5.1
// raises with longjmp, which skips destructors.
#include "core/lua/lua_loader.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file/file.h"
#include "core/lua/instruction_budget.h"
#include "core/lua/state_arena.h"
#include "base/str.h"

namespace CV52 {

const char* const kLuaNoDynamicLibraries = "dynamic libraries not enabled; check your Lua installation";

namespace {

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
  std::fflush(stderr);
  return 0;
}

struct SFileReader {
  TFile* file;
  bool extraLine;
  char buffer[1024];
};

const char* ReadBlock(lua_State*, void* data, size_t* size) {
  SFileReader* reader = static_cast<SFileReader*>(data);
  if (reader->extraLine) {
    reader->extraLine = false;
    *size = 1;
    return "\n";
  }
  if (jx_eof(reader->file)) return nullptr;
  *size = jx_read(reader->file, reader->buffer, sizeof reader->buffer);
  return *size > 0 ? reader->buffer : nullptr;
}

// `error` is the errno value taken where the file call failed: anything
// run since may have changed errno.
int FileError(lua_State* L, const char* what, int nameIndex, int error) {
  const char* name = lua_tostring(L, nameIndex) + 1;  // past the "@"
  lua_pushfstring(L, "cannot %s %s: %s", what, name, std::strerror(error));
  lua_remove(L, nameIndex);
  return LUA_ERRFILE;
}

// The package table is the first upvalue of the engine's searchers.
const char* FindFile(lua_State* L, const char* name, const char* field) {
  lua_getfield(L, lua_upvalueindex(1), field);
  const char* path = lua_tostring(L, -1);
  if (!path) luaL_error(L, "'package.%s' must be a string", field);
  lua_pushliteral(L, "");  // the "no file" list
  for (;;) {
    while (*path == ';') ++path;
    if (*path == 0) return nullptr;
    const char* end = std::strchr(path, ';');
    if (!end) end = path + std::strlen(path);
    lua_pushlstring(L, path, static_cast<size_t>(end - path));
    path = end;
    // Dots in the module name stay dots: "a.b" looks for "a.b.lua".
    const char* candidate = luaL_gsub(L, lua_tostring(L, -1), "?", name);
    lua_remove(L, -2);
    if (jx_exists(candidate)) return candidate;
    lua_pushfstring(L, "\n\tno file '%s'", candidate);
    lua_remove(L, -2);
    lua_concat(L, 2);
  }
}

int LuaSearcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const char* filename = FindFile(L, name, "path");
  if (!filename) return 1;  // the "no file" list
  if (jxLuaLoadFile(L, filename) != 0)
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), filename,
                      lua_tostring(L, -1));
  return 1;
}

int NativeSearcher(lua_State* L) {
  lua_pushfstring(L, "\n\t%s", kLuaNoDynamicLibraries);
  return 1;
}

// The same search would only repeat the refusal.
int NativeRootSearcher(lua_State*) { return 0; }

int LoadLib(lua_State* L) {
  lua_pushnil(L);
  lua_pushstring(L, kLuaNoDynamicLibraries);
  lua_pushliteral(L, "absent");
  return 3;
}

int LoadFile(lua_State* L) {
  const char* filename = luaL_optstring(L, 1, nullptr);
  if (jxLuaLoadFile(L, filename) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int DoFile(lua_State* L) {
  const char* filename = luaL_optstring(L, 1, nullptr);
  const int base = lua_gettop(L);
  if (jxLuaLoadFile(L, filename) != 0) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

// Runs the chunk below the stack's top `nargs` under the data budget; the
// budget is gone when this returns, so the caller may raise. On failure the
// error text is on the stack, naming `filename` when the budget ran out.
int CallData(lua_State* L, const char* filename) {
  int status;
  bool spent;
  {
    TLuaInstructionBudget budget(L, kLuaDataFileInstructions, "a data file may run no longer");
    status = lua_pcall(L, 0, LUA_MULTRET, 0);
    spent = budget.Spent();
  }
  if (status != 0 && spent) {
    const char* where = lua_tostring(L, -1);
    lua_pushfstring(L, "%s: did not end within %d instructions (%s)", filename,
                    static_cast<int>(kLuaDataFileInstructions), where ? where : "?");
    lua_remove(L, -2);
  }
  return status;
}

// DoDataFile(file): dofile for a file that is data.
int DoDataFile(lua_State* L) {
  const char* filename = luaL_checkstring(L, 1);
  const int base = lua_gettop(L);
  if (jxLuaLoadFile(L, filename) != 0) return lua_error(L);
  if (CallData(L, filename) != 0) return lua_error(L);
  return lua_gettop(L) - base;
}

// Text handed to loadstring or load comes from a script, and a script in a
// writable folder could build a crafted chunk with string.dump; Lua does not
// verify bytecode, so text is taken as source only.
int LoadText(lua_State* L, int textIndex, const char* chunkname) {
  size_t length = 0;
  const char* text = lua_tolstring(L, textIndex, &length);
  if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
    lua_pushnil(L);
    lua_pushfstring(L, "cannot load %s: precompiled chunks are accepted only from the bundle", chunkname);
    return 2;
  }
  if (luaL_loadbuffer(L, text, length, chunkname) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int LoadString(lua_State* L) {
  luaL_checkstring(L, 1);
  const char* chunkname = luaL_optstring(L, 2, lua_tostring(L, 1));
  return LoadText(L, 1, chunkname);
}

// load(reader [, chunkname]): the pieces are gathered first so that the
// whole text can be checked before it is compiled.
int Load(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const char* chunkname = luaL_optstring(L, 2, "=(load)");
  lua_settop(L, 2);
  int pieces = 0;
  for (;;) {
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 0, 1, 0) != 0) {
      lua_pushnil(L);
      lua_insert(L, -2);
      return 2;
    }
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    if (!lua_isstring(L, -1)) {
      lua_pushnil(L);
      lua_pushliteral(L, "reader function must return a string");
      return 2;
    }
    if (lua_objlen(L, -1) == 0) {
      lua_pop(L, 1);
      break;
    }
    if (++pieces == 16) {
      lua_concat(L, pieces);
      pieces = 1;
    }
  }
  if (pieces == 0)
    lua_pushliteral(L, "");
  else
    lua_concat(L, pieces);
  return LoadText(L, -1, chunkname);
}

}  // namespace

lua_State* jxLuaNewState() {
  lua_State* L = TLuaStateArena::NewState();
  if (L) lua_atpanic(L, Panic);
  return L;
}

bool jxLuaBytecodeAllowed(const char* filename) {
  if (!filename) return false;
  const str name(filename);
  // The file layer judges where a name leads: overlays, "::" names and
  // archives can reach the writable folders too.
  return TFile::TranslateLocation(name, true).IsValid() && !TFile::IsFromWritableFolder(name);
}

int jxLuaLoadFile(lua_State* L, const char* filename) {
  if (!filename) {
    lua_pushliteral(L, "can't open NULL filename");
    return LUA_ERRFILE;
  }
  const int nameIndex = lua_gettop(L) + 1;
  lua_pushfstring(L, "@%s", filename);
  SFileReader reader;
  reader.extraLine = false;
  reader.file = jx_open(filename, kFileRead);
  if (!reader.file) return FileError(L, "open", nameIndex, errno);
  int c = jx_getc(reader.file);
  if (c == '#') {
    while ((c = jx_getc(reader.file)) != -1 && c != '\n') {
    }
    reader.extraLine = true;
    if (c != -1) c = jx_getc(reader.file);
  }
  if (c == LUA_SIGNATURE[0]) {
    if (!jxLuaBytecodeAllowed(filename)) {
      jx_close(reader.file);
      lua_pushfstring(L, "cannot load %s: precompiled chunks are accepted only from the bundle", filename);
      lua_remove(L, nameIndex);
      return LUA_ERRFILE;
    }
    jx_close(reader.file);
    reader.file = jx_open(filename, kFileRead);
    if (!reader.file) return FileError(L, "reopen", nameIndex, errno);
    while ((c = jx_getc(reader.file)) != -1 && c != LUA_SIGNATURE[0]) {
    }
    reader.extraLine = false;
  }
  if (c != -1) jx_ungetc(reader.file);
  const int status = lua_load(L, ReadBlock, &reader, lua_tostring(L, -1));
  const bool readError = jx_error(reader.file) != 0;
  const int error = errno;
  jx_close(reader.file);
  if (readError) {
    lua_settop(L, nameIndex);
    return FileError(L, "read", nameIndex, error);
  }
  lua_remove(L, nameIndex);
  return status;
}

int jxLuaInstallLoaders(lua_State* L) {
  lua_pushcfunction(L, LoadFile);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
  lua_pushcfunction(L, DoFile);
  lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
  lua_pushcfunction(L, DoDataFile);
  lua_setfield(L, LUA_GLOBALSINDEX, "DoDataFile");
  lua_pushcfunction(L, LoadString);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
  lua_pushcfunction(L, Load);
  lua_setfield(L, LUA_GLOBALSINDEX, "load");
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, -1, "package");
  if (!lua_istable(L, -1)) return luaL_error(L, "the package library is not open");
  lua_pushcfunction(L, LoadLib);
  lua_setfield(L, -2, "loadlib");
  lua_getfield(L, -1, "loaders");
  if (!lua_istable(L, -1)) return luaL_error(L, "'package.loaders' must be a table");
  lua_pushvalue(L, -2);
  lua_pushcclosure(L, LuaSearcher, 1);
  lua_rawseti(L, -2, 2);
  lua_pushcfunction(L, NativeSearcher);
  lua_rawseti(L, -2, 3);
  lua_pushcfunction(L, NativeRootSearcher);
  lua_rawseti(L, -2, 4);
  lua_pop(L, 3);
  return 0;
}

}  // namespace CV52
