// Ending the program while a script runs. A termination request (SIGTERM,
// SIGINT) arrives as a signal; the host only looks at it between frames, and
// a script that never returns keeps it from looking. So the signal handler
// also interrupts Lua: it sets a hook on every state that may be running
// Lua, and the hook raises the error "the program is ending" at the running
// code's every instruction, wherever it is caught, until the engine's own
// protected call returns and the host, between frames, ends the program as
// it ends it for any termination.
//
// The running code is one of: a state the engine made (jxLuaNewState, over
// its arena, known from its making to its closing), a coroutine the engine
// resumes (jxLuaResume), or a coroutine a script resumes (the
// `coroutine.resume` and `coroutine.wrap` that jxLuaInstallResume puts in
// place of the base library's, which do the same and are known while they
// run). A hook on a thread that is no longer known stays until the thread
// next runs, and removes itself there once the request has been handled.
//
// jxLuaInterruptAll is async-signal-safe (lua_sethook is, and the lists of
// states are fixed arrays of atomics); the rest runs on the thread that runs
// the state. Configuration read: none.
#pragma once

#include <cstddef>

struct lua_State;

namespace CV52 {

// From a signal handler: every known state raises an error at its next
// instruction, and at every one after, until jxLuaEndInterrupt.
void jxLuaInterruptAll();
// The host has control again: the hooks go, and Lua runs as before.
void jxLuaEndInterrupt();
bool jxLuaInterrupted();

// lua_resume, with `co` known while it runs.
int jxLuaResume(lua_State* co, int nargs);

// Puts the engine's `coroutine.resume` and `coroutine.wrap` in place of the
// base library's (which must be open). Raises Lua errors (call it
// protected, or where an error cannot happen: the table exists).
int jxLuaInstallResume(lua_State* L);

// The states made over an arena: known from their making to their closing.
// The token forgets the state; kLuaUnknownState when every slot is taken.
inline constexpr size_t kLuaUnknownState = 4096;
size_t jxLuaKnowState(lua_State* L);
void jxLuaForgetState(size_t token);

}  // namespace CV52
