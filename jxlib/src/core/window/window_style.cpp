#include "core/window/window_style.h"

#include <cstdio>

#include "core/debug.h"
#include "core/lua/script.h"

namespace CV52 {

namespace {

// Arguments: the style value, the key, useDefault. Results: the status
// (0 missing, 1 found, 2 cut off on a looping chain) and the value found.
int TagWalk(lua_State* L) {
  const bool useDefault = lua_toboolean(L, 3) != 0;
  lua_pushvalue(L, 1);  // 4: the current value
  for (int step = 0;; ++step) {
    if (step >= TWindowStyle::kMaxSteps) {
      lua_pushinteger(L, 2);
      lua_pushnil(L);
      return 2;
    }
    if (lua_istable(L, 4)) {
      lua_pushvalue(L, 2);
      lua_gettable(L, 4);
    } else {
      lua_pushvalue(L, 2);
      lua_gettable(L, LUA_GLOBALSINDEX);
    }
    if (!lua_isnil(L, -1)) {
      lua_pushinteger(L, 1);
      lua_insert(L, -2);
      return 2;
    }
    lua_pop(L, 1);
    if (step == 0 && useDefault) {
      lua_getfield(L, LUA_GLOBALSINDEX, "gCurrentDefaultStyle");
    } else if (lua_istable(L, 4)) {
      lua_getfield(L, 4, "parent");
    } else {
      lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
      lua_pushinteger(L, 0);
      lua_pushnil(L);
      return 2;
    }
    lua_replace(L, 4);
  }
}

}  // namespace

bool TWindowStyle::_GetTag(const char* key, bool useDefault) {
  if (!mTable || !key) return false;
  lua_State* L = mTable->GetState();
  if (!L) return false;
  const int top = lua_gettop(L);
  mTable->Push();
  lua_pushstring(L, key);
  lua_pushboolean(L, useDefault);
  if (!jxLuaCallProtected(L, TagWalk, 3, 2, "TWindowStyle::_GetTag")) {
    lua_settop(L, top);
    return false;
  }
  const int status = static_cast<int>(lua_tointeger(L, -2));
  if (status == 1) {
    lua_remove(L, -2);
    return true;
  }
  lua_settop(L, top);
  if (status == 2)
    jxWriteDbg(str::getFormatted("TWindowStyle: the style chain looking for \"%s\" loops; the key counts as missing",
                                 str(key)));
  return false;
}

double TWindowStyle::GetNumber(const str& key, double fallback) {
  if (!_GetTag(key.get_utf8(), true)) return fallback;
  lua_State* L = mTable->GetState();
  const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
  lua_pop(L, 1);
  return value;
}

str TWindowStyle::GetString(const str& key, const str& fallback) {
  if (!_GetTag(key.get_utf8(), true)) return fallback;
  lua_State* L = mTable->GetState();
  str value;
  const int type = lua_type(L, -1);
  if (type == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    value = str(s, n);
  } else if (type == LUA_TNUMBER) {
    // Formatted as Lua formats numbers, without converting the slot.
    char buffer[64];
    snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, lua_tonumber(L, -1));
    value = str(buffer);
  }
  lua_pop(L, 1);
  return value;
}

bool TWindowStyle::GetBool(const str& key, bool fallback) {
  if (!_GetTag(key.get_utf8(), true)) return fallback;
  lua_State* L = mTable->GetState();
  bool value = false;
  const int type = lua_type(L, -1);
  if (type == LUA_TBOOLEAN) {
    value = lua_toboolean(L, -1) != 0;
  } else if (type == LUA_TNUMBER) {
    value = lua_tonumber(L, -1) != 0;
  } else if (type == LUA_TSTRING) {
    jxWriteDbg(str::getFormatted("PopBool used on lua string %s", jxLogExcerpt(str(lua_tostring(L, -1)))));
  } else {
    jxWriteDbg(str::getFormatted(
        "PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)", type));
  }
  lua_pop(L, 1);
  return value;
}

TColor TWindowStyle::GetColor(const str& key, const TColor& fallback) {
  if (!_GetTag(key.get_utf8(), true)) return fallback;
  lua_State* L = mTable->GetState();
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return fallback;
  }
  float c[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    lua_rawgeti(L, -1, i + 1);
    if (lua_isnumber(L, -1)) c[i] = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return TColor(c[0], c[1], c[2], c[3]);
}

TLuaTable* TWindowStyle::GetTable(const str& key) {
  if (!_GetTag(key.get_utf8(), true)) return nullptr;
  return new TLuaTable(mTable->GetState());
}

TLuaFunction* TWindowStyle::GetFunction(const str& key) {
  if (!_GetTag(key.get_utf8(), true)) return nullptr;
  return new TLuaFunction(mTable->GetState());
}

}  // namespace CV52
