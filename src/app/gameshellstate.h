// What the game's start-up keeps for the whole process: the flags its Lua
// globals set and the first-launch flag, and the links to the libraries made
// after the application's (the level and the front end), which the
// executable fills in before the engine starts, since the application
// includes neither. A link left empty (a test that runs the application
// without the level or the front end) does nothing, but for the music's
// stop, which then stops the music group through the sound manager.
//
// The record is the application layer's process state (the services
// context's mProcessState): TEngineServices::Reset clears it.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/services.h"

struct SGameShellState {
  bool mFirstLaunch = false;
  bool mInSplashScreen = false;
  bool mInQuitConfirm = false;
  // The start-up waits to see the main menu (CheckMainMenuOpened).
  bool mMainMenuPending = false;
  // The start-up ended after the profiles, for a preference store under
  // another key: the exit ends only what it made.
  bool mStartCut = false;
  // A failed connection's dialog waits for the next frame (CorvaneUpdate).
  bool mConnectionFailedPending = false;

  // The level's in-game flag (set from a level's construction to its
  // destruction).
  bool (*mInGame)() = nullptr;
  // The front end's music: the comic's music, and everything stopped.
  void (*mPlayComicMusic)() = nullptr;
  void (*mKillAllSounds)() = nullptr;

  // Everything of the music stopped: the front end's music manager through
  // its link (the level calls it as it loads and ends, the game's exit as
  // it goes).
  static void KillAllSounds();

  static SGameShellState& Get() { return CV52::TEngineServices::Get().mProcessState.Get<SGameShellState>(); }
};
