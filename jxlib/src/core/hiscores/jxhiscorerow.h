// One row of a score table: a local score of a profile, or an entry of a
// table the score server sent.
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {

class TJxHiscoreRow {
 public:
  int32_t mRank = 0;  // 1 for the best
  int32_t mScore = 0;
  // The profile's name (local) or the player's name (server).
  str mName;
  // Free text the game attaches to the score.
  str mGameData;
  // The game version that made the score.
  str mVersion;
  // Server rows: the entry is anonymous. Local rows always carry true.
  bool mAnonymous = true;
  // Local rows: the server has accepted the score.
  bool mSubmitted = false;
  // The score's identifier, a GUID text made when it was recorded.
  str mGuid;
};

}  // namespace CV52
