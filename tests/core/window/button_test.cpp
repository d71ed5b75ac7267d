// Buttons on Mesa: a push button pressed by a finger through the touch
// manager shows its down image under the finger and its up image after,
// runs its command once after posting its press; dragging off and back;
// the one-finger lock; toggles, radio groups, close buttons, click masks,
// layers, commands that destroy their dialog and names Lua cannot misread.
// Hotkeys, Enter and Escape press real buttons. A press plays the button's
// sound once, heard on an OpenAL loopback device.
#include <cstdlib>
#include <memory>

#include "base/debug.h"
#include "core/sound/ima4.h"
#include "core/sound/sound.h"
#include "core/sound/sound_test_support.h"
#include "core/sound/soundmanager.h"
#include "core/window/layered_window.h"
#include "core/text/text_graphic.h"
#include "core/window/message.h"
#include "core/window/text_window.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

// Logs every message the flow receives as "msg:<type>:<name>".
constexpr const char* kButtonFlow =
    "return function() while true do local m = WaitForMessage() "
    "if m then table.insert(gTestLog, 'msg:' .. m.type .. ':' .. m.name) end end end";

class Buttons : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    if (HasFatalFailure()) return;
    AddFile("up.png", jxtestimg::SolidPng(40, 30, 255, 0, 0));
    AddFile("down.png", jxtestimg::SolidPng(40, 30, 0, 255, 0));
    AddFile("over.png", jxtestimg::SolidPng(40, 30, 0, 0, 255));
    AddFile("downover.png", jxtestimg::SolidPng(40, 30, 255, 255, 255));
    ASSERT_EQ(mScript->DoLuaString(str(kButtonFlow)), 0);
  }
  TButton* Find(const char* name) { return TWindow::GetCast<TButton>(mScreen->GetChildWindow(str(name), -1)); }
};

TEST_F(Buttons, APushButtonPressedByAFingerShowsItsImagesPostsItsPressThenRunsItsCommand) {
  ASSERT_TRUE(Build("Button { name = 'go', x = 20, y = 40, graphics = { 'up', 'down', 'over' },"
                  " command = function() table.insert(gTestLog, 'command:' .. GetButtonName()) end }"));
  TButton* go = Find("go");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->GetWindowWidth(), 40);
  EXPECT_EQ(go->GetWindowHeight(), 30);
  Draw();
  EXPECT_EQ(Pixel(25, 45), kRed);
  EXPECT_EQ(Pixel(19, 45), kBlack);

  EXPECT_TRUE(Touch(1, TTouch::kBegan, 30, 50));
  Draw();
  EXPECT_EQ(Pixel(25, 45), kGreen) << "the down image under the finger";
  EXPECT_TRUE(TButton::TButtonTouchHandler::IsGlobalLockHeld());

  // Off the button: the up image; back on: the down image again.
  Touch(1, TTouch::kMoved, 200, 200);
  Draw();
  EXPECT_EQ(Pixel(25, 45), kRed);
  Touch(1, TTouch::kMoved, 31, 51);
  Draw();
  EXPECT_EQ(Pixel(25, 45), kGreen);

  Touch(1, TTouch::kEnded, 31, 51);
  mWm->DispatchMessages();
  Draw();
  EXPECT_EQ(Pixel(25, 45), kRed) << "the up image after";
  EXPECT_FALSE(TButton::TButtonTouchHandler::IsGlobalLockHeld());
  // The flow was waiting, so the command ran at once; the press message,
  // posted after it, reaches the flow when the messages are dispatched.
  EXPECT_EQ(Log(), "command:go|msg:3:go") << "the command runs once";
}

