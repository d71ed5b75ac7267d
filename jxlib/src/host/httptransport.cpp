#include "host/httptransport.h"

#include <curl/curl.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "base/debug.h"
#include "host/httphead.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

// Only these, for the first request and for every redirect: a redirect must
// never reach a local file or another protocol.
constexpr const char* kProtocols = "http,https";
constexpr int32_t kMaxRedirects = 16;
// How many "-N" names a download that may not overwrite tries.
constexpr long kMaxNameSuffix = 100000;
// Loopback is never sent through a proxy named in the environment.
constexpr const char* kNoProxy = "localhost,127.0.0.1,::1";
// Larger reads than the library's default keep a fast download from costing
// a poll per 16 KB.
constexpr long kReceiveBuffer = 256 * 1024;
// While its socket has data the library reads on within one call (up to a
// hundred reads): a fast answer would gather tens of megabytes, in storage
// grown and faulted in anew, before anything is handed on. Past this much
// undelivered the transfer pauses until the poll has handed it on.
constexpr size_t kDeliverAt = 1u << 20;

// The library's own timers (connect phases, retries) run on the real clock:
// they schedule work inside the transfer, and a manual engine clock that a
// test never advances would stall them.
int64_t TransferNowNs() { return TRealTimeSource().NowNs(); }

bool HasField(const THttpRequest& request, const char* name) {
  for (const auto& [field, value] : request.mHeaders)
    if (HttpFieldNameIs(field.get_utf8(), static_cast<size_t>(field.bytes()), name)) return true;
  return false;
}

// An absolute http or https URL with a host, as the library reads it.
bool IsHttpUrl(const char* text) {
  CURLU* url = curl_url();
  bool usable = false;
  if (url && curl_url_set(url, CURLUPART_URL, text, 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK)
      usable = (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0) && host[0] != 0;
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(url);
  return usable;
}

}  // namespace

// One transfer, owned by the transport. It outlives its connection object
// only until the transport is outside its poll, so a callback that releases
// its own connection never pulls the record from under the poll.
struct THttpTransfer {
  THttpTransport::TImpl* mImpl = nullptr;
  THttpConnection* mOwner = nullptr;
  THttpConnectionDelegate* mDelegate = nullptr;  // null once cancelled or delivered
  CURL* mEasy = nullptr;
  curl_slist* mHeaders = nullptr;
  bool mPost = false;
  std::vector<uint8_t> mBody;
  char mError[CURL_ERROR_SIZE] = {};
  bool mInMulti = false;
  bool mReleased = false;

  // The head being read: redirects and interim answers come before the
  // final one and are not reported as the response.
  THttpHead mHead;
  // Why the answer was refused while its head was read (the failure).
  const char* mRefusal = nullptr;
  bool mResponseReady = false;
  bool mResponseDelivered = false;
  int32_t mStatus = 0;
  int64_t mLength = -1;

  std::vector<uint8_t> mPending;  // received, not yet delivered
  bool mPaused = false;            // the library holds data back until mPending is handed on

  // Redirects are followed here, not by the library, so that each can be
  // offered to the delegate first. The redirect answer's body is kept aside:
  // it becomes the response only when the delegate stops there.
  bool mRedirectHead = false;  // the head read last is a redirect's
  std::vector<uint8_t> mRedirectBody;
  int64_t mRedirectLength = -1;
  bool mRedirectPending = false;  // out of the library, waiting for Dispatch
  THttpRedirect mRedirect;
  int32_t mRedirects = 0;

  bool mChallengeReady = false;
  bool mChallengeDelivered = false;
  THttpAuthChallenge mChallenge;

  bool mFinished = false;
  bool mFailed = false;
  str mFailure;

  int32_t mTimeoutMs = 15000;
  uint32_t mLastActivityMs = 0;
  curl_off_t mLastUpload = 0;

  void Touch() { mLastActivityMs = jxGetTimeMs(); }
};

struct THttpTransport::TImpl {
  THttpTransport* mOwner = nullptr;
  CURLM* mMulti = nullptr;
  int mEpoll = -1;
  int64_t mTimerDueNs = -1;  // real clock; -1 when the library wants no call
  std::vector<std::unique_ptr<THttpTransfer>> mTransfers;
  std::vector<uint8_t> mScratch;
  bool mInPoll = false;
  bool mJoined = false;
  bool mBroken = false;
  // Handles of finished transfers, reset, for the next ones.
  static constexpr size_t kMaxIdleEasy = 8;
  std::vector<CURL*> mIdleEasy;

