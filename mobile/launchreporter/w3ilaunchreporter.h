// The offer network's launch report: a GET of the network's tracking address
// with the game's application id, the advertising identifier and two hashes
// of the device's hardware address (MD5 in lower-case hexadecimal, SHA-1 as
// its five words in "%X" each, so without leading zeros); empty hashes
// without an address. No value is escaped; the first space becomes "+".
//
// The tracking address (scheme, host and any port, no final slash) is a
// setting with no built-in value: without it the report is not sent (one
// line) and the call fails at once, so nothing leaves the machine. The
// offer network's application id is a setting the game reads and passes to
// the constructor.
//
// Configuration read: "W3iTrackingHost", "macinterface" (through
// TDeviceInfo). Read by the game: "W3iAppID".
//
// Main thread only.
#pragma once

#include <cstdint>

#include "base/str.h"
#include "mobile/launchreporter/launchreporter.h"

class TW3iLaunchReporter : public TLaunchReporter {
 public:
  static constexpr const char* kTrackingHostKey = "W3iTrackingHost";
  static constexpr const char* kAppIdKey = "W3iAppID";

  explicit TW3iLaunchReporter(uint32_t appId) : TLaunchReporter(CV52::str("w3i"), kGET), mAppId(appId) {}

  CV52::str BuildURL() override;
  // The address for these values.
  static CV52::str ComposeURL(const CV52::str& trackingHost, uint32_t appId, const CV52::str& idfa,
                              const CV52::str& mac);

  uint32_t GetAppId() const { return mAppId; }

 private:
  uint32_t mAppId;
};
