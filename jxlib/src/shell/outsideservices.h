// The outside services the application shell starts: the crash reporter's
// configuration here, the install tracker's in core/net/hasoffers.h (the
// game's launch reporting calls it too). The clients themselves are the
// host's local recorders (host/servicerecorders.h): nothing leaves the
// machine. The social-network hooks are in core/net/notifications.h.
#pragma once

#include "core/net/hasoffers.h"
#include "core/str.h"

namespace CV52 {

class THockeyApp {
 public:
  static str GetLiveAppID();
  static str GetBetaAppID();
  // A live or a beta identifier is configured.
  static bool IsEnabled();
  // Fills the text attached to crash reports; null unless the crash-report
  // component sets it.
  static void (*sApplicationLogCallback)(str& log);
};

}  // namespace CV52
