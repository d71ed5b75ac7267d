// The freemium more-games widget (window type "MoreGamesWidgetFreemium"): on
// a menu screen a single button picture that opens the more-games dialog;
// in the dialog a close button, a header strip ("Check out more fun games
// from" and a logo) and a cross that turns while the dialog slides. A tap
// on the header strip does nothing. No status blocks; never the button's
// sounds or command.
//
// Main thread only. Configuration read: "ipad", "portraitorientation".
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/window/button.h"

namespace CV52 {
class TSprite;
class TTextSprite;
}  // namespace CV52

class TMoreGamesWidgetFreemium : public CV52::TButton {
 public:
  TMoreGamesWidgetFreemium();
  ~TMoreGamesWidgetFreemium() override;

  JX_CLASS_IDENTITY(TMoreGamesWidgetFreemium, CV52::TButton)

  static bool Register();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  bool OnMouseUp(const CV52::TPoint& point) override;
  bool OnMouseMove(const CV52::TPoint& point) override;

  void CreateWidget();
  // False (one line) when the button picture is missing.
  bool AdjustLayout();
  // (int)(header height x picture scale x s); 0 without a header.
  int GetWidgetHeaderHeight() const;
  // Turns the cross by angleStep x pi/4 (the other way unless opening);
  // hides it and its background when the slide finished.
  void AnimateMoreGamesFreemiumButton(float angleStep, bool opening, bool finished);
  static void ShowFreemiumMoreGamesWindow();
  static const char* const kDialogScript;

  std::shared_ptr<CV52::TSprite> mButton;
  bool mModal = false;
  std::shared_ptr<CV52::TSprite> mHeader;
  std::shared_ptr<CV52::TTextSprite> mText;
  std::shared_ptr<CV52::TSprite> mLogo;
  float mScale = 1.0f;
  std::shared_ptr<CV52::TSprite> mAnimBackground;
  std::shared_ptr<CV52::TSprite> mCross;
  bool mTabletHeader = false;
};
