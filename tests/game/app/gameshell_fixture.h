// The game as its executable runs it, in the test's process: the whole
// application shell on the headless back end (host/hostapp.h) over a copy of
// the project's sample content (content/) with a fresh user folder, the
// manual clock, a scenario of timed actions and the recording stand-ins of
// the outside services; the level's window type entered before the engine
// starts, CorvaneInit before the shell, and the engine adapter's routines
// (shell/gameadapter.h) handed to VantrelExec, as main does.
//
// A test changes the copied content first (WriteContent, SetSetting,
// SetVersion), then RunGame(script); it looks at the running game from the
// hooks: mOnEnter right after CorvaneEnter, mOnFrame after each
// CorvaneUpdate (with the frame's number), mOnExit after CorvaneExit. A
// second RunGame is a second launch on the same folders (the services
// context and the service recorders start afresh, as in a new process).
// Blocks() reads the status blocks from the metrics file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "addons/addons_fixture.h"
#include "app/gameshell.h"
#include "app/gameshellstate.h"
#include "core/assembly.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/event.h"
#include "core/file/file.h"
#include "core/lua/script.h"
#include "core/platform.h"
#include "core/services.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "frontend/chooseplayer.h"
#include "frontend/choosewedding.h"
#include "frontend/comicwindow.h"
#include "frontend/credits.h"
#include "frontend/entername.h"
#include "frontend/hiscore.h"
#include "frontend/invitationphoto.h"
#include "frontend/invitationwindow.h"
#include "frontend/mainmenu.h"
#include "frontend/metamap.h"
#include "frontend/musicmanager.h"
#include "frontend/musicmenu.h"
#include "frontend/options.h"
#include "frontend/outrowindow.h"
#include "frontend/pausemenu.h"
#include "frontend/screenfade.h"
#include "frontend/slidingbriselwindow.h"
#include "frontend/upgradedialog.h"
#include "gameplay/gamelevel.h"
#include "gameplay/selectiondialog.h"
#include "host/bundle.h"
#include "host/hostapp.h"
#include "host/offerwall.h"
#include "host/runloop.h"
#include "host/servicerecorders.h"
#include "host/timesource.h"
#include "host/userdefaults.h"
#include "shell/gameadapter.h"
#include "shell/vantrelexec.h"
#include "support/app_sandbox.h"
#include "support/scratch.h"
#include "support/source_tree.h"
#include "support/window_system_fixture.h"

