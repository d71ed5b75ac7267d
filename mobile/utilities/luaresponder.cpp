/*
 * Holds up to three Lua function handles and runs them later, when the window script they came
 * from may already be gone. Anchor takes a liveness token from an object kept by that script as
 * soon as the first function is stored; Call and Release consult the token before they go near the
 * Lua state. The setters pass through Replace, which frees the old handle, stores the new one and
 * anchors if that has not happened yet.
 */
#include "mobile/utilities/luaresponder.h"

#include <lua5.1/lua.h>

#include <new>

#include "base/debug.h"
#include "core/logonce.h"
#include "core/lua/binding.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"
#include "core/window/window_script.h"

using CV52::str;
using CV52::TLuaFunction;
using CV52::TWindowScript;

namespace {

// What a window script holds for the responders: its destruction tells
// them that the state of their functions is gone.
struct TResponderAnchor {
  explicit TResponderAnchor(TWindowScript&) {}
  CV52::TLiveness mLiveness;
};

// The window script's own state, or null.
lua_State* WindowScriptState() {
  TWindowScript* script = TWindowScript::GetInstance();
  return script ? script->GetOwnState() : nullptr;
}

}  // namespace

LuaResponder::LuaResponder(TLuaFunction* success, TLuaFunction* error, TLuaFunction* cancel)
    : mSuccessFn(success), mErrorFn(error), mCancelFn(cancel) {
  Anchor();
}

LuaResponder::LuaResponder(CV52::TLuaTable* table) {
  if (table) {
    mSuccessFn = table->GetFunction("successcmd");
    mErrorFn = table->GetFunction("errorcmd");
    mCancelFn = table->GetFunction("cancelcmd");
  }
  Anchor();
}

LuaResponder::~LuaResponder() {
  Release(mSuccessFn);
  Release(mErrorFn);
  Release(mCancelFn);
}

void LuaResponder::Anchor() {
  if (mScriptAlive) return;
  // One function stands for the three, and the token is never taken again; Call still compares the
  // state of the function it is about to run.
  TLuaFunction* any = mSuccessFn ? mSuccessFn : mErrorFn ? mErrorFn : mCancelFn;
  if (!any) return;
  TWindowScript* script = TWindowScript::GetInstance();
  if (script && script->GetOwnState() && any->GetState() == script->GetOwnState())
    mScriptAlive = script->GetModuleObject<TResponderAnchor>().mLiveness.Token();
  else
    // Not the window script's: never called, never touched.
    mScriptAlive = std::make_shared<const bool>(false);
}

void LuaResponder::Release(TLuaFunction* function) {
  if (!function) return;
  if (mScriptAlive && *mScriptAlive) {
    delete function;
    return;
  }
  // The handle's destructor would reach into a closed state: end the
  // object's life without it.
  ::operator delete(static_cast<void*>(function));
}

void LuaResponder::Replace(TLuaFunction** slot, TLuaFunction* function) {
  // Without this check, setting the function already held would free it and then keep the dangling
  // pointer.
  if (*slot == function) return;
  Release(*slot);
  *slot = function;
  Anchor();
}

void LuaResponder::SetSuccessFn(TLuaFunction* function) { Replace(&mSuccessFn, function); }
void LuaResponder::SetErrorFn(TLuaFunction* function) { Replace(&mErrorFn, function); }
void LuaResponder::SetCancelFn(TLuaFunction* function) { Replace(&mCancelFn, function); }

void LuaResponder::DoOnSuccess() { Call(mSuccessFn, "success"); }
void LuaResponder::DoOnError() { Call(mErrorFn, "error"); }
void LuaResponder::DoOnCancel() { Call(mCancelFn, "cancel"); }

void LuaResponder::Call(TLuaFunction* function, const char* which) {
  if (!function) {
    CV52::jxWriteDbgOnce(str::getFormatted("LuaResponder:missing:%s", which),
                         str::getFormatted("LuaResponder: no %s function; the %s callback does nothing", which, which));
    return;
  }
  lua_State* L = WindowScriptState();
  // The last test catches a handle from another state than the one the current window script owns.
  if (!L || !mScriptAlive || !*mScriptAlive || function->GetState() != L) {
    CV52::jxWriteDbgOnce(str::getFormatted("LuaResponder:nostate:%s", which),
                         str::getFormatted("LuaResponder: the window script that gave the %s function has no Lua "
                                           "state now; the callback does nothing",
                                           which));
    return;
  }
  if (!lua_checkstack(L, 2)) return;
  // With 5 values on the stack, the handler goes to 6 and the function to 7, so top + 1 names the
  // handler. Only locals are used after the call, so the script may cause this responder's
  // deletion meanwhile.
  const int top = lua_gettop(L);
  CV52::jxLuaPushErrorHandler(L);
  function->Push();
  // The error handler reports a script error; it goes no further.
  lua_pcall(L, 0, 0, top + 1);
  lua_settop(L, top);
}
