// The utilities' Lua globals against a real window tree: a dialog pushed
// over the screen, both filled from Lua descriptions; look-ups in the top
// modal window and its parent, checked state, showing and hiding, focus,
// positions, closing, running a script file inside a window (the file name
// never becomes code), settings, metrics, time and the system version.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/game_state.h"
#include "mobile/utilities/uiutilities.h"
#include "support/game_state_recorder.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

// The fixture has two layers of windows: those on the screen itself and those in a dialog pushed
// over it. 'shared' is in both, 'back' and 'backcheck' only on the screen, and the other names
// only in the dialog, so the name a test asks for decides which layer must answer.
class UtilityWindows : public WindowScriptFixture {
 protected:
  void SetUp() override {
    WindowScriptFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the windows are built.
    if (HasFatalFailure()) return;
    UIUtilities::RegisterUtilities();
    // Each ColorBox has a position of its own, so a position read back tells which window
    // answered: 'shared' is at 7,8 here and at 21,22 in the dialog.
    ASSERT_TRUE(Build("ColorBox { name = 'back', x = 5, y = 6, w = 10, h = 10 },"
                      "ColorBox { name = 'shared', x = 7, y = 8, w = 10, h = 10 },"
                      "Button { name = 'backcheck', x = 0, y = 0, w = 20, h = 20, type = 1 }"));
    // The dialog is pushed while still empty, because the script below is run with it as the
    // window to fill.
    mDialog = PushDialog("dlg");
    ASSERT_TRUE(Run("MakeDialog { ColorBox { name = 'plain', x = 11, y = 12, w = 50, h = 50,"
                    "  ColorBox { name = 'inner', x = 3, y = 4, w = 5, h = 5 } },"
                    " ColorBox { name = 'shared', x = 21, y = 22, w = 10, h = 10 },"
                    " ColorBox { name = 'panel', x = 100, y = 100, w = 100, h = 100 },"
                    " Button { name = 'check', x = 200, y = 0, w = 40, h = 30, type = 1 } }",
                    mDialog));
    // 'check' is the last window described, and it is found from the screen downwards, so this
    // also shows that Find reaches into the dialog. Tests use what Find returns without a null
    // check of their own.
    ASSERT_NE(Find("check"), nullptr);
  }

  TWindow* Find(const char* name) { return mScreen->GetChildWindow(str(name), -1); }
  TButton* FindButton(const char* name) { return TWindow::GetCast<TButton>(Find(name)); }
  // Looks at the screen's direct children only. Find could return the dialog's 'shared', whereas
  // this one cannot.
  TWindow* Back(const char* name) {
    for (int i = 0; i < mScreen->GetChildCount(); ++i)
      if (mScreen->GetChild(i)->GetName() == str(name)) return mScreen->GetChild(i);
    return nullptr;
  }

  TModalWindow* mDialog = nullptr;
};

TEST_F(UtilityWindows, LookUpsSearchTheTopModalWindowThenItsParent) {
  // Positions are read in the top modal window only.
  EXPECT_EQ(Eval("GetWindowX('plain') .. ',' .. GetWindowY('plain')"), "11,12");
  // The position is the window's own, relative to its parent: 'inner' lies in 'plain' at 11,12,
  // and a summed answer would be 14,16.
  EXPECT_EQ(Eval("GetWindowX('inner') .. ',' .. GetWindowY('inner')"), "3,4") << "at any depth";
  EXPECT_EQ(Eval("GetWindowX('shared')"), "21") << "the top modal's window of a shared name";
  // 'back' is really at 5,6. An answer of 0 therefore means "not found" as well as a true zero.
  EXPECT_EQ(Eval("GetWindowX('back') .. ',' .. GetWindowY('back')"), "0,0") << "not in the top modal";
  EXPECT_EQ(Eval("GetWindowX('nothing')"), "0");

  // Focus and showing fall back to the parent.
  Lua("KludgeSetFocus('back')");
  EXPECT_EQ(mWm->GetFocus(), Back("back"));
  Lua("KludgeSetFocus('inner')");
  EXPECT_EQ(mWm->GetFocus(), Find("inner"));
  Lua("KludgeSetFocus('nothing')");
  // An unknown name leaves the focus where the previous call put it.
  EXPECT_EQ(mWm->GetFocus(), Find("inner"));

  Lua("EnableWindow('back', false)");
  EXPECT_FALSE(Back("back")->IsVisible());
  Lua("EnableWindow('shared', false)");
  EXPECT_TRUE(Back("shared")->IsVisible()) << "the top modal's window is found first";
  // Asked of the dialog itself, since the name alone would not say which of the two 'shared'
  // windows was hidden.
  EXPECT_FALSE(mDialog->GetChildWindow(str("shared"), -1)->IsVisible());

  // Checked state: the top modal only.
  Lua("SetChecked('backcheck', true)");
  // 'backcheck' is a real button, so it stays off because of where it is, not because of its kind.
  EXPECT_FALSE(TWindow::GetCast<TButton>(Back("backcheck"))->IsOn());
  EXPECT_EQ(Eval("GetChecked('backcheck')"), "false");
}

