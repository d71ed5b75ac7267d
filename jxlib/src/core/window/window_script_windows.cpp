// The window script's window globals: creation from descriptions
// (GenericCreate, PostCreate, PopWindow, SetWindowName, DoFitToChildren,
// SetWindowDeviceRelative), modal windows (PushModal, DoPopModal,
// ClearModalChildren, GetWindowDepth), addressing windows by name
// (GetLabel, SetLabel, SetPosition, SetWindowVisible, DestroyWindow,
// RealSetFocus, the button and image globals), labels (StripKeyFromLabel,
// TagHotKey), hotkeys, UpdateWindow and FillRect.
#include <lua5.1/lauxlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/outside_number.h"
#include "core/render/renderer.h"
#include "core/texture/texture.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/layered_window.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "core/window/window_texture.h"

namespace CV52 {

namespace {

// StripKeyFromLabel(label) -> label without its first "&", key ("@" and the
// character after the "&" when it is ASCII, else "").
int StripKeyFromLabel(lua_State* L) {
  size_t n = 0;
  // lua_tolstring turns a number into a string in place, so a numeric label works as well. Any
  // other type counts as an empty label with n left at 0. The pointer stays valid because the
  // argument stays on the stack.
  const char* label = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? lua_tolstring(L, 1, &n) : "";
  // The search goes by length, not up to a zero byte, since a Lua string may contain zeros.
  const char* amp = static_cast<const char*>(std::memchr(label, '&', n));
  if (!amp) {
    lua_pushlstring(L, label, n);
    lua_pushliteral(L, "");
    return 2;
  }
  // Traced with "E&xit": at is 1 and n is 5, so "E" and the 3 bytes "xit" are joined to "Exit",
  // and the key is "@x". Only the first "&" goes: "A&&B" gives "A&B" and "@&".
  const size_t at = static_cast<size_t>(amp - label);
  // The buffer may keep pieces on the Lua stack, so nothing else may be pushed or popped between
  // luaL_buffinit and luaL_pushresult.
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  luaL_addlstring(&b, label, at);
  luaL_addlstring(&b, label + at + 1, n - at - 1);
  luaL_pushresult(&b);
  // An "&" at the very end has no character after it: "Quit&" gives "Quit" and an empty key.
  const unsigned char next = at + 1 < n ? static_cast<unsigned char>(label[at + 1]) : 0;
  // A byte from 0x80 up is only part of a UTF-8 character, and a key made of it alone would be
  // broken text.
  if (next != 0 && next < 0x80) {
    const char key[2] = {'@', static_cast<char>(next)};
    lua_pushlstring(L, key, 2);
  } else {
    lua_pushliteral(L, "");
  }
  return 2;
}

// TagHotKey(hotkey, label) -> the label with the first occurrence (case
// ignored) of the hotkey's last character wrapped in <u> and </u>.
int TagHotKey(lua_State* L) {
  size_t keyLength = 0, n = 0;
  const char* key = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &keyLength) : "";
  const char* label = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tolstring(L, 2, &n) : "";
  // n stands for "not found", since a real position is always below it. An empty hotkey or an
  // empty label ends up there too, and the label is returned without a tag.
  size_t at = n;
  if (keyLength > 0) {
    // Only the last character counts, so the "@x" that StripKeyFromLabel returns can be passed as
    // it is. With the label "Exit" the match is at 1 and the result is "E<u>x</u>it".
    const int wanted = std::tolower(static_cast<unsigned char>(key[keyLength - 1]));
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(label[i])) == wanted) {
        at = i;
        break;
      }
  }
  if (at == n) {
    lua_pushlstring(L, label, n);
    return 1;
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  luaL_addlstring(&b, label, at);
  luaL_addstring(&b, "<u>");
  // The character is taken from the label, not from the hotkey, so its case on the screen does not
  // change.
  luaL_addchar(&b, label[at]);
  luaL_addstring(&b, "</u>");
  luaL_addlstring(&b, label + at + 1, n - at - 1);
  luaL_pushresult(&b);
  return 1;
}

// Run through jxLuaCallProtected, because lua_setfield can raise (out of memory, or a metatable on
// the globals) and an error outside a protected call ends the program.
int RegisterLabels(lua_State* L) {
  lua_pushcfunction(L, StripKeyFromLabel);
  lua_setfield(L, LUA_GLOBALSINDEX, "StripKeyFromLabel");
  lua_pushcfunction(L, TagHotKey);
  lua_setfield(L, LUA_GLOBALSINDEX, "TagHotKey");
  return 0;
}

