#include "shell/glviewcontroller.h"

#include <cmath>
#include <cstdint>

#include "core/display.h"
#include "core/event.h"
#include "core/platformdata.h"
#include "core/services.h"
#include "host/timesource.h"
#include "shell/glview.h"
#include "shell/iphonedisplay.h"
#include "shell/window.h"

namespace CV52 {

namespace {

TGLViewController* sViewController = nullptr;

// The touch clock: touch timestamps run on the input clock, which is moved
// onto the platform clock by an offset found at the first touch and found
// again whenever the two drift apart by more than kTouchClockDriftSeconds.
bool sHaveTimestampOffset = false;
double timestamp_offset = 0;
double lastProcessedTouch = 0;

constexpr double kTouchClockDriftSeconds = 10.0;
// A touch must begin this long after the moment before which touches are
// ignored.
constexpr double kIgnoreMarginSeconds = 0.05;
constexpr double kTimeRoundingSeconds = 1e-6;

uint8_t PhaseOf(THostTouch::EPhase phase) {
  switch (phase) {
    case THostTouch::kBegan: return TEvent::TTouchInfo::kBegan;
    case THostTouch::kMoved:
    case THostTouch::kStationary: return TEvent::TTouchInfo::kMoved;
    case THostTouch::kEnded: return TEvent::TTouchInfo::kEnded;
    case THostTouch::kCancelled: return TEvent::TTouchInfo::kCancelled;
  }
  return TEvent::TTouchInfo::kCancelled;
}

// Toward zero, held to the int32 range.
int32_t ToInt32(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

void SendTouchEvent(TGLView* view, const std::vector<THostTouch>& touches, double ignoreBefore) {
  TEvent event(TEvent::kTouchEvent);
  event.touches = std::make_shared<TEvent::TTouchList>();
  // What holds for every touch of one event is looked up once.
  const float e = jxUsesIPhone5Technique() ? TIPhoneDisplay::GetContentScaleFactor()
                  : TIPhoneDisplay::GetDeviceResolutionType() == 2 ? 2.0f
                                                                   : 1.0f;
  TDisplay* display = TDisplay::GetInstance();
  const TPoint margin = jxLetterboxMargin(display ? display->GetDisplayMode() : TDisplayMode());
  const double now = static_cast<double>(jxGetMsSinceStart()) / 1000.0;
  for (const THostTouch& touch : touches) {
    TEvent::TTouchInfo info;
    info.phase = PhaseOf(touch.phase);
    const TPointF location = view ? view->locationInView(touch.x, touch.y) : TPointF();
    info.x = ToInt32(static_cast<double>(location.x * e) - margin.x);
    info.y = ToInt32(static_cast<double>(location.y * e) - margin.y);
    if (!sHaveTimestampOffset) {
      sHaveTimestampOffset = true;
      timestamp_offset = now - touch.timestamp;
    }
    if (std::fabs(touch.timestamp + timestamp_offset - lastProcessedTouch) > kTouchClockDriftSeconds) {
      timestamp_offset = now - touch.timestamp;
      ignoreBefore = -1.0;
    }
    const double at = touch.timestamp + timestamp_offset;
    // The platform's millisecond count wraps at 32 bits; the microsecond of
    // rounding keeps a touch at a whole millisecond on it.
    const double ms = (at + kTimeRoundingSeconds) * 1000.0;
    info.time = std::isfinite(ms) && std::fabs(ms) < 1e15 ? static_cast<uint32_t>(static_cast<int64_t>(ms)) : 0;
    info.touch = touch.id;
    // The comparison allows a microsecond of rounding, so a touch that came
    // exactly at the margin is not lost to the sums of doubles above.
    if (ignoreBefore == -1.0 || at + kTimeRoundingSeconds >= ignoreBefore + kIgnoreMarginSeconds) {
      lastProcessedTouch = at;
      event.touches->Add(info);
    }
  }
  if (!event.touches->IsEmpty()) TEngineServices::Get().SendEvent(event);
}

TGLViewController* TGLViewController::getInstance() { return sViewController; }

TGLViewController::~TGLViewController() {
  if (sViewController == this) sViewController = nullptr;
}

void TGLViewController::awakeFromNib() {
  sViewController = this;
  mIgnoreTouchesPriorToTime = -1.0;
}

void TGLViewController::ignoreTouchesPriorToNow() {
  mIgnoreTouchesPriorToTime = static_cast<double>(jxGetMsSinceStart()) / 1000.0;
}

void TGLViewController::touchesChanged(const std::vector<THostTouch>& touches) {
  SendTouchEvent(mView, touches, mIgnoreTouchesPriorToTime);
}

void TGLViewController::viewWillAppear() {
  if (TDisplay* display = TDisplay::GetInstance()) display->SetDisplayMode(display->GetDisplayMode());
  if (mView) mView->updateTransform();
}

void TGLViewController::willRotateToInterfaceOrientation(int, double) {}

bool TGLViewController::shouldAutorotate() {
  RootViewController* root = RootViewController::ofKeyWindow();
  return root ? root->shouldAutorotate() : false;
}

bool TGLViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
  RootViewController* root = RootViewController::ofKeyWindow();
  return root ? root->shouldAutorotateToInterfaceOrientation(orientation) : false;
}

int TGLViewController::supportedInterfaceOrientations() {
  RootViewController* root = RootViewController::ofKeyWindow();
  return root ? root->supportedInterfaceOrientations() : 0;
}

}  // namespace CV52
