// Analytics events posted to the service backend (action "api/analytics/",
// fields "event_type" and "data"), each poster kept until its post ends.
// Events are not retried. A responder, when one is set, hears each outcome
// and is then let go; nothing in the game sets one.
//
// Main thread only. Configuration read: through TServerConnector (the
// posts).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/str.h"
#include "mobile/server/serverposter.h"

class LuaResponder;

class AnalyticsService : public ServerPosterDelegate {
 public:
  static AnalyticsService* getInstance();
  static void clearInstance();

  AnalyticsService() = default;
  ~AnalyticsService() override;

  void sendAnalyticEvent(const CV52::str& event, const CV52::str& data);

  void setResponder(std::unique_ptr<LuaResponder> responder);
  size_t postsInFlight() const { return mPosters.size(); }

  void requestFinished(ServerPoster& request) override;
  void requestFailed(ServerPoster& request) override;

 private:
  void Done(ServerPoster& request, bool success);

  std::map<int64_t, std::unique_ptr<ServerPoster>> mPosters;
  std::unique_ptr<LuaResponder> mResponder;
};
