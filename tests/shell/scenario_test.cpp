// The scenario scripts that drive the host back ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/debug.h"
#include "host/bundle.h"
#include "host/scenario.h"
#include "support/locale_guard.h"
#include "support/scratch.h"

using namespace CV52;

// Feeds scenario scripts, as text and as files, to TScenario and checks the actions or the refusal
// that comes back. A script line is a time in milliseconds, an action and its argument, and
// becomes one entry of Actions() with the time in nanoseconds. When Parse or Load refuses a script
// it returns false and writes the reason to the debug log, which TDbgCapture collects for the
// checks. The later tests cover what only files bring: size, byte order mark, names in messages
// and relative paths.
TEST(Scenario, EveryActionParses) {
  TScenario s;
  ASSERT_TRUE(s.Parse(
      "# launch with a URL, then play\n"
      "0 launch-url wedding://venue/2\n"
      "\n"
      "  12.5 touch down 3 100 200.5\r\n"
      "13 touch move 3 101 201\n"
      "14 touch up 3 101 201\n"
      "15 touch cancel 4 0 0\n"
      "20 text Hello world\n"
      "21 key backspace\n"
      "22 key return\n"
      "30 resign\n31 activate\n32 memory-warning\n"
      "40 open-url http://127.0.0.1/a b\n"
      "50 screenshot /tmp/out file.png\n"
      "60 close\n70 terminate"));
  const auto& a = s.Actions();
  // The comment and the blank line yield no action, and the last line counts although no newline
  // ends it.
  ASSERT_EQ(a.size(), 15u);
  EXPECT_EQ(a[0].kind, TScenarioAction::kLaunchURL);
  EXPECT_EQ(a[0].text, str("wedding://venue/2"));
  EXPECT_EQ(a[1].kind, TScenarioAction::kTouch);
  // Times keep their fraction: 12.5 ms * 1000000 = 12500000 ns.
  EXPECT_EQ(a[1].timeNs, 12500000);
  EXPECT_EQ(a[1].phase, TScenarioAction::kDown);
  EXPECT_EQ(a[1].finger, 3u);
  // This number ends at a carriage return, which must not become part of it or count as an extra
  // argument.
  EXPECT_FLOAT_EQ(a[1].y, 200.5f);
  EXPECT_EQ(a[1].line, 4);
  EXPECT_EQ(a[3].phase, TScenarioAction::kUp);
  EXPECT_EQ(a[4].phase, TScenarioAction::kCancel);
  EXPECT_EQ(a[5].text, str("Hello world"));
  EXPECT_EQ(a[6].key, TScenarioAction::kBackspace);
  EXPECT_EQ(a[7].key, TScenarioAction::kReturn);
  EXPECT_EQ(a[8].kind, TScenarioAction::kResign);
  EXPECT_EQ(a[9].kind, TScenarioAction::kActivate);
  EXPECT_EQ(a[10].kind, TScenarioAction::kMemoryWarning);
  EXPECT_EQ(a[11].text, str("http://127.0.0.1/a b"));
  EXPECT_EQ(a[12].text, str("/tmp/out file.png"));
  EXPECT_EQ(a[13].kind, TScenarioAction::kClose);
  EXPECT_EQ(a[14].kind, TScenarioAction::kTerminate);
}

TEST(Scenario, BadLinesAreRefusedWithTheirNumber) {
  const struct {
    // A std::string, because the last case holds a zero byte. Its length of 20 is 9 for the first
    // line, 7 up to the zero, 1 for the zero and 3 for abc, without the final newline.
    std::string script;
    const char* message;
  } cases[] = {
      {"resign\n", "line 1: the line must start with a time"},
      {"-5 resign\n", "line 1: the line must start with a time"},
      {"3600001 resign\n", "line 1: the line must start with a time"},
      {"nan resign\n", "line 1: the line must start with a time"},
      {"10 resign\n5 activate\n", "line 2: times may not go back"},
      {"1 jump\n", "line 1: unknown action"},
      {"1 resign now\n", "line 1: nothing may follow this action"},
      {"1 touch press 1 2 3\n", "line 1: a touch is down, move, up or cancel"},
      {"1 touch down x 2 3\n", "line 1: a touch needs a finger number"},
      {"1 touch down 4294967296 2 3\n", "line 1: a touch needs a finger number"},
      {"1 touch down 1 2\n", "line 1: a touch needs a position"},
      {"1 touch down 1 2 3 4\n", "line 1: a touch needs a position"},
      {"1 text\n", "line 1: text needs the characters to type"},
      {"1 key escape\n", "line 1: a key is backspace or return"},
      {"1 key return twice\n", "line 1: nothing may follow the key"},
      {"1 screenshot\n", "line 1: this action needs an argument"},
      {"# ok\n5 launch-url x://y\n", "line 2: launch-url belongs at time 0"},
      {std::string("1 resign\n2 text \0abc\n", 20), "line 2: a zero byte is not text"},
  };
  for (const auto& c : cases) {
    TScenario s;
    // Fills the list first, so the empty check below shows that a refused script also drops the
    // actions of the one before.
    ASSERT_TRUE(s.Parse("0 resign"));
    TDbgCapture log;
    // The size is passed along so that the text does not end at the zero byte.
    EXPECT_FALSE(s.Parse(str(c.script.data(), c.script.size()))) << c.script;
    EXPECT_TRUE(s.Actions().empty()) << c.script;
    EXPECT_TRUE(log.Contains(std::string("Scenario ") + c.message)) << c.script;
  }
}

