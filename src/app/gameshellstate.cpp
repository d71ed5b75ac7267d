/*
 * Stops the music through the link in the shell state if set, otherwise through an existing sound
 * manager.
 */
#include "app/gameshellstate.h"

#include "core/sound/soundmanager.h"

namespace {

constexpr int kShellMusicGroup = 1;

}  // namespace

void SGameShellState::KillAllSounds() {
  if (void (*kill)() = Get().mKillAllSounds) {
    kill();
    return;
  }
  if (CV52::TSoundManager* sounds = CV52::TSoundManager::GetInstance()) sounds->KillAllSounds(kShellMusicGroup);
}
