// The window script: construction, the window stack, the window types and
// the screen-flow chunk. The globals live in window_script_*.cpp.
#include "core/window/window_script.h"

#include <lua5.1/lauxlib.h>

#include <algorithm>
#include <cstring>

#include "core/assets/asset_loader.h"
#include "core/debug.h"
#include "core/lua/lua_table.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen_init.h"
#include "core/window/slider.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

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

}  // namespace

TWindowScript::TWindowScript(lua_State* L) : TScript(L) {
  lua_State* own = GetOwnState();
  if (!own) return;
  RegisterPlatformGlobals();
  RegisterAssetGlobals();
  RegisterWindowGlobals();
  RegisterMessageGlobals();
  AddWindowType(str("Window"), TWindow::ClassId());
  AddWindowType(str("Slider"), TSlider::ClassId());
  jxInstallMessageMetatable(own);
  RunScreenInit();
}

TWindowScript::~TWindowScript() {
  StopMovie();
  UnregisterMessageGlobals();
  if (lua_State* own = GetOwnState()) lua_gc(own, LUA_GCCOLLECT, 0);
  mLoaders.clear();
  mRetiredLoaders.clear();
  mWindowStack.clear();
}

TWindowScript* TWindowScript::GetInstance() {
  TWindowManager* wm = TWindowManager::GetInstance();
  return wm ? wm->GetScript() : nullptr;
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

bool TWindowScript::AddWindowType(const str& name, int classId) {
  if (!IsLuaIdentifier(name)) {
    jxWriteDbg(str::getFormatted("ERROR TWindowScript::AddWindowType: \"%s\" is not a Lua name; type not registered",
                                 name));
    return false;
  }
  lua_State* own = GetOwnState();
  if (!own) return false;
  // The name is an identifier, so the source below reads it as one.
  const str source = str::getFormatted(
      "function %s(t) Creating(\"%s\", t) t.typename = \"%s\" return function() DoWindow(t) end end", name, name,
      name);
  const int height = lua_gettop(own);
  jxLuaPushErrorHandler(own);
  if (luaL_loadbuffer(own, source.get_utf8(), static_cast<size_t>(source.bytes()), "AddWindowType") == 0)
    lua_pcall(own, 0, 0, height + 1);
  lua_settop(own, height);
  mWindowTypes[name] = classId;
  return true;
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
                                 window->GetTypeName(), window->GetName()));
    delete window;
    return false;
  }
  bool adopted = parent->AdoptChild(window, true);
  if (!adopted) {
    // The refused window has no parent: nothing else would ever delete it.
    delete window;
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
