// The application's window, its root view controller with the orientation
// policy, the launch (splash) image and its view controller.
#pragma once

#include <memory>
#include <vector>

#include "core/str.h"
#include "host/hostapp.h"
#include "shell/geometry.h"
#include "shell/pngimage.h"

namespace CV52 {

class TGLESTextureData;
class TGLView;
class TGLViewController;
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

// A bitmap with the scale and orientation it is shown with.
class TUIImage {
 public:
  enum EOrientation { kUp = 0, kLeft = 2 };
  TUIImage(CV52::TRgbaImage bitmap, float scale, EOrientation orientation)
      : mBitmap(std::move(bitmap)), mScale(scale), mOrientation(orientation) {}
  const CV52::TRgbaImage& bitmap() const { return mBitmap; }
  float scale() const { return mScale; }
  EOrientation imageOrientation() const { return mOrientation; }
  // The size as shown, in points: "left" turns the bitmap a quarter turn
  // anticlockwise.
  float width() const;
  float height() const;
  std::shared_ptr<TUIImage> withScale(float scale, EOrientation orientation) const {
    return std::make_shared<TUIImage>(mBitmap, scale, orientation);
  }

 private:
  CV52::TRgbaImage mBitmap;
  float mScale;
  EOrientation mOrientation;
};

// The launch image's file name for a screen (its height in points), device
// kind and Info.plist orientation, from the Info.plist's name.
CV52::str jxSplashImageName(const CV52::str& plistName, double screenHeightPoints, bool isPad, int plistOrientation);
// The launch image from the bundle, or null.
std::shared_ptr<TUIImage> GetSplashFromPlist();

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

class SplashViewController {
 public:
  explicit SplashViewController(std::shared_ptr<TUIImage> image);
  ~SplashViewController();
  SplashViewController(const SplashViewController&) = delete;
  SplashViewController& operator=(const SplashViewController&) = delete;

  // Lays the image view out, which draws it.
  void viewWillAppear();
  void viewDidDisappear();
  bool shouldAutorotate();
  bool shouldAutorotateToInterfaceOrientation(int orientation);
  int supportedInterfaceOrientations();

  // Draws the image view into the GL view's drawable and shows it: the
  // image fills the view keeping its aspect ratio (content mode 2). The
  // image reaches GL as any texture does (the GL storage's upload), and is
  // drawn through the renderer's state cache, which it leaves as it found.
  void drawImageView();

  const std::shared_ptr<TUIImage>& image() const { return mImage; }
  int contentMode = 2;
  bool opaque = true;
  float contentScaleFactor = 1.0f;

 private:
  void releaseTexture();
  // Makes the texture of the image; false (logged) when it cannot be one.
  bool makeTexture();

  std::shared_ptr<TUIImage> mImage;
  std::unique_ptr<CV52::TGLESTextureData> mTexture;
};

// Chooses and shows the launch image on the root view controller; without
// one, logs the error and ends the ignoring of interaction begun at launch.
void PresentSplash(RootViewController* root);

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
