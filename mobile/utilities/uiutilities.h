// Small utilities for game code and window scripts. So far: identifiers.
//
// Configuration read: none.
#pragma once

#include "core/str.h"

class UIUtilities {
 public:
  // A new random (version 4) UUID from the system's random source, as 36
  // characters: upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12
  // joined by hyphens. The empty text, with one log line, when the system
  // gives no random bytes.
  static CV52::str GenerateUuid();
};
