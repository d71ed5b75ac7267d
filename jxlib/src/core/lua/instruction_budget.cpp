#include "core/lua/instruction_budget.h"

#include <lua5.1/lauxlib.h>

namespace CV52 {

namespace {

// The innermost budget of this thread.
thread_local TLuaInstructionBudget* tInnermostBudget = nullptr;

}  // namespace

TLuaInstructionBudget::TLuaInstructionBudget(lua_State* L, int64_t instructions, const char* message, int step,
                                             std::clock_t cpuLimit, EEnd end)
    : mL(L),
      mLimit(instructions),
      mMessage(message),
      mStep(step > 0 ? step : 1),
      mCpuLimit(cpuLimit),
      mStart(std::clock()),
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
    if (budget->mCounted < budget->mLimit &&
        (budget->mCpuLimit <= 0 || std::clock() - budget->mStart <= budget->mCpuLimit))
      return;
    if (budget->mEnd == kEndRunningThread && !budget->mSpent) {
      // This thread fails; whoever resumed it handles that with as much
      // again, in instructions and in processor time.
      budget->mFailing = L;
      budget->mLimit = budget->mCounted + budget->mLimit;
      budget->mStart = std::clock();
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
  lua_pushstring(L, budget->mMessage);
  lua_concat(L, 2);
  lua_error(L);
}

}  // namespace CV52
