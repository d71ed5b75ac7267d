// Touches from the host to the game's kind-14 events, the ignore filter, the
// desktop's mouse and fingers, and the on-screen keyboard.
#include "core/display.h"
#include "host/desktopinput.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "shell/appdelegate.h"
#include "shell/glview.h"
#include "shell/glviewcontroller.h"
#include "shell/handheldplatform.h"
#include "shell/iphonedisplay.h"
#include "shell/keyboardcontroller.h"
#include "shell/pngimage.h"
#include "shell_fixture.h"

using namespace CV52;
using shelltest::ShellFixture;

namespace {

struct TSeenTouch {
  uint32_t id;
  int phase;
  int32_t x, y;
  uint32_t time;
  uint32_t platformMs;  // the platform clock when the game saw it
  double ms;            // since launch
  TSeenTouch(uint32_t i, int p, int32_t ax, int32_t ay, uint32_t t = 0, double m = 0)
      : id(i), phase(p), x(ax), y(ay), time(t), platformMs(0), ms(m) {}
  bool operator==(const TSeenTouch& o) const {
    return id == o.id && phase == o.phase && x == o.x && y == o.y;
  }
};

std::ostream& operator<<(std::ostream& os, const TSeenTouch& t) {
  return os << "{id " << t.id << " phase " << t.phase << " at " << t.x << "," << t.y << "}";
}

class Touch : public ShellFixture {
 protected:
  // The game lays a 960 by 640 area onto the whole device, landscape.
  void GameSetsItsDisplay(uint32_t width = 960, uint32_t height = 640) {
    mGame.onInit = [width, height] {
      THandheldDisplayMode mode;
      mode.width = width;
      mode.height = height;
      mode.windowed = true;
      mode.scaleMode = THandheldDisplayMode::kScaleFillDevice;
      mode.orientation = THandheldDisplayMode::kLandscape;
      THandheldPlatform::SetDisplay(mode);
    };
  }

  std::vector<TSeenTouch> Touches() const {
    std::vector<TSeenTouch> out;
    for (const auto& c : mGame.calls) {
      if (c.what != "event" || c.event.type != TEvent::kTouchEvent) continue;
      for (auto it = c.event.touches->GetIter(); it.HasNext();) {
        const TEvent::TTouchInfo& t = it.GetNext();
        out.push_back(TSeenTouch(static_cast<uint32_t>(t.touch), t.phase, t.x, t.y, t.time, Ms(c.ns)));
      }
    }
    return out;
  }

  std::vector<int> KeyEvents() const {
    std::vector<int> out;
    for (const TEvent& e : mGame.Events())
      if (e.type >= TEvent::kKeyDownEvent && e.type <= TEvent::kCharEvent) out.push_back(e.type * 1000 + e.code);
    return out;
  }
};

}  // namespace

TEST_F(Touch, DevicePixelsArriveRelativeToTheCentredArea) {
  const struct {
    bool iPhone5;
    const char* screenScale;
    uint32_t gameWidth, gameHeight;
    const char* script;
    std::vector<TSeenTouch> expected;
  } cases[] = {
      // 1136 pixels wide at scale 2, 960 of them the game's: 88 on each side.
      {true, "2", 960, 640,
       "300 touch down 1 88 10\n310 touch down 2 1136 640\n320 touch move 1 100 21\n330 touch up 1 100 21\n"
       "340 touch cancel 2 5 5\n350 touch down 3 0 0\n360 terminate\n",
       {{1, 0, 0, 10}, {2, 0, 1048, 640}, {1, 1, 12, 21}, {1, 2, 12, 21}, {2, 3, -83, 5}, {1, 0, -88, 0}}},
      // A 568 by 320-pixel phone at scale 1 without the technique: a 480 by
      // 320 game leaves 44 pixels on each side.
      {false, "1", 480, 320, "300 touch down 1 88 10\n360 terminate\n", {{1, 0, 44, 10}}},
  };
  for (const auto& c : cases) {
    mGame = shelltest::TGameLog();
    WriteSettings(c.iPhone5 ? "<GameDisplayTechnique>iPhone5</GameDisplayTechnique>" : "");
    setenv("JX_DEVICE_SCALE", c.screenScale, 1);
    GameSetsItsDisplay(c.gameWidth, c.gameHeight);
    const int status = RunShell(c.script);
    unsetenv("JX_DEVICE_SCALE");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Touches(), c.expected) << c.script;
  }
}

