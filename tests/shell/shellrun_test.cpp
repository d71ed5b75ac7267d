// The program as a person runs it: the real shellrun binary started in a
// scratch folder with a content folder of its own, its exit status and what
// it writes. Whatever the person got wrong ends the program with one line
// that names it; relative paths count from where it was started.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"

#ifndef JX_SHELLRUN
#error "JX_SHELLRUN names the shellrun binary (tests/CMakeLists.txt)"
#endif

extern char** environ;

namespace {

struct TRun {
  int status = -1;  // exit status; -1 when the program did not end by itself
  std::string out;
  std::string err;

  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < err.size()) {
      const size_t end = err.find('\n', start);
      lines.push_back(err.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
  size_t Count(const std::string& fragment) const {
    size_t n = 0;
    for (size_t at = err.find(fragment); at != std::string::npos; at = err.find(fragment, at + 1)) ++n;
    return n;
  }
  bool Has(const std::string& fragment) const { return Count(fragment) > 0; }
};

class ShellRun : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = jxTestMakeTempDir("jxshellrun");
    ASSERT_FALSE(mRoot.empty());
    jxTestWriteFile(mRoot + "/content/Info.plist",
                    "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdentifier</key><string>org.test.shellrun"
                    "</string><key>CFBundleDisplayName</key><string>Shellrun Test</string>"
                    "<key>CFBundleVersion</key><string>3.1</string></dict></plist>");
    jxTestWriteFile(mRoot + "/content/assets/settings.xml", "<settings><first>1</first></settings>");
    mkdir((mRoot + "/work").c_str(), 0700);
  }
  void TearDown() override { jxTestRemoveTree(mRoot); }

  // Runs shellrun in `folder` (the scratch "work" folder by default) with
  // the environment of this process changed by `env` (an empty value
  // removes a variable), for at most a minute.
  TRun Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
           std::string folder = "") {
    if (folder.empty()) folder = mRoot + "/work";
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    vars["JX_CONTENT_DIR"] = mRoot + "/content";
    vars["JX_USER_ROOT"] = mRoot + "/home";
    vars["JX_HOST"] = "";
    vars["LANGUAGE"] = "en";
    for (const char* name : {"JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE", "JX_DEVICE_MODEL"}) vars[name] = "";
    for (const auto& [name, value] : env) vars[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : vars)
      if (!value.empty()) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{JX_SHELLRUN};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string out = mRoot + "/stdout.txt";
    const std::string err = mRoot + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    TRun run;
    const int spawned = posix_spawn(&pid, JX_SHELLRUN, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "shellrun could not be started";
      return run;
    }
    // A hung run must not hang the tests; a loaded machine under the
    // sanitizers gets a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "shellrun did not end within a minute";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = jxTestReadFile(out);
    run.err = jxTestReadFile(err);
    return run;
  }

  std::string mRoot;
};

}  // namespace

TEST_F(ShellRun, HelpNamesEveryOptionThePathRuleAndTheExitStatuses) {
  const TRun run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* part : {"--headless", "--desktop", "--script FILE", "--screenshot FILE", "--trace FILE", "--help",
                           "JX_HOST", "relative FILE counts", "scenario's folder", "Exit status: 0", "1 something failed",
                           "2 the command line", "255"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  EXPECT_EQ(run.err, "");
}

TEST_F(ShellRun, AWrongCommandLineEndsWithStatus2AndOneLineNamingIt) {
  const struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"--headless", "extra"}, "unknown argument \"extra\""},
      {{"--headless", "--desktop"}, "--headless and --desktop cannot both be given"},
      {{"--desktop", "--headless"}, "--headless and --desktop cannot both be given"},
      {{"--script"}, "--script needs a file name"},
      {{"--trace", ""}, "--trace needs a file name"},
      {{"--screenshot", "a.png", "--screenshot", "b.png"}, "--screenshot is given twice"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.line;
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_TRUE(run.Has(c.line)) << run.err;
    EXPECT_TRUE(run.Has("--help lists the options")) << run.err;
  }
  EXPECT_TRUE(jxTestListFolder(mRoot + "/work").empty()) << "nothing written";
}

