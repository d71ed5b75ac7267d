/*
 * Drives the window manager with hand-made events and messages and checks where they end up. Most
 * tests stack modal windows above a screen, put probe windows inside that write what they receive
 * into a log, and compare that log or the messages a catcher took. Posted messages wait for
 * DispatchMessages and windows given to SafeDestroyWindow wait for ClearDestroyedWindows, so the
 * order of those calls is part of what is tested. One group runs a script flow that waits for
 * messages; the last group covers the modal windows themselves, with their hotkeys, listeners,
 * opacity and closing.
 */
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include "base/debug.h"
#include "core/lua/script.h"
#include "core/window/window_support.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

using WindowManagerRouting = WindowFixture;

// Collects the messages that reach the top of the chain.
class TCatcher : public TModalWindow {
 public:
  // Returning true takes the message, so it goes no further. It is recorded as the numeric type, a
  // colon and the name; the name may hold colons itself, as in "4:mouse:up".
  bool OnMessage(TMessage* message) override {
    mSeen.push_back(std::to_string(message->GetType()) + ":" + message->GetName().get_utf8());
    return true;
  }
  std::vector<std::string> mSeen;
};

TEST_F(WindowManagerRouting, UntakenTapsAndKeysBecomeAnyKeyMessages) {
  std::vector<std::string> log;
  MakeScreen(200, 200);
  TCatcher* dialog = new TCatcher();
  dialog->SetWindowSize(200, 200);
  mWm->PushModal(dialog);
  // The button covers only the corner up to 50,50. The tap at 100,100 therefore misses it and
  // becomes a message, while the one at 10,10 is taken by it and leaves nothing for the dialog.
  TProbe* button = new TProbe(&log, "button", TRect(0, 0, 50, 50));
  dialog->AdoptChild(button, false);
  button->mTakeDown = button->mTakeUp = true;

  struct SCase {
    const char* what;
    std::vector<TEvent> events;
    std::vector<std::string> seen;
  };
  // A key with a name is reported as "key:" and that name, unlike a character key, which is
  // reported as "raw:" and the character.
  TEvent tail(TEvent::kKeyDownEvent, TEvent::kTab);
  const SCase kCases[] = {
      {"untaken tap", {MouseEvent(1, 100, 100), MouseEvent(3, 100, 100)}, {"4:mouse:up"}},
      {"taken tap", {MouseEvent(1, 10, 10), MouseEvent(3, 10, 10)}, {}},
      {"key a", {TEvent(TEvent::kKeyDownEvent, 'a')}, {"4:raw:a"}},
      {"negative key", {tail}, {"4:key:Tab"}},
      {"key up", {TEvent(TEvent::kKeyUpEvent, 'a')}, {}},
  };
  for (const SCase& c : kCases) {
    // All rows share one dialog, so its record is emptied first. The messages have arrived by the
    // time HandleEvent returns; no separate dispatch is needed.
    dialog->mSeen.clear();
    for (const TEvent& e : c.events) mWm->HandleEvent(&e);
    EXPECT_EQ(dialog->mSeen, c.seen) << c.what;
  }
}

TEST_F(WindowManagerRouting, AListenerThatRemovesItselfDoesNotStopDeliveryToTheOthers) {
  std::vector<std::string> log;
  MakeScreen(200, 200);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  mWm->PushModal(dialog);
  TProbe* probes[3];
  const char* names[3] = {"one", "two", "three"};
  // The probes all cover the whole dialog, so position cannot decide who gets the move; only the
  // order in which they registered does.
  for (int i = 0; i < 3; ++i) {
    probes[i] = new TProbe(&log, names[i], TRect(0, 0, 200, 200));
    dialog->AdoptChild(probes[i], false);
    probes[i]->SetMouseListen(true);
  }
  // The list shrinks while the event is being delivered. A plain walk by index over the changed
  // list would move "two" into the slot just visited and skip it.
  probes[0]->mRemoveSelfOnMove = true;
  probes[1]->mTakeMove = true;
  TEvent move = MouseEvent(TEvent::kMouseMoveEvent, 5, 5);
  mWm->HandleEvent(&move);
  // The listeners in registration order: one leaves the list and declines,
  // two still gets the event and takes it, which consumes it.
  EXPECT_EQ(log, (std::vector<std::string>{"one move 5,5", "two move 5,5"}));
  EXPECT_FALSE(dialog->IsMouseListener(probes[0]));
}

