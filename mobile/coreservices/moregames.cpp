/*
 * Slides the more-games dialog up and down on the window animation. PostChildrenInit measures the
 * children and starts the opening; each tick turns the time left into a vertical position and,
 * when that time runs out, moves the state on and stops the animation. CloseMoreGames starts the
 * same countdown for the way down, and its last tick pops the dialog.
 */
#include "mobile/coreservices/moregames.h"

#include "core/platform.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "mobile/coreservices/moregameslayout.h"
#include "mobile/coreservices/moregameswidgetfreemium.h"
#include "mobile/coreservices/moregameswidgetiga.h"
#include "mobile/coreservices/promotionalnetwork.h"

using CV52::str;

namespace {
uint32_t PlatformTimeMs() {
  CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
  return platform ? platform->GetTime() : 0;
}
}  // namespace

TMoreGames::TMoreGames() : mLastAnimationTime(PlatformTimeMs()) { SetConstructionFlags(kDeviceRelative); }

TMoreGames::~TMoreGames() = default;

bool TMoreGames::Register() {
  CV52::jxTypeCatalogue().AddWindowType(str("MoreGames"), ClassId());
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->AddWindowType(str("MoreGames"), ClassId());
  return true;
}

void TMoreGames::PostChildrenInit(CV52::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  Initialize();
  SetWindowSize(static_cast<unsigned>(moregames::DisplayWidth()), static_cast<unsigned>(moregames::DisplayHeight() * 2));
  mSlideState = kOpening;
  mSlideDuration = kSlideSeconds;
  mRemaining = kSlideSeconds;
  StartWindowAnimation(30, CV52::TAnimTask::kRepeatFromNow);
}

// Needs the frame at its final height, which the list sets in its own PostChildrenInit. With a
// display 768 high, a header of 100 and a frame of 224, the frame is placed at 868 and the raised
// position is -324, so the raised frame spans 544 to 768, flush with the screen's bottom. If both
// widgets exist, the second one's header height is used.
void TMoreGames::Initialize() {
  int header = 0;
  if (auto* freemium = TWindow::GetCast<TMoreGamesWidgetFreemium>(GetChildWindow(str("moregameswidgetfreemium"), -1)))
    header = freemium->GetWidgetHeaderHeight();
  if (auto* iga = TWindow::GetCast<TMoreGamesWidgetIGA>(GetChildWindow(str("moregameswidgetiga"), -1)))
    header = iga->GetWidgetHeaderHeight();
  int height = 0;
  if (TWindow* frame = GetChildWindow(str("moregameslist_viewcontainer"), -1)) {
    frame->SetWindowPos(0, header + static_cast<int>(moregames::DisplayHeight()));
    const CV52::TRect device = frame->GetDeviceWindowRect();
    height = device.bottom - device.top;
  }
  mRestPosition = 0;
  mRaisedPosition = -(header + height);
}

bool TMoreGames::OnTaskAnimate() {
  const uint32_t now = PlatformTimeMs();
  // Unsigned subtraction stays right when the millisecond counter wraps: 5 - 0xFFFFFFFB is 10.
  const uint32_t elapsed = now - mLastAnimationTime;
  mLastAnimationTime = now;
  bool finished = false;
  if (mRemaining > 0.0f) {
    mRemaining -= static_cast<float>(elapsed) / 1000.0f;
    // True just on the tick that uses up the time; the clamp below keeps the fraction from going
    // negative and the window from overshooting.
    finished = mRemaining <= 0.0f;
    if (finished) mRemaining = 0.0f;
  }
  const float f = mSlideDuration > 0.0f ? mRemaining / mSlideDuration : 0.0f;
  const auto rest = static_cast<float>(mRestPosition);
  const auto raised = static_cast<float>(mRaisedPosition);
  float y = rest;
  // The fraction f falls from 1 to 0 in both directions. Opening towards -324 with 0.25 of 0.5
  // seconds left gives f = 0.5 and y = -162.
  switch (mSlideState) {
    case kOpening: y = f * rest + (1.0f - f) * raised; break;
    case kOpen: y = raised; break;
    case kClosing: y = f * raised + (1.0f - f) * rest; break;
    default: y = rest; break;
  }
  SetWindowPos(0, static_cast<int>(y));
  // The state changes after the window is placed but before the button is told, so on the last
  // opening tick the button sees "finished" with the opening flag already false.
  if (finished) {
    if (mSlideState == kOpening) mSlideState = kOpen;
    else if (mSlideState == kClosing) mSlideState = kClosed;
  }
  if (auto* freemium = TWindow::GetCast<TMoreGamesWidgetFreemium>(GetChildWindow(str("moregameswidgetfreemium"), -1)))
    freemium->AnimateMoreGamesFreemiumButton(static_cast<float>(elapsed) / 1000.0f * 2.0f, mSlideState == kOpening,
                                             finished);
  if (finished) {
    StopWindowAnimation();
    if (mSlideState == kClosed) PopMoreGames();
  }
  return true;
}

void TMoreGames::CloseMoreGames() {
  if (mClosingRequested) return;
  mSlideDuration = kSlideSeconds;
  mRemaining = kSlideSeconds;
  // The animation stood still while the dialog was open. Without a fresh time the first tick would
  // count all of that as elapsed and end the slide at once.
  mLastAnimationTime = PlatformTimeMs();
  mSlideState = kClosing;
  StartWindowAnimation(30, CV52::TAnimTask::kRepeatFromNow);
  mClosingRequested = true;
}

void TMoreGames::PopMoreGames() {
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance())
    if (CV52::TWindowScript* script = wm->GetScript()) script->DoLuaString(str("PopModal('xselldialog')"), -1, 0);
  if (TPromotionalNetwork* network = TPromotionalNetwork::GetInstance()) network->DeleteMoreGamesJsonBuffer();
}
