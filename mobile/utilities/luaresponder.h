// The callback object through which an asynchronous request of the service
// backend calls back into Lua: a success, an error and a cancel function,
// each called with no arguments and no results on the window script's Lua
// state under its error handler `_ALERT`, so a script error is reported
// (with its file and line) and goes no further.
//
// The functions belong to the window script alive when they were handed
// over. A callback whose function is missing (a table without it), or that
// comes while that window script is gone or has no Lua state, does nothing
// and writes one line, once per kind of refusal. Functions of a window
// script that is gone are never touched again: their handles are let go
// without a word to the state that held them.
//
// Main thread only; the service client sends the callbacks on the main run
// loop. Configuration read: none.
#pragma once

#include <memory>

namespace CV52 {
class TLuaFunction;
class TLuaTable;
}  // namespace CV52

class LuaResponder {
 public:
  // Takes ownership of the three functions; any may be null.
  LuaResponder(CV52::TLuaFunction* success, CV52::TLuaFunction* error, CV52::TLuaFunction* cancel);
  // The table's functions "successcmd", "errorcmd" and "cancelcmd"; a null
  // table gives none.
  explicit LuaResponder(CV52::TLuaTable* table);
  ~LuaResponder();
  LuaResponder(const LuaResponder&) = delete;
  LuaResponder& operator=(const LuaResponder&) = delete;

  void DoOnSuccess();
  void DoOnError();
  void DoOnCancel();

  CV52::TLuaFunction* GetSuccessFn() const { return mSuccessFn; }
  CV52::TLuaFunction* GetErrorFn() const { return mErrorFn; }
  CV52::TLuaFunction* GetCancelFn() const { return mCancelFn; }
  // Take ownership of the new function and delete the one held before.
  void SetSuccessFn(CV52::TLuaFunction* function);
  void SetErrorFn(CV52::TLuaFunction* function);
  void SetCancelFn(CV52::TLuaFunction* function);

 private:
  void Call(CV52::TLuaFunction* function, const char* which);
  void Replace(CV52::TLuaFunction** slot, CV52::TLuaFunction* function);
  // Deletes a handle while its state lives; otherwise frees only its memory.
  void Release(CV52::TLuaFunction* function);
  // Notes the window script the functions belong to.
  void Anchor();

  CV52::TLuaFunction* mSuccessFn = nullptr;
  CV52::TLuaFunction* mErrorFn = nullptr;
  CV52::TLuaFunction* mCancelFn = nullptr;
  // Set while the window script whose state holds the functions lives;
  // null before the first function arrives.
  std::shared_ptr<const bool> mScriptAlive;
};
