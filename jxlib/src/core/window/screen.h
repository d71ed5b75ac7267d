// The modal window at the bottom of the stack, the root of the window tree:
// device-relative and opaque, it clears the display before the layers are
// drawn and draws the window manager's screen texture when there is one.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/classidentity.h"
#include "base/color.h"
#include "core/window/modal_window.h"

namespace CV52 {

class TScreen : public TModalWindow {
 public:
  TScreen();
  ~TScreen() override = default;

  JX_UNMADE_CLASS_IDENTITY(TScreen, TModalWindow)
  void Draw() override;
  // The screen is never clipped.
  TRect GetClippedRect() const override;
  TRect GetClippedDeviceWindowRect() const override;

  void SetClearColor(const TColor& colour) { mClearColor = colour; }
  const TColor& GetClearColor() const { return mClearColor; }
  void SetClearAlways(bool on) { mClearAlways = on; }
  void SetNeverClear(bool on) { mNeverClear = on; }

 private:
  bool mClearAlways = true;
  bool mNeverClear = false;
  TColor mClearColor = TColor(0, 0, 0, 0);
};

}  // namespace CV52
