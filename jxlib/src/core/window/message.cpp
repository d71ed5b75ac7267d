#include "core/window/message.h"

#include <lua5.1/lauxlib.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/classregistry.h"
#include "base/debug.h"
#include "core/lua/script.h"
#include "core/window/window.h"

namespace CV52 {

namespace {

const char kMetatableKey[] = "jxMessageMetatable";
// Registry keys (their addresses). Messages carry the inner metatable; the
// registry's "jxMessageMetatable" is the one getmetatable shows (its
// __metatable), with the same __index and a __gc that scripts may call.
char sMetatableSlot;
// Message userdata made ahead, in batches, each holding null: handing a
// message to Lua takes one of them, which allocates nothing and so cannot
// raise, where making a userdata needs a protected call per message. They
// wait on the stack of a thread of their own (this slot anchors it), so that
// taking one is a single move between stacks.
char sPoolSlot;
// The ledger (a userdata) and the weak table through which it learns which
// message values the collector found unreachable.
char sLedgerSlot;
char sWeakSlot;
// A new thread has room for 38 values without growing its stack, and the
// collector never shrinks a stack that small: moving a batch onto the pool's
// stack never allocates.
constexpr int kPoolBatch = 32;

// Lua owns every message it is given; the ledger deletes them for it. A
// message value has no finaliser of its own (one per message would be
// called, and its value kept for a second cycle, for every message): each
// value has a slot, the weak table holds the value at that index, and once
// per collection cycle a sentinel's finaliser deletes the messages whose
// values the cycle cleared from the weak table. Only the slots of values
// that were handed out are looked at (ready values are reachable), and a
// cycle after which none is out looks at nothing. When the state closes,
// the ledger's own finaliser deletes every message left.
struct TMessageLedger {
  // By slot: the message its value holds (null while the value is ready, or
  // after a script called __gc). Index + 1 is the weak table's index.
  std::vector<TMessage*> slots;
  // Slots no value uses. Its capacity covers every slot, so a sweep never
  // allocates.
  std::vector<uint32_t> free;
  // Slots of the values handed out, each once. Its capacity covers every
  // slot, so handing a value out never allocates.
  std::vector<uint32_t> held;
  // By slot: the last sweep that found its value in the weak table.
  std::vector<uint32_t> seen;
  uint32_t sweep = 0;
  // The pool's thread (anchored in the registry), or null.
  lua_State* pool = nullptr;
};

// The ledger last looked up, by the registry of its state: handing messages
// to one state in a row finds it without a registry lookup. Forgotten when
// the ledger goes (its state closes).
struct SLedgerCache {
  const void* registry = nullptr;
  TMessageLedger* ledger = nullptr;
};
thread_local SLedgerCache sLedgerCache;

// The payload of a message value.
struct SMessageBox {
  TMessage* message;
  uint32_t slot;
};

void PushMetatable(lua_State* L) {
  lua_pushlightuserdata(L, &sMetatableSlot);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

TMessageLedger* LedgerOf(lua_State* L) {
  lua_pushlightuserdata(L, &sLedgerSlot);
  lua_rawget(L, LUA_REGISTRYINDEX);
  void* box = lua_touserdata(L, -1);
  lua_pop(L, 1);
  return box ? *static_cast<TMessageLedger**>(box) : nullptr;
}

TMessageLedger* CachedLedgerOf(lua_State* L) {
  const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
  if (registry == sLedgerCache.registry && sLedgerCache.ledger) return sLedgerCache.ledger;
  TMessageLedger* ledger = LedgerOf(L);
  if (ledger) sLedgerCache = SLedgerCache{registry, ledger};
  return ledger;
}

// The box of a full userdata whose metatable is the table at `metatable`
// (an absolute or pseudo-index); null otherwise.
SMessageBox* BoxWithMetatable(lua_State* L, int index, int metatable) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  if (lua_objlen(L, index) != sizeof(SMessageBox)) return nullptr;
  if (!lua_getmetatable(L, index)) return nullptr;
  const bool ours = lua_rawequal(L, -1, metatable) != 0;
  lua_pop(L, 1);
  return ours ? static_cast<SMessageBox*>(lua_touserdata(L, index)) : nullptr;
}

// The message a message value holds (null for any other value). Raises
// nothing: the registry has no metamethods and its key is a light userdata.
TMessage* MessageAt(lua_State* L, int index) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  PushMetatable(L);
  SMessageBox* box = lua_istable(L, -1) ? BoxWithMetatable(L, index, lua_gettop(L)) : nullptr;
  lua_pop(L, 1);
  return box ? box->message : nullptr;
}

// __index and __gc carry the inner metatable as their upvalue: reading a
// message needs no registry lookup.
int MessageIndex(lua_State* L) {
  SMessageBox* box = BoxWithMetatable(L, 1, lua_upvalueindex(1));
  TMessage* message = box ? box->message : nullptr;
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
// value: only a message value gives up its message, and only once.
int MessageCollect(lua_State* L) {
  SMessageBox* box = BoxWithMetatable(L, 1, lua_upvalueindex(1));
  if (!box || !box->message) return 0;
  TMessage* message = box->message;
  box->message = nullptr;
  // The ledger of the state, looked up: this one may be closing.
  if (TMessageLedger* ledger = LedgerOf(L); ledger && box->slot < ledger->slots.size())
    ledger->slots[box->slot] = nullptr;
  delete message;
  return 0;
}

// The sentinel's finaliser, once per collection cycle: deletes the messages
// whose values are gone and sets the next sentinel.
int SweepLedger(lua_State* L) {
  TMessageLedger* ledger = LedgerOf(L);
  if (!ledger) return 0;
  std::vector<uint32_t>& held = ledger->held;
  if (!held.empty()) {
    lua_pushlightuserdata(L, &sWeakSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) return 0;
    // The values still there are marked by walking the weak table, which
    // skips the cleared entries at little cost: most messages are gone by
    // the time their cycle ends, and only the survivors cost a step each.
    if (++ledger->sweep == 0) {
      std::fill(ledger->seen.begin(), ledger->seen.end(), 0u);
      ledger->sweep = 1;
    }
    const uint32_t sweep = ledger->sweep;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      const lua_Integer index = lua_tointeger(L, -2);
      if (index >= 1 && static_cast<size_t>(index) <= ledger->seen.size()) ledger->seen[index - 1] = sweep;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Compacted in place; the bound is read again each time, since a
    // message's destructor could hand another message out (its value is
    // new, so it is kept).
    const size_t heldBefore = held.size();
    size_t kept = 0;
    for (size_t i = 0; i < held.size(); ++i) {
      const uint32_t slot = held[i];
      if (i >= heldBefore || ledger->seen[slot] == sweep) {
        held[kept++] = slot;
        continue;
      }
      TMessage* message = ledger->slots[slot];
      ledger->slots[slot] = nullptr;
      ledger->free.push_back(slot);
      delete message;
    }
    held.resize(kept);
  }
  // The next cycle's sentinel: unreferenced from birth.
  lua_newuserdata(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setmetatable(L, -2);
  return 0;
}

// The ledger's finaliser, when the state closes: every message left goes.
int CloseLedger(lua_State* L) {
  void* box = lua_touserdata(L, 1);
  if (!box || lua_objlen(L, 1) != sizeof(TMessageLedger*)) return 0;
  lua_pushlightuserdata(L, &sLedgerSlot);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool ours = lua_rawequal(L, 1, -1) != 0;
  lua_pop(L, 1);
  if (!ours) return 0;
  TMessageLedger* ledger = *static_cast<TMessageLedger**>(box);
  *static_cast<TMessageLedger**>(box) = nullptr;
  if (!ledger) return 0;
  if (sLedgerCache.ledger == ledger) sLedgerCache = SLedgerCache();
  for (TMessage* message : ledger->slots) delete message;
  delete ledger;
  return 0;
}

int InstallMetatable(lua_State* L) {
  lua_newtable(L);  // inner: what message values carry
  const int inner = lua_gettop(L);
  lua_newtable(L);  // outer: what getmetatable shows
  const int outer = lua_gettop(L);
  lua_pushvalue(L, inner);
  lua_pushcclosure(L, MessageIndex, 1);
  lua_pushvalue(L, -1);
  lua_setfield(L, inner, "__index");
  lua_setfield(L, outer, "__index");
  lua_pushvalue(L, inner);
  lua_pushcclosure(L, MessageCollect, 1);
  lua_setfield(L, outer, "__gc");
  lua_pushvalue(L, outer);
  lua_setfield(L, inner, "__metatable");
  lua_pushlightuserdata(L, &sMetatableSlot);
  lua_pushvalue(L, inner);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, outer);
  lua_setfield(L, LUA_REGISTRYINDEX, kMetatableKey);
  // Ready values of an earlier metatable would not be messages any more.
  lua_pushlightuserdata(L, &sPoolSlot);
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  if (TMessageLedger* ledger = LedgerOf(L)) ledger->pool = nullptr;
  return 0;
}

// Makes the ledger, its weak table and the first sentinel; leaves the
// ledger's userdata on the stack.
int MakeLedger(lua_State* L) {
  TMessageLedger** box = static_cast<TMessageLedger**>(lua_newuserdata(L, sizeof(TMessageLedger*)));
  *box = nullptr;
  lua_newtable(L);
  lua_pushcfunction(L, CloseLedger);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, &sLedgerSlot);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, &sWeakSlot);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_newtable(L);  // the sentinels' metatable
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, SweepLedger, 1);
  lua_setfield(L, -2, "__gc");
  lua_newuserdata(L, 1);
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  // Made last: nothing above raises once it exists.
  *box = new (std::nothrow) TMessageLedger();
  return 0;
}