TEST_F(WindowManagerRouting, PopModalByNamePopsDownToTheNamedModalAndRestartsTheNewTopsClock) {
  MakeScreen(200, 200);
  TModalWindow* base = MakeModal("base", TRect(0, 0, 100, 100));
  mWm->PushModal(base);
  TModalWindow* dlg = MakeModal("dlg", TRect(0, 0, 100, 100));
  mWm->PushModal(dlg);
  mWm->PushModal(MakeModal("mid", TRect(0, 0, 100, 100)));
  mWm->PushModal(MakeModal("top", TRect(0, 0, 100, 100)));
  // Five counts the screen at the bottom, then base, dlg, mid and top.
  ASSERT_EQ(mWm->GetModalStack().size(), 5u);
  // A name that is not on the stack must pop nothing, rather than run down to the screen, and must
  // not abort the drawing.
  mWm->PopModal(str("nothing"));
  EXPECT_EQ(mWm->GetModalStack().size(), 5u);
  EXPECT_FALSE(mWm->IsDrawAborted());
  // Covered modals' clocks are paused.
  const uint32_t before = base->GetClock()->GetTime();
  // The named modal goes as well as those above it: top, mid and dlg are popped, which leaves the
  // screen and base.
  mWm->PopModal(str("dlg"));
  ASSERT_EQ(mWm->GetModalStack().size(), 2u);
  EXPECT_EQ(mWm->GetTopModalWindow(), base);
  EXPECT_EQ(mWm->GetFocus(), base);
  EXPECT_TRUE(mWm->IsDrawAborted());
  EXPECT_FALSE(base->GetClock()->Pause());  // running again: Pause answers false
  (void)before;
  // By id as well.
  TModalWindow* byId = MakeModal("", TRect(0, 0, 10, 10));
  mWm->PushModal(byId);
  mWm->PopModal(byId->GetID());
  EXPECT_EQ(mWm->GetTopModalWindow(), base);
}

TEST_F(WindowManagerRouting, SafeDestructionDeletesEachWindowOnceAndWarnsOnTheSecondCall) {
  MakeScreen(200, 200);
  int deleted = 0;
  std::vector<std::string> log;
  TProbe* parent = new TProbe(&log, "parent", TRect(0, 0, 100, 100));
  mWm->GetScreen()->AdoptChild(parent, false);
  TProbe* child = new TProbe(&log, "child", TRect(0, 0, 10, 10));
  parent->AdoptChild(child, false);
  // Both probes count into one integer, so a window deleted twice would show up as a total that is
  // too high.
  parent->mDeleted = &deleted;
  child->mDeleted = &deleted;
  {
    TDbgCapture warnings;
    mWm->SafeDestroyWindow(child);
    // The repeated call may only warn. Were the child entered a second time, clearing the list
    // would delete it twice.
    mWm->SafeDestroyWindow(child);
    EXPECT_EQ(warnings.Count("Warning:: Calling SafeDestroyWindow twice on the same window"), 1u);
  }
  // The child left its parent: the parent's destruction does not reach it.
  EXPECT_EQ(child->GetParent(), nullptr);
  // The parent is taken off the screen first. Both windows are then pending but still alive, which
  // is why the count stays 0 until the list is cleared.
  mWm->GetScreen()->OrphanChild(parent);
  mWm->SafeDestroyWindow(parent);
  EXPECT_EQ(deleted, 0);
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(deleted, 2);

  // A pending window inside a window deleted first leaves the list.
  TProbe* outer = new TProbe(&log, "outer", TRect(0, 0, 100, 100));
  TProbe* inner = new TProbe(&log, "inner", TRect(0, 0, 10, 10));
  outer->AdoptChild(inner, false);
  outer->mDeleted = &deleted;
  inner->mDeleted = &deleted;
  // The holder is never pushed and has no counter, so only outer and inner add to the total: 2 + 2
  // = 4. Both the holder and a window nested in it are pending here, and each probe must still be
  // deleted exactly once.
  TModalWindow* holder = MakeModal("holder", TRect(0, 0, 100, 100));
  holder->AdoptChild(outer, false);
  mWm->SafeDestroyWindow(holder);
  mWm->SafeDestroyWindow(inner);
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(deleted, 4);
}