TEST_F(Buttons, LiftingOffTheButtonRunsNothingAndASecondFingerIsRefused) {
  ASSERT_TRUE(Build("Button { name = 'a', x = 0, y = 0, graphics = { 'up', 'down' },"
                  " command = function() table.insert(gTestLog, 'a') end },"
                  "Button { name = 'b', x = 100, y = 0, graphics = { 'up', 'down' },"
                  " command = function() table.insert(gTestLog, 'b') end }"));
  Touch(1, TTouch::kBegan, 5, 5);
  EXPECT_FALSE(Touch(2, TTouch::kBegan, 105, 5)) << "one button at a time holds a finger";
  Draw();
  EXPECT_EQ(Pixel(105, 5), kRed);
  EXPECT_EQ(Pixel(5, 5), kGreen);
  Touch(2, TTouch::kEnded, 105, 5);
  Touch(1, TTouch::kMoved, 60, 60);
  Touch(1, TTouch::kEnded, 60, 60);
  mWm->DispatchMessages();
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(TButton::TButtonTouchHandler::IsGlobalLockHeld());

  // Cancelled and destroyed: the lock goes with the finger and the button.
  Touch(3, TTouch::kBegan, 105, 5);
  EXPECT_TRUE(TButton::TButtonTouchHandler::IsGlobalLockHeld());
  TTouchManager::GetInstance()->InvalidateAllTouches();
  EXPECT_FALSE(TButton::TButtonTouchHandler::IsGlobalLockHeld());
  Touch(4, TTouch::kBegan, 105, 5);
  EXPECT_TRUE(TButton::TButtonTouchHandler::IsGlobalLockHeld());
  TButton* b = Find("b");
  b->GetParent()->OrphanChild(b);
  delete b;
  EXPECT_FALSE(TButton::TButtonTouchHandler::IsGlobalLockHeld());
}

TEST_F(Buttons, AToggleCommandSeesTheStateBeforeThePressAndHoverShowsDownOver) {
  ASSERT_TRUE(Build("Button { name = 't', x = 0, y = 0, type = 1, graphics = { 'up', 'down', 'over', 'downover' },"
                  " command = function() table.insert(gTestLog, tostring(GetButtonToggleState('t'))) end }"));
  TButton* t = Find("t");
  ASSERT_NE(t, nullptr);
  Tap(5, 5);
  EXPECT_TRUE(t->IsOn());
  Tap(5, 5);
  EXPECT_FALSE(t->IsOn());
  mWm->DispatchMessages();
  EXPECT_EQ(Log(), "false|msg:3:t|true|msg:3:t");
  t->SetOn(true);
  t->OnMouseMove(TPoint(5, 5));
  Draw();
  EXPECT_EQ(Pixel(5, 5), kWhite) << "down-over";
  t->OnMouseLeave();
  Draw();
  EXPECT_EQ(Pixel(5, 5), kGreen) << "an on toggle shows its down image at rest";
}

TEST_F(Buttons, ARadioPressSwitchesOffItsGroupOnlyUpToTheNextGroup) {
  ASSERT_TRUE(Build("BeginGroup(), Button { name = 'r1', x = 0, y = 0, type = 2, on = true, graphics = { 'up', 'down' } },"
                  "Button { name = 'r2', x = 50, y = 0, type = 2, on = true, graphics = { 'up', 'down' } },"
                  "Button { name = 'r3', x = 100, y = 0, type = 2, graphics = { 'up', 'down' } },"
                  "BeginGroup(), Button { name = 'r4', x = 150, y = 0, type = 2, graphics = { 'up', 'down' } }"));
  EXPECT_FALSE(Find("r1")->IsOn()) << "r2 styled on switched its group off";
  EXPECT_TRUE(Find("r2")->IsOn());
  Tap(155, 5);
  EXPECT_TRUE(Find("r4")->IsOn());
  EXPECT_TRUE(Find("r2")->IsOn()) << "r4 begins a group of its own";
  Tap(105, 5);
  EXPECT_FALSE(Find("r1")->IsOn());
  EXPECT_FALSE(Find("r2")->IsOn());
  EXPECT_TRUE(Find("r3")->IsOn());
  EXPECT_TRUE(Find("r4")->IsOn()) << "the second group is not touched";
  EXPECT_EQ(Eval("GetButtonToggleState('r3')"), "true");
  Lua("SetButtonToggleState('r3', false)");
  EXPECT_FALSE(Find("r3")->IsOn());
}

