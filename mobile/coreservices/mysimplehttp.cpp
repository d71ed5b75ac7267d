/*
 * Runs one HTTP request in memory and lets its owner poll for the outcome. TMySimpleHttp owns a
 * TMyHttpData, which builds the transport request and starts a connection; that connection's
 * callbacks fill a TMyConnectionDelegate with the code, the bytes and a status. Polls travel the
 * same chain in the other direction, and the watchdog is evaluated only there, in networkStatus.
 * The delegate's status leaves 0 once, after which later answers, data and failures are ignored.
 * Because the connection calls into the delegate, it has to be torn down first.
 */
#include "mobile/coreservices/mysimplehttp.h"

#include <strings.h>

#include <climits>
#include <string>

#include "base/debug.h"
#include "core/net/percentescape.h"
#include "core/net/simplehttp.h"
#include "host/timesource.h"

using CV52::str;

namespace {

constexpr int32_t kRequestTimeoutMs = 15000;

// Saturates instead of wrapping: 3000000000 becomes 2147483647 rather than a negative number. A
// length of -1 passes through, and expectedContentLength reports it as 0.
int32_t Clamp32(int64_t n) { return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n); }

// Controls, space, DEL and the bytes of non-ASCII characters; everything
// else as the caller wrote it.
str EscapeForUrl(const str& url) {
  // "%" is not in the set, so text that is already escaped is not escaped twice: "a b%20c" becomes
  // "a%20b%20c".
  return CV52::jxPercentEscape(url, [](unsigned char c) { return c <= 0x20 || c >= 0x7F; });
}

}  // namespace

// ---------------------------------------------------------------------------
// TMyGoodClock

int32_t TMyGoodClock::GeTMyGoodClockTime() {
  const uint32_t now = CV52::jxGetTimeMs();
  // Fixed by the first call for the life of the process. The unsigned subtraction stays right when
  // the time source wraps: an origin of 0xFFFFFFF0 and a now of 0x10 give 32.
  static const uint32_t sOrigin = now;
  return static_cast<int32_t>(now - sOrigin);
}

namespace {

// Clock arithmetic wraps, as the time source's milliseconds do.
int32_t Wrap(uint32_t ms) { return static_cast<int32_t>(ms); }
// The sums are done unsigned because signed overflow is undefined behaviour in C++.
uint32_t U(int32_t ms) { return static_cast<uint32_t>(ms); }

}  // namespace

// Example with offset 0: started at 1000, 200 spent paused, now 1500, reads 300. A new clock is
// paused and reads 0.
int32_t TMyGoodClock::GetTime() const {
  if (mPaused) return mTimeAtPause;
  return Wrap(U(GeTMyGoodClockTime()) + U(mOffset) - U(mStartTime) - U(mTotalPausedTime));
}

void TMyGoodClock::Start() {
  if (!mPaused) return;
  mPaused = false;
  const int32_t now = GeTMyGoodClockTime();
  if (mStarted) {
    mTotalPausedTime = Wrap(U(mTotalPausedTime) + U(now) - U(mTimeAtPause));
    return;
  }
  mStarted = true;
  mStartTime = now;
  mOffset = 0;
  mTimeAtPause = 0;
  mTotalPausedTime = 0;
}

// Assigning a fresh clock clears mStarted as well, so the next Start counts from 0 instead of
// resuming.
void TMyGoodClock::Reset() { *this = TMyGoodClock(); }

// ---------------------------------------------------------------------------
// TMyConnectionDelegate

TMyConnectionDelegate::TMyConnectionDelegate(const str& url, int64_t maxAnswerBytes)
    : mRedirectedUrl(url), mMaxAnswerBytes(maxAnswerBytes) {
  mReceivedData.reserve(1024);
}

// The clock stands paused at 0 until the answer's head arrives, so a request still waiting for its
// head cannot trip the limit. The connection is not cancelled here; what it still delivers is
// dropped by the status checks in the callbacks.
int32_t TMyConnectionDelegate::networkStatus() {
  // Only a pending request is failed: an answer that is complete stays
  // good however late it is first looked at.
  if (mStatus == 0 && mClock.GetTime() > kWatchdogMs) {
    mDownloadedSoFar = 0;
    mReceivedData.clear();
    mStatus = 2;
  }
  return mStatus;
}

int32_t TMyConnectionDelegate::currentContentLength() const {
  return Clamp32(static_cast<int64_t>(mReceivedData.size()));
}

// Returning the target unchanged follows the redirect; after several, the last one is what
// getFinalUrl reports.
str TMyConnectionDelegate::ConnectionWillSendRequest(const CV52::THttpRedirect& redirect) {
  mRedirectedUrl = redirect.mToUrl;
  return redirect.mToUrl;
}

