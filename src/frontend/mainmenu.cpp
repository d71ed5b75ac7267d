/*
 * Puts up the title screen and keeps it moving. The constructor starts the music, binds the Lua
 * globals and hands a task to the modal window on top; that task calls Update, which advances the
 * overlay by the time passed, asks it for a redraw and invalidates the screen. mOverlayRunning
 * gates this loop until DisableOverlaySFX clears it. PostChildrenInit fills in the child windows
 * and lends the overlay, a member of the menu, to the window manager, and the destructor takes it
 * back.
 */
#include "frontend/mainmenu.h"

#include <algorithm>

#include "app/addons/devicehelpers.h"
#include "app/addons/metricsutilities.h"
#include "app/settings.h"
#include "base/debug.h"
#include "base/str.h"
#include "core/file/file.h"
#include "core/stringtable.h"
#include "core/text/text_state.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "frontend/musicmanager.h"
#include "frontend/updatemainmenutask.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

TMainMenu::TMainMenu() {
  TMusicManager::GetInstance()->PlayMainMenuMusic();
  RegisterLuaGlobals();
  mOverlayRunning = true;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (CV52::TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr)
    top->AdoptTask(new TUpdateMainMenuTask(this, mLiveness.Token()));
  else
    CV52::jxWriteDbg("TMainMenu: no modal window to run the menu's update; the overlay stays still");
  // Starts the clock for Update. Left at 0, the first step would count the whole platform time as
  // elapsed.
  mLastUpdate = PlatformTime();
  if (TPromotionalNetwork* promo = TPromotionalNetwork::GetInstance()) promo->SafeToCommitFiles();
}

TMainMenu::~TMainMenu() {
  // The overlay is destroyed with the menu, so the manager must let go of its pointer first.
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->OrphanOverlayWindow(&mOverlay);
}

void TMainMenu::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

void TMainMenu::RegisterLuaGlobals() {
  lua_State* L = CV52::jxWindowScriptState();
  if (!L) {
    CV52::jxWriteDbg("TMainMenu: no window script; the menu's Lua globals are not registered");
    return;
  }
  const auto token = mLiveness.Token();
  // The index picks the Lua name, so these four lines and the order of kLuaGlobals must change
  // together; otherwise a script's call would reach the wrong method.
  CV52::jxLuaBind(L, kLuaGlobals[0], this, &TMainMenu::SetWelcomeName, token);
  CV52::jxLuaBind(L, kLuaGlobals[1], this, &TMainMenu::DisableOverlaySFX, token);
  CV52::jxLuaBind(L, kLuaGlobals[2], this, &TMainMenu::MergeUserProfiles, token);
  CV52::jxLuaBind(L, kLuaGlobals[3], this, &TMainMenu::SetVenueAndLevel, token);
}

void TMainMenu::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  if (TSettings* settings = TSettings::GetInstance()) settings->SetHasPlayedFirstSession(true);
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (wm) wm->SetFocus(this);
  // The greeting looks up child windows, so it waits for this point instead of running in the
  // constructor.
  SetWelcomeName();
  if (!CV52::TFile::Exists(str(kMoreGamesData))) UIUtilities::ShowWindow(GetChildWindow(str("moregames"), -1), false);
  if (!wm) return;
  // The overlay draws over the whole screen, device pixels from its corner.
  if (CV52::TScreen* screen = wm->GetScreen()) {
    CV52::TRect area;
    screen->GetClientRect(&area);
    mOverlay.SetWindowSize(static_cast<unsigned>(area.right - area.left), static_cast<unsigned>(area.bottom - area.top));
  }
  wm->AdoptOverlayWindow(&mOverlay);
}

bool TMainMenu::OnMouseDown(const CV52::TPoint& /*point*/) { return true; }

void TMainMenu::OnDirtyRect(CV52::TRect* rect) {
  if (rect) *rect = CV52::TRect(0, 0, TUnit(960), TUnit(640));
}

