/*
 * Looks up each identifier in the configuration on every call, caching neither, and defines the
 * log callback pointer, null until something sets it.
 */
#include "core/net/hockeyapp.h"

#include "core/config.h"

namespace CV52 {

void (*THockeyApp::sApplicationLogCallback)(str& log) = nullptr;

str THockeyApp::GetLiveAppID() { return TConfig::Get(str(TConfig::kHockeyAppLiveAppID)); }
str THockeyApp::GetBetaAppID() { return TConfig::Get(str(TConfig::kHockeyAppBetaAppID)); }
bool THockeyApp::IsEnabled() { return !GetLiveAppID().empty() || !GetBetaAppID().empty(); }

}  // namespace CV52
