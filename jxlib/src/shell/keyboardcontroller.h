// The delegate of the hidden text field behind the on-screen keyboard: each
// stroke becomes a key-down, a character and a key-up event for the game,
// and the field's own text never changes.
#pragma once

#include "base/str.h"

namespace CV52 {

struct TKeyboardField;

// A range of UTF-16 units in the field's text.
struct TTextRange {
  int location = 0;
  int length = 0;
};

class TKeyboardController {
 public:
  // Always false: the field keeps its text.
  bool textField_shouldChangeCharactersInRange_replacementString(TKeyboardField& field, TTextRange range,
                                                                 const CV52::str& replacement);
};

// The first UTF-16 unit of a UTF-8 text (a lead surrogate for a character
// beyond the basic plane); 0 for an empty text.
unsigned jxFirstUtf16Unit(const str& text);

}  // namespace CV52
