// A music dialog (window type "MusicMenu", built by "scripts/musicmenu.lua").
// It offers the window scripts two Lua globals that do nothing,
// ShowMusicPicker() and DoMusicAction(action), bound with the window's
// liveness token (a call after the window is gone logs one line naming the
// global). Once its children are made, its animation task marks the screen
// for drawing every 1000 ms for the window's whole life.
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

class TMusicMenu : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "MusicMenu";
  static constexpr unsigned kRedrawPeriodMs = 1000;

  TMusicMenu();
  ~TMusicMenu() override;

  JX_CLASS_IDENTITY(TMusicMenu, CV52::TWindow)
  // Enters "MusicMenu" into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  // Marks the screen for drawing; true, so the task repeats.
  bool OnTaskAnimate() override;

  // The Lua globals: nothing happens.
  void ShowMusicPicker() {}
  void DoMusicAction(int action) { (void)action; }

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

 private:
  CV52::TLiveness mLiveness;
};
