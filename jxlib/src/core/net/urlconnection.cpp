/*
 * Sends a background request to learn where a URL's redirects end, hands that last address to the
 * opener, and separately keeps the frame and spinning state of one shared indicator. The address
 * travels in mLatestURL, set by OpenURL and overwritten on each redirect until the finish callback
 * reads it. Neither the status code nor the body of the answer is looked at here. Owning
 * mConnection means a request is running or has just ended, and resetting it lets the request go.
 */
#include "core/net/urlconnection.h"

#include <utility>

#include "base/debug.h"
#include "core/services.h"
#include "host/urlopen.h"

namespace CV52 {

// ---------------------------------------------------------------------------
// UrlConnection

UrlConnection::UrlConnection()
    : UrlConnection([](const str& url) { return jxOpenUrl(url); },
                    [](const TEvent& event) { TEngineServices::Get().SendEvent(event); }) {}

UrlConnection::UrlConnection(TOpener open, TEventSink send) : mOpen(std::move(open)), mSend(std::move(send)) {}

UrlConnection::~UrlConnection() { Cancel(); }

void UrlConnection::OpenURL(const str& url) {
  Cancel();
  // The address opened in the end is the one the chain ends at: the URL
  // itself when nothing redirects.
  mLatestURL = url;
  THttpRequest request;
  request.mUrl = url;
  mConnection = THttpConnection::Start(request, this);
  // A request that cannot start reports its failure from inside this call, so the event can arrive
  // before OpenURL returns.
  if (!mConnection && mSend) mSend(TEvent(TEvent::kConnectionFailedEvent));
}

void UrlConnection::Cancel() { mConnection.reset(); }

str UrlConnection::ConnectionWillSendRequest(const THttpRedirect& redirect) {
  // Returning the target unchanged tells the transport to follow it; storing it first keeps the
  // address to open in step with the chain.
  mLatestURL = redirect.mToUrl;
  return redirect.mToUrl;
}

void UrlConnection::ConnectionDidFinishLoading() {
  // Released first: the game may open another URL while it handles the event.
  mConnection.reset();
  // A missing opener, an empty address and a refusal by the opener all count as not opened, and so
  // lead to the failed event.
  const bool opened = mOpen && !mLatestURL.empty() && mOpen(mLatestURL);
  // Sent last, after mLatestURL has been read, because a handler that calls OpenURL overwrites it.
  if (mSend) mSend(TEvent(opened ? TEvent::kConnectionDoneEvent : TEvent::kConnectionFailedEvent));
}

void UrlConnection::ConnectionDidFail(const str&) {
  mConnection.reset();
  if (mSend) mSend(TEvent(TEvent::kConnectionFailedEvent));
}

// ---------------------------------------------------------------------------
// ActivityIndicator

namespace {

std::unique_ptr<ActivityIndicator> gShared;

}  // namespace

ActivityIndicator::TDisplayFacts ActivityIndicator::GetDisplayFacts() {
  return TEngineServices::Get().GetPlatformServices().GetDisplayFacts();
}

ActivityIndicator::ActivityIndicator() : ActivityIndicator(GetDisplayFacts()) {}

ActivityIndicator::ActivityIndicator(const TDisplayFacts& facts) : mDeviceScale(facts.deviceScale) {
  // Half the side, 18 units times the device scale with the fraction cut off. For a 960 by 640
  // device at scale 2 whose largest width is 960, half is 36 and factor 0.5, so the frame is at
  // (222, 142) with side 36.
  const int64_t half = static_cast<int64_t>(facts.deviceScale * 18.0f);
  // Device pixels to points on the handheld screens this layout knows.
  const float factor = (facts.maxDeviceWidth == 480 || facts.maxDeviceWidth == 1024) ? 1.0f : 0.5f;
  const int64_t centreX = facts.deviceWidth / 2;
  const int64_t centreY = facts.deviceHeight / 2;
  mIndicatorBounds.x = factor * static_cast<float>(centreX - half);
  mIndicatorBounds.y = factor * static_cast<float>(centreY - half);
  mIndicatorBounds.width = factor * static_cast<float>(2 * half);
  mIndicatorBounds.height = mIndicatorBounds.width;
  mAnimating = true;
}

void ActivityIndicator::StartAnimating(int, int x, int y) {
  // Only the pair (-1, -1) keeps the present frame; (-1, 50) still moves it. No factor is applied
  // to x and y: at scale 1, (100, 50) gives a frame at (82, 32) with side 36.
  if (x != -1 || y != -1) {
    const int64_t c = static_cast<int64_t>(mDeviceScale * 18.0f);
    mIndicatorBounds.x = static_cast<float>(x - c);
    mIndicatorBounds.y = static_cast<float>(y - c);
    mIndicatorBounds.width = static_cast<float>(2 * c);
    mIndicatorBounds.height = mIndicatorBounds.width;
  }
  mAnimating = true;
}

void ActivityIndicator::StopAnimating() { mAnimating = false; }

ActivityIndicator& ActivityIndicator::Shared() {
  if (!gShared) gShared = std::make_unique<ActivityIndicator>();
  return *gShared;
}

ActivityIndicator* ActivityIndicator::Current() { return gShared.get(); }

// References from Shared() dangle after this; the next Shared() call makes a new indicator,
// centred from the display facts of that moment.
void ActivityIndicator::ReleaseShared() { gShared.reset(); }

}  // namespace CV52
