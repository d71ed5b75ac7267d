// The IGA more-games widget (window type "MoreGamesWidgetIGA"): a labelled
// bar with an arrow over a resting background, the pressed background shown
// while a finger rests on it; on a menu screen it opens the more-games
// dialog, in the dialog it closes it and shows the header strip of the
// freemium widget. It needs all its pictures (CheckifAssetIsAvailable). No
// status blocks; never the button's sounds or command.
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

class TMoreGamesWidgetIGA : public CV52::TButton {
 public:
  TMoreGamesWidgetIGA();
  ~TMoreGamesWidgetIGA() override;

  JX_CLASS_IDENTITY(TMoreGamesWidgetIGA, CV52::TButton)

  static bool Register();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  bool OnMouseUp(const CV52::TPoint& point) override;
  bool OnMouseMove(const CV52::TPoint& point) override;

  void CreateWidget();
  // False (one line) when the resting background is missing.
  bool AdjustLayout();
  int GetWidgetHeaderHeight() const;
  // The label, both arrows, both backgrounds and the header of this device
  // and orientation all exist.
  static bool CheckifAssetIsAvailable();
  static void ShowIGAMoreGamesWindow();
  static const char* const kDialogScript;

  std::shared_ptr<CV52::TSprite> mLabel;
  std::shared_ptr<CV52::TSprite> mArrow;
  std::shared_ptr<CV52::TSprite> mBackgroundUp;
  std::shared_ptr<CV52::TSprite> mBackgroundDown;
  bool mModal = false;
  std::shared_ptr<CV52::TSprite> mHeader;
  std::shared_ptr<CV52::TTextSprite> mText;
  std::shared_ptr<CV52::TSprite> mLogo;
  float mScale = 1.0f;
};