void TMainMenu::SetWelcomeName() {
  const char* const welcomes[] = {"welcome0", "welcome1", "welcome2"};
  TSettings* settings = TSettings::GetInstance();
  if (!settings || settings->GetNumUsers() <= 0 || settings->GetCurrentUser() < 0) {
    for (const char* name : welcomes) UIUtilities::ShowWindow(GetChildWindow(str(name), -1), false);
    UIUtilities::ShowWindow(GetChildWindow(str("changeplayer"), -1), false);
    return;
  }
  UIUtilities::ShowWindow(GetChildWindow(str("changeplayer"), -1), true);
  CV52::TStringTable* strings = Strings();
  // "changeplayer" is already shown by now; without a string table the texts keep what they hold.
  if (!strings) return;
  // The name sits inside the outline's markup: escaped, a "<" in it is a
  // letter, not a tag.
  const str greeting = strings->GetString(str("full_menu_welcome"), CV52::jxEscapeTextMarkup(settings->GetCurrentUserName()));
  const str text = strings->GetString(str("make_outline_color_width"), str(kWelcomeOutlineColor),
                                      str(kWelcomeOutlineWidth), greeting);
  for (const char* name : welcomes) {
    CV52::TText* welcome = CV52::TWindow::GetCast<CV52::TText>(GetChildWindow(str(name), -1));
    if (!welcome) continue;
    // Comparing pointers is enough, as name is copied from this same array. The other two windows
    // get the text but keep their visibility.
    if (name == welcomes[0]) UIUtilities::ShowWindow(welcome, true);
    welcome->SetText(text);
  }
}

void TMainMenu::DisableOverlaySFX() {
  // Both flags are needed: this one cancels a drawing already asked for, the next stops Update
  // from asking again.
  mOverlay.mRedrawRequested = false;
  mOverlayRunning = false;
}

void TMainMenu::MergeUserProfiles() {
  TSettings* settings = TSettings::GetInstance();
  // Without a profile the settings would read and write the global values.
  if (!settings || settings->GetNumUsers() <= 0) return;
  const int profiles = settings->GetNumUsers();
  // Indexed by venue number, so entries 0 to 5 stay unused.
  std::array<int, kLastMergedVenue + 1> best;
  best.fill(-1);
  for (int u = 0; u < profiles; ++u) {
    // The progress getters take no profile and answer for the current one, so the loop has to
    // switch to it first.
    settings->SetCurrentUser(u);
    for (int v = kFirstMergedVenue; v <= kLastMergedVenue; ++v)
      best[v] = std::max(best[v], settings->GetLastLevelReachedForVenue(v));
  }
  settings->SetCurrentUser(0);
  int bestEstimate = settings->GetNumCompletedLevelsEstimate();
  int kept = 0;
  for (int u = 1; u < profiles; ++u) {
    settings->SetCurrentUser(u);
    const int estimate = settings->GetNumCompletedLevelsEstimate();
    if (estimate > bestEstimate) {
      bestEstimate = estimate;
      kept = u;
    }
  }
  // Deleting index 0 "kept" times brings the chosen profile to the front; then whatever follows it
  // goes. With four profiles and kept = 2, two deletions leave the old 2 and 3, and the next loop
  // removes 3.
  for (int i = 0; i < kept && i < profiles; ++i) settings->DeleteUser(0);
  while (settings->GetNumUsers() > 1) settings->DeleteUser(1);
  settings->SetCurrentUser(0);
  // Written last, when the surviving profile is the current one; earlier, the values could land in
  // a profile about to be deleted.
  for (int v = kFirstMergedVenue; v <= kLastMergedVenue; ++v) settings->SetLastLevelReachedForVenue(v, best[v]);
}

void TMainMenu::SetVenueAndLevel(int venue, int level) { Utilities::SetVenueAndLevel(venue, level); }

void TMainMenu::Update() {
  if (!mOverlayRunning) return;
  SMainMenuProcessState& process = SMainMenuProcessState::Get();
  if (!process.mFirstUpdateDone) {
    // Set before the settings are looked at, so a missing settings object does not cause another
    // try on the next update.
    process.mFirstUpdateDone = true;
    TSettings* settings = TSettings::GetInstance();
    if (settings && !settings->GetNotificationsSettingsConfirmed()) {
      settings->SetNotificationsSettingsConfirmed(true);
      settings->SetNotificationsState(IsPushNotificationsEnabled());
      MetricsUtilities::SendNotificationsEnabledMetric(false);
    }
  }
  const uint32_t now = PlatformTime();
  // Milliseconds to seconds: a 16 ms step gives 0.016.
  const float dt = static_cast<float>(now - mLastUpdate) / 1000.0f;
  mLastUpdate = now;
  mOverlay.Update(dt);
  mOverlay.mRedrawRequested = true;
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->InvalidateScreen();
}
