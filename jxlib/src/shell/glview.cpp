/*
 * Lays out and draws the GL view on the context of the host's window. initWithFrame has to obtain
 * that context before awakeFromNib publishes the view and resolves the GL extensions through it.
 * updateTransform turns the display mode into a content scale and bounds, then layoutSubviews
 * derives centre, transform and frame buffer. setFrame only marks the layout stale when the size
 * changes, and drawView catches up before it draws. The buffers are the window system's, under
 * name 0, so creating and destroying them here is mostly a matter of flags.
 */
#include "shell/glview.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cmath>

#include "core/services.h"
#include "base/debug.h"
#include "core/display.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/net/urlconnection.h"
#include "core/render/glapi.h"
#include "core/render/gles/activityindicatorpainter.h"
#include "core/render/gles/glstatecache.h"
#include "host/hostapp.h"
#include "host/hostgl.h"
#include "host/timesource.h"
#include "shell/iphonedisplay.h"
#include "shell/keyboardcontroller.h"

namespace CV52 {

namespace {

// The view that awakeFromNib ran on last; not owned.
TGLView* sGLView = nullptr;

// The two screen sides in points, the larger first when the mode is
// landscape.
std::pair<float, float> OrderedScreenPoints(int orientation) {
  const auto points = TIPhoneDisplay::GetDeviceDimensionsInUiKitPoints(orientation == THandheldDisplayMode::kLandscape);
  return {static_cast<float>(points.first), static_cast<float>(points.second)};
}

// The content scale of a view laid out for the "iPhone5" technique, or by
// resolution type.
float TechniqueScale() {
  if (jxUsesIPhone5Technique()) return TIPhoneDisplay::mScaleFactor;
  return TIPhoneDisplay::GetDeviceResolutionType() == 2 ? 2.0f : 1.0f;
}

// Every screen of this host reports a scale, as the content-scale selector
// asks.
constexpr bool kScreenRespondsToContentScale = true;

}  // namespace

TGLView* TGLView::getInstance() { return sGLView; }

TGLView::TGLView() = default;

TGLView::~TGLView() {
  // Only the published view clears the pointer, so deleting an earlier view leaves a later one in
  // place.
  if (sGLView == this) sGLView = nullptr;
  delete mKeyboardController;
  mKeyboardController = nullptr;
  // The engine's mirror of the context's state ends with the context's use
  // here, while the context is still current: a later context starts afresh.
  if (mContext && mContext->MakeCurrent()) TGlStateCache::DestroyCurrent();
  if (mContext && mContext->IsCurrent()) mContext->ClearCurrent();
  // The context itself belongs to the host's window.
  mContext = nullptr;
}

bool TGLView::initWithFrame(const TRectF& frame) {
  setFrame(frame);
  opaque = true;
  THostApp* host = THostApp::Shared();
  mContext = host ? host->CreateGLContext() : nullptr;
  // On failure the context is left null, which is what the layout and drawing methods test before
  // they touch GL.
  if (!mContext || !mContext->MakeCurrent()) {
    mContext = nullptr;
    return false;
  }
  mShareGroup = mContext;
  // The renderer draws to the screen through the view's frame buffer, which
  // the shell's platform services answer.
  return true;
}

void TGLView::awakeFromNib() {
  sGLView = this;
  // The renderer finds its extension entry points (frame-buffer objects)
  // through the GL view's context, which is this one's from now on.
  if (mContext) CV52::jxResolveGlExtensions();
  // Made once and kept if this runs again, as the destructor deletes just the one; the field below
  // is reset each time and pointed back at it.
  if (!mKeyboardController) mKeyboardController = new TKeyboardController();
  mKeyboard = TKeyboardField();
  mKeyboard.delegate = mKeyboardController;
  // A negative value stands for no scale recorded yet, so the first comparison with a positive
  // scale reports a change.
  mPrevContentScaleFactor = -1.0f;
  viewRenderbuffer = viewFramebuffer = depthRenderbuffer = 0;
  mHasFramebuffer = mHasColourbuffer = mHasDepthBuffer = false;
  mTransform = TAffineTransform();
}

// The bounds scaled about the centre: bounds of 480 x 320, scale 2 and centre (480, 320) give a
// frame at (0, 0) of 960 x 640.
TRectF TGLView::frame() const {
  const float w = mBounds.width * mTransform.a;
  const float h = mBounds.height * mTransform.d;
  return TRectF{mCenter.x - w * 0.5f, mCenter.y - h * 0.5f, w, h};
}

// The inverse of frame(): the size is divided by the current scale, so 960 x 640 at scale 2 is
// stored as bounds of 480 x 320. A zero scale counts as 1 to avoid dividing by it. A move without
// a change of size asks for no layout.
void TGLView::setFrame(const TRectF& frame) {
  const float sx = mTransform.a != 0 ? mTransform.a : 1.0f;
  const float sy = mTransform.d != 0 ? mTransform.d : 1.0f;
  const float width = frame.width / sx;
  const float height = frame.height / sy;
  if (width != mBounds.width || height != mBounds.height) mNeedsLayout = true;
  mBounds.width = width;
  mBounds.height = height;
  mCenter = TPointF{frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f};
}

// Undoes the transform about the centre, then adds the middle of the bounds. With scale 2, centre
// (480, 320) and bounds of 480 x 320 at the origin, the window point (960, 0) becomes (480, 0).
TPointF TGLView::locationInView(float windowX, float windowY) const {
  const float sx = mTransform.a != 0 ? mTransform.a : 1.0f;
  const float sy = mTransform.d != 0 ? mTransform.d : 1.0f;
  return TPointF{(windowX - mCenter.x) / sx + mBounds.x + mBounds.width * 0.5f,
                 (windowY - mCenter.y) / sy + mBounds.y + mBounds.height * 0.5f};
}

void TGLView::layoutIfNeeded() {
  if (mNeedsLayout) layoutSubviews();
}

void TGLView::layoutSubviews() {
  // Lowered before the early returns, so a layout attempted without a usable display mode is not
  // repeated by the next frame on its own.
  mNeedsLayout = false;
  TDisplay* display = TDisplay::GetInstance();
  if (!display) return;
  const THandheldDisplayMode mode = display->GetHandheldDisplayMode();
  if (mode.width == TIPhoneDisplay::kUnset || mode.orientation == THandheldDisplayMode::kAnyOrientation) return;
  const auto points = OrderedScreenPoints(mode.orientation);
  float fx = 1.0f, fy = 1.0f;
  if (mode.scaleMode == THandheldDisplayMode::kScaleStretch || mode.scaleMode == THandheldDisplayMode::kScaleFit) {
    fx = points.first / static_cast<float>(mode.width);
    fy = points.second / static_cast<float>(mode.height);
    // A 480 x 320 mode on 568 x 320 points has ratios 1.183 and 1: stretch keeps both, fit takes 1
    // for both. Ratios that agree, such as 0.5 and 0.5 for 960 x 640 on 480 x 320, leave the
    // transform at 1, because updateTransform has put that factor into the content scale; applying
    // it here too would scale twice.
    if (std::fabs(fx - fy) > 0.0001f) {
      if (mode.scaleMode == THandheldDisplayMode::kScaleFit) fx = fy = std::fmin(fx, fy);
    } else if (kScreenRespondsToContentScale) {
      fx = fy = 1.0f;
    }
  }
  mCenter = TPointF{points.first * 0.5f, points.second * 0.5f};
  // Resolution type 3 overrides whatever the scale mode gave: 960 units of bounds cover 1024, a
  // factor of about 1.067.
  if (TIPhoneDisplay::GetDeviceResolutionType() == 3) fx = fy = 1024.0f / 960.0f;
  mTransform = TAffineTransform::Scale(fx, fy);
  if (!mContext) return;
  mContext->MakeCurrent();
  // The buffers are kept only if all three are counted and neither the drawable's size nor the
  // content scale has changed since the last record.
  if (mHasFramebuffer && mHasColourbuffer && mHasDepthBuffer && !dimensionsHaveChanged(viewRenderbuffer)) return;
  destroyFramebuffer();
  createFramebuffer();
}

void TGLView::updateTransform() {
  TDisplay* display = TDisplay::GetInstance();
  if (!display) return;
  const THandheldDisplayMode mode = display->GetHandheldDisplayMode();
  if (mode.width == TIPhoneDisplay::kUnset || mode.orientation == THandheldDisplayMode::kAnyOrientation) return;
  switch (mode.scaleMode) {
    case THandheldDisplayMode::kScaleNone:
    case THandheldDisplayMode::kScaleFillDevice:
    case THandheldDisplayMode::kScaleDouble: mContentScaleFactor = TechniqueScale(); break;
    case THandheldDisplayMode::kScaleStretch:
    case THandheldDisplayMode::kScaleFit: {
      const auto points = OrderedScreenPoints(mode.orientation);
      const float rx = points.first / static_cast<float>(mode.width);
      const float ry = points.second / static_cast<float>(mode.height);
      // Ratios that differ leave the content scale as it was; the view's transform then does the
      // scaling.
      if (std::fabs(rx - ry) <= 0.0001f && kScreenRespondsToContentScale)
        mContentScaleFactor = rx * TIPhoneDisplay::GetDeviceScale();
      break;
    }
    default: break;
  }
  const float e = TechniqueScale();
  const float deviceWidth = static_cast<float>(mode.deviceWidth);
  const float deviceHeight = static_cast<float>(mode.deviceHeight);
  // Device pixels over the technique's scale: 960 x 640 at scale 2 gives bounds of 480 x 320.
  // These are set without setFrame, so no layout is flagged and layoutSubviews is called directly
  // below.
  mBounds = TRectF{0, 0, deviceWidth / e, deviceHeight / e};
  mCenter = TPointF{deviceWidth * 0.5f, deviceHeight * 0.5f};
  layoutSubviews();
}

void TGLView::bindFramebuffer(GLuint name) {
  // Without the extension there is no other frame buffer to switch from, so nothing needs binding.
  if (jxGlHasFramebufferObjects()) jxGl().BindFramebufferOES(GL_FRAMEBUFFER_OES, name);
}

bool TGLView::createFramebuffer() {
  if (!mContext) return false;
  // The window system's frame buffer: its colour storage is the drawable's.
  viewFramebuffer = 0;
  viewRenderbuffer = 0;
  bindFramebuffer(viewFramebuffer);
  mHasFramebuffer = mHasColourbuffer = true;
  // Called to record the size and scale, not for its answer: the test in layoutSubviews stops
  // short of this call while a buffer flag is down.
  dimensionsHaveChanged(viewRenderbuffer);
  ++mFramebufferCreations;
  if (shouldCreateDepthBuffer()) {
    // The drawable carries a 16-bit depth buffer of the same size.
    depthRenderbuffer = 0;
    mHasDepthBuffer = true;
  }
  // Without the extension the status cannot be asked for, and the window's own frame buffer counts
  // as complete.
  const GLenum status = jxGlHasFramebufferObjects() ? jxGl().CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES)
                                                    : static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES);
  if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
    jxWriteDbg(str::getFormatted("failed to make complete framebuffer object %x", status));
    return false;
  }
  return true;
}

