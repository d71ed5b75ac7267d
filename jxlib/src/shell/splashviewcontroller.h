// The launch (splash) image and its view controller.
#pragma once

#include <memory>

#include "base/str.h"
#include "shell/pngimage.h"
#include "shell/rootviewcontroller.h"

namespace CV52 {

class TGLESTextureData;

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

}  // namespace CV52
