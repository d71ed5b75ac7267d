// The settings in the engine as the game runs it: their 23 Lua globals
// called from the window script, the guarded binding across
// DeleteSettings and a second CreateSettings, the focus and the full-screen
// switch on the platform's display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "base/debug.h"
#include "core/display.h"
#include "core/platform.h"
#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "mobile/profiles/profilesmodule.h"
#include "shell/handheldplatform.h"
#include "support/window_system_fixture.h"

using namespace CV52;

namespace {

// A display that takes (or refuses) every mode it is given.
class TSwitchDisplay : public TDisplay {
 public:
  bool SetDisplayMode(const TDisplayMode& mode) override {
    ++mAsked;
    if (!mAccept) return false;
    mMode = mode;
    return true;
  }
  TDisplayMode GetDisplayMode() override { return mMode; }
  bool SetHandheldDisplayMode(const THandheldDisplayMode& mode) override {
    mHandheld = mode;
    return true;
  }
  THandheldDisplayMode GetHandheldDisplayMode() override { return mHandheld; }
  void Redraw() override {}

  bool mAccept = true;
  int mAsked = 0;
  TDisplayMode mMode;
  THandheldDisplayMode mHandheld;
};

// A window that records what it is told of the focus.
class TFocusProbe : public TWindow {
 public:
  void OnLoseFocus(TWindow* next) override { mLostTo.push_back(next ? next->GetName().get_utf8() : "none"); }
  std::vector<std::string> mLostTo;
};

class SettingsLua : public jxtest::WindowScriptFixture {
 protected:
  void SetUp() override {
    jxtest::WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
  }
  void TearDown() override {
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    jxtest::WindowScriptFixture::TearDown();
  }
  TSettings& Settings() { return *TSettings::GetInstance(); }
};

}  // namespace

// Each global, run by the window script, gives the operation's result.
TEST_F(SettingsLua, EveryGlobalAnswersFromTheSettings) {
  struct SStep {
    const char* lua;  // run first (may be empty)
    const char* expression;
    const char* expected;
  };
  const std::vector<SStep> steps = {
      {"", "GetNumUsers()", "0"},
      {"", "GetCurrentUser()", "-1"},
      {"CreateNewUser('Ann')", "GetNumUsers()", "1"},
      {"", "GetCurrentUser()", "0"},
      {"CreateNewUser('Bob')", "GetCurrentUser()", "1"},
      {"", "IsNameInUse('Ann')", "true"},
      {"", "IsNameInUse('ann')", "false"},
      {"ChangeCurrentUserName('Bea')", "IsNameInUse('Bea') and not IsNameInUse('Bob')", "true"},
      {"SetCurrentUser(0)", "GetCurrentUser()", "0"},
      {"SetCurrentUser(5)", "GetCurrentUser()", "-1"},
      {"SetCurrentUser(1) DeleteUser(0)", "GetCurrentUser() .. '/' .. GetNumUsers()", "0/1"},
      {"SetCurrentVenue(3) SetCurrentLevel(0)", "GetCurrentVenue() .. '.' .. GetCurrentLevel()", "3.0"},
      {"", "GetCurrentLevelGlobal()", "21"},
      {"SetCurrentLevel(9)", "GetNumCompletedLevelsEstimate()", "10"},
      {"SetPreferenceSettingInt('tutorialShown', 4)", "GetPreferenceSettingInt('tutorialShown')", "4"},
      {"", "GetPreferenceSettingInt('neverSet')", "0"},
      {"", "GetBestScore(3, 1)", "0"},
      {"", "GetNumNormalVenues()", "5"},
      {"", "IsFirstLaunch()", "true"},
      {"", "GetFreeBoostReceived()", "false"},
      {"", "ShouldShowQPNAds()", "true"},
      {"SetCurrentGameMode(1)", "GetNumUsers()", "1"},
  };
  for (const SStep& step : steps) {
    if (*step.lua) Lua(step.lua);
    EXPECT_EQ(Eval(step.expression), step.expected) << step.lua << " then " << step.expression;
  }
  EXPECT_EQ(Settings().GetCurrentGameMode(), 1);
  // What the level writes, the script reads.
  Settings().GetPreferences()->SetInt("Score3.1", 4200, Settings().GetCurrentUser(), true);
  Settings().SetFreeBoostReceived(true);
  Settings().MarkAppExitTime();
  EXPECT_EQ(Eval("GetBestScore(3, 1)"), "4200");
  EXPECT_EQ(Eval("GetFreeBoostReceived()"), "true");
  EXPECT_EQ(Eval("IsFirstLaunch()"), "false");
  EXPECT_EQ(Eval("type(ToggleFullScreen)"), "function");
  EXPECT_EQ(Eval("type(CustomSetFocus)"), "function");
}

