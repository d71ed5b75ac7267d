// The application-wide event bus: subscribers register under a numeric event
// identifier and hear every event of that type, on the poster's thread, in
// the order they subscribed. Main thread only.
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
  // answered again.
  static TEventManager* Create();
  // Null until Create.
  static TEventManager* GetInstance();
  static void Destroy();

  // A handler registered twice for one id is called twice.
  void RegisterEventHandler(TEventHandler* handler, int id);
  // Removes the first occurrence under that id.
  void UnregisterEventHandler(TEventHandler* handler, int id);
  // Removes the first occurrence under every id.
  void UnregisterEventHandler(TEventHandler* handler);
  // Calls the subscribers of the event's type in subscription order. One that
  // unsubscribes (or is destroyed) during the dispatch is not called after.
  void HandleEvent(const TEvent& event);

 private:
  // Only the services context deletes the bus.
  friend struct std::default_delete<TEventManager>;
  friend class TServiceSlot<TEventManager>;
  TEventManager() = default;
  ~TEventManager() = default;
  TEventManager(const TEventManager&) = delete;
  TEventManager& operator=(const TEventManager&) = delete;

  std::map<int32_t, std::vector<TEventHandler*>> mHandlers;
};

}  // namespace CV52
