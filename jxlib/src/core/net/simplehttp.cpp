#include "core/net/simplehttp.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/net/percentescape.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

constexpr int32_t kRequestTimeoutMs = 15000;

// Counts are 32-bit; an answer beyond that saturates instead of wrapping.
int32_t Clamp32(int64_t n) { return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n); }

// What a URL cannot carry as it is: controls, space, DEL and every byte of a
// non-ASCII character. Anything else, "%" included, is left as the caller
// wrote it.
str EscapeForUrl(const str& url) {
  return jxPercentEscape(url, [](unsigned char c) { return c <= 0x20 || c >= 0x7F; });
}

// A count setting from 1 to `most`; `fallback` without it, or (logged,
// naming the key) when it is not such a count.
int64_t ReadCountSetting(const char* key, int64_t most, int64_t fallback, const char* unit) {
  const str text = TConfig::Get(key);
  if (text.empty()) return fallback;
  const std::string digits = text.get_utf8();
  int64_t value = 0;
  bool valid = digits.size() <= 10;
  for (const char c : digits) {
    if (c < '0' || c > '9') valid = false;
    if (valid) value = value * 10 + (c - '0');
  }
  if (!valid || value < 1 || value > most) {
    jxWriteDbg(str::getFormatted("HTTP: setting \"%s\" = \"%s\" is not a %s count from 1 to %s; %s is used", key,
                                 str(jxLogExcerpt(text)), unit, std::to_string(most).c_str(),
                                 std::to_string(fallback).c_str()));
    return fallback;
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGoodClock

uint32_t TGoodClock::GetGoodClockTime() {
  const uint32_t now = jxGetTimeMs();
  static const uint32_t sOrigin = now;
  return now - sOrigin;
}

uint32_t TGoodClock::GetTime() const {
  if (mPaused) return mPausedAt;
  return GetGoodClockTime() + mBase - mStart - mPausedTotal;
}

void TGoodClock::Start() {
  if (!mPaused) return;
  mPaused = false;
  const uint32_t now = GetGoodClockTime();
  if (mStarted) {
    mPausedTotal += now - mPausedAt;
  } else {
    mStarted = true;
    mStart = now;
    mBase = 0;
    mPausedAt = 0;
    mPausedTotal = 0;
  }
}

void TGoodClock::Restart() {
  // Counted as a fresh start: resuming would add the whole time since the
  // clock's origin to the paused total, as paused-at is reset to 0.
  mStart = GetGoodClockTime();
  mBase = 0;
  mPausedAt = 0;
  mPausedTotal = 0;
  mPaused = true;
  mStarted = false;
  Start();
}

// ---------------------------------------------------------------------------
// TConnectionDelegate

TConnectionDelegate::TConnectionDelegate(int64_t maxAnswerBytes, uint32_t maxRequestMs, const str& subject)
    : mMaxAnswerBytes(maxAnswerBytes), mMaxRequestMs(maxRequestMs), mStartedAt(jxGetTimeMs()), mSubject(subject) {
  mReceivedData.reserve(1024);
}

void TConnectionDelegate::RefuseAnswer(int64_t bytes, bool announced) {
  jxWriteDbg(str::getFormatted("HTTP answer refused: it %s %s bytes, more than the %s that \"%s\" allows in memory",
                               announced ? "announces" : "brings at least", std::to_string(bytes).c_str(),
                               std::to_string(mMaxAnswerBytes).c_str(), TSimpleHttp::kMaxAnswerKey));
  std::vector<uint8_t>().swap(mReceivedData);
  mStatus = 2;
  // Nothing more of it is read.
  if (mConnection) mConnection->Cancel();
}

int32_t TConnectionDelegate::networkStatus() {
  // However steadily its bytes come, a request ends at its limit: a byte a
  // second would otherwise hold it for ever.
  if (mStatus == 0 && mMaxRequestMs != 0 && jxGetTimeMs() - mStartedAt >= mMaxRequestMs) {
    jxWriteDbg(str::getFormatted("HTTP request for %s stopped: it ran for the %u seconds that \"%s\" allows", mSubject,
                                 mMaxRequestMs / 1000, TSimpleHttp::kMaxRequestSecondsKey));
    if (mConnection) mConnection->Cancel();
    if (mDownload) mDownload->Cancel();
    mDownloadedSoFar = 0;
    std::vector<uint8_t>().swap(mReceivedData);
    mStatus = 2;
    return mStatus;
  }
  // The clock starts with the answer; until then the transport's own
  // time-out covers the request.
  if (mStatus == 0 && mClock.GetTime() >= kStallMs) {
    mDownloadedSoFar = 0;
    mReceivedData.clear();
    mStatus = 2;
  }
  return mStatus;
}

int32_t TConnectionDelegate::currentContentLength() const {
  if (mDownloadedSoFar >= 0) return mDownloadedSoFar;
  return Clamp32(static_cast<int64_t>(mReceivedData.size()));
}

str TConnectionDelegate::NoteRedirect(const THttpRedirect& redirect) const {
  const str from = TSimpleHttp::UrlOrigin(redirect.mFromUrl);
  const str to = TSimpleHttp::UrlOrigin(redirect.mToUrl);
  if (from == to) return redirect.mToUrl;
  // The request's own name, when the redirect's start does not say it (a
  // download's file, or the first origin of a chain).
  const str whose = mSubject == from ? str() : str::getFormatted(" (for %s)", mSubject);
  jxWriteDbg(str::getFormatted("HTTP redirect to another origin: %s to %s%s", str(jxLogExcerpt(from)),
                               str(jxLogExcerpt(to)), whose));
  return redirect.mToUrl;
}

str TConnectionDelegate::ConnectionWillSendRequest(const THttpRedirect& redirect) { return NoteRedirect(redirect); }

str TConnectionDelegate::DownloadWillSendRequest(const THttpRedirect& redirect) { return NoteRedirect(redirect); }

void TConnectionDelegate::ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) {
  if (mStatus != 0) return;
  mHttpStatusCode = statusCode;
  if (expectedLength > mMaxAnswerBytes) {
    RefuseAnswer(expectedLength, true);
    return;
  }
  mReceivedData.clear();
  mDownloadLength = Clamp32(expectedLength);
  mClock.Restart();
}

void TConnectionDelegate::ConnectionDidReceiveData(const uint8_t* bytes, size_t length) {
  if (mStatus != 0) return;
  // The cap is at most 2^31 - 1, so the size can always be told.
  if (length > static_cast<uint64_t>(mMaxAnswerBytes) - mReceivedData.size()) {
    RefuseAnswer(static_cast<int64_t>(mReceivedData.size() + length), false);
    return;
  }
  mReceivedData.insert(mReceivedData.end(), bytes, bytes + length);
  mClock.Restart();
}

void TConnectionDelegate::ConnectionDidFinishLoading() {
  if (mStatus == 0) mStatus = 1;
}

void TConnectionDelegate::ConnectionDidFail(const str&) {
  if (mStatus != 0) return;
  mReceivedData.clear();
  mStatus = 2;
}

void TConnectionDelegate::DownloadDidReceiveResponse(int32_t statusCode, int64_t expectedLength) {
  if (mStatus != 0) return;
  mHttpStatusCode = statusCode;
  mDownloadLength = Clamp32(expectedLength);
  mClock.Restart();
}

void TConnectionDelegate::DownloadDidReceiveDataOfLength(uint64_t length) {
  if (mStatus != 0) return;
  mClock.Restart();
  const int64_t add = length > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int64_t>(length);
  mDownloadedSoFar = mDownloadedSoFar == -1 ? Clamp32(add) : Clamp32(static_cast<int64_t>(mDownloadedSoFar) + add);
}

void TConnectionDelegate::DownloadDidFinish() {
  if (mStatus == 0) mStatus = 1;
}

void TConnectionDelegate::DownloadDidFail(const str&) {
  if (mStatus != 0) return;
  mDownloadedSoFar = 0;
  mStatus = 2;
}

void TConnectionDelegate::DownloadDidExceedMaxBytes(uint64_t bytes, bool announced) {
  if (mStatus != 0) return;
  jxWriteDbg(str::getFormatted("HTTP download to %s refused: it %s %s bytes, more than the %s that \"%s\" allows",
                               mSubject, announced ? "announces" : "brings at least", std::to_string(bytes).c_str(),
                               std::to_string(mMaxAnswerBytes).c_str(), TSimpleHttp::kMaxDownloadKey));
}

// ---------------------------------------------------------------------------
// THttpData

THttpData::THttpData(const str& url, bool post, const str& file) : mUrl(url), mFile(file), mPost(post) {}

THttpData::~THttpData() { AbortRequest(); }

void THttpData::AddArg(const str& name, const str& value) {
  if (!mArguments.empty()) mArguments += "&";
  mArguments += name;
  mArguments += "=";
  mArguments += TSimpleHttp::HttpSafeString(value);
}

str THttpData::GetFullUrl() const {
  if (!mPost && !mArguments.empty()) return mUrl + "?" + mArguments;
  return mUrl;
}

bool THttpData::GetHttpBody(std::vector<uint8_t>* body) const {
  body->clear();
  if (!mPost) return false;
  if (mHasBody) {
    *body = mBody;
    return true;
  }
  if (mArguments.empty()) return false;
  const char* text = mArguments.get_utf8();
  body->assign(text, text + mArguments.bytes());
  return true;
}

THttpRequest THttpData::CreateURLRequest() const {
  THttpRequest request;
  request.mUrl = EscapeForUrl(GetFullUrl());
  request.mPost = mPost;
  request.mTimeoutMs = kRequestTimeoutMs;
  request.mHasBody = GetHttpBody(&request.mBody);

  // Lines end at any run of CR and LF. A line sets the field named by the
  // text before its first ":" to the text after it, untrimmed; a field set
  // twice keeps the later value.
  const std::string text = mHeader.get_utf8();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = text.find_first_not_of("\r\n", end);
    if (start == std::string::npos) start = text.size();
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    const str name(line.substr(0, colon).c_str());
    const str value(line.substr(colon + 1).c_str());
    bool replaced = false;
    for (auto& field : request.mHeaders) {
      if (strcasecmp(field.first.get_utf8(), name.get_utf8()) == 0) {
        field.second = value;
        replaced = true;
        break;
      }
    }
    if (!replaced) request.mHeaders.emplace_back(name, value);
  }
  return request;
}

