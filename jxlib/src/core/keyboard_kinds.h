// The on-screen keyboard's kinds and capitalisation modes, shared by the
// platform data, which shows the keyboard, and the text fields, which ask
// for it through the services context.
#pragma once

namespace CV52 {

struct TKeyboardKinds {
  enum EKeyboardType { kKeyboardDefault = 0, kKeyboardNumberPad = 1, kKeyboardURL = 2, kKeyboardEmail = 3 };
  enum EKeyboardAutocapitalizationType {
    kCapitalizeSentences = 0,
    kCapitalizeNone = 1,
    kCapitalizeWords = 2,
    kCapitalizeAll = 3,
  };
};

}  // namespace CV52
