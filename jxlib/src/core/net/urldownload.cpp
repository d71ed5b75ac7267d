/*
 * Wraps one transport download so that its user can name the destination virtually and follow it
 * through a delegate. Create starts the transfer, and SetDestination then translates the name and
 * passes the native path to the running transfer. The transport's callbacks are forwarded with
 * this object added as first argument. Cancel, which the destructor also uses, drops the transfer
 * and then the delegate.
 */
#include "core/net/urldownload.h"

#include <string>

#include "base/debug.h"
#include "core/file/file.h"

namespace CV52 {

namespace {

// The text after the last "/" (or after the root's ":" when there is none).
size_t LastComponent(const std::string& name) {
  // "user:a/b.png" gives 7 and "user:b.png" gives 5; a bare name gives 0.
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) return slash + 1;
  const size_t colon = name.rfind(':');
  return colon == std::string::npos ? 0 : colon + 1;
}

}  // namespace

std::unique_ptr<JXURLDownload> JXURLDownload::Create(const THttpRequest& request, JXURLDownloadDelegate* delegate) {
  std::unique_ptr<JXURLDownload> download(new JXURLDownload());
  download->mRequest = request;
  download->mDelegate = delegate;
  // Request and delegate are filled in before this call, since it hands the transport this object
  // as its callback target.
  download->mConnection = THttpFileDownload::Start(request, download.get());
  if (!download->mConnection) return nullptr;
  return download;
}

std::unique_ptr<JXURLDownload> JXURLDownload::CreateWithResumeData(const std::vector<uint8_t>&, JXURLDownloadDelegate*,
                                                                   const str&) {
  return nullptr;
}

JXURLDownload::~JXURLDownload() { Cancel(); }

bool JXURLDownload::SetDestination(const str& name, bool allowOverwrite) {
  const TFileLocation location = TFile::TranslateLocation(name, false);
  // A refusal returns before any field changes, so a destination accepted by an earlier call stays
  // in force.
  if (location.mKind != TFileLocation::kPath || !location.mWritableRoot || location.mPath.empty()) {
    jxWriteDbg(str::getFormatted("JXURLDownload: %s is not a writable file name.", name));
    return false;
  }
  mPath = name;
  mNativePath = location.mPath;
  mAllowOverwrite = allowOverwrite;
  if (mConnection) mConnection->SetDestination(mNativePath, allowOverwrite);
  return true;
}

void JXURLDownload::Cancel() {
  // The transfer goes first: no callback may reach a half-cancelled download.
  mConnection.reset();
  // Every forwarding callback tests this pointer, so null is what silences them.
  mDelegate = nullptr;
}

str JXURLDownload::DownloadWillSendRequest(const THttpRedirect& redirect) {
  // With no delegate to ask, the redirect is followed unchanged.
  return mDelegate ? mDelegate->WillSendRequest(this, redirect.mToUrl, redirect) : redirect.mToUrl;
}

void JXURLDownload::DownloadDidReceiveAuthenticationChallenge(const THttpAuthChallenge& challenge) {
  // Here and in the other callbacks the delegate call comes last and no member is touched after
  // it, because the delegate may destroy this download from inside it.
  if (mDelegate) mDelegate->DidReceiveAuthenticationChallenge(this, challenge);
}

void JXURLDownload::DownloadDidCancelAuthenticationChallenge(const THttpAuthChallenge& challenge) {
  if (mDelegate) mDelegate->DidCancelAuthenticationChallenge(this, challenge);
}

void JXURLDownload::DownloadDidReceiveResponse(int32_t statusCode, int64_t expectedLength) {
  if (mDelegate) mDelegate->DidReceiveResponse(this, statusCode, expectedLength);
}

void JXURLDownload::DownloadDidCreateDestination(const str& path) {
  if (!mDelegate) return;
  // The transport answers a real path; the delegate speaks in virtual names.
  // Only the last component can differ (the "-N").
  str used = mPath;
  if (path != mNativePath) {
    const std::string native = path.get_utf8();
    const std::string name = mPath.get_utf8();
    // Joins the folder part of the virtual name to the last component of the native path:
    // "user:a/pic.png" written as "pic-1.png" is reported as "user:a/pic-1.png". If the native
    // path has no "/", npos + 1 wraps to 0 and the whole path is taken.
    used = str((name.substr(0, LastComponent(name)) + native.substr(native.rfind('/') + 1)).c_str());
  }
  mDelegate->DidCreateDestination(this, used);
}

void JXURLDownload::DownloadDidReceiveDataOfLength(uint64_t length) {
  if (mDelegate) mDelegate->DidReceiveDataOfLength(this, length);
}

void JXURLDownload::DownloadDidFinish() {
  if (mDelegate) mDelegate->DownloadDidFinish(this);
}

void JXURLDownload::DownloadDidFail(const str& error) {
  if (mDelegate) mDelegate->DidFailWithError(this, error);
}

}  // namespace CV52
