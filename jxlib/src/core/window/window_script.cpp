// The window script: construction, the Lua modules it runs, the window
// stack, the window types and the screen-flow chunk. Its own globals live in
// window_script_*.cpp, the engine modules' in *_globals.cpp.
#include "core/window/window_script.h"

#include <lua5.1/lauxlib.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "base/debug.h"
#include "core/game_state.h"
#include "core/lua/lua_table.h"
#include "core/services.h"
#include "core/sprite/animated_sprite.h"
#include "core/sprite/sprite.h"
#include "core/window/asset_globals.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/lua_modules.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/platform_globals.h"
#include "core/window/screen_init.h"
#include "core/window/slider.h"
#include "core/window/sprite_globals.h"
#include "core/window/text_edit.h"
#include "core/window/text_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "core/window/window_types.h"

namespace CV52 {

namespace {

bool IsLuaKeyword(const str& name) {
  static const char* const kKeywords[] = {"and",  "break", "do",     "else", "elseif", "end",   "false",
                                          "for",  "function", "if",  "in",   "local",  "nil",   "not",
                                          "or",   "repeat", "return", "then", "true",  "until", "while"};
  for (const char* keyword : kKeywords)
    if (name == keyword) return true;
  return false;
}

// A name Lua reads as one identifier: a letter or "_", then letters, digits
// and "_", and no keyword.
bool IsLuaIdentifier(const str& name) {
  const char* s = name.get_utf8();
  const size_t n = static_cast<size_t>(name.bytes());
  if (n == 0 || std::strlen(s) != n) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(s[0])) return false;
  for (size_t i = 1; i < n; ++i)
    if (!letter(s[i]) && !(s[i] >= '0' && s[i] <= '9')) return false;
  return !IsLuaKeyword(name);
}

// The live scripts in the order they were made, in the services context's
// process state; the engine's windowScriptState hook answers the latest
// one's state.
struct SLiveScripts {
  std::vector<TWindowScript*> mScripts;
};

std::vector<TWindowScript*>& LiveScripts() { return TEngineServices::Get().mProcessState.Get<SLiveScripts>().mScripts; }

lua_State* LatestScriptState() { return LiveScripts().empty() ? nullptr : LiveScripts().back()->GetOwnState(); }

}  // namespace

TWindowScript::TWindowScript(lua_State* L) : TScript(L) {
  lua_State* own = GetOwnState();
  if (!own) return;
  SetRunBudget(kWindowScriptInstructions, kWindowScriptBudgetMessage, kWindowScriptCpuNs, kWindowScriptCpuMessage);
  for (const SLuaModule& module : TLuaModules::EngineModules()) RunModule(module);
  RegisterWindowGlobals();
  RegisterMessageGlobals();
  // The store's globals work on the store of the moment, so they can be
  // defined before the store exists.
  TGameState::RegisterLuaGlobals(own);
  // The engine's and the game's window and sprite types, from the one
  // catalogue.
  jxTypeCatalogue().ApplyTo(*this);
  jxInstallMessageMetatable(own);
  RunScreenInit();
  if (const TLuaModules* modules = TLuaModules::Peek())
    for (const SLuaModule& module : std::vector<SLuaModule>(modules->GetRegistered())) RunModule(module);
  LiveScripts().push_back(this);
  TEngineServices::Get().GetLifecycleHooks().windowScriptState = &LatestScriptState;
}

TWindowScript::~TWindowScript() {
  // From here on nothing reaches the state through the hook.
  std::vector<TWindowScript*>& live = LiveScripts();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  lua_State* (*&hook)() = TEngineServices::Get().GetLifecycleHooks().windowScriptState;
  if (live.empty() && hook == &LatestScriptState) hook = nullptr;
  if (TPlatformGlobals* platform = FindModuleObject<TPlatformGlobals>()) platform->StopMovie();
  UnregisterMessageGlobals();
  if (lua_State* own = GetOwnState()) lua_gc(own, LUA_GCCOLLECT, 0);
  while (!mModuleObjects.empty()) {
    // Taken out first: nothing finds an object while it is destroyed.
    std::unique_ptr<TModuleObject> object = std::move(mModuleObjects.back().second);
    mModuleObjects.pop_back();
    object.reset();
  }
  mWindowStack.clear();
}

TWindowScript* TWindowScript::GetInstance() {
  TWindowManager* wm = TWindowManager::GetInstance();
  return wm ? wm->GetScript() : nullptr;
}

// --- Lua modules -------------------------------------------------------------------

void TWindowScript::RunModule(const SLuaModule& module) {
  lua_State* own = GetOwnState();
  if (!own || !module.mBind) return;
  const int height = lua_gettop(own);
  try {
    module.mBind(*this);
  } catch (const std::exception& e) {
    jxWriteDbg(str::getFormatted("ERROR TWindowScript: Lua module \"%s\" failed: %s", module.mName, e.what()));
  } catch (...) {
    jxWriteDbg(str::getFormatted("ERROR TWindowScript: Lua module \"%s\" failed", module.mName));
  }
  lua_settop(own, height);
}

void TWindowScript::RunModuleOnLiveScripts(const SLuaModule& module) {
  // Copied: a module's function may make or end a script.
  const std::vector<TWindowScript*> live = LiveScripts();
  for (TWindowScript* script : live)
    if (std::find(LiveScripts().begin(), LiveScripts().end(), script) != LiveScripts().end()) script->RunModule(module);
}

