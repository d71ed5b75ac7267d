// What the machine's network interfaces tell: the hardware address of an
// interface by name, and whether any interface other than loopback is up
// (the network-availability monitor's answer; a test may fix that answer for
// a scope).
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {

enum class EHardwareAddress {
  kFound,        // the six bytes were written
  kNoInterface,  // no interface of that name
  kUnreadable,   // the interface list could not be read
  kNoAddress,    // the interface has no six-byte link-layer address
};

// The link-layer address of the interface `name`.
EHardwareAddress jxGetHardwareAddress(const str& name, uint8_t address[6]);

// True when an interface other than loopback is up and running; the answer a
// TNetworkAvailabilityOverride fixes while one exists.
bool jxIsNetworkAvailable();

// Fixes jxIsNetworkAvailable's answer for the life of the scope (tests).
class TNetworkAvailabilityOverride {
 public:
  explicit TNetworkAvailabilityOverride(bool available);
  ~TNetworkAvailabilityOverride();
  TNetworkAvailabilityOverride(const TNetworkAvailabilityOverride&) = delete;
  TNetworkAvailabilityOverride& operator=(const TNetworkAvailabilityOverride&) = delete;

 private:
  int mPrevious;
};

}  // namespace CV52
