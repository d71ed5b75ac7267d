// The outside services the application shell starts: the crash reporter's
// and the install tracker's configuration. The clients themselves are the
// host's local recorders (host/servicerecorders.h): nothing leaves the
// machine. The social-network hooks are in core/net/notifications.h.
#pragma once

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

class THasOffers {
 public:
  static str GetAdvertiserID();
  static str GetAdvertiserKey();
  static bool IsEnabled();
  static void StartTracker(const str& advertiserId, const str& advertiserKey);
  // Server-response debugging and duplicate requests, on or off together.
  static void EnableDebugOutput(bool on);
};

}  // namespace CV52
