#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Tests never need a sound card: OpenAL's null output serves every test
  // that does not choose its own (probing the desktop's sound server also
  // starts threads of that library that race with themselves).
  setenv("ALSOFT_DRIVERS", "null", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
