// The desktop back end for real, on a virtual X display: it opens its
// window, draws, takes screenshots, hands scripted input to the game and
// closes when the script closes the window. Real time, briefly and bounded.
// And the activity indicator in the screenshots of both back ends.
#include <GLES/gl.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/render/gles/activityindicatorpainter.h"
#include "host/runloop.h"
#include "shell/handheldplatform.h"
#include "shell/pngimage.h"
#include "shell_fixture.h"

extern char** environ;

using namespace CV52;
using shelltest::ShellFixture;

namespace {

// A private Xvfb, stopped at the end. The server picks a free display number
// itself and writes it to a pipe once it serves: tests running side by side
// that each probed for a free number could otherwise end up sharing one
// server (the loser's check found the winner's socket), and a window of one
// test would then take the focus from the other's.
class TXvfb {
 public:
  bool Start(std::string* why) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
      *why = "/usr/bin/Xvfb is not installed";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      *why = "no pipe for Xvfb's display number";
      return false;
    }
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&mPid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      *why = "Xvfb could not be started";
      return false;
    }
    // Up to ten seconds for the server to say which display it serves.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[16];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
      Stop();
      *why = "Xvfb named no display";
      return false;
    }
    mDisplay = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  void Stop() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
  }
  ~TXvfb() { Stop(); }
  const std::string& Display() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
};

// Keeps every library now loaded mapped until the process ends. The window
// system unloads the GL driver when it closes, and what the driver's own
// globals still point to would then look leaked to the leak checker, with no
// library left to name in a suppression.
void KeepLoadedLibrariesMapped() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

class EndToEnd : public ShellFixture {
 protected:
  // Runs the shell on the desktop back end and ends the process with its
  // status, leaving what the game saw in files under `out`.
  [[noreturn]] void RunDesktop(const std::string& out, const std::string& script) {
    // A hung window system must not hang the tests.
    alarm(20);
    setenv("DISPLAY", getenv("JX_E2E_DISPLAY"), 1);
    jxCVInit();
    THostApp::TOptions options;
    options.backEnd = THostApp::kDesktop;
    options.scriptText = script.c_str();
    options.screenshotPath = (out + "/final.png").c_str();
    options.tracePath = (out + "/trace.txt").c_str();
    THostApp::SetOptions(options);
    std::string seen;
    mGame.onEvent = [&](const TEvent& e) {
      seen += std::to_string(e.type);
      if (e.touches)
        for (auto it = e.touches->GetIter(); it.HasNext();) seen += "/" + std::to_string(it.GetNext().phase);
      seen += " ";
    };
    mGame.onDraw = [] {
      static const bool kept = (KeepLoadedLibrariesMapped(), true);
      (void)kept;
      glClearColor(0, 1, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    };
    char arg0[] = "shell_tests";
    char* argv[] = {arg0, nullptr};
    const int status = VantrelExec(1, argv, &shelltest::GameInit, &shelltest::GameEvent, &shelltest::GameDraw,
                                   &shelltest::GameUpdate, &shelltest::GameShutdown, false);
    shelltest::WriteFile(out + "/events.txt", seen);
    shelltest::WriteFile(out + "/counts.txt", std::to_string(mGame.Of("update").size()) + " " +
                                                  std::to_string(mGame.Of("shutdown").size()));
    TearDown();
    std::exit(status);
  }
};

}  // namespace

