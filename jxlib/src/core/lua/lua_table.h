// Handles through which native code holds and reads Lua values.
// TLuaObjectWrapper keeps one value alive in the Lua registry under a key that
// is the wrapper's own address (so a wrapper is never copied bytewise: its
// copy makes a registry entry of its own). TLuaTable reads fields with typed
// getters and defaults and converts to and from JSON (json.cpp); TLuaFunction
// calls a Lua function through the script host.
//
// Reads that may run a metamethod (__index) run protected: a raising
// metamethod or a lack of memory gives the getter's default and one log line,
// and the stack is left as it was. A handle keeps the state's main thread, so
// it stays usable when the coroutine it was made on has ended.
//
// Main thread only. Configuration read: none.
#pragma once

#include <lua5.1/lua.h>

#include "base/color.h"
#include "base/str.h"

namespace CV52 {

class TLuaFunction;

class TLuaObjectWrapper {
 public:
  // Takes the value on top of L's stack (and pops it).
  explicit TLuaObjectWrapper(lua_State* L);
  TLuaObjectWrapper(const TLuaObjectWrapper& other);
  TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
  virtual ~TLuaObjectWrapper();

  lua_State* GetState() const { return mState; }
  // Pushes the value onto the handle's state.
  void Push() const;
  // Lua's string conversion; empty for a value without one.
  str AsString() const;
  // Lua's number conversion; 0 for a value without one.
  double AsNumber() const;

 protected:
  lua_State* mState;
};

class TLuaTable : public TLuaObjectWrapper {
 public:
  explicit TLuaTable(lua_State* L) : TLuaObjectWrapper(L) {}
  TLuaTable(const TLuaTable& other) : TLuaObjectWrapper(other) {}

  // Pushes the value under the key (an ordinary read: metatables apply) and
  // answers true; nil is popped and answers false, as does a failed read.
  bool PushValue(const char* key);
  bool PushValue(double index);

  // nil gives the default; otherwise Lua's string conversion ("" for a value
  // without one).
  str GetString(const char* key, const str& fallback);
  str GetString(double index, const str& fallback);
  // nil gives the default; otherwise Lua's number conversion (0 for a value
  // that is no number).
  double GetNumber(const char* key, double fallback);
  double GetNumber(double index, double fallback);
  // nil gives the default; otherwise Lua truth.
  bool GetBoolean(const char* key, bool fallback);
  // New handles owned by the caller, or null when the value is not a table
  // (a function).
  TLuaTable* GetTable(const char* key);
  TLuaTable* GetTable(double index);
  TLuaFunction* GetFunction(const char* key);
  // Element `index` read as {red, green, blue, alpha}; a missing component
  // keeps the default's; a non-table gives the default.
  TColor GetColor(double index, const TColor& fallback);
  // One step of `next`: `*key` is the previous key's handle (null to start),
  // which is deleted. Answers a new handle on the next value and puts one on
  // its key in `*key`; at the end both are null.
  TLuaObjectWrapper* GetNext(TLuaObjectWrapper** key);
  // The length operator without metamethods.
  int GetSize();

  // The JSON text of the value (json.cpp).
  str JsonStringify();
  // A new handle on the value read from JSON text (json.cpp): nil, with one
  // log line naming the byte offset, when the text is malformed.
  static TLuaTable* JsonParse(lua_State* L, const str& text);

  // Hands the handle to the root script of its state, which deletes it at the
  // next script run; deleted at once when the state has no script.
  static void DeferDelete(TLuaTable* table);

 private:
  enum EKind { kAsIs, kAsString };
  // Pushes the value under the key or index (metatables apply), protected.
  bool PushField(const char* key, double index, EKind kind);
};

class TLuaFunction : public TLuaObjectWrapper {
 public:
  explicit TLuaFunction(lua_State* L) : TLuaObjectWrapper(L) {}
  TLuaFunction(const TLuaFunction& other) : TLuaObjectWrapper(other) {}

  bool IsFunction() const;
  // Runs the function without arguments through the state's root script
  // (protected, coroutine start, injection while suspended); without a
  // script, protected with one result. The results stay on the stack of the
  // script's current state (or of the handle's).
  void Call(int nresults);
};

// The string at `key` of the table at stack index `table`, read raw so no
// metamethod of a script's table runs; empty when the field is missing or
// not a string (a number is not converted). The stack is left as it was.
str jxLuaRawString(lua_State* L, int table, const char* key);

}  // namespace CV52