void THttpData::DoRequest() {
  AbortRequest();
  if (mFile.empty())
    DoMemoryDataRequest();
  else
    DoFileDownloadRequest();
}

void THttpData::DoMemoryDataRequest() {
  const THttpRequest request = CreateURLRequest();
  mDelegate = std::make_unique<TConnectionDelegate>(TSimpleHttp::GetMaxAnswerBytes(), TSimpleHttp::GetMaxRequestMs(),
                                                    TSimpleHttp::UrlOrigin(mUrl));
  mConnection = THttpConnection::Start(request, mDelegate.get());
  if (!mConnection) {
    mStartFailed = true;
    mDelegate.reset();
    return;
  }
  // Callbacks arrive only on the run loop: this is in time for them.
  mDelegate->mConnection = mConnection.get();
}

void THttpData::DoFileDownloadRequest() {
  // Only a real file in one of the writable folders, never outside it: the
  // file system refuses ".." and absolute segments there.
  const TFileLocation location = TFile::TranslateLocation(mFile, false);
  if (location.mKind != TFileLocation::kPath || !location.mWritableRoot || location.mPath.empty()) {
    jxWriteDbg(str::getFormatted("HTTP download not started: %s is not a writable file name.", mFile));
    mStartFailed = true;
    return;
  }
  // The transport writes by path: the folders on the way are made here, as
  // the file system makes them, and a link among them refuses the download.
  if (!TFile::MakeFoldersFor(mFile)) {
    mStartFailed = true;
    return;
  }
  const THttpRequest request = CreateURLRequest();
  const int64_t most = TSimpleHttp::GetMaxDownloadBytes();
  mDelegate = std::make_unique<TConnectionDelegate>(most, TSimpleHttp::GetMaxRequestMs(), mFile);
  mDownload = THttpFileDownload::Start(request, mDelegate.get(), location.mPath);
  if (!mDownload) {
    mStartFailed = true;
    mDelegate.reset();
    return;
  }
  // Callbacks arrive only on the run loop: both are in time for them.
  mDownload->SetMaxBytes(static_cast<uint64_t>(most));
  mDelegate->mDownload = mDownload.get();
}