void TMyConnectionDelegate::Fail() {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(mReceivedData);
  // Set before Cancel, so that any callback arriving from then on finds the request already
  // decided.
  mStatus = 2;
  if (mConnection) mConnection->Cancel();
}

void TMyConnectionDelegate::ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) {
  if (mStatus != 0) return;
  mHttpResponseCode = statusCode;
  mReceivedData.clear();
  mDownloadLength = Clamp32(expectedLength);
  // The full 64-bit length is compared, not the clamped copy, and the refusal comes before any
  // data is stored. An unannounced, negative length passes here and is held to the limit as the
  // data arrives.
  if (expectedLength > mMaxAnswerBytes) {
    CV52::jxWriteDbg(str::getFormatted("TMySimpleHttp: answer refused, it announces %s bytes, more than \"%s\" allows",
                                       std::to_string(expectedLength).c_str(), CV52::TSimpleHttp::kMaxAnswerKey));
    Fail();
    return;
  }
  // The whole answer is due within the watchdog's time from here.
  mClock.Reset();
  // Start does nothing on a running clock, so without the Reset a second head would keep the first
  // one's time.
  mClock.Start();
}

void TMyConnectionDelegate::ConnectionDidReceiveData(const uint8_t* bytes, size_t length) {
  if (mStatus != 0) return;
  // Subtracting avoids an overflow in size plus length, and cannot go below zero because earlier
  // pieces were held to the same limit. With a limit of 1000 and 900 bytes held, 100 more are
  // taken and 101 are refused.
  if (length > static_cast<uint64_t>(mMaxAnswerBytes) - mReceivedData.size()) {
    CV52::jxWriteDbg(str::getFormatted("TMySimpleHttp: answer refused, it brings more than the %s bytes \"%s\" allows",
                                       std::to_string(mMaxAnswerBytes).c_str(), CV52::TSimpleHttp::kMaxAnswerKey));
    Fail();
    return;
  }
  mReceivedData.insert(mReceivedData.end(), bytes, bytes + length);
}

// The response code plays no part: a 404 that loads to its end is status 1, so callers who care
// must ask GetHttpStatusCode.
void TMyConnectionDelegate::ConnectionDidFinishLoading() {
  if (mStatus == 0) mStatus = 1;
}

// Partial data is dropped, while an answer already complete keeps its data and status.
void TMyConnectionDelegate::ConnectionDidFail(const str&) {
  if (mStatus != 0) return;
  mReceivedData.clear();
  mStatus = 2;
}

namespace CV52 {

// ---------------------------------------------------------------------------
// TMyHttpData

TMyHttpData::TMyHttpData(const str& url, int32_t method, const str& fileName)
    : mUrl(url), mDownloadFileName(fileName), mMethod(method) {}

TMyHttpData::~TMyHttpData() { AbortRequest(); }

// With a file name nothing starts, and GetStatus goes on answering 0.
void TMyHttpData::DoRequest() {
  if (mDownloadFileName.empty()) DoMemoryDataRequest();
}

// Form arguments travel in the URL only for GET: "/list" with "a=1" becomes "/list?a=1". For the
// other methods GetHttpBody may send them.
str TMyHttpData::GetFullUrl(const str& url) const {
  if (mMethod == TMySimpleHttp::kGet && !mFormArguments.empty()) return url + "?" + mFormArguments;
  return url;
}

std::vector<uint8_t> TMyHttpData::GetHttpBody() const {
  if (mMethod == TMySimpleHttp::kGet) return {};
  // A body that is set wins over the form arguments even when its length is 0.
  if (mBody) return std::vector<uint8_t>(mBody, mBody + mBodyLength);
  const char* args = mFormArguments.get_utf8();
  return std::vector<uint8_t>(args, args + mFormArguments.bytes());
}

THttpRequest TMyHttpData::CreateURLRequest() const {
  THttpRequest request;
  // Escaping comes after the joining, so the form arguments are covered too.
  request.mUrl = EscapeForUrl(GetFullUrl(mUrl));
  request.mTimeoutMs = kRequestTimeoutMs;
  switch (mMethod) {
    case TMySimpleHttp::kHead: request.mMethod = "HEAD"; break;
    case TMySimpleHttp::kPost: request.mPost = true; break;
    case TMySimpleHttp::kPut: request.mMethod = "PUT"; break;
    case TMySimpleHttp::kDelete: request.mMethod = "DELETE"; break;
    default: break;
  }
  request.mBody = GetHttpBody();
  // A non-null body of length 0 still counts as a body, which an empty vector alone could not
  // express.
  request.mHasBody = mMethod != TMySimpleHttp::kGet && (mBody != nullptr || !request.mBody.empty());

  // Lines end at CR or LF. A line with a colon sets the field named by the
  // text before it to all the text after it, untrimmed; a field set again
  // takes the later value. A line without a colon, or without a name, sets
  // nothing.
  const std::string text = mHeader.get_utf8();
  size_t start = 0;
  // CR LF yields an empty line in between, which is skipped for want of a colon: "A:1\r\nB: 2"
  // gives A = "1" and B = " 2". At the end of the text start becomes size + 1, which ends the
  // loop.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    const str name(line.substr(0, colon).c_str());
    const str value(line.substr(colon + 1).c_str());
    bool replaced = false;
    // Names are compared without regard to case, as HTTP treats them. A replaced field keeps its
    // place and its first spelling.
    for (auto& field : request.mHeaders)
      if (strcasecmp(field.first.get_utf8(), name.get_utf8()) == 0) {
        field.second = value;
        replaced = true;
      }
    if (!replaced) request.mHeaders.emplace_back(name, value);
  }
  return request;
}

