// A window whose content the player drags with one finger inside its parent
// window, coasting after the finger lifts. Once its children are built it
// attaches a swipe position gesture with itself as the content and its
// parent as the viewport; the gesture's scroll speed is fixed then, from the
// two windows' sizes at that moment. Screens declare it as
// "ScrollingWindow" once Register has run (at start, or at any time while
// the window manager exists).
//
// Style key read by PostChildrenInit: "decay" (the inertia's loss per
// millisecond; 0, the default, stops the window when the finger lifts).
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/window/window.h"

namespace CV52 {

class TSwipePositionGesture;

class TSwipeWindow : public TWindow {
 public:
  TSwipeWindow();
  ~TSwipeWindow() override;

  JX_CLASS_IDENTITY(TSwipeWindow, TWindow)

  // Places the window as every window does, then makes its gesture (a
  // second call replaces the gesture with one for the sizes of now).
  void PostChildrenInit(TWindowStyle& style) override;

  // Adds the window type "ScrollingWindow" to the type catalogue, so every
  // window script made from now on offers it, and to the window manager's
  // script of the moment; false (and one line) without a window manager.
  static bool Register();

  // Empty until PostChildrenInit.
  const std::shared_ptr<TSwipePositionGesture>& GetGesture() const { return mGesture; }

 private:
  std::shared_ptr<TSwipePositionGesture> mGesture;
};

}  // namespace CV52