void TWindowScript::HostGlobalsRedefined() {
  const TLuaModules* modules = TLuaModules::Peek();
  if (!modules || modules->GetRegistered().empty()) return;
  for (const SLuaModule& module : std::vector<SLuaModule>(modules->GetRegistered())) RunModule(module);
}

const std::shared_ptr<TSprite>& TWindowScript::GetRootSprite() const {
  static const std::shared_ptr<TSprite> sNone;
  const TSpriteGlobals* sprites = FindModuleObject<TSpriteGlobals>();
  return sprites ? sprites->GetRootSprite() : sNone;
}

const std::vector<std::shared_ptr<TSprite>>& TWindowScript::GetSpriteStack() const {
  static const std::vector<std::shared_ptr<TSprite>> sNone;
  const TSpriteGlobals* sprites = FindModuleObject<TSpriteGlobals>();
  return sprites ? sprites->GetSpriteStack() : sNone;
}

size_t TWindowScript::GetLoaderCount() const {
  const TAssetGlobals* assets = FindModuleObject<TAssetGlobals>();
  return assets ? assets->GetLoaderCount() : 0;
}

void TWindowScript::RunScreenInit() {
  lua_State* own = GetOwnState();
  const int height = lua_gettop(own);
  // Errors are reported through the handler; the script goes on without the
  // part of the chunk that failed.
  jxLuaPushErrorHandler(own);
  if (luaL_loadbuffer(own, kScreenInitSource, sizeof kScreenInitSource - 1, "gScreenInit") == 0)
    lua_pcall(own, 0, 0, height + 1);
  else
    jxWriteDbg(str::getFormatted("ERROR TWindowScript: the screen-flow chunk does not compile: %s",
                                 lua_tostring(own, -1) ? lua_tostring(own, -1) : "?"));
  lua_settop(own, height);
}

// --- The window stack ------------------------------------------------------------

void TWindowScript::NewModalWindow(TModalWindow* modal) {
  mWindowStack.clear();
  if (modal) mWindowStack.push_back(modal);
}

void TWindowScript::PushWindow(TWindow* window) {
  if (window) mWindowStack.push_back(window);
}

void TWindowScript::PopWindow() {
  if (mWindowStack.size() > 1) mWindowStack.pop_back();
}

void TWindowScript::ForgetWindow(TWindow* window) {
  mWindowStack.erase(std::remove(mWindowStack.begin(), mWindowStack.end(), window), mWindowStack.end());
}

// --- Window types -------------------------------------------------------------------

bool TWindowScript::DefineTypeConstructor(const str& name, const char* builder, const char* what) {
  if (!IsLuaIdentifier(name)) {
    jxWriteDbg(str::getFormatted("ERROR TWindowScript::%s: \"%s\" is not a Lua name; type not registered", what,
                                 jxLogExcerpt(name)));
    return false;
  }
  lua_State* own = GetOwnState();
  if (!own) return false;
  // The name is an identifier, so the source below reads it as one.
  const str source = str::getFormatted(
      "function %s(t) Creating(\"%s\", t) t.typename = \"%s\" return function() %s(t) end end", name, name, name,
      builder);
  const int height = lua_gettop(own);
  jxLuaPushErrorHandler(own);
  if (luaL_loadbuffer(own, source.get_utf8(), static_cast<size_t>(source.bytes()), what) == 0)
    lua_pcall(own, 0, 0, height + 1);
  lua_settop(own, height);
  return true;
}

bool TWindowScript::AddWindowType(const str& name, int classId) {
  if (!DefineTypeConstructor(name, "DoWindow", "AddWindowType")) return false;
  mWindowTypes[name] = classId;
  return true;
}

bool TWindowScript::AddSpriteType(const str& name, int classId) {
  if (!DefineTypeConstructor(name, "DoSprite", "AddSpriteType")) return false;
  mSpriteTypes[name] = classId;
  return true;
}

int TWindowScript::GetSpriteType(const str& name) const {
  const auto found = mSpriteTypes.find(name);
  return found == mSpriteTypes.end() ? 0 : found->second;
}

int TWindowScript::GetWindowType(const str& name) const {
  const auto found = mWindowTypes.find(name);
  return found == mWindowTypes.end() ? 0 : found->second;
}

bool TWindowScript::InitWindow(TWindow* window, TLuaTable* style) {
  if (!window) return false;
  TWindow* parent = GetCurrentWindow();
  if (!parent) {
    jxWriteDbg(str::getFormatted("ERROR TWindowScript::InitWindow: no window to put %s[%s] in; not created",
                                 window->GetTypeName(), jxLogExcerpt(window->GetName())));
    delete window;
    return false;
  }
  bool adopted = parent->AdoptChild(window, true);
  if (!adopted) {
    // The refused window is already on its way out: AdoptChild handed it to
    // the window manager's deferred destruction.
    window = new TWindow();
    window->SetFlags(window->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
    parent->AdoptChild(window, true);
  }
  TWindowStyle windowStyle(style);
  window->Init(windowStyle);
  PushWindow(window);
  SetGlobalNumber(str("gDialogWidth"), window->GetWindowWidth());
  SetGlobalNumber(str("gDialogHeight"), window->GetWindowHeight());
  return adopted;
}

bool TWindowScript::EnableStringTable(bool on) {
  const bool previous = mStringTable;
  mStringTable = on;
  return previous;
}

}  // namespace CV52
