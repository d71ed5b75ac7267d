// The game's per-frame and per-event callbacks and its exit: CorvaneUpdate,
// CorvaneHandleEvent and CorvaneExit.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "app/abtest/abtestmanager.h"
#include "app/addons/metricsutilities.h"
#include "app/gamemetrics/gamemetricsmanager.h"
#include "app/gamemetrics/metricsmanager_bw.h"
#include "app/gameplayboosts/gameplayboostmanager.h"
#include "app/gameshell.h"
#include "app/gameshellstate.h"
#include "app/gamewindowtypes.h"
#include "app/precache/precache.h"
#include "app/settings.h"
#include "app/singleton.h"
#include "base/debug.h"
#include "core/event.h"
#include "core/game_state.h"
#include "core/lua/instruction_budget.h"
#include "core/logonce.h"
#include "core/net/notifications.h"
#include "core/prefs.h"
#include "core/sound/soundmanager.h"
#include "core/touch/touchmanager.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/profiles/profilesmodule.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TEvent;

namespace {

constexpr int kMusicSoundType = 1;
constexpr int32_t kGlobalSlot = -1;
constexpr const char* kUpdatePromoListener = "UpdatePromoListener()";

// The listener's call, compiled once per window script and kept in its
// registry: every frame runs the chunk, not its text. It runs on the
// script's own state, beside the screen flow rather than as a command of
// it, so a frame does not resume the flow; the listener only looks and
// sets, it never waits for a message.
struct SPromoListenerChunk {
  explicit SPromoListenerChunk(CV52::TWindowScript& script) : mState(script.GetOwnState()) {
    if (!mState) return;
    if (luaL_loadbuffer(mState, kUpdatePromoListener, std::strlen(kUpdatePromoListener), kUpdatePromoListener) != 0) {
      lua_pop(mState, 1);
      return;
    }
    mChunk = luaL_ref(mState, LUA_REGISTRYINDEX);
  }
  lua_State* mState = nullptr;
  int mChunk = LUA_NOREF;
};

void RunPromoListener(CV52::TWindowScript& script) {
  const SPromoListenerChunk& chunk = script.GetModuleObject<SPromoListenerChunk>();
  lua_State* L = chunk.mState;
  if (!L || chunk.mChunk == LUA_NOREF) return;
  const int height = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, chunk.mChunk);
  int status;
  {
    // A run of the window script like any other: a listener that never
    // returns fails past the script's budget, and the next frame comes.
    std::optional<CV52::TLuaInstructionBudget> budget;
    script.BoundRun(budget, L);
    status = lua_pcall(L, 0, 0, 0);
  }
  if (status != 0) {
    const char* message = lua_tostring(L, -1);
    // A screen flow without the listener would say so every frame.
    CV52::jxWriteDbgOnce("game:promolistener", str("CorvaneUpdate: ") + kUpdatePromoListener + " failed: " +
                                                   CV52::jxLogExcerpt(str(message ? message : "(no message)")));
  }
  lua_settop(L, height);
}

// Pauses the level, when there is one: the focus window when it is the
// level's class, else the first window named "GameWindow" below the root.
void PauseLevel(CV52::TWindowManager* windows) {
  if (!windows) return;
  const int levelClass = GetGameWindowClassId();
  CV52::TWindow* focus = windows->GetFocus();
  if (focus && levelClass && focus->IsKindOf(levelClass)) {
    focus->CanAcceptFocus();
    return;
  }
  CV52::TWindow* root = windows->GetScreen();
  if (CV52::TWindow* level = root ? root->GetChildWindow(str(kGameWindowTypeName), -1) : nullptr)
    level->CanAcceptFocus();
}

void Deactivate(CV52::TWindowManager* windows) {
  if (windows) {
    windows->PostWindowMessage(new CV52::TMessage(kDeactivateMessage, str(), nullptr));
    CV52::TModalWindow* top = windows->GetTopModalWindow();
    if (top && top->GetChildWindow(str("connecting"), -1)) windows->DoLuaString(top, str("PopModal('connecting')"));
  }
  if (TABTestManager* tests = TSingleton<TABTestManager>::GetInstance()) tests->OnDeactivate();
  if (TGameplayBoostManager* boosts = TSingleton<TGameplayBoostManager>::GetInstance()) boosts->SaveState();
  if (TSettings* settings = TSettings::GetInstance()) {
    settings->SetHasPlayedFirstSession(true);
    settings->MarkAppExitTime();
    settings->ScheduleNotifications();
  }
}

