/*
 * Fills a fixed row of button children from the settings and reads the choice back from those
 * buttons, so the buttons themselves hold the selection and no member mirrors it. The constructor
 * publishes three methods to Lua, PostChildrenInit makes the first refresh, and later refreshes
 * come through the bound global.
 */
#include "frontend/chooseplayer.h"

#include <algorithm>

#include "app/settings.h"
#include "base/debug.h"
#include "core/text/text_state.h"
#include "core/window/button.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

str ChoosePlayerButtonName(int index) { return str::getFormatted("button%d", index); }

}  // namespace

void TChoosePlayer::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

TChoosePlayer::TChoosePlayer() {
  lua_State* L = CV52::jxWindowScriptState();
  if (!L) {
    CV52::jxWriteDbg("TChoosePlayer: no window script; its Lua globals are not registered");
    return;
  }
  const auto token = mLiveness.Token();
  CV52::jxLuaBind(L, "SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices, token);
  CV52::jxLuaBind(L, "GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser, token);
  CV52::jxLuaBind(L, "GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName, token);
}

TChoosePlayer::~TChoosePlayer() = default;

void TChoosePlayer::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  // The refresh looks its buttons up by name, so it has to come after the base has finished with
  // the children.
  SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices() {
  TSettings* settings = TSettings::GetInstance();
  const int profiles = settings ? settings->GetNumUsers() : 0;
  // Caps the loop only: with 7 stored profiles `shown` is 5, while "newplayer" below compares the
  // full 7 with 5 and stays hidden.
  const int shown = std::min(profiles, kMaxProfiles);
  for (int i = 0; i < kMaxProfiles; ++i) {
    CV52::TWindow* window = GetChildWindow(ChoosePlayerButtonName(i), -1);
    if (!window) continue;
    UIUtilities::ShowWindow(window, i < shown);
    // Past this line `i < shown`, so there is at least one profile and `settings` cannot be null
    // in the label call.
    if (i >= shown) continue;
    // The label is markup: the name is shown as typed.
    if (CV52::TButton* button = window->GetCast<CV52::TButton>())
      button->SetLabel(CV52::jxEscapeTextMarkup(settings->GetUserName(i)));
  }
  const int current = settings ? settings->GetCurrentUser() : -1;
  if (current >= 0 && current < kMaxProfiles)
    if (auto* button = CV52::TWindow::GetCast<CV52::TButton>(GetChildWindow(ChoosePlayerButtonName(current), -1)))
      button->SetOn(true);
  for (const char* name : {"delete", "chooseok", "editname"})
    UIUtilities::ShowWindow(GetChildWindow(str(name), -1), profiles >= 1);
  UIUtilities::ShowWindow(GetChildWindow(str("newplayer"), -1), profiles < kMaxProfiles);
}

int TChoosePlayer::GetCurrentSelectedUser() {
  // Scans upward, so the lowest button wins if several are on; missing buttons count as off.
  for (int i = 0; i < kMaxProfiles; ++i) {
    auto* button = CV52::TWindow::GetCast<CV52::TButton>(GetChildWindow(ChoosePlayerButtonName(i), -1));
    if (button && button->IsOn()) return i;
  }
  return -1;
}

str TChoosePlayer::GetSelectedPlayerName() {
  TSettings* settings = TSettings::GetInstance();
  // With no button on, the index -1 reads the global slot's "name".
  return settings ? settings->GetUserName(GetCurrentSelectedUser()) : str();
}
