/*
 * Shows the sound and notification switches and carries out their changes when scripts call the
 * bound globals. Opening the window reads the stored state into the buttons; a later toggle writes
 * the store first and then derives the volume from the new value. The toggles do not touch the
 * buttons.
 */
#include "frontend/options.h"

#include "app/addons/metricsutilities.h"
#include "app/settings.h"
#include "base/debug.h"
#include "base/str.h"
#include "core/prefs.h"
#include "core/sound/soundmanager.h"
#include "core/window/button.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// The profile "curuser" names (-1 for the global values) and the store.
int32_t OptionsProfile(CV52::TPrefsBase** prefs) {
  // Without settings the caller gets a null store and profile -1, and must test the store before
  // using it.
  TSettings* settings = TSettings::GetInstance();
  *prefs = settings ? settings->GetPreferences() : nullptr;
  return settings ? settings->GetCurrentUser() : -1;
}

// Flips the profile's switch `key` (1 muted, anything else playing), saved
// at once: 1 when it is now muted, 0 when playing, -1 (nothing changed)
// without a store.
int OptionsFlipMute(const char* key) {
  CV52::TPrefsBase* prefs = nullptr;
  const int32_t profile = OptionsProfile(&prefs);
  if (!prefs) {
    CV52::jxWriteDbg(str::getFormatted("TOptions: no preference store; \"%s\" is unchanged", key));
    return -1;
  }
  // A key not stored yet reads as 0, so the first flip stores 1 and answers 1; the next reads 1,
  // stores 0 and answers 0.
  const bool muted = prefs->GetInt(str(key), 0, profile) != 1;
  prefs->SetInt(str(key), muted ? 1 : 0, profile, true);
  return muted ? 1 : 0;
}

void OptionsSetTypeVolume(int type, float volume) {
  if (CV52::TSoundManager* sound = CV52::TSoundManager::GetInstance()) sound->SetTypeVolume(type, volume);
}

}  // namespace

void TOptions::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TOptions::TOptions() {
  lua_State* L = CV52::jxWindowScriptState();
  if (!L) {
    CV52::jxWriteDbg("TOptions: no window script; its Lua globals are not registered");
    return;
  }
  const auto token = mLiveness.Token();
  CV52::jxLuaBind(L, "ToggleMusicMute", this, &TOptions::ToggleMusicMute, token);
  CV52::jxLuaBind(L, "ToggleEffectsMute", this, &TOptions::ToggleEffectsMute, token);
  CV52::jxLuaBind(L, "ToggleNotifications", this, &TOptions::ToggleNotifications, token);
}

TOptions::~TOptions() = default;

void TOptions::SetToggle(const char* name, bool on) {
  if (auto* button = CV52::TWindow::GetCast<CV52::TButton>(GetChildWindow(str(name), -1))) button->SetOn(on);
}

void TOptions::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  CV52::TPrefsBase* prefs = nullptr;
  const int32_t profile = OptionsProfile(&prefs);
  if (prefs) prefs->SetInt(str(kSoundOffKey), 0, profile, true);
  if (CV52::TSoundManager* sound = CV52::TSoundManager::GetInstance()) sound->SetVolume(1.0f);
  // On means muted, so a button is lit when its sound is off; without a store both are shown
  // unlit.
  SetToggle(kMusicMuteKey, prefs && prefs->GetInt(str(kMusicMuteKey), 0, profile) == 1);
  SetToggle(kEffectsMuteKey, prefs && prefs->GetInt(str(kEffectsMuteKey), 0, profile) == 1);
  TSettings* settings = TSettings::GetInstance();
  // This value is inverted: the stored state is true for notifications on, while the lit button
  // means off. Without settings the button is lit.
  SetToggle(kNotificationsButton, !(settings && settings->GetNotificationsState()));
}

void TOptions::ToggleMusicMute() {
  const int muted = OptionsFlipMute(kMusicMuteKey);
  // Nothing was stored, so the volume must stay as it is, or sound and setting would disagree.
  if (muted < 0) return;
  // Music that would play over another program's audio stays silent.
  const bool otherAudio = CV52::THandheldPlatform::IsOtherAudioPlaying();
  // The condition groups as (muted == 1 || otherAudio), so unmuting while another program plays
  // stores 0 but leaves the volume at 0.
  OptionsSetTypeVolume(kMusicType, muted == 1 || otherAudio ? 0.0f : TSettings::kMusicVolume);
}

void TOptions::ToggleEffectsMute() {
  const int muted = OptionsFlipMute(kEffectsMuteKey);
  if (muted < 0) return;
  OptionsSetTypeVolume(kEffectsType, muted == 1 ? 0.0f : kEffectsVolume);
}

void TOptions::ToggleNotifications() {
  if (TSettings* settings = TSettings::GetInstance()) settings->ToggleNotifications();
  MetricsUtilities::SendNotificationsEnabledMetric(true);
}