void TGLView::destroyFramebuffer() {
  // The window system owns the buffers; the view only stops counting them.
  viewFramebuffer = viewRenderbuffer = depthRenderbuffer = 0;
  mHasFramebuffer = mHasColourbuffer = mHasDepthBuffer = false;
}

// Compares and records in one step, so a second call with nothing altered in between answers
// false. Ask once per decision and keep the result.
bool TGLView::dimensionsHaveChanged(GLuint renderbuffer) {
  (void)renderbuffer;
  if (!mContext) return false;
  const int32_t width = mContext->Width();
  const int32_t height = mContext->Height();
  const bool changed =
      width != mPrevBackingWidth || height != mPrevBackingHeight || mContentScaleFactor != mPrevContentScaleFactor;
  mPrevBackingWidth = width;
  mPrevBackingHeight = height;
  if (mContentScaleFactor != mPrevContentScaleFactor) mPrevContentScaleFactor = mContentScaleFactor;
  return changed;
}

bool TGLView::shouldCreateDepthBuffer() {
  // Before the platform exists its switch cannot be read, and a depth buffer is assumed.
  if (!TPlatform::GetInstance()) return true;
  return !TPlatform::IsEnabled(TPlatform::kDepthBufferDisable);
}

void TGLView::drawView() {
  layoutIfNeeded();
  if (!mContext) return;
  if (!mContext->IsCurrent()) mContext->MakeCurrent();
  bindFramebuffer(viewFramebuffer);
  if (TPlatformData* data = TEngineServices::Get().GetLivePlatformData()) {
    data->HandleFrameDraw();
  } else {
    // With no live platform data there is no game frame to show, so the screen is cleared to
    // opaque black, and depth with it when the view counts a depth buffer.
    TGlStateCache* cache = TGlStateCache::Get();
    cache->WantColor(TColor32(0, 0, 0, 255));
    cache->SynchronizeCvAndGlStates();
    const TGlApi& gl = jxGl();
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | (mHasDepthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
  }
  // The frame's drawing may have left another context or frame buffer bound; the indicator and
  // Present need the view's own.
  if (!mContext->IsCurrent()) mContext->MakeCurrent();
  bindFramebuffer(viewFramebuffer);
  drawActivityIndicator();
  mContext->Present();
}

// The shared indicator spins over the game's frame, as a view laid over the
// game view would: its frame is in points of the screen, whose pixels the
// drawable has.
void TGLView::drawActivityIndicator() {
  const ActivityIndicator* indicator = ActivityIndicator::Current();
  if (!indicator || !indicator->IsAnimating()) return;
  const float scale = jxMainScreen().scale;
  const ActivityIndicator::TBounds& bounds = indicator->GetBounds();
  // Points become pixels here: x = 100 at scale 2 is drawn at 200. The sizes are held at 0 or
  // above before the cast, since -1 would turn into 4294967295.
  TActivityIndicatorPainter::Draw(bounds.x * scale, bounds.y * scale, bounds.width * scale, jxGetTimeMs(),
                                  static_cast<uint32_t>(std::max(0, mContext->Width())),
                                  static_cast<uint32_t>(std::max(0, mContext->Height())));
}

// The field's state changes even when there is no host to show a keyboard; hideKeyboard mirrors
// this.
void TGLView::exposeKeyboard() {
  mKeyboard.hidden = false;
  mKeyboard.firstResponder = true;
  if (THostApp* host = THostApp::Shared()) host->SetKeyboardVisible(true);
}

void TGLView::hideKeyboard() {
  mKeyboard.hidden = true;
  mKeyboard.firstResponder = false;
  if (THostApp* host = THostApp::Shared()) host->SetKeyboardVisible(false);
}

// These setters change only the stored field; the host is not told.
void TGLView::setKeyboardText(const str& text) { mKeyboard.text = text; }
void TGLView::setKeyboardType(int type) { mKeyboard.keyboardType = type; }
void TGLView::setKeyboardAutoCapitalization(int type) { mKeyboard.autocapitalizationType = type; }

}  // namespace CV52
