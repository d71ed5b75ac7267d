// The outside services the application shell starts and notifies: the
// crash reporter's and the install tracker's configuration, and the
// social-network client's lifecycle hooks. The clients themselves are the
// host's local recorders (host/servicerecorders.h): nothing leaves the
// machine.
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

namespace CVFacebookAPI {

// Lifecycle hooks of the social-network client. No social-network session
// exists in this system, so the hooks only reach the recorder and no URL is
// taken.
class TFacebookIOS {
 public:
  static void HandleApplicationWillTerminate();
  static void HandleApplicationDidBecomeActive();
  static bool HandleOpenURL(const CV52::str& url, const CV52::str& sourceApplication);
  // Publishes the install under the client's default application id.
  static void PublishInstall();
};

}  // namespace CVFacebookAPI
