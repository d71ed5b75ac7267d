// The per-frame task behind TWindow::StartWindowAnimation: it lives in the
// task list of the window's modal window, runs on that modal window's clock
// and calls the window's OnTaskAnimate while that answers true. Once
// detached from its window it ends at its next firing.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/task.h"

namespace CV52 {

class TWindow;

class TWindowAnim : public TAnimTask {
 public:
  explicit TWindowAnim(TWindow* window);
  ~TWindowAnim() override;
  bool Animate() override;
  TWindow* GetWindow() const { return mWindow; }
  // The window forgets the task and the task its window.
  void Detach();

 private:
  TWindow* mWindow;
};

}  // namespace CV52
