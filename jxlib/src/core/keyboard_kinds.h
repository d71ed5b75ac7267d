// The on-screen keyboard's kinds and capitalisation modes and the numbers the
// machine knows them by, shared by the platform data, which shows the
// keyboard, and the text fields, which ask for it through the services
// context.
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

  // The platform's numbers for a keyboard type and a capitalisation: number
  // pad, URL and e-mail keyboards, anything else the plain one.
  static constexpr int KeyboardTypeValue(int type) {
    return type == kKeyboardNumberPad ? 4 : type == kKeyboardURL ? 3 : type == kKeyboardEmail ? 7 : 1;
  }
  static constexpr int CapitalizationValue(int type) {
    return type == kCapitalizeNone ? 0 : type == kCapitalizeWords ? 1 : type == kCapitalizeAll ? 3 : 2;
  }
};

}  // namespace CV52
