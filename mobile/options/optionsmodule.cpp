/*
 * Carries a profile's two mute switches from the preference store to the sound manager, or from
 * one profile to another.
 */
#include "mobile/options/optionsmodule.h"

#include "core/sound/soundmanager.h"

namespace {

const char* const kEffectsMute = "effectsmute";
const char* const kMusicMute = "musicmute";
constexpr int kEffectsGroup = 0;
constexpr int kMusicGroup = 1;

}  // namespace

void TOptionsModule::SetSoundForCurrentUser(CV52::TPrefsBase& prefs, int current) {
  // Only the value 1 mutes; 0, 2 or an absent switch gives full volume.
  const bool effectsMuted = prefs.GetInt(kEffectsMute, 0, current) == 1;
  const bool musicMuted = prefs.GetInt(kMusicMute, 0, current) == 1;
  CV52::TSoundManager* sound = CV52::TSoundManager::GetInstance();
  if (!sound) return;
  sound->SetTypeVolume(kEffectsGroup, effectsMuted ? 0.0f : 1.0f);
  sound->SetTypeVolume(kMusicGroup, musicMuted ? 0.0f : 1.0f);
}

// Touches the store alone; the volumes change when the new profile is made current.
void TOptionsModule::SetSoundForNewUser(CV52::TPrefsBase& prefs, int current, int profile) {
  prefs.SetInt(kEffectsMute, prefs.GetInt(kEffectsMute, 0, current), profile, true);
  prefs.SetInt(kMusicMute, prefs.GetInt(kMusicMute, 0, current), profile, true);
}
