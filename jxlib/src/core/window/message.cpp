#include "core/window/message.h"

#include <lua5.1/lauxlib.h>

#include <algorithm>

#include "core/classregistry.h"
#include "core/debug.h"
#include "core/lua/script.h"
#include "core/window/window.h"

namespace CV52 {

namespace {

const char kMetatableKey[] = "jxMessageMetatable";
// The same metatable under a key that needs no string hashing.
char sMetatableSlot;
// Message userdata made ahead, in batches, each holding null: handing a
// message to Lua takes one of them, which allocates nothing and so cannot
// raise, where making a userdata needs a protected call per message.
char sPoolSlot;
constexpr int kPoolBatch = 32;

void PushMetatable(lua_State* L) {
  lua_pushlightuserdata(L, &sMetatableSlot);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// The message a full userdata holds when its metatable is the table at
// `metatable` (an absolute or pseudo-index); null otherwise.
TMessage* MessageWithMetatable(lua_State* L, int index, int metatable) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  if (lua_objlen(L, index) != sizeof(TMessage*)) return nullptr;
  if (!lua_getmetatable(L, index)) return nullptr;
  const bool ours = lua_rawequal(L, -1, metatable) != 0;
  lua_pop(L, 1);
  return ours ? *static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

// The same, against the installed metatable. Raises nothing: the registry
// has no metamethods and its key is a light userdata.
TMessage* MessageAt(lua_State* L, int index) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  PushMetatable(L);
  TMessage* message = lua_istable(L, -1) ? MessageWithMetatable(L, index, lua_gettop(L)) : nullptr;
  lua_pop(L, 1);
  return message;
}

// __index and __gc carry the metatable as their upvalue: the per-message
// paths (every read, every collection) need no registry lookup.
int MessageIndex(lua_State* L) {
  TMessage* message = MessageWithMetatable(L, 1, lua_upvalueindex(1));
  if (message && lua_type(L, 2) == LUA_TSTRING) {
    size_t n = 0;
    const char* key = lua_tolstring(L, 2, &n);
    if (n == 4 && std::equal(key, key + 4, "type")) {
      lua_pushnumber(L, message->GetType());
      return 1;
    }
    if (n == 4 && std::equal(key, key + 4, "name")) {
      lua_pushlstring(L, message->GetName().get_utf8(), static_cast<size_t>(message->GetName().bytes()));
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

// Lua code can reach the collector through getmetatable and call it on any
// value: only a message userdata gives up its message, and only once.
int MessageCollect(lua_State* L) {
  TMessage* message = MessageWithMetatable(L, 1, lua_upvalueindex(1));
  if (!message) return 0;
  *static_cast<TMessage**>(lua_touserdata(L, 1)) = nullptr;
  delete message;
  return 0;
}

int InstallMetatable(lua_State* L) {
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, MessageIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, MessageCollect, 1);
  lua_setfield(L, -2, "__gc");
  lua_pushlightuserdata(L, &sMetatableSlot);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_setfield(L, LUA_REGISTRYINDEX, kMetatableKey);
  // Ready userdata of an earlier metatable would not be messages any more.
  lua_pushlightuserdata(L, &sPoolSlot);
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Tops the pool up to a batch of ready userdata (made when missing).
int FillPool(lua_State* L) {
  PushMetatable(L);
  if (!lua_istable(L, -1)) return 0;
  const int metatable = lua_gettop(L);
  lua_pushlightuserdata(L, &sPoolSlot);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, kPoolBatch, 0);
    lua_pushlightuserdata(L, &sPoolSlot);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  for (int i = static_cast<int>(lua_objlen(L, -1)) + 1; i <= kPoolBatch; ++i) {
    *static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*))) = nullptr;
    lua_pushvalue(L, metatable);
    lua_setmetatable(L, -2);
    lua_rawseti(L, -2, i);
  }
  return 0;
}

// Pushes a ready userdata holding `message`; false (nothing pushed) when the
// pool is empty. Allocates nothing: the pool's slots exist, and clearing one
// only writes nil into it.
bool TakeReadyUserdata(lua_State* L, TMessage* message) {
  lua_pushlightuserdata(L, &sPoolSlot);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const int count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
  if (count == 0) {
    lua_pop(L, 1);
    return false;
  }
  lua_rawgeti(L, -1, count);
  lua_pushnil(L);
  lua_rawseti(L, -3, count);
  *static_cast<TMessage**>(lua_touserdata(L, -1)) = message;
  lua_remove(L, -2);
  return true;
}

}  // namespace