TEST_F(WindowManagerRouting, AMessageWhoseTargetWasDestroyedGoesToTheFocusWindow) {
  std::vector<std::string> log;
  MakeScreen(200, 200);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  mWm->PushModal(dialog);
  TProbe* focus = new TProbe(&log, "focus", TRect(0, 0, 10, 10));
  TProbe* gone = new TProbe(&log, "gone", TRect(0, 0, 10, 10));
  dialog->AdoptChild(focus, false);
  dialog->AdoptChild(gone, false);
  focus->mTakeMessages = true;
  mWm->SetFocus(focus);
  // Queued, then destroyed at once (not through the deferred path).
  TCountedMessage::sLive = 0;
  mWm->PostWindowMessage(new TCountedMessage(TMessage::kGeneric, "queued", gone));
  // The queued message still names this window as its target. Dispatching has to notice that the
  // window is gone instead of calling into freed memory.
  dialog->OrphanChild(gone);
  delete gone;
  mWm->DispatchMessages();
  EXPECT_EQ(log, std::vector<std::string>{"focus message queued"});
  // Dispatching deletes the message even though its receiver was not the one it was addressed to.
  EXPECT_EQ(TCountedMessage::sLive, 0);
}

TEST_F(WindowManagerRouting, AnUnhandledMessageBelowAModalReachesTheScriptSideAndIsDeletedOnce) {
  MakeScreen(200, 200);
  std::vector<std::string> log;
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  mWm->PushModal(dialog);
  TProbe* leaf = new TProbe(&log, "leaf", TRect(0, 0, 10, 10));
  dialog->AdoptChild(leaf, false);
  TCountedMessage::sLive = 0;
  {
    TDbgCapture lines;
    // The leaf does not take messages yet, and no window above it does, so the message ends at the
    // manager. This fixture has no script, hence the "[no script]" in the debug output.
    leaf->SendWindowMessage(new TCountedMessage(TMessage::kGeneric, "lost", nullptr));
    EXPECT_TRUE(lines.Contains("TWindowManager::OnScriptMessage dumps message["));
    EXPECT_TRUE(lines.Contains("without processing [no script]"));
  }
  EXPECT_EQ(TCountedMessage::sLive, 0);
  // The same send is repeated with a window that takes the message. The sender gives up ownership
  // in both cases, and the live count must return to 0 either way.
  leaf->mTakeMessages = true;
  leaf->SendWindowMessage(new TCountedMessage(TMessage::kGeneric, "taken", nullptr));
  EXPECT_EQ(TCountedMessage::sLive, 0);
}

TEST_F(WindowManagerRouting, AfterTheScreenIsPoppedEventsAreDroppedAndNothingIsDrawn) {
  std::vector<std::string> log;
  TScreen* screen = MakeScreen(200, 200);
  TProbe* probe = new TProbe(&log, "probe", TRect(0, 0, 200, 200));
  screen->AdoptChild(probe, false);
  // Popping the screen empties the stack at once, but the screen itself lives until the next event
  // is handled. Neither screen nor probe may be used after that.
  mWm->PopModal(str("_screen_"));
  EXPECT_EQ(mWm->GetTopModalWindow(), nullptr);
  TEvent down = MouseEvent(TEvent::kMouseDownEvent, 5, 5);
  mWm->HandleEvent(&down);  // the screen is deleted here, and the event dropped
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(mWm->HasScreen());
  mWm->DrawStack();
  EXPECT_TRUE(log.empty());
}

// What an event the game or the machine sends does to the screen flow,
// which waits for a message and writes down each one it gets ("nil" for a
// wake without one): a tick wakes it with nothing, whoever has the focus;
// a key down becomes "any key" only when a focus window left it untaken,
// not when there is no focus window and the top modal was asked.
using WindowManagerEvents = WindowScriptFixture;

