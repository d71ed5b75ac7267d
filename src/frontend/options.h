// The options window (window type "OptionsWindow", built by
// "scripts/options.lua"): music, sound effects and the reminder
// notifications switched on and off. Music and effects are per profile, the
// profile being the one the global preference "curuser" names (-1, none,
// reads and writes the global values); the notification switch is global.
//
// Opening it writes the profile's "soundoff" 0 (saved), puts the sound
// manager's master volume back to 1.0 and switches on the toggle buttons
// "musicmute" when the profile's "musicmute" is 1, "effectsmute" when its
// "effectsmute" is 1, and "notificationsOption" when the notifications are
// off. Missing buttons are skipped.
//
// Its Lua globals, bound with the window's liveness token (a call after the
// window is gone does nothing and logs one line naming the global):
// ToggleMusicMute() flips "musicmute" (saved at once) and sets the music
// volume (sound type 1) to 0 when muted, else to 0.64, or 0 while another
// program plays audio; ToggleEffectsMute() flips "effectsmute" and sets the
// effects volume (sound type 0) to 0 or 0.75; ToggleNotifications() flips
// the settings' notification switch and records the metrics block
// "Notifications_Enabled".
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/window.h"

namespace CV52 {
class TWindowStyle;
}

class TOptions : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "OptionsWindow";
  static constexpr const char* kMusicMuteKey = "musicmute";
  static constexpr const char* kEffectsMuteKey = "effectsmute";
  static constexpr const char* kSoundOffKey = "soundoff";
  static constexpr const char* kNotificationsButton = "notificationsOption";
  static constexpr int kEffectsType = 0;
  static constexpr int kMusicType = 1;
  static constexpr float kEffectsVolume = 0.75f;

  TOptions();
  ~TOptions() override;

  JX_CLASS_IDENTITY(TOptions, CV52::TWindow)
  // Enters "OptionsWindow" into the type catalogue (before the engine
  // starts).
  static void RegisterWindowType();

  void PostChildrenInit(CV52::TWindowStyle& style) override;

  void ToggleMusicMute();
  void ToggleEffectsMute();
  void ToggleNotifications();

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

 private:
  // The button of that name switched on or off; nothing when it is missing.
  void SetToggle(const char* name, bool on);

  CV52::TLiveness mLiveness;
};
