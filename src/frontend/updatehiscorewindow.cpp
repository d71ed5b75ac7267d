/*
 * Tests the weak token before it touches the raw window pointer, then polls and re-arms whatever
 * the poll found.
 */
#include "frontend/updatehiscorewindow.h"

#include "frontend/hiscore.h"

TUpdateHiscoreWindow::TUpdateHiscoreWindow(THiscore* window, std::shared_ptr<const bool> alive)
    : CV52::TAnimTask(nullptr), mWindow(window), mAlive(alive) {}

bool TUpdateHiscoreWindow::Animate() {
  const std::shared_ptr<const bool> alive = mAlive.lock();
  if (!alive || !*alive) return false;
  mWindow->UpdateServerStatus();
  SetDelay(kPeriodMs, kRepeatFromNow);
  return true;
}
