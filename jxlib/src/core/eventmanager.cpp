#include "core/eventmanager.h"

#include <algorithm>
#include <memory>

#include "core/services.h"

namespace CV52 {

TEventHandler::~TEventHandler() {
  if (TEventManager* bus = TEventManager::GetInstance()) bus->UnregisterEventHandler(this);
}

TEventManager* TEventManager::Create() {
  TServiceSlot<TEventManager>& slot = TEngineServices::Get().mEventManager;
  if (TEventManager* bus = slot.Get()) return bus;
  return slot.Own(std::unique_ptr<TEventManager>(new TEventManager()));
}

TEventManager* TEventManager::GetInstance() { return TEngineServices::Get().mEventManager.Get(); }

void TEventManager::Destroy() { TEngineServices::Get().mEventManager.Destroy(); }

void TEventManager::RegisterEventHandler(TEventHandler* handler, int id) { mHandlers[id].push_back(handler); }

void TEventManager::UnregisterEventHandler(TEventHandler* handler, int id) {
  auto list = mHandlers.find(id);
  if (list == mHandlers.end()) return;
  auto it = std::find(list->second.begin(), list->second.end(), handler);
  if (it != list->second.end()) list->second.erase(it);
}

void TEventManager::UnregisterEventHandler(TEventHandler* handler) {
  for (auto& entry : mHandlers) {
    auto it = std::find(entry.second.begin(), entry.second.end(), handler);
    if (it != entry.second.end()) entry.second.erase(it);
  }
}

void TEventManager::HandleEvent(const TEvent& event) {
  auto list = mHandlers.find(event.type);
  if (list == mHandlers.end()) return;
  // Subscribers may subscribe, unsubscribe or be destroyed while they are
  // called: walk a copy, and call an entry only while it is still subscribed
  // (as often as it is subscribed, counting those already called).
  const std::vector<TEventHandler*> snapshot = list->second;
  for (size_t i = 0; i < snapshot.size(); ++i) {
    TEventHandler* handler = snapshot[i];
    const std::vector<TEventHandler*>& live = mHandlers[event.type];
    const auto calledBefore = std::count(snapshot.begin(), snapshot.begin() + static_cast<std::ptrdiff_t>(i), handler);
    if (std::count(live.begin(), live.end(), handler) <= calledBefore) continue;
    handler->HandleEvent(event);
  }
}

}  // namespace CV52
