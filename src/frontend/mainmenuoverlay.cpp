/*
 * Times and paints the title screen's sparkles and blink. Update counts down to the next sparkle
 * and decides when a blink is due; Draw paints both, then clears mRedrawRequested, so it stays
 * idle until the menu sets the flag again.
 */
#include "frontend/mainmenuoverlay.h"

#include "base/str.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sprite/draw_state.h"
#include "core/window/window_manager.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

SMainMenuProcessState& SMainMenuProcessState::Get() {
  return CV52::TEngineServices::Get().mProcessState.Get<SMainMenuProcessState>();
}

TMainMenuOverlay::TMainMenuOverlay() {
  // Converts the design spots once, so that Update can pick a finished position by index.
  for (size_t i = 0; i < mSparkleSpots.size(); ++i)
    mSparkleSpots[i] = CV52::TVec2(static_cast<float>(static_cast<int32_t>(TUnit(kSparkleSpotUnits[i][0]))),
                                   static_cast<float>(static_cast<int32_t>(TUnit(kSparkleSpotUnits[i][1]))));
  mBlink = TWeddingStateAnim::Create(0);
  mBlink->AddState(str(kBlinkAnimation));
  mBlink->mFrameTime = kBlinkFrameMs;
  mBlink->mUseAnimScript = true;
  mBlink->SetSpritePos(static_cast<float>(static_cast<int32_t>(TUnit(kBlinkX))),
                       static_cast<float>(static_cast<int32_t>(TUnit(kBlinkY))), 0);
  // Hidden until Update starts a blink, and hidden again once that has played.
  mBlink->SetVisible(false);
  // Drawn, never hit: taps go to the screens below.
  SetFlags(GetFlags() & ~static_cast<uint32_t>(kEnabled));
}

TMainMenuOverlay::~TMainMenuOverlay() = default;

void TMainMenuOverlay::Update(float dt) {
  mSparkleTimer -= dt;
  if (mSparkleTimer <= 0.0f && mRedrawRequested) {
    const int spot = Utilities::GetRandomRange(0, kSparkleSpotCount - 1);
    SSpecialEffectScriptParams params;
    params.mPos = mSparkleSpots[static_cast<size_t>(spot)];
    mEffects.AddSpecialEffectScript(str(kSparkleScript), &params);
    mLastSparkleSpot = spot;
    mSparkleTimer = kSparklePeriod;
  }
  // Looking at the schedule only when the animation is done keeps a running blink from being
  // restarted.
  if (mBlink && mBlink->IsDone()) {
    mBlink->SetVisible(false);
    SMainMenuProcessState& process = SMainMenuProcessState::Get();
    const uint32_t now = PlatformTime();
    if (now - process.mLastBlinkStart > kBlinkGapMs) {
      uint32_t start = now;
      // Backdating the recorded start varies the pause. A blink at 100000 with a draw of 4000 is
      // stored as 96000, so the next is due after 102000, about two seconds on instead of six.
      // Over the whole range the pause is 701 to 6000 ms.
      if (process.mLastBlinkStart != 0) start -= static_cast<uint32_t>(Utilities::GetRandomRange(1, kBlinkEarlyMs));
      process.mLastBlinkStart = start;
      if (mRedrawRequested) {
        mBlink->SetVisible(true);
        mBlink->PlayState(0, 1);
      }
    }
  }
  mEffects.Update(dt);
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->InvalidateScreen();
}

void TMainMenuOverlay::Draw() {
  if (!mRedrawRequested) return;
  CV52::TBegin2d pass;
  if (mBlink && mBlink->mVisible) mBlink->DrawDevice(CV52::TDrawSpec(CV52::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
  mEffects.Draw(1.0f, nullptr);
  pass.Done();
  mRedrawRequested = false;
}

void TMainMenuOverlay::OnDirtyRect(CV52::TRect* rect) {
  if (rect) *rect = CV52::TRect(0, 0, TUnit(960), TUnit(640));
}
