// The engine's polled HTTP client. A caller sets up one GET or POST request
// (form arguments, or a raw body with its own header lines), starts it, and
// asks every frame for its status, 0 pending, 1 done, 2 failed, until it is
// no longer pending; the answer is then read from memory, or it has been
// written to a file. Transfers run on the host's HTTP transport, whose
// callbacks arrive on the main run loop; a transfer that stalls for 15
// seconds after its answer began fails when it is next polled. An answer
// kept in memory may not grow beyond a cap (see kMaxAnswerKey): one that
// announces or brings more is refused with one log line, and fails.
//
// Configuration read: "httpmaxanswerbytes".
//
// Main thread only.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/str.h"
#include "host/httptransport.h"

namespace CV52 {

// A pausable millisecond clock on the engine's time source.
class TGoodClock {
 public:
  // Milliseconds of the engine's time source since the first call (which
  // answers 0).
  static uint32_t GetGoodClockTime();

  // paused-at while paused, else the time since the clock was started,
  // less the time it spent paused.
  uint32_t GetTime() const;
  // Nothing unless paused. A clock that ran before resumes where it
  // stopped; a new one starts from 0.
  void Start();
  // Starts again from 0.
  void Restart();

  bool mPaused = true;
  bool mStarted = false;
  uint32_t mStart = 0;
  uint32_t mBase = 0;
  uint32_t mPausedAt = 0;
  uint32_t mPausedTotal = 0;
};

// Receives the transport's callbacks for one request, memory or download,
// and keeps its outcome. Only the first outcome counts: once done or failed,
// later callbacks change nothing.
class TConnectionDelegate : public THttpConnectionDelegate, public THttpDownloadDelegate {
 public:
  static constexpr uint32_t kStallMs = 15000;

  // `maxAnswerBytes`: the most an answer kept in memory may hold.
  explicit TConnectionDelegate(int64_t maxAnswerBytes = INT32_MAX);
  ~TConnectionDelegate() override = default;

  // 0 pending, 1 done, 2 failed. A pending request whose answer began and
  // then brought nothing for kStallMs fails here, with its data dropped.
  int32_t networkStatus();
  const std::vector<uint8_t>& receivedData() const { return mReceivedData; }
  // Bytes written so far by a download, else the bytes held in memory.
  int32_t currentContentLength() const;

  // Into memory.
  void ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) override;
  void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override;
  void ConnectionDidFinishLoading() override;
  void ConnectionDidFail(const str& error) override;
  // Into a file.
  void DownloadDidReceiveResponse(int32_t statusCode, int64_t expectedLength) override;
  void DownloadDidReceiveDataOfLength(uint64_t length) override;
  void DownloadDidFinish() override;
  void DownloadDidFail(const str& error) override;

  int32_t mStatus = 0;
  int32_t mDownloadLength = -1;  // announced length, -1 when none
  // The status code of the answer's head (after any redirects); 0 until one
  // arrives.
  int32_t mHttpStatusCode = 0;
  std::vector<uint8_t> mReceivedData;
  int32_t mDownloadedSoFar = -1;  // -1 until a download's first chunk
  TGoodClock mClock;
  int64_t mMaxAnswerBytes;
  // The memory request's connection, stopped when its answer is refused.
  THttpConnection* mConnection = nullptr;

 private:
  void RefuseAnswer(int64_t bytes, bool announced);
};

// One request: what to send, and the transfer that runs it.
class THttpData {
 public:
  THttpData(const str& url, bool post, const str& file);
  // Cancels the transfer.
  virtual ~THttpData();
  THttpData(const THttpData&) = delete;
  THttpData& operator=(const THttpData&) = delete;

  // Appends name=value to the form arguments, the value made URL-safe.
  void AddArg(const str& name, const str& value);
  // The url, with "?" and the arguments for a GET that has some.
  str GetFullUrl() const;
  // The bytes a POST sends: the raw body when one was given, else the
  // arguments when there are any. False when nothing is sent.
  bool GetHttpBody(std::vector<uint8_t>* body) const;
  // The transport request: the full URL with the characters a URL cannot
  // carry escaped, the method and body, the header lines as fields, the
  // 15-second time-out.
  THttpRequest CreateURLRequest() const;
  // Cancels anything running for this request and starts it again.
  void DoRequest();
  void DoMemoryDataRequest();
  void DoFileDownloadRequest();
  void AbortRequest();

  int32_t GetStatus();
  int32_t GetBytesReceived() const;
  // The answer of a memory request once done, else null.
  const uint8_t* GetContents() const;

  str mUrl;
  str mFile;  // virtual file name of a download; empty for memory
  bool mPost = false;
  str mArguments;
  str mHeader = "Content-Type:application/x-www-form-urlencoded";
  // A raw body, copied, so that starting the request again never reads
  // memory the caller has since let go.
  bool mHasBody = false;
  std::vector<uint8_t> mBody;
  std::unique_ptr<TConnectionDelegate> mDelegate;
  std::unique_ptr<THttpConnection> mConnection;
  std::unique_ptr<THttpFileDownload> mDownload;
  bool mStartFailed = false;
};

class TSimpleHttp {
 public:
  // The configuration key that caps an answer kept in memory, in bytes
  // (1 to 2^31 - 1); without it, or with a value outside that range (which
  // is logged), kDefaultMaxAnswerBytes. Score lists, manifests and metrics
  // answers are kilobytes.
  static constexpr const char* kMaxAnswerKey = "httpmaxanswerbytes";
  static constexpr int64_t kDefaultMaxAnswerBytes = 16 << 20;
  // The cap in force now.
  static int64_t GetMaxAnswerBytes();

  TSimpleHttp() = default;
  virtual ~TSimpleHttp();
  TSimpleHttp(const TSimpleHttp&) = delete;
  TSimpleHttp& operator=(const TSimpleHttp&) = delete;

  // Replaces any request (cancelling it) with a new one, not yet started.
  // A non-empty file name sends the answer to that file (a name under
  // "user:", "cache:", "common:" or "desktop:").
  void Init(const str& url, bool post, const str& file);
  // Form arguments; nothing without a request.
  void AddArg(const str& name, const str& value);
  void AddArg(const str& name, int value);
  // A POST of a raw body with its own header lines (null: no header fields
  // at all), started at once. The body is copied.
  void Post(const char* url, const char* header, const char* body, unsigned long length);
  // (Re)starts the request; the argument is not used.
  void DoRequest(int unused = 0);

  // 2 without a request, else the request's status.
  int32_t GetStatus();
  int32_t GetBytesReceived();
  // The status code of the answer's head (200, 404, 500 ...); 0 without a
  // request or before an answer began (a refused connection, a time-out).
  int32_t GetHttpStatusCode() const;
  // The received bytes of a memory request once done (not terminated, their
  // count is GetBytesReceived), else null; always null for a download.
  const char* GetContents();

  // Each of space " # $ % & + , / : ; < = > ? @ [ \ ] ^ ` { | } becomes "%"
  // and two upper-case hex digits; everything else is copied.
  static str HttpSafeString(const str& text);

 private:
  std::unique_ptr<THttpData> mRequest;
};

}  // namespace CV52
