// The display's screen facts, the handheld display mode, the GL view's
// layout for it, the render-view stack and the GL context nesting.
#include <cmath>
#include <thread>

#include "core/display.h"
#include "core/net/urlconnection.h"
#include "core/platformservices.h"
#include "core/render/glapi.h"
#include "core/render/renderer.h"
#include "core/texture/texture.h"
#include "host/headless_gl.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "shell/glview.h"
#include "shell/glviewcontroller.h"
#include "shell/handheldplatform.h"
#include "shell/iphonedisplay.h"
#include "shell/shellservices.h"
#include "shell_fixture.h"

using namespace CV52;
using shelltest::ShellFixture;

namespace {

// Leaves the device size as the mode's constructor sets it, so that the display has to fill it in.
// The tests pass orientation 1 for landscape sizes and 0 for portrait ones.
THandheldDisplayMode Mode(uint32_t width, uint32_t height, int32_t scaleMode, int32_t orientation) {
  THandheldDisplayMode mode;
  mode.width = width;
  mode.height = height;
  mode.windowed = true;
  mode.scaleMode = scaleMode;
  mode.orientation = orientation;
  return mode;
}

class Display : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    TEngineServices::Get().InstallPlatformServices(&TShellPlatformServices::Shared());
  }
  // A fresh display whose GL view (without a context) exists.
  TIPhoneDisplay* FreshDisplay() {
    // The display is a singleton, so the old one must go before a new one can be made. A pointer
    // from an earlier call is dead after this.
    TDisplay::DestroyInstance();
    return static_cast<TIPhoneDisplay*>(TDisplay::CreateInstance());
  }
};

}  // namespace

