/*
 * Routes the host's input to the game's view controller and text field. makeKeyAndVisible installs
 * the window as the host's input receiver; touches then pass the filters in HostTouches on their
 * way to the controller, and typed text needs the field delegate's consent before the field
 * changes. The controllers are plain pointers that the window does not delete, so they must stay
 * alive while it uses them.
 */
#include "shell/window.h"

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "core/display.h"
#include "core/platform.h"
#include "core/render/glapi.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/gles/rendererimpl.h"
#include "host/bundle.h"
#include "host/hostgl.h"
#include "shell/appdelegate.h"
#include "shell/glview.h"
#include "shell/glviewcontroller.h"
#include "shell/iphonedisplay.h"
#include "shell/keyboardcontroller.h"


namespace CV52 {

namespace {

CorvaneWindow* sKeyWindow = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Window

CorvaneWindow::CorvaneWindow(TGLViewController* controller, const TRectF& frame)
    : mCorvaneViewController(controller), mFrame(frame) {}

// Only the key window withdraws itself, so destroying another window leaves the current receiver
// in place. Without this the host would keep a pointer to a destroyed window.
CorvaneWindow::~CorvaneWindow() {
  if (sKeyWindow == this) {
    sKeyWindow = nullptr;
    if (THostApp* host = THostApp::Shared()) host->SetInputReceiver(nullptr);
  }
}

CorvaneWindow* CorvaneWindow::keyWindow() { return sKeyWindow; }

void CorvaneWindow::makeKeyAndVisible() {
  sKeyWindow = this;
  if (THostApp* host = THostApp::Shared()) host->SetInputReceiver(this);
  if (mCorvaneViewController) mCorvaneViewController->viewWillAppear();
}

void CorvaneWindow::HostTouches(THostTouch::EPhase phase, const std::vector<THostTouch>& touches) {
  if (!mUserInteractionEnabled || !mCorvaneViewController) return;
  // A presented view controller covers the GL view and takes no touches.
  if (mRootViewController && mRootViewController->presentedViewController()) return;
  std::vector<THostTouch> delivered;
  TGLView* view = mCorvaneViewController->view();
  for (const THostTouch& touch : touches) {
    if (view && !view->multipleTouchEnabled) {
      if (phase == THostTouch::kBegan) {
        // An mSoleTouch of 0 means no finger is being followed. While finger 5 is down, a Began
        // from finger 7 is skipped, and so are its later moves, until 5 ends or is cancelled.
        if (mSoleTouch != 0) continue;
        mSoleTouch = touch.id;
      } else if (touch.id != mSoleTouch) {
        continue;
      } else if (phase == THostTouch::kEnded || phase == THostTouch::kCancelled) {
        mSoleTouch = 0;
      }
    }
    delivered.push_back(touch);
  }
  if (!delivered.empty()) mCorvaneViewController->touchesChanged(delivered);
}

void CorvaneWindow::HostTextInput(const str& replacement) {
  TGLView* view = TGLView::getInstance();
  if (!view) return;
  TKeyboardField& field = view->keyboardField();
  if (!field.firstResponder || !field.delegate) return;
  TTextRange range;
  range.location = field.text.length_u();
  // Empty replacement text acts as a backspace: with "abc" in the field the range becomes location
  // 2, length 1, which leaves "ab". Other text is inserted at the end.
  if (replacement.empty() && range.location > 0) {
    range.location -= 1;
    range.length = 1;
  }
  if (field.delegate->textField_shouldChangeCharactersInRange_replacementString(field, range, replacement)) {
    str text = field.text;
    text.erase(range.location, range.length);
    text.insert(range.location, replacement);
    field.text = text;
  }
}

void CorvaneWindow::HostExposed() {
  if (mRootViewController && mRootViewController->presentedViewController())
    mRootViewController->presentedViewController()->drawImageView();
}

}  // namespace CV52
