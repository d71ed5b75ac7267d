/*
 * Sets its delay in the constructor as well, ahead of the first run, and tests the token before
 * each use of the menu pointer.
 */
#include "frontend/updatemainmenutask.h"

#include "frontend/mainmenu.h"

TUpdateMainMenuTask::TUpdateMainMenuTask(TMainMenu* menu, std::shared_ptr<const bool> alive)
    : CV52::TAnimTask(nullptr), mMenu(menu), mAlive(alive) {
  SetDelay(kPeriodMs, kRepeatFromNow);
}

bool TUpdateMainMenuTask::Animate() {
  const std::shared_ptr<const bool> alive = mAlive.lock();
  if (!alive || !*alive) return false;
  mMenu->Update();
  SetDelay(kPeriodMs, kRepeatFromNow);
  return true;
}