  CURL* TakeEasy() {
    if (mIdleEasy.empty()) return curl_easy_init();
    CURL* e = mIdleEasy.back();
    mIdleEasy.pop_back();
    return e;
  }

  size_t RunningCount() const {
    size_t n = 0;
    for (const auto& t : mTransfers) n += (t->mInMulti || t->mRedirectPending) ? 1 : 0;
    return n;
  }

  void UpdateMembership() {
    const bool want = RunningCount() != 0;
    if (want == mJoined) return;
    mJoined = want;
    if (want)
      TRunLoop::Main().AddSource(mOwner);
    else
      TRunLoop::Main().RemoveSource(mOwner);
  }

  // Takes the transfer out of the library; its callbacks stop at once.
  void Detach(THttpTransfer* t) {
    t->mRedirectPending = false;
    std::vector<uint8_t>().swap(t->mRedirectBody);
    if (t->mInMulti) {
      curl_multi_remove_handle(mMulti, t->mEasy);
      t->mInMulti = false;
    }
    if (t->mEasy) {
      // Kept for the next request: a new handle costs more than a reset
      // one, which keeps nothing of this request's options.
      if (mIdleEasy.size() < kMaxIdleEasy) {
        curl_easy_reset(t->mEasy);
        mIdleEasy.push_back(t->mEasy);
      } else {
        curl_easy_cleanup(t->mEasy);
      }
      t->mEasy = nullptr;
    }
    if (t->mHeaders) {
      curl_slist_free_all(t->mHeaders);
      t->mHeaders = nullptr;
    }
    std::vector<uint8_t>().swap(t->mBody);
  }

  // The owner lets go: no further callbacks, and the record goes as soon as
  // no poll is walking the list.
  void Release(THttpTransfer* t) {
    t->mDelegate = nullptr;
    t->mOwner = nullptr;
    t->mReleased = true;
    Detach(t);
    if (!mInPoll) Sweep();
    UpdateMembership();
  }

  void Sweep() {
    mTransfers.erase(std::remove_if(mTransfers.begin(), mTransfers.end(),
                                    [](const std::unique_ptr<THttpTransfer>& t) { return t->mReleased; }),
                     mTransfers.end());
  }

  void Complete(THttpTransfer* t, CURLcode result) {
    if (result == CURLE_OK && t->mRedirectHead) {
      // The library stops at every redirect; Dispatch offers it to the
      // delegate and starts the next request on the same handle.
      char* target = nullptr;
      char* from = nullptr;
      curl_easy_getinfo(t->mEasy, CURLINFO_REDIRECT_URL, &target);
      curl_easy_getinfo(t->mEasy, CURLINFO_EFFECTIVE_URL, &from);
      if (target && target[0]) {
        t->mRedirect.mFromUrl = from ? str(from) : str();
        t->mRedirect.mStatusCode = t->mHead.Status();
        t->mRedirect.mToUrl = str(target);
        curl_multi_remove_handle(mMulti, t->mEasy);
        t->mInMulti = false;
        t->mRedirectPending = true;
        return;
      }
      Fail(t, "The redirect leads nowhere usable.");
      return;
    }
    t->mFinished = true;
    if (result == CURLE_OK && !t->mResponseReady) {
      // No head was seen as final (an answer without one): take what the
      // library knows before the handle goes.
      long code = 0;
      curl_easy_getinfo(t->mEasy, CURLINFO_RESPONSE_CODE, &code);
      t->mResponseReady = true;
      t->mStatus = static_cast<int32_t>(code);
      t->mLength = t->mHead.Length();
    }
    if (result != CURLE_OK) {
      t->mFailed = true;
      if (t->mRefusal)
        t->mFailure = t->mRefusal;
      else
        t->mFailure = t->mError[0] ? str(t->mError) : str(curl_easy_strerror(result));
    }
    Detach(t);
  }

  void TimeOut(THttpTransfer* t) { Fail(t, "The request timed out."); }

