// The services context's registry when several threads ask for the same
// type at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/serviceregistry.h"

using namespace CV52;

namespace {

TEST(ServiceRegistryThreaded, ThreadsThatAskAtOnceShareOneObject) {
  struct TShared {
    int mValue = 0;
  };
  TServiceRegistry registry;
  constexpr int kThreads = 4;
  std::vector<TShared*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&registry, &seen, i] {
      for (int round = 0; round < 1000; ++round) seen[static_cast<size_t>(i)] = &registry.Get<TShared>();
    });
  for (std::thread& thread : threads) thread.join();
  for (TShared* object : seen) EXPECT_EQ(object, registry.Find<TShared>());
  registry.Clear();
}

}  // namespace
