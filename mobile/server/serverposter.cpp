/*
 * Sends one URL-encoded form to the backend and turns the transport's callbacks into an outcome
 * for the delegate. postToServer reads the address and the fixed fields from the connector, then
 * starts a connection that reports back to this object: the response sets the status, the data
 * fills a capped buffer, and the finish or failure callback chooses the delegate's method. A post
 * that cannot start takes another path, through a task queued on the main run loop. In both paths
 * the delegate's call comes last, because the delegate may delete the poster there.
 */
#include "mobile/server/serverposter.h"

#include <atomic>
#include <string>

#include "base/debug.h"
#include "core/net/percentescape.h"
#include "mobile/server/serverconnector.h"

using CV52::str;

namespace {

// The answer is not read; this much of it is kept for a look in a debugger.
constexpr size_t kMaxKeptAnswer = 64 * 1024;
constexpr int32_t kTimeoutMs = 60000;

int64_t NextIdentifier() {
  // Counting starts at 1, so 0 is never a poster's identifier.
  static std::atomic<int64_t> sNext{1};
  return sNext++;
}

// application/x-www-form-urlencoded: letters, digits and "-_.~" as they are,
// every other byte as %XX.
str FormEscape(const str& text) {
  return CV52::jxPercentEscape(text, [](unsigned char c) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    return !plain;
  });
}

}  // namespace

ServerPoster::ServerPoster(const str& action, ServerPosterDelegate* delegate)
    : mAction(action), mDelegate(delegate), mIdentifier(NextIdentifier()) {}

ServerPoster::~ServerPoster() {
  mRequest.reset();
  // The queued failure captures this object, so it must not outlive it.
  if (mPendingFailure) CV52::TRunLoop::Main().Cancel(mPendingFailure);
}

str ServerPoster::FormBody(const TFields& fields) {
  TServerConnector* connector = TServerConnector::GetInstance();
  TFields all = {{str("game"), connector->GetGameHandle()},
                 {str("install_id"), connector->RetrieveAppUUID()},
                 {str("dh"), connector->RetrieveDeviceHash()}};
  all.insert(all.end(), fields.begin(), fields.end());
  std::string body;
  for (const auto& [name, value] : all) {
    if (!body.empty()) body += '&';
    body += FormEscape(name).get_utf8();
    body += '=';
    body += FormEscape(value).get_utf8();
  }
  return str(body.c_str());
}

void ServerPoster::postToServer(const TFields& fields) {
  mRequest.reset();
  const str base = TServerConnector::GetInstance()->GetServerHostname();
  if (base.empty()) {
    CV52::jxWriteDbgVerbose(str::getFormatted("ServerPoster: no backend address (setting \"%s\", chosen by \"%s\"); %s is "
                                              "not posted",
                                              TServerConnector::ServerAddressKey(), TServerConnector::kServerTypeKey,
                                              mAction));
    Fail(str("no backend address"));
    return;
  }
  CV52::THttpRequest request;
  request.mUrl = base + mAction;
  request.mPost = true;
  request.mTimeoutMs = kTimeoutMs;
  request.mHeaders.emplace_back(str("Content-Type"), str("application/x-www-form-urlencoded"));
  const str body = FormBody(fields);
  request.mHasBody = true;
  request.mBody.assign(body.get_utf8(), body.get_utf8() + body.bytes());
  mRequest = CV52::THttpConnection::Start(request, this);
  if (!mRequest) Fail(str("the request could not be started"));
}

void ServerPoster::Fail(const str& why) {
  // Never from inside postToServer: the caller records the request first.
  mPendingFailure = CV52::TRunLoop::Main().PerformAfterMs(0, [this, why] {
    // Cleared first: the delegate may delete the poster below, and the destructor would otherwise
    // cancel the task that is running.
    mPendingFailure = 0;
    mRequest.reset();
    mLastError = why;
    if (mDelegate) mDelegate->requestFailed(*this);
  });
}

void ServerPoster::ConnectionDidReceiveResponse(int32_t statusCode, int64_t) {
  mStatusCode = statusCode;
  mAnswer.clear();
}

void ServerPoster::ConnectionDidReceiveData(const uint8_t* bytes, size_t length) {
  // The buffer never grows past the cap, so this subtraction cannot wrap. With 60000 bytes kept, a
  // piece of 10000 adds 5536 and the rest is dropped.
  const size_t room = kMaxKeptAnswer - mAnswer.size();
  mAnswer.insert(mAnswer.end(), bytes, bytes + (length < room ? length : room));
}

void ServerPoster::ConnectionDidFinishLoading() {
  mResponseString = str(reinterpret_cast<const char*>(mAnswer.data()), static_cast<unsigned long>(mAnswer.size()));
  // Swapping with an empty vector gives the memory back; clear() would keep it.
  std::vector<uint8_t>().swap(mAnswer);
  ServerPosterDelegate* delegate = mDelegate;
  if (mStatusCode >= 200 && mStatusCode <= 299) {
    if (delegate) delegate->requestFinished(*this);
    return;
  }
  // Only a 2xx answer took the post; any other is a failure.
  mLastError = str::getFormatted("HTTP status %d", mStatusCode);
  CV52::jxWriteDbg(str::getFormatted("ServerPoster: %s answered with HTTP status %d; counted as failed", mAction,
                                     mStatusCode));
  if (delegate) delegate->requestFailed(*this);
}

void ServerPoster::ConnectionDidFail(const str& error) {
  mLastError = error;
  std::vector<uint8_t>().swap(mAnswer);
  CV52::jxWriteDbg(str::getFormatted("ServerPoster: %s failed (%s)", mAction, error));
  if (mDelegate) mDelegate->requestFailed(*this);
}
