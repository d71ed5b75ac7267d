// The Lua global modules: every Lua global a window script offers beyond its
// own window and message globals comes from a module, a name and a function
// that binds the module's globals on the script with core/lua/binding.h.
//
// Every new window script runs, in this order: the engine's modules
// ("platform", "assets", "sprites", see EngineModules), its own window and
// message globals, the game store's globals, the window and sprite type
// constructors and the screen-flow chunk; then the registered modules, in
// the order they were registered (mobile/, then the game), so that a
// registered module may replace any global the engine defined before it.
// A new coroutine defines the host globals again on the shared state
// (DebugOut among them); the script then runs the registered modules again,
// so what they bind stays in force.
//
// A module that needs state of its own per script keeps it in an object the
// script holds for it (TWindowScript::GetModuleObject<T>), made on the
// module's first run and destroyed with the script; its globals bind to that
// object with its liveness token. A module of a long-lived service binds to
// the service instead.
//
// A game subsystem adds its globals once at start, before or after the
// window script exists:
//
//   void BindScoreGlobals(TWindowScript& script) {
//     jxLuaBind(script.GetOwnState(), "GetHighScore", scores, &TScores::GetHigh, scores->Token());
//   }
//   TLuaModules::Get().Register(str("scores"), &BindScoreGlobals);
//
// A module registered while window scripts live runs on each of them at
// once. The registry lives in the services context (TEngineServices::
// mLuaModules), made on first use; TEngineServices::Reset empties it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <vector>

#include "base/str.h"

namespace CV52 {

class TWindowScript;

// Binds a module's globals on `script` (its state is script.GetOwnState()).
// A registered module's function runs again on the same script after each
// new coroutine, so it binds the same globals each time (GetModuleObject
// answers the object made the first time).
using TLuaModuleBind = void (*)(TWindowScript& script);

struct SLuaModule {
  str mName;
  TLuaModuleBind mBind = nullptr;
};

class TLuaModules {
 public:
  // The engine's modules in the order every script runs them first:
  // "platform" (random numbers, time, configuration, clipboard, input, the
  // movie host: platform_globals.h), "assets" (loaders, sounds, strings,
  // JSON: asset_globals.h), "sprites" (the sprite library: sprite_globals.h).
  static const std::vector<SLuaModule>& EngineModules();

  // The context's registry, made on first use.
  static TLuaModules& Get();
  // The context's registry when one was made, else null (nothing registered).
  static TLuaModules* Peek();

  // Appends the module, or gives a module registered under the same name the
  // new function in its place; then runs it on every live window script.
  // Refused (false, one line) for an empty name, a null function or the name
  // of an engine module.
  bool Register(const str& name, TLuaModuleBind bind);
  // Forgets the module: scripts made from now on do not run it (those that
  // ran it keep its globals). False when no module has the name.
  bool Unregister(const str& name);
  // The registered modules in their order.
  const std::vector<SLuaModule>& GetRegistered() const { return mModules; }

 private:
  std::vector<SLuaModule> mModules;
};

}  // namespace CV52