// Tops the pool up to a batch of ready values, each with its slot (the
// ledger and the pool's thread are made when missing).
int FillPool(lua_State* L) {
  PushMetatable(L);
  if (!lua_istable(L, -1)) return 0;
  const int metatable = lua_gettop(L);
  TMessageLedger* ledger = LedgerOf(L);
  if (!ledger) {
    MakeLedger(L);
    lua_pop(L, 1);
    ledger = LedgerOf(L);
    if (!ledger) return luaL_error(L, "no memory for the message ledger");
  }
  if (!ledger->pool) {
    lua_State* pool = lua_newthread(L);
    lua_pushlightuserdata(L, &sPoolSlot);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // Within the stack the thread was made with: nothing is allocated.
    lua_checkstack(pool, kPoolBatch);
    ledger->pool = pool;
  }
  lua_pushlightuserdata(L, &sWeakSlot);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const int weak = lua_gettop(L);
  const int missing = kPoolBatch - lua_gettop(ledger->pool);
  if (missing <= 0) return 0;
  luaL_checkstack(L, missing + 2, "message pool");
  for (int i = 0; i < missing; ++i) {
    SMessageBox* box = static_cast<SMessageBox*>(lua_newuserdata(L, sizeof(SMessageBox)));
    *box = SMessageBox{nullptr, 0};
    lua_pushvalue(L, metatable);
    lua_setmetatable(L, -2);
    uint32_t slot = 0;
    try {
      if (ledger->free.empty()) {
        // The free and held lists can take every slot; the slot lists grow
        // together or not at all.
        const size_t slots = ledger->slots.size();
        if (ledger->free.capacity() <= slots || ledger->held.capacity() <= slots ||
            ledger->seen.capacity() <= slots || ledger->slots.capacity() <= slots) {
          const size_t capacity = std::max<size_t>(64, 2 * slots);
          ledger->free.reserve(capacity);
          ledger->held.reserve(capacity);
          ledger->seen.reserve(capacity);
          ledger->slots.reserve(capacity);
        }
        ledger->slots.push_back(nullptr);
        ledger->seen.push_back(0);
        slot = static_cast<uint32_t>(ledger->slots.size() - 1);
      } else {
        slot = ledger->free.back();
        ledger->free.pop_back();
      }
    } catch (...) {
      return luaL_error(L, "no memory for message slots");
    }
    box->slot = slot;
    lua_pushvalue(L, -1);
    lua_rawseti(L, weak, static_cast<int>(slot) + 1);
  }
  lua_xmove(L, ledger->pool, missing);
  return 0;
}

