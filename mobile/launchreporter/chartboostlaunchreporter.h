// The interstitial-ad network's launch report, made through the network's
// client (the host's, host/servicerecorders.h, which contacts nobody): the
// application id and signature are set on its shared instance, a session
// is started and an interstitial asked for. The signature is a secret: it
// goes to the client and never into the log.
//
// Read by the game and passed on: "ChartboostAppID", "ChartboostAppSignature"
// (both with no built-in value).
//
// Main thread only.
#pragma once

#include "base/str.h"

class TChartBoostLaunchReporter {
 public:
  static constexpr const char* kAppIdKey = "ChartboostAppID";
  static constexpr const char* kAppSignatureKey = "ChartboostAppSignature";

  static void ReportLaunchDirectlyWithSDK(CV52::str appId, CV52::str appSignature);
};
