// The two device identifiers the launch reporters send: the hardware address
// of the network interface named by the setting "macinterface" (default
// "en0", which Linux machines do not have, so the address is normally
// empty), and the advertising identifier, which this platform does not have:
// always empty, as when the user limits ad tracking.
//
// Configuration read: "macinterface".
#pragma once

#include "base/str.h"

class TDeviceInfo {
 public:
  static constexpr const char* kMacInterfaceKey = "macinterface";
  static constexpr const char* kDefaultMacInterface = "en0";

  // Six two-digit upper-case hexadecimal bytes joined by colons; empty, with
  // one debug line, when the interface or its address is missing.
  static CV52::str GetMACAddress();
  static CV52::str GetAdvertiserID();
};