TEST(Scenario, NumbersIgnoreTheLocale) {
  TDecimalCommaLocale comma(LC_NUMERIC);
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  TScenario s;
  ASSERT_TRUE(s.Parse("1.25 touch down 1 2.5 3\n"));
  // A reader that followed the locale would stop at the point and see 1 instead of 1.25.
  EXPECT_EQ(s.Actions()[0].timeNs, 1250000);
  EXPECT_FLOAT_EQ(s.Actions()[0].x, 2.5f);
}

TEST(Scenario, FilesAreReadWithALimit) {
  // A writable array, since mkstemp puts the real name in place of the X characters.
  char path[] = "/tmp/jxscenario-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The stream takes over the descriptor, so fclose closes both.
  FILE* f = fdopen(fd, "wb");
  std::fputs("5 resign\n6 activate\n", f);
  std::fclose(f);
  TScenario s;
  EXPECT_TRUE(s.Load(path));
  EXPECT_EQ(s.Actions().size(), 2u);
  f = std::fopen(path, "wb");
  // The filler is one long comment line that reaches the limit by itself. The 10 bytes written
  // after it go over, so size is the only reason to refuse the file.
  const std::string filler(TScenario::kMaxScriptBytes, '#');
  std::fwrite(filler.data(), 1, filler.size(), f);
  std::fputs("\n1 resign\n", f);
  std::fclose(f);
  TDbgCapture log;
  EXPECT_FALSE(s.Load(path));
  EXPECT_TRUE(log.Contains("is larger than"));
  std::remove(path);
  EXPECT_FALSE(s.Load(path));
  EXPECT_TRUE(log.Contains("cannot be read"));
}

TEST(Scenario, FilesAreNamedInEveryErrorAndAByteOrderMarkIsSkipped) {
  const std::string dir = jxTestMakeTempDir("jxscenario");
  ASSERT_FALSE(dir.empty());
  // The literal is split because a hex escape takes every hex digit that follows, and the 5 would
  // be read as part of \xBF.
  jxTestWriteFile(dir + "/bom.txt", "\xEF\xBB\xBF" "5 resign\n6 activate\n");
  jxTestWriteFile(dir + "/bad.txt", "# fine\n5 resign\n6 jump\n");
  // Both actions are at time 0, so it is the order that gets refused here, not the time.
  jxTestWriteFile(dir + "/late.txt", "0 resign\n0 launch-url a://b\n");
  mkdir((dir + "/folder").c_str(), 0700);
  TScenario s;
  TDbgCapture log;
  ASSERT_TRUE(s.Load(str((dir + "/bom.txt").c_str())));
  ASSERT_EQ(s.Actions().size(), 2u);
  EXPECT_EQ(s.Actions()[0].kind, TScenarioAction::kResign);
  EXPECT_EQ(s.Actions()[0].line, 1);
  EXPECT_TRUE(log.Lines().empty());
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"bad.txt", "Scenario " + dir + "/bad.txt line 3: unknown action"},
      {"late.txt", "Scenario " + dir + "/late.txt line 2: launch-url must be the first action"},
      // A folder opens for reading, but is no script, not even an empty one.
      {"folder", "Scenario " + dir + "/folder is a folder, not a script file"},
      {"missing.txt", "Scenario " + dir + "/missing.txt cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    // Each case needs an empty log, as the whole log is compared below.
    log.Clear();
    EXPECT_FALSE(s.Load(str((dir + "/" + c.file).c_str()))) << c.file;
    EXPECT_TRUE(s.Actions().empty()) << c.file;
    // Equality instead of Contains: a refusal writes exactly one line, with no second message
    // after it.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.message}) << c.file;
  }
  jxTestRemoveTree(dir);
}

TEST(Scenario, ScreenshotPathsCountFromTheScriptsFolderOrTheLaunchFolder) {
  const std::string dir = jxTestMakeTempDir("jxscenario");
  ASSERT_FALSE(dir.empty());
  jxTestWriteFile(dir + "/sub/s.txt", "1 screenshot shot.png\n2 screenshot ../up.png\n3 screenshot /abs/a.png\n");
  TScenario s;
  ASSERT_TRUE(s.Load(str((dir + "/sub/s.txt").c_str())));
  ASSERT_EQ(s.Actions().size(), 3u);
  EXPECT_EQ(s.Actions()[0].text, str((dir + "/sub/shot.png").c_str()));
  // The folder and the path are joined as text; the .. stays in the result.
  EXPECT_EQ(s.Actions()[1].text, str((dir + "/sub/../up.png").c_str()));
  EXPECT_EQ(s.Actions()[2].text, str("/abs/a.png"));
  // A script given as text has no folder: its paths count from the folder
  // the program started in, whatever the working folder is now.
  const std::string back = jxTestCurrentDir();
  const str launch = jxLaunchDir();
  ASSERT_FALSE(launch.empty());
  // Moves the working folder away from the launch folder, so a path built from the wrong one would
  // show.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(s.LoadFromOptions("1 screenshot shot.png\n", str()));
  EXPECT_EQ(s.Actions()[0].text, launch + "/shot.png");
  // A relative script file counts from the launch folder too.
  TDbgCapture log;
  EXPECT_FALSE(s.Load("jxscenario-no-such-script.txt"));
  EXPECT_TRUE(log.Contains("Scenario " + std::string(launch.get_utf8()) + "/jxscenario-no-such-script.txt cannot"));
  // The working folder belongs to the whole process, so it is put back before the temporary tree
  // is removed; later tests would otherwise run in a deleted folder.
  ASSERT_EQ(chdir(back.c_str()), 0);
  jxTestRemoveTree(dir);
}