  void Fail(THttpTransfer* t, const char* why) {
    t->mFinished = true;
    t->mFailed = true;
    t->mFailure = why;
    Detach(t);
  }

  // Sends the transfer on to the URL the delegate chose.
  bool Restart(THttpTransfer* t, const str& url);
  // Offers the pending redirect to the delegate and acts on the answer.
  void FollowRedirect(THttpTransfer* t);
  bool Dispatch();
  bool Poll();

  static int OnSocket(CURL* easy, curl_socket_t s, int what, void* user, void* socketData);
  static int OnTimer(CURLM* multi, long timeoutMs, void* user);
};

namespace {

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<THttpTransfer*>(user);
  const size_t n = size * count;
  if (!t->mDelegate) return 0;  // stops the transfer
  t->Touch();
  if (t->mResponseReady) return n;  // trailers after the body
  THttpHead& head = t->mHead;
  switch (head.Feed(data, n)) {
    case THttpHead::kRefused:
      // The URL itself is not logged: its query may carry keys.
      jxWriteDbg(str::getFormatted("HTTP answer refused: %s.", head.Refusal().c_str()));
      t->mRefusal = "The answer's status line is not valid.";
      return 0;  // stops the transfer
    case THttpHead::kStatusLine:
      t->mRedirectHead = false;
      return n;
    case THttpHead::kField:
      return n;
    case THttpHead::kEnd:
      break;
  }
  // The end of one head. An interim answer, or a redirect the library is
  // about to follow, is not the response.
  const int32_t status = head.Status();
  if (status >= 100 && status < 200) return n;
  if (status >= 300 && status < 400 && head.HasLocation()) {
    t->mRedirectHead = true;
    t->mRedirectLength = head.Length();
    return n;
  }
  t->mResponseReady = true;
  t->mStatus = status;
  t->mLength = head.Length();
  if ((status == 401 || status == 407) && !head.Authenticate().empty()) {
    char* url = nullptr;
    curl_easy_getinfo(t->mEasy, CURLINFO_EFFECTIVE_URL, &url);
    t->mChallenge.mUrl = url ? str(url) : str();
    t->mChallenge.mStatusCode = status;
    t->mChallenge.mAuthenticate = head.Authenticate();
    t->mChallengeReady = true;
  }
  return n;
}

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<THttpTransfer*>(user);
  const size_t n = size * count;
  if (!t->mDelegate) return 0;
  t->Touch();
  if (!t->mRedirectHead && t->mPending.size() >= kDeliverAt) {
    // The library keeps this part and offers it again once resumed.
    t->mPaused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  std::vector<uint8_t>& into = t->mRedirectHead ? t->mRedirectBody : t->mPending;
  into.insert(into.end(), reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* t = static_cast<THttpTransfer*>(user);
  if (!t->mDelegate) return 1;
  // A large body on its way out is activity too.
  if (uploaded != t->mLastUpload) {
    t->mLastUpload = uploaded;
    t->Touch();
  }
  return 0;
}

}  // namespace

int THttpTransport::TImpl::OnSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
  auto* impl = static_cast<TImpl*>(user);
  if (what == CURL_POLL_REMOVE) {
    epoll_ctl(impl->mEpoll, EPOLL_CTL_DEL, s, nullptr);
    return 0;
  }
  epoll_event ev{};
  ev.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
  ev.data.fd = s;
  if (epoll_ctl(impl->mEpoll, EPOLL_CTL_MOD, s, &ev) != 0 && errno == ENOENT)
    epoll_ctl(impl->mEpoll, EPOLL_CTL_ADD, s, &ev);
  return 0;
}

int THttpTransport::TImpl::OnTimer(CURLM*, long timeoutMs, void* user) {
  auto* impl = static_cast<TImpl*>(user);
  impl->mTimerDueNs = timeoutMs < 0 ? -1 : TransferNowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  return 0;
}

