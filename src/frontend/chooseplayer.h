// The profile choice (window type "ChoosePlayerWindow", built by
// "scripts/chooseplayer.lua"): up to five profiles share the device, each
// on one of the radio buttons "button0" to "button4" of the window script.
// The window labels the buttons of the profiles there are, hides the others,
// switches on the current profile's, and shows "delete", "chooseok" and
// "editname" only when there is a profile and "newplayer" only while there
// is room for one more. Creating, renaming, deleting and selecting profiles
// is the script's work, through the settings' Lua globals.
//
// Its Lua globals, bound with the window's liveness token (a call after the
// window is gone does nothing, answers nil and logs one line naming the
// global): SetPlayerChoices() refreshes the buttons; GetCurrentSelectedUser()
// answers the index of the first profile button switched on, -1 for none;
// GetSelectedPlayerName() answers that profile's name (with none on, the
// global value of "name").
//
// A profile's name is a button label, which is markup: it goes through the
// markup escape, so a "<" in a name is a letter. Missing children are
// skipped.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "base/str.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/window.h"

namespace CV52 {
class TWindowStyle;
}

class TChoosePlayer : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "ChoosePlayerWindow";
  static constexpr int kMaxProfiles = 5;

  TChoosePlayer();
  ~TChoosePlayer() override;

  JX_CLASS_IDENTITY(TChoosePlayer, CV52::TWindow)
  // Enters "ChoosePlayerWindow" into the type catalogue (before the engine
  // starts).
  static void RegisterWindowType();

  // The base's steps, then the buttons refreshed.
  void PostChildrenInit(CV52::TWindowStyle& style) override;

  void SetPlayerChoices();
  int GetCurrentSelectedUser();
  CV52::str GetSelectedPlayerName();

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

 private:
  CV52::TLiveness mLiveness;
};
