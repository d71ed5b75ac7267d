// The screen-flow chunk: its constants and placeholders, message waiting,
// the modal flow, styles, layout helpers, delayed unloads, timelines, the
// splash screen, and the recovery from errors in dialogs and in the flow.
#include <atomic>

#include "core/lua/instruction_budget.h"
#include "host/timesource.h"
#include "core/file/file.h"
#include "core/window/message.h"
#include "support/window_system_fixture.h"

namespace jxtest {

namespace {

class ScreenInit : public WindowScriptFixture {
 protected:
  void Post(int type, const char* name) { mWm->OnScriptMessage(new TMessage(type, str(name), nullptr), nullptr); }
};

// The processor time the screen-init tests' scripts spend: only their
// `Burn(ms)` moves it, so a call's cost is certain, whatever the machine.
std::atomic<int64_t> sScreenInitCpuNs{0};

int64_t ScreenInitCpuNow() { return sScreenInitCpuNs.load(); }

int ScreenInitBurn(lua_State* L) {
  sScreenInitCpuNs += static_cast<int64_t>(lua_tonumber(L, 1) * 1e6);
  return 0;
}

// Puts the tests' processor-time reader in place for one scope.
class TScreenInitCpuScope {
 public:
  TScreenInitCpuScope() { jxSetThreadCpuReader(&ScreenInitCpuNow); }
  ~TScreenInitCpuScope() { jxSetThreadCpuReader(nullptr); }
  TScreenInitCpuScope(const TScreenInitCpuScope&) = delete;
  TScreenInitCpuScope& operator=(const TScreenInitCpuScope&) = delete;
};

}  // namespace

TEST_F(ScreenInit, ConstantsAndPlaceholders) {
  const std::pair<const char*, const char*> cases[] = {
      {"kHAlignLeft", "0"}, {"kHAlignCenter", "1"}, {"kHAlignRight", "2"}, {"kVAlignTop", "0"},
      {"kVAlignCenter", "4"}, {"kVAlignBottom", "8"}, {"kNoWrap", "16"}, {"kAutoShrink", "32"},
      {"kDeviceRelative", "32768"}, {"kPush", "0"}, {"kToggle", "1"}, {"kRadio", "2"}, {"kAllLayers", "-1"},
      {"kCenter", "80000"}, {"kMax", "160000"}, {"kDefault", "128"}, {"kPushButtonAlignment", "5"},
      {"kRadioButtonAlignment", "4"}, {"kToggleButtonAlignment", "5"}, {"kGeneric", "0"}, {"kCloseWindow", "1"},
      {"kDefaultAction", "2"}, {"kButtonPress", "3"}, {"kPressAnyKey", "4"}, {"kQuitNow", "5"},
      {"kModalClosed", "6"}, {"kTextEditChanged", "7"}, {"kCommandOnly", "8"}, {"kSliderValChanged", "9"},
      {"kSliderMouseUp", "10"}, {"kSliderPageUp", "11"}, {"kSliderPageDown", "12"}, {"kLowMemoryWarning", "13"},
      {"kUserMessageBase", "1000"}, {"kCmdLine", "cmdline"}, {"kLevel", "level"}, {"kSubLevel", "sublevel"},
      {"kPause", "pause"}, {"kMute", "mute"}, {"kBreakNow", "breaknow"}, {"kScore", "score"},
      {"kGameMode", "gamemode"}, {"kGameOver", "gameover"}, {"kNoMoreContent", "nomorecontent"},
      {"kDownloadButton", "downloadbutton"}, {"kUpsellFrequency", "upsellfrequency"},
      {"kRestartButton", "restartbutton"}, {"kSystemMode", "systemmode"}, {"kMaxLevel", "maxlevel"},
      {"kCheatMode", "cheatmode"}, {"kComputerId", "computerid"}, {"kInstallKey", "installkey"},
      {"kGameName", "gamename"}, {"kGameVersion", "version"}, {"kEncryptionKey", "encryptionkey"},
      {"kHiscoreLocalOnly", "hiscorelocal"}, {"kHiscoreAnonymous", "hiscoreanon"}, {"kTimePause", "-1"},
      {"kTimeDefault", "-2"}, {"gCurID", "100"}, {"gBeginGroup", "0"}, {"gReturnValue", "nil"},
      {"type(gClosedWindows)", "table"}, {"type(gAnimData)", "table"},
      // Placeholders.
      {"select('#', FB_SetState())", "0"}, {"select('#', Facebook_PostNewsStream())", "0"},
      {"select('#', Facebook_PostPhoto())", "0"}, {"select('#', Facebook_FriendList())", "0"},
      {"select('#', FBPauseAudio())", "0"}, {"select('#', Facebook_TriggerMedalPopup())", "0"},
      {"select('#', Facebook_StartLogin())", "0"}, {"select('#', Facebook_UpdateLogin())", "0"},
      {"select('#', Facebook_StopLogin())", "0"}, {"select('#', Facebook_StartLogout())", "0"},
      {"select('#', Facebook_UpdateLogout())", "0"}, {"select('#', Facebook_StopLogout())", "0"},
      {"select('#', Facebook_IsLoggedIn())", "0"}, {"select('#', Facebook_SaveCurrentUser())", "0"},
      {"select('#', Facebook_LogoutCurrentUser())", "0"}, {"select('#', Facebook_RemoveRequest())", "0"},
      {"select('#', SetGlobalIntPreference())", "0"}, {"select('#', CommitQueuedSaves())", "0"},
      {"FB_GetScreenWidth()", "0"}, {"FB_GetScreenHeight()", "0"}, {"GetModalWindowTime()", "0"},
      {"GetGlobalIntPreference()", "0"}, {"FB_GetTopModalWindow()", ""}, {"IsModalWindowOpen()", "false"},
      {"Facebook_IsVersionTwo()", "false"},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
}

TEST_F(ScreenInit, QueuedMessagesAreServedNewestFirstAndFlushMessagesDropsBothQueues) {
  jxLuaRunMain(mScript, "gMessageQueue = {}");
  StartFlow("while not gGo do coroutine.yield() end "
            "table.insert(gTestLog, WaitForMessage().name) table.insert(gTestLog, WaitForMessage().name) "
            "gCommandQueue = {function() gRan = true end} table.insert(gMessageQueue, CreateNamedMessage(0, 'z')) "
            "FlushMessages() table.insert(gTestLog, #gMessageQueue .. ',' .. #gCommandQueue .. ',' .. tostring(gRan))");
  Post(TMessage::kGeneric, "first");
  Post(TMessage::kGeneric, "second");
  jxLuaRunMain(mScript, "gGo = true");
  Frames(3);
  AdvanceMs(5);
  Frames(3);
  EXPECT_EQ(Log(), "second|first|0,0,nil");
}

TEST_F(ScreenInit, ModalDialogsReturnTheirValueAndRunCommandsWhileWaiting) {
  StartFlow("table.insert(gTestLog, tostring(DoModal('test_dialog.lua'))) "
            "gReturnValue = nil "
            "table.insert(gTestLog, tostring(DoModalString('MakeDialog {}', 'quiet')))");
  Frames(3);
  // The first dialog closed itself with "ok"; the second waits.
  EXPECT_EQ(Log(), "ok");
  // A command sent while DoModal waits runs inside the wait, which goes on.
  mScript->DoLuaString(str("table.insert(gTestLog, 'command in the wait')"));
  EXPECT_EQ(Log(), "ok|command in the wait");
  jxLuaRunMain(mScript, "DoPopModal('quiet')");
  Frames(3);
  EXPECT_EQ(Log(), "ok|command in the wait|nil");
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
}

// Outside the screen flow (the game's connection-failed event runs DoModal
// on the main state when the flow is not waiting) every wait gives up at
// once with one line: a dialog is popped and input is on again, as after a
// failed dialog.
TEST_F(ScreenInit, AWaitOutsideTheFlowGivesUpAtOnceWithOneLine) {
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"WaitForMessage()", "nil true"},
      {"WaitForMessage(100)", "nil true"},
      {"WaitForCloseMessage('dlg')", "true nil"},
      {"DoModal('test_dialog.lua')", "nil nil"},
      {"DoModalString('MakeDialog {}', 'quiet')", "nil nil"},
      {"DisplayDialog({ 'test_dialog.lua' })", "nil nil"},
      {"DoMainWindow('test_dialog.lua')", "nil nil"},
      {"Pause(1000)", "nil nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    mInput.clear();
    jxLuaRunMain(mScript, "gTestLog = {}");
    TDbgCapture log;
    {
      // Where the wait would spin, the budget stops it.
      TLuaInstructionBudget guard(mScript->GetOwnState(), 2000000, "the wait spun");
      EXPECT_EQ(mScript->DoLuaString(str((std::string("local a, b = ") + c.call +
                                          " table.insert(gTestLog, tostring(a) .. ' ' .. tostring(b))")
                                             .c_str())),
                0);
      EXPECT_FALSE(guard.Spent());
    }
    EXPECT_EQ(Log(), c.result);
    EXPECT_EQ(log.Count("called outside the screen flow"), 1u);
    EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
    AdvanceMs(300);
    if (!mInput.empty()) {
      EXPECT_EQ(mInput.back(), "on");
    }
  }
}

TEST_F(ScreenInit, AClosingAlreadyRecordedEndsTheNextWaitForIt) {
  StartFlow("gClosedWindows['dlg7'] = true "
            "WaitForCloseMessage('dlg7') "
            "table.insert(gTestLog, 'returned ' .. gLastMessage.name .. ' ' .. tostring(gClosedWindows['dlg7']))");
  Post(TMessage::kGeneric, "anything");
  EXPECT_EQ(Log(), "returned anything nil");
}

TEST_F(ScreenInit, StylesLastUntilTheEndOfTheirDescription) {
  jxLuaRunMain(mScript,
               "gOuter = {w = 11} SetDefaultStyle(gOuter) gInner = {w = 33} "
               "Recorder = function(t) return function() table.insert(gTestLog, GetTag({}, 'w')) end end "
               "MakeDialog { SetStyle(gInner), Recorder{} } "
               "table.insert(gTestLog, GetTag({}, 'w'))");
  EXPECT_EQ(Log(), "33|11");
}

TEST_F(ScreenInit, LayoutUnloadsAndTimelines) {
  jxLuaRunMain(mScript,
               "gDialogWidth = 400 local d = DistributeX(3) table.insert(gTestLog, d[1] .. ',' .. d[2] .. ',' .. d[3]) "
               "_Unload = function(spec, group) table.insert(gTestLog, 'unload ' .. spec .. ':' .. group) end "
               "DelayedUnload('a.lua', 'g1') DelayedUnload('b.lua') Flush() Flush() "
               "thisAnim = {current = {a = 'walk', kf = 4}} Gosub('jump', 2) "
               "table.insert(gTestLog, thisAnim.switchtotimeline .. thisAnim.jumpto) "
               "Returnsub() table.insert(gTestLog, thisAnim.switchtotimeline .. thisAnim.jumpto) "
               "GotoFrame(9) table.insert(gTestLog, thisAnim.jumpto)");
  EXPECT_EQ(Log(), "100,200,300|unload a.lua:g1|unload b.lua:|jump2|walk5|9");

  TDbgCapture log;
  jxLuaRunMain(mScript, "thisAnim = {stack = {}, jumpto = 1} Returnsub()");
  EXPECT_TRUE(log.Contains("Lua error: Error! Animation stack empty, but Returnsub() was called!"));
  EXPECT_EQ(Eval("thisAnim.jumpto"), "1");
  EXPECT_EQ(Eval("thisAnim.switchtotimeline"), "nil");
}

// Image windows are not built yet: the test registers a window type for
// "Bitmap" and answers ImageLoaded itself, as a later registration may.
TEST_F(ScreenInit, ASplashWithAGraphicEndsOnItsTimeOutOrOnATap) {
  ASSERT_TRUE(mWm->AddWindowType(str("Bitmap"), TColorBox::ClassId()));
  jxLuaRunMain(mScript, "ImageLoaded = function(name) return name == 'splashimage' end");
  // A coroutine's start registers the host globals again: DebugOut is
  // recorded from inside the flow.
  StartFlow("gDebugLog = {} DebugOut = function(t) table.insert(gDebugLog, t) end "
            "DisplaySplash(nil, 'logo.png', 1000) table.insert(gTestLog, 'splash 1 done') "
            "DisplaySplash(nil, 'logo.png', 100000) table.insert(gTestLog, 'splash 2 done')");
  for (int i = 0; i < 120 && Log().empty(); ++i) {
    AdvanceMs(10);
    Frame();
  }
  EXPECT_EQ(Log(), "splash 1 done");
  // The first splash ended on its time-out; the second one has started.
  EXPECT_EQ(Eval("table.concat(gDebugLog, '|')"),
            "StartMovie: Movie:nil Translate:false  AllowInput:false|StartMovie xResult = false|timeout!|"
            "StartMovie: Movie:nil Translate:false  AllowInput:false|StartMovie xResult = false");
  for (int i = 0; i < 20; ++i) {
    AdvanceMs(10);
    Frame();
  }
  Tap(5, 5);
  for (int i = 0; i < 5; ++i) {
    AdvanceMs(10);
    Frame();
  }
  EXPECT_EQ(Log(), "splash 1 done|splash 2 done");
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
}

// --- Recovery ------------------------------------------------------------------------

TEST_F(ScreenInit, AFailingDialogIsLoggedPoppedAndLeavesInputOnAndTheFlowGoingOn) {
  for (const char* file : {"bad_runtime.lua", "bad_syntax.lua"}) {
    SCOPED_TRACE(file);
    mInput.clear();
    jxLuaRunMain(mScript, "gTestLog = {}");
    TDbgCapture log;
    ASSERT_TRUE(mScript->DoLuaString(str(("return function() table.insert(gTestLog, tostring(DoModal('" +
                                          std::string(file) +
                                          "'))) local m repeat m = WaitForMessage() until m.type == kPressAnyKey "
                                          "table.insert(gTestLog, m.name) end")
                                             .c_str())) == 0);
    Frames(2);
    EXPECT_EQ(Log(), "nil");
    // File, line and traceback in the report.
    EXPECT_TRUE(log.Contains(std::string(file) + ":")) << file;
    EXPECT_TRUE(log.Contains("stack traceback:"));
    // Input went off for the dialog and is on again once the platform's
    // short delay has passed.
    AdvanceMs(300);
    ASSERT_FALSE(mInput.empty());
    EXPECT_EQ(mInput.front(), "off");
    EXPECT_EQ(mInput.back(), "on");
    // The half-built dialog is gone; the next tap reaches the screen flow.
    Frames(2);
    EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
    Tap(50, 50);
    EXPECT_EQ(Log(), "nil|mouse:up");
  }
}

TEST_F(ScreenInit, AFlowEndedByAnErrorOutsideADialogIsLoggedAndInputIsOn) {
  TDbgCapture log;
  StartFlow("IgnoreInputEvents(true) local t = nil return t.x");
  EXPECT_EQ(mScript->GetThread(), nullptr);
  EXPECT_TRUE(log.Contains("attempt to index local 't'"));
  EXPECT_TRUE(log.Contains("stack traceback:"));
  EXPECT_TRUE(log.Contains("the screen flow ended with error"));
  AdvanceMs(300);
  ASSERT_FALSE(mInput.empty());
  EXPECT_EQ(mInput.back(), "on");
}

// A run of the window script between two waits is bounded: a dialog's file
// or a command that never returns fails as one with a Lua error does, with
// one report naming where it was, however it hides (a pcall of its own, an
// error caught again and again), and the flow goes on to the next message.
// A loop that keeps starting coroutines that run past the bound runs past
// the second allowance too: then whatever runs fails at its next count, the
// flow's own code too (it may reach its wait first), and the run ends with
// its report all the same. The bound is the window script's (a far smaller
// one here, set before the flow's coroutine is made, which takes it).
TEST_F(ScreenInit, ARunThatNeverWaitsEndsAsAFailingOneAndTheFlowGoesOn) {
  ASSERT_EQ(mScript->GetRunBudget(), kWindowScriptInstructions);
  static const char kSpent[] = "ran past the test's budget";
  mScript->SetRunBudget(2000000, kSpent);
  const struct {
    const char* file;
    const char* text;
    bool everything;  // runs past the second allowance
  } cases[] = {
      {"loop_plain.lua", "MakeDialog {}\nwhile true do end", false},
      {"loop_caught.lua", "MakeDialog {}\nwhile true do pcall(function() while true do end end) end", false},
      {"loop_errors.lua", "while true do pcall(error, 'again') end", false},
      {"loop_threads.lua",
       "while true do coroutine.resume(coroutine.create(function() while true do end end)) end", true},
  };
  for (const auto& c : cases) jxTestWriteFile(mSandbox->Content(std::string("assets/") + c.file), c.text);
  TFile::ScanForResources();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    mInput.clear();
    jxLuaRunMain(mScript, "gTestLog = {}");
    TDbgCapture log;
    // The flow ends with the first tap, so that the next case starts one.
    StartFlow(std::string("table.insert(gTestLog, tostring(DoModal('") + c.file +
              "'))) local m repeat m = WaitForMessage() until m and m.type == kPressAnyKey "
              "table.insert(gTestLog, m.name)");
    AdvanceMs(300);
    ASSERT_FALSE(mInput.empty());
    EXPECT_EQ(mInput.back(), "on");
    if (c.everything) {
      // (The last case.)
      EXPECT_GE(log.Count(std::string(c.file) + ":1: " + kSpent), 1u);
      EXPECT_FALSE(mScript->GetThread() && !mScript->IsWaitingForMessage()) << "nothing runs on";
      continue;
    }
    // One report, naming the file and the line the loop was on.
    EXPECT_EQ(log.Count(kSpent), 1u);
    EXPECT_EQ(log.Count(std::string(c.file) + ":2: " + kSpent) + log.Count(std::string(c.file) + ":1: " + kSpent),
              1u);
    Frames(2);
    EXPECT_EQ(mWm->GetTopModalWindow(), mScreen) << "the dialog is gone";
    EXPECT_EQ(Log(), "nil");
    EXPECT_FALSE(log.Contains("the screen flow ended with error"));
    // A command that never returns, sent while the flow waits.
    ASSERT_EQ(mScript->DoLuaString(str("gLooping = true while true do end")), 0);
    EXPECT_EQ(Eval("gLooping"), "true");
    EXPECT_EQ(log.Count(std::string("[string \"gLooping = true while true do end\"]:1: ") + kSpent), 1u);
    jxLuaRunMain(mScript, "gLooping = nil");
    Tap(50, 50);
    EXPECT_EQ(Log(), "nil|mouse:up") << "the flow still takes messages";
    EXPECT_EQ(mScript->GetThread(), nullptr);
  }
}

