// The level's loading screen: a panel, a loading animation that moves one
// frame each time the level asks (once per loading update), the heroine
// animating in a loop and the caption "loading" from the string table. It
// always sits on layer 0, whatever layer it is made for.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "gameplay/weddingsprite.h"

class TWeddingAnimSprite;
class TWeddingStateAnim;
class TWeddingText;

class TLoadingBox : public TWeddingSprite {
 public:
  static constexpr int kCaptionLayer = 100;
  static constexpr int kAnimationLayer = 10;

  // `layer` is not used: the box is on layer 0.
  explicit TLoadingBox(int layer = 0);
  ~TLoadingBox() override;

  JX_CLASS_IDENTITY(TLoadingBox, TWeddingSprite)

  static std::shared_ptr<TLoadingBox> Create(int layer);

  // The panel, the loading animation, the heroine and the caption, placed
  // for the device.
  void InitLoading();
  // Keeps `anim` as the loading animation, a child placed at `p` with its
  // default anchor.
  void SetLoadingAnim(std::shared_ptr<TWeddingAnimSprite> anim, CV52::TPoint p);
  // The loading animation's next frame, after the last one the first.
  void NextFrame();

  std::shared_ptr<TWeddingAnimSprite> mLoadingAnim;
  std::shared_ptr<TWeddingSprite> mPanel;
  std::shared_ptr<TWeddingText> mCaption;
  std::shared_ptr<TWeddingStateAnim> mHeroine;
};
