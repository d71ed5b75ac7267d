/*
 * Binds two script globals to the window when it is made, and after its children exist runs a
 * repeating task that asks for a redraw once a second.
 */
#include "frontend/musicmenu.h"

#include "base/debug.h"
#include "core/task.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"

using CV52::str;

void TMusicMenu::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TMusicMenu::TMusicMenu() {
  lua_State* L = CV52::jxWindowScriptState();
  if (!L) {
    CV52::jxWriteDbg("TMusicMenu: no window script; its Lua globals are not registered");
    return;
  }
  const auto token = mLiveness.Token();
  // The token travels with the binding, so a script that outlives the window does not reach a
  // destroyed object.
  CV52::jxLuaBind(L, "ShowMusicPicker", this, &TMusicMenu::ShowMusicPicker, token);
  CV52::jxLuaBind(L, "DoMusicAction", this, &TMusicMenu::DoMusicAction, token);
}

TMusicMenu::~TMusicMenu() = default;

void TMusicMenu::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  StartWindowAnimation(kRedrawPeriodMs, CV52::TAnimTask::kRepeatFromNow);
}

bool TMusicMenu::OnTaskAnimate() {
  // Without a window manager the tick is skipped but the task goes on.
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->InvalidateScreen();
  return true;
}
