/*
 * Builds the address of the launch report from the configured host, the application id and two
 * device values, hashing the hardware address on the way.
 */
#include "mobile/launchreporter/w3ilaunchreporter.h"

#include <string>

#include "core/config.h"
#include "base/debug.h"
#include "mobile/coreservices/md5.h"
#include "mobile/coreservices/sha1.h"
#include "mobile/launchreporter/deviceinfo.h"

using CV52::str;

str TW3iLaunchReporter::ComposeURL(const str& trackingHost, uint32_t appId, const str& idfa, const str& mac) {
  std::string md5Text;
  std::string sha1Text;
  if (!mac.empty()) {
    SHA1 sha1;
    sha1.Input(mac.get_utf8(), static_cast<unsigned>(mac.bytes()));
    unsigned words[5];
    // Each word is printed without padding, so 0x0012AB34 adds "12AB34" and the joined text can be
    // shorter than 40 characters.
    if (sha1.Result(words))
      for (unsigned w : words) sha1Text += str::getFormattedUnsafe("%X", w).get_utf8();
    MD5 md5;
    md5Text = md5.digestString(mac.get_utf8());
  }
  std::string url = std::string(trackingHost.get_utf8()) +
                    "/PublicServices/MobileTrackingApiRestV1.svc/AppWasRun?AppId=" + std::to_string(appId) +
                    "&iOSIDFA=" + idfa.get_utf8() + "&iOSMD5WLANMAC=" + md5Text + "&iOSSha1HashedMac=" + sha1Text;
  // Only the first space is replaced: "a b c" becomes "a+b c".
  const size_t space = url.find(' ');
  if (space != std::string::npos) url[space] = '+';
  return str(url.c_str());
}

str TW3iLaunchReporter::BuildURL() {
  const str host = CV52::TConfig::Get(kTrackingHostKey);
  // An empty host is only logged here; the address is still composed and then begins with
  // "/PublicServices".
  if (host.empty())
    CV52::jxWriteDbgVerbose(str::getFormatted("TW3iLaunchReporter: setting \"%s\" is empty; the launch report is not sent",
                                              kTrackingHostKey));
  return ComposeURL(host, mAppId, TDeviceInfo::GetAdvertiserID(), TDeviceInfo::GetMACAddress());
}
