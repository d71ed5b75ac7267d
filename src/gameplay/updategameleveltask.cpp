/*
 * Ticks the level and asks for a redraw at each run, arming its own next run until the liveness
 * token says the level is gone.
 */
#include "gameplay/updategameleveltask.h"

#include "core/window/window_manager.h"
#include "gameplay/gamelevel.h"

TUpdateGameLevelTask::TUpdateGameLevelTask(TGameLevel* level, std::shared_ptr<const bool> alive)
    : CV52::TAnimTask(nullptr), mLevel(level), mAlive(std::move(alive)) {
  SetDelay(kPeriodMs, kRepeatFromNow);
}

bool TUpdateGameLevelTask::Animate() {
  // Tested before mLevel is touched: that is a plain pointer and does not keep the level alive.
  if (!mAlive || !*mAlive) return false;
  mLevel->UpdateGame();
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->InvalidateScreen();
  SetDelay(kPeriodMs, kRepeatFromNow);
  return true;
}
