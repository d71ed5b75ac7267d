// A medal a profile has earned.
#pragma once

#include "base/str.h"

namespace CV52 {

class TJxMedal {
 public:
  str mName;
  // "game": earned once per game; "type": once per game mode.
  str mType;
  // The table name that was current when it was earned.
  str mMode;
  str mGameData;
  bool mSubmitted = false;
};

}  // namespace CV52
