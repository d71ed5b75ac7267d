// JSON for Lua values: the writer behind TLuaTable::JsonStringify and the
// reader behind TLuaTable::JsonParse (and the window script's globals of the
// same names).
//
// Writer: booleans; numbers in Lua's "%.14g" (a number that is not finite is
// null, so the output is always JSON); a string in JSON number syntax as its
// own text, any other string quoted; a table whose element 1 is set as an
// array of elements 1, 2, ... up to the first nil; any other table as an
// object; anything else null. A table met again inside itself, or nesting
// deeper than kJsonMaxDepth, is written as null with one log line.
//
// Reader: one value, text after it ignored; empty text reads as an empty
// table; "null" reads as false so that a member keeps its key; a \u surrogate
// pair is one code point and a lone surrogate U+FFFD. Malformed text, or
// nesting deeper than kJsonMaxDepth, reads as nil with one log line naming
// the byte offset.
//
// Numbers are written and read in the C locale whatever the process's is.
//
// Configuration read: none.
#pragma once

#include <lua5.1/lua.h>

#include <cstddef>

#include "base/str.h"

namespace CV52 {

constexpr int kJsonMaxDepth = 200;

// The JSON text of the value at `index`.
str jxJsonStringify(lua_State* L, int index);

// Pushes the value read from `length` bytes of `text`, which must be followed
// by a NUL byte; nil when it is malformed. True when it was well formed.
bool jxJsonParse(lua_State* L, const char* text, size_t length);

}  // namespace CV52
