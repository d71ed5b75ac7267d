// The level's pause dialog (window type "PauseMenu", built by
// "scripts/pausemenu.lua", which the level opens when it pauses). All it
// does lives in its window script: resuming the level, the options, the way
// back to the main menu, through the level's pause globals.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/classidentity.h"
#include "core/window/window.h"

class TPauseMenu : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "PauseMenu";

  TPauseMenu();
  ~TPauseMenu() override;

  JX_CLASS_IDENTITY(TPauseMenu, CV52::TWindow)
  // Enters "PauseMenu" into the type catalogue (before the engine starts).
  static void RegisterWindowType();
};
