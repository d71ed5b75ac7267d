#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define JX_TEST_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JX_TEST_LEAK_CHECKER 1
#endif
#endif

namespace {

#ifdef JX_TEST_LEAK_CHECKER
// glibc places the thread-local storage of a library opened later (Mesa's
// driver, opened with the first GL surface) in the spare room of the static
// block when there is room. The leak checker misreads such a block, and its
// tracer crashed at exit scanning a bogus range, on whichever test the
// layout of the loaded libraries happened to hit. With no spare room every
// such block is allocated, which the checker follows. The loader reads the
// setting only as a process starts, so the program starts itself again once
// with it; the setting then stays for the children the tests start.
constexpr const char* kNoSpareStaticTls = "glibc.rtld.optional_static_tls=0";

void StartAgainWithoutSpareStaticTls(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, kNoSpareStaticTls)) return;
  std::string value = kNoSpareStaticTls;
  if (tunables && *tunables) value += std::string(":") + tunables;
  setenv("GLIBC_TUNABLES", value.c_str(), 1);
  execv("/proc/self/exe", argv);
  // Not started again: the tests run as they are.
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef JX_TEST_LEAK_CHECKER
  StartAgainWithoutSpareStaticTls(argv);
#endif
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
  // The checkout's test data, fixtures and sample content are found from
  // JX_TEST_DATA (support/source_tree.h): the tests' own folder unless the
  // environment names another, made absolute since tests move between
  // folders; children the tests start inherit it.
  const char* named = std::getenv("JX_TEST_DATA");
  const std::filesystem::path data(named && *named ? named : JX_TEST_DATA_DIR);
  std::error_code noWorkingFolder;
  const std::filesystem::path absolute = std::filesystem::absolute(data, noWorkingFolder);
  setenv("JX_TEST_DATA", (noWorkingFolder ? data : absolute).c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  // Death tests run their statement in a fresh copy of the program: a plain
  // fork of a process whose other threads (the sound manager's streaming
  // thread, the HTTP transport) may hold a lock at that moment can leave the
  // child waiting for ever (seen with the leak checker's allocator lock).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
