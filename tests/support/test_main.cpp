#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Tests never need a sound card: OpenAL's null output serves every test
  // that does not choose its own (probing the desktop's sound server also
  // starts threads of that library that race with themselves).
  setenv("ALSOFT_DRIVERS", "null", 0);
  // Mesa's software rasteriser draws on the calling thread instead of a pool
  // of its own: the tests' surfaces are small, the pool's threads race with
  // each other inside Mesa (ThreadSanitizer's only reports in the whole
  // suite), and they were running when LeakSanitizer's tracer crashed at
  // exit on a loaded machine. Children the tests start inherit it.
  setenv("LP_NUM_THREADS", "0", 0);
  testing::InitGoogleTest(&argc, argv);
  // Death tests run their statement in a fresh copy of the program: a plain
  // fork of a process whose other threads (the sound manager's streaming
  // thread, the HTTP transport) may hold a lock at that moment can leave the
  // child waiting for ever (seen with the leak checker's allocator lock).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
