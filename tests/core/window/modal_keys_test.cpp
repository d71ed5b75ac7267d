// Enter, Escape and hotkeys in a dialog before buttons exist: a hotkey that
// finds no button writes the error line and still takes the key, and Enter
// and Escape send the default action from the focus window up to the dialog.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "core/window/window_support.h"

namespace jxtest {
namespace {

using ModalKeys = WindowFixture;

TEST_F(ModalKeys, EnterAndEscapeSendTheDefaultActionFromTheFocusWindowAndHotkeysWithoutButtonsAreTaken) {
  std::vector<std::string> log;
  MakeScreen(200, 200);
  TModalWindow* dialog = MakeModal("dialog", TRect(0, 0, 200, 200));
  mWm->PushModal(dialog);
  TProbe* field = new TProbe(&log, "field", TRect(0, 0, 100, 100));
  TProbe* inner = new TProbe(&log, "inner", TRect(10, 10, 50, 50));
  dialog->AdoptChild(field, false);
  field->AdoptChild(inner, false);
  field->mTakeMessages = true;
  mWm->SetFocus(inner);

  const struct {
    int code;
    bool taken;
  } kKeys[] = {{TEvent::kEnter, true}, {TEvent::kEscape, true}, {'q', false}, {TEvent::kBackspace, false}};
  for (const auto& k : kKeys) {
    log.clear();
    EXPECT_EQ(dialog->OnChar(str(k.code)), k.taken) << k.code;
    // The message starts at the focus window and climbs to the first window
    // that takes it; a key the dialog does not take sends nothing.
    const std::vector<std::string> expected =
        k.taken ? std::vector<std::string>{"inner message ", "field message "} : std::vector<std::string>{};
    EXPECT_EQ(log, expected) << k.code;
  }

  // A hotkey whose button is missing: the error line, the key taken, the
  // next character swallowed; a key that is no hotkey is not taken.
  dialog->AddHotkey(str("Backspace"), str("missing"));
  TEvent backspace(TEvent::kKeyDownEvent, TEvent::kBackspace);
  {
    TDbgCapture errors;
    EXPECT_TRUE(dialog->HandleEvent(&backspace, false));
    EXPECT_EQ(errors.Count("ERROR: Hot key button not found. Button:'missing'"), 1u);
  }
  EXPECT_TRUE(jxGetIgnoreNextChar());
  jxSetIgnoreNextChar(false);
  TEvent other(TEvent::kKeyDownEvent, 'z');
  EXPECT_FALSE(dialog->HandleEvent(&other, false));
  EXPECT_FALSE(jxGetIgnoreNextChar());
}

}  // namespace
}  // namespace jxtest
