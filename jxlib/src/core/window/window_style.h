// A read-only view of a window's Lua style table with typed getters that
// fall back on the current default style (the global
// gCurrentDefaultStyle) and its "parent" chain, so that a screen script
// sets common values once and each window overrides only what differs.
//
// Reads run protected on the table's Lua state: a raising metamethod gives
// the getter's default and one line. A "parent" chain that loops is cut
// after a fixed number of steps (one line); the key then counts as missing.
//
// Style numbers are outside data: a number that becomes an integer (a count,
// an enum, a flag set) or a scale that decides a window's size, and so its
// hit area, is read through GetInt or GetNumberIn, which hold it to the range
// its key can mean and write one line naming the key when they had to.
//
// Main thread only. Configuration read: none.
#pragma once

#include <lua5.1/lua.h>

#include <cstdint>

#include "base/color.h"
#include "core/lua/lua_table.h"
#include "base/str.h"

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
  // key missing everywhere gives the default. A channel is held within 0..1
  // as GetNumberIn holds a number (NaN reads 0), with one line.
  TColor GetColor(const str& key, const TColor& fallback);
  // New handles owned by the caller; null when the key is missing.
  TLuaTable* GetTable(const str& key);
  TLuaFunction* GetFunction(const str& key);
  // Leaves the value found on top of the table's state and answers true, or
  // answers false with the stack unchanged.
  bool _GetTag(const char* key, bool useDefault);

  // What becomes of a number outside the range of its key.
  enum ERangeMode {
    kClamp,   // the nearer bound (sizes, counts, offsets)
    kRefuse,  // the fallback (enums and flag sets: a neighbour means nothing)
  };
  // A number that becomes an integer: truncated toward zero, within [lo, hi]
  // (lo <= fallback <= hi). Missing: the fallback, silently. Out of range:
  // clamped or refused as `mode` says, with one line. NaN is never a value:
  // the fallback, with one line. A value that is no number reads 0, as
  // GetNumber reads it, with one line; then the range applies.
  int32_t GetInt(const str& key, int32_t fallback, int32_t lo, int32_t hi, ERangeMode mode = kClamp);
  // The same for a number that stays fractional (a scale, an angle): held
  // within [lo, hi], never NaN.
  double GetNumberIn(const str& key, double fallback, double lo, double hi, ERangeMode mode = kClamp);

  // The range check itself, for a number that reached a widget some other
  // way (an entry of a style's nested table, a script's argument); `what`
  // names it in the line.
  static int32_t CheckInt(double v, const char* what, int32_t fallback, int32_t lo, int32_t hi,
                          ERangeMode mode = kClamp);
  static double CheckNumber(double v, const char* what, double fallback, double lo, double hi,
                            ERangeMode mode = kClamp);

  // The largest scale a style may give a picture. Content draws pictures
  // near their own size (a few tenths to a few times); 64 still stretches a
  // swatch across a screen, while 1e9 would make one picture, or a button
  // sized by its pictures, cover every point (and overflow its size).
  static constexpr double kMaxScale = 64.0;

 private:
  TLuaTable* mTable;
};

}  // namespace CV52
