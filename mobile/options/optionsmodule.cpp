#include "mobile/options/optionsmodule.h"

#include "core/debug.h"
#include "core/prefs.h"
#include "core/sound/soundmanager.h"
#include "mobile/profiles/profilesmodule.h"

namespace {

const char* const kEffectsMute = "effectsmute";
const char* const kMusicMute = "musicmute";
constexpr int kEffectsGroup = 0;
constexpr int kMusicGroup = 1;

CV52::TPrefsBase* ProfilesStore(const char* what) {
  TProfilesModule* profiles = TProfilesModule::GetInstance();
  if (!profiles || !profiles->GetPrefs()) {
    CV52::jxWriteDbg(CV52::str::getFormatted("TOptionsModule::%s: there is no profiles module; nothing done", what));
    return nullptr;
  }
  return profiles->GetPrefs();
}

}  // namespace

void TOptionsModule::SetSoundForCurrentUser() {
  CV52::TPrefsBase* prefs = ProfilesStore("SetSoundForCurrentUser");
  if (!prefs) return;
  const int current = TProfilesModule::GetInstance()->GetCurrentUser();
  const bool effectsMuted = prefs->GetInt(kEffectsMute, 0, current) == 1;
  const bool musicMuted = prefs->GetInt(kMusicMute, 0, current) == 1;
  CV52::TSoundManager* sound = CV52::TSoundManager::GetInstance();
  if (!sound) return;
  sound->SetTypeVolume(kEffectsGroup, effectsMuted ? 0.0f : 1.0f);
  sound->SetTypeVolume(kMusicGroup, musicMuted ? 0.0f : 1.0f);
}

void TOptionsModule::SetSoundForNewUser(int profile) {
  CV52::TPrefsBase* prefs = ProfilesStore("SetSoundForNewUser");
  if (!prefs) return;
  const int current = TProfilesModule::GetInstance()->GetCurrentUser();
  prefs->SetInt(kEffectsMute, prefs->GetInt(kEffectsMute, 0, current), profile, true);
  prefs->SetInt(kMusicMute, prefs->GetInt(kMusicMute, 0, current), profile, true);
}