TEST_F(Display, FixedDisplayScalesAndPadding) {
  TPlatform::SetConfig(TPlatform::kGameDisplayTechnique, "iPhone5");
  // Setting a mode fails without a GL view, so the view is made first and outlives all the cases.
  TGLView view;
  view.awakeFromNib();
  // Padding is half of what the scaled game leaves free. The 4-inch phone has 1136 - 960 = 176
  // pixels over, so 88 on each side. The tablet at scale 2 takes the smaller of 2048 / 960 =
  // 2.1333 and 1536 / 640 = 2.4; the game is then 1365 pixels high, and half of the remaining 171
  // is cut to 85.
  const struct {
    const char* name;
    uint32_t pixelHeight, pixelWidth, logicalWidth, logicalHeight, assetWidth, assetHeight, scale;
    float deviceScale, drawScale;
    int32_t landscapeX, landscapeY, portraitX, portraitY;
  } cases[] = {
      {"4-inch phone", 1136, 640, 960, 640, 1600, 640, 2, 1.0f, 1.0f, 88, 0, 0, 88},
      {"3.5-inch phone", 960, 640, 960, 640, 1600, 640, 2, 1.0f, 1.0f, 0, 0, 0, 0},
      {"tablet at scale 2", 2048, 1536, 960, 640, 1600, 640, 2, 2.1333333f, 2.1333313f, 0, 85, 85, 0},
      {"tablet at scale 1", 1024, 768, 1024, 768, 1024, 768, 1, 1.0f, 0.8888880f, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The pixel height is the long side here and comes first, whereas the logical and asset sizes
    // are given width first.
    TIPhoneDisplay::SetFixedDisplay(c.pixelHeight, c.pixelWidth, c.logicalWidth, c.logicalHeight, c.assetWidth,
                                    c.assetHeight, c.scale);
    EXPECT_FLOAT_EQ(TIPhoneDisplay::GetDeviceScale(), c.deviceScale) << c.name;
    EXPECT_FLOAT_EQ(TIPhoneDisplay::GetDrawScale(), c.drawScale) << c.name;
    EXPECT_FLOAT_EQ(TIPhoneDisplay::GetContentScaleFactor(), static_cast<float>(c.scale)) << c.name;
    // True asks for landscape, the long side first; false gives the same two numbers swapped.
    EXPECT_EQ(TIPhoneDisplay::GetDeviceDimensions(true), std::make_pair(c.pixelHeight, c.pixelWidth)) << c.name;
    EXPECT_EQ(TIPhoneDisplay::GetDeviceDimensions(false), std::make_pair(c.pixelWidth, c.pixelHeight)) << c.name;
    EXPECT_EQ(TIPhoneDisplay::GetDeviceResolutionType(), 2) << c.name;
    // Three of the cases use the same 960 by 640 mode, so each case starts from a fresh display
    // that holds no mode from the one before.
    TIPhoneDisplay* display = FreshDisplay();
    ASSERT_TRUE(display->SetHandheldDisplayMode(Mode(c.logicalWidth, c.logicalHeight, 1, 1)));
    EXPECT_EQ(display->GetDevicePaddingX(), c.landscapeX) << c.name;
    EXPECT_EQ(display->GetDevicePaddingY(), c.landscapeY) << c.name;
    EXPECT_EQ(THandheldPlatform::GetDevicePaddingX(), c.landscapeX) << c.name;
    // FreshDisplay destroys the display that the pointer named, so the pointer has to be set
    // again.
    display = FreshDisplay();
    // Width and height change places for portrait, and the padding moves to the other axis with
    // them: 88,0 becomes 0,88.
    ASSERT_TRUE(display->SetHandheldDisplayMode(Mode(c.logicalHeight, c.logicalWidth, 1, 0)));
    EXPECT_EQ(display->GetDevicePaddingX(), c.portraitX) << c.name;
    EXPECT_EQ(display->GetDevicePaddingY(), c.portraitY) << c.name;
  }
  // A zero size from the configuration cannot scale anything: logged, and
  // the scales stay.
  TDbgCapture log;
  // The logical height is the zero here, which would be the divisor in 640 / 0.
  TIPhoneDisplay::SetFixedDisplay(1136, 640, 960, 0, 1600, 640, 2);
  EXPECT_TRUE(log.Contains("cannot scale a display"));
  // 1.0 is what the last case of the table, the tablet at scale 1, left behind.
  EXPECT_FLOAT_EQ(TIPhoneDisplay::GetDeviceScale(), 1.0f);
  EXPECT_TRUE(std::isfinite(TIPhoneDisplay::GetDrawScale()));
}

TEST_F(Display, ResolutionTypeAndScaleFromTheDevice) {
  // On the phone the type is 0 without the dual-resolution setting; with it, the type follows the
  // screen's scale, 1 or 2. The tablet rows give 3 in scale mode 4, and 1 in scale mode 1 with the
  // setting, although the screen's scale is 2.
  const struct {
    const char* model;
    const char* screenScale;
    bool dualResolution;
    int32_t scaleMode;
    int resolutionType;
    float deviceScale;
  } cases[] = {
      {"iPhone", "2", false, 1, 0, 2.0f}, {"iPhone", "2", true, 1, 2, 2.0f}, {"iPhone", "1", true, 1, 1, 1.0f},
      {"iPhone", "1", false, 1, 0, 1.0f}, {"iPad", "2", false, 4, 3, 1.0f},  {"iPad", "2", true, 1, 1, 1.0f},
  };
  TGLView view;
  view.awakeFromNib();
  for (const auto& c : cases) {
    // The dual-resolution key is only ever set below, so without this a row that has it would pass
    // it on to the next.
    TConfig::Clear();
    TPlatform::SetConfig(TPlatform::kDeviceModel, c.model);
    if (c.dualResolution) TPlatform::SetConfig(TPlatform::kAllowRetinaAndNonRetina, "1");
    setenv("JX_DEVICE_SCALE", c.screenScale, 1);
    FreshDisplay()->SetHandheldDisplayMode(Mode(480, 320, c.scaleMode, 1));
    const std::string name = std::string(c.model) + " x" + c.screenScale + (c.dualResolution ? " dual" : "");
    EXPECT_EQ(TIPhoneDisplay::GetDeviceResolutionType(), c.resolutionType) << name;
    // A tablet's scale needs the platform object; before it, 1.0.
    EXPECT_FLOAT_EQ(TIPhoneDisplay::GetDeviceScale(), c.deviceScale) << name;
    EXPECT_EQ(THandheldPlatform::AllowRetinaAndNonRetina(), c.dualResolution) << name;
  }
}

TEST_F(Display, PointsAreOrderedForTheOrientation) {
  setenv("JX_DEVICE_WIDTH", "568", 1);
  setenv("JX_DEVICE_HEIGHT", "320", 1);
  // Points follow the same rule as pixels: the long side comes first for landscape and the short
  // side for portrait.
  EXPECT_EQ(TIPhoneDisplay::GetDeviceDimensionsInUiKitPoints(true), std::make_pair(568u, 320u));
  EXPECT_EQ(TIPhoneDisplay::GetDeviceDimensionsInUiKitPoints(false), std::make_pair(320u, 568u));
  // Without the "iPhone5" technique the pixels are the points times the scale.
  EXPECT_EQ(TIPhoneDisplay::GetDeviceDimensions(true), std::make_pair(1136u, 640u));
  EXPECT_EQ(THandheldPlatform::GetMaxDeviceDimensions(false), std::make_pair(640u, 1136u));
}

TEST_F(Display, HandheldModeIsStoredWithItsDeviceSize) {
  TPlatform::SetConfig(TPlatform::kGameDisplayTechnique, "iPhone5");
  TIPhoneDisplay::SetFixedDisplay(1136, 640, 960, 640, 1600, 640, 2);
  TIPhoneDisplay* display = FreshDisplay();
  // Read before any mode is set: the fields hold their "unset" marks, which the assertions below
  // tell apart from real sizes.
  const THandheldDisplayMode initial = display->GetHandheldDisplayMode();
  EXPECT_EQ(initial.width, TIPhoneDisplay::kUnset);
  EXPECT_EQ(initial.deviceWidth, TIPhoneDisplay::kNoDeviceSize);
  EXPECT_EQ(initial.orientation, THandheldDisplayMode::kAnyOrientation);
  EXPECT_FALSE(display->SetHandheldDisplayMode(Mode(960, 640, 1, 1))) << "no GL view";
  // Held by pointer so that the view can be destroyed and made again while the display lives on.
  auto view = std::make_unique<TGLView>();
  view->awakeFromNib();
  // A view exists now, so it is the unset width alone that makes this fail.
  EXPECT_FALSE(display->SetHandheldDisplayMode(Mode(TIPhoneDisplay::kUnset, 640, 1, 1)));
  ASSERT_TRUE(display->SetHandheldDisplayMode(Mode(960, 640, 1, 1)));
  THandheldDisplayMode m = display->GetHandheldDisplayMode();
  // In scale mode 1 the stored device size is the fixed display's 1136 x 640, not the mode's own
  // 960 x 640.
  EXPECT_EQ(std::make_pair(m.deviceWidth, m.deviceHeight), std::make_pair(1136u, 640u)) << "filled from the device";
  // An equal mode needs no GL view.
  view.reset();
  // This counts as equal although the stored mode has had its device size filled in since and the
  // one passed has not.
  EXPECT_TRUE(display->SetHandheldDisplayMode(Mode(960, 640, 1, 1)));
  // Only the scale mode differs, but that is enough to need a layout, and there is no view to lay
  // out.
  EXPECT_FALSE(display->SetHandheldDisplayMode(Mode(960, 640, 3, 1)));
  view = std::make_unique<TGLView>();
  view->awakeFromNib();
  ASSERT_TRUE(display->SetHandheldDisplayMode(Mode(800, 600, 3, 1)));
  m = display->GetHandheldDisplayMode();
  // In scale mode 3 the device size is the mode's own 800 x 600; the 1136 x 640 of the fixed
  // display is not used.
  EXPECT_EQ(std::make_pair(m.deviceWidth, m.deviceHeight), std::make_pair(800u, 600u));
  // A base mode keeps the scale mode and the orientation.
  TDisplayMode base = m;
  base.width = 640;
  base.height = 480;
  // The base type has no scale mode or orientation to pass, so the 3 and the 1 checked below can
  // only come from the stored mode.
  ASSERT_TRUE(display->SetDisplayMode(base));
  m = display->GetHandheldDisplayMode();
  EXPECT_EQ(m.scaleMode, 3);
  EXPECT_EQ(m.orientation, 1);
  EXPECT_EQ(display->GetDisplayMode().width, 640u);
  EXPECT_TRUE(display->GetDisplayModes()->empty());
}

TEST_F(Display, LayoutFactorsForScaleModes) {
  // A 576 by 320-point screen: a 480 by 320 game is 1.2 wide and 1.0 high.
  setenv("JX_DEVICE_WIDTH", "320", 1);
  setenv("JX_DEVICE_HEIGHT", "576", 1);
  // Scale mode 2 stretches each axis by itself. In portrait the long side is the height, so 576 /
  // 480 = 1.2 moves from fx to fy. A 576 by 320 game already fits and keeps 1.0. With orientation
  // 2 the factors stay at 1.0 even in scale mode 2.
  const struct {
    const char* model;
    uint32_t width, height;
    int32_t scaleMode, orientation;
    float fx, fy;
    bool laidOut;
  } cases[] = {
      {"iPhone", 480, 320, 3, 1, 1.0f, 1.0f, true},  {"iPhone", 480, 320, 2, 1, 1.2f, 1.0f, true},
      {"iPhone", 576, 320, 2, 1, 1.0f, 1.0f, true},  {"iPhone", 480, 320, 1, 1, 1.0f, 1.0f, true},
      {"iPhone", 320, 480, 2, 0, 1.0f, 1.2f, true},  {"iPhone", 480, 320, 2, 2, 1.0f, 1.0f, false},
      {"iPad", 960, 640, 4, 1, 1.0666667f, 1.0666667f, true},
  };
  for (const auto& c : cases) {
    // Drops the settings of the previous row before this row's device model is set.
    TConfig::Clear();
    TPlatform::SetConfig(TPlatform::kDeviceModel, c.model);
    TGLView view;
    view.awakeFromNib();
    // The view is made before the display and the mode, since setting the mode is what gives the
    // view its transform.
    ASSERT_TRUE(FreshDisplay()->SetHandheldDisplayMode(Mode(c.width, c.height, c.scaleMode, c.orientation)));
    const TAffineTransform t = view.transform();
    const std::string name = std::string(c.model) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             " mode " + std::to_string(c.scaleMode) + " orientation " + std::to_string(c.orientation);
    EXPECT_FLOAT_EQ(t.a, c.fx) << name;
    EXPECT_FLOAT_EQ(t.d, c.fy) << name;
    // With b and c at zero the transform only scales; it neither turns nor skews the view.
    EXPECT_EQ(t.b, 0.0f);
    EXPECT_EQ(t.c, 0.0f);
    if (c.laidOut) {
      // Centred on the screen as the orientation lays it.
      const float cx = c.orientation == 1 ? 288.0f : 160.0f;
      // Half of the screen's width as it is held: 576 / 2 = 288 in landscape and 320 / 2 = 160 in
      // portrait.
      EXPECT_FLOAT_EQ(view.center().x, cx) << name;
    }
  }
}

TEST_F(Display, FillDeviceLayoutForTheIPhone5Technique) {
  TPlatform::SetConfig(TPlatform::kGameDisplayTechnique, "iPhone5");
  TIPhoneDisplay::SetFixedDisplay(1136, 640, 960, 640, 1600, 640, 2);
  TGLView view;
  // The view starts as an upright 320 x 568 frame, so the landscape bounds below must come from
  // setting the mode.
  view.setFrame(TRectF{0, 0, 320, 568});
  view.awakeFromNib();
  ASSERT_TRUE(FreshDisplay()->SetHandheldDisplayMode(Mode(960, 640, 1, 1)));
  EXPECT_FLOAT_EQ(view.contentScaleFactor(), 2.0f);
  // Points are pixels divided by the content scale: 1136 / 2 = 568 and 640 / 2 = 320.
  EXPECT_FLOAT_EQ(view.bounds().width, 568.0f);
  EXPECT_FLOAT_EQ(view.bounds().height, 320.0f);
  EXPECT_FLOAT_EQ(view.center().x, 284.0f);
  EXPECT_FLOAT_EQ(view.center().y, 160.0f);
  // The view covers the whole device, so it needs no scaling although the game itself is only 960
  // pixels wide.
  EXPECT_TRUE(view.transform().IsIdentity());
  // 44 points are the 88 pixels of padding at scale 2, the left edge of the game. The view returns
  // the point unchanged, with the padding still in it.
  const TPointF p = view.locationInView(44, 5);
  EXPECT_FLOAT_EQ(p.x, 44.0f);
  EXPECT_FLOAT_EQ(p.y, 5.0f);
}

TEST_F(Display, RenderViewsStackAndOnlyTheGLViewIsQuiet) {
  TGLView view;
  view.awakeFromNib();
  TIPhoneDisplay* display = FreshDisplay();
  TDbgCapture log;
  TRenderView glView(&view);
  // The address of any object serves as a foreign view here, as the test only compares the
  // pointers.
  int other = 0;
  TRenderView otherView(&other);
  display->PushRenderView(glView);
  EXPECT_TRUE(log.Lines().empty());
  display->PushRenderView(otherView);
  EXPECT_EQ(log.Count("PushRenderView called with view other than GL view.  This is not yet supported on iPhone."), 1u);
  EXPECT_EQ(display->GetRenderViewCount(), 2u);
  // The last view pushed comes off first.
  EXPECT_EQ(display->PopRenderView().GetView(), &other);
  EXPECT_EQ(log.Count("PopRenderView somehow found view other than GL view.  This is not yet supported on iPhone."), 1u);
  EXPECT_EQ(display->PopRenderView().GetView(), &view);
  // Two lines in all, one for pushing and one for popping the foreign view, so the GL view added
  // none.
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(display->PopRenderView().GetView(), nullptr) << "an empty stack pops nothing";
}

// The GL view hands the engine its context's frame-buffer entry points, so
// the game can draw into textures.
TEST_F(Display, TheGameCanRenderIntoATexture) {
  int frames = 0;
  bool rendered = false;
  mGame.onDraw = [&] {
    // The game draws many frames before the script ends it; the texture is tried in the first one
    // only.
    if (++frames != 1) return;
    std::shared_ptr<TTexture> target = TTexture::Create(16, 16, true, TTexture::kTypeRenderTarget, str());
    TRenderer* renderer = TRenderer::GetInstance();
    rendered = target && renderer->BeginRenderTarget(target);
    // A target is ended only if it was begun.
    if (rendered) renderer->EndRenderTarget();
  };
  ASSERT_EQ(RunShell("300 terminate\n"), 0);
  // Shows that a false result below comes from the rendering and not from a draw that never
  // happened.
  ASSERT_GT(frames, 0);
  EXPECT_TRUE(rendered);
}

TEST_F(Display, ClearAllInputEventsMovesTheIgnoreMark) {
  TIPhoneDisplay* display = FreshDisplay();
  TGLViewController controller;
  controller.awakeFromNib();
  // The mark starts below zero, so at first no touch is older than it.
  EXPECT_EQ(controller.mIgnoreTouchesPriorToTime, -1.0);
  // The clock stands still unless it is moved, so the expected time and the one the display reads
  // are the same instant: 1500 ms after the clock's start.
  TManualTimeScope clock(0);
  clock.AdvanceMs(1500);
  const double expected = jxGetMsSinceStart() / 1000.0;
  // The test hands the display no controller: the call has to reach the one that exists by itself.
  display->ClearAllInputEvents();
  EXPECT_DOUBLE_EQ(controller.mIgnoreTouchesPriorToTime, expected);
}

namespace {

// Nesting checks run from the run loop between frames, when no context is
// current.
struct TNesting {
  // The text of each check that failed, in order. The test reads the list once the shell has
  // ended.
  std::vector<std::string> failures;
  bool ran = false;
  void Check(bool ok, const char* what) {
    if (!ok) failures.push_back(what);
  }
  void Run() {
    ran = true;
    THostGLContext* ours = TGLView::getInstance()->eaglContext();
    // The steps below need this to hold: the first make must find no context current at all.
    Check(!ours->IsAnyCurrent(), "no context between frames");
    TIPhoneDisplay::MakeGLContextCurrent();
    Check(ours->IsCurrent(), "the first make makes the view's context current");
    // The count goes 1, 2, 1, 0 over these two makes and two releases, and the context is cleared
    // only at 0.
    TIPhoneDisplay::MakeGLContextCurrent();
    TIPhoneDisplay::ReleaseCurrentGLContext();
    Check(ours->IsCurrent(), "an inner release keeps it");
    TIPhoneDisplay::ReleaseCurrentGLContext();
    Check(!ours->IsAnyCurrent(), "the outer release clears it");
    TDbgCapture log;
    // One release too many. If the count went to -1, the next make would only bring it back to 0
    // and later pairs would be out of step.
    TIPhoneDisplay::ReleaseCurrentGLContext();
    Check(log.Count("ReleaseCurrentGLContext called more often than MakeGLContextCurrent") == 1, "logged");
    Check(TIPhoneDisplay::GetContextDepth() == 0, "held at 0");
    TIPhoneDisplay::MakeGLContextCurrent();
    Check(TIPhoneDisplay::GetContextDepth() == 1, "a make after it counts from 0");
    TIPhoneDisplay::ReleaseCurrentGLContext();
    // Another owner's context is neither replaced nor cleared.
    THeadlessGL other;
    Check(other.Create(16, 16), "a second context");
    other.MakeCurrent();
    // Something is already current, so this make leaves it alone, and the matching release has
    // nothing of its own to clear.
    TIPhoneDisplay::MakeGLContextCurrent();
    Check(other.IsCurrent(), "another owner's context stays current");
    TIPhoneDisplay::ReleaseCurrentGLContext();
    Check(other.IsCurrent(), "and is not cleared");
    // The second context is cleared by its owner before it goes out of scope, so the next frame
    // again starts with none current.
    other.ClearCurrent();
  }
};

}  // namespace

TEST_F(Display, GLContextNestsAndOnlyTheOutermostReleaseClearsIt) {
  TNesting nesting;
  mGame.onInit = [&] {
    EXPECT_EQ(TIPhoneDisplay::GetContextDepth(), 1) << "the game is called with the context held";
    EXPECT_TRUE(TGLView::getInstance()->eaglContext()->IsCurrent());
    // The checks are posted to the run loop, because the context is held while the game's own
    // routines run. The delay of 40.5 ms is well inside the 300 ms run.
    TRunLoop::Main().PerformAfter(0.0405, [&] { nesting.Run(); });
  };
  ASSERT_EQ(RunShell("300 terminate\n"), 0);
  // An empty list of failures would also result if the posted call had never come.
  EXPECT_TRUE(nesting.ran);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(nesting.failures.empty()) << nesting.failures.front();
}

// What the shell's platform services tell the engine, in a running
// program: the activity indicator is sized with the device's scale and
// dimensions, the screen window's size is known once a display mode is set,
// and the GL view's context gives the renderer its frame-buffer objects.
TEST_F(Display, TheProgramGivesTheEngineTheDeviceFacts) {
  // The default device's indicator is 2 x 36 = 72 pixels. Started at (100, 80) its corner is at
  // 100 - 36 = 64 and 80 - 36 = 44; centred, it is halved to 36 around (240, 160), which gives
  // 222, 142. At 568 by 1x the 36 pixels are halved to 18 around (120, 80), which gives 111, 71.
  const struct {
    const char* name;
    const char* width;  // points; null: the default device (320 x 568 at 2x)
    const char* height;
    const char* scale;
    uint32_t modeWidth, modeHeight;
    ActivityIndicator::TBounds made;   // centred, as the shared indicator is made
    ActivityIndicator::TBounds moved;  // started at (100, 80)
  } kCases[] = {
      // Retina: a square of 2 x 36 pixels, halved into points on a 1136-pixel screen.
      {"default", nullptr, nullptr, nullptr, 960, 640, {222, 142, 36, 36}, {64, 44, 72, 72}},
      // A 480-point screen at 1x: points are pixels.
      {"480 at 1x", "320", "480", "1", 480, 320, {222, 142, 36, 36}, {82, 62, 36, 36}},
      // The largest dimension is the device's (568 at 1x), not the mode's.
      {"568 at 1x", "320", "568", "1", 480, 320, {111, 71, 18, 18}, {82, 62, 36, 36}},
  };
  for (const auto& c : kCases) {
    // A row with null entries means the default device, so nothing may remain from the row before
    // or from the caller's environment.
    for (const char* name : {"JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE"}) unsetenv(name);
    if (c.width) setenv("JX_DEVICE_WIDTH", c.width, 1);
    if (c.height) setenv("JX_DEVICE_HEIGHT", c.height, 1);
    if (c.scale) setenv("JX_DEVICE_SCALE", c.scale, 1);
    bool framebufferObjects = false;
    // Starts as true, so that the false expected below shows the question was really asked.
    bool sizeBeforeMode = true;
    uint32_t screenW = 0, screenH = 0;
    ActivityIndicator::TBounds made, moved;
    mGame.onInit = [&] {
      TPlatformServices& services = TEngineServices::Get().GetPlatformServices();
      // Asked from the game's start routine, where the GL context is held.
      framebufferObjects = jxGlHasFramebufferObjects();
      uint32_t w = 0, h = 0;
      sizeBeforeMode = services.GetScreenSize(&w, &h);
      THandheldPlatform::SetDisplay(Mode(c.modeWidth, c.modeHeight, THandheldDisplayMode::kScaleNone, 1));
      EXPECT_TRUE(services.GetScreenSize(&screenW, &screenH));
      TPlatformData* data = TPlatform::GetInstance()->GetData();
      data->StartActivityIndicator(TPlatformData::kIndicatorWhite, TPoint(-1, -1));
      // There is one shared indicator, so its bounds are copied before the second start moves it.
      made = ActivityIndicator::Current()->GetBounds();
      data->StartActivityIndicator(TPlatformData::kIndicatorWhite, TPoint(100, 80));
      moved = ActivityIndicator::Current()->GetBounds();
    };
    ASSERT_EQ(RunShell("300 terminate\n"), 0) << c.name;
    EXPECT_TRUE(framebufferObjects) << c.name;
    EXPECT_FALSE(sizeBeforeMode) << c.name << ": no screen window before the first display mode";
    // The screen window has the size of the mode, 960 x 640 on the default device, and not the
    // device's 1136 x 640.
    EXPECT_EQ(std::make_pair(screenW, screenH), std::make_pair(c.modeWidth, c.modeHeight)) << c.name;
    EXPECT_EQ(made, c.made) << c.name << ": " << made.x << "," << made.y << " " << made.width;
    EXPECT_EQ(moved, c.moved) << c.name << ": " << moved.x << "," << moved.y << " " << moved.width;
  }
}

// Runs without the fixture or a running shell: only the counting is tested here.
TEST(DisplayThreaded, NestingCountIsPerThread) {
  TIPhoneDisplay::MakeGLContextCurrent();
  TIPhoneDisplay::MakeGLContextCurrent();
  // The -1 values cannot come from a count held at 0 or above, so they would show that the thread
  // had not run.
  int startOnThread = -1, afterOnThread = -1;
  // The thread is joined at once, so its two results can be read below without a lock.
  std::thread([&] {
    startOnThread = TIPhoneDisplay::GetContextDepth();
    TIPhoneDisplay::MakeGLContextCurrent();
    afterOnThread = TIPhoneDisplay::GetContextDepth();
    // Each thread has to balance its own makes; this release does not count against the two made
    // outside.
    TIPhoneDisplay::ReleaseCurrentGLContext();
  }).join();
  EXPECT_EQ(startOnThread, 0);
  EXPECT_EQ(afterOnThread, 1);
  EXPECT_EQ(TIPhoneDisplay::GetContextDepth(), 2) << "the other thread's calls leave this thread's count alone";
  // Two releases for the two makes at the top, so that later tests on this thread start from 0
  // again.
  TIPhoneDisplay::ReleaseCurrentGLContext();
  TIPhoneDisplay::ReleaseCurrentGLContext();
  EXPECT_EQ(TIPhoneDisplay::GetContextDepth(), 0);
}