// The music volume on return: silent while other audio plays or when the
// current profile muted the music.
float ActivatedMusicVolume() {
  if (CV52::THandheldPlatform::IsOtherAudioPlaying()) return 0.0f;
  TSettings* settings = TSettings::GetInstance();
  CV52::TPrefsBase* prefs = settings ? settings->GetPreferences() : nullptr;
  if (!prefs) return TSettings::kMusicVolume;
  const int32_t user = prefs->GetInt(str("curuser"), -1, kGlobalSlot);
  return prefs->GetInt(str("musicmute"), 0, user) == 1 ? 0.0f : TSettings::kMusicVolume;
}

void Activate(CV52::TWindowManager* windows) {
  if (windows) windows->PostWindowMessage(new CV52::TMessage(kActivateMessage, str(), nullptr));
  if (TABTestManager* tests = TSingleton<TABTestManager>::GetInstance()) tests->OnActivate();
  MetricsUtilities::SendHeartbeatDeviceMetric();
  MetricsUtilities::SendUserProfileCountMetric();
  CV52::TLocalNotifications::CancelAllNotifications();
  CV52::TLocalNotifications::ClearApplicationIconBadgeNumber();
  if (CV52::TSoundManager* sound = CV52::TSoundManager::GetInstance())
    sound->SetTypeVolume(kMusicSoundType, ActivatedMusicVolume());
}

void RecordLaunchNotification() {
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  if (!state) return;
  std::map<str, str> data;
  CV52::TLocalNotifications::GetCurrentLaunchNotificationUserData(data);
  const auto found = data.find(str("Time_Period"));
  const str period = found == data.end() ? str() : found->second;
  state->SetState(str("begin-status"), str("Launched_Via_Notification"));
  state->SetState(str("add-value"), period);
  state->SetState(str("end-status"), str("Launched_Via_Notification"));
}

}  // namespace

void CorvaneUpdate(float seconds) {
  if (SGameShellState::Get().mStartCut) return;
  CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
  if (windows) windows->Update(seconds);
  if (std::exchange(SGameShellState::Get().mConnectionFailedPending, false) && windows)
    windows->DoLuaString(windows->GetScreen(), str("DoModal('scripts/connection_failed.lua')"));
  if (TPromotionalNetwork* promo = TPromotionalNetwork::GetInstance()) promo->HandleUpdate();
  if (CV52::TWindowScript* script = windows ? windows->GetScript() : nullptr) RunPromoListener(*script);
  CheckMainMenuOpened();
}

int CorvaneHandleEvent(CV52::TPlatform* /*platform*/, const TEvent* event) {
  // A start cut short has nothing to hand an event to, and records nothing.
  if (!event || SGameShellState::Get().mStartCut) return 1;
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->Update();
  CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
  switch (event->type) {
    case TEvent::kDisplayChangeEvent:
      if (TSettings* settings = TSettings::GetInstance()) settings->UpdateFullScreen();
      break;
    case TEvent::kTouchEvent:
      if (event->touches)
        if (CV52::TTouchManager* touches = CV52::TTouchManager::GetInstance()) touches->ProcessTouches(*event->touches);
      break;
    case TEvent::kActivateEvent:
      PauseLevel(windows);
      break;
    default:
      break;
  }
  if (windows) windows->HandleEvent(event);
  // The event can come from inside a script's call (a button that opens a
  // browser hears at once that it could not), where the dialog's wait could
  // not yield: the next frame opens it, from outside every call.
  if (event->type == TEvent::kConnectionFailedEvent) SGameShellState::Get().mConnectionFailedPending = true;
  if (event->type == TEvent::kActivateEvent && event->code == 0) Deactivate(windows);
  if (event->type == TEvent::kActivateEvent && event->code == 1) Activate(windows);
  if (event->type == TEvent::kLocalNotificationEvent) RecordLaunchNotification();
  TMetricsManager_BW::GetInstance()->Update();
  if (TPromotionalNetwork* promo = TPromotionalNetwork::GetInstance()) promo->HandleEvent(*event);
  return 1;
}

void CorvaneExit(CV52::TPlatform* /*platform*/) {
  // A start cut short made no more than the profiles, whose store saves
  // nothing: the session's records would be the only files written.
  if (SGameShellState::Get().mStartCut) {
    TProfilesModule::Destroy();
    return;
  }
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->DumpSessionData();
  TMetricsManager_BW::GetInstance()->SetSessionTime(str("SessionTime"));
  TMetricsManager_BW::GetInstance()->Shutdown();
  SGameShellState::KillAllSounds();
  TSettings::DeleteSettings();
  TProfilesModule::Destroy();
  TPromotionalNetwork::Destroy();
  TSingleton<TPrecache>::DestroyInstance();
}
