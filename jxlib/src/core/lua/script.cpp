// The Lua host: states, host globals, protected runs, coroutines.
#include "core/lua/script.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/lua/instruction_budget.h"
#include "core/lua/interrupt.h"
#include "core/lua/lua_loader.h"
#include "core/lua/lua_table.h"
#include "core/lua/script_code.h"

namespace CV52 {

// A package.path value: each ? stands for the module name and the templates are tried from left to
// right. For `menu` the four forms with .lua come first, then the bare name in the same four
// folders.
str TScript::mDefaultLuaPath("?.lua;scripts/?.lua;../?.lua;../../?.lua;?;scripts/?;../?;../../?");

namespace {

// Registry keys (their addresses): the state's root script and main thread.
// Scripts cannot reach the registry, so neither can be forged from Lua (the
// global `_SCRIPT` is only informative).
char sRootScriptKey;
// Only the address counts, not the content. The process shares the keys, while each state's
// registry holds its own entries under them.
char sMainStateKey;
// Table handles waiting in any script's deferred list (main thread only).
size_t sDeferredTableCount = 0;

// The dump functions and GetClosure, as Lua source.
const char kDumpTableSource[] = R"lua(
function _Internal_DumpEntry(key, value, indent)
  local pad = string.rep(" ", indent)
  if type(value) == "table" then
    return pad .. tostring(key) .. " -> {\n" .. _Internal_DumpTable(value, indent + 2) .. pad .. "}\n"
  end
  return pad .. tostring(key) .. " -> " .. tostring(value) .. "\n"
end
function _Internal_DumpTable(t, indent)
  if indent > 10 then return string.rep(" ", indent) .. "...\n" end
  local text = ""
  for key, value in pairs(t) do text = text .. _Internal_DumpEntry(key, value, indent) end
  return text
end
function DumpTable(t)
  if type(t) ~= "table" then DebugOut("Dump Table: \n" .. tostring(t) .. "\n") return end
  DebugOut("Dump Table: \n" .. _Internal_DumpTable(t, 0))
end
Dumptable = DumpTable
)lua";

// select("#") counts nil arguments, which the length of args would not do reliably: GetClosure(f,
// 1, nil) has count 2 and its closure calls f(1, nil). RunFunction uses it to bind the arguments
// of a call.
const char kGetClosureSource[] = R"lua(
function GetClosure(f, ...)
  local count = select("#", ...)
  local args = { ... }
  return function() return f(unpack(args, 1, count)) end
end
)lua";

// The host's own chunks as bytecode, compiled once for the process: every
// new state loads them without parsing their text again, which would
// otherwise cost more than opening the standard libraries. Empty when the
// text did not compile; LuaInit then loads the text.
struct SHostChunks {
  std::string mDumpTable;
  std::string mGetClosure;
};

// lua_dump calls this for each piece of the chunk; a result other than 0 would stop the dump.
int AppendChunk(lua_State*, const void* bytes, size_t size, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return 0;
}

std::string Compile(lua_State* L, const char* source, size_t length, const char* name) {
  std::string chunk;
  // lua_dump reads the function on top without popping it, and a failed load leaves a message
  // there; settop clears either. A partial dump is thrown away.
  if (luaL_loadbuffer(L, source, length, name) == 0 && lua_dump(L, AppendChunk, &chunk) != 0) chunk.clear();
  lua_settop(L, 0);
  return chunk;
}

const SHostChunks& HostChunks() {
  // Built on first use in a throwaway state, since the bytecode is plain bytes that outlive it.
  // Without memory for that state both strings stay empty and LoadHostChunk falls back to the
  // text.
  static const SHostChunks sChunks = [] {
    SHostChunks chunks;
    if (lua_State* L = luaL_newstate()) {
      chunks.mDumpTable = Compile(L, kDumpTableSource, sizeof kDumpTableSource - 1, "DumpTable");
      chunks.mGetClosure = Compile(L, kGetClosureSource, sizeof kGetClosureSource - 1, "GetClosure");
      lua_close(L);
    }
    return chunks;
  }();
  return sChunks;
}

// Loads one of the host's chunks: its bytecode, or its text.
int LoadHostChunk(lua_State* L, const std::string& chunk, const char* source, size_t length, const char* name) {
  if (!chunk.empty()) return luaL_loadbuffer(L, chunk.data(), chunk.size(), name);
  return luaL_loadbuffer(L, source, length, name);
}