bool THttpTransport::TImpl::Poll() {
  if (mInPoll || mBroken) return false;
  mInPoll = true;
  int running = 0;

  // Sockets that are ready, then the library's timer.
  epoll_event events[64];
  const int ready = epoll_wait(mEpoll, events, 64, 0);
  for (int i = 0; i < ready; ++i) {
    int flags = 0;
    if (events[i].events & (EPOLLIN | EPOLLHUP)) flags |= CURL_CSELECT_IN;
    if (events[i].events & EPOLLOUT) flags |= CURL_CSELECT_OUT;
    if (events[i].events & EPOLLERR) flags |= CURL_CSELECT_ERR;
    curl_multi_socket_action(mMulti, events[i].data.fd, flags, &running);
  }
  if (mTimerDueNs >= 0 && TransferNowNs() >= mTimerDueNs) {
    mTimerDueNs = -1;
    curl_multi_socket_action(mMulti, CURL_SOCKET_TIMEOUT, 0, &running);
  }

  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(mMulti, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    THttpTransfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    if (t) Complete(t, msg->data.result);
  }

  // Nothing moving for the request's time-out, on the engine's clock.
  const uint32_t now = jxGetTimeMs();
  for (const auto& t : mTransfers)
    if (t->mInMulti && static_cast<uint32_t>(now - t->mLastActivityMs) >= static_cast<uint32_t>(t->mTimeoutMs))
      TimeOut(t.get());

  const bool handled = Dispatch();
  mInPoll = false;
  Sweep();
  UpdateMembership();
  return handled;
}

bool THttpTransport::TImpl::Restart(THttpTransfer* t, const str& url) {
  if (!IsHttpUrl(url.get_utf8())) return false;
  CURL* e = t->mEasy;
  const int32_t status = t->mRedirect.mStatusCode;
  if (status == 303 || ((status == 301 || status == 302) && t->mPost)) {
    // Pointed at an empty body before the switch, so the library never
    // keeps the address of the body that is let go here.
    static const char kEmpty[1] = {0};
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, kEmpty);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // A PUT or DELETE that is sent on as a GET says so in its method line.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    t->mPost = false;
    std::vector<uint8_t>().swap(t->mBody);
  }
  curl_easy_setopt(e, CURLOPT_URL, url.get_utf8());
  t->mHead = THttpHead();
  t->mRedirectHead = false;
  t->mRedirectLength = -1;
  std::vector<uint8_t>().swap(t->mRedirectBody);
  t->mError[0] = 0;
  t->mLastUpload = 0;
  if (curl_multi_add_handle(mMulti, e) != CURLM_OK) return false;
  t->mInMulti = true;
  t->Touch();
  return true;
}

void THttpTransport::TImpl::FollowRedirect(THttpTransfer* t) {
  t->mRedirectPending = false;
  if (t->mRedirects >= kMaxRedirects) {
    Fail(t, "Too many redirects.");
    return;
  }
  ++t->mRedirects;
  const str next = t->mDelegate->ConnectionWillSendRequest(t->mRedirect);
  if (!t->mDelegate) return;  // cancelled: the record is already released
  if (next.empty()) {
    // Stopped here: the redirect answer is the response.
    t->mResponseReady = true;
    t->mStatus = t->mRedirect.mStatusCode;
    t->mLength = t->mRedirectLength;
    t->mPending.swap(t->mRedirectBody);
    t->mRedirectHead = false;
    t->mFinished = true;
    Detach(t);
    return;
  }
  if (!Restart(t, next)) {
    // The URL itself is not logged: its query may carry keys.
    jxWriteDbg("HTTP redirect not followed: not an absolute http or https URL.");
    Fail(t, "The redirect is not to an http or https URL.");
  }
}

