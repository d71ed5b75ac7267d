// The install-attribution service as the application and the game's launch
// reporting call it: the client is started at launch with the advertiser's
// identifier and key, told whether this launch is an install or an update,
// and given single events by their identifiers. The client is the host's
// (host/servicerecorders.h), which contacts nobody. The key is a secret: it
// goes to the client and nowhere else, never into the log.
//
// Configuration read: "HasOffersAdvertiserID" (default empty),
// "HasOffersAdvertiserKey" (default empty), "HasOffersDebugOutput" (the
// application's start reads it).
//
// Main thread only.
#pragma once

#include "base/str.h"

namespace CV52 {

class THasOffers {
 public:
  static str GetAdvertiserID();
  static str GetAdvertiserKey();
  // An identifier or a key is configured.
  static bool IsEnabled();
  // Starts the client with both values; an error it reports later is
  // logged as "THasOffers encountered error: <description>".
  static void StartTracker(const str& advertiserId, const str& advertiserKey);
  // This launch as an install (true) or an update (false).
  static void TrackLaunchAsInstall(bool install);
  // One event by its identifier (not its name); an empty one sends nothing.
  static void TrackEventByID(const str& eventId);
  // Server-response debugging and duplicate requests, on or off together.
  static void EnableDebugOutput(bool on);
};

}  // namespace CV52