// A number as Lua writes it ("%.14g"), in the C locale.
std::string NumberText(double value) {
  char buffer[64];
  // The C library's spelling of these values varies between platforms, so they are written by
  // hand. Other values keep 14 digits: 0.1 + 0.2 gives "0.3" and 1e15 gives "1e+15".
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::snprintf(buffer, sizeof buffer, "%.14g", value);
  // A locale with a decimal comma writes one; Lua's C-locale text has a dot.
  for (char* p = buffer; *p; ++p)
    if (*p == ',') *p = '.';
  return buffer;
}

std::string ValueText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return std::string(s, n);
    }
    // Not lua_tolstring: that would turn the number in the slot into a string and may allocate,
    // which could raise outside a protected call.
    case LUA_TNUMBER: return NumberText(lua_tonumber(L, index));
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNIL: return "nil";
    // No __tostring runs here, so describing an error cannot raise another one from a script's
    // metamethod.
    default: return std::string("(error object is a ") + lua_typename(L, lua_type(L, index)) + " value)";
  }
}

// The lines of Lua's own traceback format, from `level` on.
std::string Traceback(lua_State* L, int level) {
  constexpr int kFirstLevels = 12;
  constexpr int kLastLevels = 10;
  std::string text;
  lua_Debug ar;
  bool first = true;
  bool luaFrame = false;
  while (lua_getstack(L, level++, &ar)) {
    // level is already one past the frame in ar. From level 1 with a deepest level of 30, levels 1
    // to 12 are printed, 13 to 20 become "..." and 21 to 30 follow. With a deepest level of 23
    // nothing is left out: --level takes back the step and the loop prints 13 next.
    if (level > kFirstLevels + 1 && first) {
      // Skip to the last levels, as Lua does.
      if (!lua_getstack(L, level + kLastLevels, &ar)) {
        --level;
      } else {
        text += "\n\t...";
        while (lua_getstack(L, level + kLastLevels, &ar)) ++level;
      }
      first = false;
      continue;
    }
    lua_getinfo(L, "Snl", &ar);
    luaFrame = luaFrame || *ar.what != 'C';
    text += "\n\t";
    text += ar.short_src;
    text += ':';
    if (ar.currentline > 0) text += std::to_string(ar.currentline) + ":";
    if (*ar.namewhat != '\0') {
      text += std::string(" in function '") + (ar.name ? ar.name : "?") + "'";
    } else if (*ar.what == 'm') {
      text += " in main chunk";
    } else if (*ar.what == 'C' || *ar.what == 't') {
      text += " ?";
    } else {
      text += std::string(" in function <") + ar.short_src + ":" + std::to_string(ar.linedefined) + ">";
    }
  }
  // Host code calling the reporter directly has no Lua frames to show.
  return luaFrame ? "\nstack traceback:" + text : std::string();
}

// Registered as the global DebugOut. It drops its arguments, so the text DumpTable builds ends
// here unless the global is redefined.
int LuaDebugOut(lua_State*) { return 0; }

int ParamsFromTable(lua_State* L) {
  // f(toparams({4, 5})) calls f(4, 5). The elements are read raw; an empty table, or a value that
  // is no table, gives no results.
  if (!lua_istable(L, 1)) return 0;
  const int n = static_cast<int>(lua_objlen(L, 1));
  if (n <= 0) return 0;
  if (!lua_checkstack(L, n)) return luaL_error(L, "too many results to unpack");
  for (int i = 1; i <= n; ++i) lua_rawgeti(L, 1, i);
  return n;
}

