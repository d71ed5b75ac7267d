// The crash reporter's application identifiers, read from the
// configuration; the application's start hands them to the host's crash
// reporter (the application delegate calls it, hence its place beside the
// install tracker of hasoffers.h).
//
// Configuration read: "HockeyAppLiveAppID", "HockeyAppBetaAppID" (both
// empty by default).
//
// Main thread only.
#pragma once

#include "base/str.h"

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