// Delivers what the library left in each record: a redirect, the response,
// the data, then the end. A callback may cancel any connection, its own
// included; a cancelled record has no delegate and is skipped from then on.
bool THttpTransport::TImpl::Dispatch() {
  bool handled = false;
  std::vector<THttpTransfer*> list;
  list.reserve(mTransfers.size());
  for (const auto& t : mTransfers)
    if (t->mDelegate) list.push_back(t.get());
  for (THttpTransfer* t : list) {
    if (!t->mDelegate) continue;
    if (t->mRedirectPending) {
      handled = true;
      FollowRedirect(t);
      if (!t->mDelegate || t->mInMulti) continue;
    }
    if (!t->mResponseDelivered && (t->mResponseReady || !t->mPending.empty())) {
      t->mResponseDelivered = true;
      if (!t->mResponseReady) {
        // Data before a final head (an answer without one).
        t->mStatus = t->mHead.Status();
        t->mLength = t->mHead.Length();
        t->mResponseReady = true;
      }
      handled = true;
      if (t->mChallengeReady) {
        t->mChallengeDelivered = true;
        t->mDelegate->ConnectionDidReceiveAuthenticationChallenge(t->mChallenge);
        if (!t->mDelegate) continue;
      }
      t->mDelegate->ConnectionDidReceiveResponse(t->mStatus, t->mLength);
      if (!t->mDelegate) continue;
    }
    if (!t->mPending.empty()) {
      mScratch.clear();
      mScratch.swap(t->mPending);
      handled = true;
      t->mDelegate->ConnectionDidReceiveData(mScratch.data(), mScratch.size());
      mScratch.clear();
      if (!t->mDelegate) continue;
    }
    if (t->mPaused && t->mInMulti) {
      // Handed on: the library may read again. It gives back the part it
      // held at once (into mPending, for the next poll) and reads the rest
      // when the socket is next ready.
      t->mPaused = false;
      curl_easy_pause(t->mEasy, CURLPAUSE_CONT);
    }
    if (t->mFinished) {
      handled = true;
      if (t->mFailed && t->mChallengeDelivered) {
        t->mChallengeDelivered = false;
        t->mDelegate->ConnectionDidCancelAuthenticationChallenge(t->mChallenge);
        if (!t->mDelegate) continue;
      }
      THttpConnectionDelegate* d = t->mDelegate;
      t->mDelegate = nullptr;
      if (t->mFailed)
        d->ConnectionDidFail(t->mFailure);
      else
        d->ConnectionDidFinishLoading();
    }
  }
  return handled;
}

// ---------------------------------------------------------------------------
// THttpTransport

THttpTransport& THttpTransport::Main() {
  // The run loop is made first, so it outlives the transport at exit.
  TRunLoop::Main();
  static THttpTransport sMain;
  return sMain;
}

THttpTransport::THttpTransport() : mImpl(std::make_unique<TImpl>()) {
  mImpl->mOwner = this;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  mImpl->mEpoll = epoll_create1(EPOLL_CLOEXEC);
  mImpl->mMulti = curl_multi_init();
  if (mImpl->mEpoll < 0 || !mImpl->mMulti) {
    mImpl->mBroken = true;
    jxWriteDbg("HTTP transport unavailable: it could not be set up.");
    return;
  }
  curl_multi_setopt(mImpl->mMulti, CURLMOPT_SOCKETFUNCTION, &TImpl::OnSocket);
  curl_multi_setopt(mImpl->mMulti, CURLMOPT_SOCKETDATA, mImpl.get());
  curl_multi_setopt(mImpl->mMulti, CURLMOPT_TIMERFUNCTION, &TImpl::OnTimer);
  curl_multi_setopt(mImpl->mMulti, CURLMOPT_TIMERDATA, mImpl.get());
}

THttpTransport::~THttpTransport() {
  for (const auto& t : mImpl->mTransfers) {
    if (t->mOwner) t->mOwner->mTransfer = nullptr;
    t->mOwner = nullptr;
    t->mDelegate = nullptr;
    mImpl->Detach(t.get());
  }
  mImpl->mTransfers.clear();
  for (CURL* e : mImpl->mIdleEasy) curl_easy_cleanup(e);
  mImpl->mIdleEasy.clear();
  if (mImpl->mJoined) TRunLoop::Main().RemoveSource(this);
  if (mImpl->mMulti) curl_multi_cleanup(mImpl->mMulti);
  if (mImpl->mEpoll >= 0) close(mImpl->mEpoll);
  curl_global_cleanup();
}

bool THttpTransport::Poll() { return mImpl->Poll(); }

int THttpTransport::WakeDescriptor() const { return mImpl->mBroken ? -1 : mImpl->mEpoll; }