TEST_F(WindowManagerEvents, ATickWakesTheFlowAndOnlyAFocusWindowsUntakenKeyDownIsAnyKey) {
  // The loop never ends, so each wake writes one entry and waits again. The "or 'nil'" turns a
  // wake without a message into text; an empty log thus means the flow was not woken at all.
  StartFlow("while true do local m = WaitForMessage() table.insert(gTestLog, m and m.name or 'nil') end");
  ASSERT_TRUE(mScript->IsWaitingForMessage());
  const struct {
    const char* what;
    TEvent event;
    bool focus;
    std::string log;
  } kCases[] = {
      {"a tick with a focus window", TEvent(TEvent::kTickEvent), true, "nil"},
      {"a tick without one", TEvent(TEvent::kTickEvent), false, "nil"},
      {"an untaken key down of the focus window", TEvent(TEvent::kKeyDownEvent, 'a'), true, "raw:a"},
      {"an untaken named key of the focus window", TEvent(TEvent::kKeyDownEvent, TEvent::kTab), true, "key:Tab"},
      {"a key down the top modal left untaken", TEvent(TEvent::kKeyDownEvent, 'a'), false, ""},
      {"a named key the top modal left untaken", TEvent(TEvent::kKeyDownEvent, TEvent::kTab), false, ""},
      {"a key up", TEvent(TEvent::kKeyUpEvent, 'a'), true, ""},
      {"a character", TEvent(TEvent::kCharEvent, 'a'), true, ""},
      {"a display change", TEvent(TEvent::kDisplayChangeEvent), true, ""},
  };
  for (const auto& c : kCases) {
    // The flow looks up the global gTestLog each time it writes, so replacing the table between
    // rows clears the log without restarting the flow.
    ASSERT_TRUE(jxLuaRunMain(mScript, "gTestLog = {}"));
    // The same key down is tried with and without a focus window: with one, an untaken 'a' reaches
    // the flow as "raw:a"; without one, it leaves the log empty.
    mWm->SetFocus(c.focus ? static_cast<TWindow*>(mScreen) : nullptr);
    mWm->HandleEvent(&c.event);
    EXPECT_EQ(Log(), c.log) << c.what;
    EXPECT_TRUE(mScript->IsWaitingForMessage()) << c.what << ": the flow waits again";
  }
}

using ModalWindows = WindowFixture;

// Modifiers come out in lower case in the fixed order shift, ctrl, alt, with "control" shortened
// to "ctrl". A key of one character is raised to upper case and a longer key name is lowered, so
// "alt-ctrl-F1" becomes "ctrl-alt-f1". A leading "@" is kept, and "@" alone is left as it is.
TEST_F(ModalWindows, NormalizeKeyString) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {{"Ctrl-Shift-x", "shift-ctrl-X"}, {"shift-control-X", "shift-ctrl-X"}, {"shift-ctrl-x", "shift-ctrl-X"},
                {"Enter", "enter"},               {"@a", "@A"},                     {"@", "@"},
                {"alt-ctrl-F1", "ctrl-alt-f1"},   {"x", "X"},                       {"Alt-shift-q", "shift-alt-Q"}};
  for (const auto& c : kCases)
    EXPECT_EQ(std::string(TModalWindow::NormalizeKeyString(str(c.in)).get_utf8()), c.out) << c.in;
}

