// Threads the tests start themselves (the test HTTP server) hold this gate
// whenever they may be inside the allocator or hold a lock; a test that forks
// a process takes it around the fork. The child then inherits no lock that a
// thread which does not exist there was holding: this sanitizer runtime does
// not lock its allocator around a fork, and a child that needed a lock held
// at that moment waited for ever.
#pragma once

#include <mutex>

inline std::mutex& jxTestForkGate() {
  static std::mutex gate;
  return gate;
}
