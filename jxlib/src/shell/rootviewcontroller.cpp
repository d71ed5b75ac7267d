/*
 * Decides which interface orientations are allowed and holds the modally presented splash
 * controller. Before launch has finished, the question for a given orientation is settled by the
 * Info.plist; afterwards the display's handheld mode decides, with the Info.plist as fallback
 * while there is no display or its mode is unset. Presenting hands the controller's ownership to
 * the root, and dismissing notifies it, deletes it and lets the GL view controller appear again.
 */
#include "shell/rootviewcontroller.h"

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

#include "shell/window.h"

namespace CV52 {

// ---------------------------------------------------------------------------
// Orientation policy

int GetOrientationFromInfoPlist() {
  const str value = TBundle::Main().GetInfoPlistString("UIInterfaceOrientation");
  if (value == "UIInterfaceOrientationPortrait") return kOrientationPortrait;
  if (value == "UIInterfaceOrientationLandscapeRight") return kOrientationLandscapeRight;
  if (value == "UIInterfaceOrientationLandscapeLeft") return kOrientationLandscapeLeft;
  if (value == "UIInterfaceOrientationPortraitUpsideDown") return kOrientationPortraitUpsideDown;
  return kOrientationUnset;
}

// Compares the kind of orientation, not the exact value: with a portrait Info.plist, portrait (1)
// and upside-down (2) both match, while landscape right (3) does not.
bool infoPListOrientationMatches(int orientation) {
  const int plist = GetOrientationFromInfoPlist();
  if (plist == kOrientationUnset) {
    jxWriteDbg(
        "Your game's orientation is not properly set in your Info.plist.  Without this setting, your game will "
        "experience severe orientation bugs at launch.");
    return true;
  }
  const bool plistPortrait = plist == kOrientationPortrait || plist == kOrientationPortraitUpsideDown;
  const bool plistLandscape = plist == kOrientationLandscapeRight || plist == kOrientationLandscapeLeft;
  const bool portrait = orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
  const bool landscape = orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
  return (plistPortrait && portrait) || (plistLandscape && landscape);
}

// Deletes a controller that is still presented without calling its viewDidDisappear, unlike a
// dismissal. The view set by setView is not deleted here.
RootViewController::~RootViewController() {
  delete mPresented;
  mPresented = nullptr;
}

RootViewController* RootViewController::ofKeyWindow() {
  CorvaneWindow* window = CorvaneWindow::keyWindow();
  return window ? window->rootViewController() : nullptr;
}

bool RootViewController::OrientationAllowedByMode(int orientation) {
  TDisplay* display = TDisplay::GetInstance();
  const THandheldDisplayMode mode = display ? display->GetHandheldDisplayMode() : THandheldDisplayMode();
  // The null check on the display has to come first, since the mode is then just a
  // default-constructed value that says nothing about the game's setting.
  if (!display || mode.width == TIPhoneDisplay::kUnset) return infoPListOrientationMatches(orientation);
  switch (mode.orientation) {
    case THandheldDisplayMode::kPortrait:
      return orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
    case THandheldDisplayMode::kLandscape:
      return orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
    case THandheldDisplayMode::kAnyOrientation: return true;
    // A mode outside the three known ones allows no orientation.
    default: return false;
  }
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
  // During launch the display mode is not consulted, even if a display already exists.
  if (!TAppDelegate::didApplicationFinishLaunching()) return infoPListOrientationMatches(orientation);
  return OrientationAllowedByMode(orientation);
}

bool RootViewController::shouldAutorotate() {
  THostApp* host = THostApp::Shared();
  // Asks about the device's current orientation, and takes landscape right when no host
  // application is running.
  return OrientationAllowedByMode(host ? host->DeviceOrientation() : kOrientationLandscapeRight);
}

void RootViewController::willRotateToInterfaceOrientation(int orientation, double duration) {
  if (TGLViewController* controller = TGLViewController::getInstance())
    controller->willRotateToInterfaceOrientation(orientation, duration);
}

void RootViewController::presentViewController(SplashViewController* controller, bool animated) {
  (void)animated;
  if (!controller) return;
  // One controller is held at a time, so the earlier one is dismissed in full, which also makes
  // the GL view controller appear, before the new one is stored.
  if (mPresented) dismissViewControllerAnimated(false);
  mPresented = controller;
  controller->viewWillAppear();
}

void RootViewController::dismissViewControllerAnimated(bool animated) {
  (void)animated;
  SplashViewController* controller = mPresented;
  if (!controller) return;
  // Cleared before the callback, so code called from viewDidDisappear sees nothing presented and a
  // nested dismissal returns at once instead of deleting the controller twice.
  mPresented = nullptr;
  controller->viewDidDisappear();
  // The splash controller's destructor releases its texture here, before the GL view controller
  // appears again.
  delete controller;
  // The view beneath appears again.
  if (TGLViewController* gl = TGLViewController::getInstance()) gl->viewWillAppear();
}

}  // namespace CV52