TEST_F(Touch, TouchTimesRunOnThePlatformClock) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  WriteSettings("<GameDisplayTechnique>iPhone5</GameDisplayTechnique>");
  GameSetsItsDisplay();
  std::vector<uint32_t> platform;
  mGame.onEvent = [&](const TEvent& e) {
    if (e.type == TEvent::kTouchEvent) platform.push_back(jxGetMsSinceStart());
  };
  ASSERT_EQ(RunShell("300 touch down 1 10 10\n452 touch up 1 10 10\n460 terminate\n"), 0);
  const auto touches = Touches();
  ASSERT_EQ(touches.size(), 2u);
  ASSERT_EQ(platform.size(), 2u);
  EXPECT_EQ(touches[0].time, platform[0]);
  EXPECT_EQ(touches[1].time, platform[1]);
  EXPECT_EQ(touches[1].time - touches[0].time, 152u);
}

TEST_F(Touch, ClearedInputIgnoresTouchesWithinFiftyMilliseconds) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  WriteSettings("<GameDisplayTechnique>iPhone5</GameDisplayTechnique>");
  GameSetsItsDisplay();
  mGame.onUpdate = [this](float) {
    if (Ms(jxTimeSource().NowNs()) == 500.333) THandheldPlatform::ClearAllInputEvents();
  };
  // The mark is the platform's 500 ms: 540 is dropped (the whole event,
  // since it was the only touch), 550 is kept, and so is a finger that
  // began before the mark once its later phases come late enough.
  ASSERT_EQ(RunShell("300 touch down 1 88 0\n540 touch down 2 98 0\n550 touch down 3 108 0\n560 touch up 2 98 0\n"
                     "570 touch up 1 88 0\n580 terminate\n"),
            0);
  std::vector<std::pair<int32_t, double>> seen;
  for (const auto& t : Touches()) seen.emplace_back(t.x, t.ms);
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, double>>{{0, 300}, {20, 550}, {10, 560}, {0, 570}}));
}

TEST_F(Touch, DriftOverTenSecondsRebasesTheClockAndIsNeverFiltered) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  WriteSettings("<GameDisplayTechnique>iPhone5</GameDisplayTechnique>");
  GameSetsItsDisplay();
  std::vector<std::string> failures;
  mGame.onUpdate = [&](float) {
    if (Ms(jxTimeSource().NowNs()) != 400.333) return;
    const double now = jxGetMsSinceStart() / 1000.0;
    const size_t before = mGame.Of("event").size();
    THostTouch touch;
    touch.id = 9;
    touch.x = 100;
    touch.y = 10;
    // Input clock 1 s behind the platform: stays within the drift, and a
    // mark one minute ahead drops it.
    touch.timestamp = jxTimeSource().NowNs() / 1e9;
    SendTouchEvent(TGLView::getInstance(), {touch}, now + 60);
    if (mGame.Of("event").size() != before) failures.push_back("a touch before the mark was kept");
    // The input clock jumped 20 s (the device slept): the clock is moved
    // again and the mark no longer applies.
    touch.timestamp += 20;
    SendTouchEvent(TGLView::getInstance(), {touch}, now + 60);
    if (mGame.Of("event").size() != before + 1) failures.push_back("the re-based touch was dropped");
  };
  ASSERT_EQ(RunShell("300 touch down 1 10 10\n310 touch up 1 10 10\n410 terminate\n"), 0);
  EXPECT_TRUE(failures.empty()) << failures.front();
  const auto touches = Touches();
  ASSERT_EQ(touches.size(), 3u);
  EXPECT_EQ(touches[2].id, 9u);
  EXPECT_EQ(touches[2].time, touches[0].time + 100) << "re-based onto the platform clock at 400 ms";
}

TEST_F(Touch, NoTouchesWhileTheSplashCoversTheViewOrInteractionIsOff) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  std::vector<uint8_t> pixels(640 * 1136 * 4, 0x40);
  ASSERT_TRUE(jxWritePng(Content("Default-568h.png").c_str(), 640, 1136, pixels.data()));
  // A finger that lands while the splash is up is never seen, not even when
  // it lifts after the game has started.
  ASSERT_EQ(RunShell("100 touch down 1 10 10\n200 touch up 1 10 10\n210 touch down 2 10 10\n220 terminate\n"), 0);
  const auto touches = Touches();
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_DOUBLE_EQ(touches[0].ms, 210.0);
  EXPECT_EQ(touches[0].id, 1u) << "identifiers are the smallest free numbers";

  mGame = shelltest::TGameLog();
  WriteSettings("<userinteractionenabled>0</userinteractionenabled>");
  ASSERT_EQ(RunShell("300 touch down 1 10 10\n310 touch up 1 10 10\n320 terminate\n"), 0);
  EXPECT_TRUE(Touches().empty());
}

