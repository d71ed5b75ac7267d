// The shell's tests: an application of the test's own (support/app_sandbox.h),
// game routines that record what the engine asks of them (with the time of
// the manual clock), and a run of the whole shell on the headless back end.
#pragma once

#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/net/notifications.h"
#include "support/app_sandbox.h"
#include "support/scratch.h"
#include "core/event.h"
#include "core/gameroutines.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "host/bundle.h"
#include "host/hostapp.h"
#include "host/servicerecorders.h"
#include "host/timesource.h"
#include "host/userdefaults.h"
#include "shell/vantrelexec.h"

namespace shelltest {

inline void WriteFile(const std::string& path, const std::string& bytes) { jxTestWriteFile(path, bytes); }

inline std::string ReadFile(const std::string& path) { return jxTestReadFile(path); }

inline std::string InfoPlist(const std::string& orientation, const std::string& launchImage) {
  std::string s =
      "<?xml version=\"1.0\"?><plist><dict>"
      "<key>CFBundleIdentifier</key><string>org.test.shell</string>"
      "<key>CFBundleDisplayName</key><string>Shell Test</string>"
      "<key>CFBundleVersion</key><string>1.0</string>";
  if (!orientation.empty()) s += "<key>UIInterfaceOrientation</key><string>" + orientation + "</string>";
  if (!launchImage.empty()) s += "<key>UILaunchImageFile</key><string>" + launchImage + "</string>";
  return s + "</dict></plist>";
}

// What the game's five routines saw.
struct TGameLog {
  struct TCall {
    std::string what;  // "init", "event", "update", "draw", "shutdown"
    int64_t ns = 0;    // manual clock
    CV52::TEvent event;
    float seconds = 0;
  };
  std::vector<TCall> calls;
  bool initAnswer = true;
  std::function<void()> onInit;
  std::function<void(const CV52::TEvent&)> onEvent;
  std::function<void(float)> onUpdate;
  std::function<void()> onDraw;
  std::function<void()> onShutdown;
  int contextDepthAtInit = -1;

  std::vector<TCall> Of(const std::string& what) const {
    std::vector<TCall> out;
    for (const TCall& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }
  std::vector<CV52::TEvent> Events() const {
    std::vector<CV52::TEvent> out;
    for (const TCall& c : calls)
      if (c.what == "event") out.push_back(c.event);
    return out;
  }
};

inline TGameLog*& Log() {
  static TGameLog* sLog = nullptr;
  return sLog;
}

inline int64_t Now() { return CV52::jxTimeSource().NowNs(); }

inline void Record(const char* what) {
  if (Log()) Log()->calls.push_back(TGameLog::TCall{what, Now(), CV52::TEvent(), 0});
}

inline bool GameInit(const char*) {
  Record("init");
  if (Log() && Log()->onInit) Log()->onInit();
  return !Log() || Log()->initAnswer;
}
inline bool GameEvent(const CV52::TEvent& e) {
  if (Log()) Log()->calls.push_back(TGameLog::TCall{"event", Now(), e, 0});
  if (Log() && Log()->onEvent) Log()->onEvent(e);
  return false;
}
inline void GameDraw() {
  Record("draw");
  if (Log() && Log()->onDraw) Log()->onDraw();
}
inline void GameUpdate(float seconds) {
  if (Log()) Log()->calls.push_back(TGameLog::TCall{"update", Now(), CV52::TEvent(), seconds});
  if (Log() && Log()->onUpdate) Log()->onUpdate(seconds);
}
inline void GameShutdown() {
  Record("shutdown");
  if (Log() && Log()->onShutdown) Log()->onShutdown();
}

inline void RemoveTree(const std::string& root) { jxTestRemoveTree(root); }

// The folder of the test that runs; a process that ends inside a test (the
// child of a death test) removes it on its way out.
inline std::string& LiveRoot() {
  static std::string sRoot;
  return sRoot;
}

class ShellFixture : public testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxshell", InfoPlist("UIInterfaceOrientationLandscapeRight", ""), Settings(""));
    ASSERT_TRUE(mSandbox->Ok());
    mRoot = mSandbox->Root();
    // The root's string is made before the handler is registered, so it is
    // still there when the handler runs.
    static const bool sCleanupRegistered = [] {
      LiveRoot().clear();
      return std::atexit([] { RemoveTree(LiveRoot()); }) == 0;
    }();
    (void)sCleanupRegistered;
    LiveRoot() = mRoot;
    mSocial = std::make_shared<CVFacebookAPI::TFacebookRecorder::TRecord>();
    CVFacebookAPI::TFacebookIOS::SetFacebook(std::make_unique<CVFacebookAPI::TFacebookRecorder>(mSocial));
    Log() = &mGame;
  }

