// The debug output: each text as it is, then one newline, on standard error.
#include "base/debug.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/str.h"
#include "support/scratch.h"

using namespace CV52;

namespace {

// What the calls of `body` wrote to file descriptor 2.
template <typename F>
std::string StandardErrorOf(const std::string& file, F body) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved < 0 || fd < 0) return "<no redirection>";
  dup2(fd, 2);
  close(fd);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  return jxTestReadFile(file);
}

}  // namespace

TEST(DebugOutput, TextIsWrittenUnchangedWithOneNewlineAfterIt) {
  const std::string dir = jxTestMakeTempDir("jxdbg");
  ASSERT_FALSE(dir.empty());
  TDbgCapture capture;
  const std::string written = StandardErrorOf(dir + "/stderr", [] {
    jxWriteDbg("first\nsecond");
    jxWriteDbg(str("ends in a newline\n"));
    jxWriteDbg("");
    jxWriteDbg(static_cast<const char*>(nullptr));
    jxWriteDbg(str("caf\xC3\xA9 %d %s"));
  });
  EXPECT_EQ(written, "first\nsecond\nends in a newline\n\n\n\ncaf\xC3\xA9 %d %s\n");
  // A captured line is the text as written, newlines inside it included.
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"first\nsecond", "ends in a newline\n", "", "",
                                                       "caf\xC3\xA9 %d %s"}));
  EXPECT_EQ(capture.Size(), 5u);
  capture.Clear();
  EXPECT_EQ(capture.Size(), 0u);
  jxTestRemoveTree(dir);
}

TEST(DebugOutput, AnExcerptKeepsTwoHundredCharactersAndSaysHowLongTheWholeWas) {
  std::string accents;
  for (int i = 0; i < 250; ++i) accents += "\xC3\xA9";
  std::string accents200;
  for (int i = 0; i < 200; ++i) accents200 += "\xC3\xA9";
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::string(200, 'a') + "... (201 bytes)"},
      // Characters, not bytes: 200 two-byte characters are kept whole.
      {accents200, accents200},
      {accents, accents200 + "... (500 bytes)"},
      {std::string(3 << 20, 'z'), std::string(200, 'z') + "... (3145728 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(jxLogExcerpt(c.text.data(), c.text.size()), c.want);
    const str asStr(c.text.data(), static_cast<unsigned long>(c.text.size()));
    const str got = jxLogExcerpt(asStr);
    EXPECT_EQ(std::string(got.get_utf8(), static_cast<size_t>(got.bytes())), c.want);
  }
}