// Pushes a ready value holding `message`; false (nothing pushed) when the
// pool is empty. Allocates nothing and raises nothing: the value is moved
// from the pool's stack, and its slot exists.
bool TakeReadyUserdata(lua_State* L, TMessage* message) {
  TMessageLedger* ledger = CachedLedgerOf(L);
  if (!ledger || !ledger->pool || lua_gettop(ledger->pool) == 0) return false;
  lua_xmove(ledger->pool, L, 1);
  SMessageBox* box = static_cast<SMessageBox*>(lua_touserdata(L, -1));
  box->message = message;
  ledger->slots[box->slot] = message;
  ledger->held.push_back(box->slot);
  return true;
}

// Storage of deleted plain messages, kept for the next ones. A thread's
// list is plain data (no guard on every access); the first block kept
// makes the closer that hands the list back to the heap when the thread
// ends, after which blocks go straight to the heap. Sanitizer builds keep
// nothing, so a message used after its deletion is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepMessageStorage = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepMessageStorage = false;
#else
constexpr bool kKeepMessageStorage = true;
#endif
#else
constexpr bool kKeepMessageStorage = true;
#endif

// Enough for the messages that one collection cycle of the screen flow's
// state frees at once when messages are all it makes (a cycle comes after
// about its heap's size in new memory, some 60 bytes a message); at most
// 512 KB stay kept.
constexpr int kKeptMessageBlocks = 16384;

