// The device's hardware model and system version as the platform reports
// them: the model text, a readable model name, whether the model can network
// over Bluetooth, and the major and minor parts of the system version.
#pragma once

#include "base/str.h"

namespace CV52 {

class UIDevicePlatform {
 public:
  // This machine: its hardware model text and its system version (the
  // device profile's, host/device.h).
  UIDevicePlatform();
  UIDevicePlatform(const str& platform, const str& systemVersion);

  // The hardware model text, e.g. "iPhone3,1".
  const str& platform() const { return mPlatform; }
  // A readable name for the models this system knows ("iPhone4G"); any
  // other model text unchanged.
  str platformString() const;
  // False only for the first phone and the first player.
  bool supportsBluetoothNetworking() const;
  // The first and second "."-separated parts of the system version as
  // numbers (their leading digits), 0 for a part that is missing.
  int majorSystemVersion() const;
  int minorSystemVersion() const;

 private:
  str mPlatform;
  str mSystemVersion;
};

}  // namespace CV52
