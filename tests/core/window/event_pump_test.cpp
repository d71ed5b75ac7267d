// The default event pump as a game uses it: a test game whose routines call
// nothing but the pump gets a finger's tap on a Lua button through the
// engine's path to the game (the event routine), the touch manager (which
// presses the button and runs its Lua command) and then the window manager
// (which hands the press to the screen flow in the same event).
#include <memory>

#include "core/event.h"
#include "core/gameroutines.h"
#include "core/services.h"
#include "core/window/button.h"
#include "core/window/event_pump.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

// The test game's routines: the pump and nothing else.
bool GameEvent(const TEvent& event) { return jxPumpEvent(event); }
void GameUpdate(float seconds) { jxPumpUpdate(seconds); }
void GameDraw() { jxPumpDraw(); }

class EventPump : public WindowScriptFixture {
 protected:
  void SetUp() override {
    WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    gGameRoutines.event = &GameEvent;
    gGameRoutines.update = &GameUpdate;
    gGameRoutines.draw = &GameDraw;
  }

  // One frame as the game's update routine runs it.
  void GameFrame() { gGameRoutines.update(0.016f); }

  // A finger's phase at (x, y), handed to the game as the shell hands it.
  bool Finger(uint8_t phase, int x, int y) {
    TEvent event(TEvent::kTouchEvent);
    event.touches = std::make_shared<TEvent::TTouchList>();
    TEvent::TTouchInfo info;
    info.touch = 7;
    info.phase = phase;
    info.x = x;
    info.y = y;
    event.touches->Add(info);
    return TEngineServices::Get().SendEvent(event);
  }
};

TEST_F(EventPump, AGameWhoseRoutinesCallOnlyThePumpGetsATapOnALuaButton) {
  // The flow opens the screen and notes every message it takes.
  StartFlow("local previous = WaitForMessage "
            "WaitForMessage = function(...) local m = previous(...) "
            "if m then table.insert(gTestLog, 'message ' .. tostring(m.type) .. ' ' .. tostring(m.name)) end "
            "return m end "
            "DoMainWindow('tap_screen.lua')");
  for (int i = 0; i < 10 && mWm->GetTopModalWindow() == mScreen; ++i) GameFrame();
  ASSERT_NE(mWm->GetTopModalWindow(), mScreen) << "the screen was not opened";
  TButton* go = TWindow::GetCast<TButton>(mWm->GetTopModalWindow()->GetChildWindow(str("go"), -1));
  ASSERT_NE(go, nullptr);
  // Whatever the opening noted is not the tap's.
  jxLuaRunMain(mScript, "gTestLog = {}");

  EXPECT_TRUE(Finger(TEvent::TTouchInfo::kBegan, 60, 80)) << "the button takes the finger";
  EXPECT_EQ(Eval("gTaps"), "nil") << "a press waits for the finger to lift";
  Finger(TEvent::TTouchInfo::kEnded, 61, 81);
  // One event: the touch manager pressed the button, whose Lua command ran
  // and whose press was posted; the window manager, next, handed the press
  // to the flow.
  EXPECT_EQ(Eval("gTaps"), "1");
  EXPECT_EQ(Log(), "command|message 3 go");

  // A finger beside the button presses nothing.
  EXPECT_FALSE(Finger(TEvent::TTouchInfo::kBegan, 200, 300));
  Finger(TEvent::TTouchInfo::kEnded, 200, 300);
  GameFrame();
  EXPECT_EQ(Eval("gTaps"), "1");
}

}  // namespace
}  // namespace jxtest
