// The level's timed task: every 20 ms (re-armed from the time it ran) one
// tick of the level, then a redraw. The level's modal window owns it, so
// the level runs only while that window is on top; the task never outlives
// the level: it holds the level's liveness token and leaves the list when
// the level is gone.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/task.h"

class TGameLevel;

class TUpdateGameLevelTask : public CV52::TAnimTask {
 public:
  static constexpr unsigned kPeriodMs = 20;

  // `alive` is the level's liveness token: a task whose level is gone
  // leaves its list at its next run.
  TUpdateGameLevelTask(TGameLevel* level, std::shared_ptr<const bool> alive);
  bool Animate() override;

 private:
  TGameLevel* mLevel;
  std::shared_ptr<const bool> mAlive;
};
