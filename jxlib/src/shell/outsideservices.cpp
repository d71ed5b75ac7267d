/*
 * Reads the crash reporter's two app IDs from the platform configuration on each call; one
 * non-empty ID is enough to enable it.
 */
#include "shell/outsideservices.h"

#include "core/platform.h"

namespace CV52 {

void (*THockeyApp::sApplicationLogCallback)(str& log) = nullptr;

str THockeyApp::GetLiveAppID() { return TPlatform::GetConfig(TPlatform::kHockeyAppLiveAppID); }
str THockeyApp::GetBetaAppID() { return TPlatform::GetConfig(TPlatform::kHockeyAppBetaAppID); }
bool THockeyApp::IsEnabled() { return !GetLiveAppID().empty() || !GetBetaAppID().empty(); }

}  // namespace CV52
