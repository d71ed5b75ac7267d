// The machine's asynchronous HTTP connections: transfers run on the host's
// main run loop (host/runloop.h), which polls the transport once per turn,
// so every callback arrives on the main thread, as platform URL connections
// deliver theirs.
//
// - Only http and https, for the first request and for every redirect; TLS
//   peers and host names are verified.
// - Redirects are followed by the transport itself, at most 16 per request,
//   and each is first offered to the delegate, which may change or stop it.
//   303, and 301 or 302 after a POST, continue as a GET without the body.
// - No credentials are ever sent: an answer that asks for them is reported
//   as an authentication challenge, then arrives as the response.
// - A request carries its own header fields and, besides them, only Host,
//   Content-Length and "Accept: */*": no form content type and no
//   "Expect: 100-continue" that the request did not ask for.
// - An HTTP error status is an answer like any other: it completes with its
//   body. Only a transfer that cannot finish fails.
// - A request fails when nothing moves on it (no bytes sent or received) for
//   its time-out, measured on the engine's time source.
// - However fast an answer comes, its data is handed on in parts of little
//   more than a megabyte, and a run loop waiting between turns wakes when a
//   transfer's socket is ready (see TRunLoopSource).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/str.h"
#include "host/runloop.h"
#include "host/safewrite.h"

namespace CV52 {

// What to send.
struct THttpRequest {
  str mUrl;  // absolute http or https URL, already escaped
  bool mPost = false;
  // "HEAD", "PUT" or "DELETE" replaces the method mPost chooses (GET or
  // POST); empty keeps it. PUT sends the body as a POST does; HEAD reads
  // no body; DELETE sends the body when there is one.
  str mMethod;
  // Field name and value, sent in this order as "name:value". A later entry
  // does not replace an earlier one: the caller decides the fields.
  std::vector<std::pair<str, str>> mHeaders;
  bool mHasBody = false;
  std::vector<uint8_t> mBody;
  // No bytes moving in either direction for this long fails the request.
  int32_t mTimeoutMs = 15000;
};

// A redirect the connection is about to follow.
struct THttpRedirect {
  str mFromUrl;             // the request that answered with the redirect
  int32_t mStatusCode = 0;  // 3xx
  str mToUrl;               // the absolute URL it leads to
};

// An answer that asks for credentials: 401 with a WWW-Authenticate field or
// 407 with a Proxy-Authenticate field.
struct THttpAuthChallenge {
  str mUrl;                 // the request that was challenged
  int32_t mStatusCode = 0;  // 401 or 407
  str mAuthenticate;        // the field's value as sent (the first one)
};

// Callbacks of a connection. Each is optional.
class THttpConnectionDelegate {
 public:
  virtual ~THttpConnectionDelegate() = default;
  // Before a redirect is followed: answers the URL to request next. The
  // redirect's own target follows it unchanged; an empty text stops there,
  // and the redirect answer, with its body, becomes the response. A URL that
  // is not http or https fails the request.
  virtual str ConnectionWillSendRequest(const THttpRedirect& redirect) { return redirect.mToUrl; }
  // Just before the response of a challenged answer.
  virtual void ConnectionDidReceiveAuthenticationChallenge(const THttpAuthChallenge& /*challenge*/) {}
  // The request failed after its challenge was reported, so the challenged
  // answer never completed; the failure follows.
  virtual void ConnectionDidCancelAuthenticationChallenge(const THttpAuthChallenge& /*challenge*/) {}
  // The final answer's head arrived (a redirect followed or an interim
  // answer is not one); expectedLength is -1 when the answer announced none.
  virtual void ConnectionDidReceiveResponse(int32_t /*statusCode*/, int64_t /*expectedLength*/) {}
  virtual void ConnectionDidReceiveData(const uint8_t* /*bytes*/, size_t /*length*/) {}
  virtual void ConnectionDidFinishLoading() {}
  virtual void ConnectionDidFail(const str& /*error*/) {}
};

class THttpTransport;
struct THttpTransfer;

// One running request. It starts at once; destroying it cancels it.
class THttpConnection {
 public:
  // Starts the request; null when it cannot be made (a URL that does not
  // parse, a scheme other than http or https, no host). The delegate is not
  // owned and must outlive the connection or its cancel.
  static std::unique_ptr<THttpConnection> Start(const THttpRequest& request, THttpConnectionDelegate* delegate);
  ~THttpConnection();
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  // No callback arrives after this; the transfer is dropped.
  void Cancel();
  // True until the request has finished, failed or been cancelled.
  bool IsRunning() const;

