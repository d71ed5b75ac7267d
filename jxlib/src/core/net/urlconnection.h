// Opening a URL after following its redirects, and the activity indicator.
//
// UrlConnection requests the URL in the background (host HTTP transport,
// callbacks on the main run loop), follows every redirect, and when the
// answer is complete opens the address the chain ended at; it reports the
// outcome as engine event 17 (opened) or 16 (failed). The answer's body is
// not kept.
//
// ActivityIndicator is the spinning indicator over the game view: a square
// frame in points and whether it spins; the GL view draws it over every
// frame while it spins (core/render/gles/activityindicatorpainter.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/event.h"
#include "core/platformservices.h"
#include "base/str.h"
#include "host/httptransport.h"

namespace CV52 {

class UrlConnection : private THttpConnectionDelegate {
 public:
  // How the outcome leaves: `open` hands an address to the desktop and
  // answers whether it was opened; `send` delivers an engine event.
  using TOpener = std::function<bool(const str& url)>;
  using TEventSink = std::function<void(const TEvent& event)>;

  // Without arguments: the host's URL opener, and events to the game through
  // the services context (dropped while there is no platform).
  UrlConnection();
  UrlConnection(TOpener open, TEventSink send);
  ~UrlConnection() override;
  UrlConnection(const UrlConnection&) = delete;
  UrlConnection& operator=(const UrlConnection&) = delete;

  // Cancels a running request, then requests `url`. A URL that cannot be
  // requested (not an absolute http or https one) sends event 16 at once.
  void OpenURL(const str& url);
  // Cancels a running request; no event follows.
  void Cancel();
  bool IsRunning() const { return mConnection && mConnection->IsRunning(); }

  // The address of the request last sent: the URL itself, then each
  // redirect's target; once the chain has ended, the address that is opened.
  const str& GetLatestURL() const { return mLatestURL; }

 private:
  str ConnectionWillSendRequest(const THttpRedirect& redirect) override;
  void ConnectionDidFinishLoading() override;
  void ConnectionDidFail(const str& error) override;

  TOpener mOpen;
  TEventSink mSend;
  str mLatestURL;
  std::unique_ptr<THttpConnection> mConnection;
};

class ActivityIndicator {
 public:
  // A frame in points.
  struct TBounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const TBounds& o) const {
      return x == o.x && y == o.y && width == o.width && height == o.height;
    }
  };
  // What the frame is computed from: the display mode's device size (pixels),
  // the device scale and the largest device width.
  using TDisplayFacts = CV52::TDisplayFacts;
  // The installed platform services' facts (the application shell's; the
  // display's current mode at scale 1 without it).
  static TDisplayFacts GetDisplayFacts();

  // Centred on the screen and spinning.
  ActivityIndicator();
  explicit ActivityIndicator(const TDisplayFacts& facts);

  // The style is not used. Unless x and y are both -1, the frame becomes a
  // square centred on (x, y); then the indicator spins.
  void StartAnimating(int style, int x, int y);
  void StopAnimating();
  bool IsAnimating() const { return mAnimating; }
  const TBounds& GetBounds() const { return mIndicatorBounds; }

  // The one indicator the platform layer starts and stops: made on first
  // use, kept until released.
  static ActivityIndicator& Shared();
  // The shared indicator, or null when none has been made.
  static ActivityIndicator* Current();
  static void ReleaseShared();

 private:
  float mDeviceScale = 1.0f;
  TBounds mIndicatorBounds;
  bool mAnimating = false;
};

}  // namespace CV52
