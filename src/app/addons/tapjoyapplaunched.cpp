/*
 * Builds the client's option table and hands it to the platform with the caller's identifier and
 * key, keeping nothing here.
 */
#include "app/addons/tapjoyapplaunched.h"

#include <map>

#include "core/platformservices.h"
#include "core/services.h"

using CV52::str;

void TapjoyAppLaunched(str applicationId, str secretKey) {
  const std::map<str, str> options = {
      {str("TJC_OPTION_ENABLE_LOGGING"), str("yes")},
      {str("TJC_OPTION_COLLECT_MAC_ADDRESS"), str("0")},
  };
  CV52::TEngineServices::Get().GetPlatformServices().ConnectOfferWall(applicationId, secretKey, options);
}
