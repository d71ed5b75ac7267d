/*
 * Answers questions about the device from the configuration and the platform services. Only the
 * tablet answer is cached; the other two ask the platform on each call.
 */
#include "app/addons/devicehelpers.h"

#include <cstdint>
#include <string>

#include "core/config.h"
#include "core/platformservices.h"
#include "core/services.h"

using CV52::str;

namespace {

// Remote notifications the user allowed to show an alert.
constexpr uint32_t kAlertType = 4;

// mKnown tells a cached "no" from a question not yet asked, since mIsIpad is false in both cases.
struct SDeviceIsIpad {
  bool mKnown = false;
  bool mIsIpad = false;
};

}  // namespace

bool DeviceIsIpad() {
  SDeviceIsIpad& answer = CV52::TEngineServices::Get().mProcessState.Get<SDeviceIsIpad>();
  if (!answer.mKnown) {
    const str model = CV52::TConfig::Get(CV52::TConfig::kDeviceModel);
    answer.mIsIpad = model == "iPad" || model == "iPad Simulator";
    answer.mKnown = true;
  }
  return answer.mIsIpad;
}

bool IsPushNotificationsEnabled() {
  // Tests one bit whatever else is set: 7 & 4 is 4, so true, while 3 & 4 is 0, so false.
  return (CV52::TEngineServices::Get().GetPlatformServices().GetEnabledRemoteNotificationTypes() & kAlertType) != 0;
}

str GetPhysicalMemoryString() {
  uint64_t bytes = 0;
  if (!CV52::TEngineServices::Get().GetPlatformServices().GetPhysicalMemoryBytes(&bytes)) return str("unknown");
  return str(std::to_string(bytes).c_str());
}
