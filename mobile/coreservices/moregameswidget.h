// The plain more-games widget (window type "MoreGamesWidget"): a strip with
// the title "More Games", a logo, a slider arrow and the announcement slot.
// On a menu screen (style "ismodal" false) a tap on the strip opens the
// more-games dialog with this widget as its header; in the dialog a tap on
// it closes the dialog. A tap on the announcement opens its link. It records
// the view and click status blocks; it never plays the button's sounds or
// runs its command.
//
// Main thread only. Configuration read: "portraitorientation".
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/window/button.h"

namespace CV52 {
class TSprite;
class TTextSprite;
}  // namespace CV52

class TAnnouncement;

class TMoreGamesWidget : public CV52::TButton {
 public:
  TMoreGamesWidget();
  ~TMoreGamesWidget() override;

  JX_CLASS_IDENTITY(TMoreGamesWidget, CV52::TButton)

  // Adds the window type "MoreGamesWidget".
  static bool Register();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  bool OnMouseUp(const CV52::TPoint& point) override;
  bool OnMouseMove(const CV52::TPoint& point) override;

  void CreateWidget();
  // False (one line) when the background picture is missing.
  bool AdjustLayout();
  // Opens the dialog "xselldialog" with a plain widget as its header.
  static void ShowMoreGamesWindow();
  // The dialog's description, as run.
  static const char* const kDialogScript;

  std::shared_ptr<CV52::TSprite> mRoot;
  std::shared_ptr<CV52::TTextSprite> mTitle;
  std::shared_ptr<CV52::TSprite> mArrow;
  std::shared_ptr<TAnnouncement> mAnnouncement;
  std::shared_ptr<CV52::TSprite> mLogo;
  std::shared_ptr<CV52::TSprite> mBackground;
  float mScale = 1.0f;
  bool mModal = false;
};