int64_t THttpTransport::MaxWaitNs() const {
  int64_t most = -1;
  if (mImpl->mTimerDueNs >= 0) most = std::max<int64_t>(0, mImpl->mTimerDueNs - TransferNowNs());
  const uint32_t now = jxGetTimeMs();
  for (const auto& t : mImpl->mTransfers) {
    // Something to hand on already: no wait at all.
    if (t->mDelegate && (!t->mPending.empty() || t->mRedirectPending || t->mFinished)) return 0;
    if (!t->mInMulti) continue;
    const uint32_t idle = now - t->mLastActivityMs;
    const int64_t left = idle >= static_cast<uint32_t>(t->mTimeoutMs)
                             ? 0
                             : static_cast<int64_t>(static_cast<uint32_t>(t->mTimeoutMs) - idle) * 1000000;
    if (most < 0 || left < most) most = left;
  }
  return most;
}

size_t THttpTransport::RunningCount() const { return mImpl->RunningCount(); }

// ---------------------------------------------------------------------------
// THttpConnection

std::unique_ptr<THttpConnection> THttpConnection::Start(const THttpRequest& request,
                                                        THttpConnectionDelegate* delegate) {
  THttpTransport::TImpl* impl = THttpTransport::Main().mImpl.get();
  if (impl->mBroken) return nullptr;

  // A URL the library would refuse, or one that is not http or https, makes
  // no connection at all.
  if (!IsHttpUrl(request.mUrl.get_utf8())) {
    // The URL itself is not logged: its query may carry keys.
    jxWriteDbgVerbose("HTTP request not started: not an absolute http or https URL.");
    return nullptr;
  }

  auto t = std::make_unique<THttpTransfer>();
  t->mImpl = impl;
  t->mDelegate = delegate;
  t->mTimeoutMs = request.mTimeoutMs > 0 ? request.mTimeoutMs : 1;
  t->mEasy = impl->TakeEasy();
  if (!t->mEasy) {
    jxWriteDbg("HTTP request not started: no transfer could be made.");
    return nullptr;
  }
  CURL* e = t->mEasy;
  curl_easy_setopt(e, CURLOPT_URL, request.mUrl.get_utf8());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->mError);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOPROXY, kNoProxy);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

  // The request's own fields, and none of the library's: an empty value is
  // written "name;" since "name:" would remove the field.
  for (const auto& [field, value] : request.mHeaders) {
    const std::string line = value.empty() ? std::string(field.get_utf8()) + ";"
                                           : std::string(field.get_utf8()) + ":" + value.get_utf8();
    t->mHeaders = curl_slist_append(t->mHeaders, line.c_str());
  }
  if (!HasField(request, "Content-Type")) t->mHeaders = curl_slist_append(t->mHeaders, "Content-Type:");
  if (!HasField(request, "Expect")) t->mHeaders = curl_slist_append(t->mHeaders, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->mHeaders);

  const std::string method = request.mMethod.get_utf8();
  if (!method.empty() && method != "HEAD" && method != "PUT" && method != "DELETE") {
    curl_easy_cleanup(e);
    curl_slist_free_all(t->mHeaders);
    jxWriteDbg(str::getFormatted("HTTP request not started: method %s is not HEAD, PUT or DELETE.", method.c_str()));
    return nullptr;
  }
  const bool sendsBody = method == "PUT" || (method == "DELETE" && request.mHasBody) || (method.empty() && request.mPost);
  t->mPost = sendsBody;
  if (sendsBody) {
    if (request.mHasBody) t->mBody = request.mBody;
    static const char kEmpty[1] = {0};
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->mBody.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->mBody.empty() ? kEmpty : reinterpret_cast<const char*>(t->mBody.data()));
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (!method.empty()) {
    // The method line only: the library's handling stays that of the POST
    // or GET set above.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  if (curl_multi_add_handle(impl->mMulti, e) != CURLM_OK) {
    curl_easy_cleanup(e);
    curl_slist_free_all(t->mHeaders);
    jxWriteDbg("HTTP request not started: the transfer was refused.");
    return nullptr;
  }
  t->mInMulti = true;
  t->Touch();

  std::unique_ptr<THttpConnection> connection(new THttpConnection());
  connection->mTransfer = t.get();
  t->mOwner = connection.get();
  impl->mTransfers.push_back(std::move(t));
  impl->UpdateMembership();
  return connection;
}

THttpConnection::~THttpConnection() { Cancel(); }

void THttpConnection::Cancel() {
  if (!mTransfer) return;
  THttpTransfer* t = mTransfer;
  mTransfer = nullptr;
  t->mImpl->Release(t);
}

