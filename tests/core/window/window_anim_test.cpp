// The window animation: a task in the modal window's task list, on that
// modal's clock, calling OnTaskAnimate while it answers true; none for a
// window outside every modal window.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "core/window/window_anim.h"
#include "core/window/window_support.h"
#include "host/timesource.h"

namespace jxtest {
namespace {

using WindowAnimation = WindowFixture;

class TTicker : public TWindow {
 public:
  bool OnTaskAnimate() override {
    ++mTicks;
    return mTicks < mStopAfter;
  }
  int mTicks = 0;
  int mStopAfter = 1000;
};

TEST_F(WindowAnimation, OutsideEveryModalWindowThereIsNoTaskAndOneLine) {
  TTicker loose;
  TDbgCapture lines;
  loose.StartWindowAnimation(0, TAnimTask::kRepeatFromNow);
  EXPECT_EQ(lines.Count("GetWindowAnim: the window is in no modal window"), 1u);
  EXPECT_EQ(loose.GetWindowAnim(), nullptr);
  loose.StopWindowAnimation();
  EXPECT_EQ(loose.mTicks, 0);
}

TEST_F(WindowAnimation, RunsOnTheModalsClockUntilItAnswersFalseOrItsWindowGoes) {
  TManualTimeScope clock(1000);
  MakeScreen(200, 200);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  mWm->PushModal(dialog);
  TTicker* ticker = new TTicker();
  TTicker* doomed = new TTicker();
  dialog->AdoptChild(ticker, false);
  dialog->AdoptChild(doomed, false);
  ticker->mStopAfter = 3;
  ticker->StartWindowAnimation(10, TAnimTask::kRepeatFromNow);
  doomed->StartWindowAnimation(10, TAnimTask::kRepeatFromNow);
  ASSERT_NE(ticker->GetWindowAnim(), nullptr);
  EXPECT_EQ(ticker->GetWindowAnim(), ticker->GetWindowAnim()) << "one task per window";

  dialog->DoModalProcess(TTask::kUpdateContext);
  EXPECT_EQ(ticker->mTicks, 0) << "not due yet";
  clock.AdvanceMs(10);
  dialog->DoModalProcess(TTask::kUpdateContext);
  EXPECT_EQ(ticker->mTicks, 1);
  EXPECT_EQ(doomed->mTicks, 1);

  // A window destroyed with its task pending: the task ends without it.
  mWm->SafeDestroyWindow(doomed);
  mWm->ClearDestroyedWindows();
  for (int i = 0; i < 5; ++i) {
    clock.AdvanceMs(10);
    dialog->DoModalProcess(TTask::kUpdateContext);
  }
  EXPECT_EQ(ticker->mTicks, 3) << "stopped when it answered false";
  // The ended task let go of the window: a new animation starts afresh.
  ticker->mStopAfter = 4;
  ticker->StartWindowAnimation(10, TAnimTask::kRepeatFromNow);
  clock.AdvanceMs(10);
  dialog->DoModalProcess(TTask::kUpdateContext);
  EXPECT_EQ(ticker->mTicks, 4);
}

}  // namespace
}  // namespace jxtest
