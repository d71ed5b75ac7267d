// Applies a profile's sound switches to the sound manager. The switches are
// the profile values "effectsmute" and "musicmute" (1: muted) in the profiles
// module's store; effects are sound type 0, music sound type 1.
//
// Main thread only. Configuration read: none.
#pragma once

class TOptionsModule {
 public:
  // No instance is ever made on this platform: null.
  static TOptionsModule* GetInstance() { return nullptr; }

  // Sets the effects and music volumes to 0.0 where the current profile's
  // switch is 1 and to 1.0 otherwise (switches absent read as 0; without a
  // current profile the global slot's are read).
  static void SetSoundForCurrentUser();
  // Copies the current profile's switches (0 when absent) to `profile`,
  // saving after each.
  static void SetSoundForNewUser(int profile);
};
