/*
 * Keeps an ordered list of named binding functions, one entry per name, in the engine's services
 * context. Registering changes the list first and then runs the function on the live window
 * scripts, while unregistering only removes the entry.
 */
#include "core/window/lua_modules.h"

#include <memory>

#include "base/debug.h"
#include "core/services.h"
#include "core/window/asset_globals.h"
#include "core/window/platform_globals.h"
#include "core/window/sprite_globals.h"
#include "core/window/window_script.h"

namespace CV52 {

const std::vector<SLuaModule>& TLuaModules::EngineModules() {
  static const std::vector<SLuaModule> sModules = {{str("platform"), &TPlatformGlobals::Bind},
                                                   {str("assets"), &TAssetGlobals::Bind},
                                                   {str("sprites"), &TSpriteGlobals::Bind}};
  return sModules;
}

TLuaModules& TLuaModules::Get() {
  TServiceSlot<TLuaModules>& slot = TEngineServices::Get().mLuaModules;
  if (TLuaModules* modules = slot.Get()) return *modules;
  // The slot takes ownership, so later calls return this same registry.
  return *slot.Own(std::make_unique<TLuaModules>());
}

TLuaModules* TLuaModules::Peek() { return TEngineServices::Get().mLuaModules.Get(); }

bool TLuaModules::Register(const str& name, TLuaModuleBind bind) {
  if (name.empty() || !bind) {
    jxWriteDbg(str::getFormatted("ERROR TLuaModules::Register: module \"%s\" has no name or no function; not registered",
                                 name));
    return false;
  }
  // Engine names are checked first, so a registered entry never shares one.
  for (const SLuaModule& engine : EngineModules()) {
    if (engine.mName == name) {
      jxWriteDbg(str::getFormatted("ERROR TLuaModules::Register: \"%s\" is an engine module; not registered", name));
      return false;
    }
  }
  SLuaModule* module = nullptr;
  for (SLuaModule& registered : mModules)
    if (registered.mName == name) module = &registered;
  if (module) {
    // Replacing in place keeps the module's position: giving the second of three a new function
    // leaves it second.
    module->mBind = bind;
  } else {
    mModules.push_back(SLuaModule{name, bind});
    // Taken after push_back, which may reallocate the list and invalidate earlier pointers.
    module = &mModules.back();
  }
  // Copied: a module's function may register another, which may move the list.
  const SLuaModule run = *module;
  TWindowScript::RunModuleOnLiveScripts(run);
  return true;
}

bool TLuaModules::Unregister(const str& name) {
  for (auto it = mModules.begin(); it != mModules.end(); ++it) {
    if (it->mName == name) {
      // Erasing invalidates the iterator, so the loop ends here; Register keeps names unique, so
      // no other entry can match.
      mModules.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace CV52
