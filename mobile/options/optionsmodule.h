// Applies a profile's sound switches to the sound manager. The switches are
// the profile values "effectsmute" and "musicmute" (1: muted) in a profile
// store (the profiles module's, which calls these with its own); effects
// are sound type 0, music sound type 1. Below the profiles module: it knows
// the store, not the module.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/prefs.h"

class TOptionsModule {
 public:
  // No instance is ever made on this platform: null.
  static TOptionsModule* GetInstance() { return nullptr; }

  // Sets the effects and music volumes to 0.0 where profile `current`'s
  // switch in `prefs` is 1 and to 1.0 otherwise (switches absent read as 0;
  // with `current` -1, no current profile, the global slot's are read).
  static void SetSoundForCurrentUser(CV52::TPrefsBase& prefs, int current);
  // Copies profile `current`'s switches (0 when absent) to `profile`,
  // saving after each.
  static void SetSoundForNewUser(CV52::TPrefsBase& prefs, int current, int profile);
};