// The game ignores input from its first touch on and lets it back in 0.2 s
// later: touches are dropped at once, and for 0.2 s after the off.
TEST_F(Touch, IgnoredInputDropsTouchesAtOnceAndUntilTwoTenthsAfterTheOff) {
  mRefreshHz = 0;  // the edges are a millisecond apart: input must not wait for a refresh
  bool turnedOn = false;
  mGame.onEvent = [&](const TEvent& e) {
    if (e.type != TEvent::kTouchEvent || turnedOn) return;
    turnedOn = true;
    TPlatform::GetInstance()->IgnoreInputEvents(true);
    TRunLoop::Main().PerformAfterMs(200, [] { TPlatform::GetInstance()->IgnoreInputEvents(false); });
  };
  // On at 300, off at 500: interaction is back at 700.
  ASSERT_EQ(RunShell("300 touch down 1 10 10\n301 touch up 1 10 10\n400 touch down 2 20 20\n401 touch up 2 20 20\n"
                     "699 touch down 3 30 30\n699 touch up 3 30 30\n701 touch down 4 40 40\n702 touch up 4 40 40\n"
                     "710 terminate\n"),
            0);
  // Without a display mode a position is in points (half the pixels).
  const auto touches = Touches();
  ASSERT_EQ(touches.size(), 3u);
  EXPECT_EQ(touches[0], TSeenTouch(1, 0, 5, 5));
  EXPECT_DOUBLE_EQ(touches[0].ms, 300.0);
  EXPECT_EQ(touches[1], TSeenTouch(1, 0, 20, 20)) << "the fourth finger";
  EXPECT_DOUBLE_EQ(touches[1].ms, 701.0);
  EXPECT_EQ(touches[2], TSeenTouch(1, 2, 20, 20));
}

namespace {

// A host that records what reaches the key window.
class TFakeHost : public THostApp {
 public:
  TFakeHost() : THostApp(kDesktop) { SetInputReceiver(&mReceiver); }
  THostGLContext* CreateGLContext() override { return nullptr; }
  struct TReceiver : THostInputReceiver {
    void HostTouches(THostTouch::EPhase phase, const std::vector<THostTouch>& touches) override {
      for (const THostTouch& t : touches) seen.push_back({t.id, phase, t.x, t.y});
    }
    void HostTextInput(const str& text) override { texts.push_back(text.get_utf8()); }
    void HostExposed() override {}
    struct T {
      uint32_t id;
      int phase;
      float x, y;
      bool operator==(const T& o) const { return id == o.id && phase == o.phase && x == o.x && y == o.y; }
    };
    std::vector<T> seen;
    std::vector<std::string> texts;
  } mReceiver;

 protected:
  bool Open() override { return true; }
  int Run() override { return 0; }
};

}  // namespace

TEST_F(Touch, MouseDragIsOneFingerAndTouchFingersAreFurtherOnes) {
  TFakeHost host;
  TDesktopInput input(&host);
  input.MouseMotion(10, 10, false, 5);  // hovering is no touch
  input.MouseButton(true, 3, 10, 10, 6);  // nor is another button
  input.MouseButton(true, 1, 100, 50, 10);
  input.MouseMotion(120, 60, true, 20);
  input.Finger(TDesktopInput::kFingerDown, 7, 42, 0.5f, 0.5f, 1136, 640, 25);
  input.MouseButton(false, 1, 130, 70, 30);
  input.Finger(TDesktopInput::kFingerMotion, 7, 42, 0.25f, 0.5f, 1136, 640, 35);
  input.Finger(TDesktopInput::kFingerUp, 7, 42, 0.25f, 0.5f, 1136, 640, 40);
  input.MouseButton(true, 1, 0, 0, 50);
  // A drag that ends outside the window ends when the button is seen up.
  input.MouseMotion(4, 4, false, 60);
  using T = TFakeHost::TReceiver::T;
  // Window pixels become points at the screen scale of 2.
  const std::vector<T> expected = {{1, THostTouch::kBegan, 50, 25},   {1, THostTouch::kMoved, 60, 30},
                                   {2, THostTouch::kBegan, 284, 160}, {1, THostTouch::kEnded, 65, 35},
                                   {2, THostTouch::kMoved, 142, 160}, {2, THostTouch::kEnded, 142, 160},
                                   {1, THostTouch::kBegan, 0, 0},     {1, THostTouch::kEnded, 2, 2}};
  EXPECT_EQ(host.mReceiver.seen, expected);
}