void THttpData::AbortRequest() {
  // The transfers go first: they call the delegate until cancelled.
  mConnection.reset();
  mDownload.reset();
  mDelegate.reset();
  mStartFailed = false;
}

int32_t THttpData::GetStatus() {
  if (mStartFailed) return 2;
  if (!mDelegate) return 0;
  return mDelegate->networkStatus();
}

int32_t THttpData::GetBytesReceived() const { return mDelegate ? mDelegate->currentContentLength() : 0; }

const uint8_t* THttpData::GetContents() const {
  if (!mDelegate || !mFile.empty() || mDelegate->mStatus != 1) return nullptr;
  return mDelegate->receivedData().data();
}

// ---------------------------------------------------------------------------
// TSimpleHttp

TSimpleHttp::~TSimpleHttp() = default;

int64_t TSimpleHttp::GetMaxAnswerBytes() {
  return ReadCountSetting(kMaxAnswerKey, INT32_MAX, kDefaultMaxAnswerBytes, "byte");
}

int64_t TSimpleHttp::GetMaxDownloadBytes() {
  return ReadCountSetting(kMaxDownloadKey, INT32_MAX, kDefaultMaxDownloadBytes, "byte");
}

uint32_t TSimpleHttp::GetMaxRequestMs() {
  return static_cast<uint32_t>(
      ReadCountSetting(kMaxRequestSecondsKey, kMostRequestSeconds, kDefaultMaxRequestSeconds, "second") * 1000);
}

