/*
 * Hands one finger's drag to the level: an accepted touch that hits seating is taken, and its
 * moves follow until it ends or is cancelled. While mDragging is set, another finger is refused.
 */
#include "gameplay/seatingtouchhandler.h"

#include "gameplay/gamelevel.h"
#include "gameplay/gametouchhandler.h"

TSeatingTouchHandler::~TSeatingTouchHandler() = default;

std::shared_ptr<TSeatingTouchHandler> TSeatingTouchHandler::Create(TGameLevel* level) {
  return std::make_shared<TSeatingTouchHandler>(level);
}

bool TSeatingTouchHandler::HandleUncaptured(const CV52::TTouch& touch) {
  if (mDragging) return false;
  CV52::TPoint p;
  if (!jxLevelAcceptsTouch(mLevel, touch, false, &p)) return false;
  if (!mLevel->SeatingHitTest(p)) return false;
  mLevel->OnSeatingTouchDown(p);
  mDragging = true;
  return true;
}

bool TSeatingTouchHandler::HandleCaptured(const CV52::TTouch& touch) {
  if (!mLevel) return true;
  CV52::TPoint p(touch.mX, touch.mY);
  mLevel->ScreenToClient(&p);
  if (touch.mPhase == CV52::TTouch::kEnded || touch.mPhase == CV52::TTouch::kCancelled) {
    // A cancelled touch counts as a release; IsDragging still answers true during this call.
    mLevel->OnSeatingTouchUp(p);
    mDragging = false;
  } else if (touch.mPhase == CV52::TTouch::kMoved) {
    mLevel->OnSeatingTouchMove(p);
  }
  return true;
}
