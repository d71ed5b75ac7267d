#include "core/lua/interrupt.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <atomic>
#include <csignal>
#include <cstddef>

namespace CV52 {

namespace {

// A list a signal handler can read: slots taken and given back with atomic
// operations, never grown. A state beyond its size is not known, and a
// signal cannot interrupt it: the game keeps a few hundred states at most
// and resumes coroutines a few deep.
template <size_t kSize>
class TStateSlots {
 public:
  // The slot taken, or kSize when every slot is taken.
  size_t Take(lua_State* L) {
    const size_t start = mHint.load(std::memory_order_relaxed);
    for (size_t i = 0; i < kSize; ++i) {
      const size_t slot = (start + i) % kSize;
      lua_State* empty = nullptr;
      if (mSlots[slot].compare_exchange_strong(empty, L, std::memory_order_acq_rel)) {
        mHint.store((slot + 1) % kSize, std::memory_order_relaxed);
        return slot;
      }
    }
    return kSize;
  }
  void Give(size_t slot) {
    if (slot < kSize) mSlots[slot].store(nullptr, std::memory_order_release);
  }
  template <class F>
  void ForEach(F f) {
    for (size_t i = 0; i < kSize; ++i)
      if (lua_State* L = mSlots[i].load(std::memory_order_acquire)) f(L);
  }

 private:
  std::atomic<lua_State*> mSlots[kSize] = {};
  std::atomic<size_t> mHint{0};
};

static_assert(std::atomic<lua_State*>::is_always_lock_free, "a signal handler reads the slots");
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets the flag");

TStateSlots<kLuaUnknownState> sKnownStates;
TStateSlots<256> sResumedThreads;
std::atomic<int> sInterrupted{0};

void InterruptHook(lua_State* L, lua_Debug*) {
  if (!sInterrupted.load(std::memory_order_relaxed)) {
    // Set before the request was handled, on a thread that was not known
    // when it was.
    lua_sethook(L, nullptr, 0, 0);
    return;
  }
  // Level 0 is the running code: a hook is no call of its own.
  luaL_where(L, 0);
  lua_pushliteral(L, "the program is ending");
  lua_concat(L, 2);
  lua_error(L);
}

enum ECoroutineStatus { kRunning, kSuspended, kNormal, kDead };
const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

ECoroutineStatus StatusOf(lua_State* L, lua_State* co) {
  if (L == co) return kRunning;
  switch (lua_status(co)) {
    case LUA_YIELD: return kSuspended;
    case 0: {
      lua_Debug ar;
      if (lua_getstack(co, 0, &ar) > 0) return kNormal;
      return lua_gettop(co) == 0 ? kDead : kSuspended;
    }
    default: return kDead;
  }
}

// The base library's resume: the results, or -1 with the error on top.
int ResumeFrom(lua_State* L, lua_State* co, int narg) {
  const ECoroutineStatus status = StatusOf(L, co);
  if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
  if (status != kSuspended) {
    lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[status]);
    return -1;
  }
  lua_xmove(L, co, narg);
  lua_setlevel(L, co);
  if (const int result = jxLuaResume(co, narg); result != 0 && result != LUA_YIELD) {
    lua_xmove(co, L, 1);
    return -1;
  }
  const int results = lua_gettop(co);
  if (!lua_checkstack(L, results + 1)) luaL_error(L, "too many results to resume");
  lua_xmove(co, L, results);
  return results;
}

int CoroutineResume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  const int results = ResumeFrom(L, co, lua_gettop(L) - 1);
  if (results < 0) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  lua_insert(L, -(results + 1));
  return results + 1;
}

int WrappedResume(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  const int results = ResumeFrom(L, co, lua_gettop(L));
  if (results < 0) {
    if (lua_isstring(L, -1)) {
      luaL_where(L, 1);
      lua_insert(L, -2);
      lua_concat(L, 2);
    }
    return lua_error(L);
  }
  return results;
}

int CoroutineWrap(lua_State* L) {
  luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushcclosure(L, WrappedResume, 1);
  return 1;
}

}  // namespace

void jxLuaInterruptAll() {
  sInterrupted.store(1, std::memory_order_relaxed);
  const auto interrupt = [](lua_State* L) { lua_sethook(L, &InterruptHook, LUA_MASKCOUNT, 1); };
  sKnownStates.ForEach(interrupt);
  sResumedThreads.ForEach(interrupt);
}

void jxLuaEndInterrupt() {
  if (!sInterrupted.exchange(0, std::memory_order_relaxed)) return;
  const auto end = [](lua_State* L) {
    if (lua_gethook(L) == &InterruptHook) lua_sethook(L, nullptr, 0, 0);
  };
  sKnownStates.ForEach(end);
  sResumedThreads.ForEach(end);
}

bool jxLuaInterrupted() { return sInterrupted.load(std::memory_order_relaxed) != 0; }

int jxLuaResume(lua_State* co, int nargs) {
  const size_t slot = sResumedThreads.Take(co);
  // A request that came before the coroutine was known reaches it here.
  if (sInterrupted.load(std::memory_order_relaxed)) lua_sethook(co, &InterruptHook, LUA_MASKCOUNT, 1);
  const int status = lua_resume(co, nargs);
  sResumedThreads.Give(slot);
  return status;
}

int jxLuaInstallResume(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
  if (!lua_istable(L, -1)) return luaL_error(L, "the base library is not open");
  lua_pushcfunction(L, CoroutineResume);
  lua_setfield(L, -2, "resume");
  lua_pushcfunction(L, CoroutineWrap);
  lua_setfield(L, -2, "wrap");
  lua_pop(L, 1);
  return 0;
}

size_t jxLuaKnowState(lua_State* L) { return L ? sKnownStates.Take(L) : kLuaUnknownState; }

void jxLuaForgetState(size_t token) { sKnownStates.Give(token); }

}  // namespace CV52