void TSimpleHttp::Init(const str& url, bool post, const str& file) {
  mRequest.reset();
  mRequest = std::make_unique<THttpData>(url, post, file);
}

void TSimpleHttp::AddArg(const str& name, const str& value) {
  if (mRequest) mRequest->AddArg(name, value);
}

void TSimpleHttp::AddArg(const str& name, int value) {
  if (mRequest) mRequest->AddArg(name, str::getFormatted("%d", value));
}

void TSimpleHttp::Post(const char* url, const char* header, const char* body, unsigned long length) {
  Init(str(url), true, str());
  mRequest->mHeader = header ? str(header) : str();
  mRequest->mHasBody = true;
  if (body && length) mRequest->mBody.assign(body, body + length);
  DoRequest(0);
}

void TSimpleHttp::DoRequest(int) {
  if (mRequest) mRequest->DoRequest();
}

int32_t TSimpleHttp::GetStatus() { return mRequest ? mRequest->GetStatus() : 2; }

int32_t TSimpleHttp::GetHttpStatusCode() const {
  return mRequest && mRequest->mDelegate ? mRequest->mDelegate->mHttpStatusCode : 0;
}

int32_t TSimpleHttp::GetBytesReceived() { return mRequest ? mRequest->GetBytesReceived() : 0; }

const char* TSimpleHttp::GetContents() {
  return mRequest ? reinterpret_cast<const char*>(mRequest->GetContents()) : nullptr;
}

str TSimpleHttp::UrlOrigin(const str& url) {
  const std::string text = url.get_utf8();
  const size_t sep = text.find("://");
  if (sep == std::string::npos) return str();
  const size_t start = sep + 3;
  const size_t end = text.find_first_of("/?#", start);
  std::string scheme = text.substr(0, sep);
  std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Credentials are never part of an origin, nor of a log line.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (char& c : authority) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // A port after the host (not a colon inside an IPv6 address).
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    const std::string port = authority.substr(colon + 1);
    if (port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
      authority.erase(colon);
  }
  return str((scheme + "://" + authority).c_str());
}

str TSimpleHttp::HttpSafeString(const str& text) {
  return jxPercentEscape(text, [](unsigned char c) {
    static const char kUnsafe[] = " \"#$%&+,/:;<=>?@[\\]^`{|}";
    return c < 0x80 && c != 0 && std::strchr(kUnsafe, c) != nullptr;
  });
}

}  // namespace CV52
