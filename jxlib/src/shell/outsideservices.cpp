#include "shell/outsideservices.h"

#include "core/platform.h"
#include "host/servicerecorders.h"

namespace CV52 {

void (*THockeyApp::sApplicationLogCallback)(str& log) = nullptr;

str THockeyApp::GetLiveAppID() { return TPlatform::GetConfig(TPlatform::kHockeyAppLiveAppID); }
str THockeyApp::GetBetaAppID() { return TPlatform::GetConfig(TPlatform::kHockeyAppBetaAppID); }
bool THockeyApp::IsEnabled() { return !GetLiveAppID().empty() || !GetBetaAppID().empty(); }

str THasOffers::GetAdvertiserID() { return TPlatform::GetConfig(TPlatform::kHasOffersAdvertiserID); }
str THasOffers::GetAdvertiserKey() { return TPlatform::GetConfig(TPlatform::kHasOffersAdvertiserKey); }
bool THasOffers::IsEnabled() { return !GetAdvertiserID().empty() || !GetAdvertiserKey().empty(); }

void THasOffers::StartTracker(const str& advertiserId, const str& advertiserKey) {
  // The local tracker reports no errors, so nothing is logged here.
  THostInstallTracker::Start(advertiserId, advertiserKey);
}

void THasOffers::EnableDebugOutput(bool on) {
  THostInstallTracker::SetDebugMode(on);
  THostInstallTracker::SetAllowDuplicateRequests(on);
}

}  // namespace CV52