TEST_F(Buttons, ACloseButtonPostsTheCloseForItsDialogAndSetsTheReturnValueBeforeItsCommand) {
  TModalWindow* dialog = PushDialog("dlg");
  ASSERT_TRUE(Run("MakeDialog { name = 'dlg', Button { name = 'ok', close = true, x = 0, y = 0, graphics = { 'up' },"
                  " command = function() table.insert(gTestLog, 'rv:' .. tostring(gReturnValue)) end } }",
                  dialog));
  const str id = dialog->GetID();
  TButton* ok = TWindow::GetCast<TButton>(dialog->GetChildWindow(str("ok"), -1));
  ASSERT_NE(ok, nullptr);
  const int before = mWm->GetQueuedMessageCount();
  EXPECT_FALSE(ok->DoCommand());
  EXPECT_EQ(mWm->GetQueuedMessageCount(), before + 2) << "the close and the press";
  EXPECT_EQ(Log(), "rv:ok");
  mWm->DispatchMessages();
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen) << "the dialog " << id.get_utf8() << " closed";
}

TEST_F(Buttons, AClickMaskCountsPixelsBrighterThan19AndAButtonOfNoSizeHoldsNoPoint) {
  // 2 x 1 mask over a 40 x 30 button: the left half 19/19/19, the right 20/0/0.
  AddFile("mask.png", Picture(2, 1, {0x131313, 0x140000}));
  ASSERT_TRUE(Build("Button { name = 'm', x = 0, y = 0, mask = 'mask', graphics = { 'up', 'down' } }"));
  TButton* m = Find("m");
  ASSERT_TRUE(m->HasClickMask());
  const struct {
    int x, y;
    bool on;
  } cases[] = {{5, 5, false}, {19, 29, false}, {20, 0, true}, {39, 29, true}, {40, 5, false}, {-1, 5, false}};
  for (const auto& c : cases) EXPECT_EQ(m->IsOnButton(TPoint(c.x, c.y)), c.on) << c.x << "," << c.y;
  EXPECT_FALSE(m->OnMouseDown(TPoint(5, 5)));
  EXPECT_EQ(m->GetState(), TButton::kUp) << "a press off the mask leaves at once";
  m->SetWindowSize(0, 0);
  EXPECT_FALSE(m->IsOnButton(TPoint(0, 0)));
}

TEST_F(Buttons, LayerMinusOneShowsLayerZeroAndALayerOutOfRangeIsRefused) {
  TLayeredWindow* layered = new TLayeredWindow(2);
  mScreen->AdoptChild(layered, false);
  TWindow* first = new TWindow();
  layered->AdoptChild(first, false);
  layered->SetCurrentLayer(1);
  TWindow* second = new TWindow();
  layered->AdoptChild(second, false);
  EXPECT_FALSE(first->IsVisible());
  EXPECT_TRUE(second->IsVisible());
  EXPECT_TRUE(layered->SetCurrentLayer(TLayeredWindow::kAllLayers));
  EXPECT_TRUE(first->IsVisible());
  EXPECT_FALSE(second->IsVisible());
  TDbgCapture errors;
  EXPECT_FALSE(layered->SetCurrentLayer(2));
  EXPECT_FALSE(layered->SetCurrentLayer(-2));
  EXPECT_EQ(errors.Count("ERROR TLayeredWindow::SetCurrentLayer"), 2u);
  EXPECT_EQ(layered->GetCurrentLayer(), TLayeredWindow::kAllLayers);
  layered->OrphanChild(first);
  EXPECT_TRUE(layered->GetLayer(0).empty());
  delete first;
}

