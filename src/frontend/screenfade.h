// A darkening of the whole screen (window type "ScreenFade", made by a
// window script over what it darkens): the picture "ui/black" drawn from the
// screen's corner at five times its size with the opacity the fade says, in
// one 2D batch; nothing at all while the fade is 0.
//
// Its Lua global SetFade(fade), bound with the window's liveness token (a
// call after the window is gone logs one line naming the global), takes any
// number: NaN reads as 0, below 0 as 0 and above 1 as 1, so the opacity
// packed into the drawing colour is always a byte's value.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/window.h"

namespace CV52 {
class TTexture;
}

class TScreenFade : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "ScreenFade";
  static constexpr const char* kPicture = "ui/black";
  static constexpr float kPictureScale = 5.0f;

  TScreenFade();
  ~TScreenFade() override;

  JX_CLASS_IDENTITY(TScreenFade, CV52::TWindow)
  // Enters "ScreenFade" into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  void Draw() override;

  void SetFade(float fade);
  float GetFade() const { return mFade; }

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

 private:
  float mFade = 0.0f;
  std::shared_ptr<CV52::TTexture> mBlack;
  CV52::TLiveness mLiveness;
};
