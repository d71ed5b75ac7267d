// The content of the more-games dialog "xselldialog" (window type
// "MoreGames"): twice the display high, holding the header widget and the
// list's frame just below the screen. Built, it slides up by the header and
// frame heights over half a second on the window animation; closing slides
// it back down, then pops the dialog and frees the more-games text.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

#include "core/classidentity.h"
#include "core/window/window.h"

class TMoreGames : public CV52::TWindow {
 public:
  enum ESlide : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
  static constexpr float kSlideSeconds = 0.5f;

  TMoreGames();
  ~TMoreGames() override;

  JX_CLASS_IDENTITY(TMoreGames, CV52::TWindow)

  // Adds the window type "MoreGames".
  static bool Register();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  bool OnTaskAnimate() override;

  // Reads the header height and places the list's frame below the screen.
  void Initialize();
  // Slides down; a second request is ignored.
  void CloseMoreGames();
  // Pops "xselldialog" and frees the more-games text.
  static void PopMoreGames();

  uint32_t mLastAnimationTime = 0;
  int32_t mSlideState = kClosed;
  float mSlideDuration = 0.0f;
  float mRemaining = 0.0f;
  int32_t mRestPosition = 0;
  int32_t mRaisedPosition = 0;
  bool mClosingRequested = false;
};