TEST_F(UtilityWindows, CheckedStateIsAButtonsAndFalseForOtherWindows) {
  TButton* check = FindButton("check");
  EXPECT_EQ(Eval("GetChecked('check')"), "false");
  Lua("SetChecked('check', true)");
  EXPECT_TRUE(check->IsOn());
  EXPECT_EQ(Eval("GetChecked('check')"), "true");
  Lua("SetChecked('check', false)");
  EXPECT_FALSE(check->IsOn());
  EXPECT_EQ(Eval("GetChecked('check')"), "false");

  // The whole flag word is kept and compared, so a call on a window that is not a button may not
  // change even an unrelated flag.
  const uint32_t flags = Find("plain")->GetFlags();
  Lua("SetChecked('plain', true)");
  EXPECT_EQ(Find("plain")->GetFlags(), flags);
  EXPECT_EQ(Eval("GetChecked('plain')"), "false");
  EXPECT_EQ(Eval("GetChecked('nothing')"), "false");
  // There is nothing to compare here: the call only has to come back.
  Lua("SetChecked('nothing', true)");
}

TEST_F(UtilityWindows, ShowingSetsAndHidingClearsTheVisibleAndEnabledFlagsAndResetsAButton) {
  TWindow* plain = Find("plain");
  Lua("EnableWindow('plain', false)");
  // Both bits are tested together. A window that was hidden but still enabled would fail.
  EXPECT_EQ(plain->GetFlags() & (TWindow::kVisible | TWindow::kEnabled), 0u);
  Lua("EnableWindow('plain', true)");
  EXPECT_EQ(plain->GetFlags() & (TWindow::kVisible | TWindow::kEnabled),
            static_cast<uint32_t>(TWindow::kVisible | TWindow::kEnabled));

  TButton* check = FindButton("check");
  // The hover is set by hand, as no pointer moves in this test. The assertion after it makes sure
  // that the kUp seen later is a change.
  check->SetState(TButton::kOver);
  ASSERT_EQ(check->GetState(), TButton::kOver);
  UIUtilities::ShowWindow(check, false);
  EXPECT_EQ(check->GetState(), TButton::kUp) << "a hidden button drops its hover";
  EXPECT_FALSE(check->IsVisible());
  EXPECT_FALSE(check->IsEnabled());
  // The same function taken by name: it has to find the button although it is hidden now.
  UIUtilities::ShowWindow(str("check"), true);
  EXPECT_TRUE(check->IsVisible());
  EXPECT_TRUE(check->IsEnabled());
  // The cast picks the overload that takes a window pointer. A null window has to be accepted, as
  // an unknown name is below.
  UIUtilities::ShowWindow(static_cast<TWindow*>(nullptr), true);
  Lua("EnableWindow('nothing', false)");
}

