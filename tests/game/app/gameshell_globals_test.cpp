// The game's Lua globals on the running game, and how it ends: a quit asked
// for by a script, and the termination by the system.
#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/gameluaglobals.h"
#include "app/iplatform.h"
#include "app/precache/precache.h"
#include "app/settings.h"
#include "core/window/screen.h"
#include "frontend/musicmanager.h"
#include "gameplay/gamelevel.h"
#include "gameshell_fixture.h"
#include "host/urlopen.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/profiles/profilesmodule.h"

namespace gameshelltest {
namespace {

using GameGlobals = GameShellTest;

// Records the addresses handed to the desktop's opener, for one test.
class TOpenedUrls {
 public:
  TOpenedUrls() {
    jxSetUrlLauncher([this](const char*, const char* url) {
      mUrls.push_back(url);
      return true;
    });
  }
  ~TOpenedUrls() { jxSetUrlLauncher(nullptr); }
  std::vector<std::string> mUrls;
};

}  // namespace

// WindowExists looks at the top modal window and up its parents, never at
// its children; false without a modal window.
TEST_F(GameGlobals, WindowExistsFollowsTheTopModalWindowsParents) {
  mOnFrame = [](int frame) {
    if (frame != 10) return;
    TWindowManager* windows = TWindowManager::GetInstance();
    ASSERT_EQ(TopModalName(), "mainmenu");
    const struct {
      const char* name;
      const char* answer;
    } cases[] = {{"mainmenu", "true"}, {"play", "false"}, {"MainMenu", "false"}, {"nothing", "false"}, {"", "false"}};
    for (const auto& c : cases) EXPECT_EQ(Eval("tostring(WindowExists('" + std::string(c.name) + "'))"), c.answer) << c.name;
    // A second modal window on top: it and its parent (the screen, named
    // here) count; the main menu, now below it, does not.
    auto* inner = new TModalWindow();
    inner->SetName(str("inner"));
    windows->PushModal(inner);
    TWindow* parent = inner->GetParent();
    ASSERT_NE(parent, nullptr);
    const str parentName = parent->GetName();
    parent->SetName(str("root"));
    EXPECT_EQ(Eval("tostring(WindowExists('inner'))"), "true");
    EXPECT_EQ(Eval("tostring(WindowExists('root'))"), "true");
    EXPECT_EQ(Eval("tostring(WindowExists('mainmenu'))"), "false");
    parent->SetName(parentName);
    windows->PopModal(str("inner"));
    // Without any modal window.
    while (windows->GetTopModalWindow()) windows->_PopModal();
    EXPECT_EQ(Eval("tostring(WindowExists('mainmenu'))"), "false");
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
}

// SettingIsEnabled reads the configuration, and refuses the secret keys.
TEST_F(GameGlobals, SettingIsEnabledRefusesSecretKeys) {
  SetSetting("featureswitch", "1");
  SetSetting("tapjoysecretkeyflag", "1");
  mOnEnter = [] {
    const struct {
      const char* key;
      const char* answer;
    } cases[] = {{"featureswitch", "true"},   {"missing", "false"},         {"glimmerly", "true"},
                 {"encryptionkey", "false"},  {"tapjoysecretkey", "false"}, {"tapjoysecretkeyflag", "false"},
                 {"ChartboostAppSignature", "false"}};
    for (const auto& c : cases)
      EXPECT_EQ(Eval("tostring(SettingIsEnabled('" + std::string(c.key) + "'))"), c.answer) << c.key;
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
}

// The flags the screens set, the level's in-game flag, the device, the
// system version and the random range.
TEST_F(GameGlobals, FlagsDeviceAndRandomRange) {
  mModel = "iPad";
  mOnEnter = [] {
    EXPECT_FALSE(IsInSplashScreen());
    EXPECT_FALSE(IsInQuitConfirm());
    Eval("InSplashScreen(true)");
    EXPECT_TRUE(IsInSplashScreen());
    EXPECT_FALSE(IsInQuitConfirm());
    Eval("InQuitConfirm(true)");
    Eval("InSplashScreen(false)");
    EXPECT_FALSE(IsInSplashScreen());
    EXPECT_TRUE(IsInQuitConfirm());
    EXPECT_EQ(Eval("tostring(InGame())"), "false");
    {
      // From a level's making to its end.
      TGameLevel level;
      EXPECT_EQ(Eval("tostring(InGame())"), "true");
    }
    EXPECT_EQ(Eval("tostring(InGame())"), "false");
    TConfig::Set(str("device.systemVersion"), str("7.1.2"));
    EXPECT_EQ(Eval("GetMajorSystemVersion()"), "7");
    EXPECT_EQ(TIPlatform::GetMajorSystemVersion(), 7);
    TConfig::Set(str("device.systemVersion"), str(""));
    EXPECT_EQ(TIPlatform::GetMajorSystemVersion(), 0);
    // The device is asked once: a later change of the model is not seen.
    EXPECT_EQ(Eval("tostring(DeviceIsIpad())"), "true");
    TConfig::Set(str(TConfig::kDeviceModel), str("iPhone"));
    EXPECT_EQ(Eval("tostring(DeviceIsIpad())"), "true");
    for (int i = 0; i < 50; ++i) {
      const int value = std::stoi(Eval("GetRandomRange(3, 5)"));
      EXPECT_TRUE(value >= 3 && value <= 5) << value;
    }
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
}

// With anonymous scores the privacy note opens over the top modal window
// (nothing without one); otherwise the configured page goes to the
// desktop's opener, and an unset page opens nothing and says so.
TEST_F(GameGlobals, LaunchPrivacyPolicyByScoreMode) {
  const struct {
    int scoreMode;
    bool withModal;
    const char* page;
    const char* topAfter;
    int opened;
    int lines;
  } cases[] = {
      {1, true, "http://127.0.0.1/privacypolicy.html", "scripts/privacy.lua", 0, 0},
      {1, false, "http://127.0.0.1/privacypolicy.html", "", 0, 0},
      {0, true, "http://127.0.0.1/privacypolicy.html", "mainmenu", 1, 0},
      {2, true, "", "mainmenu", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scoreMode << " " << c.withModal << " " << c.page);
    SetSetting("privacypolicyurl", c.page);
    TOpenedUrls opened;
    TDbgCapture log;
    std::string topAfter = "<not run>";
    mOnFrame = [&](int frame) {
      TWindowManager* windows = TWindowManager::GetInstance();
      if (frame == 10) {
        ASSERT_EQ(TopModalName(), "mainmenu");
        TSettings::GetInstance()->mScoreMode = c.scoreMode;
        if (!c.withModal)
          while (windows->GetTopModalWindow()) windows->_PopModal();
        Eval("LaunchPrivacyPolicy()");
      }
      if (frame == 20) topAfter = TopModalName();
    };
    ASSERT_EQ(RunGame("600 terminate\n"), 0);
    EXPECT_EQ(topAfter, c.topAfter);
    ASSERT_EQ(opened.mUrls.size(), static_cast<size_t>(c.opened));
    if (c.opened) {
      EXPECT_EQ(opened.mUrls[0], c.page);
    }
    EXPECT_EQ(log.Count("\"privacypolicyurl\" is not set"), static_cast<size_t>(c.lines));
  }
}

// The termination by the system runs CorvaneExit's steps (the session data
// first, then the front end's sounds, then the services go) and ends with
// status 0.
TEST_F(GameGlobals, TerminationRunsTheExitSteps) {
  TDbgCapture log;
  bool servicesGone = false;
  mOnExit = [&] {
    servicesGone = !TSettings::GetInstance() && !TProfilesModule::GetInstance() &&
                   !TPromotionalNetwork::GetInstance() && !TPrecache::GetInstance();
  };
  // The link to the front end's music, as the executable fills it, seen.
  mOnFrame = [](int frame) {
    if (frame == 1)
      SGameShellState::Get().mKillAllSounds = [] {
        jxWriteDbg("test: the music stopped");
        TMusicManager::GetInstance()->KillAllSounds();
      };
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  EXPECT_TRUE(mExited);
  EXPECT_TRUE(servicesGone);
  const std::vector<std::string> lines = log.Lines();
  const auto at = [&](const std::string& fragment) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(fragment) != std::string::npos) return static_cast<long>(i);
    return -1L;
  };
  ASSERT_GE(at("SessionData,"), 0);
  ASSERT_GE(at("music stopped"), 0);
  EXPECT_LT(at("SessionData,"), at("music stopped"));
}

// QuitApplication ends the process with status 255 at the next frame,
// without CorvaneExit (which would end it with 3 here).
TEST_F(GameGlobals, QuitApplicationEndsWithStatus255WithoutTheExitSteps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The quit skips the exit steps on purpose, so what the start-up built is
  // still allocated when the child ends: the child (a fresh start of this
  // program) runs without the sanitizer's leak check.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string savedAsan = asan ? asan : "";
  setenv("ASAN_OPTIONS", (savedAsan + ":detect_leaks=0").c_str(), 1);
  EXPECT_EXIT(
      {
        mOnFrame = [](int frame) {
          if (frame == 10) Eval("QuitApplication()");
          if (frame > 10) std::fprintf(stderr, "frame after the quit\n");
        };
        mOnExit = [] { std::_Exit(3); };
        RunGame("2000 terminate\n");
        std::exit(0);
      },
      // The quit was asked for: no line calls it forbidden, and no frame
      // ran after it.
      testing::ExitedWithCode(255),
      testing::AllOf(testing::Not(testing::HasSubstr("not permitted")),
                     testing::Not(testing::HasSubstr("frame after the quit"))));
  if (asan)
    setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
}

}  // namespace gameshelltest
