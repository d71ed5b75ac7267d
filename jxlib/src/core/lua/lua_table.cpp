// Handles on Lua values: registry entries keyed by the handle's address.
#include "core/lua/lua_table.h"

#include <lua5.1/lauxlib.h>

#include <cstdio>

#include "base/debug.h"
#include "core/lua/script.h"

namespace CV52 {

namespace {

// Arguments: key, value.
int Store(lua_State* L) {
  // Runs protected, because adding a new key to the registry may allocate and so raise.
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Lives on PushField's C stack and reaches ReadField as light userdata, so it is valid only while
// that protected call runs.
struct SFieldRead {
  const char* key;  // null: by index
  double index;
  bool asString;
};

// Arguments: the read, the container. A container that is no table reads nil.
int ReadField(lua_State* L) {
  const SFieldRead* read = static_cast<const SFieldRead*>(lua_touserdata(L, 1));
  if (!lua_istable(L, 2)) {
    lua_pushnil(L);
    return 1;
  }
  if (read->key) {
    lua_getfield(L, 2, read->key);
  } else {
    lua_pushnumber(L, read->index);
    lua_gettable(L, 2);
  }
  // The conversion allocates and may raise, so it happens here under protection and PopText then
  // finds a string. A number 1.5 becomes "1.5" in its slot.
  if (read->asString && lua_type(L, -1) == LUA_TNUMBER) lua_tostring(L, -1);
  return 1;
}

// Arguments: the table, the previous key. Results: the next key and value,
// or nil and nil.
int NextEntry(lua_State* L) {
  lua_settop(L, 2);
  // At the end lua_next has popped the key and pushed nothing, so the two nils supply both
  // results. An invalid key raises, which ends the walk in GetNext.
  if (!lua_istable(L, 1) || lua_next(L, 1) == 0) {
    lua_pushnil(L);
    lua_pushnil(L);
  }
  return 2;
}

}  // namespace

// --- TLuaObjectWrapper -----------------------------------------------------------

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : mState(L ? jxLuaMainState(L) : nullptr) {
  if (!L || lua_gettop(L) == 0) return;
  if (!lua_checkstack(L, 2)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushlightuserdata(L, this);
  // Puts the key below the value, the order Store expects. If Store fails, both are dropped and
  // the handle reads as nil from then on.
  lua_insert(L, -2);
  jxLuaCallProtected(L, Store, 2, 0, "TLuaObjectWrapper");
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other) : mState(other.mState) {
  if (!mState || !lua_checkstack(mState, 3)) return;
  lua_pushlightuserdata(mState, this);
  other.Push();
  jxLuaCallProtected(mState, Store, 2, 0, "TLuaObjectWrapper");
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
  // The state must still be open here, so a handle has to be deleted before lua_close runs.
  if (!mState) return;
  // Cleared only when present: a new key, even for nil, may allocate.
  lua_pushlightuserdata(mState, this);
  lua_rawget(mState, LUA_REGISTRYINDEX);
  const bool present = !lua_isnil(mState, -1);
  lua_pop(mState, 1);
  if (!present) return;
  lua_pushlightuserdata(mState, this);
  lua_pushnil(mState);
  lua_rawset(mState, LUA_REGISTRYINDEX);
}

// The value lands on the main thread's stack, whichever coroutine is running; code that works on a
// coroutine moves it over with lua_xmove, as TLuaFunction::Call does. Needs a non-null state.
void TLuaObjectWrapper::Push() const {
  lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
  lua_rawget(mState, LUA_REGISTRYINDEX);
}

str TLuaObjectWrapper::AsString() const {
  if (!mState || !lua_checkstack(mState, 4)) return str();
  const int height = lua_gettop(mState);
  str text;
  Push();
  // Converts the pushed copy, not the registry entry, so a number held by the handle stays a
  // number. The text is copied before settop releases it.
  if (jxLuaCallProtected(mState, jxLuaToText, 1, 1, "TLuaObjectWrapper::AsString") && lua_isstring(mState, -1)) {
    size_t n = 0;
    const char* s = lua_tolstring(mState, -1, &n);
    text = str(s, n);
  }
  lua_settop(mState, height);
  return text;
}

double TLuaObjectWrapper::AsNumber() const {
  if (!mState) return 0;
  Push();
  const double value = lua_tonumber(mState, -1);
  lua_pop(mState, 1);
  return value;
}

// --- TLuaTable ----------------------------------------------------------------------

bool TLuaTable::PushField(const char* key, double index, EKind kind) {
  lua_State* L = mState;
  if (!L || !lua_checkstack(L, 4)) return false;
  // The read and the container go up as two arguments. ReadField replaces them with one value,
  // which a true answer leaves on the stack for the getter to pop.
  SFieldRead read{key, index, kind == kAsString};
  lua_pushlightuserdata(L, &read);
  Push();
  // Style reads run for every window and widget: the read is described only
  // when it fails.
  std::string error;
  if (!jxLuaCallProtectedText(L, ReadField, 2, 1, &error)) {
    char what[96];
    if (key)
      std::snprintf(what, sizeof what, "TLuaTable: reading '%.60s'", key);
    else
      std::snprintf(what, sizeof what, "TLuaTable: reading [%.14g]", index);
    jxWriteDbg(str::getFormatted("%s failed: %s", what, error.c_str()));
    return false;
  }
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

bool TLuaTable::PushValue(const char* key) { return PushField(key, 0, kAsIs); }
bool TLuaTable::PushValue(double index) { return PushField(nullptr, index, kAsIs); }

namespace {

str PopText(lua_State* L) {
  str text;
  if (lua_type(L, -1) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    text = str(s, n);
  }
  lua_pop(L, 1);
  return text;
}

}  // namespace

// With five slots in use, index -2 becomes 5 - 2 + 1 = 4 before the key is pushed; pseudo-indices
// pass unchanged. The slot must hold a table, since lua_rawget does not check.
str jxLuaRawString(lua_State* L, int table, const char* key) {
  // A relative index moves down by one once the key is pushed.
  if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
  lua_pushstring(L, key);
  lua_rawget(L, table);
  return PopText(L);
}

str TLuaTable::GetString(const char* key, const str& fallback) {
  return PushField(key, 0, kAsString) ? PopText(mState) : fallback;
}

str TLuaTable::GetString(double index, const str& fallback) {
  return PushField(nullptr, index, kAsString) ? PopText(mState) : fallback;
}

double TLuaTable::GetNumber(const char* key, double fallback) {
  if (!PushField(key, 0, kAsIs)) return fallback;
  // lua_tonumber leaves the slot alone and neither allocates nor raises, so it needs no
  // protection. A string "12" gives 12.
  const double value = lua_tonumber(mState, -1);
  lua_pop(mState, 1);
  return value;
}

double TLuaTable::GetNumber(double index, double fallback) {
  if (!PushField(nullptr, index, kAsIs)) return fallback;
  const double value = lua_tonumber(mState, -1);
  lua_pop(mState, 1);
  return value;
}

bool TLuaTable::GetBoolean(const char* key, bool fallback) {
  if (!PushField(key, 0, kAsIs)) return fallback;
  const bool value = lua_toboolean(mState, -1) != 0;
  lua_pop(mState, 1);
  return value;
}

TLuaTable* TLuaTable::GetTable(const char* key) {
  if (!PushField(key, 0, kAsIs)) return nullptr;
  // The handle's constructor pops the table, so this path leaves the stack as balanced as the
  // explicit pop below.
  if (lua_istable(mState, -1)) return new TLuaTable(mState);
  lua_pop(mState, 1);
  return nullptr;
}

TLuaTable* TLuaTable::GetTable(double index) {
  if (!PushField(nullptr, index, kAsIs)) return nullptr;
  if (lua_istable(mState, -1)) return new TLuaTable(mState);
  lua_pop(mState, 1);
  return nullptr;
}

TLuaFunction* TLuaTable::GetFunction(const char* key) {
  if (!PushField(key, 0, kAsIs)) return nullptr;
  if (lua_isfunction(mState, -1)) return new TLuaFunction(mState);
  lua_pop(mState, 1);
  return nullptr;
}

TColor TLuaTable::GetColor(double index, const TColor& fallback) {
  if (!PushField(nullptr, index, kAsIs)) return fallback;
  if (!lua_istable(mState, -1)) {
    lua_pop(mState, 1);
    return fallback;
  }
  // An element {0.5, 0.25} gives red 0.5 and green 0.25, with blue and alpha from the fallback.
  // The handle's registry entry goes when it leaves scope.
  TLuaTable element(mState);
  return TColor(static_cast<float>(element.GetNumber(1.0, fallback.red)),
                static_cast<float>(element.GetNumber(2.0, fallback.green)),
                static_cast<float>(element.GetNumber(3.0, fallback.blue)),
                static_cast<float>(element.GetNumber(4.0, fallback.alpha)));
}

// The caller deletes each value handle, and the key handle too if it leaves the loop early. For
// {10} the first step gives key 1 and value 10, the second gives null for both.
TLuaObjectWrapper* TLuaTable::GetNext(TLuaObjectWrapper** key) {
  TLuaObjectWrapper* previous = key ? *key : nullptr;
  if (key) *key = nullptr;
  lua_State* L = mState;
  TLuaObjectWrapper* value = nullptr;
  if (key && L && lua_checkstack(L, 4)) {
    Push();
    if (previous)
      previous->Push();
    else
      lua_pushnil(L);
    if (jxLuaCallProtected(L, NextEntry, 2, 2, "TLuaTable::GetNext")) {
      if (lua_isnil(L, -2)) {
        lua_pop(L, 2);
      } else {
        // The value is on top and its constructor pops it, which brings the key to the top for the
        // second handle; the two lines cannot be swapped.
        value = new TLuaObjectWrapper(L);
        *key = new TLuaObjectWrapper(L);
      }
    }
  }
  delete previous;
  return value;
}

int TLuaTable::GetSize() {
  if (!mState) return 0;
  Push();
  const int size = lua_istable(mState, -1) ? static_cast<int>(lua_objlen(mState, -1)) : 0;
  lua_pop(mState, 1);
  return size;
}

void TLuaTable::DeferDelete(TLuaTable* table) {
  if (!table) return;
  if (TScript* script = TScript::GetRootScript(table->mState))
    script->DeferDeleteTable(table);
  else
    delete table;
}

// --- TLuaFunction ----------------------------------------------------------------------

bool TLuaFunction::IsFunction() const {
  if (!mState) return false;
  Push();
  const bool function = lua_isfunction(mState, -1);
  lua_pop(mState, 1);
  return function;
}

void TLuaFunction::Call(int nresults) {
  lua_State* L = mState;
  if (!L || !lua_checkstack(L, 3)) return;
  Push();
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  if (TScript* script = TScript::GetRootScript(L)) {
    lua_State* current = script->GetState();
    // Push put the function on the main thread, while RunFunction works on the stack of the
    // innermost coroutine.
    if (current != L) lua_xmove(L, current, 1);
    script->RunFunction(0, nresults);
    return;
  }
  const int handler = lua_gettop(L);
  jxLuaPushErrorHandler(L);
  // With the function at slot 3, the handler goes to 3 and the function to 4. The result, or an
  // error value, then lies at 4, and removing the handler brings it down to 3.
  lua_insert(L, handler);
  lua_pcall(L, 0, 1, handler);
  lua_remove(L, handler);
}

}  // namespace CV52
