// Score-server credentials a profile asked to remember.
#pragma once

#include "base/str.h"

namespace CV52 {

class TJxHiscoreUserInfo {
 public:
  // The profile's name.
  str mPlayer;
  // The name and password on the score server.
  str mName;
  str mPassword;
};

}  // namespace CV52
