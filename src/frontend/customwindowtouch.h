// A plain window that takes a finger as mouse calls: its own touch handler
// turns a touch that begins inside the limits rectangle into OnMouseDown,
// and that finger's later phases into OnMouseMove and OnMouseUp, while the
// window is enabled and its modal window is the top one. The venue map and
// the level choice are built on it and implement only the three mouse calls.
//
// The limits are in the window's client coordinates offset by the window's
// own position in its parent; they start as the client rectangle (set in
// PostChildrenInit), and a subclass narrows them with SetTouchLimits to keep
// bands at the top and bottom of the screen free. A captured finger is not
// tested against them again: a drag reports wherever the finger goes. A
// dialog opened above the window takes the fingers away at once, also in the
// middle of a drag, which then reports nothing more (no OnMouseUp).
//
// It can be made by its factory, but no script names it as a window type.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "base/math.h"
#include "core/classidentity.h"
#include "core/touch/touchmanager.h"
#include "core/window/window.h"

class TCustomWindowTouch : public CV52::TWindow {
 public:
  class TCustomTouchHandler : public CV52::TTouchHandler {
   public:
    explicit TCustomTouchHandler(TCustomWindowTouch* window) : mWindow(window) {}
    ~TCustomTouchHandler() override;
    JX_CLASS_IDENTITY(TCustomTouchHandler, CV52::TTouchHandler)

    bool HandleUncaptured(const CV52::TTouch& touch) override;
    bool HandleCaptured(const CV52::TTouch& touch) override;

    TCustomWindowTouch* mWindow;  // the owner
    CV52::TRect mLimits{0, 0, 0, 0};

   private:
    // Enabled, and its modal window is the top one.
    bool WindowTakesTouches() const;
  };

  TCustomWindowTouch();
  ~TCustomWindowTouch() override;
  JX_CLASS_IDENTITY(TCustomWindowTouch, CV52::TWindow)

  void PostChildrenInit(CV52::TWindowStyle& style) override;

  void SetTouchLimits(const CV52::TRect& limits);
  const CV52::TRect& GetTouchLimits() const { return mTouchHandler->mLimits; }

 private:
  std::shared_ptr<TCustomTouchHandler> mTouchHandler;
};
