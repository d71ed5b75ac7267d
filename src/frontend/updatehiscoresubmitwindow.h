// The submit dialog's timed task: every 20 ms (re-armed from the time it
// ran) the dialog polls its submission, and the task ends as soon as the
// request is finished. It runs in the dialog's own task list, so it goes
// with the dialog; it still holds the dialog only through its liveness
// token, so that a run after the dialog was closed does nothing.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/task.h"

class THiscoreSubmit;

class TUpdateHiscoreSubmitWindow : public CV52::TAnimTask {
 public:
  static constexpr unsigned kPeriodMs = 20;

  TUpdateHiscoreSubmitWindow(THiscoreSubmit* dialog, std::shared_ptr<const bool> alive);
  bool Animate() override;

 private:
  THiscoreSubmit* mDialog;
  std::weak_ptr<const bool> mAlive;
};