// A run between two waits is bounded in processor time too, the natives it
// calls included: a loop of calls that each cost much and run few
// instructions (a long string.rep) ends with the time's line as a loop of
// instructions ends with its own, in a dialog's file and in a command, and
// the flow goes on. The time counts from each run's start: a flow that
// spends most of the bound between each of its waits runs to its end.
TEST_F(ScreenInit, ARunOfCostlyCallsEndsOnItsProcessorTime) {
  ASSERT_EQ(mScript->GetRunCpuBudgetNs(), kWindowScriptCpuNs);
  TScreenInitCpuScope cpu;
  lua_pushcfunction(mScript->GetOwnState(), &ScreenInitBurn);
  lua_setglobal(mScript->GetOwnState(), "Burn");
  jxTestWriteFile(mSandbox->Content("assets/burn_loop.lua"), "MakeDialog {}\nwhile true do Burn(100) end");
  TFile::ScanForResources();
  TDbgCapture log;
  StartFlow("table.insert(gTestLog, tostring(DoModal('burn_loop.lua'))) "
            "for i = 1, 3 do Burn(" + std::to_string(kWindowScriptCpuNs * 4 / 5 / 1000000) +
            ") Pause(10) end "
            "table.insert(gTestLog, 'spent thrice') "
            "local m repeat m = WaitForMessage() until m and m.type == kPressAnyKey "
            "table.insert(gTestLog, m.name)");
  AdvanceMs(300);
  EXPECT_EQ(log.Count(std::string("burn_loop.lua:2: ") + kWindowScriptCpuMessage), 1u);
  EXPECT_EQ(log.Count(kWindowScriptBudgetMessage), 0u) << "the instructions were far from spent";
  for (int i = 0; i < 20 && Log() != "nil|spent thrice"; ++i) {
    Frames(1);
    AdvanceMs(20);
  }
  EXPECT_EQ(Log(), "nil|spent thrice");
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen) << "the dialog is gone";
  EXPECT_EQ(log.Count(kWindowScriptCpuMessage), 1u);
  // A command that never returns, sent while the flow waits.
  ASSERT_EQ(mScript->DoLuaString(str("gBurning = true while true do Burn(100) end")), 0);
  EXPECT_EQ(Eval("gBurning"), "true");
  EXPECT_EQ(log.Count(std::string("[string \"gBurning = true while true do Burn(100) end\"]:1: ") +
                      kWindowScriptCpuMessage),
            1u);
  Tap(50, 50);
  EXPECT_EQ(Log(), "nil|spent thrice|mouse:up") << "the flow still takes messages";
  EXPECT_FALSE(log.Contains("the screen flow ended with error"));
}

TEST_F(ScreenInit, TheMainLoopFixtureOpensTheTestScreenAndRecordsTaps) {
  ASSERT_TRUE(mScript->RunScript(str("mainloop_test.lua")));
  Frames(2);
  EXPECT_NE(mWm->GetTopModalWindow(), mScreen);
  TWindow* centre = mWm->GetTopModalWindow()->GetChildWindow(str("centre"), -1);
  ASSERT_NE(centre, nullptr);
  const std::string id = mWm->GetTopModalWindow()->GetID().get_utf8();
  Tap(5, 400);
  AdvanceMs(16);
  Frames(2);
  jxLuaRunMain(mScript, "DoPopModal('testscreen')");
  Frames(3);
  EXPECT_EQ(Log(), "start|message 4 mouse:up|message 6 " + id + "|screen closed");
}

}  // namespace jxtest
