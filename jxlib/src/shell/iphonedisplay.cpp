/*
 * Works out how the game's logical area maps to screen pixels, in one of two ways. Under the
 * "iPhone5" technique the sizes and scales are the static values SetFixedDisplay stored; otherwise
 * they are computed on demand from the host's screen, the device type and the current handheld
 * mode. Mode changes all pass through SetHandheldDisplayMode, which ends by updating the GL view's
 * transform. The GL context calls share a per-thread count and must come in pairs.
 */
#include "shell/iphonedisplay.h"

#include <cmath>

#include "core/config.h"
#include "base/debug.h"
#include "core/platform.h"
#include "host/hostapp.h"
#include "host/hostgl.h"
#include "shell/glview.h"
#include "shell/glviewcontroller.h"

namespace CV52 {

float TIPhoneDisplay::mDeviceScale = 1.0f;
float TIPhoneDisplay::mDrawScale = 1.0f;
float TIPhoneDisplay::mScaleFactor = 1.0f;
// Width is the logical long side and height the short one, whatever the orientation; the padding
// functions swap them for portrait.
float TIPhoneDisplay::mGameWidth = 960.0f;
float TIPhoneDisplay::mGameHeight = 640.0f;
uint32_t TIPhoneDisplay::mDeviceDimensions[2] = {0, 0};

namespace {
// Every design-unit conversion of the game asks for the technique, so the
// answer is kept for the configuration's generation (which starts at 1):
// the usual case is one compare, not a string read under the lock.
thread_local uint32_t sTechniqueReadAt = 0;
thread_local bool sTechniqueIsIPhone5 = false;
}  // namespace

bool jxUsesIPhone5Technique() {
  // The generation is read before the string. If the configuration changes in between, the older
  // number is stored with the newer answer, and the next call simply reads again. The stored 0
  // matches no generation, so each thread's first call reads the string.
  const uint32_t generation = TConfig::GetGeneration();
  if (generation != sTechniqueReadAt) {
    sTechniqueIsIPhone5 = TConfig::Get(str(TConfig::kGameDisplayTechnique)) == "iPhone5";
    sTechniqueReadAt = generation;
  }
  return sTechniqueIsIPhone5;
}

TIPhoneDisplay::TIPhoneDisplay() {
  // SetHandheldDisplayMode refuses a width or height of kUnset, so once a real mode is applied
  // this starting state cannot be restored through it.
  mHandheldMode.width = kUnset;
  mHandheldMode.height = kUnset;
  mHandheldMode.depth = 0;
  mHandheldMode.windowed = true;
  mHandheldMode.second = false;
  mHandheldMode.deviceWidth = kNoDeviceSize;
  mHandheldMode.deviceHeight = kNoDeviceSize;
  mHandheldMode.scaleMode = THandheldDisplayMode::kScaleNone;
  mHandheldMode.orientation = THandheldDisplayMode::kAnyOrientation;
}

TIPhoneDisplay::~TIPhoneDisplay() = default;

TDisplay* TIPhoneDisplay::Create() { return new TIPhoneDisplay(); }

void TIPhoneDisplay::SetWindowTitle(const str& title) {
  if (THostApp* host = THostApp::Shared()) host->SetWindowTitle(title);
}

bool TIPhoneDisplay::SetHandheldDisplayMode(const THandheldDisplayMode& mode) {
  // The checks run before anything is stored: a refused mode leaves the old one intact, and a call
  // that failed for want of a view can be repeated once there is one. An unchanged mode succeeds
  // without touching the view.
  if (mode.width == kUnset || mode.height == kUnset) return false;
  if (mode == mHandheldMode) return true;
  TGLView* view = TGLView::getInstance();
  if (!view) return false;
  // Stored before the device size is asked for, because on device type 3 GetDeviceScale reads the
  // scale mode back from the current display; a leftover kScaleDouble would double the size.
  mHandheldMode = mode;
  if (mHandheldMode.scaleMode == THandheldDisplayMode::kScaleFillDevice) {
    const auto dims = GetDeviceDimensions(mHandheldMode.orientation == THandheldDisplayMode::kLandscape);
    mHandheldMode.deviceWidth = dims.first;
    mHandheldMode.deviceHeight = dims.second;
  } else {
    mHandheldMode.deviceWidth = mHandheldMode.width;
    mHandheldMode.deviceHeight = mHandheldMode.height;
  }
  view->updateTransform();
  return true;
}

bool TIPhoneDisplay::SetDisplayMode(const TDisplayMode& mode) {
  THandheldDisplayMode handheld = mHandheldMode;
  // Overwrites only the base part, so the fields THandheldDisplayMode adds keep their current
  // values.
  static_cast<TDisplayMode&>(handheld) = mode;
  return SetHandheldDisplayMode(handheld);
}

TDisplayMode TIPhoneDisplay::GetDisplayMode() { return mHandheldMode; }

std::unique_ptr<std::vector<TDisplayMode>> TIPhoneDisplay::GetDisplayModes() {
  return std::make_unique<std::vector<TDisplayMode>>();
}

void TIPhoneDisplay::PushRenderView(TRenderView& view) {
  // A foreign view is only logged and still pushed, which keeps pushes and pops balanced.
  if (view.GetView() != TGLView::getInstance())
    jxWriteDbg("PushRenderView called with view other than GL view.  This is not yet supported on iPhone.");
  mRenderViews.push_back(view);
}

TRenderView TIPhoneDisplay::PopRenderView() {
  if (mRenderViews.empty()) return TRenderView();
  const TRenderView view = mRenderViews.back();
  mRenderViews.pop_back();
  if (view.GetView() != TGLView::getInstance())
    jxWriteDbg("PopRenderView somehow found view other than GL view.  This is not yet supported on iPhone.");
  return view;
}

void TIPhoneDisplay::Redraw() {
  if (TGLView* view = TGLView::getInstance()) view->drawView();
}

void TIPhoneDisplay::ClearAllInputEvents() {
  // No queue is emptied here. The controller notes the present moment, and SendTouchEvent compares
  // later touches with it.
  if (TGLViewController* controller = TGLViewController::getInstance()) controller->ignoreTouchesPriorToNow();
}

float TIPhoneDisplay::GetDeviceScale() {
  if (jxUsesIPhone5Technique()) return mDeviceScale;
  // Device type 3 takes its scale from the display mode, 2 for kScaleDouble and otherwise 1; other
  // types use the screen's own scale, with 1 in place of a zero or negative one.
  if (TPlatform::GetDeviceType() != 3) {
    const float scale = jxMainScreen().scale;
    return scale > 0 ? scale : 1.0f;
  }
  TDisplay* display = TDisplay::GetInstance();
  if (!TPlatform::GetInstance() || !display) return 1.0f;
  return display->GetHandheldDisplayMode().scaleMode == THandheldDisplayMode::kScaleDouble ? 2.0f : 1.0f;
}

float TIPhoneDisplay::GetContentScaleFactor() { return mScaleFactor; }

float TIPhoneDisplay::GetDrawScale() { return mDrawScale; }

std::pair<uint32_t, uint32_t> TIPhoneDisplay::GetDeviceDimensionsInUiKitPoints(bool landscape) {
  const THostScreen screen = jxMainScreen();
  const uint32_t w = static_cast<uint32_t>(screen.widthPoints);
  const uint32_t h = static_cast<uint32_t>(screen.heightPoints);
  // Sorting the sides makes the result independent of how the host reports its screen: 320 x 480
  // and 480 x 320 both give (480, 320) in landscape.
  const uint32_t large = w > h ? w : h;
  const uint32_t small = w > h ? h : w;
  return landscape ? std::make_pair(large, small) : std::make_pair(small, large);
}

std::pair<uint32_t, uint32_t> TIPhoneDisplay::GetDeviceDimensions(bool landscape) {
  // The fixed dimensions are already pixels, so no scale is applied. On the other path 320 x 480
  // points at scale 2 give (960, 640) in landscape.
  if (jxUsesIPhone5Technique())
    return landscape ? std::make_pair(mDeviceDimensions[0], mDeviceDimensions[1])
                     : std::make_pair(mDeviceDimensions[1], mDeviceDimensions[0]);
  const auto points = GetDeviceDimensionsInUiKitPoints(landscape);
  const float scale = GetDeviceScale();
  return std::make_pair(static_cast<uint32_t>(static_cast<float>(points.first) * scale),
                        static_cast<uint32_t>(static_cast<float>(points.second) * scale));
}

int TIPhoneDisplay::GetDeviceResolutionType() {
  if (jxUsesIPhone5Technique()) return 2;
  if (TPlatform::GetDeviceType() == 3) {
    TDisplay* display = TDisplay::GetInstance();
    if (display && display->GetHandheldDisplayMode().scaleMode == THandheldDisplayMode::kScaleDouble) return 3;
  }
  // Also reached by device type 3 without doubling, whose scale of 1 then gives 1 when the setting
  // is on.
  if (TPlatform::IsEnabled(TPlatform::kAllowRetinaAndNonRetina)) return GetDeviceScale() < 2.0f ? 1 : 2;
  return 0;
}

void TIPhoneDisplay::SetFixedDisplay(uint32_t pixelHeight, uint32_t pixelWidth, uint32_t logicalWidth,
                                     uint32_t logicalHeight, uint32_t assetWidth, uint32_t assetHeight,
                                     uint32_t scale) {
  (void)assetWidth;
  // Here pixelHeight is the long side and pixelWidth the short one, while logicalWidth is the long
  // logical side. These values are stored even when the check below leaves the two scales alone.
  mDeviceDimensions[0] = pixelHeight;
  mDeviceDimensions[1] = pixelWidth;
  mGameWidth = static_cast<float>(logicalWidth);
  mGameHeight = static_cast<float>(logicalHeight);
  mScaleFactor = static_cast<float>(scale);
  // Sizes come from the configuration: a zero would make every scale
  // infinite, so the scales keep their values.
  if (logicalWidth == 0 || logicalHeight == 0 || assetHeight == 0) {
    jxWriteDbg(str::getFormatted("SetFixedDisplay: logical size %u x %u and asset height %u cannot scale a display",
                                 logicalWidth, logicalHeight, assetHeight));
    return;
  }
  // These two heights fit the long side: 2048 with scale 2 and logical width 960 gives 2 * 1024 /
  // 960, about 2.133. Other screens fit the short side: 1136 x 640 with logical height 640 gives
  // 1.
  if (pixelHeight == 1024 || pixelHeight == 2048) {
    mDeviceScale = static_cast<float>(scale) * 1024.0f / static_cast<float>(logicalWidth);
    mDrawScale = static_cast<float>(scale) * 682.666f / static_cast<float>(assetHeight);
  } else {
    mDeviceScale = static_cast<float>(pixelWidth) / static_cast<float>(logicalHeight);
    mDrawScale = static_cast<float>(pixelWidth) / static_cast<float>(assetHeight);
  }
}

int32_t TIPhoneDisplay::GetDevicePaddingX() const {
  const float scale = GetDeviceScale();
  const float longSide = static_cast<float>(mDeviceDimensions[0]);
  const float shortSide = static_cast<float>(mDeviceDimensions[1]);
  // Half of what the scaled area leaves free, cut toward zero. For 1136 x 640 at scale 1 and a 960
  // x 640 area, X is (1136 - 960) / 2 = 88 and Y is 0. Any orientation other than kLandscape,
  // kAnyOrientation included, is laid out as portrait.
  if (mHandheldMode.orientation == THandheldDisplayMode::kLandscape)
    return static_cast<int32_t>((longSide - scale * mGameWidth) * 0.5f);
  return static_cast<int32_t>((shortSide - scale * mGameHeight) * 0.5f);
}

int32_t TIPhoneDisplay::GetDevicePaddingY() const {
  const float scale = GetDeviceScale();
  const float longSide = static_cast<float>(mDeviceDimensions[0]);
  const float shortSide = static_cast<float>(mDeviceDimensions[1]);
  if (mHandheldMode.orientation == THandheldDisplayMode::kLandscape)
    return static_cast<int32_t>((shortSide - scale * mGameHeight) * 0.5f);
  return static_cast<int32_t>((longSide - scale * mGameWidth) * 0.5f);
}

TJxTLS& TIPhoneDisplay::SetContextCount() {
  static TJxTLS sCount;
  return sCount;
}

int TIPhoneDisplay::GetContextDepth() { return SetContextCount().GetValue(); }

void TIPhoneDisplay::MakeGLContextCurrent() {
  TJxTLS& count = SetContextCount();
  // Counted even when there is no view or context, so the matching release still finds its make.
  count.SetValue(count.GetValue() + 1);
  TGLView* view = TGLView::getInstance();
  THostGLContext* context = view ? view->eaglContext() : nullptr;
  // A context already current on entry is left in place.
  if (context && !context->IsAnyCurrent()) context->MakeCurrent();
}

void TIPhoneDisplay::ReleaseCurrentGLContext() {
  TJxTLS& count = SetContextCount();
  const int before = count.GetValue();
  if (before <= 0) {
    // A release without its make: there is nothing to end, and clearing here
    // would take the context from whoever made it current.
    jxWriteDbg("ReleaseCurrentGLContext called more often than MakeGLContextCurrent; ignored");
    count.SetValue(0);
    return;
  }
  count.SetValue(before - 1);
  // An inner release, say from depth 2 to 1, keeps the context for the outer caller.
  if (before > 1) return;
  TGLView* view = TGLView::getInstance();
  THostGLContext* context = view ? view->eaglContext() : nullptr;
  // The view's context is cleared only if it is the current one, so another owner's context
  // survives the outermost release.
  if (context && context->IsCurrent()) context->ClearCurrent();
}

}  // namespace CV52
