// Window messages: a type number, a name and an optional target window.
// Native code posts them to the window manager's queue or sends them up a
// window's parent chain; what no window takes reaches the window script and
// so Lua. A message made in Lua travels through native code inside a
// TLuaMessageWrapper, so that Lua gets the very same value back.
//
// A message's target is weak: when the window is destroyed, every message
// that names it loses its target, wherever the message is (queued, held by
// Lua, in transit), and then goes to the focus or top modal window.
//
// In Lua a message is a full userdata holding the TMessage*. Lua owns every
// message it is given: a per-state ledger deletes the message once the
// collector finds its value unreachable (swept once per collection cycle,
// and for what is left when the state closes), so message values need no
// finaliser each. getmetatable shows the table stored in the registry under
// "jxMessageMetatable": __index gives "type" and "name", and its __gc, when
// a script calls it, deletes the message at once (and only once).
//
// Main thread only. Configuration read: none.
#pragma once

#include <lua5.1/lua.h>

#include <cstddef>
#include <cstdint>

#include "core/classidentity.h"
#include "core/classregistry.h"
#include "core/lua/lua_table.h"
#include "base/str.h"

namespace CV52 {

class TWindow;

class TMessage {
 public:
  enum EType : int32_t {
    kGeneric = 0,
    kCloseWindow = 1,
    kDefaultAction = 2,
    kButtonPress = 3,
    kPressAnyKey = 4,
    kQuitNow = 5,
    kModalClosed = 6,
    kTextEditChanged = 7,
    kCommandOnly = 8,
    kSliderValChanged = 9,
    kSliderMouseUp = 10,
    kSliderPageUp = 11,
    kSliderPageDown = 12,
    kLowMemoryWarning = 13,
    kUserMessageBase = 1000,
  };

  TMessage() = default;
  TMessage(int type, const str& name, TWindow* target);
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;

  // A message is made and deleted for every event that reaches a window:
  // the storage of deleted plain messages is kept, per thread and up to a
  // cap, for the next one. Other sizes (subclasses with members of their
  // own) go to the heap as usual.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;

  // Class identity: ids from the shared class registry (core/classidentity.h).
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char* name) {
    if constexpr (kMadeByNumber)
      return TClassRegistry::Register(name, jxClassFamily<TMessage>(), &jxDefaultFactory<T>);
    else
      return TClassRegistry::Register(name, jxClassFamily<TMessage>(), nullptr);
  }
  JX_ROOT_CLASS_IDENTITY(TMessage, true)
  virtual ~TMessage();

  template <class T>
  static T* GetCast(TMessage* message) {
    return message && message->IsKindOf(T::ClassId()) ? static_cast<T*>(message) : nullptr;
  }

  int32_t GetType() const { return mType; }
  void SetType(int32_t type) { mType = type; }
  const str& GetName() const { return mName; }
  void SetName(const str& name) { mName = name; }
  TWindow* GetTarget() const { return mTarget; }
  void SetTarget(TWindow* target);

 private:
  friend class TWindow;
  int32_t mType = kGeneric;
  str mName;
  TWindow* mTarget = nullptr;
};

// A handle on a Lua message value.
class TLuaMessage : public TLuaObjectWrapper {
 public:
  explicit TLuaMessage(lua_State* L) : TLuaObjectWrapper(L) {}
  // The message the value holds; null for anything else.
  TMessage* Get() const;
};

class TLuaMessageWrapper : public TMessage {
 public:
  // Takes the message value on top of L (popped) and copies its type, name
  // and target.
  explicit TLuaMessageWrapper(lua_State* L);
  JX_UNMADE_CLASS_IDENTITY(TLuaMessageWrapper, TMessage)
  TLuaMessage& GetLuaMessage() { return mLuaMessage; }
  // The Lua message it carries (null when the value was no message).
  TMessage* Unwrap() const { return mLuaMessage.Get(); }

 private:
  TLuaMessage mLuaMessage;
};

// Installs the message metatable in L's registry (the window script calls
// it). False, with one line, when it could not be made.
bool jxInstallMessageMetatable(lua_State* L);
// Pushes the message for Lua, which owns it from then on: a wrapper pushes
// the value it was made from and is deleted (L may be any thread of the
// value's state; a value of another Lua state gives nil and one line); any
// other message gets a new userdata. A null message pushes nil. Needs the
// metatable installed; without it the message is deleted, nil pushed and one
// line logged.
void jxPushMessage(lua_State* L, TMessage* message);
// The message held by the value at `index`: null for nil and, without
// raising, for any value that is not a message userdata.
TMessage* jxToMessage(lua_State* L, int index);

}  // namespace CV52
