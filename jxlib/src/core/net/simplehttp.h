// The engine's polled HTTP client. A caller sets up one GET or POST request
// (form arguments, or a raw body with its own header lines), starts it, and
// asks every frame for its status, 0 pending, 1 done, 2 failed, until it is
// no longer pending; the answer is then read from memory, or it has been
// written to a file. Transfers run on the host's HTTP transport, whose
// callbacks arrive on the main run loop; a transfer that stalls for 15
// seconds after its answer began fails when it is next polled, and so does
// one that has run longer than the whole-request limit (see
// kMaxRequestSecondsKey), however steadily its bytes trickle in. An answer
// kept in memory may not grow beyond a cap (see kMaxAnswerKey), nor may a
// download write more than its own (see kMaxDownloadKey): one that announces
// or brings more is refused with one log line, and fails, leaving no file.
// A redirect to another origin is followed and logged in one line that names
// both origins.
//
// Configuration read: "httpmaxanswerbytes", "httpmaxdownloadbytes",
// "httpmaxrequestseconds".
//
// Main thread only.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/str.h"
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

  // `maxAnswerBytes`: the most an answer kept in memory may hold;
  // `maxRequestMs`: how long the whole request may run, from now (0: no
  // limit); `subject`: what the log lines name (a download's file, or the
  // request's origin: a URL's path and query may carry keys).
  explicit TConnectionDelegate(int64_t maxAnswerBytes = INT32_MAX, uint32_t maxRequestMs = 0,
                               const str& subject = str());
  ~TConnectionDelegate() override = default;

  // 0 pending, 1 done, 2 failed. A pending request that has run for its
  // whole-request limit fails here (one log line, the transfer cancelled),
  // as does one whose answer began and then brought nothing for kStallMs;
  // either way its data is dropped.
  int32_t networkStatus();
  const std::vector<uint8_t>& receivedData() const { return mReceivedData; }
  // Bytes written so far by a download, else the bytes held in memory.
  int32_t currentContentLength() const;

  // Redirects, both ways: followed unchanged, one line when the origin changes.
  str ConnectionWillSendRequest(const THttpRedirect& redirect) override;
  str DownloadWillSendRequest(const THttpRedirect& redirect) override;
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
  void DownloadDidExceedMaxBytes(uint64_t bytes, bool announced) override;

  int32_t mStatus = 0;
  int32_t mDownloadLength = -1;  // announced length, -1 when none
  // The status code of the answer's head (after any redirects); 0 until one
  // arrives.
  int32_t mHttpStatusCode = 0;
  std::vector<uint8_t> mReceivedData;
  int32_t mDownloadedSoFar = -1;  // -1 until a download's first chunk
  TGoodClock mClock;
  int64_t mMaxAnswerBytes;
  uint32_t mMaxRequestMs;
  uint32_t mStartedAt;  // the engine's milliseconds at the request's start
  str mSubject;
  // The transfer, stopped when its answer is refused or its time is up.
  THttpConnection* mConnection = nullptr;
  THttpFileDownload* mDownload = nullptr;

 private:
  void RefuseAnswer(int64_t bytes, bool announced);
  str NoteRedirect(const THttpRedirect& redirect) const;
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
  // The most a download may write to its file, in bytes (1 to 2^31 - 1),
  // checked while the answer streams in; otherwise kDefaultMaxDownloadBytes,
  // far above any promotion package.
  static constexpr const char* kMaxDownloadKey = "httpmaxdownloadbytes";
  static constexpr int64_t kDefaultMaxDownloadBytes = 64 << 20;
  static int64_t GetMaxDownloadBytes();
  // How long a whole request may run, from its start to its last byte, in
  // seconds (1 to 86400), beside the 15-second stall rule; otherwise
  // kDefaultMaxRequestSeconds.
  static constexpr const char* kMaxRequestSecondsKey = "httpmaxrequestseconds";
  static constexpr int64_t kDefaultMaxRequestSeconds = 600;
  static constexpr int64_t kMostRequestSeconds = 86400;
  static uint32_t GetMaxRequestMs();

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
  // "scheme://host[:port]" of an absolute URL, lower-cased, without
  // credentials and without the scheme's own port (80, 443); "" when the
  // text has no "://".
  static str UrlOrigin(const str& url);

 private:
  std::unique_ptr<THttpData> mRequest;
};

}  // namespace CV52