TEST_F(Buttons, ACommandThatDestroysItsOwnDialogIsSafe) {
  TModalWindow* dialog = PushDialog("dlg");
  const str id = dialog->GetID();
  ASSERT_TRUE(Run("MakeDialog { name = 'dlg', Button { name = 'bye', x = 0, y = 0, graphics = { 'up', 'down' },"
                  " command = function() DoPopModal('dlg') table.insert(gTestLog, 'popped') end } }",
                  dialog));
  Touch(1, TTouch::kBegan, 5, 5);
  Touch(1, TTouch::kEnded, 5, 5);
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
  mWm->ClearDestroyedWindows();
  mWm->DispatchMessages();
  EXPECT_EQ(Eval("gTestLog[1]"), "popped");
  EXPECT_EQ(Eval("gTestLog[2]"), "msg:6:" + std::string(id.get_utf8())) << "the dialog closed";
  EXPECT_FALSE(TButton::TButtonTouchHandler::IsGlobalLockHeld());
}

TEST_F(Buttons, ANameHoldingBracketsComesBackIntactAndRunsNothing) {
  ASSERT_TRUE(Build("Button { name = 'x]] gTestLog[#gTestLog+1] = \"injected\" --', x = 0, y = 0, graphics = { 'up' },"
                  " command = function() table.insert(gTestLog, GetButtonName()) end }"));
  TButton* b = TWindow::GetCast<TButton>(mScreen->GetChild(0));
  ASSERT_NE(b, nullptr);
  b->DoCommand();
  EXPECT_EQ(Eval("gTestLog[1]"), "x]] gTestLog[#gTestLog+1] = \"injected\" --");
  EXPECT_EQ(Log().find("injected|"), std::string::npos);
  EXPECT_EQ(Eval("#gTestLog"), "1");
}

TEST_F(Buttons, HotkeysEnterAndEscapePressRealButtons) {
  TModalWindow* dialog = PushDialog("dlg");
  ASSERT_TRUE(Run("MakeDialog { name = 'dlg',"
                  " Button { name = 'save', x = 0, y = 0, graphics = { 'up' }, command = function() table.insert(gTestLog, 'save') end },"
                  " Button { name = 'ok', default = true, x = 50, y = 0, graphics = { 'up' }, command = function() table.insert(gTestLog, 'ok') end },"
                  " Button { name = 'no', cancel = true, x = 100, y = 0, graphics = { 'up' }, command = function() table.insert(gTestLog, 'no') end } }",
                  dialog));
  Lua("gTestLog = {}");
  dialog->AddHotkey(str("ctrl-s"), str("save"));
  TEvent ctrlS(TEvent::kKeyDownEvent, 's');
  ctrlS.modifiers = TEvent::kControlModifier;
  EXPECT_TRUE(dialog->HandleEvent(&ctrlS, false));
  EXPECT_TRUE(jxGetIgnoreNextChar()) << "the next character is swallowed";
  jxSetIgnoreNextChar(false);
  EXPECT_TRUE(dialog->OnChar(str(static_cast<int>(TEvent::kEnter))));
  EXPECT_TRUE(dialog->OnChar(str(static_cast<int>(TEvent::kEscape))));
  // A command that leaves its button in the tree answers false, so the key
  // also sends the default action.
  EXPECT_EQ(Eval("table.concat(gTestLog, ',')"), "save,ok,msg:2:,no,msg:2:");
  mWm->DispatchMessages();

  // A hidden default button: Enter sends the default action instead.
  Lua("gTestLog = {}");
  EXPECT_EQ(Eval("SetWindowVisible('ok', false)"), "true");
  EXPECT_TRUE(dialog->OnChar(str(static_cast<int>(TEvent::kEnter))));
  mWm->DispatchMessages();
  EXPECT_EQ(Log(), "msg:2:");
}

