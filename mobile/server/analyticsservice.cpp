/*
 * Sends analytics events through one poster each and owns every poster, keyed by its request
 * identifier, until its outcome arrives. Success and failure both end in Done, which drops the
 * poster and passes the outcome to the responder, if there is one.
 */
#include "mobile/server/analyticsservice.h"

#include <utility>

#include "core/services.h"
#include "mobile/utilities/luaresponder.h"

using CV52::str;

AnalyticsService* AnalyticsService::getInstance() {
  CV52::TServiceRegistry& services = CV52::TEngineServices::Get().mGameServices;
  if (AnalyticsService* service = services.Find<AnalyticsService>()) return service;
  return services.Install(std::make_unique<AnalyticsService>());
}

void AnalyticsService::clearInstance() { CV52::TEngineServices::Get().mGameServices.Remove<AnalyticsService>(); }

AnalyticsService::~AnalyticsService() = default;

void AnalyticsService::sendAnalyticEvent(const str& event, const str& data) {
  auto poster = std::make_unique<ServerPoster>(str("api/analytics/"), this);
  ServerPoster* p = poster.get();
  // Stored before the post starts, so Done can find it by identifier; the raw pointer was taken
  // first because the move empties `poster`.
  mPosters[p->requestIdentifier()] = std::move(poster);
  p->postToServer({{str("event_type"), event}, {str("data"), data}});
}

void AnalyticsService::setResponder(std::unique_ptr<LuaResponder> responder) { mResponder = std::move(responder); }

void AnalyticsService::Done(ServerPoster& request, bool success) {
  const int64_t id = request.requestIdentifier();
  // `request` is this very poster, so it is held in a local and lives until Done returns.
  std::unique_ptr<ServerPoster> done = std::move(mPosters[id]);
  mPosters.erase(id);
  // Moved out before the call, so a responder set from within it is not lost.
  std::unique_ptr<LuaResponder> responder = std::move(mResponder);
  if (!responder) return;
  if (success)
    responder->DoOnSuccess();
  else
    responder->DoOnError();
}

void AnalyticsService::requestFinished(ServerPoster& request) { Done(request, true); }
void AnalyticsService::requestFailed(ServerPoster& request) { Done(request, false); }
