// The application-wide event bus: subscribers register under a numeric event
// identifier and hear every event of that type, on the poster's thread, in
// the order they subscribed. Main thread only.
//
// A dispatch calls the subscriptions that exist when it starts and are still
// there when their turn comes: a subscriber may subscribe, unsubscribe or
// destroy subscribers (itself included) from inside HandleEvent; one removed
// during a dispatch is not called later in it, and one added is first called
// at the next dispatch.
//
// Configuration read: none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/event.h"
#include "core/services.h"

namespace CV52 {

class TEventHandler {
 public:
  virtual void HandleEvent(const TEvent& event) = 0;
  // Leaves every subscription on the bus, when there is a bus.
  virtual ~TEventHandler();
};

class TEventManager {
 public:
  // Makes the bus, owned by the services context; while one exists it is
  // answered again, so no subscriber is left on a bus nobody reaches.
  static TEventManager* Create();
  // Null until Create.
  static TEventManager* GetInstance();
  static void Destroy();

  // A handler registered twice for one id is called twice.
  void RegisterEventHandler(TEventHandler* handler, int id);
  // Removes the first occurrence under that id; the id's list stays, empty.
  void UnregisterEventHandler(TEventHandler* handler, int id);
  // Removes the first occurrence under every id.
  void UnregisterEventHandler(TEventHandler* handler);
  // Calls the subscribers of the event's type in subscription order; nothing
  // for a type nobody subscribed to.
  void HandleEvent(const TEvent& event);

 private:
  friend class TEventHandler;
  // Only the services context deletes the bus.
  friend struct std::default_delete<TEventManager>;
  friend class TServiceSlot<TEventManager>;
  TEventManager() = default;
  ~TEventManager() = default;
  TEventManager(const TEventManager&) = delete;
  TEventManager& operator=(const TEventManager&) = delete;

  // Every occurrence under every id: a handler that goes leaves no pointer
  // behind, however often it subscribed.
  void RemoveEverywhere(TEventHandler* handler);

  // One subscription. Its serial is unique and grows with every
  // subscription, so a list is always sorted by it, and a dispatch knows a
  // subscription it started with from one made since (even by an object
  // that took a destroyed one's address).
  struct SSubscription {
    TEventHandler* mHandler;
    uint64_t mSerial;
  };
  std::map<int32_t, std::vector<SSubscription>> mHandlers;
  uint64_t mNextSerial = 0;
};

}  // namespace CV52
