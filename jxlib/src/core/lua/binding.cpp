// The non-template half of the binding layer.
#include "core/lua/binding.h"

#include <lua5.1/lauxlib.h>

#include <cstdio>

#include "base/debug.h"
#include "core/lua/script.h"

namespace CV52 {

namespace lua_binding {

namespace {

// Only the address matters: as a light userdata it is a registry key that no other code can pick
// by accident.
char sRecordMetatableKey;

// The __gc handler. It runs the destructor only, since Lua frees the userdata's memory itself; the
// virtual destructor reaches the derived record and drops its liveness token.
int CollectRecord(lua_State* L) {
  if (void* memory = lua_touserdata(L, 1)) static_cast<TRecord*>(memory)->~TRecord();
  return 0;
}

// Register's arguments in one struct, because a protected C function gets them through a single
// light userdata. It lives on Register's stack, which outlasts the call.
struct SRegistration {
  const char* name;
  size_t size;
  void (*construct)(void*, void*);
  void* source;
  lua_CFunction thunk;
};

// Runs protected. The metatable comes first, so that once the record is
// built its userdata always has the __gc that destroys it.
int RegisterClosure(lua_State* L) {
  const SRegistration* r = static_cast<const SRegistration*>(lua_touserdata(L, 1));
  lua_pushlightuserdata(L, &sRecordMetatableKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  // The first registration in a state builds the metatable; later ones find it in the registry.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, CollectRecord);
    lua_setfield(L, -2, "__gc");
    // With this field set, a script's getmetatable returns the string and its setmetatable fails,
    // so scripts cannot reach or replace __gc.
    lua_pushliteral(L, "bound native");
    lua_setfield(L, -2, "__metatable");
    lua_pushlightuserdata(L, &sRecordMetatableKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  void* memory = lua_newuserdata(L, r->size);
  // Moves the caller's record into the userdata. If lua_newuserdata raised before this, the record
  // is still the caller's to destroy.
  r->construct(memory, r->source);
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
  // The userdata becomes upvalue 1, where the thunks and jxLuaUnbindIfBoundTo look for the record.
  lua_pushcclosure(L, r->thunk, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, r->name);
  return 0;
}

}  // namespace

bool Register(lua_State* L, const char* name, size_t size, void (*construct)(void*, void*), void* source,
              lua_CFunction thunk) {
  if (!L || !name) return false;
  SRegistration registration{name, size, construct, source, thunk};
  const int height = lua_gettop(L);
  lua_pushlightuserdata(L, &registration);
  char what[96];
  // The name is cut to 60 characters, so the text takes at most 84 bytes with its terminator.
  std::snprintf(what, sizeof what, "binding the Lua global %.60s", name);
  const bool done = jxLuaCallProtected(L, RegisterClosure, 1, 0, what);
  lua_settop(L, height);
  return done;
}

void LogException(const TRecord* record, const char* what) {
  jxWriteDbg(str::getFormatted("ERROR Lua global %s: %s", record->mName, what));
}

void LogGone(const TRecord* record, const char* why) {
  jxWriteDbg(str::getFormatted("ERROR Lua global %s: %s; the call does nothing", record->mName, why));
}

// Keep fills this after the native function has returned, so a bound call nested inside that
// function has already pushed its own string.
std::string& ResultScratch() {
  static std::string sScratch;
  return sScratch;
}

TTableArg::TTableArg(lua_State* L, int index) {
  if (!lua_istable(L, index)) return;
  lua_pushvalue(L, index);
  mTable = new TLuaTable(L);
}

TTableArg::~TTableArg() { TLuaTable::DeferDelete(mTable); }

// Returns how many values were pushed, which the thunk hands to Lua as its result count.
int Push(lua_State* L, const SResult& result) {
  switch (result.kind) {
    case SResult::kNone: return 0;
    case SResult::kNumber: lua_pushnumber(L, result.number); return 1;
    case SResult::kBoolean: lua_pushboolean(L, result.number != 0); return 1;
    case SResult::kString: {
      const std::string& scratch = ResultScratch();
      lua_pushlstring(L, scratch.data(), scratch.size());
      return 1;
    }
    case SResult::kTable:
      if (!result.table) {
        lua_newtable(L);
        return 1;
      }
      result.table->Push();
      // The handle may belong to another thread of the same Lua state, such as a coroutine; its
      // value is then moved to the caller's stack.
      if (result.table->GetState() != L) lua_xmove(result.table->GetState(), L, 1);
      // Keep released the unique_ptr, so the handle is freed here, once its value is on the stack.
      delete result.table;
      return 1;
  }
  return 0;
}

}  // namespace lua_binding

bool jxLuaUnbindIfBoundTo(lua_State* L, const char* name, const std::shared_ptr<const bool>& alive) {
  if (!L || !name || !alive) return false;
  const int height = lua_gettop(L);
  if (!lua_checkstack(L, 4)) return false;
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
  bool ours = false;
  // Only a userdata that carries this layer's record metatable holds a record.
  if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
      lua_pushlightuserdata(L, &lua_binding::sRecordMetatableKey);
      lua_rawget(L, LUA_REGISTRYINDEX);
      // The stack holds the userdata at -3, its metatable at -2 and the registry's at -1. If
      // nothing was ever registered, -1 is nil and does not match.
      if (lua_rawequal(L, -1, -2)) {
        const auto* record = static_cast<const lua_binding::TRecord*>(lua_touserdata(L, -3));
        // Compares the flags' addresses, not their values: a newer object has a flag of its own,
        // and a free function's null never equals a live token.
        ours = record && record->AliveFlag() == alive.get();
      }
    }
  }
  lua_settop(L, height);
  if (!ours) return false;
  lua_pushstring(L, name);
  lua_pushnil(L);
  lua_rawset(L, LUA_GLOBALSINDEX);
  return true;
}

str jxLuaQuote(const str& text) {
  std::string out = "\"";
  const char* s = text.get_utf8();
  const size_t n = static_cast<size_t>(text.bytes());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        // Byte 1 followed by the digit 2 becomes \0012; a short \12 would read back as a newline.
        // Bytes from 128 up pass unchanged, so UTF-8 survives.
        if (c < 32 || c == 127) {
          // Three digits always, so a digit that follows is not taken in.
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\%03u", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return str(out.data(), out.size());
}

}  // namespace CV52
