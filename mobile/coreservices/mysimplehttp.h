// The promotion library's own polled HTTP client: one request at a time,
// GET, HEAD, POST, PUT or DELETE, into memory, with header lines of the
// caller's; the owner asks its status every frame (0 pending, 1 done, 2
// failed). Requests run on the host's one HTTP transport
// (host/httptransport.h), whose callbacks arrive on the main run loop.
//
// The watchdog: once an answer's head has arrived, the whole answer must be
// in within 15 seconds of it, or the next status poll fails the request and
// drops its data. Before the head only the request's own 15-second time-out
// applies, and a request that has finished is never failed by a late poll.
// An answer kept in memory may not exceed the engine's cap (the setting
// "httpmaxanswerbytes", core/net/simplehttp.h).
//
// Configuration read: "httpmaxanswerbytes".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/str.h"
#include "host/httptransport.h"

// A pausable millisecond stopwatch on the engine's time source.
class TMyGoodClock {
 public:
  // Milliseconds since the first call (which answers 0).
  static int32_t GeTMyGoodClockTime();

  // The time at pause while paused, else the time since the start less the
  // time spent paused.
  int32_t GetTime() const;
  // Nothing unless paused. The first start counts from 0; a later one
  // resumes where the clock stopped.
  void Start();
  // Back to a new, stopped clock that reads 0.
  void Reset();

  bool mPaused = true;
  bool mStarted = false;
  int32_t mStartTime = 0;
  int32_t mOffset = 0;
  int32_t mTimeAtPause = 0;
  int32_t mTotalPausedTime = 0;
};

// One request's callbacks and outcome.
class TMyConnectionDelegate : public CV52::THttpConnectionDelegate {
 public:
  // Past this many milliseconds after the head, a pending answer fails.
  static constexpr int32_t kWatchdogMs = 14999;

  TMyConnectionDelegate(const CV52::str& url, int64_t maxAnswerBytes);

  // 0 pending, 1 finished, 2 failed, after the watchdog had its say.
  int32_t networkStatus();
  const std::vector<uint8_t>& receivedData() const { return mReceivedData; }
  // The announced length; 0 when none was.
  int32_t expectedContentLength() const { return mDownloadLength < 0 ? 0 : mDownloadLength; }
  int32_t currentContentLength() const;
  // The URL the answer came from, after any redirects.
  const CV52::str& getFinalUrl() const { return mRedirectedUrl; }
  int32_t getHttpResponseCode() const { return mHttpResponseCode; }

  CV52::str ConnectionWillSendRequest(const CV52::THttpRedirect& redirect) override;
  void ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) override;
  void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override;
  void ConnectionDidFinishLoading() override;
  void ConnectionDidFail(const CV52::str& error) override;

  std::vector<uint8_t> mReceivedData;
  int32_t mStatus = 0;
  int32_t mDownloadLength = -1;
  int32_t mDownloadedSoFar = -1;
  int32_t mHttpResponseCode = 0;
  TMyGoodClock mClock;
  CV52::str mRedirectedUrl;
  int64_t mMaxAnswerBytes;
  // Stopped when an answer is refused for its size.
  CV52::THttpConnection* mConnection = nullptr;

 private:
  void Fail();
};

namespace CV52 {

class TMyHttpData;

class TMySimpleHttp {
 public:
  enum ERequestMethod { kGet = 0, kHead = 1, kPost = 2, kPut = 3, kDelete = 4 };

  TMySimpleHttp() = default;
  virtual ~TMySimpleHttp();
  TMySimpleHttp(const TMySimpleHttp&) = delete;
  TMySimpleHttp& operator=(const TMySimpleHttp&) = delete;

  // Replaces the request with a new one, not started: POST when `post`,
  // else GET. A file name makes a request that never starts (only answers
  // into memory are made).
  void Init(str url, bool post, str fileName);
  // A new request with the header text (null: no header fields at all, not
  // even a content type), started at once.
  void Get(const char* url, const char* headers);
  void Head(const char* url, const char* headers);
  void Delete(const char* url, const char* headers);
  // The same with a body, which is copied when the request starts.
  void Post(const char* url, const char* headers, const char* body, unsigned long length);
  void Put(const char* url, const char* headers, const char* body, unsigned long length);
  // Stops the running request and starts it again; the argument is unused.
  void DoRequest(int unused = 0);

  // 2 without a request, else the request's status.
  int32_t GetStatus();
  int32_t GetBytesReceived();
  // The answer once the status is 1 (not terminated: GetBytesReceived
  // counts it), else null.
  const char* GetContents();
  // The answer's status code; 0 before an answer or without a request.
  int32_t GetHttpStatusCode() const;

 private:
  void Start(ERequestMethod method, const char* url, const char* headers, const char* body, unsigned long length);

  std::unique_ptr<TMyHttpData> mRequest;
};

class TMyHttpData {
 public:
  TMyHttpData(const str& url, int32_t method, const str& fileName);
  virtual ~TMyHttpData();
  TMyHttpData(const TMyHttpData&) = delete;
  TMyHttpData& operator=(const TMyHttpData&) = delete;

  void DoRequest();
  void DoMemoryDataRequest();
  // The transport request: the URL (with "?" and the form arguments for a
  // GET that has some; the characters a URL cannot carry escaped), the
  // method, the body, one header field per header line that holds a colon
  // (name before it, value after it untrimmed), the 15-second time-out.
  THttpRequest CreateURLRequest() const;
  str GetFullUrl(const str& url) const;
  // The bytes sent: the body when one is set, else the form arguments when
  // there are any; nothing for a GET.
  std::vector<uint8_t> GetHttpBody() const;
  int32_t GetStatus();
  int32_t GetBytesReceived() const;
  const uint8_t* GetContents() const;
  void AbortRequest();

  str mUrl;
  str mDownloadFileName;
  int32_t mMethod = TMySimpleHttp::kGet;
  str mFormArguments;
  str mHeader = "Content-Type:application/x-www-form-urlencoded";
  const char* mBody = nullptr;  // not owned; read when the request starts
  uint32_t mBodyLength = 0;
  std::unique_ptr<TMyConnectionDelegate> mDelegate;
  std::unique_ptr<THttpConnection> mConnection;
  bool mStartFailed = false;
};

}  // namespace CV52