namespace gameshelltest {

using namespace CV52;
using addonstest::SBlock;

inline std::filesystem::path SampleContentDir() { return jxTestSampleContentDir(); }

class GameShellTest;
// The fixture of the run in progress, for the routines (plain functions).
inline GameShellTest*& RunningFixture() {
  static GameShellTest* sFixture = nullptr;
  return sFixture;
}

class GameShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxgameshell", TAppSandbox::InfoPlist("org.test.gameshell", "Game Shell", "1.0"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    std::filesystem::copy(SampleContentDir(), mSandbox->Content(""),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    SetVersion("1.2d.D");
    RunningFixture() = this;
  }

  void TearDown() override {
    RunningFixture() = nullptr;
    mSandbox.reset();
  }

  std::string Content(const std::string& name) const { return mSandbox->Content("assets/" + name); }
  std::string ReadContent(const std::string& name) const { return jxTestReadFile(Content(name)); }
  void WriteContent(const std::string& name, const std::string& text) { jxTestWriteFile(Content(name), text); }
  // Sets (or adds) one element of the copied "settings.xml".
  void SetSetting(const std::string& key, const std::string& value) {
    std::string text = ReadContent("settings.xml");
    const std::string open = "<" + key + ">", close = "</" + key + ">";
    const size_t at = text.find(open);
    if (at != std::string::npos) {
      const size_t end = text.find(close, at);
      text.replace(at, end + close.size() - at, open + value + close);
    } else {
      text.insert(text.rfind("</settings>"), "  " + open + value + close + "\n");
    }
    WriteContent("settings.xml", text);
  }
  // The bundle's version, the game's "version".
  void SetVersion(const std::string& version) {
    const std::string key = "<key>CFBundleVersion</key>";
    std::string plist = jxTestReadFile(mSandbox->Content("Info.plist"));
    const size_t at = plist.find("<string>", plist.find(key));
    const size_t end = plist.find("</string>", at);
    plist.replace(at, end - at, "<string>" + version);
    jxTestWriteFile(mSandbox->Content("Info.plist"), plist);
  }

  // Runs the game headless over `script` (times in ms from the launch);
  // answers the exit status. A later call is the next launch.
  int RunGame(const std::string& script) {
    if (mRuns++ > 0) {
      TEngineServices::Reset();
      TUserDefaults::ResetStandard();
      THostInstallTracker::Reset();
      THostAdNetwork::Reset();
      THostOfferWall::Reset();
      THostAnalytics::Reset();
    }
    // A new process knows no folders until the start-up finds them; the
    // last run's must not answer for this one.
    TFile::SetUserDataDirs(str(), str(), str(), str());
    mFrame = 0;
    mEntered = mExited = false;
    // Each run starts an hour after the last one, so the platform's
    // millisecond clock and the host's input clock keep moving together.
    static int64_t sEpochMs = 0;
    sEpochMs += 3600 * 1000;
    TManualTimeScope clock(sEpochMs);
    setenv("JX_DEVICE_SCALE", std::to_string(mScale).c_str(), 1);
    if (!mModel.empty()) setenv("JX_DEVICE_MODEL", mModel.c_str(), 1);
    // The bundle reads the copied Info.plist.
    if (!TBundle::SetMainContentDir(mSandbox->Content("").c_str())) return -1;
    THostApp::TOptions options;
    options.backEnd = THostApp::kHeadless;
    options.scriptText = script.c_str();
    options.clock = &clock.Source();
    options.traceSink = [this](const str& line) { mTrace.push_back(line.get_utf8()); };
    THostApp::SetOptions(options);
    TGameLevel::RegisterWindowType();
    TMainMenu::RegisterWindowType();
    TMetaMap::RegisterWindowType();
    TSelectionDialog::RegisterWindowType();
    TChooseWedding::RegisterWindowType();
    TInvitationWindow::RegisterWindowType();
    TInvitationPhoto::RegisterWindowType();
    TSlidingBriselWindow::RegisterWindowType();
    TOutroWindow::RegisterWindowType();
    TUpgradeDialog::RegisterWindowType();
    TComicWindow::RegisterWindowType();
    TOptions::RegisterWindowType();
    TChoosePlayer::RegisterWindowType();
    TEnterName::RegisterWindowType();
    TPauseMenu::RegisterWindowType();
    TMusicMenu::RegisterWindowType();
    TScreenFade::RegisterWindowType();
    TCredits::RegisterWindowType();
    THiscore::RegisterWindowType();
    jxCVInit();
    SGameShellState::Get().mInGame = &TGameLevel::IsInGame;
    TMusicManager::LinkToShell();
    jxPreInit();
    char program[] = "game_tests";
    char* argv[] = {program, nullptr};
    const int status = VantrelExec(1, argv, &Init, &RoutineEvent, &jxDraw, &Update, &ShutDown, false);
    THostApp::SetOptions(THostApp::TOptions());
    // Every scenario of these tests runs past the start.
    EXPECT_TRUE(mEntered) << "the game did not start before the scenario ended";
    return status;
  }

  // Hands the running game an event of the platform.
  static int Event(int type, int code = 0) {
    TEvent event(type, code);
    return CorvaneHandleEvent(TPlatform::GetInstance(), &event);
  }
  static std::string Eval(const std::string& expression) {
    TWindowManager* windows = TWindowManager::GetInstance();
    return windows ? jxtest::jxLuaEval(windows->GetScript(), expression) : "<no window manager>";
  }
  static std::string TopModalName() {
    TWindowManager* windows = TWindowManager::GetInstance();
    TModalWindow* top = windows ? windows->GetTopModalWindow() : nullptr;
    return top ? top->GetName().get_utf8() : "";
  }

  // The status blocks of the metrics file, in order.
  std::vector<SBlock> Blocks() const {
    std::vector<SBlock> blocks;
    const std::optional<std::string> text = jxTestReadFileIfAny(mUserDir + "/metrics.txt");
    if (!text) return blocks;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
      if (fields.size() < 4) continue;
      blocks.push_back({fields[0], std::vector<std::string>(fields.begin() + 4, fields.end())});
    }
    return blocks;
  }
  std::vector<SBlock> BlocksNamed(const std::string& name) const {
    std::vector<SBlock> found;
    for (const SBlock& b : Blocks())
      if (b.name == name) found.push_back(b);
    return found;
  }
  // The blocks recorded since `count` of them were there.
  std::vector<SBlock> BlocksAfter(size_t count) const {
    std::vector<SBlock> all = Blocks();
    return count < all.size() ? std::vector<SBlock>(all.begin() + static_cast<long>(count), all.end())
                              : std::vector<SBlock>();
  }

  // Waits (real time, bounded) for work of another thread, such as a
  // request reaching the test's server.
  static bool WaitUntil(const std::function<bool()>& done, int maxMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      TRunLoop::Main().RunUntilIdle();
      std::this_thread::yield();
    }
    return true;
  }

  std::function<void()> mOnEnter;
  std::function<void(int frame)> mOnFrame;
  std::function<void()> mOnExit;
  // The device: its scale (2: 1136 x 640 pixels, 1: 568 x 320) and model.
  unsigned mScale = 2;
  std::string mModel;
  // The user folder on disk (known once the game entered) and the preference
  // file in it.
  std::string mUserDir;
  std::string mPrefsPath;
  int mFrame = 0;
  bool mEntered = false;
  bool mExited = false;
  std::vector<std::string> mTrace;
  std::optional<TAppSandbox> mSandbox;

 private:
  static bool Init(const char* commandLine) {
    const bool answer = jxInit(commandLine);
    if (GameShellTest* f = RunningFixture()) {
      f->mEntered = true;
      f->mPrefsPath = TFile::TranslateResource(str("user:prefs.dat"), false).get_utf8();
      f->mUserDir = std::filesystem::path(f->mPrefsPath).parent_path().string();
      if (f->mOnEnter) f->mOnEnter();
    }
    return answer;
  }
  static bool RoutineEvent(const TEvent& event) { return jxEvent(event); }
  static void Update(float seconds) {
    CorvaneUpdate(seconds);
    if (GameShellTest* f = RunningFixture()) {
      ++f->mFrame;
      if (f->mOnFrame) f->mOnFrame(f->mFrame);
    }
  }
  static void ShutDown() {
    jxShutDown();
    if (GameShellTest* f = RunningFixture()) {
      f->mExited = true;
      if (f->mOnExit) f->mOnExit();
    }
  }

  int mRuns = 0;
};

}  // namespace gameshelltest