  void TearDown() override {
    Log() = nullptr;
    mSandbox.reset();
    LiveRoot().clear();
  }

  std::string Content(const std::string& name) const { return mRoot + "/content/" + name; }
  std::string Temp(const std::string& name) const { return mRoot + "/" + name; }

  // settings.xml with the given elements.
  static std::string Settings(const std::string& elements) {
    return "<settings><encryptionkey>QUJDREVGR0hJSktM</encryptionkey>" + elements + "</settings>";
  }
  void WriteSettings(const std::string& elements) { WriteFile(Content("assets/settings.xml"), Settings(elements)); }

  // Runs the shell headless over `script` on a manual clock that starts at 0
  // at launch; answers the exit status. The trace lines are kept in mTrace.
  int RunShell(const std::string& script, const std::string& screenshot = "",
               std::vector<std::string> args = {"shell_tests"}) {
    // Each run starts an hour after the last one, so the platform's
    // millisecond clock (which lives as long as the process) and the host's
    // input clock keep moving together from run to run.
    static int64_t sEpochMs = 0;
    sEpochMs += 3600 * 1000;
    CV52::TManualTimeScope clock(sEpochMs);
    mLaunchNs = sEpochMs * 1000000;
    CV52::jxCVInit();
    CV52::THostApp::TOptions options;
    options.backEnd = CV52::THostApp::kHeadless;
    options.scriptText = script.c_str();
    options.screenshotPath = screenshot.c_str();
    options.clock = mHostClock ? nullptr : &clock.Source();
    options.refreshHz = mRefreshHz;
    options.traceSink = [this](const CV52::str& line) { mTrace.push_back(line.get_utf8()); };
    options.tracePath = mTracePath.c_str();
    CV52::THostApp::SetOptions(options);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = CV52::VantrelExec(static_cast<int>(args.size()), argv.data(), &GameInit, &GameEvent, &GameDraw,
                                         &GameUpdate, &GameShutdown, false);
    CV52::THostApp::SetOptions(CV52::THostApp::TOptions());
    return status;
  }

  // The headless display's refresh rate (the device's unless a test sets
  // it). A test that steps the frame timer's own 1 ms cadence sets 0: no
  // display to wait for, a frame every re-arm.
  int mRefreshHz = CV52::TRefreshPacer::kDeviceRefreshHz;
  // The host drives a clock of its own, as the program's headless run does
  // (it goes on from the test's, its dates from the run's start date),
  // instead of the test's.
  bool mHostClock = false;

  // Milliseconds since the launch of the last run, to the microsecond.
  double Ms(int64_t ns) const { return static_cast<double>((ns - mLaunchNs + 500) / 1000) / 1e3; }
  int64_t mLaunchNs = 0;

  TGameLog mGame;
  // What the social-network client was asked.
  std::shared_ptr<CVFacebookAPI::TFacebookRecorder::TRecord> mSocial;
  std::vector<std::string> mTrace;
  std::string mTracePath;  // also written to this file when set
  std::optional<TAppSandbox> mSandbox;
  std::string mRoot;
};

}  // namespace shelltest