TEST_F(Touch, IgnoredInteractionDropsWholeFingersAndIdsStaySmall) {
  TFakeHost host;
  host.BeginIgnoringInteractionEvents();
  host.BeginIgnoringInteractionEvents();
  host.DeliverTouch(100, THostTouch::kBegan, 1, 1, 0.1);
  host.EndIgnoringInteractionEvents();
  host.DeliverTouch(200, THostTouch::kBegan, 1, 1, 0.2);
  host.EndIgnoringInteractionEvents();
  host.EndIgnoringInteractionEvents();  // more ends than begins change nothing
  EXPECT_FALSE(host.IsIgnoringInteractionEvents());
  host.DeliverTouch(100, THostTouch::kMoved, 2, 2, 0.3);
  host.DeliverTouch(100, THostTouch::kEnded, 2, 2, 0.4);
  host.DeliverTouch(300, THostTouch::kBegan, 3, 3, 0.5);
  host.DeliverTouch(400, THostTouch::kBegan, 4, 4, 0.6);
  host.DeliverTouch(300, THostTouch::kEnded, 3, 3, 0.7);
  host.DeliverTouch(500, THostTouch::kBegan, 5, 5, 0.8);
  std::vector<std::pair<uint32_t, int>> seen;
  for (const auto& t : host.mReceiver.seen) seen.emplace_back(t.id, t.phase);
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int>>{{1, THostTouch::kBegan},
                                                          {2, THostTouch::kBegan},
                                                          {1, THostTouch::kEnded},
                                                          {1, THostTouch::kBegan}}));
}

TEST_F(Touch, DesktopKeysAreTheKeyboardsOnlyWhileItIsShown) {
  TFakeHost host;
  TDesktopInput input(&host);
  input.Text("x");
  host.SetKeyboardVisible(true);
  input.Text("hé");
  input.Key(TDesktopInput::kBackspace);
  input.Key(TDesktopInput::kReturn);
  // Several characters in one text event are one stroke each.
  EXPECT_EQ(host.mReceiver.texts, (std::vector<std::string>{"h", "é", "", "\n"}));
}

TEST_F(Touch, KeyboardStrokesBecomeDownCharacterUp) {
  bool hiddenAfterReturn = false;
  mGame.onInit = [] {
    THandheldPlatform::ExposeKeyboard(TPlatformData::kKeyboardEmail, TPlatformData::kCapitalizeWords);
    THandheldPlatform::SetKeyboardText("Anna");
  };
  mGame.onEvent = [&](const TEvent& e) {
    if (e.type == TEvent::kKeyDownEvent && e.code == TEvent::kEnter)
      hiddenAfterReturn = !THostApp::Shared()->IsKeyboardVisible();
  };
  int fieldType = 0, fieldCaps = -1;
  std::string fieldText;
  mGame.onUpdate = [&](float) {
    const TKeyboardField& field = TGLView::getInstance()->keyboardField();
    fieldType = field.keyboardType;
    fieldCaps = field.autocapitalizationType;
    fieldText = field.text.get_utf8();
  };
  ASSERT_EQ(RunShell("200 text ab\n210 key backspace\n220 text \xF0\x9F\x92\x8D\n230 key return\n240 text c\n250 terminate\n"),
            0);
  EXPECT_EQ(KeyEvents(), (std::vector<int>{7097, 9097, 8097,                    // "ab": one stroke a character
                                           7098, 9098, 8098,
                                           7127, 9127, 8127,                    // deletion
                                           7000 + 0xD83D, 9000 + 0xD83D, 8000 + 0xD83D,  // a ring: its first UTF-16 unit
                                           7013, 9013, 8013}));                 // return; then the keyboard is gone
  EXPECT_TRUE(hiddenAfterReturn) << "return hides the keyboard before the game hears it";
  EXPECT_EQ(fieldType, 7) << "e-mail keyboard";
  EXPECT_EQ(fieldCaps, 1) << "words";
  EXPECT_EQ(fieldText, "Anna") << "typing never changes the field";
}

TEST_F(Touch, TextBeforeThePlatformIsDroppedWithAnError) {
  TKeyboardController controller;
  TKeyboardField field;
  TDbgCapture log;
  EXPECT_FALSE(controller.textField_shouldChangeCharactersInRange_replacementString(field, TTextRange(), "a"));
  EXPECT_EQ(log.Count("ERROR: Received text entry before Platform initialized.  This should be impossible."), 1u);
  const struct {
    const char* text;
    unsigned unit;
  } units[] = {{"", 0}, {"a", 97}, {"é", 0xE9}, {"\xE2\x82\xAC", 0x20AC}, {"\xF0\x9F\x92\x8D", 0xD83D}};
  for (const auto& u : units) EXPECT_EQ(jxFirstUtf16Unit(u.text), u.unit) << u.text;
}
