// Turns the main run loop until a condition holds, never longer than a fixed
// bound of real time that only a broken transfer reaches.
#pragma once

#include <chrono>
#include <thread>

#include "host/runloop.h"

template <typename F>
bool PumpUntil(F done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    CV52::TRunLoop::Main().RunTurn();
    std::this_thread::yield();
  }
  return true;
}