TEST_F(ModalWindows, HotkeysListenersAndOpaqueChildren) {
  MakeScreen(100, 100);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 100, 100));
  mWm->PushModal(dialog);
  // Stored as "@x" and looked up as "@X": both spellings are brought to the same form. The key
  // press below shows that "@" stands for the Alt modifier.
  dialog->AddHotkey(str("@x"), str("ok"));
  EXPECT_EQ(std::string(dialog->GetHotkey(str("@X")).get_utf8()), "ok");
  {
    TDbgCapture errors;
    EXPECT_TRUE(dialog->OnKeyDown('x', TEvent::kAltModifier));
    EXPECT_TRUE(jxGetIgnoreNextChar());
  }
  // This flag is global and was set by the hotkey above; left on, it would spoil the check that an
  // unmatched key does not set it.
  jxSetIgnoreNextChar(false);
  // An empty action removes the hotkey.
  dialog->AddHotkey(str("@x"), str());
  EXPECT_TRUE(dialog->GetHotkey(str("@X")).empty());
  EXPECT_FALSE(dialog->OnKeyDown('x', 0));
  EXPECT_FALSE(jxGetIgnoreNextChar());

  TWindow* w = new TWindow();
  dialog->AdoptChild(w, false);
  dialog->AddMouseListener(w);
  // Adding the same listener again must not give it a second entry, or it would get each event
  // twice.
  dialog->AddMouseListener(w);
  EXPECT_EQ(dialog->GetMouseListeners().size(), 1u);
  dialog->SetListenersChanged(false);
  // The dialog is not in its own listener list, so removing it changes nothing and must not mark
  // the list as changed.
  dialog->RemoveMouseListener(dialog);
  EXPECT_FALSE(dialog->GetListenersChanged());

  // A full-size opaque child makes the dialog opaque until it goes.
  EXPECT_FALSE(dialog->GetFlags() & TWindow::kOpaque);
  w->SetFlags(w->GetFlags() | TWindow::kOpaque);
  // The child was flagged opaque while it still had no size. Only now does it cover the dialog's
  // 100 x 100, so the dialog's own flag has to follow a change of size too.
  w->SetWindowSize(100, 100);
  EXPECT_TRUE(dialog->GetFlags() & TWindow::kOpaque);
  dialog->OrphanChild(w);
  EXPECT_FALSE(dialog->GetFlags() & TWindow::kOpaque);
  delete w;
  // The screen stays opaque without opaque children.
  EXPECT_TRUE(mWm->GetScreen()->GetFlags() & TWindow::kOpaque);
}

TEST_F(ModalWindows, DestructionPostsOneModalClosedNamedWithTheId) {
  MakeScreen(100, 100);
  TCatcher* catcher = new TCatcher();
  mWm->PushModal(catcher);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 10, 10));
  // The id is copied into a string because the dialog is deleted before the comparison.
  const std::string id = dialog->GetID().get_utf8();
  delete dialog;
  // The destructor only queues its message. The dialog was never pushed, yet the message still
  // reaches the catcher, which is the top modal.
  mWm->DispatchMessages();
  EXPECT_EQ(catcher->mSeen, std::vector<std::string>{"6:" + id});
}

TEST_F(ModalWindows, EnterAndEscapeSendTheDefaultActionAndCloseMessagesPop) {
  MakeScreen(100, 100);
  TCatcher* dialog = new TCatcher();
  dialog->SetName(str("dlg"));
  mWm->PushModal(dialog);
  // These are character events, not key downs. Enter and Escape each give a message of type 2 with
  // an empty name, and 'q' gives none.
  TEvent enter(TEvent::kCharEvent, TEvent::kEnter);
  TEvent escape(TEvent::kCharEvent, TEvent::kEscape);
  TEvent other(TEvent::kCharEvent, 'q');
  mWm->HandleEvent(&enter);
  mWm->HandleEvent(&escape);
  mWm->HandleEvent(&other);
  EXPECT_EQ(dialog->mSeen, (std::vector<std::string>{"2:", "2:"}));

  TModalWindow* plain = MakeModal("plain", TRect(0, 0, 10, 10));
  mWm->PushModal(plain);
  // A close message without a name is declined, and one that carries the modal's own id is taken
  // and pops it. Both live on the stack and go straight to OnMessage, so nothing takes ownership
  // of them.
  TMessage unnamed(TMessage::kCloseWindow, str(), nullptr);
  EXPECT_FALSE(plain->OnMessage(&unnamed));
  TMessage close(TMessage::kCloseWindow, plain->GetID(), nullptr);
  EXPECT_TRUE(plain->OnMessage(&close));
  EXPECT_EQ(mWm->GetTopModalWindow(), dialog);
}

}  // namespace
}  // namespace jxtest
