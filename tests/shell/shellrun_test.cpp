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

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/pngimage.h"
#include "support/scratch.h"
#include "support/source_tree.h"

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
    std::vector<std::string> argStrings = mLauncher;
    argStrings.push_back(JX_SHELLRUN);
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
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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
  // A program that starts shellrun (its arguments first), or none.
  std::vector<std::string> mLauncher;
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

namespace {

// A pixel of a screenshot as 0xRRGGBB.
uint32_t Rgb(const CV52::TRgbaImage& image, int x, int y) {
  const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Pixels of `colour` within the rectangle, give or take the edges'
// blending.
int CountNear(const CV52::TRgbaImage& image, uint32_t colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint32_t p = Rgb(image, x, y);
      bool near = true;
      for (int shift : {0, 8, 16})
        near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) <= 8;
      n += near ? 1 : 0;
    }
  return n;
}

// The sample content's first screen on the default device (1136 x 640):
// the title's ink, the button's up, down and the dialog's panel, in the
// colours the image script draws them.
constexpr uint32_t kTitleInk = 0x78243C;
constexpr uint32_t kButtonUpLight = 0xD66E88;
constexpr uint32_t kButtonDownLight = 0x8C344E;
constexpr uint32_t kPanelLight = 0xFFFDFA;
// The button (240 x 72, centred, 330 from the top): a point of its upper
// half away from its label; the panel (440 x 240, centred): a point of its
// upper half away from its text.
constexpr int kButtonX = 460, kButtonY = 340;
constexpr int kPanelX = 370, kPanelY = 215;

// A tap on the button opens the dialog; a tap in the top-left corner brings
// up the keyboard, whose return key is Enter.
const char kScenario[] =
    "300 screenshot first.png\n"
    "400 touch down 1 568 366\n"
    "420 screenshot pressed.png\n"
    "450 touch up 1 568 366\n"
    "600 screenshot dialog.png\n"
    "700 touch down 1 20 20\n"
    "710 touch up 1 20 20\n"
    "800 key return\n"
    "900 screenshot closed.png\n"
    "1000 close\n";

}  // namespace

TEST_F(ShellRun, TheSampleContentsFirstScreenOpensAndClosesItsDialogTheSameWayEveryRun) {
  std::string shots[2];
  for (int run = 0; run < 2; ++run) {
    const std::string folder = mRoot + "/run" + std::to_string(run);
    mkdir(folder.c_str(), 0700);
    jxTestWriteFile(folder + "/s.txt", kScenario);
    const TRun r =
        Run({"--headless", "--script", "s.txt"}, {{"JX_CONTENT_DIR", jxTestSampleContentDir().string()}}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Count("shellrun: lua: DoModal returned \"ok\""), 1u) << r.err;
    EXPECT_FALSE(r.Has("could not be run")) << r.err;
    EXPECT_FALSE(r.Has("Screen flow")) << r.err;
    EXPECT_FALSE(r.Has("Lua error")) << r.err;
    for (const char* name : {"first.png", "pressed.png", "dialog.png", "closed.png"})
      shots[run] += jxTestReadFile(folder + "/" + name) + "|";
  }
  EXPECT_TRUE(shots[0] == shots[1]) << "two runs of one scenario give the same bytes";

  const std::string folder = mRoot + "/run0";
  CV52::TRgbaImage first, pressed, dialog, closed;
  ASSERT_TRUE(CV52::jxReadPng((folder + "/first.png").c_str(), &first));
  ASSERT_TRUE(CV52::jxReadPng((folder + "/pressed.png").c_str(), &pressed));
  ASSERT_TRUE(CV52::jxReadPng((folder + "/dialog.png").c_str(), &dialog));
  ASSERT_TRUE(CV52::jxReadPng((folder + "/closed.png").c_str(), &closed));
  ASSERT_EQ(first.width, 1136);
  ASSERT_EQ(first.height, 640);
  // The title's ink lies in its window, centred above the button.
  EXPECT_GT(CountNear(first, kTitleInk, 118, 110, 1018, 210), 2000);
  EXPECT_EQ(CountNear(first, kTitleInk, 0, 0, 1136, 100), 0);
  // The button shows its up image, its down image under the finger, and its
  // up image again once the dialog is gone.
  EXPECT_EQ(Rgb(first, kButtonX, kButtonY), kButtonUpLight);
  EXPECT_EQ(Rgb(pressed, kButtonX, kButtonY), kButtonDownLight);
  EXPECT_EQ(Rgb(closed, kButtonX, kButtonY), kButtonUpLight);
  // The dialog's panel shows after the tap and is gone after Enter.
  EXPECT_NE(Rgb(first, kPanelX, kPanelY), kPanelLight);
  EXPECT_EQ(Rgb(dialog, kPanelX, kPanelY), kPanelLight);
  EXPECT_EQ(closed.rgba, first.rgba) << "the screen as it was before the dialog";
}

// The sample content brings its own "fonts/default.mvec": its start lays out
// and draws its texts without a word about fonts (no fallback to the
// built-in font, no missing font file).
TEST_F(ShellRun, TheSampleContentStartsWithoutAFontWarning) {
  jxTestWriteFile(mRoot + "/work/s.txt", "300 screenshot first.png\n400 close\n");
  const TRun r = Run({"--headless", "--script", "s.txt"}, {{"JX_CONTENT_DIR", jxTestSampleContentDir().string()}});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.Has("shellrun: frame 1,")) << "the first frame was drawn: " << r.err;
  for (const std::string& line : r.ErrLines()) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("font"), std::string::npos) << line;
  }
}

TEST_F(ShellRun, TheDesktopShowsTheSameFirstFrameUnderXvfbRun) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0 || access("/usr/bin/Xvfb", X_OK) != 0)
    GTEST_SKIP() << "xvfb-run is not installed";
  const std::string folder = mRoot + "/work";
  jxTestWriteFile(folder + "/headless.txt", "800 screenshot headless.png\n900 close\n");
  jxTestWriteFile(folder + "/desktop.txt", "800 screenshot desktop.png\n1200 close\n");
  const std::map<std::string, std::string> content{{"JX_CONTENT_DIR", jxTestSampleContentDir().string()}};
  const TRun headless = Run({"--headless", "--script", "headless.txt"}, content);
  ASSERT_EQ(headless.status, 0) << headless.err;
  // A server of its own (-a takes a free display number); the window
  // system's libraries keep allocations to the end.
  mLauncher = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1280x800x24"};
  std::map<std::string, std::string> desktopEnv = content;
  desktopEnv["DISPLAY"] = "";
  desktopEnv["WAYLAND_DISPLAY"] = "";
  desktopEnv["ASAN_OPTIONS"] = "detect_leaks=0";
  const TRun desktop = Run({"--desktop", "--script", "desktop.txt"}, desktopEnv);
  mLauncher.clear();
  ASSERT_EQ(desktop.status, 0) << desktop.err << desktop.out;
  CV52::TRgbaImage a, b;
  ASSERT_TRUE(CV52::jxReadPng((folder + "/headless.png").c_str(), &a));
  ASSERT_TRUE(CV52::jxReadPng((folder + "/desktop.png").c_str(), &b));
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_EQ(Rgb(b, kButtonX, kButtonY), kButtonUpLight);
  EXPECT_GT(CountNear(b, kTitleInk, 118, 110, 1018, 210), 2000);
  EXPECT_TRUE(a.rgba == b.rgba) << "the desktop's first frame is the headless one";
}

