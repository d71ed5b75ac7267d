// The window behind the boost menu: it adds nothing to a window; its
// content, buttons and their actions come from its Lua script, which opens
// it as the modal window "gameplayboostsmenu". Scripts make it as the
// window type "GameplayBoostsMenu" once the game's start has entered the
// type in the catalogue.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/classidentity.h"
#include "core/window/window.h"

class TGameplayBoostsMenu : public CV52::TWindow {
 public:
  JX_CLASS_IDENTITY(TGameplayBoostsMenu, CV52::TWindow)
};
