// Touch routing: the fingers that are down, the handlers that want them, and
// the manager that offers each new finger to the handlers (newest first)
// until one captures it, then sends that finger's later phases to its captor
// alone. Game code sees touches only through handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "core/event.h"
#include "base/jxlist.h"
#include "base/math.h"
#include "host/thread.h"

namespace CV52 {

class TTouchHandler;

// One finger being tracked. Handlers read the fields directly.
class TTouch {
 public:
  enum EPhase : int32_t { kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3 };

  // The position shifted by the letter-box margin: on each axis the integer
  // part of half the difference between the device size and the mode size
  // of the current display (no shift without a display or a device size).
  TPoint GetDeviceLocation() const;

  // The platform's identifier. Kept at the event's full width: cutting it to
  // 32 bits could give two fingers one id.
  uintptr_t mId = 0;
  int32_t mPhase = kBegan;  // phase of the last event for this touch
  int32_t mX = 0;           // current position, in the event's coordinates
  int32_t mY = 0;
  int32_t mPrevX = 0;       // position before the last event
  int32_t mPrevY = 0;
  uint32_t mTime = 0;       // time of the last event, platform milliseconds
  int32_t mStartX = 0;
  int32_t mStartY = 0;
  uint32_t mStartTime = 0;
  TTouchHandler* mCaptor = nullptr;  // null when uncaptured
  bool mInvalid = false;             // to be dropped
  // Its captor went away: no handler hears of it again until it ends.
  bool mOrphaned = false;
};

// Base of everything that takes touches. Constructing one registers it with
// the manager (active from the next touch dispatch, and every finger in
// flight is cancelled); destroying it unregisters it. Handlers are shared
// through reference-counted handles.
class TTouchHandler : public std::enable_shared_from_this<TTouchHandler> {
 public:
  TTouchHandler();
  TTouchHandler(const TTouchHandler&) = delete;
  TTouchHandler& operator=(const TTouchHandler&) = delete;

  // Class identity (core/classidentity.h): ids are small counters, as
  // nothing makes a handler by number.
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char*) {
    return NewClassId();
  }
  JX_ROOT_CLASS_IDENTITY(TTouchHandler, false)
  virtual ~TTouchHandler();
  // A finger nobody holds: true to capture it.
  virtual bool HandleUncaptured(const TTouch& touch) = 0;
  // A later phase of a finger this handler holds: false gives it up.
  virtual bool HandleCaptured(const TTouch& touch) = 0;

  // The next unused class id of the handler family (small counters).
  static int NewClassId();
};

class TTouchManager {
 public:
  // Made on first use, kept in the services context's process state (so a
  // reset of the context starts with no fingers and no handlers).
  static TTouchManager* GetInstance();

  // Cancels every finger in flight, then queues the handler for addition.
  void RegisterTouchHandler(TTouchHandler* handler);
  // Queues the handler for removal (or drops a queued addition). Fingers it
  // holds are orphaned at once, so nothing calls it again.
  void UnregisterTouchHandler(TTouchHandler* handler);

  // Every touch of an event, in list order; true when some handler took part.
  bool ProcessTouches(const TJxList<TEvent::TTouchInfo>& touches);
  bool OnTouchDown(const TEvent::TTouchInfo& info);
  bool OnTouchMove(const TEvent::TTouchInfo& info);
  bool OnTouchUp(const TEvent::TTouchInfo& info);
  bool OnTouchCancel(const TEvent::TTouchInfo& info);

  // capture: sets the captor of a finger nobody holds (refused for an
  // orphaned finger and for a handler no longer registered). Release: clears
  // the captor, whoever holds it. True when the finger changed.
  bool CaptureTouch(uintptr_t id, const TTouchHandler* handler, bool capture);
  // The finger is dropped at the next touch event; its captor is not told.
  void InvalidateTouch(uintptr_t id);
  // Cancels every finger: each captor hears phase 3 once.
  void InvalidateAllTouches();
  // Applies queued additions and removals (deferred while a dispatch walks
  // the handlers, and applied when it ends).
  void UpdateRegisteredTouchHandlers();
  // The handlers registered or queued for addition and not queued for
  // removal: what a screen that went away must have given back.
  size_t GetHandlerCount();

 private:
  friend class TServiceRegistry;
  TTouchManager() = default;
  TTouchManager(const TTouchManager&) = delete;
  TTouchManager& operator=(const TTouchManager&) = delete;

  TTouch* FindTouch(uintptr_t id);
  void DropTouch(uintptr_t id);
  void DropInvalidTouches();
  // Marks the finger cancelled and tells its captor (phase 3), once.
  void CancelTouch(uintptr_t id);
  // Registered or queued for addition, and not queued for removal.
  bool IsAlive(const TTouchHandler* handler) const;
  // The later phases: update the finger, then captor or offer.
  bool OnTouchLater(const TEvent::TTouchInfo& info, bool lastToFirst);
  // Offers a finger nobody holds to the active handlers; true when one took
  // it. Stops when the finger is cancelled meanwhile.
  bool Offer(uintptr_t id, bool lastToFirst);
  // A handler's answer to an offer: captures, or orphans when the handler
  // went away inside its own callback.
  void TakeOffer(uintptr_t id, TTouchHandler* handler);

  std::vector<TTouch> mTouches;  // in order of arrival
  std::vector<TTouchHandler*> mHandlers;  // in registration order
  std::vector<TTouchHandler*> mPendingAdditions;
  std::vector<TTouchHandler*> mPendingRemovals;
  int mWalkDepth = 0;  // dispatches walking mHandlers right now
  TMutex mLock;
};

}  // namespace CV52