TMessage::TMessage(int type, const str& name, TWindow* target) : mType(type), mName(name) { SetTarget(target); }

TMessage::~TMessage() { SetTarget(nullptr); }

int TMessage::ClassId() {
  static const int sId = TClassRegistry::Register("TMessage", jxClassFamily<TMessage>(), &jxDefaultFactory<TMessage>);
  return sId;
}

void TMessage::SetTarget(TWindow* target) {
  if (target == mTarget) return;
  if (mTarget) {
    std::vector<TMessage*>& list = mTarget->mTargetedBy;
    const auto at = std::find(list.begin(), list.end(), this);
    if (at != list.end()) list.erase(at);
  }
  mTarget = target;
  if (mTarget) mTarget->mTargetedBy.push_back(this);
}

TMessage* TLuaMessage::Get() const {
  lua_State* L = GetState();
  if (!L) return nullptr;
  Push();
  TMessage* message = MessageAt(L, -1);
  lua_pop(L, 1);
  return message;
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L) : mLuaMessage(L) {
  if (TMessage* message = mLuaMessage.Get()) {
    SetType(message->GetType());
    SetName(message->GetName());
    SetTarget(message->GetTarget());
  }
}

int TLuaMessageWrapper::ClassId() {
  static const int sId = TClassRegistry::Register("TLuaMessageWrapper", jxClassFamily<TMessage>(), nullptr);
  return sId;
}

bool jxInstallMessageMetatable(lua_State* L) {
  if (!L) return false;
  return jxLuaCallProtected(L, InstallMetatable, 0, 0, "jxInstallMessageMetatable");
}

void jxPushMessage(lua_State* L, TMessage* message) {
  if (!L) {
    delete message;
    return;
  }
  if (!message) {
    lua_pushnil(L);
    return;
  }
  if (TLuaMessageWrapper* wrapper = TMessage::GetCast<TLuaMessageWrapper>(message)) {
    // The handle pushes onto the state it keeps (the main thread); the
    // caller may be a coroutine of it. A value of another Lua universe
    // cannot be moved over: nil instead, and that universe keeps its message.
    TLuaMessage& value = wrapper->GetLuaMessage();
    lua_State* from = value.GetState();
    if (from && lua_topointer(from, LUA_REGISTRYINDEX) == lua_topointer(L, LUA_REGISTRYINDEX)) {
      value.Push();
      if (from != L) lua_xmove(from, L, 1);
    } else {
      jxWriteDbg(str::getFormatted("jxPushMessage: message[%p] type %d \"%s\" belongs to another Lua state; nil given",
                                   static_cast<const void*>(wrapper), wrapper->GetType(), wrapper->GetName()));
      lua_pushnil(L);
    }
    delete wrapper;
    return;
  }
  if (lua_checkstack(L, 4)) {
    if (TakeReadyUserdata(L, message)) return;
    if (jxLuaCallProtected(L, FillPool, 0, 0, "jxPushMessage") && TakeReadyUserdata(L, message)) return;
  }
  jxWriteDbg(str::getFormatted("jxPushMessage: message[%p] type %d \"%s\" could not be given to Lua; dropped",
                               static_cast<const void*>(message), message->GetType(), message->GetName()));
  delete message;
  lua_pushnil(L);
}

TMessage* jxToMessage(lua_State* L, int index) {
  if (!L || lua_isnoneornil(L, index)) return nullptr;
  return MessageAt(L, index);
}

}  // namespace CV52
