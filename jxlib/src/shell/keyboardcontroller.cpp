/*
 * Reduces a text change to one 16-bit key code and sends it to the engine as three events. An
 * empty replacement counts as backspace and a line feed as enter. Of a longer replacement just the
 * first character gets through.
 */
#include "shell/keyboardcontroller.h"

#include "core/services.h"
#include "base/debug.h"
#include "core/event.h"
#include "core/platformdata.h"
#include "shell/handheldplatform.h"

namespace CV52 {

unsigned jxFirstUtf16Unit(const str& text) {
  if (text.empty()) return 0;
  const unsigned codepoint = text[0];
  if (codepoint < 0x10000) return codepoint;
  // U+1F600, for example: 0x1F600 - 0x10000 = 0xF600, shifted right by 10 gives 0x3D, so the
  // result is 0xD83D.
  return 0xD800 + ((codepoint - 0x10000) >> 10);
}

bool TKeyboardController::textField_shouldChangeCharactersInRange_replacementString(TKeyboardField& field,
                                                                                    TTextRange range,
                                                                                    const str& replacement) {
  (void)field;
  (void)range;
  TEngineServices& services = TEngineServices::Get();
  if (!services.HasPlatform()) {
    jxWriteDbg("ERROR: Received text entry before Platform initialized.  This should be impossible.");
    return false;
  }
  int32_t key = replacement.empty() ? TEvent::kBackspace : static_cast<int32_t>(jxFirstUtf16Unit(replacement));
  // A line feed (10) closes the keyboard before the game receives it as enter.
  if (key == 10) {
    THandheldPlatform::HideKeyboard();
    key = TEvent::kEnter;
  }
  const int32_t code = static_cast<int32_t>(static_cast<uint16_t>(key));
  for (const int32_t type : {TEvent::kKeyDownEvent, TEvent::kCharEvent, TEvent::kKeyUpEvent})
    services.SendEvent(TEvent(type, code));
  return false;
}

}  // namespace CV52
