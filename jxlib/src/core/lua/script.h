// The Lua host. TScript owns (or borrows) a Lua 5.1 state, opens the
// libraries the engine allows (base, package, table, string), registers the
// host globals, runs strings and files (through the compiled-chunk cache of
// TScriptCode), and runs every function a script returns as a coroutine,
// driven as a task of the frame's task list. TLuaThread is that coroutine: a
// TScript over a Lua thread of its parent's state.
//
// Lua errors never leave the host: every call into Lua is protected, and a
// failure is logged as "Lua error: <message>" followed by a traceback of the
// failing stack. Lua raises errors with longjmp, which skips C++ destructors,
// so no code here lets a Lua error pass a C++ frame that holds such objects.
//
// Main thread only.
//
// Configuration read: none (coroutines are made with lua_newthread whatever
// "nojit" says: the stock interpreter has no other kind).
#pragma once

#include <lua5.1/lua.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/color.h"
#include "base/str.h"
#include "core/lua/instruction_budget.h"
#include "core/task.h"

namespace CV52 {

class TLuaTable;
class TLuaFunction;
class TLuaThread;
class TLuaObjectWrapper;

class TScript : public TAnimTask {
 public:
  // The search path every script starts with.
  static str mDefaultLuaPath;

  // Uses `L` when it is not null (a thread, or a state shared with another
  // script); otherwise makes a state of its own and names itself in the
  // global `_SCRIPT`. The task starts paused.
  explicit TScript(lua_State* L);
  ~TScript() override;
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // Offered the function on top of the state while the coroutine is
  // suspended; true when it took it. This one pops it and answers false.
  virtual bool InjectFunction();
  // Resumes the coroutine: 1 while it is suspended, 0 when it finished (or
  // there was nothing to resume), else a Lua error code.
  virtual int Resume(int nargs);
  virtual bool IsThread() const { return false; }
  // The task step: resumes the coroutine, pauses the task when it is done.
  bool Animate() override;

  // Opens the libraries and registers the host globals.
  void LuaInit();
  // Sets `package.path` on the script's own state and the current thread's.
  void SetLuaPath(const str& path);
  const str& GetLuaPath() const { return mLuaPath; }
  // The state of the innermost coroutine being driven, else the script's.
  lua_State* GetState() const;
  // The script's own state (the coroutine's parent).
  lua_State* GetOwnState() const { return mState; }

  // Calls the function below the `nargs` arguments on top of the state,
  // protected, with the error report as handler. A single result that is a
  // function starts a coroutine, replacing the one there was, except when
  // the call comes from inside the coroutine this script drives (a native
  // it called runs Lua through the host): replacing it would delete the
  // running thread under its own frames, a use after free, so no coroutine
  // starts and the function stays on the stack. Nor does a coroutine start
  // one of its own. Answers 0 or the Lua error code.
  int RunFunction(int nargs, int nresults);
  // Compiles `text` (its first `length` bytes; -1: all) and runs it. With
  // `nresults` 0 the result is dropped, else the results stay on the stack.
  // Answers 0 or the Lua error code.
  int DoLuaString(const str& text, int length = -1, int nresults = 0);
  // Sees every text DoLuaString is given (the part it compiles), before it
  // runs; null for none. Test harnesses record the texts a run hands the
  // window script with it.
  using TTextObserver = std::function<void(const str& text)>;
  void SetTextObserver(TTextObserver observer) { mTextObserver = std::move(observer); }
  // Runs a Lua file through the compiled-chunk cache; true when it ran. A
  // missing file answers false without a word. `resultType`, when given,
  // receives the Lua type of what the file returned (LUA_TFUNCTION: the
  // function now runs as the coroutine), LUA_TNONE when that is not known
  // (the run became a command for a waiting coroutine).
  bool RunScript(const str& name, int* resultType = nullptr);
  // True when the state is suspended in a yield.
  bool CoroutineWaiting() const;
  // Bounds each run of Lua the script starts (a resume of its coroutine, the
  // protected call of RunFunction) to `instructions` between two yields and,
  // with `cpuNs` above 0, to that much of the thread's processor time, the
  // natives it calls included: past either the running thread fails with its
  // message (kept, not copied: `message` for the instructions, `cpuMessage`
  // for the time) as on a Lua error, and the code that resumed it goes on
  // (core/lua/instruction_budget.h, kEndRunningThread). 0 instructions: no
  // bound. A thread made afterwards takes the script's bound.
  void SetRunBudget(int64_t instructions, const char* message, int64_t cpuNs = 0, const char* cpuMessage = nullptr);
  int64_t GetRunBudget() const { return mRunBudget; }
  int64_t GetRunCpuBudgetNs() const { return mRunCpuBudgetNs; }
  // Puts the script's bound on a run of `L` that starts now into `budget`
  // (left empty when the script has none); the bound ends with `budget`.
  // Every run between two waits, on the script's state or a thread of it,
  // starts under it.
  void BoundRun(std::optional<TLuaInstructionBudget>& budget, lua_State* L) const;
  // A new thread over the script's own state.
  TLuaThread* NewThread(int cstack);
  // The coroutine being driven, or null.
  TScript* GetThread() const { return mThread; }

