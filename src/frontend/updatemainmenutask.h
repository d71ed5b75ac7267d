// The main menu's timed task: every 16 ms (re-armed from the time it ran)
// the menu's update. It belongs to the modal window that was on top when
// the menu was built, which may outlive the menu (a script that replaces
// that modal's content destroys the menu and keeps the modal): the task
// holds the menu only through the menu's liveness token and leaves its
// list at its first run after the menu is gone.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/task.h"

class TMainMenu;

class TUpdateMainMenuTask : public CV52::TAnimTask {
 public:
  static constexpr unsigned kPeriodMs = 16;

  TUpdateMainMenuTask(TMainMenu* menu, std::shared_ptr<const bool> alive);
  bool Animate() override;

 private:
  TMainMenu* mMenu;
  std::weak_ptr<const bool> mAlive;
};