// SetCommand(name, function): the binding layer takes no functions, so the
// global reads its arguments itself. The script is found through the window
// manager, so the global does nothing once the script is gone.
int SetCommandGlobal(lua_State* L) {
  TWindowScript* script = TWindowScript::GetInstance();
  // Unlike a label, the name must be a real string; a number is not converted.
  if (!script || lua_type(L, 1) != LUA_TSTRING) return 0;
  size_t n = 0;
  const char* name = lua_tolstring(L, 1, &n);
  TLuaFunction* function = nullptr;
  // Anything but a function leaves the pointer null. SetCommand then returns early, so passing nil
  // does not clear a button's command.
  if (lua_type(L, 2) == LUA_TFUNCTION) {
    lua_pushvalue(L, 2);
    function = new TLuaFunction(L);
  }
  // Ownership of the function passes to SetCommand here, whether or not it finds the button.
  script->SetCommand(str(name, static_cast<unsigned long>(n)), function);
  return 0;
}

int RegisterSetCommand(lua_State* L) {
  lua_pushcfunction(L, SetCommandGlobal);
  lua_setfield(L, LUA_GLOBALSINDEX, "SetCommand");
  return 0;
}

// Negative and NaN read as 0.
int ClampEdge(double v) { return ClampToInt(v, 0, INT32_MAX); }

}  // namespace

void TWindowScript::RegisterWindowGlobals() {
  lua_State* L = GetOwnState();
  const auto alive = mLiveness.Token();
  jxLuaBind(L, "PostCreate", this, &TWindowScript::PostCreate, alive);
  jxLuaBind(L, "GetLabel", this, &TWindowScript::GetLabel, alive);
  jxLuaBind(L, "_RegisterHotkey", this, &TWindowScript::RegisterHotkey, alive);
  jxLuaBind(L, "SetLabel", this, &TWindowScript::SetLabel, alive);
  // The label functions work on their arguments alone, so they are plain C functions that need
  // neither the script nor its liveness token.
  jxLuaCallProtected(L, RegisterLabels, 0, 0, "TWindowScript: the label globals");
  jxLuaBind(L, "_SetBitmap", this, &TWindowScript::SetBitmap, alive);
  jxLuaBind(L, "SetPosition", this, &TWindowScript::SetPosition, alive);
  jxLuaCallProtected(L, RegisterSetCommand, 0, 0, "TWindowScript: SetCommand");
  jxLuaBind(L, "SetWindowName", this, &TWindowScript::SetWindowName, alive);
  jxLuaBind(L, "FillRect", this, &TWindowScript::FillRect, alive);
  jxLuaBind(L, "DoSelectLayer", this, &TWindowScript::DoSelectLayer, alive);
  jxLuaBind(L, "SetWindowVisible", this, &TWindowScript::SetWindowVisible, alive);
  jxLuaBind(L, "GetButtonToggleState", this, &TWindowScript::GetButtonToggleState, alive);
  jxLuaBind(L, "SetButtonToggleState", this, &TWindowScript::SetButtonToggleState, alive);
  // The Lua name and the method name differ here: scripts call PopWindow and reach LuaPopWindow.
  jxLuaBind(L, "PopWindow", this, &TWindowScript::LuaPopWindow, alive);
  jxLuaBind(L, "RealSetFocus", this, &TWindowScript::RealSetFocus, alive);
  jxLuaBind(L, "UpdateWindow", this, &TWindowScript::UpdateWindow, alive);
  jxLuaBind(L, "PushModal", this, &TWindowScript::PushModal, alive);
  jxLuaBind(L, "ClearModalChildren", this, &TWindowScript::ClearModalChildren, alive);
  jxLuaBind(L, "GetWindowDepth", this, &TWindowScript::GetWindowDepth, alive);
  jxLuaBind(L, "DoPopModal", this, &TWindowScript::DoPopModal, alive);
  jxLuaBind(L, "GenericCreate", this, &TWindowScript::GenericCreate, alive);
  jxLuaBind(L, "ImageLoaded", this, &TWindowScript::ImageLoaded, alive);
  jxLuaBind(L, "DestroyWindow", this, &TWindowScript::DestroyWindow, alive);
  jxLuaBind(L, "DoFitToChildren", this, &TWindowScript::DoFitToChildren, alive);
  jxLuaBind(L, "SetWindowDeviceRelative", this, &TWindowScript::SetWindowDeviceRelative, alive);
}

