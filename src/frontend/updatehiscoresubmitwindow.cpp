/*
 * Tests the weak token before it touches the raw dialog pointer, and re-arms itself only while
 * UpdateServerStatus returns true.
 */
#include "frontend/updatehiscoresubmitwindow.h"

#include "frontend/hiscoresubmit.h"

TUpdateHiscoreSubmitWindow::TUpdateHiscoreSubmitWindow(THiscoreSubmit* dialog, std::shared_ptr<const bool> alive)
    : CV52::TAnimTask(nullptr), mDialog(dialog), mAlive(alive) {}

bool TUpdateHiscoreSubmitWindow::Animate() {
  const std::shared_ptr<const bool> alive = mAlive.lock();
  if (!alive || !*alive) return false;
  if (!mDialog->UpdateServerStatus()) return false;
  SetDelay(kPeriodMs, kRepeatFromNow);
  return true;
}
