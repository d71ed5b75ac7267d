// The machine's asynchronous HTTP connections: transfers run on the host's
// main run loop (host/runloop.h), which polls the transport once per turn,
// so every callback arrives on the main thread, as platform URL connections
// deliver theirs.
//
// - Only http and https, for the first request and for every redirect; TLS
//   peers and host names are verified.
// - A request carries its own header fields and, besides them, only Host,
//   Content-Length and "Accept: */*": no form content type and no
//   "Expect: 100-continue" that the request did not ask for.
// - An HTTP error status is an answer like any other: it completes with its
//   body. Only a transfer that cannot finish fails.
// - A request fails when nothing moves on it (no bytes sent or received) for
//   its time-out, measured on the engine's time source.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/str.h"
#include "host/runloop.h"

namespace CV52 {

// What to send.
struct THttpRequest {
  str mUrl;  // absolute http or https URL, already escaped
  bool mPost = false;
  // Field name and value, sent in this order as "name:value". A later entry
  // does not replace an earlier one: the caller decides the fields.
  std::vector<std::pair<str, str>> mHeaders;
  bool mHasBody = false;
  std::vector<uint8_t> mBody;
  // No bytes moving in either direction for this long fails the request.
  int32_t mTimeoutMs = 15000;
};

// Callbacks of a connection into memory. Each is optional.
class THttpConnectionDelegate {
 public:
  virtual ~THttpConnectionDelegate() = default;
  // The final answer's head arrived (redirects and interim answers are not
  // reported); expectedLength is -1 when the answer announced none.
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
  virtual void DownloadDidReceiveResponse(int32_t /*statusCode*/, int64_t /*expectedLength*/) {}
  // The destination was opened (under a temporary name in its folder); the
  // path is where the file will be once the download completes.
  virtual void DownloadDidCreateDestination(const str& /*path*/) {}
  virtual void DownloadDidReceiveDataOfLength(uint64_t /*length*/) {}
  virtual void DownloadDidFinish() {}
  virtual void DownloadDidFail(const str& /*error*/) {}
};

// A request whose answer goes straight into a file. The bytes are written to
// a temporary file beside the destination, which replaces the destination
// only when the whole answer has arrived and been written; a failed or
// cancelled download leaves the destination as it was. The file is opened
// with the first byte of the answer, so an empty answer writes no file and
// still finishes. A destination that cannot be opened or written fails the
// download (one log line) and the rest of the answer is not read.
class THttpFileDownload : private THttpConnectionDelegate {
 public:
  // Starts the request; null when it cannot be made (see THttpConnection)
  // or the path is empty. The path is a real file-system path; its missing
  // folders are made when the first byte arrives. An existing file at the
  // path is replaced.
  static std::unique_ptr<THttpFileDownload> Start(const THttpRequest& request, THttpDownloadDelegate* delegate,
                                                  const str& path);
  ~THttpFileDownload() override;
  THttpFileDownload(const THttpFileDownload&) = delete;
  THttpFileDownload& operator=(const THttpFileDownload&) = delete;

  // No callback arrives after this; the temporary file is removed.
  void Cancel();
  const str& GetPath() const { return mPath; }

 private:
  THttpFileDownload() = default;
  void ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) override;
  void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override;
  void ConnectionDidFinishLoading() override;
  void ConnectionDidFail(const str& error) override;
  bool OpenTemporary();
  void Discard();
  // Drops the transfer and the temporary file, then tells the delegate
  // (which may destroy this download, so nothing follows the call).
  void Fail(const str& error);

  std::unique_ptr<THttpConnection> mConnection;
  THttpDownloadDelegate* mDelegate = nullptr;
  str mPath;
  str mTempPath;
  FILE* mFile = nullptr;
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
  // Transfers not yet finished, failed or cancelled.
  size_t RunningCount() const;

  struct TImpl;

 private:
  friend class THttpConnection;
  THttpTransport();
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace CV52
