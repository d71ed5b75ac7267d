// The root view controller with the orientation policy, the interface
// orientations and the plain container view.
#pragma once

#include <vector>

#include "shell/geometry.h"

namespace CV52 {

class TGLView;
class SplashViewController;

// The platform's interface orientations.
enum : int {
  kOrientationUnset = -1,
  kOrientationPortrait = 1,
  kOrientationPortraitUpsideDown = 2,
  kOrientationLandscapeRight = 3,
  kOrientationLandscapeLeft = 4,
};
// The mask of all four orientations.
inline constexpr int kAllOrientationsMask = 30;

// The Info.plist's "UIInterfaceOrientation" as an orientation, -1 when it
// is missing or unknown.
int GetOrientationFromInfoPlist();
// Whether an orientation agrees with the Info.plist's (always, with a log
// line, when the Info.plist names none).
bool infoPListOrientationMatches(int orientation);

// A plain container view.
struct TPlainView {
  CV52::TRectF frame;
  std::vector<TGLView*> subviews;
  bool needsLayout = false;
  void addSubview(TGLView* view) { subviews.push_back(view); }
  void setNeedsLayout() { needsLayout = true; }
};

class RootViewController {
 public:
  RootViewController() = default;
  ~RootViewController();
  RootViewController(const RootViewController&) = delete;
  RootViewController& operator=(const RootViewController&) = delete;

  // The key window's root view controller, or null.
  static RootViewController* ofKeyWindow();

  bool shouldAutorotateToInterfaceOrientation(int orientation);
  bool shouldAutorotate();
  int supportedInterfaceOrientations() { return kAllOrientationsMask; }
  void willRotateToInterfaceOrientation(int orientation, double duration);

  // Presents a view controller modally (taking it over) and dismisses it.
  void presentViewController(SplashViewController* controller, bool animated);
  void dismissViewControllerAnimated(bool animated);
  SplashViewController* presentedViewController() const { return mPresented; }

  TPlainView* view() const { return mView; }
  void setView(TPlainView* view) { mView = view; }

 private:
  // The orientation setting's rule for an interface orientation.
  static bool OrientationAllowedByMode(int orientation);

  TPlainView* mView = nullptr;
  SplashViewController* mPresented = nullptr;
};

}  // namespace CV52
