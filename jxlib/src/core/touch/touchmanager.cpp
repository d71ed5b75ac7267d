#include "core/touch/touchmanager.h"

#include <algorithm>
#include <atomic>

#include "core/display.h"
#include "core/services.h"

namespace CV52 {

namespace {

std::atomic<int> sNextTouchClassId{1};

bool Contains(const std::vector<TTouchHandler*>& list, const TTouchHandler* handler) {
  return std::find(list.begin(), list.end(), handler) != list.end();
}

// Keeps the dispatch count right on every path out of a callback.
class TWalk {
 public:
  explicit TWalk(int& depth) : mDepth(depth) { ++mDepth; }
  ~TWalk() { --mDepth; }
  TWalk(const TWalk&) = delete;
  TWalk& operator=(const TWalk&) = delete;

 private:
  int& mDepth;
};

}  // namespace

// ---------------------------------------------------------------------------
// Touches and handlers.

TPoint TTouch::GetDeviceLocation() const {
  TPoint at(mX, mY);
  TDisplay* display = TDisplay::GetInstance();
  if (!display) return at;
  const TPoint margin = jxLetterboxMargin(display->GetDisplayMode());
  return TPoint(at.x + margin.x, at.y + margin.y);
}

TTouchHandler::TTouchHandler() { TTouchManager::GetInstance()->RegisterTouchHandler(this); }

TTouchHandler::~TTouchHandler() { TTouchManager::GetInstance()->UnregisterTouchHandler(this); }

int TTouchHandler::NewClassId() { return sNextTouchClassId.fetch_add(1, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// The manager.

TTouchManager* TTouchManager::GetInstance() { return &TEngineServices::Get().mProcessState.Get<TTouchManager>(); }

void TTouchManager::RegisterTouchHandler(TTouchHandler* handler) {
  TMutexHold hold(mLock);
  if (!handler) return;
  // A new handler changes who would have been offered the fingers in flight.
  InvalidateAllTouches();
  auto removal = std::find(mPendingRemovals.begin(), mPendingRemovals.end(), handler);
  if (removal != mPendingRemovals.end()) {
    // Registered again before its removal was applied: it simply stays.
    mPendingRemovals.erase(removal);
    return;
  }
  if (Contains(mHandlers, handler) || Contains(mPendingAdditions, handler)) return;
  mPendingAdditions.push_back(handler);
}

void TTouchManager::UnregisterTouchHandler(TTouchHandler* handler) {
  TMutexHold hold(mLock);
  if (!handler) return;
  // The handler may be about to be freed: nothing may call it through the
  // fingers it holds, and those fingers are not offered to anyone else.
  for (TTouch& touch : mTouches) {
    if (touch.mCaptor != handler) continue;
    touch.mCaptor = nullptr;
    touch.mOrphaned = true;
  }
  auto addition = std::find(mPendingAdditions.begin(), mPendingAdditions.end(), handler);
  if (addition != mPendingAdditions.end()) {
    mPendingAdditions.erase(addition);
    return;
  }
  if (Contains(mHandlers, handler) && !Contains(mPendingRemovals, handler)) mPendingRemovals.push_back(handler);
}

void TTouchManager::UpdateRegisteredTouchHandlers() {
  TMutexHold hold(mLock);
  // A dispatch in progress walks mHandlers by position; it applies the
  // changes itself when it is done.
  if (mWalkDepth > 0) return;
  mHandlers.insert(mHandlers.end(), mPendingAdditions.begin(), mPendingAdditions.end());
  mPendingAdditions.clear();
  for (TTouchHandler* handler : mPendingRemovals) {
    auto it = std::find(mHandlers.begin(), mHandlers.end(), handler);
    if (it != mHandlers.end()) mHandlers.erase(it);
  }
  mPendingRemovals.clear();
}

size_t TTouchManager::GetHandlerCount() {
  TMutexHold hold(mLock);
  size_t count = 0;
  for (const TTouchHandler* handler : mHandlers) count += IsAlive(handler);
  for (const TTouchHandler* handler : mPendingAdditions) count += !Contains(mHandlers, handler) && IsAlive(handler);
  return count;
}

bool TTouchManager::IsAlive(const TTouchHandler* handler) const {
  return (Contains(mHandlers, handler) || Contains(mPendingAdditions, handler)) &&
         !Contains(mPendingRemovals, handler);
}

TTouch* TTouchManager::FindTouch(uintptr_t id) {
  for (TTouch& touch : mTouches)
    if (touch.mId == id) return &touch;
  return nullptr;
}

void TTouchManager::DropTouch(uintptr_t id) {
  auto it = std::find_if(mTouches.begin(), mTouches.end(), [id](const TTouch& t) { return t.mId == id; });
  if (it != mTouches.end()) mTouches.erase(it);
}

void TTouchManager::DropInvalidTouches() {
  std::erase_if(mTouches, [](const TTouch& t) { return t.mInvalid; });
}

bool TTouchManager::ProcessTouches(const TJxList<TEvent::TTouchInfo>& touches) {
  TMutexHold hold(mLock);
  // The engine's lists iterate only through a non-const handle; copying the
  // infos first also keeps the walk safe from whatever the handlers do.
  std::vector<TEvent::TTouchInfo> infos;
  auto& list = const_cast<TJxList<TEvent::TTouchInfo>&>(touches);
  int32_t count = list.Size();
  for (auto it = list.GetIter(); count > 0 && it.HasNext(); --count) infos.push_back(it.GetNext());

  bool any = false;
  for (const TEvent::TTouchInfo& info : infos) {
    bool took = false;
    switch (info.phase) {
      case TEvent::TTouchInfo::kBegan: took = OnTouchDown(info); break;
      case TEvent::TTouchInfo::kMoved: took = OnTouchMove(info); break;
      case TEvent::TTouchInfo::kEnded: took = OnTouchUp(info); break;
      case TEvent::TTouchInfo::kCancelled: took = OnTouchCancel(info); break;
      default: break;
    }
    any = any || took;
  }
  DropInvalidTouches();
  return any;
}

bool TTouchManager::OnTouchDown(const TEvent::TTouchInfo& info) {
  TMutexHold hold(mLock);
  const uintptr_t id = info.touch;
  if (FindTouch(id)) {
    // The platform reused an id whose end never arrived: the old finger is
    // over. Its captor hears the cancel, then the id belongs to the new one.
    CancelTouch(id);
    DropTouch(id);
  }

  TTouch touch;
  touch.mId = id;
  touch.mPhase = info.phase;
  touch.mX = touch.mPrevX = touch.mStartX = info.x;
  touch.mY = touch.mPrevY = touch.mStartY = info.y;
  touch.mTime = touch.mStartTime = info.time;
  mTouches.push_back(touch);

  UpdateRegisteredTouchHandlers();
  const bool took = Offer(id, true);
  UpdateRegisteredTouchHandlers();
  if (TTouch* t = FindTouch(id); t && t->mInvalid) DropTouch(id);
  return took;
}

bool TTouchManager::OnTouchMove(const TEvent::TTouchInfo& info) { return OnTouchLater(info, true); }
bool TTouchManager::OnTouchUp(const TEvent::TTouchInfo& info) { return OnTouchLater(info, true); }
bool TTouchManager::OnTouchCancel(const TEvent::TTouchInfo& info) { return OnTouchLater(info, false); }

bool TTouchManager::OnTouchLater(const TEvent::TTouchInfo& info, bool lastToFirst) {
  TMutexHold hold(mLock);
  const uintptr_t id = info.touch;
  TTouch* touch = FindTouch(id);
  if (!touch) return false;
  if (touch->mInvalid) {
    DropTouch(id);
    return false;
  }
  touch->mPhase = info.phase;
  touch->mPrevX = touch->mX;
  touch->mPrevY = touch->mY;
  touch->mX = info.x;
  touch->mY = info.y;
  touch->mTime = info.time;

  UpdateRegisteredTouchHandlers();
  bool took = false;
  touch = FindTouch(id);
  if (touch->mCaptor) {
    TTouchHandler* captor = touch->mCaptor;
    const TTouch copy = *touch;
    bool keep;
    {
      TWalk walk(mWalkDepth);
      keep = captor->HandleCaptured(copy);
    }
    took = true;
    // The captor's pointer is only compared here: it may have gone away
    // inside its callback, which orphaned the finger.
    if (!keep) {
      TTouch* t = FindTouch(id);
      if (t && t->mCaptor == captor) CaptureTouch(id, captor, false);
    }
  } else if (!touch->mOrphaned) {
    took = Offer(id, lastToFirst);
  }
  UpdateRegisteredTouchHandlers();

  if (info.phase == TTouch::kEnded || info.phase == TTouch::kCancelled) {
    DropTouch(id);
  } else if (TTouch* t = FindTouch(id); t && t->mInvalid) {
    DropTouch(id);
  }
  return took;
}

bool TTouchManager::Offer(uintptr_t id, bool lastToFirst) {
  TWalk walk(mWalkDepth);
  const size_t count = mHandlers.size();
  for (size_t k = 0; k < count && k < mHandlers.size(); ++k) {
    TTouchHandler* handler = mHandlers[lastToFirst ? count - 1 - k : k];
    if (Contains(mPendingRemovals, handler)) continue;
    const TTouch* touch = FindTouch(id);
    // Cancelled meanwhile (say, a handler was created in a callback): nobody
    // else may take it. Taken meanwhile through CaptureTouch: it is spoken for.
    if (!touch || touch->mInvalid) return false;
    if (touch->mCaptor || touch->mOrphaned) return true;
    // Handlers see a copy: the list of fingers may change under a callback.
    const TTouch copy = *touch;
    if (handler->HandleUncaptured(copy)) {
      TakeOffer(id, handler);
      // Cancelled inside the callback, before the capture took hold: the new
      // captor hears the cancel like every other captor of that finger.
      const TTouch* taken = FindTouch(id);
      if (taken && taken->mInvalid && taken->mPhase == TTouch::kCancelled && taken->mCaptor == handler) {
        const TTouch cancelled = *taken;
        handler->HandleCaptured(cancelled);
      }
      return true;
    }
  }
  return false;
}

void TTouchManager::TakeOffer(uintptr_t id, TTouchHandler* handler) {
  if (CaptureTouch(id, handler, true)) return;
  // A handler that went away inside its own callback still consumed the
  // finger; offering it further would reach whatever lies behind.
  TTouch* touch = FindTouch(id);
  if (touch && !touch->mCaptor) touch->mOrphaned = true;
}

bool TTouchManager::CaptureTouch(uintptr_t id, const TTouchHandler* handler, bool capture) {
  TMutexHold hold(mLock);
  if (!handler) return false;
  TTouch* touch = FindTouch(id);
  if (!touch) return false;
  if (capture) {
    // A handler that is no longer registered may be gone by the next event.
    if (touch->mCaptor || touch->mOrphaned || !IsAlive(handler)) return false;
    touch->mCaptor = const_cast<TTouchHandler*>(handler);
    return true;
  }
  if (!touch->mCaptor) return false;
  touch->mCaptor = nullptr;
  return true;
}

void TTouchManager::InvalidateTouch(uintptr_t id) {
  TMutexHold hold(mLock);
  if (TTouch* touch = FindTouch(id)) touch->mInvalid = true;
}

void TTouchManager::InvalidateAllTouches() {
  TMutexHold hold(mLock);
  // By id: a captor's callback may end or add fingers.
  std::vector<uintptr_t> ids;
  for (const TTouch& touch : mTouches)
    if (!touch.mInvalid) ids.push_back(touch.mId);
  for (uintptr_t id : ids) CancelTouch(id);
}

void TTouchManager::CancelTouch(uintptr_t id) {
  TTouch* touch = FindTouch(id);
  if (!touch || touch->mInvalid) return;
  touch->mInvalid = true;
  touch->mPhase = TTouch::kCancelled;
  UpdateRegisteredTouchHandlers();
  touch = FindTouch(id);
  if (touch && touch->mCaptor) {
    TTouchHandler* captor = touch->mCaptor;
    const TTouch copy = *touch;
    TWalk walk(mWalkDepth);
    captor->HandleCaptured(copy);
  }
  UpdateRegisteredTouchHandlers();
}

}  // namespace CV52
