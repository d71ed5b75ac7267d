#include "core/lua/instruction_budget.h"

#include <lua5.1/lauxlib.h>

#include "host/timesource.h"

namespace CV52 {

namespace {

// The innermost budget of this thread.
thread_local TLuaInstructionBudget* tInnermostBudget = nullptr;

}  // namespace

TLuaInstructionBudget::TLuaInstructionBudget(lua_State* L, int64_t instructions, const char* message, int step,
                                             int64_t cpuLimitNs, EEnd end, const char* cpuMessage)
    : mL(L),
      mLimit(instructions),
      mMessage(message),
      mCpuMessage(cpuMessage ? cpuMessage : message),
      mStep(step > 0 ? step : 1),
      mCpuLimit(cpuLimitNs),
      mStart(cpuLimitNs > 0 ? jxGetThreadCpuNs() : 0),
      mEnd(end),
      mOuter(tInnermostBudget),
      mPreviousHook(lua_gethook(L)),
      mPreviousMask(lua_gethookmask(L)),
      mPreviousCount(lua_gethookcount(L)) {
  tInnermostBudget = this;
  lua_sethook(L, &Hook, LUA_MASKCOUNT, mStep);
}

TLuaInstructionBudget::~TLuaInstructionBudget() {
  tInnermostBudget = mOuter;
  if (lua_gethook(mL) == &Hook) lua_sethook(mL, mPreviousHook, mPreviousMask, mPreviousCount);
}

void TLuaInstructionBudget::Hook(lua_State* L, lua_Debug*) {
  TLuaInstructionBudget* budget = tInnermostBudget;
  if (!budget) {
    // A coroutine that outlived the budget it was made under.
    lua_sethook(L, nullptr, 0, 0);
    return;
  }
  if (!budget->mEverything && L != budget->mFailing) {
    budget->mCounted += budget->mStep;
    const bool counted = budget->mCounted >= budget->mLimit;
    const int64_t now = budget->mCpuLimit > 0 ? jxGetThreadCpuNs() : 0;
    const bool timed = budget->mCpuLimit > 0 && now - budget->mStart > budget->mCpuLimit;
    if (!counted && !timed) return;
    budget->mRaised = counted ? budget->mMessage : budget->mCpuMessage;
    if (budget->mEnd == kEndRunningThread && !budget->mSpent) {
      // This thread fails; whoever resumed it handles that with as much
      // again, in instructions and in processor time.
      budget->mFailing = L;
      budget->mLimit = budget->mCounted + budget->mLimit;
      budget->mStart = now;
    } else {
      budget->mEverything = true;
    }
    budget->mSpent = true;
  }
  // Every instruction of the failing code fails from now on, wherever the
  // error is caught.
  if (lua_gethookcount(L) != 1) lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
  // Level 0 is the running code: a hook is no call of its own.
  luaL_where(L, 0);
  lua_pushstring(L, budget->mRaised ? budget->mRaised : budget->mMessage);
  lua_concat(L, 2);
  lua_error(L);
}

}  // namespace CV52
