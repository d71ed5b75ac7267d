/*
 * Turns a touch-down into one tap on the level after state, window and hit tests have all passed.
 * HandleUncaptured passes the converted point on to the level, and the answer decides whether this
 * handler owns the rest of the touch. A captured touch is then swallowed without further work.
 */
#include "gameplay/gametouchhandler.h"

#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "gameplay/gamelevel.h"

bool jxLevelAcceptsTouch(TGameLevel* level, const CV52::TTouch& touch, bool clientRect, CV52::TPoint* client) {
  if (!level || touch.mPhase != CV52::TTouch::kBegan) return false;
  if (level->GetGameMode() == TGameLevel::GM_PAUSED) return false;
  if (!level->IsEnabled()) return false;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm || !level->FindParentModal() || level->FindParentModal() != wm->GetTopModalWindow()) return false;
  CV52::TPoint p(touch.mX, touch.mY);
  level->ScreenToClient(&p);
  CV52::TRect rect;
  level->GetWindowRect(&rect);
  if (clientRect) {
    CV52::TPoint topLeft(rect.left, rect.top), bottomRight(rect.right, rect.bottom);
    level->ScreenToClient(&topLeft);
    level->ScreenToClient(&bottomRight);
    rect = CV52::TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }
  // client is written only past this test, so a caller must not use it after a false answer.
  if (!rect.Contains(p)) return false;
  *client = p;
  return true;
}

TGameTouchHandler::~TGameTouchHandler() = default;

std::shared_ptr<TGameTouchHandler> TGameTouchHandler::Create(TGameLevel* level) {
  return std::make_shared<TGameTouchHandler>(level);
}

bool TGameTouchHandler::HandleUncaptured(const CV52::TTouch& touch) {
  CV52::TPoint p;
  if (!jxLevelAcceptsTouch(mLevel, touch, true, &p)) return false;
  // mHeldGuest is read after this call because the tap itself can set it.
  const bool handled = mLevel->OnGameTouchDown(p);
  // A tap that picked a guest up leaves the drag to the seating handler.
  return handled && !mLevel->mHeldGuest;
}

bool TGameTouchHandler::HandleCaptured(const CV52::TTouch&) { return true; }