TEST_F(EndToEnd, DesktopWindowDrawsTakesScreenshotsAndClosesOnAScriptedClose) {
  // The child process (a fresh run of this test) uses the parent's display
  // and writes beside the parent's files.
  TXvfb xvfb;
  if (!getenv("JX_E2E_DISPLAY")) {
    std::string why;
    if (!xvfb.Start(&why)) GTEST_SKIP() << "no virtual X display: " << why;
    setenv("JX_E2E_DISPLAY", xvfb.Display().c_str(), 1);
    setenv("JX_E2E_OUT", mRoot.c_str(), 1);
  }
  const std::string closed = std::string(getenv("JX_E2E_OUT")) + "/closed";
  const std::string terminated = std::string(getenv("JX_E2E_OUT")) + "/terminated";
  mkdir(closed.c_str(), 0700);
  mkdir(terminated.c_str(), 0700);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Under AddressSanitizer these children are checked for leaks too: the
  // session bus client's buffers are suppressed (tools/lsan.supp) and the GL
  // driver stays mapped (KeepLoadedLibrariesMapped).
  // Every child re-runs this body up to its own run, so nothing between the
  // runs may depend on an earlier one.
  // On the desktop the script's times count from the game's start, so
  // however long a loaded machine takes to launch, the game has started
  // when the first action comes.
  const std::string closing = "800 screenshot " + closed + "/shot.png\n"
                              "850 touch down 1 88 10\n870 touch up 1 88 10\n"
                              "900 resign\n930 activate\n950 memory-warning\n1000 close\n";
  EXPECT_EXIT(RunDesktop(closed, closing), testing::ExitedWithCode(0), "");
  // SIGTERM ends the application as the window's close does; the scripted
  // memory warning is a SIGUSR1.
  EXPECT_EXIT(RunDesktop(terminated, "800 memory-warning\n850 terminate\n"), testing::ExitedWithCode(0), "");

  // 20 started, 12 active, the finger down and up, the resignation's cancel
  // and 12(0), the reactivation, the memory warning.
  EXPECT_EQ(shelltest::ReadFile(closed + "/events.txt"), "20 12 14/0 14/2 14/3 12 12 15 ");
  EXPECT_EQ(shelltest::ReadFile(terminated + "/events.txt"), "20 12 15 ");
  // The desktop keeps the trace it is asked for, as the headless host does.
  const std::string trace = shelltest::ReadFile(terminated + "/trace.txt");
  EXPECT_NE(trace.find(" type=20 code=1 "), std::string::npos) << trace;
  EXPECT_NE(trace.find(" type=15 code=0 "), std::string::npos) << trace;
  for (const std::string& run : {closed, terminated}) {
    const std::string counts = shelltest::ReadFile(run + "/counts.txt");
    EXPECT_NE(counts.rfind("0 ", 0), 0u) << "frames were drawn: " << counts;
    EXPECT_EQ(counts.substr(counts.find(' ') + 1), "1") << run << ": the shutdown routine ran";
  }
  for (const std::string& shot : {closed + "/shot.png", closed + "/final.png", terminated + "/final.png"}) {
    TRgbaImage image;
    ASSERT_TRUE(jxReadPng(shot.c_str(), &image)) << shot;
    EXPECT_EQ(image.width, 1136) << shot;
    EXPECT_EQ(image.height, 640) << shot;
    const uint8_t* centre = image.rgba.data() + (320 * 1136 + 568) * 4;
    EXPECT_EQ(centre[0], 0) << shot;
    EXPECT_EQ(centre[1], 255) << shot;
    EXPECT_EQ(centre[2], 0) << shot;
  }
  unsetenv("JX_E2E_DISPLAY");
  unsetenv("JX_E2E_OUT");
}

namespace {

// The game lays a game of `width` x `height` over the whole device,
// landscape, and starts the shared activity indicator where it is made: in
// the middle of the screen.
void StartCentredIndicator(uint32_t width, uint32_t height) {
  THandheldDisplayMode mode;
  mode.width = width;
  mode.height = height;
  mode.windowed = true;
  mode.scaleMode = THandheldDisplayMode::kScaleFillDevice;
  mode.orientation = THandheldDisplayMode::kLandscape;
  THandheldPlatform::SetDisplay(mode);
  THandheldPlatform::StartActivityIndicator(THandheldPlatform::EActivityIndicatorStyle::kIndicatorWhiteLarge,
                                            TPoint(-1, -1));
}

// The red channel of each spoke's middle, for a spinner centred at (cx, cy)
// in a square of `side` pixels, over a frame with no red in it; and whether
// the hub and the pixels around the square kept the frame's colour.
std::vector<int> SpokeReds(const TRgbaImage& image, int cx, int cy, int side, bool* plainAround) {
  auto at = [&image](int x, int y) { return image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4; };
  const float radius = static_cast<float>(side) * 0.5f;
  const float r = radius * (TActivityIndicatorPainter::kInnerRadius + 1.0f) * 0.5f;
  std::vector<int> reds;
  for (int i = 0; i < TActivityIndicatorPainter::kSpokes; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / TActivityIndicatorPainter::kSpokes;
    reds.push_back(at(static_cast<int>(std::lround(cx + std::sin(a) * r)),
                      static_cast<int>(std::lround(cy - std::cos(a) * r)))[0]);
  }
  *plainAround = at(cx, cy)[0] == 0 && at(cx, cy - side / 2 - 3)[0] == 0 && at(cx + side / 2 + 3, cy)[0] == 0 &&
                 at(cx - side / 2 - 3, cy + side / 2 + 3)[0] == 0;
  return reds;
}

// Twelve spokes, one white and each of the others a step fainter, whichever
// leads at the moment of the screenshot.
bool IsSpinner(std::vector<int> reds) {
  std::sort(reds.begin(), reds.end());
  for (int behind = 0; behind < TActivityIndicatorPainter::kSpokes; ++behind)
    if (std::abs(reds[TActivityIndicatorPainter::kSpokes - 1 - behind] - TActivityIndicatorPainter::SpokeAlpha(behind)) > 2)
      return false;
  return true;
}

std::string Describe(const std::vector<int>& reds) {
  std::string out;
  for (int r : reds) out += std::to_string(r) + " ";
  return out;
}

}  // namespace

