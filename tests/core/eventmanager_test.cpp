// The event bus: subscribers of one event type are called in the order they
// subscribed, as often as they subscribed, and only while they are; changes
// made from inside a dispatch take effect safely (run under AddressSanitizer,
// a subscriber called after it was destroyed is a report, not a pass).
#include "core/eventmanager.h"
#include "core/services.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace CV52;

namespace {

class TRecorder : public TEventHandler {
 public:
  TRecorder(std::string name, std::vector<std::string>& log, std::function<void()> action = {})
      : mName(std::move(name)), mLog(log), mAction(std::move(action)) {}
  void HandleEvent(const TEvent& event) override {
    mLog.push_back(mName + ":" + std::to_string(event.type));
    // A copy: the action may destroy this recorder, and with it mAction.
    if (std::function<void()> action = mAction) action();
  }
  void SetAction(std::function<void()> action) { mAction = std::move(action); }

 private:
  std::string mName;
  std::vector<std::string>& mLog;
  std::function<void()> mAction;
};

class EventBus : public testing::Test {
 protected:
  void TearDown() override { TEngineServices::Reset(); }
};

// Named recorders a case makes, subscribes and destroys, all writing to one
// log; those still alive go with the world, before the bus.
struct TBusWorld {
  std::vector<std::string> log;
  std::map<std::string, std::unique_ptr<TRecorder>> handlers;
  TEventManager* bus = TEventManager::Create();

  TRecorder* Make(const std::string& name) {
    auto& slot = handlers[name];
    slot = std::make_unique<TRecorder>(name, log);
    return slot.get();
  }
  TRecorder* operator[](const std::string& name) { return handlers.at(name).get(); }
  void Subscribe(const std::string& name, std::initializer_list<int> ids) {
    for (int id : ids) bus->RegisterEventHandler(handlers.at(name).get(), id);
  }
  void Kill(const std::string& name) { handlers.erase(name); }
};

}  // namespace

TEST_F(EventBus, NoBusUntilCreated) {
  EXPECT_EQ(TEventManager::GetInstance(), nullptr);
  TEventManager* bus = TEventManager::Create();
  EXPECT_EQ(TEventManager::GetInstance(), bus);
  EXPECT_EQ(TEventManager::Create(), bus);
}

TEST_F(EventBus, SubscribersOfTheTypeInSubscriptionOrder) {
  std::vector<std::string> log;
  TRecorder a("a", log), b("b", log), c("c", log);
  TEventManager* bus = TEventManager::Create();
  bus->RegisterEventHandler(&b, 7);
  bus->RegisterEventHandler(&a, 7);
  bus->RegisterEventHandler(&c, 8);
  bus->RegisterEventHandler(&b, 7);  // twice: called twice
  bus->HandleEvent(TEvent(7));
  bus->HandleEvent(TEvent(9));  // nobody subscribed
  EXPECT_EQ(log, (std::vector<std::string>{"b:7", "a:7", "b:7"}));
  log.clear();
  bus->UnregisterEventHandler(&b, 7);
  bus->HandleEvent(TEvent(7));
  EXPECT_EQ(log, (std::vector<std::string>{"a:7", "b:7"}));
}

TEST_F(EventBus, SubscriberGoneDuringDispatchIsNotCalled) {
  std::vector<std::string> log;
  TEventManager* bus = TEventManager::Create();
  auto later = std::make_unique<TRecorder>("later", log);
  TRecorder first("first", log, [&] { later.reset(); });
  bus->RegisterEventHandler(&first, 5);
  bus->RegisterEventHandler(later.get(), 5);
  bus->RegisterEventHandler(later.get(), 6);
  bus->HandleEvent(TEvent(5));
  bus->HandleEvent(TEvent(6));
  EXPECT_EQ(log, (std::vector<std::string>{"first:5"}));
}