TEST_F(ShellRun, AFailureEndsWithStatus1AndOneLineNamingWhatAndWhere) {
  const std::string work = mRoot + "/work";
  mkdir((work + "/folder").c_str(), 0700);
  jxTestWriteFile(work + "/bad.txt", "100 resign\n\n120 jump\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string line;  // the line that names the failure
  } cases[] = {
      {"no content", {"--headless"}, {{"JX_CONTENT_DIR", "/nonexistent"}},
       "content folder \"/nonexistent\" (JX_CONTENT_DIR) is missing or not a folder"},
      {"no screenshot folder", {"--headless", "--screenshot", "no/x.png"}, {},
       "Screenshot " + work + "/no/x.png cannot be written: the folder " + work + "/no does not exist"},
      {"no trace folder", {"--headless", "--trace", "/nonexistent/t.txt"}, {},
       "The trace file /nonexistent/t.txt cannot be written: No such file or directory"},
      {"no surface", {"--headless"}, {{"JX_DEVICE_SCALE", "0.0001"}}, "is 0 x 0 pixels: nothing can be drawn on it"},
      {"surface beyond the GL", {"--headless"}, {{"JX_DEVICE_WIDTH", "8192"}, {"JX_DEVICE_SCALE", "4"}},
       "a surface of 32768 x 2272 pixels is outside what this GL can draw"},
      {"script is a folder", {"--headless", "--script", "folder"}, {},
       "Scenario " + work + "/folder is a folder, not a script file"},
      {"missing script", {"--headless", "--script", "none.txt"}, {},
       "Scenario " + work + "/none.txt cannot be read: No such file or directory"},
      {"bad script line", {"--headless", "--script", "bad.txt"}, {},
       "Scenario " + work + "/bad.txt line 3: unknown action"},
      {"unknown JX_HOST", {}, {{"JX_HOST", "window"}}, "JX_HOST=\"window\" is neither \"desktop\" nor \"headless\""},
      {"desktop without a display", {"--desktop"},
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}, {"SDL_VIDEODRIVER", ""},
        // The window system's libraries keep allocations to the end.
        {"ASAN_OPTIONS", "detect_leaks=0"}},
       "Desktop: no display found"},
      {"JX_HOST desktop without a display", {},
       {{"JX_HOST", "desktop"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""},
        {"SDL_VIDEODRIVER", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}},
       "Desktop: no display found"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.args, c.env);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    EXPECT_EQ(run.Count(c.line), 1u) << c.name << "\n" << run.err;
    // The failure is the last word, not followed by a run that goes on.
    EXPECT_FALSE(run.Has("shellrun: init")) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
  // A screenshot that fails only when it is written still fails the run:
  // its folder is there, but a folder stands where the file should go.
  mkdir((work + "/shot.png").c_str(), 0700);
  jxTestWriteFile(work + "/late.txt", "500 screenshot shot.png\n600 close\n");
  const TRun late = Run({"--headless", "--script", "late.txt"});
  EXPECT_EQ(late.status, 1) << late.err;
  EXPECT_EQ(late.Count("PNG " + work + "/shot.png cannot be written"), 1u) << late.err;
  EXPECT_TRUE(late.Has("shellrun: shut down")) << "the run itself went on to its end";
}

TEST_F(ShellRun, RelativePathsCountFromTheStartFolderAndTheScriptsFolder) {
  const std::string work = mRoot + "/work";
  // A byte-order mark, a tap that brings up the keyboard, typed text and a
  // screenshot with a path relative to the script.
  jxTestWriteFile(work + "/scripts/s.txt",
                  "\xEF\xBB\xBF# typed\n300 touch down 1 20 20\n310 touch up 1 20 20\n400 text Hi!\n"
                  "500 screenshot shot.png\n600 close\n");
  const auto contentBefore = jxTestListFolder(mRoot + "/content");
  const TRun run = Run({"--headless", "--script", "scripts/s.txt", "--screenshot", "here.png", "--trace", "t.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(jxTestListFolder(work + "/scripts").count("shot.png")) << "beside the script";
  const auto written = jxTestListFolder(work);
  EXPECT_TRUE(written.count("here.png")) << "in the start folder";
  EXPECT_TRUE(written.count("t.txt")) << "in the start folder";
  EXPECT_EQ(jxTestListFolder(mRoot + "/content"), contentBefore) << "nothing lands in the content folder";
  // One keystroke per character: down, character and up for each of "Hi!".
  EXPECT_EQ(run.Count("kKeyDownEvent code "), 3u) << run.err;
  for (const char* key : {"(H)", "(i)", "(!)"}) EXPECT_EQ(run.Count(key), 3u) << key << "\n" << run.err;
  const std::string trace = jxTestReadFile(work + "/t.txt");
  EXPECT_NE(trace.find("type=9 code=33"), std::string::npos) << trace;
}

TEST_F(ShellRun, OutputIsReadableAndSaidOnce) {
  // An unusable device setting is read at several steps of the start, but
  // said once; events carry their names; the trace goes only where asked,
  // so a headless run does not print every event twice.
  const TRun run = Run({"--headless"}, {{"JX_DEVICE_WIDTH", "abc"}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Count("JX_DEVICE_WIDTH \"abc\" is not a width in points"), 1u) << run.err;
  EXPECT_EQ(run.Count("shellrun: event 20 kAppStartedEvent code 1"), 1u) << run.err;
  EXPECT_EQ(run.Count("shellrun: event 12 kActivateEvent code 1"), 1u) << run.err;
  EXPECT_EQ(run.out, "");
  // The audio libraries' probing stays quiet; without sound the engine
  // says so once.
  EXPECT_FALSE(run.Has("ALSA lib")) << run.err;
  EXPECT_FALSE(run.Has("AL lib:")) << run.err;
  EXPECT_LE(run.Count("sounds stay silent"), 1u) << run.err;
  // A missing settings file is said once, with the file's real path.
  std::remove((mRoot + "/content/assets/settings.xml").c_str());
  const TRun defaults = Run({"--headless"});
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_EQ(defaults.Count("Settings: " + mRoot + "/content/assets/settings.xml is missing; running on the defaults"),
            1u)
      << defaults.err;
}
