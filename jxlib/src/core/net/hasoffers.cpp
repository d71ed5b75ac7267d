/*
 * Passes launch, event and debug calls straight to one shared host client and keeps no state here;
 * the identifier and key are looked up in the configuration again on each query.
 */
#include "core/net/hasoffers.h"

#include "core/config.h"
#include "base/debug.h"
#include "host/servicerecorders.h"

namespace CV52 {

namespace {

TInstallAttributionClient& Client() { return THostInstallTracker::Shared(); }

}  // namespace

str THasOffers::GetAdvertiserID() { return TConfig::Get(TConfig::kHasOffersAdvertiserID); }
str THasOffers::GetAdvertiserKey() { return TConfig::Get(TConfig::kHasOffersAdvertiserKey); }
bool THasOffers::IsEnabled() { return !GetAdvertiserID().empty() || !GetAdvertiserKey().empty(); }

void THasOffers::StartTracker(const str& advertiserId, const str& advertiserKey) {
  // The handler goes in before the start, so an error raised while starting is logged too; the
  // line is built from the description alone.
  Client().SetErrorHandler([](const str& description) {
    jxWriteDbg(str::getFormatted("THasOffers encountered error: %s", description));
  });
  Client().StartTracker(advertiserId, advertiserKey);
}

void THasOffers::TrackLaunchAsInstall(bool install) { Client().MeasureLaunch(install); }

void THasOffers::TrackEventByID(const str& eventId) {
  if (eventId.empty()) return;
  Client().MeasureEventId(eventId);
}

void THasOffers::EnableDebugOutput(bool on) {
  Client().SetDebugMode(on);
  Client().SetAllowDuplicateRequests(on);
}

}  // namespace CV52
