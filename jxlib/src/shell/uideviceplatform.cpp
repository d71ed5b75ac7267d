/*
 * Answers questions about the device's model and system version from two strings, which are taken
 * from the device profile or passed in, and fixed at construction. Version numbers are parsed anew
 * from the string on each call.
 */
#include "shell/uideviceplatform.h"

#include <climits>
#include <string>

#include "host/device.h"

namespace CV52 {

namespace {

// The leading decimal digits of the index-th "."-separated part; 0 when the
// part is missing or starts with anything else. Never overflows.
int VersionPart(const str& version, int index) {
  // For "4.3.1", index 1 starts after the first dot and yields 3; for "7" there is no such dot, so
  // the result is 0.
  const std::string text = version.get_utf8();
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t dot = text.find('.', start);
    if (dot == std::string::npos) return 0;
    start = dot + 1;
  }
  long long value = 0;
  for (size_t i = start; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value cannot grow past what a long long holds, however long the
    // digits run.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

}  // namespace

UIDevicePlatform::UIDevicePlatform() {
  const TDeviceProfile profile = jxGetDeviceProfile();
  mPlatform = profile.mMachine;
  mSystemVersion = profile.mSystemVersion;
}

UIDevicePlatform::UIDevicePlatform(const str& platform, const str& systemVersion)
    : mPlatform(platform), mSystemVersion(systemVersion) {}

str UIDevicePlatform::platformString() const {
  static const struct {
    const char* model;
    const char* name;
  } kNames[] = {
      {"iPhone1,1", "iPhone1G"}, {"iPhone1,2", "iPhone3G"}, {"iPhone2,1", "iPhone3GS"},
      {"iPhone3,1", "iPhone4G"}, {"iPod1,1", "iPod1G"},     {"iPod2,1", "iPod2G"},
      {"iPod3,1", "iPod3G"},     {"iPod4,1", "iPod4G"},     {"i386", "Simulator"},
  };
  // Models must match exactly; an unlisted one is returned under its own identifier.
  for (const auto& entry : kNames)
    if (mPlatform == entry.model) return str(entry.name);
  return mPlatform;
}

// Excludes just these two models, so an unknown model and the simulator count as supporting it.
bool UIDevicePlatform::supportsBluetoothNetworking() const {
  return mPlatform != "iPhone1,1" && mPlatform != "iPod1,1";
}

int UIDevicePlatform::majorSystemVersion() const { return VersionPart(mSystemVersion, 0); }

int UIDevicePlatform::minorSystemVersion() const { return VersionPart(mSystemVersion, 1); }

}  // namespace CV52
