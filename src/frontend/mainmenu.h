// The title screen (window type "MainMenu"), built by its window script: it
// greets the current profile in "welcome0" to "welcome2" (and shows
// "changeplayer"), hides "moregames" when no cross-sell data
// ("xsell/xsell.xml") is installed, starts the menu music, keeps its
// decorative overlay (TMainMenuOverlay) going through a 16 ms task, takes
// the user's notification setting once per process, tells the promotional
// network that downloaded files may be committed, and swallows taps on its
// background.
//
// Its Lua globals, bound to the menu in the window script's state when it
// is made: SetWelcomeName(), DisableOverlaySFX(), MergeUserProfiles() and
// SetVenueAndLevel(venue, level). A later menu rebinds them; called after
// the menu is gone, each does nothing, answers nil and logs one line naming
// itself.
//
// The update task belongs to the modal window on top when the menu is made
// and holds the menu weakly (TUpdateMainMenuTask). Player names go through
// the markup escape before they reach the greeting's markup.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/window.h"
#include "frontend/mainmenuoverlay.h"

class TMainMenu : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "MainMenu";
  // In the order they are registered.
  static constexpr std::array<const char*, 4> kLuaGlobals = {"SetWelcomeName", "DisableOverlaySFX",
                                                             "MergeUserProfiles", "SetVenueAndLevel"};
  static constexpr const char* kMoreGamesData = "xsell/xsell.xml";
  // The greeting's outline colour and width in "make_outline_color_width".
  static constexpr const char* kWelcomeOutlineColor = "654220";
  static constexpr const char* kWelcomeOutlineWidth = "1";
  // The venues whose progress the merge carries over.
  static constexpr int kFirstMergedVenue = 6;
  static constexpr int kLastMergedVenue = 15;

  TMainMenu();
  ~TMainMenu() override;

  JX_CLASS_IDENTITY(TMainMenu, CV52::TWindow)

  // Enters "MainMenu" into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  // The whole design area.
  void OnDirtyRect(CV52::TRect* rect) override;

  void SetWelcomeName();
  // The overlay stops for good: no sparkle, blink or drawing, and the
  // menu's update does nothing.
  void DisableOverlaySFX();
  // Keeps the profile with the most completed levels (the lowest index on a
  // tie), deleting the others, and gives it the best level any profile
  // reached in venues 6 to 15. Nothing without a profile.
  void MergeUserProfiles();
  // Utilities::SetVenueAndLevel, as the Lua global.
  void SetVenueAndLevel(int venue, int level);
  // Run by the update task.
  void Update();

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

  uint32_t mLastUpdate = 0;
  TMainMenuOverlay mOverlay;
  bool mOverlayRunning = false;

 private:
  void RegisterLuaGlobals();

  CV52::TLiveness mLiveness;
};
