// The game's two music tracks, the menu music ("audio/music/cannon_in_d.caf")
// and the comic music ("audio/music/uptempo_2.caf"), for the whole process:
// the main menu, the level, the venue map, the invitation and the comics
// start and stop them here, so at most one of them is started at a time
// (each start stops the other). A track is loaded on its first use, in the
// music group (1), and plays looping; one that does not load leaves its
// handle empty and nothing plays.
//
// One instance, a game service in the services context (made on first use,
// gone with the game's services or a reset). The application reaches the
// comic music and the stop of everything through the links of
// SGameShellState, which LinkToShell fills.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

namespace CV52 {
class TSound;
}

class TMusicManager {
 public:
  static constexpr int kMusicGroup = 1;
  static constexpr const char* kMenuMusicFile = "audio/music/cannon_in_d.caf";
  static constexpr const char* kComicMusicFile = "audio/music/uptempo_2.caf";

  static TMusicManager* GetInstance();
  // Points the application's PlayComicMusic and KillAllSounds links here.
  static void LinkToShell();

  // With another program playing audio, the music group's volume drops to
  // 0; the comic music stops; the menu music starts unless it is playing.
  void PlayMainMenuMusic();
  // The menu music stops; the comic music starts unless it is playing.
  void PlayComicMusic();
  // Every sound of the music group stops, both tracks are let go and
  // neither counts as playing.
  void KillAllSounds();

  bool IsMenuMusicPlaying() const { return mMenuPlaying; }
  bool IsComicMusicPlaying() const { return mComicPlaying; }
  const std::shared_ptr<CV52::TSound>& GetMenuMusic() const { return mMenuMusic; }
  const std::shared_ptr<CV52::TSound>& GetComicMusic() const { return mComicMusic; }

 private:
  std::shared_ptr<CV52::TSound> mMenuMusic;
  std::shared_ptr<CV52::TSound> mComicMusic;
  bool mMenuPlaying = false;
  bool mComicPlaying = false;
};