// The sound manager mixes into a loopback device the test renders, so what
// a press plays is heard, not only asked for.
// A button whose pictures cannot be found is still there to see and to tap:
// it takes the size its description gives (or its label's, when the label
// has a size of its own) or, without one, the size of its label's text
// (centred by that size where the description centres it),
// lays its label out in it and draws it; a button without a label shows its
// name. A finger on it runs its command. Each missing picture is named in
// one line, and nothing more is said.
TEST_F(Buttons, WithoutItsPicturesAButtonTakesItsTextsOrItsDescribedSizeAndDrawsItsLabel) {
  const std::string command = ", command = function() table.insert(gTestLog, 'command:' .. GetButtonName()) end";
  const std::string white = "font = { '__DEFAULT', 20, Color(255, 255, 255) }";
  const struct {
    const char* name;
    std::string description;
    uint32_t colour;        // the label's
    int left;               // -1: centred on the 320 pixels of the screen
    int width, height;      // 0: the text's (compared between the cases)
  } cases[] = {
      {"the text's size, centred",
       "Button { name = 'two', x = kCenter, y = 40, graphics = { 'gone_up', 'gone_down', 'gone_over' }" + command +
           ", Text { name = 'label', x = 0, y = 0, w = kMax, h = kMax, label = 'AB', " + white + " } }",
       kWhite, -1, 0, 0},
      {"a text twice as long",
       "Button { name = 'four', x = 30, y = 40, graphics = { 'gone_up', 'gone_down', 'gone_over' }" + command +
           ", Text { name = 'label', x = 0, y = 0, w = kMax, h = kMax, label = 'ABCD', " + white + " } }",
       kWhite, 30, 0, 0},
      {"the described size",
       "Button { name = 'sized', x = 30, y = 40, w = 150, h = 50, graphics = { 'gone_up', 'gone_down' }" + command +
           ", Text { name = 'label', x = 0, y = 0, w = kMax, h = kMax, label = 'AB', " + white + " } }",
       kWhite, 30, 150, 50},
      {"a label of a size of its own",
       "Button { name = 'own', x = 30, y = 40, graphics = { 'gone_up' }" + command +
           ", Text { name = 'label', x = 0, y = 0, w = 60, h = 24, label = 'AB', " + white + " } }",
       kWhite, 30, 60, 24},
      {"no label: its name", "Button { name = 'next', x = 30, y = 40, graphics = { 'gone_up' }" + command + " }",
       kGreen, 30, 0, 0},
  };
  int textWidth[5] = {0, 0, 0, 0, 0};
  int textHeight[5] = {0, 0, 0, 0, 0};
  TDbgCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int k = static_cast<int>(&c - cases);
    ASSERT_TRUE(Build(c.description));
    TButton* button = TWindow::GetCast<TButton>(mScreen->GetChild(0));
    ASSERT_NE(button, nullptr);
    const int w = button->GetWindowWidth();
    const int h = button->GetWindowHeight();
    textWidth[k] = w;
    textHeight[k] = h;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    if (c.width) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
    TText* label = TWindow::GetCast<TText>(button->GetChildWindow(str("label"), -1));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->GetGraphic(), nullptr);
    EXPECT_EQ(label->GetGraphic()->GetLineCount(), 1u) << "the text fits on its line";
    TRect rect;
    button->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, c.left < 0 ? (320 - w) / 2 : c.left);
    EXPECT_EQ(rect.top, 40);

    // The label is drawn inside the button (in its colour, where a glyph
    // covers a whole pixel), and nothing around it.
    Draw();
    int inked = 0, full = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) {
        inked += Pixel(x, y) != kBlack;
        full += Pixel(x, y) == c.colour;
      }
    EXPECT_GT(inked, 20) << "the label's ink";
    EXPECT_GT(full, 0) << "the label's colour";
    for (int x = rect.left - 1; x <= rect.right; ++x) {
      EXPECT_EQ(Pixel(x, rect.top - 1), kBlack) << x;
      EXPECT_EQ(Pixel(x, rect.bottom), kBlack) << x;
    }

    // A finger on it presses it.
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    ASSERT_EQ(Eval("#gTestLog"), "0");
    EXPECT_TRUE(Touch(1, TTouch::kBegan, cx, cy));
    Touch(1, TTouch::kEnded, cx, cy);
    mWm->DispatchMessages();
    EXPECT_EQ(Eval("gTestLog[1]"), "command:" + std::string(button->GetName().get_utf8()));

    mScreen->DestroyAllChildren();
    mWm->ClearDestroyedWindows();
    Lua("gTestLog = {}");
  }
  // The box font's letters are equally wide: twice the text, about twice the
  // width (the last letter's edge falls on a fraction of a pixel);
  // the labels of one font are equally high.
  EXPECT_NEAR(textWidth[1], 2 * textWidth[0], 3);
  EXPECT_EQ(textHeight[1], textHeight[0]);
  EXPECT_LT(textHeight[0], 40) << "a line of a 20-pixel font";
  // One line for each picture, the first time it is asked for; no other
  // line (the labels wait for their buttons' size without a word).
  EXPECT_EQ(log.Lines().size(), 3u);
  for (const char* picture : {"gone_up", "gone_down", "gone_over"})
    EXPECT_EQ(log.Count(std::string("Window image ") + picture + " cannot be found"), 1u) << picture;
}