bool THttpConnection::IsRunning() const {
  return mTransfer && (mTransfer->mInMulti || mTransfer->mRedirectPending);
}

// ---------------------------------------------------------------------------
// THttpFileDownload

namespace {

// Makes every missing folder of the path (0700), parents first.
void MakeFolders(const std::string& folder) {
  for (size_t i = folder.find('/', 1);; i = folder.find('/', i + 1)) {
    const std::string part = i == std::string::npos ? folder : folder.substr(0, i);
    struct stat st;
    if (!part.empty() && stat(part.c_str(), &st) != 0) mkdir(part.c_str(), 0700);
    if (i == std::string::npos) break;
  }
}

// The names a download that may not overwrite tries, in order: the path
// itself (n = -1), then "-0", "-1", ... before the extension of its last
// component; a leading dot starts a name, not an extension.
std::string NumberedName(const std::string& path, long n) {
  if (n < 0) return path;
  const size_t slash = path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > base;
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string();
  return stem + "-" + std::to_string(n) + extension;
}

// Names that this process's running downloads have announced and not yet
// taken (main thread only, as the transport is).
std::set<std::string>& AnnouncedNames() {
  static std::set<std::string> sNames;
  return sNames;
}

// Nothing there (no file, folder or link), and no download of ours going there.
bool IsFreeName(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) != 0 && errno == ENOENT && !AnnouncedNames().count(name);
}

}  // namespace

std::unique_ptr<THttpFileDownload> THttpFileDownload::Start(const THttpRequest& request,
                                                            THttpDownloadDelegate* delegate, const str& path) {
  if (path.empty()) return nullptr;
  std::unique_ptr<THttpFileDownload> download = Start(request, delegate);
  if (download) download->SetDestination(path, true);
  return download;
}

std::unique_ptr<THttpFileDownload> THttpFileDownload::Start(const THttpRequest& request,
                                                            THttpDownloadDelegate* delegate) {
  std::unique_ptr<THttpFileDownload> download(new THttpFileDownload());
  download->mDelegate = delegate;
  download->mConnection = THttpConnection::Start(request, download.get());
  if (!download->mConnection) return nullptr;
  return download;
}

void THttpFileDownload::SetDestination(const str& path, bool allowOverwrite) {
  if (mFile.IsOpen() || !mTarget.empty()) return;
  mPath = path;
  mAllowOverwrite = allowOverwrite;
}

THttpFileDownload::~THttpFileDownload() {
  Cancel();
  if (mDestroyed) *mDestroyed = true;
}

void THttpFileDownload::Cancel() {
  mConnection.reset();
  mDelegate = nullptr;
  Discard();
}

void THttpFileDownload::Discard() {
  mFile.Discard();
  if (!mClaimed.empty()) {
    AnnouncedNames().erase(mClaimed.get_utf8());
    mClaimed = str();
  }
}

bool THttpFileDownload::OpenTemporary() {
  const std::string path = mPath.get_utf8();
  if (path.empty()) {
    jxWriteDbg(str::getFormatted("Unable to open file %s for writing.", mPath));
    return false;
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash >= 2) {
    const std::string folder = path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) MakeFolders(folder);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      jxWriteDbg(str::getFormatted("Unable to open file %s for writing.", mPath));
      return false;
    }
  }
  // The temporary file is named after the destination as set, so the
  // leftover of a download of it that was killed goes with the next one.
  std::string target = path;
  TSafeWriteOptions options;
  if (!mAllowOverwrite) {
    // Nothing is put at the final name before the answer is whole: the
    // first free name is announced now, held against this process's other
    // downloads, and taken without replacing anything when the file is
    // complete (the next free one, should someone else have taken it).
    long index = -1;
    while (index < kMaxNameSuffix && !IsFreeName(NumberedName(path, index))) ++index;
    if (index >= kMaxNameSuffix) {
      jxWriteDbg(str::getFormatted("Unable to open file %s for writing.", mPath));
      return false;
    }
    target = NumberedName(path, index);
    AnnouncedNames().insert(target);
    mClaimed = str(target.c_str());
    options.mFreeName = [path, index, first = target](long attempt) mutable -> std::string {
      if (attempt == 0) return first;
      while (++index < kMaxNameSuffix) {
        std::string name = NumberedName(path, index);
        if (!AnnouncedNames().count(name)) return name;
      }
      return std::string();
    };
  }
  options.mLogPrefix = str::getFormatted("Unable to write file %s", target.c_str());
  if (!mFile.Begin(mPath, options)) {
    Discard();
    return false;
  }
  mTarget = str(target.c_str());
  return true;
}