  // Table handles made for a native's arguments are deleted at the start of
  // the next script run on the state.
  void DeferDeleteTable(TLuaTable* table);
  // Deletes the deferred handles of the state's root script.
  void CleanTables();

  // Global access on the state; each leaves the stack as it found it. A
  // failure (a raising metamethod, no memory) gives the default and one log
  // line.
  void SetGlobalString(const str& name, const str& value);
  void SetGlobalNumber(const str& name, double value);
  // 0 for nil, else Lua's number conversion.
  double GetGlobalNumber(const str& name);
  // New handles owned by the caller, or null.
  TLuaTable* GetGlobalTable(const str& name);
  TLuaFunction* GetGlobalFunction(const str& name);

  // Stack accessors on the state; each pops the value it reads.
  str PopString();
  TColor PopColor();
  bool PopBool();

  // Shared with whoever must tell whether the script still lives.
  std::shared_ptr<const bool> GetAliveFlag() const { return mAlive; }

  // The script that made the state `L` belongs to (any thread of it), or
  // null.
  static TScript* GetRootScript(lua_State* L);

 protected:
  // Called when NewThread has made a thread, whose start defined the host
  // globals (DebugOut, _ALERT, toparams, DumpTable, GetClosure) again on the
  // shared state. This one does nothing.
  virtual void HostGlobalsRedefined() {}

  lua_State* mState = nullptr;

 private:
  friend class TLuaThread;
  void DeleteThread();
  void SetGlobal(const str& name, const str* text, double number);
  bool PushGlobal(lua_State* L, const str& name, const char* caller);

  bool mOwnsState = false;
  TScript* mThread = nullptr;
  std::vector<TLuaTable*> mDeferredTables;
  str mLuaPath;
  bool mPathSet = false;
  bool mResuming = false;  // inside the coroutine's resume
  int64_t mRunBudget = 0;
  const char* mRunBudgetMessage = nullptr;
  int64_t mRunCpuBudgetNs = 0;
  const char* mRunCpuBudgetMessage = nullptr;
  // The Lua type of the single result of the last RunFunction that ended
  // normally, LUA_TNONE when it had none to look at.
  int mLastResultType = LUA_TNONE;
  std::shared_ptr<bool> mAlive;
  TTextObserver mTextObserver;
};

class TLuaThread : public TScript {
 public:
  // `cstack` is kept for the interface; every thread is an ordinary Lua
  // thread of `parent`'s state.
  TLuaThread(lua_State* parent, int cstack);
  ~TLuaThread() override;
  bool IsThread() const override { return true; }

 private:
  std::unique_ptr<TLuaObjectWrapper> mKeepAlive;
};

// --- Helpers for native code that works on a Lua state ---------------------

// Calls `fn` protected with the `nargs` values on top of the stack as its
// arguments. On success answers true with `nresults` results on the stack; on
// failure writes one line "<what> failed: <message>", drops the arguments and
// answers false. `fn` must hold no C++ object with a destructor across a Lua
// call that can raise.
bool jxLuaCallProtected(lua_State* L, lua_CFunction fn, int nargs, int nresults, const char* what);
// The same without the log line: on failure *error holds what went wrong,
// for callers that describe the call only when it fails.
bool jxLuaCallProtectedText(lua_State* L, lua_CFunction fn, int nargs, int nresults, std::string* error);

// A body for those calls: argument 1 in Lua's string conversion, or nil
// where Lua would not convert it (a table, say).
int jxLuaToText(lua_State* L);

// Writes "Lua error: <message>" and a traceback of L's stack from `level` on,
// in one log line. `messageIndex` is the value reported.
void jxLuaReportError(lua_State* L, int messageIndex, int level);

// The error handler the host's protected calls use (the global `_ALERT`).
int jxLuaAlert(lua_State* L);

// Pushes the error handler of the host's protected calls (the global
// `_ALERT`, read raw).
void jxLuaPushErrorHandler(lua_State* L);

// The main thread of L's state when a script recorded it, else L.
lua_State* jxLuaMainState(lua_State* L);

}  // namespace CV52
