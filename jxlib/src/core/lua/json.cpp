// The JSON writer and reader over the Lua stack.
#include "core/lua/json.h"

#include <lua5.1/lauxlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/clocale.h"
#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"

namespace CV52 {

namespace {

// --- Writer --------------------------------------------------------------------

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, the whole text.
bool IsJsonNumber(const char* s, size_t n) {
  // Each part moves i forward and the end test decides, so leftover text makes the whole a
  // non-number: "1.5" passes, "1.5 " and "+1" do not.
  size_t i = 0;
  auto digit = [&](size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  if (i < n && s[i] == '-') ++i;
  if (!digit(i)) return false;
  // A leading zero ends the integer part. For "007" i stops at 1, the end test compares 1 with 3,
  // and the writer quotes the text, so the zeros survive.
  if (s[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && s[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

// State of one JsonStringify call. The path holds only the tables still open, so a table that two
// members share is written twice in full and only a real cycle becomes null. The reported flag
// limits the log to one line per call.
struct SWriter {
  lua_State* L;
  std::string out;
  std::vector<const void*> path;  // the tables being written, outermost first
  bool reported = false;
};

void AppendNumber(std::string& out, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14g", value);  // under a C-locale scope
  out += buffer;
}

void AppendString(std::string& out, const char* s, size_t n) {
  out += '"';
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative, pass the
    // test for control characters below and be escaped. Bytes from 0x80 up are copied as they are.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      default:
        if (c < 32) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Appends one value and leaves the Lua stack at the height it found; the loops below rely on that
// when they pop an element or go on to the next key.
void WriteValue(SWriter& w, int index, int depth) {
  lua_State* L = w.L;
  // A relative index would name another slot as soon as something is pushed. With 5 values on the
  // stack, -1 becomes 5 and stays right during the recursion.
  if (index < 0) index = lua_gettop(L) + index + 1;
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: w.out += lua_toboolean(L, index) ? "true" : "false"; return;
    case LUA_TNUMBER: {
      const double value = lua_tonumber(L, index);
      if (std::isfinite(value))
        AppendNumber(w.out, value);
      else
        w.out += "null";
      return;
    }
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      if (IsJsonNumber(s, n))
        w.out.append(s, n);
      else
        AppendString(w.out, s, n);
      return;
    }
    case LUA_TTABLE: break;
    default: w.out += "null"; return;
  }
  const void* table = lua_topointer(L, index);
  bool cycle = false;
  for (const void* p : w.path) cycle = cycle || p == table;
  // The depth starts at 0, so 200 nested tables are written and the 201st becomes null. The stack
  // is grown here because every open level keeps its element, and in an object its key too, on the
  // stack while the children are written.
  if (cycle || depth >= kJsonMaxDepth || !lua_checkstack(L, 3)) {
    if (!w.reported) {
      jxWriteDbg(cycle ? str("JsonStringify: a table that contains itself is written as null")
                       : str::getFormatted("JsonStringify: nesting deeper than %d levels is written as null",
                                           kJsonMaxDepth));
      w.reported = true;
    }
    w.out += "null";
    return;
  }
  // Pushed before the children are written so that they can recognise this table, and popped at
  // the end of the function. A return added in between would leave a stale entry, and a later
  // sibling holding the same table would be taken for a cycle.
  w.path.push_back(table);
  // Raw access runs no metamethods. Element 1 alone decides: an empty table comes out as an
  // object, and a table with both element 1 and named members loses the named ones.
  lua_rawgeti(L, index, 1);
  const bool array = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (array) {
    w.out += "[ ";
    for (int i = 1;; ++i) {
      lua_rawgeti(L, index, i);
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      if (i > 1) w.out += ", ";
      WriteValue(w, -1, depth + 1);
      lua_pop(L, 1);
    }
    w.out += " ]";
  } else {
    w.out += "{ ";
    bool first = true;
    lua_pushnil(L);
    // lua_next takes the key on top and pushes the next key with its value. Only the value is
    // popped at the end of the loop, since the key has to stay for the following step. The order
    // of members is whatever lua_next gives.
    while (lua_next(L, index) != 0) {
      if (!first) w.out += ", ";
      first = false;
      // The key is never converted in place: that would upset `next`.
      if (lua_type(L, -2) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -2, &n);
        AppendString(w.out, s, n);
      } else if (lua_type(L, -2) == LUA_TNUMBER) {
        std::string text;
        // lua_tonumber reads the key without changing it, and the text is built apart from the
        // stack, so key 2 is written as "2" while the traversal still sees a number.
        AppendNumber(text, lua_tonumber(L, -2));
        AppendString(w.out, text.data(), text.size());
      } else {
        w.out += "\"\"";
      }
      w.out += ':';
      WriteValue(w, -1, depth + 1);
      lua_pop(L, 1);
    }
    w.out += " }";
  }
  w.path.pop_back();
}

// --- Reader ---------------------------------------------------------------------
// Runs inside a protected call and keeps no C++ object with a destructor:
// a Lua allocation failure raises with longjmp.

struct SReader {
  const char* begin;
  const char* p;
  const char* end;
  const char* error;  // null while well formed
  const char* errorAt;
};

// Keeps the first error and its position. It returns false so that a reader function can report
// and leave in one statement.
bool Fail(SReader* r, const char* what) {
  if (!r->error) {
    r->error = what;
    r->errorAt = r->p;
  }
  return false;
}

void SkipSpace(SReader* r) {
  while (r->p < r->end && (*r->p == ' ' || *r->p == '\t' || *r->p == '\n' || *r->p == '\v' || *r->p == '\f' ||
                           *r->p == '\r'))
    ++r->p;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p; -1 when they are not.
long ReadHex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Appends the code point as UTF-8. U+20AC takes the three byte branch and gives E2 82 AC. The
// largest value a surrogate pair can make is 0x10FFFF, so four bytes are enough.
void AddCodePoint(luaL_Buffer* b, unsigned long cp) {
  if (cp < 0x80) {
    luaL_addchar(b, static_cast<char>(cp));
  } else if (cp < 0x800) {
    luaL_addchar(b, static_cast<char>(0xC0 | (cp >> 6)));
    luaL_addchar(b, static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    luaL_addchar(b, static_cast<char>(0xE0 | (cp >> 12)));
    luaL_addchar(b, static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    luaL_addchar(b, static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    luaL_addchar(b, static_cast<char>(0xF0 | (cp >> 18)));
    luaL_addchar(b, static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    luaL_addchar(b, static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    luaL_addchar(b, static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// At the opening quote; pushes the string.
bool ReadString(lua_State* L, SReader* r) {
  ++r->p;
  // A luaL_Buffer may keep pieces on the Lua stack, so nothing else is pushed until
  // luaL_pushresult. The error exits finish the buffer as well, and Parse then discards what they
  // pushed.
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (;;) {
    if (r->p >= r->end) {
      luaL_pushresult(&b);
      return Fail(r, "unterminated string");
    }
    const char c = *r->p;
    if (c == '"') {
      ++r->p;
      break;
    }
    if (c != '\\') {
      luaL_addchar(&b, c);
      ++r->p;
      continue;
    }
    // The byte after the backslash must lie before the end, as it is read next.
    if (r->end - r->p < 2) {
      luaL_pushresult(&b);
      return Fail(r, "unterminated string");
    }
    const char e = r->p[1];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = 8; break;
      case 'f': plain = 12; break;
      case 'n': plain = 10; break;
      case 'r': plain = 13; break;
      case 't': plain = 9; break;
      case 'u': break;
      default: luaL_pushresult(&b); return Fail(r, "invalid escape");
    }
    if (e != 'u') {
      luaL_addchar(&b, plain);
      r->p += 2;
      continue;
    }
    const long unit = ReadHex4(r->p + 2, r->end);
    if (unit < 0) {
      luaL_pushresult(&b);
      return Fail(r, "invalid \\u escape");
    }
    r->p += 6;
    unsigned long cp = static_cast<unsigned long>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // The low half counts only as a complete escape directly after the high one. D83D and DE00
      // give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const long low = (r->end - r->p >= 6 && r->p[0] == '\\' && r->p[1] == 'u') ? ReadHex4(r->p + 2, r->end) : -1;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) + (static_cast<unsigned long>(low) - 0xDC00);
        r->p += 6;
      } else {
        cp = 0xFFFD;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AddCodePoint(&b, cp);
  }
  luaL_pushresult(&b);
  return true;
}

// Moves the position only on a match, so the caller can try one word after another from the same
// place.
bool Matches(SReader* r, const char* word) {
  const size_t n = std::strlen(word);
  if (static_cast<size_t>(r->end - r->p) < n || std::memcmp(r->p, word, n) != 0) return false;
  r->p += n;
  return true;
}

bool ReadValue(lua_State* L, SReader* r, int depth);

bool ReadArray(lua_State* L, SReader* r, int depth) {
  ++r->p;
  lua_newtable(L);
  SkipSpace(r);
  if (r->p < r->end && *r->p == ']') {
    ++r->p;
    return true;
  }
  for (int i = 1;; ++i) {
    SkipSpace(r);
    // A comma must be followed by a value: in "[1,]" this call meets the bracket and fails.
    if (!ReadValue(L, r, depth)) return false;
    lua_rawseti(L, -2, i);
    SkipSpace(r);
    if (r->p < r->end && *r->p == ',') {
      ++r->p;
      continue;
    }
    if (r->p < r->end && *r->p == ']') {
      ++r->p;
      return true;
    }
    return Fail(r, "',' or ']' expected");
  }
}

bool ReadObject(lua_State* L, SReader* r, int depth) {
  ++r->p;
  lua_newtable(L);
  SkipSpace(r);
  if (r->p < r->end && *r->p == '}') {
    ++r->p;
    return true;
  }
  for (;;) {
    SkipSpace(r);
    if (r->p >= r->end || *r->p != '"') return Fail(r, "a member name expected");
    if (!ReadString(L, r)) return false;
    SkipSpace(r);
    if (r->p >= r->end || *r->p != ':') return Fail(r, "':' expected");
    ++r->p;
    SkipSpace(r);
    if (!ReadValue(L, r, depth)) return false;
    // The stack holds table, name, value; rawset pops the last two and leaves the table for the
    // next member. When a name occurs twice, the later value replaces the earlier one.
    lua_rawset(L, -3);
    SkipSpace(r);
    if (r->p < r->end && *r->p == ',') {
      ++r->p;
      continue;
    }
    if (r->p < r->end && *r->p == '}') {
      ++r->p;
      return true;
    }
    return Fail(r, "',' or '}' expected");
  }
}

// On success exactly one value has been pushed, which the array and object readers then store. On
// failure partial tables and names may remain, and Parse clears them.
bool ReadValue(lua_State* L, SReader* r, int depth) {
  if (r->p >= r->end) return Fail(r, "a value expected");
  if (!lua_checkstack(L, 4)) return Fail(r, "out of stack");
  const char c = *r->p;
  if (c == '"') return ReadString(L, r);
  if (c == '-' || (c >= '0' && c <= '9')) {
    char* stop = nullptr;
    // strtod_l is not told where the text ends; the NUL byte required after it is what stops the
    // scan. It also takes forms the JSON grammar does not have, such as "01", read as 1.
    const double value = strtod_l(r->p, &stop, jxCLocale());
    if (stop == r->p || stop > r->end) return Fail(r, "invalid number");
    r->p = stop;
    lua_pushnumber(L, value);
    return true;
  }
  if (c == '[' || c == '{') {
    if (depth >= kJsonMaxDepth) return Fail(r, "nesting too deep");
    return c == '[' ? ReadArray(L, r, depth + 1) : ReadObject(L, r, depth + 1);
  }
  if (Matches(r, "true")) {
    lua_pushboolean(L, 1);
    return true;
  }
  if (Matches(r, "false") || Matches(r, "null")) {
    lua_pushboolean(L, 0);
    return true;
  }
  return Fail(r, "unexpected character");
}

// Argument: the reader. Result: the value, or nil when malformed.
int Parse(lua_State* L) {
  SReader* r = static_cast<SReader*>(lua_touserdata(L, 1));
  // The light userdata is only a pointer to the reader in jxJsonParse's frame, so it can leave the
  // stack while r is still used.
  lua_settop(L, 0);
  SkipSpace(r);
  if (r->p >= r->end) {
    lua_newtable(L);
    return 1;
  }
  // Malformed text is an ordinary return with nil, not a Lua error; jxJsonParse learns of it from
  // the reader's error field.
  if (!ReadValue(L, r, 0)) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
  }
  return 1;
}

}  // namespace

str jxJsonStringify(lua_State* L, int index) {
  if (!L) return str("null");
  if (index < 0) index = lua_gettop(L) + index + 1;
  try {
    // Must be in place before any number is formatted: under a locale with a decimal comma, 1.5
    // would be written as "1,5".
    TCLocaleScope cLocale;
    SWriter w;
    w.L = L;
    const int height = lua_gettop(L);
    WriteValue(w, index, 0);
    lua_settop(L, height);
    return str(w.out.data(), w.out.size());
  } catch (const std::exception& e) {
    jxWriteDbg(str::getFormatted("JsonStringify failed: %s", e.what()));
    return str("null");
  }
}

bool jxJsonParse(lua_State* L, const char* text, size_t length) {
  SReader r{text, text, text + length, nullptr, nullptr};
  lua_pushlightuserdata(L, &r);
  if (!jxLuaCallProtected(L, Parse, 1, 1, "JsonParse")) {
    lua_pushnil(L);
    return false;
  }
  // Parse has already left the nil here, so only the log line remains. For "[1 2]" it names byte
  // 3, where a comma or bracket was expected.
  if (r.error) {
    jxWriteDbg(str::getFormatted("JsonParse: %s at byte %d", r.error, static_cast<int>(r.errorAt - r.begin)));
    return false;
  }
  return true;
}

str TLuaTable::JsonStringify() {
  if (!mState) return str("null");
  Push();
  const str text = jxJsonStringify(mState, -1);
  lua_pop(mState, 1);
  return text;
}

TLuaTable* TLuaTable::JsonParse(lua_State* L, const str& text) {
  if (!L) return nullptr;
  // The result is not checked: malformed text leaves nil on the stack and an object is still
  // returned, so a non-null pointer does not show that the text was well formed.
  jxJsonParse(L, text.get_utf8(), static_cast<size_t>(text.bytes()));
  return new TLuaTable(L);
}

}  // namespace CV52