// Each case subscribes its recorders (and may post on the way), posts its
// events in order and reads every call back. Changes made from inside a dispatch: a subscription
// removed before its turn is not called in it, one added is first called by
// the next dispatch.
TEST_F(EventBus, DispatchTable) {
  struct SCase {
    const char* name;
    std::function<void(TBusWorld&)> setUp;
    std::vector<int> events;
    std::vector<std::string> calls;
  };
  const std::vector<SCase> cases = {
      {"no subscribers of the type, or none left",
       [](TBusWorld& w) {
         w.Make("a");
         w.Subscribe("a", {7, 8});
         w.bus->UnregisterEventHandler(w["a"], 8);
         w.bus->UnregisterEventHandler(w["a"], 99);  // an id never seen: nothing
       },
       {9, 8, 1000027},
       {}},
      {"two subscribers in the order they subscribed",
       [](TBusWorld& w) {
         w.Make("b");
         w.Make("a");
         w.Subscribe("b", {7});
         w.Subscribe("a", {7});
       },
       {7},
       {"b:7", "a:7"}},
      {"a duplicate is called twice, and once after one unregister",
       [](TBusWorld& w) {
         w.Make("a");
         w.Subscribe("a", {7, 7});
         w.bus->HandleEvent(TEvent(7));
         w.bus->UnregisterEventHandler(w["a"], 7);
       },
       {7},
       {"a:7", "a:7", "a:7"}},
      {"unregistering from every id removes one subscription under each",
       [](TBusWorld& w) {
         w.Make("a");
         w.Subscribe("a", {7, 7, 8});
         w.bus->UnregisterEventHandler(w["a"]);
       },
       {7, 8},
       {"a:7"}},
      {"a destroyed handler is gone from every id, duplicates included",
       [](TBusWorld& w) {
         w.Make("a");
         w.Make("b");
         w.Subscribe("a", {7, 8, 8});
         w.Subscribe("b", {8});
         w.Kill("a");
       },
       {7, 8},
       {"b:8"}},
      {"a handler that unsubscribes itself is called this once",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] { w.bus->UnregisterEventHandler(w["a"], 7); });
         w.Make("b");
         w.Subscribe("a", {7});
         w.Subscribe("b", {7});
       },
       {7, 7},
       {"a:7", "b:7", "b:7"}},
      {"a handler that unsubscribes the next one",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] { w.bus->UnregisterEventHandler(w["b"], 7); });
         w.Make("b");
         w.Make("c");
         w.Subscribe("a", {7});
         w.Subscribe("b", {7});
         w.Subscribe("c", {7});
       },
       {7, 7},
       {"a:7", "c:7", "a:7", "c:7"}},
      {"a handler that deletes another",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] { w.Kill("b"); });
         w.Make("b");
         w.Make("c");
         w.Subscribe("a", {7});
         w.Subscribe("b", {7, 8});
         w.Subscribe("c", {7});
       },
       {7, 8, 7},
       {"a:7", "c:7", "a:7", "c:7"}},
      {"a handler that deletes itself",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] { w.Kill("a"); });
         w.Make("b");
         w.Subscribe("a", {7, 7});
         w.Subscribe("b", {7});
       },
       {7, 7},
       {"a:7", "b:7", "b:7"}},
      {"a handler that subscribes a new one, called from the next dispatch on",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] {
           if (w.handlers.count("d")) return;
           w.Make("d");
           w.Subscribe("d", {7});
         });
         w.Make("b");
         w.Subscribe("a", {7});
         w.Subscribe("b", {7});
       },
       {7, 7},
       {"a:7", "b:7", "a:7", "b:7", "d:7"}},
      {"a handler that subscribes itself again is called once more from the next dispatch on",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] {
           if (w.log.size() == 1) w.Subscribe("a", {7});
         });
         w.Subscribe("a", {7});
       },
       {7, 7},
       {"a:7", "a:7", "a:7"}},
      {"one unsubscribed and subscribed again during a dispatch waits for the next",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] {
           if (w.log.size() != 1) return;
           w.bus->UnregisterEventHandler(w["b"], 7);
           w.Subscribe("b", {7});
         });
         w.Make("b");
         w.Subscribe("a", {7});
         w.Subscribe("b", {7});
       },
       {7, 7},
       {"a:7", "a:7", "b:7"}},
      {"a duplicate that leaves once per call: each subscription still there at its turn is called",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] { w.bus->UnregisterEventHandler(w["a"], 7); });
         w.Subscribe("a", {7, 7});
       },
       {7, 7},
       {"a:7", "a:7"}},
      {"a handler that posts another event from inside the dispatch",
       [](TBusWorld& w) {
         w.Make("a")->SetAction([&w] { w.bus->HandleEvent(TEvent(8)); });
         w.Make("b");
         w.Subscribe("a", {7});
         w.Subscribe("b", {8, 7});
       },
       {7},
       {"a:7", "b:8", "b:7"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineServices::Reset();
    TBusWorld world;
    c.setUp(world);
    for (int id : c.events) world.bus->HandleEvent(TEvent(id));
    EXPECT_EQ(world.log, c.calls);
  }
}

// The bus belongs to the services context: resetting the context destroys
// it, and a handler that outlives it leaves nothing behind to touch.
TEST_F(EventBus, TheContextOwnsTheBus) {
  std::vector<std::string> log;
  auto late = std::make_unique<TRecorder>("late", log);
  TEventManager::Create()->RegisterEventHandler(late.get(), 7);
  TEngineServices::Reset();
  EXPECT_EQ(TEventManager::GetInstance(), nullptr);
  late.reset();  // its destructor finds no bus
  TEventManager* fresh = TEventManager::Create();
  fresh->HandleEvent(TEvent(7));
  EXPECT_TRUE(log.empty());
}
