// The high-score window's timed task: every 20 ms (re-armed from the time it
// ran) the window polls the score server's request. It belongs to the modal
// window that was on top when the window was made, which may outlive the
// window: the task holds the window only through its liveness token and
// leaves its list at its first run after the window is gone.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/task.h"

class THiscore;

class TUpdateHiscoreWindow : public CV52::TAnimTask {
 public:
  static constexpr unsigned kPeriodMs = 20;

  TUpdateHiscoreWindow(THiscore* window, std::shared_ptr<const bool> alive);
  bool Animate() override;

 private:
  THiscore* mWindow;
  std::weak_ptr<const bool> mAlive;
};
