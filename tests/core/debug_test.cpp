// The debug output: each text as it is, then one newline, on standard error;
// there, by default, each warning once and no detail; with verbose output
// every line; in the log file and the captures every line.
#include "base/debug.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// Verbose console output while it lives; the process's setting after.
class TDbgVerboseScope {
 public:
  explicit TDbgVerboseScope(bool on) : mWas(jxIsDbgVerbose()) { jxSetDbgVerbose(on); }
  ~TDbgVerboseScope() { jxSetDbgVerbose(mWas); }

 private:
  bool mWas;
};

// Closes the log file however the test ends.
struct SDbgLogFileScope {
  ~SDbgLogFileScope() { jxSetDbgLogFile(nullptr); }
};

}  // namespace

TEST(DebugOutput, TextIsWrittenUnchangedWithOneNewlineAfterIt) {
  const std::string dir = jxTestMakeTempDir("jxdbg");
  ASSERT_FALSE(dir.empty());
  // Every line as written, the repeated empty one too.
  TDbgVerboseScope verbose(true);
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

// Warnings (W) and detail (D) by level: the console shows by default each
// warning text once and no detail, verbose every line as written; the log
// file and a capture always get every line in order.
TEST(DebugOutput, TheConsoleShowsEachWarningOnceAndDetailOnlyWhenVerbose) {
  const std::string dir = jxTestMakeTempDir("jxdbglevel");
  ASSERT_FALSE(dir.empty());
  SDbgLogFileScope closeLog;
  const struct {
    const char* name;
    bool verbose;
    std::vector<std::string> writes;  // "W text" or "D text"
    std::string console;
  } cases[] = {
      {"default", false, {"W a", "W a", "D b", "W c", "D b", "W a"}, "a\nc\n"},
      {"default, detail only", false, {"D b", "D b"}, ""},
      // Texts that differ only in their end are different warnings.
      {"default, near texts", false, {"W a", "W a ", "W a"}, "a\na \n"},
      {"verbose", true, {"W a", "W a", "D b", "W c", "D b"}, "a\na\nb\nc\nb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Texts of their own, so that no warning an earlier test (or case) of
    // this process showed counts as shown.
    const std::string tag = std::string("debug-level case ") + c.name + ": ";
    const std::string log = dir + "/" + std::to_string(&c - cases) + ".log";
    ASSERT_TRUE(jxSetDbgLogFile(log.c_str()));
    TDbgVerboseScope verbose(c.verbose);
    TDbgCapture capture;
    std::vector<std::string> all;
    std::string allText;
    const std::string console = StandardErrorOf(dir + "/stderr", [&] {
      for (const std::string& w : c.writes) {
        const std::string text = tag + w.substr(2);
        if (w[0] == 'W')
          jxWriteDbg(str(text.c_str()));
        else
          jxWriteDbgVerbose(text.c_str());
        all.push_back(text);
        allText += text + "\n";
      }
    });
    std::string want;
    for (size_t at = 0; at < c.console.size();) {
      const size_t end = c.console.find('\n', at);
      want += tag + c.console.substr(at, end + 1 - at);
      at = end + 1;
    }
    EXPECT_EQ(console, want);
    EXPECT_EQ(capture.Lines(), all);
    ASSERT_TRUE(jxSetDbgLogFile(nullptr));
    EXPECT_EQ(jxTestReadFile(log), allText);
  }
  jxTestRemoveTree(dir);
}

// The log file is made empty when named, takes nothing once closed, and a
// file that cannot be made is one warning naming it; the console goes on.
TEST(DebugOutput, TheLogFileStartsEmptyAndAFileThatCannotBeMadeIsNamed) {
  const std::string dir = jxTestMakeTempDir("jxdbgfile");
  ASSERT_FALSE(dir.empty());
  SDbgLogFileScope closeLog;
  const std::string log = dir + "/debug.log";
  ASSERT_TRUE(jxSetDbgLogFile(log.c_str()));
  jxWriteDbgVerbose("log file: the first run");
  ASSERT_TRUE(jxSetDbgLogFile(""));
  jxWriteDbgVerbose("log file: after closing");
  EXPECT_EQ(jxTestReadFile(log), "log file: the first run\n");
  struct stat st;
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The next run's file starts empty.
  ASSERT_TRUE(jxSetDbgLogFile(log.c_str()));
  jxWriteDbgVerbose("log file: the next run");
  ASSERT_TRUE(jxSetDbgLogFile(nullptr));
  EXPECT_EQ(jxTestReadFile(log), "log file: the next run\n");

  const std::string nowhere = dir + "/no such folder/debug.log";
  TDbgCapture capture;
  std::string console = StandardErrorOf(dir + "/stderr", [&] {
    EXPECT_FALSE(jxSetDbgLogFile(nowhere.c_str()));
    jxWriteDbg("log file: a warning after the failure");
  });
  EXPECT_EQ(console, "The debug log file " + nowhere +
                         " cannot be written: No such file or directory; the lines go to the console alone\n"
                         "log file: a warning after the failure\n");
  EXPECT_EQ(capture.Size(), 2u);
  jxTestRemoveTree(dir);
}
