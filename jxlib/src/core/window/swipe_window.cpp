#include "core/window/swipe_window.h"

#include "base/debug.h"
#include "core/touch/swipepositiongesture.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "core/window/window_types.h"

namespace CV52 {

TSwipeWindow::TSwipeWindow() = default;

TSwipeWindow::~TSwipeWindow() {
  // The gesture unregisters and stops its inertia while this window, which
  // it moves, still exists.
  mGesture.reset();
}

void TSwipeWindow::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  const float decay = static_cast<float>(style.GetNumberIn(str("decay"), 0.0, 0.0, 1.0));
  // The old gesture goes first, so that two never follow the same finger.
  mGesture.reset();
  mGesture = std::make_shared<TSwipePositionGesture>(this, nullptr, decay,
                                                     TVec2(TSwipeGesture::kNoStepLimit, TSwipeGesture::kNoStepLimit));
}

bool TSwipeWindow::Register() {
  TWindowManager* wm = TWindowManager::GetInstance();
  if (!wm) {
    jxWriteDbg("TSwipeWindow::Register: no window manager; \"ScrollingWindow\" not registered");
    return false;
  }
  jxTypeCatalogue().AddWindowType(str("ScrollingWindow"), ClassId());
  // The script of the moment was made before the type was in the catalogue.
  wm->AddWindowType(str("ScrollingWindow"), ClassId());
  return true;
}

}  // namespace CV52
