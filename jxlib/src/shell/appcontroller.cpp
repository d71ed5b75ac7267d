#include "shell/appcontroller.h"

#include <cstdlib>

#include "base/debug.h"
#include "core/platformdata.h"
#include "core/services.h"
#include "host/hostapp.h"
#include "host/timesource.h"
#include "shell/appdelegate.h"

namespace CV52 {

TAppController::TAppController() {
  mTimeOfLastEventInMs = jxGetMsSinceStart();
  mActive = false;
  schedule(kStartupInterval);
}

TAppController::~TAppController() {
  if (mPending) TRunLoop::Main().Cancel(mPending);
}

void TAppController::schedule(float seconds) {
  mChainLive = true;
  mPending = TRunLoop::Main().PerformAfter(static_cast<double>(seconds), [this] { frameTimerFired(); });
}

void TAppController::frameTimerFired() {
  mPending = 0;
  TAppDelegate* delegate = TAppDelegate::getInstance();
  if (!delegate || !delegate->continueInitialization()) {
    TRunLoop::Main().RunUntilIdle();
    schedule(kStartupInterval);
    return;
  }
  // A run the application ended plays no further frame: the host
  // terminates it at its next turn.
  THostApp* host = THostApp::Shared();
  if (!mActive || (host && host->IsEnding())) {
    mChainLive = false;
    return;
  }
  const uint32_t now = jxGetMsSinceStart();
  TPlatformData* data = TEngineServices::Get().GetLivePlatformData();
  if (data && data->IsQuitRequested()) {
    // Asked for (the game's Quit), so nothing the user must act on.
    jxWriteDbgVerbose("The game asked to quit; the program ends with status 255.");
    std::exit(-1);
  }
  if (data) data->HandleFrameUpdate(static_cast<float>(now - mTimeOfLastEventInMs) / 1000.0f);
  mTimeOfLastEventInMs = now;
  schedule(kFrameDelay);
}

void TAppController::setActive(bool active) {
  mActive = active;
  if (active && !mChainLive) schedule(kFrameDelay);
}

}  // namespace CV52
