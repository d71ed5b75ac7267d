// The main menu's decorative layer, drawn over the whole window stack every
// frame (a window manager overlay): a sparkle effect ("fx/fx_ui_sparkle.lua")
// started every half second at one of eleven fixed spots drawn at random,
// and now and then the blink animation ("mainmenu/mainmenu_blink.xml").
// The menu's update drives it; it draws only when the menu asked for a
// redraw since its last drawing.
//
// Two values are the process's, not one overlay's, so that a menu opened
// again goes on where the last one stopped: the platform time of the last
// blink start and whether the menu's first update has run
// (SMainMenuProcessState, in the services context's process state: a
// reset clears them).
//
// Times are the platform's uint32 milliseconds; their differences are
// taken unsigned, so the blink keeps its pace across the clock's wrap.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/math.h"
#include "core/classidentity.h"
#include "core/window/window.h"
#include "gameplay/fx/effectsmanager.h"

class TWeddingStateAnim;

struct SMainMenuProcessState {
  // 0 until the first blink of the process.
  uint32_t mLastBlinkStart = 0;
  bool mFirstUpdateDone = false;

  static SMainMenuProcessState& Get();
};

class TMainMenuOverlay : public CV52::TWindow {
 public:
  static constexpr int kSparkleSpotCount = 11;
  // The spots in design units (x, y).
  static constexpr std::array<std::array<int, 2>, kSparkleSpotCount> kSparkleSpotUnits = {
      {{394, 468}, {734, 182}, {848, 110}, {400, 292}, {306, 104}, {648, 534},
       {154, 262}, {54, 482}, {68, 402}, {34, 68}, {772, 76}}};
  static constexpr float kSparklePeriod = 0.5f;
  static constexpr const char* kSparkleScript = "fx/fx_ui_sparkle.lua";
  static constexpr const char* kBlinkAnimation = "mainmenu/mainmenu_blink.xml";
  static constexpr int kBlinkFrameMs = 55;
  static constexpr int kBlinkX = 473;
  static constexpr int kBlinkY = 173;
  // A blink starts once more than this has passed since the last start...
  static constexpr uint32_t kBlinkGapMs = 6000;
  // ...and counts as started up to this much earlier (but the first).
  static constexpr int kBlinkEarlyMs = 5300;

  TMainMenuOverlay();
  ~TMainMenuOverlay() override;

  JX_UNMADE_CLASS_IDENTITY(TMainMenuOverlay, CV52::TWindow)

  // The blink (when shown) and the sparkles, once per redraw asked for.
  void Draw() override;
  // The whole design area.
  void OnDirtyRect(CV52::TRect* rect) override;

  // Advances the sparkles and the blink by `dt` seconds.
  void Update(float dt);

  TSpecialEffectsManager mEffects;
  std::array<CV52::TVec2, kSparkleSpotCount> mSparkleSpots;
  float mSparkleTimer = kSparklePeriod;
  int32_t mLastSparkleSpot = 0;
  bool mRedrawRequested = true;
  std::shared_ptr<TWeddingStateAnim> mBlink;
};
