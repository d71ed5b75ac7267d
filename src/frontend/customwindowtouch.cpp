/*
 * Turns touches into mouse calls on the owning window. A press must pass both the window test and
 * the limits rectangle; later phases repeat only the window test. The handler keeps a bare pointer
 * to its window, which the window's destructor clears.
 */
#include "frontend/customwindowtouch.h"

#include "core/window/modal_window.h"
#include "core/window/window_manager.h"

using CV52::TPoint;
using CV52::TRect;
using CV52::TTouch;

TCustomWindowTouch::TCustomTouchHandler::~TCustomTouchHandler() = default;

bool TCustomWindowTouch::TCustomTouchHandler::WindowTakesTouches() const {
  if (!mWindow || !mWindow->IsEnabled()) return false;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return false;
  CV52::TModalWindow* modal = mWindow->FindParentModal();
  // Without the null test, a window outside any modal would match a null top modal.
  return modal && modal == wm->GetTopModalWindow();
}

bool TCustomWindowTouch::TCustomTouchHandler::HandleUncaptured(const TTouch& touch) {
  if (touch.mPhase != TTouch::kBegan) return false;
  if (!WindowTakesTouches()) return false;
  TPoint p(touch.mX, touch.mY);
  mWindow->ScreenToClient(&p);
  const TRect own = mWindow->GetLocalRect();
  // Right and bottom are exclusive: with own.left 10 and limits 0 to 100, x from 10 to 109 passes.
  if (p.x < own.left + mLimits.left || p.x >= own.left + mLimits.right) return false;
  if (p.y < own.top + mLimits.top || p.y >= own.top + mLimits.bottom) return false;
  mWindow->OnMouseDown(p);
  return true;
}

bool TCustomWindowTouch::TCustomTouchHandler::HandleCaptured(const TTouch& touch) {
  if (!WindowTakesTouches()) return false;
  TPoint p(touch.mX, touch.mY);
  mWindow->ScreenToClient(&p);
  // A cancelled touch arrives as an ordinary release; subclasses cannot tell them apart.
  if (touch.mPhase == TTouch::kEnded || touch.mPhase == TTouch::kCancelled)
    mWindow->OnMouseUp(p);
  else if (touch.mPhase == TTouch::kMoved)
    mWindow->OnMouseMove(p);
  return true;
}

TCustomWindowTouch::TCustomWindowTouch() : mTouchHandler(std::make_shared<TCustomTouchHandler>(this)) {}

TCustomWindowTouch::~TCustomWindowTouch() {
  // The handler unregisters as it goes; nothing may reach this window
  // through it afterwards.
  mTouchHandler->mWindow = nullptr;
  mTouchHandler.reset();
}

void TCustomWindowTouch::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  TRect client;
  GetClientRect(&client);
  // Replaces any limits set earlier, so a subclass narrows them after this call.
  mTouchHandler->mLimits = TRect(0, 0, client.right - client.left, client.bottom - client.top);
}

void TCustomWindowTouch::SetTouchLimits(const TRect& limits) { mTouchHandler->mLimits = limits; }
