// A window whose content the player drags with one finger inside its parent
// window, coasting after the finger lifts. Once its children are built it
// attaches a swipe position gesture with itself as the content and its
// parent as the viewport; the gesture's scroll speed is fixed then, from the
// two windows' sizes at that moment. Screens declare it as
// "ScrollingWindow" once Register has run.
//
// Style key read by PostChildrenInit: "decay" (the inertia's loss per
// millisecond; 0, the default, stops the window when the finger lifts).
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/window/window.h"

namespace CV52 {

class TSwipePositionGesture;

class TSwipeWindow : public TWindow {
 public:
  TSwipeWindow();
  ~TSwipeWindow() override;

  static int ClassId();
  const char* GetTypeName() const override { return "TSwipeWindow"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }

  // Places the window as every window does, then makes its gesture (a
  // second call replaces the gesture with one for the sizes of now).
  void PostChildrenInit(TWindowStyle& style) override;

  // Adds the window type "ScrollingWindow" to the window manager's script;
  // false without one.
  static bool Register();

  // Empty until PostChildrenInit.
  const std::shared_ptr<TSwipePositionGesture>& GetGesture() const { return mGesture; }

 private:
  std::shared_ptr<TSwipePositionGesture> mGesture;
};

}  // namespace CV52