void THttpFileDownload::Fail(const str& error) {
  mConnection.reset();
  Discard();
  THttpDownloadDelegate* d = mDelegate;
  mDelegate = nullptr;
  if (d) d->DownloadDidFail(error);
}

void THttpFileDownload::Refuse(uint64_t bytes, bool announced) {
  mConnection.reset();
  Discard();
  THttpDownloadDelegate* d = mDelegate;
  mDelegate = nullptr;
  if (!d) return;
  d->DownloadDidExceedMaxBytes(bytes, announced);
  d->DownloadDidFail(str::getFormatted("The answer is larger than the %llu bytes the file may hold.",
                                       static_cast<unsigned long long>(mMaxBytes)));
}

str THttpFileDownload::ConnectionWillSendRequest(const THttpRedirect& redirect) {
  return mDelegate ? mDelegate->DownloadWillSendRequest(redirect) : redirect.mToUrl;
}

void THttpFileDownload::ConnectionDidReceiveAuthenticationChallenge(const THttpAuthChallenge& challenge) {
  if (mDelegate) mDelegate->DownloadDidReceiveAuthenticationChallenge(challenge);
}

void THttpFileDownload::ConnectionDidCancelAuthenticationChallenge(const THttpAuthChallenge& challenge) {
  if (mDelegate) mDelegate->DownloadDidCancelAuthenticationChallenge(challenge);
}

void THttpFileDownload::ConnectionDidReceiveResponse(int32_t statusCode, int64_t expectedLength) {
  if (expectedLength > 0 && static_cast<uint64_t>(expectedLength) > mMaxBytes) {
    Refuse(static_cast<uint64_t>(expectedLength), true);
    return;
  }
  if (mDelegate) mDelegate->DownloadDidReceiveResponse(statusCode, expectedLength);
}

void THttpFileDownload::ConnectionDidReceiveData(const uint8_t* bytes, size_t length) {
  // Checked before anything is written, the file's first byte included.
  if (length > mMaxBytes - mWritten) {
    Refuse(mWritten + length, false);
    return;
  }
  if (!mFile.IsOpen()) {
    if (!OpenTemporary()) {
      Fail(str::getFormatted("Unable to open file %s for writing.", mPath));
      return;
    }
    if (mDelegate) {
      bool destroyed = false;
      mDestroyed = &destroyed;
      mDelegate->DownloadDidCreateDestination(mTarget);
      if (destroyed) return;
      mDestroyed = nullptr;
      if (!mConnection) return;  // cancelled by the delegate
    }
  }
  if (!mFile.Append(bytes, length)) {
    Fail(str::getFormatted("Unable to write file %s.", mTarget));
    return;
  }
  mWritten += length;
  if (mDelegate) mDelegate->DownloadDidReceiveDataOfLength(length);
}

void THttpFileDownload::ConnectionDidFinishLoading() {
  if (mFile.IsOpen()) {
    if (!mFile.Commit()) {
      Fail(str::getFormatted("Unable to write file %s.", mTarget));
      return;
    }
    if (!mClaimed.empty()) {
      AnnouncedNames().erase(mClaimed.get_utf8());
      mClaimed = str();
    }
    const str used(mFile.GetTarget().c_str());
    if (used != mTarget) {
      // Another program took the announced name meanwhile.
      jxWriteDbg(str::getFormatted("Download: %s was taken meanwhile; the file is %s", mTarget, used));
      mTarget = used;
      if (mDelegate) {
        bool destroyed = false;
        mDestroyed = &destroyed;
        mDelegate->DownloadDidCreateDestination(mTarget);
        if (destroyed) return;
        mDestroyed = nullptr;
      }
    }
  }
  mConnection.reset();
  THttpDownloadDelegate* d = mDelegate;
  mDelegate = nullptr;
  if (d) d->DownloadDidFinish();
}

void THttpFileDownload::ConnectionDidFail(const str& error) { Fail(error); }

}  // namespace CV52
