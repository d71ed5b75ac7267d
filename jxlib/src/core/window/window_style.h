// A read-only view of a window's Lua style table with typed getters that
// fall back on the current default style (the global
// gCurrentDefaultStyle) and its "parent" chain, so that a screen script
// sets common values once and each window overrides only what differs.
//
// Reads run protected on the table's Lua state: a raising metamethod gives
// the getter's default and one line. A "parent" chain that loops is cut
// after a fixed number of steps (one line); the key then counts as missing.
//
// Main thread only. Configuration read: none.
#pragma once

#include <lua5.1/lua.h>

#include "core/color.h"
#include "core/lua/lua_table.h"
#include "core/str.h"

namespace CV52 {

class TWindowStyle {
 public:
  // The steps the lookup takes before it gives up on a looping chain.
  static const int kMaxSteps = 64;

  explicit TWindowStyle(TLuaTable* table) : mTable(table) {}
  virtual ~TWindowStyle() = default;

  TLuaTable* GetStyleTable() const { return mTable; }
  double GetNumber(const str& key, double fallback);
  str GetString(const str& key, const str& fallback);
  // As TScript::PopBool: a string or another type reads false with a line.
  bool GetBool(const str& key, bool fallback);
  // Elements 1 to 4 as red, green, blue, alpha; a missing element reads 0,
  // so a value found that is not a table reads 0 in every channel. Only a
  // key missing everywhere gives the default.
  TColor GetColor(const str& key, const TColor& fallback);
  // New handles owned by the caller; null when the key is missing.
  TLuaTable* GetTable(const str& key);
  TLuaFunction* GetFunction(const str& key);
  // Leaves the value found on top of the table's state and answers true, or
  // answers false with the stack unchanged.
  bool _GetTag(const char* key, bool useDefault);

 private:
  TLuaTable* mTable;
};

}  // namespace CV52
