// The application's window: the key window that takes the host's input.
#pragma once

#include <vector>

#include "base/str.h"
#include "host/hostapp.h"
#include "shell/geometry.h"
#include "shell/rootviewcontroller.h"
#include "shell/splashviewcontroller.h"

namespace CV52 {

class TGLViewController;

class CorvaneWindow : public CV52::THostInputReceiver {
 public:
  // initWithViewController:andFrame:
  CorvaneWindow(TGLViewController* controller, const CV52::TRectF& frame);
  ~CorvaneWindow() override;
  CorvaneWindow(const CorvaneWindow&) = delete;
  CorvaneWindow& operator=(const CorvaneWindow&) = delete;

  static CorvaneWindow* keyWindow();

  TGLViewController* corvaneViewController() const { return mCorvaneViewController; }
  RootViewController* rootViewController() const { return mRootViewController; }
  void setRootViewController(RootViewController* root) { mRootViewController = root; }
  void setUserInteractionEnabled(bool on) { mUserInteractionEnabled = on; }
  bool isUserInteractionEnabled() const { return mUserInteractionEnabled; }
  // Makes this the key window (it receives input) and shows it.
  void makeKeyAndVisible();
  const CV52::TRectF& frame() const { return mFrame; }

  void HostTouches(CV52::THostTouch::EPhase phase, const std::vector<CV52::THostTouch>& touches) override;
  void HostTextInput(const CV52::str& replacement) override;
  void HostExposed() override;

 private:
  TGLViewController* mCorvaneViewController;
  RootViewController* mRootViewController = nullptr;
  CV52::TRectF mFrame;
  bool mUserInteractionEnabled = true;
  // Without multiple touches the view follows one finger at a time.
  uint32_t mSoleTouch = 0;
};

}  // namespace CV52
