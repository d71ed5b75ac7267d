/*
 * Starts and stops two looping tracks by pairing each sound handle with a playing flag. A start
 * kills the other track first, loads its own if the handle is empty, and plays it unless its flag
 * is already set. The flags are this class's own record: the sounds are not asked whether they
 * still play.
 */
#include "frontend/musicmanager.h"

#include "app/gameshellstate.h"
#include "base/str.h"
#include "compat/cv40/shims.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// Loads the track when its handle is empty; a track that does not load
// stays empty.
void LoadMusicTrack(std::shared_ptr<CV52::TSound>& track, const char* file) {
  if (!track) track = CV40::TSound_Get(str(file), false, TMusicManager::kMusicGroup);
}

void StopMusicTrack(const std::shared_ptr<CV52::TSound>& track, bool& playing) {
  if (!playing) return;
  // The handle stays filled after the stop, so the next start needs no load.
  if (track) track->Kill();
  playing = false;
}

// A track whose file does not decode gives no instance: its handle goes, as
// a missing file's never came.
void StartMusicTrack(std::shared_ptr<CV52::TSound>& track, bool& playing) {
  if (playing || !track) return;
  if (track->Play(true, 0.0f))
    playing = true;
  else
    track.reset();
}

}  // namespace

TMusicManager* TMusicManager::GetInstance() {
  return &CV52::TEngineServices::Get().mGameServices.Get<TMusicManager>();
}

void TMusicManager::LinkToShell() {
  SGameShellState& shell = SGameShellState::Get();
  shell.mPlayComicMusic = [] { GetInstance()->PlayComicMusic(); };
  shell.mKillAllSounds = [] { GetInstance()->KillAllSounds(); };
}

void TMusicManager::PlayMainMenuMusic() {
  // The track is still started below and counts as playing; it is just not heard.
  if (CV52::THandheldPlatform::IsOtherAudioPlaying())
    if (CV52::TSoundManager* sounds = CV52::TSoundManager::GetInstance()) sounds->SetTypeVolume(kMusicGroup, 0.0f);
  StopMusicTrack(mComicMusic, mComicPlaying);
  LoadMusicTrack(mMenuMusic, kMenuMusicFile);
  StartMusicTrack(mMenuMusic, mMenuPlaying);
}

void TMusicManager::PlayComicMusic() {
  StopMusicTrack(mMenuMusic, mMenuPlaying);
  LoadMusicTrack(mComicMusic, kComicMusicFile);
  StartMusicTrack(mComicMusic, mComicPlaying);
}

void TMusicManager::KillAllSounds() {
  // Both flags must fall along with the handles: a flag left true would make the next
  // StartMusicTrack return at once, in silence.
  if (CV52::TSoundManager* sounds = CV52::TSoundManager::GetInstance()) sounds->KillAllSounds(kMusicGroup);
  mMenuMusic.reset();
  mComicMusic.reset();
  mMenuPlaying = false;
  mComicPlaying = false;
}