void TMyHttpData::DoMemoryDataRequest() {
  const THttpRequest request = CreateURLRequest();
  mDelegate = std::make_unique<TMyConnectionDelegate>(request.mUrl, TSimpleHttp::GetMaxAnswerBytes());
  mConnection = THttpConnection::Start(request, mDelegate.get());
  if (!mConnection) {
    // Without this flag the missing delegate would read as 0, pending, and the owner would poll
    // forever.
    mStartFailed = true;
    mDelegate.reset();
    return;
  }
  // Callbacks come only from the run loop: this is in time for them.
  mDelegate->mConnection = mConnection.get();
}

void TMyHttpData::AbortRequest() {
  // The connection first: it calls the delegate until it is cancelled.
  mConnection.reset();
  mDelegate.reset();
  mStartFailed = false;
}

int32_t TMyHttpData::GetStatus() {
  if (mStartFailed) return 2;
  if (!mDelegate) return 0;
  return mDelegate->networkStatus();
}

int32_t TMyHttpData::GetBytesReceived() const { return mDelegate ? mDelegate->currentContentLength() : 0; }

// Reads the status without running the watchdog, which could not change a finished request anyway.
// The pointer refers to the delegate's own buffer and dies with it on an abort, a restart or a new
// request.
const uint8_t* TMyHttpData::GetContents() const {
  if (!mDelegate || mDelegate->mStatus != 1) return nullptr;
  return mDelegate->receivedData().data();
}

// ---------------------------------------------------------------------------
// TMySimpleHttp

TMySimpleHttp::~TMySimpleHttp() = default;

void TMySimpleHttp::Init(str url, bool post, str fileName) {
  mRequest.reset();
  mRequest = std::make_unique<TMyHttpData>(url, post ? kPost : kGet, fileName);
}

// Null headers replace the default content type with no header text, and a null body forces the
// length to 0. The body pointer itself is kept: a later DoRequest reads it again, so the buffer
// must still be alive then.
void TMySimpleHttp::Start(ERequestMethod method, const char* url, const char* headers, const char* body,
                          unsigned long length) {
  mRequest.reset();
  mRequest = std::make_unique<TMyHttpData>(str(url ? url : ""), method, str());
  mRequest->mHeader = headers ? str(headers) : str();
  mRequest->mBody = body;
  mRequest->mBodyLength = body ? static_cast<uint32_t>(length) : 0;
  DoRequest(0);
}

void TMySimpleHttp::Get(const char* url, const char* headers) { Start(kGet, url, headers, nullptr, 0); }
void TMySimpleHttp::Head(const char* url, const char* headers) { Start(kHead, url, headers, nullptr, 0); }
void TMySimpleHttp::Delete(const char* url, const char* headers) { Start(kDelete, url, headers, nullptr, 0); }

void TMySimpleHttp::Post(const char* url, const char* headers, const char* body, unsigned long length) {
  Start(kPost, url, headers, body, length);
}

void TMySimpleHttp::Put(const char* url, const char* headers, const char* body, unsigned long length) {
  Start(kPut, url, headers, body, length);
}

void TMySimpleHttp::DoRequest(int) {
  if (!mRequest) return;
  // The old connection and delegate must go first, because DoMemoryDataRequest replaces the
  // delegate before it replaces the connection.
  mRequest->AbortRequest();
  mRequest->DoRequest();
}

int32_t TMySimpleHttp::GetStatus() { return mRequest ? mRequest->GetStatus() : 2; }

int32_t TMySimpleHttp::GetBytesReceived() { return mRequest ? mRequest->GetBytesReceived() : 0; }

const char* TMySimpleHttp::GetContents() {
  return mRequest ? reinterpret_cast<const char*>(mRequest->GetContents()) : nullptr;
}

int32_t TMySimpleHttp::GetHttpStatusCode() const {
  return mRequest && mRequest->mDelegate ? mRequest->mDelegate->getHttpResponseCode() : 0;
}

}  // namespace CV52