TEST_F(UtilityWindows, CloseNamedWindowPopsTheModalOrDestroysTheWindow) {
  // A window deeper in the top modal window: detached and destroyed.
  Lua("CloseNamedWindow('inner')");
  // Run after every close, so that the look-ups below see the tree with the destroyed windows
  // gone.
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(Find("inner"), nullptr);
  EXPECT_NE(Find("plain"), nullptr);
  EXPECT_EQ(mWm->GetTopModalWindow(), mDialog);

  // A window of the top modal's parent: detached and destroyed; the dialog
  // stays.
  Lua("CloseNamedWindow('back')");
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(Back("back"), nullptr);
  EXPECT_EQ(mWm->GetTopModalWindow(), mDialog);

  // No such window anywhere: nothing changes.
  const int children = mDialog->GetChildCount();
  // The children are counted just before this call, because the closes above have already changed
  // the tree.
  Lua("CloseNamedWindow('nothing')");
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(mDialog->GetChildCount(), children);
  EXPECT_EQ(mWm->GetTopModalWindow(), mDialog);

  // A window whose parent is the top modal window asks the window manager
  // to pop the modal of the window's own name: there is none of that name,
  // so the window and the dialog stay.
  Lua("CloseNamedWindow('plain')");
  mWm->ClearDestroyedWindows();
  EXPECT_NE(Find("plain"), nullptr);
  EXPECT_EQ(mWm->GetTopModalWindow(), mDialog);

  // The top modal window itself: popped.
  Lua("CloseNamedWindow('dlg')");
  // This case comes last because it takes the dialog and all its windows away. mDialog is not used
  // after it.
  mWm->ClearDestroyedWindows();
  // With the dialog popped, the screen is the top modal window again, and a search from it no
  // longer finds 'plain'.
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
  EXPECT_EQ(Find("plain"), nullptr);
}

TEST_F(UtilityWindows, CreateChildRunsTheFileInTheWindowAndNeverItsName) {
  Lua("CreateChild('panel', 'child_panel.lua')");
  TWindow* made = Find("panel")->GetChildWindow(str("made"), 1);
  ASSERT_NE(made, nullptr) << "the file built its window inside the panel";
  EXPECT_EQ(made->GetParent(), Find("panel"));

  // The parent's windows are found too.
  Lua("CreateChild('back', 'child_panel.lua')");
  // A 'made' window now exists in both 'panel' and 'back', so each is looked up from its own
  // parent.
  EXPECT_NE(Back("back")->GetChildWindow(str("made"), 1), nullptr);

  // Names that would end the string and run code stay names.
  const char* names[] = {"a');os.exit(1)--", "a');gInjected = 1--", "a\");gInjected = 2--",
                         "a]]);gInjected = 3--", "a'\ngInjected = 4\n--", "a\\');gInjected = 5--"};
  // The names try different ways out of a string: a single quote, a double quote, a long bracket,
  // a line break and a backslash before the quote. The first would end the test process, and the
  // others would leave a number in gInjected.
  for (const char* name : names) {
    // The name reaches Lua through a quoted global, so the test's own script text cannot be what
    // runs it. CreateChild then gets the exact characters.
    ASSERT_TRUE(jxLuaRunMain(mScript, "gCreateName = " + std::string(jxLuaQuote(str(name)).get_utf8())));
    Lua("CreateChild('panel', gCreateName)");
    EXPECT_EQ(Eval("gInjected"), "nil") << name;
  }
  // The one child is 'made' from the first call; none of the odd names added another.
  EXPECT_EQ(Find("panel")->GetChildCount(), 1) << "no more children";
  Lua("CreateChild('nothing', 'child_panel.lua')");
}