class ButtonSound : public Buttons {
 protected:
  static constexpr int kRate = jxsoundtest::TLoopback::kRate;
  static constexpr double kTone = 441.0;

  void SetUp() override {
    // The loopback device needs no output back end; OpenAL is kept from
    // probing the machine's sound servers.
    setenv("ALSOFT_DRIVERS", "null", 1);
    Buttons::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mLoopback.Available()) << "OpenAL Soft without loopback devices";
    TIma4DataSource::Register();
    TSound::RegisterLoaders();
    // A quarter second of a 441 Hz tone at half scale.
    AddFile("sfx/click.caf", jxsoundtest::Caf(jxsoundtest::Sine(kRate / 4, 1, kRate, kTone, 0.5), 1, kRate));
    TSoundManager::TOptions options;
    options.mStreamingThread = false;
    options.mOutput = mLoopback.Output();
    mSounds = std::make_unique<TSoundManager>(std::move(options));
  }
  void TearDown() override {
    // The buttons let go of their sounds before the manager goes.
    TEngineServices::Get().mWindowManager.Clear();
    mSounds.reset();
    TAssetManager::UnregisterLoader("caf");
    Buttons::TearDown();
  }
  // The 441 Hz amplitude of the next `ms` of the left channel.
  double Listen(int ms) {
    const std::vector<float> stereo = mLoopback.Render(ms * kRate / 1000);
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return jxsoundtest::ToneAmplitude(left.data(), left.size(), 1, kRate, kTone);
  }

  jxsoundtest::TLoopback mLoopback;
  std::unique_ptr<TSoundManager> mSounds;
};

TEST_F(ButtonSound, APressByAFingerPlaysTheSoundOnce) {
  ASSERT_TRUE(Build("Button { name = 'go', x = 20, y = 40, graphics = { 'up', 'down', 'over' }, sound = 'sfx/click' }"));
  EXPECT_LT(Listen(100), 0.001) << "nothing before the press";
  // Down, a move on the button, up: only the press itself sounds.
  EXPECT_TRUE(Touch(1, TTouch::kBegan, 30, 50));
  Touch(1, TTouch::kMoved, 31, 51);
  EXPECT_LT(Listen(50), 0.001) << "pressing down is silent";
  Touch(1, TTouch::kEnded, 31, 51);
  mWm->DispatchMessages();
  const double pressed = Listen(100);
  EXPECT_LT(Listen(100), pressed * 1.5) << "no second start";
  Listen(200);
  EXPECT_LT(Listen(100), 0.001) << "a quarter second, then silence: nothing loops or repeats";

  // The same sound played once by hand, heard the same way.
  TSound::Get(str("sfx/click?inmemory"), true)->Play(false, 0.0f);
  const double once = Listen(100);
  ASSERT_GT(once, 0.05);
  EXPECT_NEAR(pressed / once, 1.0, 0.1) << "one instance, not " << pressed / once;
}

}  // namespace
}  // namespace jxtest