// After DeleteSettings a call is a logged no-op; the next CreateSettings
// binds the same globals to the new instance.
TEST_F(SettingsLua, GlobalsOfADeletedInstanceDoNothingAndANewInstanceTakesThemOver) {
  Lua("CreateNewUser('Ann')");
  TSettings::DeleteSettings();
  {
    TDbgCapture log;
    EXPECT_EQ(Eval("select('#', GetNumUsers())"), "0") << "no result";
    Lua("CreateNewUser('Bob')");
    Lua("SetCurrentVenue(4)");
    EXPECT_EQ(log.Count("ERROR Lua global"), 3u);
    EXPECT_TRUE(log.Contains("GetNumUsers"));
  }
  EXPECT_EQ(TProfilesModule::GetInstance()->GetNumUsers(), 1) << "nothing reached the store";
  ASSERT_NE(TSettings::CreateSettings(), nullptr);
  EXPECT_EQ(Eval("GetNumUsers()"), "1");
  Lua("SetCurrentVenue(4)");
  EXPECT_EQ(Settings().GetCurrentVenue(), 4);
  // Made twice in a row: the first instance's globals are gone, the
  // second's answer.
  ASSERT_NE(TSettings::CreateSettings(), nullptr);
  EXPECT_EQ(Eval("GetCurrentVenue()"), "4");
}

// CustomSetFocus focuses the named window of the top modal, none for the
// empty name, and tells the window losing the focus which one gains it.
TEST_F(SettingsLua, CustomSetFocusMovesTheFocusWithinTheTopModal) {
  TModalWindow* dialog = PushDialog("dialog");
  auto* first = new TFocusProbe();
  first->SetName(str("first"));
  auto* second = new TFocusProbe();
  second->SetName(str("second"));
  dialog->AdoptChild(first, false);
  first->AdoptChild(second, false);

  Lua("CustomSetFocus('first')");
  EXPECT_EQ(mWm->GetFocus(), first);
  Lua("CustomSetFocus('second')");
  EXPECT_EQ(mWm->GetFocus(), second);
  EXPECT_EQ(first->mLostTo, std::vector<std::string>{"second"});
  Lua("CustomSetFocus('second')");
  EXPECT_TRUE(second->mLostTo.empty()) << "the focus window again is not told";
  Lua("CustomSetFocus('')");
  EXPECT_EQ(mWm->GetFocus(), nullptr);
  EXPECT_EQ(second->mLostTo, std::vector<std::string>{"none"});
  Lua("CustomSetFocus('first') CustomSetFocus('nowhere')");
  EXPECT_EQ(mWm->GetFocus(), nullptr) << "a name the top modal does not hold focuses nothing";
  EXPECT_EQ(first->mLostTo, (std::vector<std::string>{"second", "none"}));
  mWm->PopModal(str("dialog"));
}

// The switch asks the platform for the other mode; a refusal leaves
// "fullscreen" as it was.
TEST_F(SettingsLua, ARefusedFullScreenChangeLeavesThePreference) {
  TSwitchDisplay display;
  display.mMode.width = 480;
  display.mMode.height = 320;
  display.mMode.windowed = false;
  TDisplay* const original = TEngineServices::Get().mDisplay.Get();
  TEngineServices::Get().mDisplay.Lend(&display);
  TPrefsBase* prefs = Settings().GetPreferences();

  EXPECT_EQ(Eval("ToggleFullScreen()"), "true");
  EXPECT_TRUE(display.mMode.windowed);
  EXPECT_EQ(prefs->GetInt("fullscreen", -1, -1), 0);
  EXPECT_TRUE(Settings().ToggleFullScreen());
  EXPECT_FALSE(display.mMode.windowed);
  EXPECT_EQ(prefs->GetInt("fullscreen", -1, -1), 1);

  display.mAccept = false;
  EXPECT_EQ(Eval("ToggleFullScreen()"), "false");
  EXPECT_EQ(display.mAsked, 3);
  EXPECT_FALSE(display.mMode.windowed);
  EXPECT_EQ(prefs->GetInt("fullscreen", -1, -1), 1);

  display.mMode.windowed = true;
  Settings().UpdateFullScreen();
  EXPECT_EQ(prefs->GetInt("fullscreen", -1, -1), 0);
  TEngineServices::Get().mDisplay.Lend(original);
}

// The display mode the game starts in: the device's landscape size, full
// screen, pixels doubled on a tablet, landscape.
TEST_F(SettingsLua, InitGameToSettingsSetsTheHandheldDisplayMode) {
  TSwitchDisplay display;
  TDisplay* const original = TEngineServices::Get().mDisplay.Get();
  TEngineServices::Get().mDisplay.Lend(&display);
  Settings().InitGameToSettings();
  TEngineServices::Get().mDisplay.Lend(original);
  const THandheldDisplayMode mode = display.mHandheld;
  const auto dimensions = THandheldPlatform::GetMaxDeviceDimensions(true);
  EXPECT_EQ(mode.width, dimensions.first);
  EXPECT_EQ(mode.height, dimensions.second);
  EXPECT_FALSE(mode.windowed);
  EXPECT_EQ(mode.scaleMode, THandheldDisplayMode::kScaleDouble);
  EXPECT_EQ(mode.orientation, THandheldDisplayMode::kLandscape);
  EXPECT_EQ(mode.depth, 0u);
  EXPECT_EQ(mode.deviceWidth, 0x80000000u) << "not set: INT_MIN";
}