int StoreFunction(lua_State* L) {
  void* fn = lua_touserdata(L, 1);
  lua_pushlightuserdata(L, fn);
  lua_pushcfunction(L, reinterpret_cast<lua_CFunction>(fn));
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Pushes the cached closure of a C function without allocating (after the
// first time).
bool PushCachedFunction(lua_State* L, lua_CFunction fn) {
  void* key = reinterpret_cast<void*>(fn);
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  // lua_cpcall pushes a message on failure and nothing on success, so the new closure is fetched
  // with a second lookup. The protection is for the first call, which creates the closure and a
  // registry key.
  if (lua_cpcall(L, StoreFunction, key) != 0) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  return lua_isfunction(L, -1);
}

// Pushes the error handler: the global `_ALERT`, read raw.
void PushAlert(lua_State* L) {
  // A raw read, so that a metatable on the globals cannot raise while an error is being handled.
  // If a script has put something other than a function there, jxLuaAlert steps in.
  lua_pushliteral(L, "_ALERT");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    PushCachedFunction(L, jxLuaAlert);
  }
}

int OpenLibraries(lua_State* L) {
  // Scripts get the base, package, table and string libraries from this list; io, os, math and
  // debug are not opened.
  const luaL_Reg libraries[] = {{"", luaopen_base}, {LUA_LOADLIBNAME, luaopen_package},
                                {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string}};
  for (const luaL_Reg& library : libraries) {
    lua_pushcfunction(L, library.func);
    lua_pushstring(L, library.name);
    lua_call(L, 1, 0);
  }
  // Must follow the libraries, because it replaces functions that the base and package openers
  // have just written.
  jxLuaInstallLoaders(L);
  jxLuaInstallResume(L);
  lua_pushcfunction(L, jxLuaAlert);
  lua_setfield(L, LUA_GLOBALSINDEX, "_ALERT");
  lua_pushcfunction(L, LuaDebugOut);
  lua_setfield(L, LUA_GLOBALSINDEX, "DebugOut");
  lua_pushcfunction(L, ParamsFromTable);
  lua_setfield(L, LUA_GLOBALSINDEX, "toparams");
  return 0;
}

// The argument of RegisterScript. A state made by the script sets both main and own, a main thread
// handed in sets main alone, and a coroutine sets neither, so the entries of its state stay as
// they are.
struct SRegistration {
  TScript* script;
  lua_State* main;
  bool own;
};

int RegisterScript(lua_State* L) {
  const SRegistration* r = static_cast<const SRegistration*>(lua_touserdata(L, 1));
  if (r->main) {
    lua_pushlightuserdata(L, &sMainStateKey);
    lua_pushlightuserdata(L, r->main);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  if (r->own) {
    lua_pushlightuserdata(L, &sRootScriptKey);
    lua_pushlightuserdata(L, r->script);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, r->script);
    lua_setfield(L, LUA_GLOBALSINDEX, "_SCRIPT");
  }
  return 0;
}

int SetPackagePath(lua_State* L) {
  const str* path = static_cast<const str*>(lua_touserdata(L, 1));
  // Goes through the registry's table of loaded modules instead of the global `package`, which a
  // script may have reassigned.
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, -1, "package");
  if (!lua_istable(L, -1)) return 0;
  lua_pushlstring(L, path->get_utf8(), static_cast<size_t>(path->bytes()));
  lua_setfield(L, -2, "path");
  return 0;
}

int GetGlobal(lua_State* L) {
  // Honours a metatable on the globals, so it may raise and has to run through jxLuaCallProtected.
  lua_getfield(L, LUA_GLOBALSINDEX, static_cast<const char*>(lua_touserdata(L, 1)));
  return 1;
}

struct SGlobalWrite {
  const str* name;
  const str* text;  // null: the number
  double number;
};

int SetGlobal(lua_State* L) {
  const SGlobalWrite* w = static_cast<const SGlobalWrite*>(lua_touserdata(L, 1));
  if (w->text)
    lua_pushlstring(L, w->text->get_utf8(), static_cast<size_t>(w->text->bytes()));
  else
    lua_pushnumber(L, w->number);
  lua_setfield(L, LUA_GLOBALSINDEX, w->name->get_utf8());
  return 0;
}

struct SAlertCall {
  const char* text;
  size_t length;
};

int CallAlert(lua_State* L) {
  const SAlertCall* call = static_cast<const SAlertCall*>(lua_touserdata(L, 1));
  PushAlert(L);
  lua_pushlstring(L, call->text, call->length);
  lua_call(L, 1, 0);
  return 0;
}

// Hands a text to `_ALERT` as the Part's host does for compile errors.
void Alert(lua_State* L, const str& text) {
  SAlertCall call{text.get_utf8(), static_cast<size_t>(text.bytes())};
  lua_pushlightuserdata(L, &call);
  jxLuaCallProtected(L, CallAlert, 1, 0, "_ALERT");
}

}  // namespace

// --- Helpers ----------------------------------------------------------------

