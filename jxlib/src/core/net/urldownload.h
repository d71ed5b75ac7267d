// A URL downloaded straight into a file, with its progress reported to a
// delegate. The transfer runs on the host's HTTP transport (callbacks on the
// main run loop); the answer is written to a temporary file beside the
// destination and moved in only when it is complete, so a failed or
// cancelled download leaves an earlier file as it was and no half file
// behind.
//
// The destination is a virtual file name in one of the writable folders
// ("user:", "cache:", "common:", "desktop:"), translated through the file
// system, which refuses ".." and absolute segments there.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/str.h"
#include "host/httptransport.h"

namespace CV52 {

class JXURLDownload;

// Every operation is optional; each receives the download first. A delegate
// may cancel or destroy the download from inside any of them.
class JXURLDownloadDelegate {
 public:
  virtual ~JXURLDownloadDelegate() = default;
  virtual void DidReceiveResponse(JXURLDownload* /*download*/, int32_t /*statusCode*/, int64_t /*expectedLength*/) {}
  // The URL to request instead of following the redirect: `url` follows it
  // unchanged, an empty text stops there (the redirect answer is then the
  // one written to the file), a URL other than http or https fails the
  // download.
  virtual str WillSendRequest(JXURLDownload* /*download*/, const str& url, const THttpRedirect& /*redirectResponse*/) {
    return url;
  }
  // No credentials are sent: the challenged answer is what gets written.
  virtual void DidReceiveAuthenticationChallenge(JXURLDownload* /*download*/,
                                                 const THttpAuthChallenge& /*challenge*/) {}
  // The download failed while the challenged answer was still arriving.
  virtual void DidCancelAuthenticationChallenge(JXURLDownload* /*download*/, const THttpAuthChallenge& /*challenge*/) {}
  // With the virtual name actually used ("-N" added when overwriting is not
  // allowed and the name was taken).
  virtual void DidCreateDestination(JXURLDownload* /*download*/, const str& /*name*/) {}
  virtual void DidReceiveDataOfLength(JXURLDownload* /*download*/, uint64_t /*length*/) {}
  virtual void DidFailWithError(JXURLDownload* /*download*/, const str& /*error*/) {}
  virtual void DownloadDidFinish(JXURLDownload* /*download*/) {}
};

class JXURLDownload : private THttpDownloadDelegate {
 public:
  // Starts the transfer at once. Null when the request cannot be made (a URL
  // that is not an absolute http or https one); the delegate is not owned.
  static std::unique_ptr<JXURLDownload> Create(const THttpRequest& request, JXURLDownloadDelegate* delegate);
  // Resuming is not supported: always null, and ResumeData is always empty.
  static std::unique_ptr<JXURLDownload> CreateWithResumeData(const std::vector<uint8_t>& resumeData,
                                                             JXURLDownloadDelegate* delegate, const str& name);
  static bool CanResumeDownloadDecodedWithEncodingMIMEType(const str& /*mimeType*/) { return true; }

  // Cancels the transfer.
  ~JXURLDownload() override;
  JXURLDownload(const JXURLDownload&) = delete;
  JXURLDownload& operator=(const JXURLDownload&) = delete;

  const THttpRequest& GetRequest() const { return mRequest; }
  std::vector<uint8_t> ResumeData() const { return {}; }

  // Kept for callers that ask; a failed download never leaves a partial
  // file, whatever it says.
  bool DeletesFileUponFailure() const { return mDeletesOnFailure; }
  void SetDeletesFileUponFailure(bool deletes) { mDeletesOnFailure = deletes; }

  // Where the answer goes. A name outside the writable folders is refused
  // (false, one log line): the download then has no destination, and its
  // first byte fails it. Has no effect once the first byte has arrived.
  bool SetDestination(const str& name, bool allowOverwrite);
  const str& GetDestination() const { return mPath; }

  // No delegate call follows; nothing is left in the destination folder.
  void Cancel();

 private:
  JXURLDownload() = default;

  str DownloadWillSendRequest(const THttpRedirect& redirect) override;
  void DownloadDidReceiveAuthenticationChallenge(const THttpAuthChallenge& challenge) override;
  void DownloadDidCancelAuthenticationChallenge(const THttpAuthChallenge& challenge) override;
  void DownloadDidReceiveResponse(int32_t statusCode, int64_t expectedLength) override;
  void DownloadDidCreateDestination(const str& path) override;
  void DownloadDidReceiveDataOfLength(uint64_t length) override;
  void DownloadDidFinish() override;
  void DownloadDidFail(const str& error) override;

  THttpRequest mRequest;
  JXURLDownloadDelegate* mDelegate = nullptr;
  bool mDeletesOnFailure = false;
  str mPath;        // the virtual name as given
  str mNativePath;  // what it translated to
  bool mAllowOverwrite = false;
  std::unique_ptr<THttpFileDownload> mConnection;
};

}  // namespace CV52
