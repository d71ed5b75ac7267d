#include "core/window/swipe_window.h"

#include "core/debug.h"
#include "core/touch/swipepositiongesture.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

namespace CV52 {

TSwipeWindow::TSwipeWindow() = default;

TSwipeWindow::~TSwipeWindow() {
  // The gesture unregisters and stops its inertia while this window, which
  // it moves, still exists.
  mGesture.reset();
}

int TSwipeWindow::ClassId() {
  static const int sId = RegisterClass<TSwipeWindow>("TSwipeWindow");
  return sId;
}

void TSwipeWindow::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  const float decay = static_cast<float>(style.GetNumber(str("decay"), 0.0));
  // The old gesture goes first, so that two never follow the same finger.
  mGesture.reset();
  mGesture = std::make_shared<TSwipePositionGesture>(this, nullptr, decay,
                                                     TVec2(TSwipeGesture::kNoStepLimit, TSwipeGesture::kNoStepLimit));
}

bool TSwipeWindow::Register() {
  TWindowManager* wm = TWindowManager::GetInstance();
  if (!wm || !wm->AddWindowType(str("ScrollingWindow"), ClassId())) {
    jxWriteDbg("TSwipeWindow::Register: no window script to add \"ScrollingWindow\" to");
    return false;
  }
  return true;
}

}  // namespace CV52