TEST_F(UtilityWindows, SettingsMetricsTimeAndVersionGlobals) {
  TConfig::Set(str("title"), str("Guest"));
  TConfig::Set(str("sound"), str("1"));
  // 'none' is the fallback, so "Guest" shows that a stored value goes before it.
  EXPECT_EQ(Eval("GetSetting('title', 'none')"), "Guest");
  EXPECT_EQ(Eval("GetSetting('encryptionkey', 'none')"), "none") << "the sandbox's key stays hidden";
  EXPECT_EQ(Eval("IsSettingEnabled('sound')"), "true");
  EXPECT_EQ(Eval("RuntimeDebugCheck()"), "false");

  std::vector<std::string> seen;
  ASSERT_NE(TGameState::GetInstance(), nullptr);
  // The recorder writes through a pointer to the local vector, so the calls it records must come
  // before this test ends.
  TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&seen));
  // The four calls run in one script, and the recorder must see them in that order. The comma in
  // the text must not split the value.
  Lua("StartMetric('level') SetMetricInt(12) SetMetricStr('won, 3 stars') EndMetric('level')");
  const std::vector<std::string> expected{"begin-status=level", "add-value=12", "add-value=won, 3 stars",
                                          "end-status=level"};
  EXPECT_EQ(seen, expected);

  // Only the first two numbers count: "6.1.0-18-amd64" gives 6 and 1. A missing part reads as 0,
  // so "7" gives 7,0 and an empty version 0,0.
  const std::pair<const char*, const char*> versions[] = {{"6.1.0-18-amd64", "6,1"}, {"7", "7,0"}, {"", "0,0"}};
  for (const auto& [version, answer] : versions) {
    TConfig::Set(str(TConfig::kDeviceSystemVersion), str(version));
    EXPECT_EQ(Eval("GetMajorSystemVersion() .. ',' .. GetMinorSystemVersion()"), answer) << version;
  }

  // The wall clock is set by hand, which makes the epoch time an exact value to compare.
  mClock->SetWallSeconds(1700000000);
  EXPECT_EQ(Eval("GetCurrentEpochTime()"), "1700000000");
  // The range ends before it starts, so no time can lie in it and the answer does not depend on
  // the clock.
  EXPECT_EQ(Eval("IsCurrentTimeInRange('2030-01-01 00:00', '2020-01-01 00:00')"), "false");
  // The usual text form of a UUID: 32 hexadecimal digits and four hyphens.
  EXPECT_EQ(Eval("string.len(GenerateUuid())"), "36");
  EXPECT_EQ(Eval("string.sub(GetCurrentTimeStamp(), -1)"), "\n");
  std::vector<std::string> host;
  // The hooks write into a local list by reference, in the order of the calls, so one comparison
  // checks both the values and the order.
  mServices->openUrl = [&host](const str& url) {
    host.push_back(std::string("open:") + url.get_utf8());
    return true;
  };
  mServices->keyboardRequest = [&host](int request, const str&, int value) {
    host.push_back("keyboard:" + std::to_string(request) + ":" + std::to_string(value));
  };
  mServices->displayFacts = [] {
    TDisplayFacts facts;
    facts.deviceScale = 1.0f;
    return facts;
  };
  Lua("OpenUrl('mailto:someone@example.invalid') EnableEmailKeys(true) EnableEmailKeys(false)");
  const std::vector<std::string> asked{"open:mailto:someone@example.invalid", "keyboard:3:7", "keyboard:3:0"};
  EXPECT_EQ(host, asked);
  // With a device scale of 1 the factor is one half, and halves round away from zero: 960 gives
  // 480, -3 gives -1.5 and then -2, 101 gives 50.5 and then 51.
  EXPECT_EQ(Eval("ScaleX(960) .. ',' .. ScaleY(-3) .. ',' .. ScaleCoordinate(101)"), "480,-2,51");

  // Asks for each global by name, so one that was not registered shows up as "nil" with its name
  // in the message.
  for (const char* name :
       {"OpenUrl", "GetChecked", "SetChecked", "CreateChild", "EnableWindow", "KludgeSetFocus", "GetWindowX",
        "GetWindowY", "CloseNamedWindow", "IsSettingEnabled", "GetSetting", "EnableEmailKeys", "RuntimeDebugCheck",
        "IsCurrentTimeInRange", "ScaleX", "ScaleY", "ScaleCoordinate", "StartMetric", "EndMetric", "SetMetricInt",
        "SetMetricStr", "GetCurrentTimeStamp", "GetCurrentEpochTime", "GenerateUuid", "GetMajorSystemVersion",
        "GetMinorSystemVersion"})
    EXPECT_EQ(Eval(std::string("type(") + name + ")"), "function") << name;
}

}  // namespace
}  // namespace jxtest