int jxLuaToText(lua_State* L) {
  // A number or string is converted in its slot. For other types nil goes on top, so the single
  // result fails the lua_isstring test in AsString and PopString.
  lua_settop(L, 1);
  if (lua_type(L, 1) == LUA_TNUMBER || lua_type(L, 1) == LUA_TSTRING) {
    lua_tostring(L, 1);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

bool jxLuaCallProtectedText(lua_State* L, lua_CFunction fn, int nargs, int nresults, std::string* error) {
  // The height below the arguments. With 5 slots and 2 arguments it is 3, and the function goes in
  // at 4, under them. A failure cuts the stack back to this height, so the arguments are used up
  // whether or not the call succeeds.
  const int base = lua_gettop(L) - nargs;
  if (!lua_checkstack(L, 4) || !PushCachedFunction(L, fn)) {
    lua_settop(L, base);
    *error = "out of memory";
    return false;
  }
  lua_insert(L, base + 1);
  if (lua_pcall(L, nargs, nresults, 0) == 0) return true;
  *error = ValueText(L, -1);
  lua_settop(L, base);
  return false;
}

bool jxLuaCallProtected(lua_State* L, lua_CFunction fn, int nargs, int nresults, const char* what) {
  std::string error;
  if (jxLuaCallProtectedText(L, fn, nargs, nresults, &error)) return true;
  jxWriteDbg(str::getFormatted("%s failed: %s", what, error.c_str()));
  return false;
}

void jxLuaReportError(lua_State* L, int messageIndex, int level) {
  const std::string text = "Lua error: " + ValueText(L, messageIndex) + Traceback(L, level);
  jxWriteDbg(str(text.data(), text.size()));
}

int jxLuaAlert(lua_State* L) {
  if (lua_gettop(L) == 0) lua_pushnil(L);
  // Level 0 is this function; the failing code is above it.
  jxLuaReportError(L, 1, 1);
  // With no result returned, lua_pcall leaves nil as the error value when this is its handler.
  // DoLuaString tells by the type: a string there has yet to be reported.
  return 0;
}

void jxLuaPushErrorHandler(lua_State* L) { PushAlert(L); }

lua_State* jxLuaMainState(lua_State* L) {
  // The threads of a state share one registry, so this works from a coroutine too. A state that no
  // TScript has registered answers itself.
  lua_pushlightuserdata(L, &sMainStateKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_State* main = static_cast<lua_State*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return main ? main : L;
}

// Only a TScript that created its state is registered as root, so a state made elsewhere answers
// null.
TScript* TScript::GetRootScript(lua_State* L) {
  if (!L) return nullptr;
  lua_pushlightuserdata(L, &sRootScriptKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  TScript* script = static_cast<TScript*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return script;
}

// --- TScript ----------------------------------------------------------------

TScript::TScript(lua_State* L) : TAnimTask(nullptr), mAlive(std::make_shared<bool>(true)) {
  SRegistration registration{this, nullptr, false};
  if (L) {
    mState = L;
    // A state's main thread answers 1; a coroutine 0.
    if (lua_pushthread(L) == 1) registration.main = L;
    lua_pop(L, 1);
  } else {
    mState = jxLuaNewState();
    mOwnsState = true;
    registration.main = mState;
    registration.own = true;
  }
  Pause();
  if (!mState) {
    jxWriteDbg("ERROR TScript: no memory for a Lua state");
    return;
  }
  if (lua_cpcall(mState, RegisterScript, &registration) != 0) {
    jxWriteDbg(str::getFormatted("ERROR TScript: %s", ValueText(mState, -1).c_str()));
    lua_pop(mState, 1);
  }
  // Runs for coroutines too, and they share their globals with the parent: _ALERT, DebugOut and
  // the package path go back to the host's values. NewThread deals with that after construction.
  LuaInit();
  SetLuaPath(mDefaultLuaPath);
}

TScript::~TScript() {
  *mAlive = false;
  // The coroutine and the table handles clear registry entries when deleted, so they have to go
  // while the state is open, before lua_close below.
  DeleteThread();
  CleanTables();
  // Handles deferred on this script itself when it was not the root.
  sDeferredTableCount -= mDeferredTables.size();
  for (TLuaTable* table : mDeferredTables) delete table;
  mDeferredTables.clear();
  if (mOwnsState && mState) {
    lua_gc(mState, LUA_GCCOLLECT, 0);
    lua_close(mState);
  }
  mState = nullptr;
}

void TScript::LuaInit() {
  if (!mState) return;
  const int height = lua_gettop(mState);
  if (lua_cpcall(mState, OpenLibraries, nullptr) != 0) {
    jxWriteDbg(str::getFormatted("ERROR TScript::LuaInit: %s", ValueText(mState, -1).c_str()));
    lua_settop(mState, height);
    return;
  }
  // Results discarded, errors ignored.
  const SHostChunks& chunks = HostChunks();
  if (LoadHostChunk(mState, chunks.mDumpTable, kDumpTableSource, sizeof kDumpTableSource - 1, "DumpTable") == 0)
    lua_pcall(mState, 0, 0, 0);
  lua_settop(mState, height);
  if (LoadHostChunk(mState, chunks.mGetClosure, kGetClosureSource, sizeof kGetClosureSource - 1, "GetClosure") == 0)
    lua_pcall(mState, 0, 0, 0);
  lua_settop(mState, height);
}

void TScript::SetLuaPath(const str& path) {
  // mPathSet lets the first call through even if the path equals the initial mLuaPath, so
  // package.path is written at least once.
  if (mPathSet && path == mLuaPath) return;
  mLuaPath = path;
  if (mState) {
    // Through the API: a path is data, never Lua source.
    lua_pushlightuserdata(mState, &mLuaPath);
    jxLuaCallProtected(mState, SetPackagePath, 1, 0, "TScript::SetLuaPath");
  }
  // package.path is shared, but each script keeps its own mLuaPath, which RunScript hands to
  // TScriptCode::Get; this keeps the copies along the chain equal.
  if (mThread) mThread->SetLuaPath(path);
  mPathSet = true;
}

// Answers the stack of the innermost coroutine, on which runs and global reads work. It can change
// with each run, when a coroutine starts or ends, so a stored answer has to be checked afterwards.
lua_State* TScript::GetState() const {
  const TScript* script = this;
  while (script->mThread) script = script->mThread;
  return script->mState;
}

bool TScript::InjectFunction() {
  // Nothing takes the command here: the closure is dropped, and false makes RunFunction call the
  // function itself. True would tell it that the call has been taken over.
  lua_pop(GetState(), 1);
  return false;
}

int TScript::RunFunction(int nargs, int nresults) {
  // The function and then its nargs arguments must already lie on top of this stack, which is not
  // mState's while a coroutine exists.
  lua_State* L = GetState();
  if (!L) return LUA_ERRRUN;
  CleanTables();
  if (!lua_checkstack(L, 4)) return LUA_ERRMEM;
  if (lua_status(L) == LUA_YIELD && nresults <= 1) {
    // The coroutine is suspended: the call becomes a command for it.
    const int handler = lua_gettop(L) - nargs;
    // With f, a, b on the stack the layout becomes handler, GetClosure, f, a, b, hence nargs + 1
    // arguments. The result is one function without parameters that holds f, a and b.
    PushAlert(L);
    lua_insert(L, handler);
    lua_pushliteral(L, "GetClosure");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_insert(L, handler + 1);
    const int status = lua_pcall(L, nargs + 1, 1, handler);
    lua_remove(L, handler);
    if (status != 0) return status;
    // The handle takes the closure off the coroutine's stack into the registry, so it survives if
    // InjectFunction ends that coroutine. Handles push on the main thread, which is why lua_xmove
    // follows each Push.
    TLuaFunction closure(L);
    closure.Push();
    lua_State* main = closure.GetState();
    if (main != L) lua_xmove(main, L, 1);
    if (InjectFunction()) return 0;
    // A resume inside InjectFunction may have ended (and deleted) the thread.
    L = GetState();
    closure.Push();
    if (main != L) lua_xmove(main, L, 1);
    nargs = 0;
  }
  // The function's own slot: with 5 slots and 2 arguments it is 3. The handler goes in there and
  // the function moves to 4; removing the handler later leaves the results where the function was.
  const int handler = lua_gettop(L) - nargs;
  PushAlert(L);
  lua_insert(L, handler);
  int status;
  {
    std::optional<TLuaInstructionBudget> budget;
    BoundRun(budget, L);
    status = lua_pcall(L, nargs, nresults, handler);
  }
  lua_remove(L, handler);
  if (status == 0) {
    // Recorded before the block below, which may move the result to another stack.
    mLastResultType = lua_status(L) != LUA_YIELD && nresults == 1 ? lua_type(L, -1) : LUA_TNONE;
    // A function as the single result is taken as the body of a coroutine: it gets a thread of its
    // own and runs at once up to its first yield.
    if (lua_status(L) != LUA_YIELD && nresults == 1 && lua_isfunction(L, -1)) {
      if (IsPaused()) SetDelay(0, kRepeatFromNow);
      // Run from inside the coroutine this script drives (a native it called):
      // deleting the running thread to replace it would free the stack its
      // own frames run on. No coroutine starts; the function stays.
      if (mResuming) return 0;
      DeleteThread();
      if (IsThread()) return 0;  // no nested coroutines
      TLuaThread* thread = NewThread(50000);
      if (!thread || !thread->GetOwnState()) {
        delete thread;
        return 0;
      }
      lua_xmove(mState, thread->GetOwnState(), 1);
      // Has to be set before Resume, which forwards to mThread. The function has left this stack,
      // so the caller finds no result there, and Resume may already have deleted the thread when
      // it returns.
      mThread = thread;
      Resume(0);
    }
  } else if (nresults >= 2) {
    jxWriteDbg(str::getFormatted("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", nresults,
                                 status));
  }
  return status;
}

int TScript::DoLuaString(const str& text, int length, int nresults) {
  lua_State* L = GetState();
  if (!L) return LUA_ERRRUN;
  const int height = lua_gettop(L);
  size_t size = static_cast<size_t>(text.bytes());
  // A negative length takes the whole text, and one past the end is cut down: 100 for a text of 40
  // bytes gives 40.
  if (length >= 0) size = std::min(size, static_cast<size_t>(length));
  if (mTextObserver) mTextObserver(size == static_cast<size_t>(text.bytes()) ? text : str(text.get_utf8(), size));
  const char* stage = "parsing";
  int status = luaL_loadbuffer(L, text.get_utf8(), size, text.get_utf8());
  if (status == 0) {
    // One result is asked for even when the caller wants none, so that a chunk returning a
    // function can start a coroutine. The surplus value is dropped below.
    status = RunFunction(0, nresults ? nresults : 1);
    stage = "running";
  }
  // A thread ended during the run is gone; its stack is not ours to touch.
  bool stillThere = false;
  // Looks for L among the states of the chain by comparing pointers, without touching L itself,
  // which may no longer exist.
  for (const TScript* s = this; s && !stillThere; s = s->mThread) stillThere = s->mState == L;
  if (!stillThere) return status;
  if (status == 0) {
    // If the stack has ended lower than it began, settop with the old height would push nils,
    // hence the smaller of the two.
    if (nresults == 0) lua_settop(L, std::min(height, lua_gettop(L)));
    return status;
  }
  // A failed parse leaves a string, as does a handler that returns one. After a run error that
  // jxLuaAlert has reported the value is nil, and this block is skipped.
  if (lua_type(L, -1) == LUA_TSTRING) {
    const str message = str::getFormatted("Lua Error: %s\n\twhen %s", ValueText(L, -1).c_str(), stage);
    jxWriteDbg(str::getFormatted("DoLuaString %s %s", message, jxLogExcerpt(text)));
    lua_settop(L, height);
    // Called protected: an error inside the handler is reported, not fatal.
    lua_pushlightuserdata(L, const_cast<char*>("LuaErrorMessage"));
    if (jxLuaCallProtected(L, GetGlobal, 1, 1, "DoLuaString: reading LuaErrorMessage")) {
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
      } else {
        const int handler = lua_gettop(L);
        PushAlert(L);
        lua_insert(L, handler);
        lua_pushlstring(L, message.get_utf8(), static_cast<size_t>(message.bytes()));
        lua_pcall(L, 1, 0, handler);
      }
    }
  }
  lua_settop(L, height);
  return status;
}

bool TScript::RunScript(const str& name, int* resultType) {
  if (resultType) *resultType = LUA_TNONE;
  if (name.empty()) return false;
  // Options after "?" name the asset, not the file.
  if (!TFile::Exists(TAsset::BaseName(name))) return false;
  lua_State* L = GetState();
  if (!L) return false;
  const int height = lua_gettop(L);
  str error;
  const std::shared_ptr<TScriptCode> code = TScriptCode::Get(name, mLuaPath, &error);
  if (!code || luaL_loadbuffer(L, code->GetBytes(), code->GetLength(), name.get_utf8()) != 0) {
    // The message from TScriptCode::Get comes first. Without one, the loader's message is on top
    // of the stack and has to be read before settop removes it.
    if (error.empty() && lua_gettop(L) > height) error = str(ValueText(L, -1).c_str());
    lua_settop(L, height);
    Alert(L, error);
    return false;
  }
  mLastResultType = LUA_TNONE;
  const int status = RunFunction(0, 1);
  // The run may have started or ended a coroutine. The height was measured on L and means nothing
  // on another stack.
  const bool same = GetState() == L;
  if (same) lua_settop(L, height);
  if (status != 0) {
    jxWriteDbg(str::getFormatted("Failed to run script %s: %d", jxLogExcerpt(name), status));
    return false;
  }
  if (resultType) *resultType = mLastResultType;
  return true;
}

bool TScript::CoroutineWaiting() const {
  lua_State* L = GetState();
  return L && lua_status(L) == LUA_YIELD;
}

void TScript::SetRunBudget(int64_t instructions, const char* message, int64_t cpuNs, const char* cpuMessage) {
  // The instruction bound needs a message, and the processor time bound needs the instruction
  // bound: 0 instructions with 5000 ns sets both to 0, which BoundRun takes as no bound.
  mRunBudget = instructions > 0 && message ? instructions : 0;
  mRunBudgetMessage = message;
  mRunCpuBudgetNs = mRunBudget > 0 && cpuNs > 0 ? cpuNs : 0;
  mRunCpuBudgetMessage = cpuMessage ? cpuMessage : message;
}

void TScript::BoundRun(std::optional<TLuaInstructionBudget>& budget, lua_State* L) const {
  // The caller owns the optional, so a bound lasts until the caller's scope ends; without a budget
  // it stays empty.
  if (mRunBudget <= 0) return;
  // Every thousand instructions: the processor time is a system call.
  budget.emplace(L, mRunBudget, mRunBudgetMessage, 1000, mRunCpuBudgetNs, TLuaInstructionBudget::kEndRunningThread,
                 mRunCpuBudgetMessage);
}

TLuaThread* TScript::NewThread(int cstack) {
  if (!mState) return nullptr;
  TLuaThread* thread = new TLuaThread(mState, cstack);
  // A coroutine bounds its own resumes, so it needs a copy of this script's limits.
  thread->SetRunBudget(mRunBudget, mRunBudgetMessage, mRunCpuBudgetNs, mRunCpuBudgetMessage);
  // The thread set the shared package path to the default; give it ours.
  if (thread->mLuaPath != mLuaPath) thread->SetLuaPath(mLuaPath);
  // Comes after construction, in which LuaInit has rewritten DebugOut and the other host functions
  // in the globals this script shares with the thread.
  if (thread->GetOwnState()) HostGlobalsRedefined();
  return thread;
}

int TScript::Resume(int nargs) {
  CleanTables();
  if (mThread) {
    // While mResuming is set, RunFunction does not delete the coroutine whose frames it runs on.
    // The old value is restored, not cleared, because a native may call Resume again from inside.
    const bool wasResuming = mResuming;
    mResuming = true;
    const int status = mThread->Resume(nargs);
    mResuming = wasResuming;
    if (status == LUA_YIELD) return 1;
    // The coroutine has finished or failed. From here on GetState answers this script's own stack
    // again.
    DeleteThread();
    return status;
  }
  // Only a coroutine resumes; a main state has nothing to resume.
  if (!IsThread() || !mState) return 0;
  if (lua_status(mState) != LUA_YIELD) {
    lua_Debug ar;
    // A finished coroutine has status 0 as well. A fresh one differs in having no active frame and
    // a function below its arguments: at -1 without arguments, at -3 with two.
    const bool fresh = lua_status(mState) == 0 && lua_getstack(mState, 0, &ar) == 0 &&
                       lua_gettop(mState) > nargs && lua_isfunction(mState, -nargs - 1);
    if (!fresh) return 0;
  }
  int status;
  {
    std::optional<TLuaInstructionBudget> budget;
    BoundRun(budget, mState);
    status = jxLuaResume(mState, nargs);
  }
  if (status > LUA_YIELD) {
    // The dead coroutine keeps its frames: report from where it failed.
    jxLuaReportError(mState, -1, 0);
    lua_pop(mState, 1);
  }
  return status;
}

bool TScript::Animate() {
  const int status = Resume(0);
  // The task is paused once no coroutine waits, and RunFunction gives it a delay again when it is
  // about to start one. A failure needs no handling here, since Resume has reported it.
  if (status != 1 || !CoroutineWaiting()) Pause();
  return true;
}

void TScript::DeleteThread() {
  TScript* thread = mThread;
  // Cleared before the delete, so that GetState on this script does not lead into the thread while
  // its destructor runs.
  mThread = nullptr;
  delete thread;
}

void TScript::DeferDeleteTable(TLuaTable* table) {
  if (!table) return;
  // Takes ownership of the handle. The count must move in step with the lists, because CleanTables
  // does nothing while it is zero.
  mDeferredTables.push_back(table);
  ++sDeferredTableCount;
}

void TScript::CleanTables() {
  // Every resume cleans: with nothing deferred anywhere, the root need not
  // be looked up.
  if (sDeferredTableCount == 0) return;
  TScript* root = GetRootScript(mState);
  if (!root) root = this;
  std::vector<TLuaTable*> tables;
  // The list is taken over first, so the root's list is empty and the count agrees with it before
  // the first handle is deleted.
  tables.swap(root->mDeferredTables);
  sDeferredTableCount -= tables.size();
  for (TLuaTable* table : tables) delete table;
}

bool TScript::PushGlobal(lua_State* L, const str& name, const char* caller) {
  lua_pushlightuserdata(L, const_cast<char*>(name.get_utf8()));
  // Success leaves one value for the caller to remove, which is nil for an unset global; failure
  // leaves nothing.
  return jxLuaCallProtected(L, GetGlobal, 1, 1, caller);
}

void TScript::SetGlobal(const str& name, const str* text, double number) {
  lua_State* L = GetState();
  if (!L) return;
  const int height = lua_gettop(L);
  SGlobalWrite write{&name, text, number};
  lua_pushlightuserdata(L, &write);
  // Qualified because the member function of the same name hides the Lua function meant here.
  jxLuaCallProtected(L, ::CV52::SetGlobal, 1, 0, "TScript::SetGlobal");
  lua_settop(L, height);
}

void TScript::SetGlobalString(const str& name, const str& value) { SetGlobal(name, &value, 0); }
void TScript::SetGlobalNumber(const str& name, double value) { SetGlobal(name, nullptr, value); }

double TScript::GetGlobalNumber(const str& name) {
  lua_State* L = GetState();
  if (!L) return 0;
  const int height = lua_gettop(L);
  double value = 0;
  if (PushGlobal(L, name, "TScript::GetGlobalNumber")) value = lua_tonumber(L, -1);
  lua_settop(L, height);
  return value;
}

TLuaTable* TScript::GetGlobalTable(const str& name) {
  lua_State* L = GetState();
  if (!L) return nullptr;
  const int height = lua_gettop(L);
  TLuaTable* table = nullptr;
  // The handle's constructor pops the table into the registry, so settop then has nothing left to
  // remove. The caller owns the handle.
  if (PushGlobal(L, name, "TScript::GetGlobalTable") && lua_istable(L, -1)) table = new TLuaTable(L);
  lua_settop(L, height);
  return table;
}

TLuaFunction* TScript::GetGlobalFunction(const str& name) {
  lua_State* L = GetState();
  if (!L) return nullptr;
  const int height = lua_gettop(L);
  TLuaFunction* function = nullptr;
  if (PushGlobal(L, name, "TScript::GetGlobalFunction") && lua_isfunction(L, -1)) function = new TLuaFunction(L);
  lua_settop(L, height);
  return function;
}

str TScript::PopString() {
  lua_State* L = GetState();
  if (!L || lua_gettop(L) == 0) return str();
  const int height = lua_gettop(L) - 1;
  str text;
  // The conversion uses up its argument, so it gets a copy. The height was taken one below the
  // original, and settop removes that along with the result, also after a failure.
  lua_pushvalue(L, -1);
  if (jxLuaCallProtected(L, jxLuaToText, 1, 1, "TScript::PopString") && lua_isstring(L, -1)) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    text = str(s, n);
  }
  lua_settop(L, height);
  return text;
}

TColor TScript::PopColor() {
  lua_State* L = GetState();
  TColor color;
  if (!L || lua_gettop(L) == 0) return color;
  if (lua_istable(L, -1)) {
    // The components are read raw, and a missing one becomes 0: {0.5} gives red 0.5 and 0 for the
    // rest. TLuaTable::GetColor keeps the fallback's component instead.
    float* channels[4] = {&color.red, &color.green, &color.blue, &color.alpha};
    for (int i = 0; i < 4; ++i) {
      lua_rawgeti(L, -1, i + 1);
      *channels[i] = static_cast<float>(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return color;
}

bool TScript::PopBool() {
  lua_State* L = GetState();
  if (!L || lua_gettop(L) == 0) return false;
  bool value = false;
  // This is not Lua truth: the number 0 is false, and a string is false whatever it says, "true"
  // included.
  switch (lua_type(L, -1)) {
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: value = lua_toboolean(L, -1) != 0; break;
    case LUA_TNUMBER: value = lua_tonumber(L, -1) != 0; break;
    case LUA_TSTRING:
      jxWriteDbg(str::getFormatted("PopBool used on lua string %s", jxLogExcerpt(str(ValueText(L, -1).c_str()))));
      break;
    default:
      jxWriteDbg(str::getFormatted("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                                   lua_type(L, -1)));
      break;
  }
  lua_pop(L, 1);
  return value;
}

// --- TLuaThread ---------------------------------------------------------------

namespace {

// Makes the thread and leaves it on the parent's stack for the keep-alive
// handle to take.
lua_State* MakeThread(lua_State* parent) {
  if (!parent || !lua_checkstack(parent, 2)) return nullptr;
  return lua_newthread(parent);
}

}  // namespace

// The base constructor runs first, while the new thread on top of the parent's stack is out of the
// collector's reach. It works on the thread's own stack, so the thread is still on top when
// mKeepAlive takes it into the registry.
TLuaThread::TLuaThread(lua_State* parent, int) : TScript(MakeThread(parent)) {
  if (mState) mKeepAlive = std::make_unique<TLuaObjectWrapper>(parent);
}

TLuaThread::~TLuaThread() {
  // Runs while the coroutine is still held; once mKeepAlive is gone the collector may free it. The
  // base destructor that follows closes no state that was handed in.
  CleanTables();
  mKeepAlive.reset();
}

}  // namespace CV52