 private:
  friend class THttpTransport;
  THttpConnection() = default;
  THttpTransfer* mTransfer = nullptr;  // the transport's record, null once released
};

// Callbacks of a download into a file. Each is optional.
class THttpDownloadDelegate {
 public:
  virtual ~THttpDownloadDelegate() = default;
  // As THttpConnectionDelegate's.
  virtual str DownloadWillSendRequest(const THttpRedirect& redirect) { return redirect.mToUrl; }
  virtual void DownloadDidReceiveAuthenticationChallenge(const THttpAuthChallenge& /*challenge*/) {}
  virtual void DownloadDidCancelAuthenticationChallenge(const THttpAuthChallenge& /*challenge*/) {}
  virtual void DownloadDidReceiveResponse(int32_t /*statusCode*/, int64_t /*expectedLength*/) {}
  // The destination was opened (under a temporary name in its folder); the
  // path is where the file will be once the download completes, with the
  // "-N" of a download that may not overwrite.
  virtual void DownloadDidCreateDestination(const str& /*path*/) {}
  virtual void DownloadDidReceiveDataOfLength(uint64_t /*length*/) {}
  virtual void DownloadDidFinish() {}
  virtual void DownloadDidFail(const str& /*error*/) {}
  // The answer would take the file past the most it may hold (see
  // THttpFileDownload::SetMaxBytes): `bytes` is the length its head
  // announces, or, when `announced` is false, what it has brought so far,
  // the refused part included. Nothing of that part was written; the
  // failure follows at once.
  virtual void DownloadDidExceedMaxBytes(uint64_t /*bytes*/, bool /*announced*/) {}
};

// A request whose answer goes straight into a file. The bytes go through the
// crash-safe write (host/safewrite.h): a temporary file beside the
// destination, which replaces the destination only when the whole answer has
// arrived and been written and flushed; a failed, cancelled or killed
// download leaves the destination as it was. The file is opened with the
// first byte of the answer, so an empty answer writes no file and still
// finishes. A destination that cannot be opened or written fails the
// download (one log line) and the rest of the answer is not read.
class THttpFileDownload : private THttpConnectionDelegate {
 public:
  // Starts the request; null when it cannot be made (see THttpConnection)
  // or the path is empty. The path is a real file-system path; its missing
  // folders are made when the first byte arrives. An existing file at the
  // path is replaced.
  static std::unique_ptr<THttpFileDownload> Start(const THttpRequest& request, THttpDownloadDelegate* delegate,
                                                  const str& path);
  // Starts the request with no destination yet. Callbacks arrive only on
  // the run loop, so a SetDestination right after this is in time; an answer
  // whose first byte finds no destination fails.
  static std::unique_ptr<THttpFileDownload> Start(const THttpRequest& request, THttpDownloadDelegate* delegate);
  ~THttpFileDownload() override;
  THttpFileDownload(const THttpFileDownload&) = delete;
  THttpFileDownload& operator=(const THttpFileDownload&) = delete;

  // Where the answer goes. With overwriting allowed, a file already there is
  // replaced when the download completes. Without it, a taken name gets
  // "-N" before its extension ("a.bin", "a-0.bin", "a-1.bin" ...): the first
  // free one is announced with the first byte and kept from this process's
  // other downloads, and the file takes it, never replacing anything, only
  // when it is complete, so a download killed halfway leaves nothing there.
  // Should another program take that name meanwhile, the file takes the
  // next free one, which is announced again before the finish. Nothing
  // changes once the first byte has arrived.
  void SetDestination(const str& path, bool allowOverwrite);
  // The most the file may hold (no limit unless set). An answer whose head
  // announces more fails before its first byte; one that brings more fails
  // before the part that would pass the limit is written, so the temporary
  // file never holds more, and it is removed. Set it before the first byte.
  void SetMaxBytes(uint64_t most) { mMaxBytes = most; }
  // No callback arrives after this; the temporary file is removed.
  void Cancel();
  // The destination as set; the path used may differ (see SetDestination).
  const str& GetPath() const { return mPath; }

 private:
  THttpFileDownload() = default;
  str ConnectionWillSendRequest(const THttpRedirect& redirect) override;
  void ConnectionDidReceiveAuthenticationChallenge(const THttpAuthChallenge& challenge) override;
  void ConnectionDidCancelAuthenticationChallenge(const THttpAuthChallenge& challenge) override;
  void ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) override;
  void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override;
  void ConnectionDidFinishLoading() override;
  void ConnectionDidFail(const str& error) override;
  bool OpenTemporary();
  void Discard();
  // Drops the transfer and the temporary file, then tells the delegate
  // (which may destroy this download, so nothing follows the call).
  void Fail(const str& error);
  // The same for an answer larger than the file may hold.
  void Refuse(uint64_t bytes, bool announced);

  std::unique_ptr<THttpConnection> mConnection;
  THttpDownloadDelegate* mDelegate = nullptr;
  str mPath;
  bool mAllowOverwrite = true;
  str mTarget;   // the path the file goes to, once opened
  str mClaimed;  // the name announced by a download that may not overwrite, held until the file has one
  TSafeWrite mFile;
  uint64_t mMaxBytes = UINT64_MAX;
  uint64_t mWritten = 0;  // bytes of the answer in the temporary file
  bool* mDestroyed = nullptr;  // set while a delegate call may destroy this download
};

// The run-loop source behind every connection. It joins the main run loop
// while a transfer runs and leaves it when the last one is gone, so an idle
// program pays nothing for it.
class THttpTransport : public TRunLoopSource {
 public:
  static THttpTransport& Main();
  ~THttpTransport() override;
  THttpTransport(const THttpTransport&) = delete;
  THttpTransport& operator=(const THttpTransport&) = delete;

  // Moves the transfers on without blocking and delivers their callbacks;
  // true when a callback was delivered.
  bool Poll() override;
  // A run that waits between turns wakes when a socket of a transfer is
  // ready, and in time for the library's next timer and the next time-out.
  int WakeDescriptor() const override;
  int64_t MaxWaitNs() const override;
  // Transfers not yet finished, failed or cancelled.
  size_t RunningCount() const;

  struct TImpl;

 private:
  friend class THttpConnection;
  THttpTransport();
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace CV52
