// The comic between weddings (window type "ComicWindow", made by the
// scripts "scripts/comicflow%d.lua"): the comic's pictures laid out in one
// row, scrolled sideways by dragging (with inertia and friction) or by the
// "previous" and "next" buttons (an automatic scroll to the neighbouring
// panel's stop); the window's text children are captions that move with the
// pictures, upper-cased (ASCII letters only, whatever the process locale)
// and set in italics.
//
// The comic is chosen by the window's own name: "ComicFlow1" (eleven
// pictures "comics/comic1/comic1_0" to "_10"), "ComicFlow2" (six),
// "ComicFlow3" (four), "ComicFlow4" to "ComicFlow8" and "ComicFlow11" to
// "ComicFlow15" (one picture each; these cannot be dragged and get their
// buttons disabled); another name loads nothing. A missing picture is left
// out of the strip, with one line naming it; the scroll limit (how far the
// strip scrolls) comes from the last picture that loaded and is never below
// 0, so a strip narrower than the screen stays where it is. A comic that
// has none of its pictures has nothing to show: on its first turn it goes
// on as its "continue" button (beside "previous" and "next", the way the
// comic scripts leave a comic) would, so that a player who could see
// nothing, not even the buttons, is not left before it.
//
// Lua globals, registered when the window opens and bound to it with its
// liveness token (a call after it is gone does nothing but log):
// ScrollLeft(), ScrollRight(), ClearComic(), SetVenueAndLevel(venue, level).
//
// Lengths are device pixels; speeds pixels a second; times the platform's
// milliseconds.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math.h"
#include "base/str.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/touch/touchmanager.h"
#include "core/window/window.h"

namespace CV52 {
class TSprite;
class TText;
class TWindowStyle;
}  // namespace CV52

class TComicWindow : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "ComicWindow";
  static constexpr const char* kLuaGlobals[] = {"ScrollLeft", "ScrollRight", "ClearComic", "SetVenueAndLevel"};

  class TComicTouchHandler : public CV52::TTouchHandler {
   public:
    explicit TComicTouchHandler(TComicWindow* window) : mWindow(window) {}
    ~TComicTouchHandler() override;
    JX_CLASS_IDENTITY(TComicTouchHandler, CV52::TTouchHandler)

    bool HandleUncaptured(const CV52::TTouch& touch) override;
    bool HandleCaptured(const CV52::TTouch& touch) override;

    TComicWindow* mWindow;  // the owner; null once it goes
  };

  // The comic of a window name, 0 for a name outside the table; and the
  // picture count of a comic (0 for numbers without pictures).
  static int ComicOfName(const CV52::str& name);
  static int PictureCount(int comic);

  TComicWindow();
  ~TComicWindow() override;
  JX_CLASS_IDENTITY(TComicWindow, CV52::TWindow)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  // The buttons, then the scroll; true (every turn).
  bool OnTaskAnimate() override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  bool OnMouseUp(const CV52::TPoint& point) override;
  bool OnMouseMove(const CV52::TPoint& point) override;

  void LoadComic(int comic);
  bool LoadPanel(const CV52::str& name, bool last);
  void ScrollLeft();
  void ScrollRight();
  void ClearComic();
  void SetVenueAndLevel(int venue, int level);
  void UpdateScrolling();
  void UpdateTextPositions();

  // A caption as it is shown: its ASCII letters upper-cased, other bytes
  // unchanged, wrapped in "<i>" and "</i>".
  static CV52::str CaptionText(const CV52::str& text);

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

  float mScroll = 0.0f;
  float mVelocity = 0.0f;
  int32_t mLastTouchX = 0;
  int32_t mLastTouchY = 0;
  bool mDragging = false;
  uint32_t mLastUpdate = 0;
  float mScrollLimit = 0.0f;
  int32_t mComic = 0;
  bool mDragEnabled = true;
  int32_t mAutoScroll = 0;
  float mAutoScrollTarget = 0.0f;
  float mNextPanelX = 0.0f;
  std::vector<std::shared_ptr<CV52::TSprite>> mPanels;
  std::vector<float> mPanelStops;
  std::vector<CV52::TPoint> mCaptionHomes;
  std::shared_ptr<TComicTouchHandler> mTouchHandler;
  bool mButtonsSettled = false;
  bool mSinglePicture = false;
  // A comic of the table that loaded none of its pictures, until its first
  // turn has gone on past it.
  bool mNothingToShow = false;

 private:
  // The text children, in child order.
  std::vector<CV52::TText*> Captions();
  // "previous" or "next" under the window's parent.
  CV52::TWindow* NavigationButton(const CV52::str& name);
  void Clamp();
  // The first turn of a comic with nothing to show.
  void GoOnWithoutPictures();
  // Device pixels per design unit of speed.
  static float SpeedScale();

  // The buttons' names, made once: the turn looks them up every frame.
  const CV52::str mPreviousName{"previous"};
  const CV52::str mNextName{"next"};
  const CV52::str mContinueName{"continue"};
  CV52::TLiveness mLiveness;
};
