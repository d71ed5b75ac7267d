// The debug output: each text as it is, then one newline, on standard error.
#include "core/debug.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/str.h"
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
  jxTestRemoveTree(dir);
}