struct SFreeMessageBlock {
  SFreeMessageBlock* next;
};

struct SMessageStore {
  SFreeMessageBlock* head = nullptr;
  int count = 0;
  bool open = false;
  bool closed = false;
};
thread_local SMessageStore sMessageStore;

struct TMessageStoreCloser {
  // Using the thread's closer makes it, which registers its destructor.
  void Arm() {}
  ~TMessageStoreCloser() {
    SMessageStore& store = sMessageStore;
    store.closed = true;
    while (SFreeMessageBlock* block = store.head) {
      store.head = block->next;
      ::operator delete(block);
    }
    store.count = 0;
  }
};
thread_local TMessageStoreCloser sMessageStoreCloser;

}  // namespace

void* TMessage::operator new(size_t size) {
  SMessageStore& store = sMessageStore;
  if (size == sizeof(TMessage) && store.head) {
    SFreeMessageBlock* block = store.head;
    store.head = block->next;
    --store.count;
    return block;
  }
  return ::operator new(size);
}

void TMessage::operator delete(void* block, size_t size) noexcept {
  SMessageStore& store = sMessageStore;
  if (kKeepMessageStorage && block && size == sizeof(TMessage) && !store.closed && store.count < kKeptMessageBlocks) {
    if (!store.open) {
      sMessageStoreCloser.Arm();
      store.open = true;
    }
    SFreeMessageBlock* freed = static_cast<SFreeMessageBlock*>(block);
    freed->next = store.head;
    store.head = freed;
    ++store.count;
    return;
  }
  ::operator delete(block);
}

TMessage::TMessage(int type, const str& name, TWindow* target) : mType(type), mName(name) {
  if (target) SetTarget(target);
}

TMessage::~TMessage() {
  if (mTarget) SetTarget(nullptr);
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
                                   static_cast<const void*>(wrapper), wrapper->GetType(),
                                   jxLogExcerpt(wrapper->GetName())));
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
                               static_cast<const void*>(message), message->GetType(),
                               jxLogExcerpt(message->GetName())));
  delete message;
  lua_pushnil(L);
}

TMessage* jxToMessage(lua_State* L, int index) {
  if (!L || lua_isnoneornil(L, index)) return nullptr;
  return MessageAt(L, index);
}

}  // namespace CV52
