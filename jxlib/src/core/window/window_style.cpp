#include "core/window/window_style.h"

#include <cmath>
#include <cstdio>

#include "base/debug.h"
#include "core/lua/script.h"
#include "core/outside_number.h"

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

const char* RangeModeText(TWindowStyle::ERangeMode mode) { return mode == TWindowStyle::kRefuse ? "refused" : "clamped"; }

// The style's value of `key` as GetNumber reads it; false when missing.
// `what` receives the Lua type of a value that is no number (nullptr when it
// is one).
bool ReadStyleNumber(TWindowStyle& style, const str& key, double* value, const char** notANumber) {
  if (!style._GetTag(key.get_utf8(), true)) return false;
  lua_State* L = style.GetStyleTable()->GetState();
  *notANumber = nullptr;
  if (lua_isnumber(L, -1)) {
    *value = lua_tonumber(L, -1);
  } else {
    *value = 0;
    *notANumber = lua_typename(L, lua_type(L, -1));
  }
  lua_pop(L, 1);
  return true;
}

// The key, and the window or sprite when the style names it, for a line.
str Subject(TWindowStyle& style, const str& key) {
  str name = style.GetString(str("name"), str());
  // A name is content: a long one is cut, so the line stays a line.
  if (name.length_u() > 64) name = name.substr(0, 64) + "...";
  if (name.empty()) return str::getFormatted("Style \"%s\"", key);
  return str::getFormatted("Style \"%s\" of \"%s\"", key, name);
}

}  // namespace

int32_t TWindowStyle::CheckInt(double v, const char* what, int32_t fallback, int32_t lo, int32_t hi, ERangeMode mode) {
  if (!(v == v)) {
    jxWriteDbg(str::getFormatted("%s is NaN: %d used", str(what), fallback));
    return fallback;
  }
  // Truncated first: 2.5 is 2 wherever 2 is in range.
  const double t = std::trunc(v);
  if (t < static_cast<double>(lo) || t > static_cast<double>(hi)) {
    const int32_t taken = mode == kRefuse ? fallback : ClampToInt(v, lo, hi, fallback);
    jxWriteDbg(str::getFormatted("%s = %g is outside %d..%d (%s): %d used", str(what), v, lo, hi,
                                 str(RangeModeText(mode)), taken));
    return taken;
  }
  return ClampToInt(v, lo, hi, fallback);
}

double TWindowStyle::CheckNumber(double v, const char* what, double fallback, double lo, double hi, ERangeMode mode) {
  if (!(v == v)) {
    jxWriteDbg(str::getFormatted("%s is NaN: %g used", str(what), fallback));
    return fallback;
  }
  if (v < lo || v > hi) {
    const double taken = mode == kRefuse ? fallback : ClampNumber(v, lo, hi, fallback);
    jxWriteDbg(str::getFormatted("%s = %g is outside %g..%g (%s): %g used", str(what), v, lo, hi,
                                 str(RangeModeText(mode)), taken));
    return taken;
  }
  return v;
}

int32_t TWindowStyle::GetInt(const str& key, int32_t fallback, int32_t lo, int32_t hi, ERangeMode mode) {
  double v = 0;
  const char* notANumber = nullptr;
  if (!ReadStyleNumber(*this, key, &v, &notANumber)) return fallback;
  const str what = Subject(*this, key);
  if (notANumber) {
    const int32_t taken = (lo <= 0 && 0 <= hi) ? 0 : (mode == kRefuse ? fallback : ClampToInt(0, lo, hi));
    jxWriteDbg(str::getFormatted("%s is a %s, not a number: read as 0, %d used", what, str(notANumber),
                                 taken));
    return taken;
  }
  return CheckInt(v, what.get_utf8(), fallback, lo, hi, mode);
}

double TWindowStyle::GetNumberIn(const str& key, double fallback, double lo, double hi, ERangeMode mode) {
  double v = 0;
  const char* notANumber = nullptr;
  if (!ReadStyleNumber(*this, key, &v, &notANumber)) return fallback;
  const str what = Subject(*this, key);
  if (notANumber) {
    const double taken = (lo <= 0 && 0 <= hi) ? 0.0 : (mode == kRefuse ? fallback : (0 < lo ? lo : hi));
    jxWriteDbg(str::getFormatted("%s is a %s, not a number: read as 0, %g used", what, str(notANumber),
                                 taken));
    return taken;
  }
  return CheckNumber(v, what.get_utf8(), fallback, lo, hi, mode);
}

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
  // A colour found is read element by element and a missing element reads
  // 0; a value that is no table has no elements (and is never indexed, so
  // a number or a boolean raises nothing): each channel reads 0.
  double c[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && lua_istable(L, -1); ++i) {
    lua_rawgeti(L, -1, i + 1);
    if (lua_isnumber(L, -1)) c[i] = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  // A channel is a share of full intensity; NaN reads 0, as a missing one.
  for (int i = 0; i < 4; ++i) {
    if (c[i] >= 0.0 && c[i] <= 1.0) continue;
    const str what = Subject(*this, key) + str::getFormatted(" channel %d", i + 1);
    c[i] = CheckNumber(c[i], what.get_utf8(), 0.0, 0.0, 1.0);
  }
  return TColor(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                static_cast<float>(c[3]));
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