// Looks only below the top modal window, so a window of the same name in a dialog underneath is
// not found. The answer is null without a window manager, without a modal window or without a
// match, and callers must expect that.
TWindow* TWindowScript::FindInTopModal(const str& name) {
  TWindowManager* wm = TWindowManager::GetInstance();
  TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
  return top ? top->GetChildWindow(name, -1) : nullptr;
}

// --- Descriptions ---------------------------------------------------------------------

void TWindowScript::GenericCreate(TLuaTable* table) {
  if (!table) return;
  TWindowStyle style(table);
  const str typeName = style.GetString(str("typename"), str());
  // The type name from the description leads to a registered id, and the id to the window. A name
  // that was never registered and an id that yields no window are logged apart, and both leave the
  // window tree as it was.
  const auto found = mWindowTypes.find(typeName);
  if (found == mWindowTypes.end()) {
    jxWriteDbg(str::getFormatted("GenericCreate: no window type \"%s\"; nothing created", typeName));
    return;
  }
  TWindow* window = TWindow::CreateFromId(found->second);
  if (!window) {
    jxWriteDbg(str::getFormatted("GenericCreate: window type \"%s\" cannot be made; nothing created", typeName));
    return;
  }
  // Both pending flags are added to those the type set for itself, and they must be on before
  // InitWindow gets the window.
  window->SetFlags(window->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
  InitWindow(window, table);
}

void TWindowScript::PostCreate(TLuaTable* table, const str&) {
  TWindow* current = GetCurrentWindow();
  // The window meant is the current one, not one named by the table, so the description's children
  // must be finished and popped before this is called.
  if (!current || !table) return;
  TWindowStyle style(table);
  current->PostChildrenInit(style);
}

void TWindowScript::SetWindowName(const str& name) {
  if (TWindow* current = GetCurrentWindow()) current->SetName(name);
}

void TWindowScript::DoFitToChildren() {
  if (TWindow* current = GetCurrentWindow()) current->FitToChildren();
}

void TWindowScript::SetWindowDeviceRelative() {
  if (TWindow* current = GetCurrentWindow()) current->SetFlags(current->GetFlags() | TWindow::kDeviceRelative);
}

// --- Modal windows -------------------------------------------------------------------

str TWindowScript::PushModal(const str& name) {
  TWindowManager* wm = TWindowManager::GetInstance();
  if (!wm) {
    jxWriteDbg(str::getFormatted("PushModal: no window manager for \"%s\"", name));
    return str();
  }
  TModalWindow* modal = new TModalWindow();
  // Named before it is pushed, so the manager never gets a window without its name.
  modal->SetName(name);
  wm->PushModal(modal);
  return modal->GetID();
}

void TWindowScript::ClearModalChildren() {
  TWindowManager* wm = TWindowManager::GetInstance();
  TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
  if (!top) return;
  // Empties the top modal window in place instead of popping it, so GetWindowDepth stays the same.
  // Tasks and children go, size and position return to 0, and only then does NewModalWindow get
  // the bare window.
  top->DestroyTasks();
  top->DestroyAllChildren();
  top->SetWindowSize(0, 0);
  top->SetWindowPos(0, 0);
  NewModalWindow(top);
}

int TWindowScript::GetWindowDepth() {
  TWindowManager* wm = TWindowManager::GetInstance();
  int depth = 0;
  // Counts the top modal window itself and each parent above it: a modal window with two ancestors
  // gives 3. Without a manager or a modal window the loop does not start and the depth is 0.
  for (TWindow* w = wm ? wm->GetTopModalWindow() : nullptr; w; w = w->GetParent()) ++depth;
  return depth;
}

void TWindowScript::DoPopModal(const str& name) {
  if (TWindowManager* wm = TWindowManager::GetInstance()) wm->PopModal(name);
}

// --- Windows by name -------------------------------------------------------------------

str TWindowScript::GetLabel(const str& name) {
  TWindowManager* wm = TWindowManager::GetInstance();
  // No modal window gives an empty string, while a name missing from an existing one gives a
  // readable text: GetLabel("ok") answers "ok_is_not_found". A script that tests only for the
  // empty string takes that text for a label.
  if (!wm || !wm->GetTopModalWindow()) return str();
  TWindow* window = FindInTopModal(name);
  if (!window) return name + "_is_not_found";
  if (TText* text = TWindow::GetCast<TText>(window)) return text->GetText();
  if (TButton* button = TWindow::GetCast<TButton>(window)) return button->GetLabel();
  return name + "_is_not_a_TText_window_or_TButton";
}

void TWindowScript::SetLabel(const str& name, const str& text) {
  // Tries text before button, in the same order as GetLabel, so both reach the same label. A
  // missing window or one of another kind is passed over without a log line.
  TWindow* window = FindInTopModal(name);
  if (TText* label = TWindow::GetCast<TText>(window))
    label->SetText(text);
  else if (TButton* button = TWindow::GetCast<TButton>(window))
    button->SetLabel(text);
}

void TWindowScript::RegisterHotkey(const str& key, const str& button) {
  TWindowManager* wm = TWindowManager::GetInstance();
  TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
  // The hotkey is stored in the window that is on top at this moment, so the dialog must be pushed
  // before its hotkeys are registered.
  if (key.empty() || !top) return;
  top->AddHotkey(key, button);
}

void TWindowScript::SetBitmap(const str& name, const str& texture, double scale) {
  // The texture is looked up only when the name belongs to an image. The scale is checked as a
  // double, with 1.0 as its default and kMaxScale as its upper bound, before it is narrowed to
  // float.
  if (TImage* image = TWindow::GetCast<TImage>(FindInTopModal(name)))
    image->SetTexture(jxWindowTexture(texture), static_cast<float>(TWindowStyle::CheckNumber(
                                                  scale, "_SetBitmap's scale", 1.0, 0.0, TWindowStyle::kMaxScale)));
}

void TWindowScript::SetPosition(const str& name, int x, int y) {
  TWindow* window = FindInTopModal(name);
  if (!window) return;
  // Coded as a style's position, and held as one is.
  x = TWindowStyle::CheckInt(x, "SetPosition's x", 0, -kStyleNumberLimit, kStyleNumberLimit);
  y = TWindowStyle::CheckInt(y, "SetPosition's y", 0, -kStyleNumberLimit, kStyleNumberLimit);
  // FixSize takes the position and the size by pointer and may change both. The size is given as
  // local copies and only x and y are written back, so the window moves but is not resized.
  int w = window->GetWindowWidth();
  int h = window->GetWindowHeight();
  window->FixSize(&x, &w, &TWindow::GetWindowWidth, false, false);
  window->FixSize(&y, &h, &TWindow::GetWindowHeight, false, false);
  window->SetWindowPos(x, y);
}

void TWindowScript::SetCommand(const str& name, TLuaFunction* function) {
  // Takes ownership at once, so the function is freed on the early return when no button has this
  // name.
  std::unique_ptr<TLuaFunction> owned(function);
  TButton* button = TWindow::GetCast<TButton>(FindInTopModal(name));
  if (!button || !owned) return;
  // The release hands the function to the LuaAction, and the button is given the action.
  button->SetCommand(new TButton::LuaAction(owned.release()));
}

void TWindowScript::DoSelectLayer(int layer) {
  // Works on the current window, so it takes no name; a window without layers is left alone.
  if (TLayeredWindow* layered = TWindow::GetCast<TLayeredWindow>(GetCurrentWindow())) layered->SetCurrentLayer(layer);
}

bool TWindowScript::SetWindowVisible(const str& name, bool visible) {
  TWindowManager* wm = TWindowManager::GetInstance();
  // Starts at the top modal window and climbs through its parents, so unlike SetLabel it also
  // reaches windows under the top dialog. The nearest match wins and ends the search.
  for (TWindow* w = wm ? wm->GetTopModalWindow() : nullptr; w; w = w->GetParent()) {
    TWindow* child = w->GetChildWindow(name, -1);
    if (!child) continue;
    const uint32_t flags = child->GetFlags();
    // Only the visible bit changes; the window's other flags are written back as they were read.
    child->SetFlags(visible ? (flags | TWindow::kVisible) : (flags & ~static_cast<uint32_t>(TWindow::kVisible)));
    // A hidden button lets go of the pointer.
    if (!visible)
      if (TButton* button = TWindow::GetCast<TButton>(child)) button->OnMouseLeave();
    wm->InvalidateScreen();
    // True means the window was found, not that its state changed; false means no level has the
    // name.
    return true;
  }
  return false;
}

bool TWindowScript::GetButtonToggleState(const str& name) {
  TWindowManager* wm = TWindowManager::GetInstance();
  for (TWindow* w = wm ? wm->GetTopModalWindow() : nullptr; w; w = w->GetParent()) {
    TWindow* child = w->GetChildWindow(name, -1);
    if (!child) continue;
    TButton* button = TWindow::GetCast<TButton>(child);
    // The first window with the name decides. If it is not a button the answer is false, even when
    // a button of that name exists further up.
    return button && button->IsOn();
  }
  return false;
}

void TWindowScript::SetButtonToggleState(const str& name, bool on) {
  TWindowManager* wm = TWindowManager::GetInstance();
  // Does not stop at the first match, unlike GetButtonToggleState: buttons of this name found from
  // different levels are all set, so copies in stacked dialogs stay in step.
  for (TWindow* w = wm ? wm->GetTopModalWindow() : nullptr; w; w = w->GetParent())
    if (TButton* button = TWindow::GetCast<TButton>(w->GetChildWindow(name, -1))) button->SetOn(on);
}

bool TWindowScript::ImageLoaded(const str& name) {
  TImage* image = TWindow::GetCast<TImage>(FindInTopModal(name));
  // A missing window, a window of another kind and an image without a texture all give false, so a
  // script waiting for true on a misspelt name waits forever.
  return image && image->GetTexture();
}

void TWindowScript::RealSetFocus(const str& name) {
  TWindowManager* wm = TWindowManager::GetInstance();
  if (!wm) return;
  TWindow* current = GetCurrentWindow();
  // Searches below the current window, not below the top modal one. An unknown name passes null to
  // SetFocus instead of leaving the call out.
  wm->SetFocus(current ? current->GetChildWindow(name, -1) : nullptr);
}

void TWindowScript::UpdateWindow() {
  if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
}

void TWindowScript::DestroyWindow(const str& name) {
  TWindowManager* wm = TWindowManager::GetInstance();
  TWindow* current = GetCurrentWindow();
  TWindow* child = current ? current->GetChildWindow(name, -1) : nullptr;
  // Everything is checked before anything changes: without a manager the child would be detached
  // with nobody left to destroy it.
  if (!wm || !child || !child->GetParent()) return;
  // The child may sit deeper than directly under the current window, so its own parent must let go
  // of it. That comes first, so the tree no longer holds the window when the manager gets it for
  // destruction.
  child->GetParent()->OrphanChild(child);
  wm->SafeDestroyWindow(child);
}

// --- Drawing ---------------------------------------------------------------------------

void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* color) {
  TRenderer* renderer = TRenderer::Peek();
  TWindowManager* wm = TWindowManager::GetInstance();
  TWindow* root = wm ? wm->GetScreen() : nullptr;
  if (!renderer || !root) return;
  TURect r;
  if (rect) {
    // The table is read by position: left, top, right, bottom, with 0 for a missing entry.
    // ClampEdge also bounds large values, so -5 becomes 0 and 1e12 becomes INT32_MAX.
    r.left = ClampEdge(rect->GetNumber(1, 0));
    r.top = ClampEdge(rect->GetNumber(2, 0));
    r.right = ClampEdge(rect->GetNumber(3, 0));
    r.bottom = ClampEdge(rect->GetNumber(4, 0));
  }
  // Without a color table all four parts stay 0, alpha included. The table's order is red, green,
  // blue, alpha, and its values are not clamped here.
  TColor c(0, 0, 0, 0);
  if (color) {
    c.red = static_cast<float>(color->GetNumber(1, 0));
    c.green = static_cast<float>(color->GetNumber(2, 0));
    c.blue = static_cast<float>(color->GetNumber(3, 0));
    c.alpha = static_cast<float>(color->GetNumber(4, 0));
  }
  TRect area;
  root->GetWindowRect(&area);
  // Edges are inclusive: the root's last pixels are right - 1 and bottom - 1.
  r.left = std::max(r.left, area.left);
  // For a root from 0, 0 to 800, 600 the rectangle 700, 500, 900, 700 is cut to 700, 500, 799,
  // 599, which is 100 by 100 pixels.
  r.top = std::max(r.top, area.top);
  r.right = std::min(r.right, area.right - 1);
  r.bottom = std::min(r.bottom, area.bottom - 1);
  // Equal edges are still one pixel, so only a right below left or a bottom below top is empty. A
  // rectangle wholly outside the root ends here, before a frame is opened.
  if (r.right < r.left || r.bottom < r.top) return;
  // Outside a frame the fill opens one of its own, so the renderer's lock
  // and state are as they were afterwards; nothing is presented.
  const bool ownFrame = !renderer->InDraw();
  // When the frame cannot be opened, nothing has been pushed yet and there is nothing to undo.
  if (ownFrame && !renderer->BeginDraw()) return;
  renderer->PushClippingRectangle(TURect(area));
  renderer->FillRect(r, c, nullptr);
  // Must match the push above, or a caller's frame would go on with this clipping.
  renderer->PopClippingRectangle();
  // Closes only a frame opened here; one that was already running belongs to the caller and stays
  // open.
  if (ownFrame) renderer->EndDraw(false);
}

}  // namespace CV52