// Headless: the indicator spins over the game's frame in the screenshots,
// sized and placed from the device's scale and size, until it is stopped.
TEST_F(EndToEnd, HeadlessScreenshotsShowTheActivityIndicatorUntilItStops) {
  const struct {
    const char* name;
    const char* width;  // points; null for the default device (320 x 568 at 2x)
    const char* height;
    const char* scale;
    uint32_t gameWidth, gameHeight;
    int screenWidth, screenHeight, side;
  } kCases[] = {
      {"default", nullptr, nullptr, nullptr, 960, 640, 1136, 640, 72},
      {"480 at 1x", "320", "480", "1", 480, 320, 480, 320, 36},
  };
  for (const auto& c : kCases) {
    for (const char* name : {"JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE"}) unsetenv(name);
    if (c.width) setenv("JX_DEVICE_WIDTH", c.width, 1);
    if (c.height) setenv("JX_DEVICE_HEIGHT", c.height, 1);
    if (c.scale) setenv("JX_DEVICE_SCALE", c.scale, 1);
    mGame = shelltest::TGameLog();
    mGame.onInit = [&c] {
      StartCentredIndicator(c.gameWidth, c.gameHeight);
      TRunLoop::Main().PerformAfterMs(250, [] { THandheldPlatform::StopActivityIndicator(); });
    };
    mGame.onDraw = [] {
      glClearColor(0, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    };
    const std::string spinning = Temp("spinning.png"), stopped = Temp("stopped.png");
    const int status = RunShell("300 screenshot " + spinning + "\n600 screenshot " + stopped + "\n610 terminate\n");
    for (const char* name : {"JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE"}) unsetenv(name);
    ASSERT_EQ(status, 0) << c.name;
    TRgbaImage image;
    ASSERT_TRUE(jxReadPng(spinning.c_str(), &image)) << c.name;
    ASSERT_EQ(image.width, c.screenWidth) << c.name;
    ASSERT_EQ(image.height, c.screenHeight) << c.name;
    bool plain = false;
    const std::vector<int> reds = SpokeReds(image, c.screenWidth / 2, c.screenHeight / 2, c.side, &plain);
    EXPECT_TRUE(IsSpinner(reds)) << c.name << ": " << Describe(reds);
    EXPECT_TRUE(plain) << c.name;
    ASSERT_TRUE(jxReadPng(stopped.c_str(), &image)) << c.name;
    EXPECT_EQ(SpokeReds(image, c.screenWidth / 2, c.screenHeight / 2, c.side, &plain),
              std::vector<int>(TActivityIndicatorPainter::kSpokes, 0))
        << c.name << ": a stopped indicator is not drawn";
  }
}

// The desktop window shows it too.
TEST_F(EndToEnd, DesktopWindowShowsTheActivityIndicator) {
  TXvfb xvfb;
  if (!getenv("JX_E2E_DISPLAY")) {
    std::string why;
    if (!xvfb.Start(&why)) GTEST_SKIP() << "no virtual X display: " << why;
    setenv("JX_E2E_DISPLAY", xvfb.Display().c_str(), 1);
    setenv("JX_E2E_OUT", mRoot.c_str(), 1);
  }
  const std::string out = std::string(getenv("JX_E2E_OUT")) + "/indicator";
  mkdir(out.c_str(), 0700);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // As above: the window system's libraries keep allocations to the end.
  const char* asan = getenv("ASAN_OPTIONS");
  const std::string savedAsan = asan ? asan : "";
  setenv("ASAN_OPTIONS", (savedAsan.empty() ? std::string("detect_leaks=0") : savedAsan + ":detect_leaks=0").c_str(), 1);
  mGame.onInit = [] { StartCentredIndicator(960, 640); };
  // The screenshot waits for the next frame: the end comes well after it, so
  // a loaded machine's slow frames still come first.
  EXPECT_EXIT(RunDesktop(out, "800 screenshot " + out + "/shot.png\n2500 terminate\n"), testing::ExitedWithCode(0), "");
  if (asan) setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  TRgbaImage image;
  ASSERT_TRUE(jxReadPng((out + "/shot.png").c_str(), &image));
  ASSERT_EQ(image.width, 1136);
  ASSERT_EQ(image.height, 640);
  bool plain = false;
  const std::vector<int> reds = SpokeReds(image, 568, 320, 72, &plain);
  EXPECT_TRUE(IsSpinner(reds)) << Describe(reds);
  EXPECT_TRUE(plain);
  unsetenv("JX_E2E_DISPLAY");
  unsetenv("JX_E2E_OUT");
}
