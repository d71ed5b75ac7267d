// The announcement slot of the more-games widget: a picture, a headline and
// a subline over a pressed and a resting background, from the first
// eligible entry of the more-games data's "annoucement" array. The widget
// reads the strings, draws it and hit-tests it as a sprite.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "core/sprite/sprite.h"
#include "base/str.h"

namespace CV52 {
class TTextSprite;
}

class TAnnouncement : public CV52::TSprite {
 public:
  // Builds the children from the promotional network's text.
  explicit TAnnouncement(int layer = 0);
  ~TAnnouncement() override;
  static std::shared_ptr<TAnnouncement> Create(int layer);

  JX_CLASS_IDENTITY(TAnnouncement, CV52::TSprite)

  // Moves to the position, scaled by `scale`, and places the children
  // within the pressed background's size.
  void AdjustLayout(const CV52::TPoint& position, float scale);
  // Pressed shows the pressed background and hides the resting one.
  void SetBackgroundVisibility(bool pressed);

  std::shared_ptr<CV52::TSprite> mBackgroundDown;
  std::shared_ptr<CV52::TSprite> mBackgroundUp;
  std::shared_ptr<CV52::TSprite> mImage;
  std::shared_ptr<CV52::TTextSprite> mHeadline;
  std::shared_ptr<CV52::TTextSprite> mSubline;
  CV52::str mCampaign;
  CV52::str mGameName;
  CV52::str mLink;
  CV52::str mType;
  float mScale = 1.0f;

 private:
  void CreateAnnoucement();
};
