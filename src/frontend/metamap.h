// The venue map, the hub of story mode: the fifteen venues as a strip of
// cakes (TCakeVenue) that the player drags with a finger. After a flick the
// strip glides, brakes and snaps one venue to the anchor (kMetamapSlotCakeX);
// a release without a flick snaps to the nearest visible cake. Tapping the
// venue at the anchor, when it is open, opens its level choice
// ("scripts/levelselection.lua"); the level choice hands the tapped level to
// OnLevelSelected, which goes on to the venue's comic or the invitation. The
// map also shows the heroine with her blink, two progress texts
// ("txtLevelsCompleted", "txtVenuesCompleted") and, on a profile's first
// visits, reveals venues 6 to 15 one after another.
//
// The window type "MetaMap", built by "scripts/metamap.lua" (its modal is
// "metamap_window"). Its seven Lua globals (SetSelectedVenue,
// SetSelectedLevel, EnableAllLevels, ClearMetaMap, InitLayout,
// ScrollToFeaturedVenue, GetFeaturedVenue) are the Lua module "metamap",
// bound to the map last made with its liveness token; a map that goes sets
// to nil only those still bound to itself.
//
// Automatic scroll (mAutoState): 0 free (dragging or gliding), 1 towards the
// earlier venues (mScroll growing), 2 towards the later ones, 3 waiting.
//
// The map last made, the once-per-process notice of an application too old
// and the time of the heroine's last blink are process state (a reset of
// the services context clears them).
//
// Stored (TSettings): "venue_%d_locked", "venue_%d_enabled",
// "venue_%d_lastlevel", "numIAPReleased", "totalScore", "FirstTimeMetamap";
// read: "Expert%d.%d".
//
// Main thread only. Configuration read: "cheatsenabled" (through TSettings).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/math.h"
#include "core/eventmanager.h"
#include "core/lua/binding.h"
#include "frontend/cakevenue.h"
#include "frontend/customwindowtouch.h"
#include "gameplay/fx/effectsmanager.h"

namespace CV52 {
class TSound;
class TSprite;
class TWindowScript;
}  // namespace CV52
class TWeddingStateAnim;

class TMetaMap : public TCustomWindowTouch, public CV52::TEventHandler {
 public:
  static constexpr const char* kWindowTypeName = "MetaMap";
  static constexpr int kAppTooOldEvent = 1000021;
  static constexpr int kNumVenues = 15;

  TMetaMap();
  ~TMetaMap() override;
  JX_CLASS_IDENTITY(TMetaMap, TCustomWindowTouch)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  // The map last made, until it goes; null when there is none.
  static TMetaMap* GetInstance();
  // The notice of an application too old was queued in this process.
  static bool DidWarnUserAppTooOld();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  bool OnMouseUp(const CV52::TPoint& point) override;
  bool OnMouseMove(const CV52::TPoint& point) override;
  using CV52::TWindow::HandleEvent;
  void HandleEvent(const CV52::TEvent& event) override;

  // The Lua globals.
  void SetSelectedVenue(int venue);
  void SetSelectedLevel(int level);
  void EnableAllLevels();
  void ClearMetaMap();
  void InitLayout();
  void ScrollToFeaturedVenue() {}
  int GetFeaturedVenue() { return -1; }

  int GetNumLevelsAvailable();
  void OnLevelSelected(int level);
  void UnlockVenue(int venue);
  void SelectCakeVenue(TCakeVenue* slot);
  void UpdateLevelStats();
  void ProcessSelectionLevel();
  void CancelAutoScroll();
  void ClampScrollPosition();

  // Binds the globals to the map last made (the module's function).
  static void BindGlobals(CV52::TWindowScript& script);

  int32_t mUser = -1;
  bool mEnableAllLevels = false;
  bool mRevealing = false;
  std::array<TCakeVenue, kNumVenues> mVenues;
  TCakeVenue* mSelectedVenue = nullptr;
  TCakeVenue* mTargetVenue = nullptr;
  int32_t mNumVenues = kNumVenues;
  float mAnchorX = 0.0f;
  bool mDragging = false;
  float mVelocity = 0.0f;
  float mScroll = 0.0f;
  CV52::TPoint mLastMove;
  CV52::TPoint mDownPoint;
  uint32_t mLastTime = 0;
  int32_t mAutoState = 0;
  float mAutoTarget = 0.0f;
  float mScrollWidth = 0.0f;
  float mSpeedFactor = 1.0f;
  float mWaitTime = 0.0f;
  std::shared_ptr<CV52::TSprite> mHeroineSprite;
  std::shared_ptr<TWeddingStateAnim> mBlinkAnim;
  TSpecialEffectsManager mEffects;
  CV52::TRect mVisibleRect;
  std::shared_ptr<CV52::TSound> mFireworks;

 private:
  // Every slot at its layout x plus the scroll, as drawn.
  void PlaceSlots();
  // Device pixels per design unit of speed: device scale over logical unit
  // scale.
  static float SpeedScale();
  void RunLua(const char* text);
  // The reveal's fade and the effects that follow the strip.
  void StepReveal(float dtc);

  std::shared_ptr<CV52::TSound> mClickSound;
  CV52::TLiveness mLiveness;
};
