// The event bus as the swipe gestures use it: subscribers of one event type
// are called in the order they subscribed, and only while they are.
#include "core/eventmanager.h"
#include "core/services.h"

#include <gtest/gtest.h>

#include <functional>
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
    if (mAction) mAction();
  }

 private:
  std::string mName;
  std::vector<std::string>& mLog;
  std::function<void()> mAction;
};

class EventBus : public testing::Test {
 protected:
  void TearDown() override { TEventManager::Destroy(); }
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
