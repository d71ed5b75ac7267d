/*
 * Keeps one subscription list per event id and delivers an event by walking the list of its type.
 * Registering appends under a growing serial, which keeps each list sorted, so a dispatch can find
 * a subscription again by binary search after handlers have changed the list. The bus sits in a
 * slot of the engine services, and a handler destroyed while that slot is empty skips the removal.
 */
#include "core/eventmanager.h"

#include <algorithm>
#include <memory>

#include "core/services.h"

namespace CV52 {

TEventHandler::~TEventHandler() {
  // The derived part is already gone here, so the bus may compare this address but not call
  // through it.
  if (TEventManager* bus = TEventManager::GetInstance()) bus->RemoveEverywhere(this);
}

TEventManager* TEventManager::Create() {
  TServiceSlot<TEventManager>& slot = TEngineServices::Get().mEventManager;
  if (TEventManager* bus = slot.Get()) return bus;
  // The constructor is private, out of reach of std::make_unique, hence the plain new.
  return slot.Own(std::unique_ptr<TEventManager>(new TEventManager()));
}

TEventManager* TEventManager::GetInstance() { return TEngineServices::Get().mEventManager.Get(); }

void TEventManager::Destroy() { TEngineServices::Get().mEventManager.Destroy(); }

void TEventManager::RegisterEventHandler(TEventHandler* handler, int id) {
  mHandlers[id].push_back(SSubscription{handler, mNextSerial++});
}

void TEventManager::UnregisterEventHandler(TEventHandler* handler, int id) {
  auto list = mHandlers.find(id);
  if (list == mHandlers.end()) return;
  auto it = std::find_if(list->second.begin(), list->second.end(),
                         [handler](const SSubscription& s) { return s.mHandler == handler; });
  // Erasing keeps the others in serial order, which the search in HandleEvent relies on.
  if (it != list->second.end()) list->second.erase(it);
}

void TEventManager::UnregisterEventHandler(TEventHandler* handler) {
  for (auto& entry : mHandlers) {
    auto it = std::find_if(entry.second.begin(), entry.second.end(),
                           [handler](const SSubscription& s) { return s.mHandler == handler; });
    if (it != entry.second.end()) entry.second.erase(it);
  }
}

void TEventManager::RemoveEverywhere(TEventHandler* handler) {
  for (auto& entry : mHandlers)
    std::erase_if(entry.second, [handler](const SSubscription& s) { return s.mHandler == handler; });
}

void TEventManager::HandleEvent(const TEvent& event) {
  auto found = mHandlers.find(event.type);
  if (found == mHandlers.end()) return;
  // The list may change under the calls: walk the serials the dispatch
  // started with and look each up again before its call. Lists are never
  // erased, so the map node, and the reference to its list, stay valid.
  const std::vector<SSubscription>& live = found->second;
  std::vector<uint64_t> serials;
  serials.reserve(live.size());
  for (const SSubscription& s : live) serials.push_back(s.mSerial);
  for (const uint64_t serial : serials) {
    // With serials 3, 5, 8, if 3's handler removes 5 and adds 9, the search for 5 lands on 8 and
    // skips; 8 is called, 9 waits.
    auto it = std::lower_bound(live.begin(), live.end(), serial,
                               [](const SSubscription& s, uint64_t value) { return s.mSerial < value; });
    if (it == live.end() || it->mSerial != serial) continue;  // unsubscribed meanwhile
    it->mHandler->HandleEvent(event);
  }
}

}  // namespace CV52
