// A bound on the Lua instructions a thread runs, for Lua that is data rather
// than program (a level file, input a fuzzer makes): once the budget is
// spent, the running code raises a Lua error at every further instruction,
// so that a file that never returns fails as one that does not compile does,
// and a pcall of its own cannot keep it going.
//
//   {
//     TLuaInstructionBudget budget(L, 5000000, "the level file did not end");
//     status = lua_pcall(L, 0, 0, 0);
//   }  // the hook that was set before is back
//
// The budget counts with a count hook on `L`; a coroutine made on `L` while
// it counts inherits the hook and counts against the same budget. Budgets
// nest (the innermost counts). A hook that stands in for the budget's when
// the budget ends (the termination request's, core/lua/interrupt.h) is left
// as it is.
//
// Lua that is program (a window script's screens) ends more gently
// (kEndRunningThread): only the thread that ran past the budget fails at
// its every further instruction, so a pcall of its own still cannot keep
// it going, while the code that resumed it (the screen flow that runs a
// screen as a coroutine) handles the error as it handles any other, with
// an allowance as large again. Code that runs past that as well fails
// everywhere, as data does.
//
// One thread (the one that made the budget) at a time. Configuration read:
// none.
#pragma once

#include <lua5.1/lua.h>

#include <cstdint>

namespace CV52 {

class TLuaInstructionBudget {
 public:
  // What fails once the budget is spent.
  enum EEnd {
    kEndEverything,     // every instruction that runs, until the budget ends
    kEndRunningThread,  // the thread that ran past it; then, past a second allowance, everything
  };

  // Counts from now on `L`, checking every `step` instructions. `message`
  // (kept, not copied) is the error raised once `instructions` have run;
  // Lua puts the file and line of the running code before it. With
  // `cpuLimitNs` above 0 the budget is also spent once the thread has spent
  // that much processor time (host/timesource.h, jxGetThreadCpuNs, read at
  // each step), the natives Lua called included: a few instructions on
  // strings that Lua's hash puts in one bucket, or a loop of library calls
  // on long strings, can take seconds. `cpuMessage` is then the error
  // (null: `message`).
  TLuaInstructionBudget(lua_State* L, int64_t instructions, const char* message, int step = 1000,
                        int64_t cpuLimitNs = 0, EEnd end = kEndEverything, const char* cpuMessage = nullptr);
  ~TLuaInstructionBudget();
  TLuaInstructionBudget(const TLuaInstructionBudget&) = delete;
  TLuaInstructionBudget& operator=(const TLuaInstructionBudget&) = delete;

  bool Spent() const { return mSpent; }
  // Instructions counted so far, to the step.
  int64_t Counted() const { return mCounted; }

 private:
  static void Hook(lua_State* L, lua_Debug* ar);

  lua_State* mL;
  int64_t mLimit;
  int64_t mCounted = 0;
  const char* mMessage;
  const char* mCpuMessage;
  // What the error says: the instructions' message or the processor time's.
  const char* mRaised = nullptr;
  int mStep;
  int64_t mCpuLimit;
  int64_t mStart;
  EEnd mEnd;
  bool mSpent = false;
  // kEndRunningThread, once spent: the thread that fails, and whether
  // everything fails (the second allowance was spent too).
  lua_State* mFailing = nullptr;
  bool mEverything = false;
  TLuaInstructionBudget* mOuter;
  lua_Hook mPreviousHook;
  int mPreviousMask;
  int mPreviousCount;
};

}  // namespace CV52
