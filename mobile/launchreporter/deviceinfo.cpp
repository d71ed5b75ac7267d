/*
 * Supplies device identifiers as text, with an empty string standing for a missing one, so callers
 * need no separate error path.
 */
#include "mobile/launchreporter/deviceinfo.h"

#include <cstdint>

#include "core/config.h"
#include "base/debug.h"
#include "host/netinterfaces.h"

using CV52::str;

str TDeviceInfo::GetMACAddress() {
  const str name = CV52::TConfig::Get(kMacInterfaceKey, kDefaultMacInterface);
  uint8_t a[6];
  // The bytes in a are read only in the found case; the other cases log their reason and fall out
  // to the empty string.
  switch (CV52::jxGetHardwareAddress(name, a)) {
    case CV52::EHardwareAddress::kFound:
      // Each byte is padded to two digits, so 10, 0, 255 starts the text as "0A:00:FF".
      return str::getFormattedUnsafe("%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    case CV52::EHardwareAddress::kNoInterface:
      CV52::jxWriteDbgVerbose("Error: if_nametoindex error");
      break;
    case CV52::EHardwareAddress::kUnreadable:
      CV52::jxWriteDbgVerbose(str::getFormatted("Error: the interface list could not be read for %s (setting \"%s\")",
                                                CV52::jxLogExcerpt(name), kMacInterfaceKey));
      break;
    case CV52::EHardwareAddress::kNoAddress:
      CV52::jxWriteDbgVerbose(str::getFormatted("Error: interface %s (setting \"%s\") has no hardware address",
                                                CV52::jxLogExcerpt(name), kMacInterfaceKey));
      break;
  }
  return str();
}

str TDeviceInfo::GetAdvertiserID() { return str(); }
