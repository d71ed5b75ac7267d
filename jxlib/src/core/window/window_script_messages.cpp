// The window script's message protocol (OnMessage, InjectFunction, Resume,
// HandleGetMessage, CloseRequested) and its message globals:
// HandleGetMessage, CreateNamedMessage, CreateCloseMessage, PostMessage,
// PostMessageToParent.
//
// A message or command that finds the flow busy is appended to
// gMessageQueue or gCommandQueue through the C API, not by running
// "table.insert(gMessageQueue, gMessageToQueue); gMessageToQueue = nil"
// (or its gMessageCommand and __injectfunction_temp forms). That text
// would make the engine depend on globals a script can write: a script
// that replaced table.insert would lose every queued message, or, with a
// replacement that posts a message, keep the dispatch loop going forever;
// a globals table whose metatable refuses new names would refuse the
// temporary globals. So queueing runs no script code and touches no global
// but the queue, and it costs no compile of a chunk per message.
#include <lua5.1/lauxlib.h>

#include <optional>

#include "base/debug.h"
#include "core/lua/instruction_budget.h"
#include "core/lua/lua_table.h"
#include "core/outside_number.h"
#include "core/services.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/platform_globals.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"

namespace CV52 {

namespace {

// The registry slot that names the live window script of a state; cleared
// when the script goes, so a raw global never reaches a dead one.
char sWindowScriptKey;

TWindowScript* ScriptOf(lua_State* L) {
  lua_pushlightuserdata(L, &sWindowScriptKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  TWindowScript* script = static_cast<TWindowScript*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return script;
}

int SetScriptSlot(lua_State* L) {
  lua_pushlightuserdata(L, &sWindowScriptKey);
  lua_pushvalue(L, 1);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Appends argument 2 to the global table named by argument 1 (a light
// userdata holding the name); a missing queue is made. Raw reads and
// writes: no script code runs while the engine queues, whatever metatable
// the globals or the queue carry.
int AppendValue(lua_State* L) {
  const char* queue = static_cast<const char*>(lua_touserdata(L, 1));
  lua_pushstring(L, queue);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, queue);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
  lua_pushvalue(L, 2);
  lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  return 0;
}

// Registry references of the global names read at every resume: a name
// pushed from its reference is not hashed again.
int MakeKeyRefs(lua_State* L) {
  int* refs = static_cast<int*>(lua_touserdata(L, 1));
  lua_pushliteral(L, "gDeferredCommand");
  refs[0] = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushliteral(L, "gYieldResult");
  refs[1] = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

// Pushes the global named by the reference, read raw (raises nothing; a
// missing reference reads nil).
void PushGlobalByRef(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_rawget(L, LUA_GLOBALSINDEX);
}

// CreateNamedMessage(type, name) and CreateCloseMessage(): a new message
// that Lua owns.
int CreateNamedMessage(lua_State* L) {
  if (!ScriptOf(L)) return 0;
  const int type = TWindowStyle::CheckInt(lua_tonumber(L, 1), "CreateNamedMessage's type", 0, INT32_MIN, INT32_MAX);
  size_t n = 0;
  const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &n) : "";
  jxPushMessage(L, new TMessage(type, str(name, n), nullptr));
  return 1;
}

int CreateCloseMessage(lua_State* L) {
  TWindowScript* script = ScriptOf(L);
  if (!script) return 0;
  TWindow* current = script->GetCurrentWindow();
  jxPushMessage(L, new TMessage(TMessage::kCloseWindow, current ? current->GetID() : str(), nullptr));
  return 1;
}

// PostMessage(message) and PostMessageToParent(message): anything but a
// message userdata is not posted.
int Post(lua_State* L, bool toParent) {
  TWindowManager* wm = TWindowManager::GetInstance();
  if (!ScriptOf(L) || !wm || !jxToMessage(L, 1)) return 0;
  lua_settop(L, 1);
  TLuaMessageWrapper* wrapper = new TLuaMessageWrapper(L);
  if (toParent) {
    TModalWindow* top = wm->GetTopModalWindow();
    wrapper->SetTarget(top ? top->GetParent() : nullptr);
  }
  wm->PostWindowMessage(wrapper);
  return 0;
}

int PostMessage(lua_State* L) { return Post(L, false); }
int PostMessageToParent(lua_State* L) { return Post(L, true); }

// _ReportError(thread, message): logs a script error with the traceback of
// the (dead) coroutine it happened in, or of the caller when the thread is
// nil (a compile error).
int ReportError(lua_State* L) {
  lua_State* failed = lua_tothread(L, 1);
  if (!failed || failed == L || !lua_checkstack(failed, 2)) {
    jxLuaReportError(L, 2, 1);
    return 0;
  }
  lua_pushvalue(L, 2);
  lua_xmove(L, failed, 1);
  jxLuaReportError(failed, -1, 0);
  lua_pop(failed, 1);
  return 0;
}

}  // namespace

// HandleGetMessage([ms]): blocks the screen flow until a message, a command
// or (with a number) the time-out.
int jxWindowScriptHandleGetMessage(lua_State* L) {
  // Upvalue 1 is the script's box (emptied when the script goes), 2 and 3
  // the names "gDeferredCommand" and "gYieldResult"; called without them,
  // the registry names the script and holds the names.
  void* box = lua_touserdata(L, lua_upvalueindex(1));
  TWindowScript* script = box ? *static_cast<TWindowScript**>(box) : ScriptOf(L);
  if (!script) return 0;
  // Only a coroutine can wait. On the main state the wait gives up at once:
  // it answers nil, nil and true, which the screen flow's waits take for a
  // wait that cannot be, so that no loop of theirs asks again. The thread the
  // host drives is a coroutine unless it is the script's own state; any other
  // caller is asked.
  lua_State* driven = script->GetState();
  if (L != driven || driven == script->GetOwnState()) {
    const bool main = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    if (main) {
      jxWriteDbg("ERROR HandleGetMessage: called outside the screen flow; nothing to wait in, the wait gives up");
      lua_pushnil(L);
      lua_pushnil(L);
      lua_pushboolean(L, 1);
      return 3;
    }
  }
  if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TNUMBER) {
    // A wait whose end has passed (a negative time) is none, as ordinary
    // as a late frame; the longest is about 24 days.
    const int32_t ms = ClampToInt(lua_tonumber(L, 1), 0, INT32_MAX);
    script->SetDelay(static_cast<unsigned>(ms), TAnimTask::kRepeatFromNow);
  } else {
    script->Pause();
  }
  // The wait is seen from the host: the thread the host drives (a dialog's
  // protected run nests a coroutine inside it) and the number of host
  // resumes around the one that is about to return.
  script->mWaiting = true;
  script->mWaitThread = driven;
  script->mWaitDepth = script->mResumeDepth - 1;
  // Whether the host has a deferred command to run after this yield is known
  // here when the yield goes straight back to it; through a dialog's nested
  // coroutine, Lua runs before the host looks, so the host looks itself.
  // The arguments stay below what is pushed: a yield hands over only the
  // values on top.
  const auto pushGlobal = [L, box](int upvalue, int ref) {
    if (!box) return PushGlobalByRef(L, ref);
    lua_pushvalue(L, lua_upvalueindex(upvalue));
    lua_rawget(L, LUA_GLOBALSINDEX);
  };
  script->mDeferredKnown = L == driven;
  if (script->mDeferredKnown) {
    pushGlobal(2, script->mDeferredCommandRef);
    script->mDeferredPending = lua_isfunction(L, -1);
    lua_pop(L, 1);
  }
  pushGlobal(3, script->mYieldResultRef);
  return lua_yield(L, 1);
}

namespace {

// Argument 1: a light userdata holding the int that receives the registry
// reference of the script's box (argument 2, a light userdata: the script).
int RegisterRaw(lua_State* L) {
  int* boxRef = static_cast<int*>(lua_touserdata(L, 1));
  *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = lua_touserdata(L, 2);
  lua_pushvalue(L, -1);
  *boxRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushliteral(L, "gDeferredCommand");
  lua_pushliteral(L, "gYieldResult");
  lua_pushcclosure(L, jxWindowScriptHandleGetMessage, 3);
  lua_setfield(L, LUA_GLOBALSINDEX, "HandleGetMessage");
  const luaL_Reg globals[] = {{"CreateNamedMessage", CreateNamedMessage},
                              {"CreateCloseMessage", CreateCloseMessage},
                              {"PostMessage", PostMessage},
                              {"PostMessageToParent", PostMessageToParent},
                              {"_ReportError", ReportError}};
  for (const luaL_Reg& global : globals) {
    lua_pushcfunction(L, global.func);
    lua_setfield(L, LUA_GLOBALSINDEX, global.name);
  }
  return 0;
}

}  // namespace

void TWindowScript::RegisterMessageGlobals() {
  lua_State* L = GetOwnState();
  lua_pushlightuserdata(L, this);
  jxLuaCallProtected(L, SetScriptSlot, 1, 0, "TWindowScript");
  lua_pushlightuserdata(L, &mBoxRef);
  lua_pushlightuserdata(L, this);
  jxLuaCallProtected(L, RegisterRaw, 2, 0, "TWindowScript: the message globals");
  int refs[2] = {LUA_NOREF, LUA_NOREF};
  lua_pushlightuserdata(L, refs);
  jxLuaCallProtected(L, MakeKeyRefs, 1, 0, "TWindowScript: the names read at every resume");
  mDeferredCommandRef = refs[0];
  mYieldResultRef = refs[1];
}

void TWindowScript::UnregisterMessageGlobals() {
  lua_State* L = GetOwnState();
  if (!L) return;
  if (mBoxRef != LUA_NOREF && mBoxRef != LUA_REFNIL) {
    // A HandleGetMessage kept by a script then answers nothing.
    lua_rawgeti(L, LUA_REGISTRYINDEX, mBoxRef);
    if (void* box = lua_touserdata(L, -1)) *static_cast<void**>(box) = nullptr;
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, mBoxRef);
    mBoxRef = LUA_NOREF;
  }
  if (ScriptOf(L) != this) return;
  lua_pushnil(L);
  jxLuaCallProtected(L, SetScriptSlot, 1, 0, "TWindowScript");
}

// --- The protocol -------------------------------------------------------------------

void TWindowScript::PushMessageValue(TMessage* message) {
  jxPushMessage(GetOwnState(), message);
}

void TWindowScript::AppendToQueue(const char* queue, const char* what) {
  lua_State* own = GetOwnState();
  lua_pushlightuserdata(own, const_cast<char*>(queue));
  lua_insert(own, -2);
  jxLuaCallProtected(own, AppendValue, 2, 0, what);
}

bool TWindowScript::OnMessage(TMessage* message, TLuaFunction* command) {
  lua_State* own = GetOwnState();
  if (!own) {
    delete message;
    return true;
  }
  const int height = lua_gettop(own);
  if (mWaiting && CoroutineWaiting()) {
    // Built on the main state, then moved: nothing runs on the suspended
    // coroutine's stack but the resume itself.
    PushMessageValue(message ? message : new TMessage(TMessage::kCommandOnly, str(), nullptr));
    int nargs = 1;
    if (command) {
      command->Push();
      if (command->GetState() != own) lua_xmove(command->GetState(), own, 1);
      nargs = 2;
    }
    lua_xmove(own, GetState(), nargs);
    Resume(nargs);
    lua_settop(own, height);
    return true;
  }
  if (message) {
    PushMessageValue(message);
    AppendToQueue("gMessageQueue", "TWindowScript::OnMessage queueing a message");
  }
  if (command) {
    command->Push();
    if (command->GetState() != own) lua_xmove(command->GetState(), own, 1);
    AppendToQueue("gCommandQueue", "TWindowScript::OnMessage queueing a command");
  }
  lua_settop(own, height);
  return true;
}

bool TWindowScript::InjectFunction() {
  lua_State* L = GetState();
  lua_State* own = GetOwnState();
  if (mWaiting && mWaitThread == L && mWaitDepth == mResumeDepth && CoroutineWaiting()) {
    lua_pushnil(L);
    lua_insert(L, -2);
    // Delivered: whatever the flow does with it, it is never run again.
    Resume(2);
    return true;
  }
  // The flow is busy: the command waits in gCommandQueue.
  if (L != own) lua_xmove(L, own, 1);
  AppendToQueue("gCommandQueue", "InjectFunction deferring a command");
  return true;
}

int TWindowScript::Resume(int nargs) {
  mWaiting = false;
  ++mResumeCount;
  ++mResumeDepth;
  int status = TScript::Resume(nargs);
  --mResumeDepth;
  status = RunDeferredCommands(status);
  mWaitThread = GetState();
  // A flow that gave up the frame without waiting for a message (Yield)
  // goes on at the next frame, whoever resumed it.
  if (status == 1 && !mWaiting && IsPaused()) SetDelay(0, kRepeatFromNow);
  if (status > 1) {
    // The flow ended with an error (already reported with its traceback):
    // a dialog may have switched input off, and nobody else would turn it
    // back on.
    jxWriteDbg(str::getFormatted("ERROR TWindowScript: the screen flow ended with error %d; input is on again",
                                 status));
    TEngineServices::Get().IgnoreInputEvents(false);
  }
  return status;
}

int TWindowScript::RunDeferredCommands(int status) {
  lua_State* own = GetOwnState();
  // A loop, not a recursion: many deferred commands keep the C stack flat.
  while (status == 1 && own) {
    // The flow stopped in HandleGetMessage, which looked already.
    if (mWaiting && mDeferredKnown && !mDeferredPending) return status;
    const int height = lua_gettop(own);
    if (!lua_checkstack(own, 4)) return status;
    // Raw reads and a raw clear of a key that exists: nothing here raises.
    PushGlobalByRef(own, mDeferredCommandRef);
    if (!lua_isfunction(own, -1)) {
      lua_settop(own, height);
      return status;
    }
    lua_rawgeti(own, LUA_REGISTRYINDEX, mDeferredCommandRef);
    lua_pushnil(own);
    lua_rawset(own, LUA_GLOBALSINDEX);
    jxLuaPushErrorHandler(own);
    lua_insert(own, -2);
    int called;
    {
      // A deferred command is a run between two waits too.
      std::optional<TLuaInstructionBudget> budget;
      BoundRun(budget, own);
      called = lua_pcall(own, 0, 1, height + 1);
    }
    if (called != 0) {
      lua_settop(own, height);
      lua_pushnil(own);
    } else {
      lua_remove(own, height + 1);
    }
    lua_State* flow = GetState();
    if (flow == own || !CoroutineWaiting()) {
      lua_settop(own, height);
      return status;
    }
    lua_xmove(own, flow, 1);
    // The result answers the wait (or yield) the flow stopped in: from here
    // on it waits no more until it says so again.
    mWaiting = false;
    ++mResumeCount;
    ++mResumeDepth;
    status = TScript::Resume(1);
    --mResumeDepth;
  }
  return status;
}

void TWindowScript::CloseRequested() {
  mCloseRequested = true;
  lua_State* L = GetState();
  const int height = L ? lua_gettop(L) : 0;
  if (TPlatformGlobals* platform = FindModuleObject<TPlatformGlobals>()) platform->StopMovie();
  if (L && GetState() == L) lua_settop(L, height);
}

}  // namespace CV52
