// One form post to the service backend: fields "game", "install_id" and
// "dh" (the game's handle, the install identifier and the device hash, read
// when the post starts), then the caller's fields in the caller's order,
// URL-encoded and sent by POST to the backend's base address followed by the
// action. The outcome reaches the delegate on the main run loop, never from
// inside postToServer: requestFinished for an answer with a 2xx status,
// requestFailed for any other status, a failed transfer, or a base address
// that is not set (then nothing is sent at all).
//
// Main thread only. Configuration read: through TServerConnector.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/str.h"
#include "host/httptransport.h"
#include "host/runloop.h"

class ServerPoster;

class ServerPosterDelegate {
 public:
  virtual ~ServerPosterDelegate() = default;
  // The poster may be deleted from inside either call.
  virtual void requestFinished(ServerPoster& request) = 0;
  virtual void requestFailed(ServerPoster& request) = 0;
};

class ServerPoster : private CV52::THttpConnectionDelegate {
 public:
  using TFields = std::vector<std::pair<CV52::str, CV52::str>>;

  // initWithAction:andDelegate:. The delegate is not owned.
  ServerPoster(const CV52::str& action, ServerPosterDelegate* delegate);
  ~ServerPoster() override;
  ServerPoster(const ServerPoster&) = delete;
  ServerPoster& operator=(const ServerPoster&) = delete;

  // Builds and starts the post.
  void postToServer(const TFields& fields);

  // The request's identifier, unique in the process.
  int64_t requestIdentifier() const { return mIdentifier; }
  const CV52::str& action() const { return mAction; }
  // The answer's text once finished; the reason once failed.
  const CV52::str& responseString() const { return mResponseString; }
  const CV52::str& lastError() const { return mLastError; }
  int32_t statusCode() const { return mStatusCode; }

  // The body postToServer sends for these fields (the three fixed ones
  // first).
  static CV52::str FormBody(const TFields& fields);

 private:
  void ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) override;
  void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override;
  void ConnectionDidFinishLoading() override;
  void ConnectionDidFail(const CV52::str& error) override;
  // Tells the delegate of the failure; nothing may follow the call.
  void Fail(const CV52::str& why);

  CV52::str mAction;
  ServerPosterDelegate* mDelegate;
  int64_t mIdentifier;
  std::unique_ptr<CV52::THttpConnection> mRequest;
  CV52::TRunLoop::TPerformId mPendingFailure = 0;
  std::vector<uint8_t> mAnswer;
  int32_t mStatusCode = 0;
  CV52::str mResponseString;
  CV52::str mLastError;
};
