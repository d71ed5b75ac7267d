// The renderer front end and the GL back end, headless through Mesa with the
// pixels read back.
#include <GLES/gl.h>
#include <GLES/glext.h>

#include "base/debug.h"
#include "core/platform.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/rawmemorycache.h"
#include "support/gl_test_support.h"
#include "support/test_platform_services.h"

namespace jxtest {
namespace {

using RendererStateTest = GlTest;
using RendererDrawTest = GlTest;

// Walks one renderer through the refused orders of calls: before any frame, with a pass already
// open, and after the frame has ended. The same log capture serves throughout, so each refusal is
// told apart by its own message text.
TEST_F(RendererStateTest, TwoDimensionalPassesOpenOnlyInsideAFrameAndSayWhyNot) {
  TDbgCapture log;
  TRenderer* r = Renderer();
  TTransformedLitVert v[4];
  Quad(v, 0, 0, 10, 10);

  EXPECT_FALSE(r->Begin2d());
  EXPECT_TRUE(log.Contains("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"));
  r->End2d();
  EXPECT_TRUE(log.Contains("End2d called when not in Begin2d state"));
  r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(v, 4));
  EXPECT_TRUE(log.Contains("DrawIndexedVertices called when not in Begin2d or Begin3d state"));

  ASSERT_TRUE(r->BeginDraw());
  EXPECT_TRUE(r->InDraw());
  EXPECT_TRUE(r->Begin2d());
  EXPECT_TRUE(r->In2d());
  // The refused second Begin2d must leave the first pass open. If it cleared the state, the End2d
  // below would have nothing to close.
  EXPECT_FALSE(r->Begin2d());
  EXPECT_TRUE(log.Contains("Begin2d called when already in Begin2d state"));
  EXPECT_TRUE(r->In2d());
  r->End2d();
  EXPECT_FALSE(r->In2d());
  EXPECT_TRUE(r->Begin2d());  // a frame may hold several passes
  // The frame ends with its second pass still open. The late End2d then has to log the message for
  // a frame already over, not the one for a missing Begin2d.
  r->EndDraw(true);
  EXPECT_FALSE(r->InDraw());
  r->End2d();
  EXPECT_TRUE(log.Contains("ERROR: Calling End2d after EndDraw or EndRenderTarget!"));
  EXPECT_FALSE(r->In2d());

  ASSERT_TRUE(r->BeginDraw());
  {
    // The guard opens a pass when constructed and remembers whether it was the one that did. Done
    // acts on that memory, not on the renderer's current state.
    TBegin2d pass;
    EXPECT_TRUE(pass.IsStarted());
    EXPECT_TRUE(r->In2d());
    TBegin2d nested;  // refused: its end must not close the outer pass
    EXPECT_FALSE(nested.IsStarted());
    nested.Done();
    EXPECT_TRUE(r->In2d());
    pass.Done();
    EXPECT_FALSE(r->In2d());
    // This pass is opened on the renderer directly, so it does not belong to the guard. A second
    // Done that still called End2d would close it, and In2d below would be false.
    r->Begin2d();
    pass.Done();  // a second Done is harmless
    EXPECT_TRUE(r->In2d());
    r->End2d();
  }
  r->EndDraw(false);
}

// Follows the renderer's mutex count through matched, refused and surplus calls. A successful
// begin adds one and its own kind of end takes it back; a refused call must leave the count as it
// found it.
TEST_F(RendererStateTest, TheLockIsHeldFromBeginToEndAndNeverReleasedTwice) {
  TDbgCapture log;
  TRenderer* r = Renderer();
  TMutex& lock = r->GetData()->mLock;

  // With no frame open the count is already 0, so EndDraw has to return before it reaches the
  // unlock. The missing "Attempt to unlock" line shows that it did.
  r->EndDraw(true);
  EXPECT_TRUE(log.Contains("EndDraw called without a matching BeginDraw"));
  EXPECT_FALSE(log.Contains("Attempt to unlock"));
  EXPECT_EQ(lock.GetLockCount(), 0);

  ASSERT_TRUE(r->BeginDraw());
  EXPECT_EQ(lock.GetLockCount(), 1);
  // Were the refused call to keep a lock, the count would be 2 here and the single EndDraw further
  // down would leave it at 1.
  EXPECT_FALSE(r->BeginDraw());
  EXPECT_EQ(lock.GetLockCount(), 1);

  auto target = TTestTexture::Make(32, 32, kBlack, "rt", true);
  const TRect viewport = r->GetViewport();
  // A render target cannot be opened inside a screen frame. The refusal has to come without side
  // effects: same target, same lock count, same viewport.
  EXPECT_FALSE(r->BeginRenderTarget(target));
  EXPECT_TRUE(r->RenderTargetIsScreen());
  EXPECT_EQ(lock.GetLockCount(), 1);
  EXPECT_EQ(r->GetViewport().right, viewport.right);

  r->EndDraw(true);
  EXPECT_EQ(lock.GetLockCount(), 0);
  r->EndDraw(true);
  EXPECT_EQ(lock.GetLockCount(), 0);

  ASSERT_TRUE(r->BeginRenderTarget(target));
  EXPECT_FALSE(r->RenderTargetIsScreen());
  EXPECT_EQ(lock.GetLockCount(), 1);
  // The two kinds of block do not close each other. The lock stays at 1 until EndRenderTarget,
  // which also makes the screen the target again.
  r->EndDraw(true);  // not the end of a render target
  EXPECT_EQ(lock.GetLockCount(), 1);
  r->EndRenderTarget();
  EXPECT_EQ(lock.GetLockCount(), 0);
  EXPECT_TRUE(r->RenderTargetIsScreen());
}

TEST_F(RendererStateTest, TwoDimensionalDrawingKeepsTheDefaultEffect) {
  TRenderer* r = Renderer();
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  // A 3D effect set during a 2D pass is ignored. The cast below only brings both pointers to the
  // same base type for the comparison.
  r->SetEffect(T3dEffect::Create());
  EXPECT_EQ(r->GetData()->mCurrentEffect, std::static_pointer_cast<TEffect>(r->GetDefault2dEffect()));
  r->End2d();
  r->EndDraw(false);
}

TEST_F(RendererStateTest, ViewportAndClippingStacks) {
  TRenderer* r = Renderer();
  EXPECT_EQ(r->GetClippingRectangle().right, 320);

  // The bottom entry of either stack is the default and cannot be popped, so a surplus pop leaves
  // the full 320-pixel width in force.
  r->PopViewport();  // one entry: nothing
  EXPECT_EQ(r->GetViewport().right, 320);
  r->PushViewport(TRect(10, 20, 110, 220));
  EXPECT_EQ(r->GetViewport().left, 10);
  r->PushViewport(TRect(30, 40, 50, 60));
  // Popping (30, 40, 50, 60) uncovers the entry beneath it, whose bottom is 220. The next pop
  // returns to the default.
  r->PopViewport();
  EXPECT_EQ(r->GetViewport().bottom, 220);
  r->PopViewport();
  EXPECT_EQ(r->GetViewport().right, 320);
  EXPECT_EQ(r->GetViewport().left, 0);

  r->PushClippingRectangle(TURect(1, 2, 3, 4));
  EXPECT_EQ(r->GetClippingRectangle().bottom, 4);
  r->PopClippingRectangle();
  r->PopClippingRectangle();  // one entry: nothing
  EXPECT_EQ(r->GetClippingRectangle().right, 320);
}

TEST_F(RendererDrawTest, ViewportPartlyOffTheTargetIsCutNotSqueezed) {
  TRenderer* r = Renderer();
  auto red = Texture(kRed);
  // The viewport is 340 x 500 and hangs 10 pixels over every side of the 320 x 480 screen. GL gets
  // the visible part, and the projection must shrink with it. The quad at 10..30 then lands on
  // screen pixels 0..19; squeezing 340 columns into 320 would start it near column 9 and leave (0,
  // 0) black.
  r->SetViewport(TRect(-10, -10, 330, 490));
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->Begin2d());
  Sprite(r, red, 10, 10, 20, 20);
  r->End2d();
  r->EndDraw(true);

  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[0], 0);
  EXPECT_EQ(vp[1], 0);
  EXPECT_EQ(vp[2], 320);
  EXPECT_EQ(vp[3], 480);
  // Viewport pixel (10, 10) is screen pixel (0, 0).
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(19, 19), kRed);
  EXPECT_EQ(Pixel(20, 20), kBlack);
  EXPECT_EQ(Pixel(25, 5), kBlack);
}

TEST_F(RendererDrawTest, ScreenFillRectFillsExactlyTheRowsAndColumnsAsked) {
  TRenderer* r = Renderer();
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  r->GetImpl()->SetBlendMode(TEffect::kBlendAlpha);  // a fill replaces even with blending on
  // On the screen, right and bottom belong to the rectangle: 10..12 is three columns and 20..25 is
  // six rows.
  r->FillRect(TURect(10, 20, 12, 25), TColor(0, 1, 0, 1), nullptr);
  r->EndDraw(true);

  // The green entries are the four corners and one inner pixel. The black ones lie one step
  // outside an edge, so an error of a single row or column shows up.
  struct {
    uint32_t x, y, colour;
  } const kPixels[] = {
      {10, 20, kGreen}, {12, 20, kGreen}, {10, 25, kGreen}, {12, 25, kGreen}, {11, 22, kGreen},
      {9, 20, kBlack},  {13, 20, kBlack}, {10, 19, kBlack}, {10, 26, kBlack}, {12, 26, kBlack},
  };
  for (const auto& p : kPixels) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The fill must leave the blend state that was asked for before it, or later draws would go out
  // unblended.
  EXPECT_TRUE(TGlStateCache::Get()->Wanted(TGlStateCache::kBlend));
}

TEST_F(RendererDrawTest, FillRectMovesWithTheViewportAndStaysInsideIt) {
  TRenderer* r = Renderer();
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  r->PushViewport(TRect(100, 100, 150, 150));
  // Coordinates count from the viewport's corner at (100, 100), so 0..9 becomes 100..109 on the
  // screen.
  r->FillRect(TURect(0, 0, 9, 9), TColor(1, 0, 0, 1), nullptr);
  // 40..80 would be 140..180 on the screen; the viewport ends at 150, so 149 is the last column
  // and row filled.
  r->FillRect(TURect(40, 40, 80, 80), TColor(0, 1, 0, 1), nullptr);  // runs past the viewport
  // This would cover columns 70..99 on the screen. The check of (99, 100) catches a fill that is
  // moved but not cut.
  r->FillRect(TURect(-30, 0, -1, 5), TColor(1, 1, 1, 1), nullptr);   // wholly left of it
  r->PopViewport();
  r->EndDraw(true);
  EXPECT_EQ(Pixel(100, 100), kRed);
  EXPECT_EQ(Pixel(109, 109), kRed);
  EXPECT_EQ(Pixel(110, 110), kBlack);
  EXPECT_EQ(Pixel(149, 149), kGreen);
  EXPECT_EQ(Pixel(150, 149), kBlack);
  EXPECT_EQ(Pixel(149, 150), kBlack);
  EXPECT_EQ(Pixel(99, 100), kBlack);
}

TEST_F(RendererDrawTest, FillReplacesAlphaAndKeepsBlendingOn) {
  TRenderer* r = Renderer();
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(1, 1, 1, 1);
  r->GetImpl()->SetBlendMode(TEffect::kBlendAlpha);
  // Replacing stores blue with alpha 0.5 as 7F, giving 0000FF7F. Blending over the white clear
  // would have left red and green at about half instead of zero.
  r->FillRect(TURect(0, 0, 4, 4), TColor(0, 0, 1, 0.5f), nullptr);
  r->EndDraw(true);
  EXPECT_EQ(Pixel(2, 2), 0x0000FF7Fu);
  // glIsEnabled asks GL itself, so the states wanted in the cache are brought over to GL first.
  TGlStateCache::Get()->SynchronizeCvAndGlStates();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(RendererDrawTest, ClippingRectangleOfTheWholeTargetSwitchesScissoringOff) {
  TRenderer* r = Renderer();
  auto red = Texture(kRed);
  // A clip's right and bottom are exclusive, unlike those of a screen fill: right 319 makes column
  // 318 the last red one. Only the first case covers the whole target; the second and third miss
  // it by one column and by one row.
  struct {
    TURect clip;
    bool scissor;
    uint32_t lastRedColumn;
  } const kCases[] = {
      {TURect(0, 0, 320, 480), false, 319},
      {TURect(0, 0, 319, 480), true, 318},
      {TURect(0, 1, 320, 480), true, 319},
      {TURect(0, 0, 100, 480), true, 99},
  };
  for (const auto& c : kCases) {
    r->PushClippingRectangle(c.clip);
    ASSERT_TRUE(r->BeginDraw());
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->Begin2d());
    Sprite(r, red, 0, 0, 320, 480);
    r->End2d();
    r->EndDraw(true);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE, c.scissor) << c.clip.right << " " << c.clip.top;
    EXPECT_EQ(Pixel(c.lastRedColumn, 240), kRed);
    if (c.lastRedColumn < 319) {
      EXPECT_EQ(Pixel(c.lastRedColumn + 1, 240), kBlack);
    }
    // With top at 1 the scissor removes exactly row 0, while the rows below still draw.
    if (c.clip.top == 1) {
      EXPECT_EQ(Pixel(5, 0), kBlack);
    }
    r->PopClippingRectangle();
  }
}

TEST_F(RendererDrawTest, RenderingIntoATextureThroughAFrameBuffer) {
  TRenderer* r = Renderer();
  auto red = Texture(kRed);
  auto target = TTestTexture::Make(64, 64, kBlack, "rt", true);
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 1, 1);
  r->EndDraw(true);

  ASSERT_TRUE(r->BeginRenderTarget(target));
  // Name 0 is the screen's frame buffer here, so a non-zero binding shows that drawing goes into
  // the texture. After EndRenderTarget it must be 0 again.
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fb);
  EXPECT_NE(fb, 0);
  ASSERT_TRUE(r->Begin2d());
  Sprite(r, red, 8, 8, 16, 16);
  r->End2d();
  r->EndRenderTarget();
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fb);
  EXPECT_EQ(fb, 0);
  EXPECT_EQ(Pixel(10, 10), 0x0000FFFFu);  // the screen kept its blue
  EXPECT_EQ(r->GetViewport().right, 320);

  // Read the texture back through the frame buffer, BGRA rows 80 pixels
  // apart (through the scratch buffer).
  ASSERT_TRUE(r->BeginRenderTarget(target));
  // Rows are 64 pixels wide but 80 apart, so the buffer holds 80 * 64 * 4 = 25600 bytes and 16
  // pixels at the end of each row are padding.
  std::vector<uint8_t> pixels(80 * 64 * 4, 0);
  GL::ReadPixelsIntoSubImage(0, 0, 64, 64, 80, 0, pixels.data());
  r->EndRenderTarget();
  auto at = [&](int x, int glRow) {
    // The offset must use the 80-pixel spacing, not the texture's width: (8, 8) is at byte (8 * 80
    // + 8) * 4 = 2592.
    const uint8_t* p = &pixels[(static_cast<size_t>(glRow) * 80 + x) * 4];
    return static_cast<uint32_t>(p[2]) << 24 | p[1] << 16 | p[0] << 8 | p[3];  // BGRA to RRGGBBAA
  };
  // A texture's rows run top-down from GL's row 0: y 8..23 are rows 8..23.
  EXPECT_EQ(at(8, 8), kRed);
  EXPECT_EQ(at(23, 23), kRed);
  EXPECT_EQ(at(7, 8), kBlack);
  EXPECT_EQ(at(8, 7), kBlack);
  EXPECT_EQ(at(24, 24), kBlack);
  // The scratch buffer is shared, so the read has to unlock it when it is done.
  EXPECT_FALSE(TRawMemoryCache::GetInstance()->IsLocked());
}

TEST_F(RendererDrawTest, IncompleteRenderTargetIsRefusedAndTheScreenStaysTheTarget) {
  TDbgCapture log;
  TRenderer* r = Renderer();
  auto broken = TTestTexture::Make(64, 64, 0, "imageless", true, false);
  EXPECT_FALSE(r->BeginRenderTarget(broken));
  EXPECT_TRUE(log.Contains("Failed to connect texture (imageless) to frame buffer"));
  // The failure is found partway through opening the target, so the lock, the target and the frame
  // buffer binding must all be undone. The frame drawn below would fail if one were left behind.
  EXPECT_EQ(r->GetData()->mLock.GetLockCount(), 0);
  EXPECT_TRUE(r->RenderTargetIsScreen());
  GLint fb = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fb);
  EXPECT_EQ(fb, 0);

  auto red = Texture(kRed);
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->Begin2d());
  Sprite(r, red, 0, 0, 8, 8);
  r->End2d();
  r->EndDraw(true);
  EXPECT_EQ(Pixel(4, 4), kRed);
}

TEST_F(RendererDrawTest, FillRectIntoARenderTarget) {
  TDbgCapture log;
  TRenderer* r = Renderer();
  auto target = TTestTexture::Make(32, 32, kBlack, "rt", true);

  ASSERT_TRUE(r->BeginDraw());
  // Filling a render target opens a BeginRenderTarget block of its own, which is refused inside a
  // frame. The fill is then dropped with a message, and the texture is still black when read
  // later.
  r->FillRect(TURect(0, 0, 31, 31), TColor(0, 1, 0, 1), target);
  EXPECT_TRUE(log.Contains("Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed"));
  r->EndDraw(true);

  // Each read opens and closes its own render target block, so this may be called only outside a
  // frame. EXPECT is used because ASSERT cannot return from a lambda that yields a value.
  auto read = [&](int x, int row) {
    EXPECT_TRUE(r->BeginRenderTarget(target));
    uint8_t p[4] = {};
    GL::ReadPixelsIntoSubImage(x, row, 1, 1, 1, 0, p);
    r->EndRenderTarget();
    return static_cast<uint32_t>(p[2]) << 24 | p[1] << 16 | p[0] << 8 | p[3];
  };
  EXPECT_EQ(read(5, 5), kBlack);

  r->FillRect(TURect(0, 0, 31, 31), TColor(0, 1, 0, 1), target);
  EXPECT_EQ(read(5, 5), kGreen);
  EXPECT_EQ(read(31, 31), kGreen);
  EXPECT_EQ(r->GetViewport().right, 320);
}

// White is the sprite's vertex colour with no texture applied, so it tells a skipped texture from
// a sprite that was not drawn, which would be black.
TEST_F(RendererDrawTest, SlowTexturesAndNonProxyAnimationFramesDrawUntextured) {
  TRenderer* r = Renderer();
  auto slow = Texture(kRed);
  std::static_pointer_cast<TTestTexture>(slow)->mSlow = true;
  auto animated = std::make_shared<TTestAnimated>();
  animated->mFrame = Texture(kRed);
  auto page = Texture(kGreen);
  auto animatedProxy = std::make_shared<TTestAnimated>();
  // The frame here is a proxy onto a page, and the sprite shows that page's green. The plain frame
  // above gives white instead.
  animatedProxy->mFrame = std::make_shared<TTestProxy>(page, 0, 0, 1, 1);

  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->Begin2d());
  Sprite(r, slow, 0, 0, 10, 10);
  Sprite(r, animated, 20, 0, 10, 10);
  Sprite(r, animatedProxy, 40, 0, 10, 10);
  r->End2d();
  r->EndDraw(true);
  EXPECT_EQ(Pixel(5, 5), kWhite);
  EXPECT_EQ(Pixel(25, 5), kWhite);
  EXPECT_EQ(Pixel(45, 5), kGreen);
}

TEST_F(RendererDrawTest, NothingReachesTheScreenBeforeInitcache) {
  TDbgCapture log;
  TRenderer* r = Renderer(false);
  auto red = Texture(kRed);
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->Begin2d());
  Sprite(r, red, 0, 0, 10, 10);
  // Two sprites are dropped but the message is expected once, so the warning is not repeated for
  // each draw.
  Sprite(r, red, 0, 0, 10, 10);
  r->End2d();
  r->EndDraw(true);
  EXPECT_EQ(Pixel(5, 5), kBlack);
  EXPECT_EQ(log.Count("initcache"), 1u);

  // Setting the option is enough to make the same renderer draw; it does not have to be created
  // again.
  r->SetOption(str("initcache"), str("1"));
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  Sprite(r, red, 0, 0, 10, 10);
  r->End2d();
  r->EndDraw(true);
  EXPECT_EQ(Pixel(5, 5), kRed);
}

TEST_F(RendererDrawTest, DepthBufferDisabledLeavesTheDepthBufferAlone) {
  // The setting has to be in place before the renderer is made. It is put back at once so that
  // other tests do not inherit it, and the renderer keeps what it read.
  TPlatform::SetConfig(str(TPlatform::kDepthBufferDisable), str("1"));
  TRenderer* r = Renderer();
  TPlatform::SetConfig(str(TPlatform::kDepthBufferDisable), str("0"));
  EXPECT_TRUE(r->GetImpl()->IsDepthDisabled());
  // Recording starts after the renderer is set up, so the zero counts below concern this frame
  // alone.
  TGlRecorder rec(TGlRecorder::kForward);
  // Even an explicit wish for the depth test must not reach GL while depth is disabled.
  TGlStateCache::Get()->Want(TGlStateCache::kDepthTest, true);
  ASSERT_TRUE(r->BeginDraw());
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  r->ClearZBuffer(1.0f);
  r->GetImpl()->SetZBufferWrite(false);
  r->EndDraw(true);
  EXPECT_EQ(rec.Counts().mClears, 0u);
  EXPECT_EQ(rec.Calls(EGlFunc::DepthMask), 0u);
}

TEST_F(RendererStateTest, CaptureTextureMustMatchTheScreenWindow) {
  TRenderer* r = Renderer();
  auto wrongSize = TTestTexture::Make(64, 64, kBlack, "small", true);
  auto screenSized = TTestTexture::Make(320, 480, kBlack, "capture", true);
  // The size check needs a known window size; without one, even a texture of the right size is
  // refused.
  r->SetCaptureTexture(screenSized);
  EXPECT_FALSE(r->GetCaptureTexture());  // nobody told us the screen window's size

  TTestPlatformServices services;
  services.screenSize = [](uint32_t* w, uint32_t* h) {
    *w = 320;
    *h = 480;
    return true;
  };
  r->SetCaptureTexture(wrongSize);
  EXPECT_FALSE(r->GetCaptureTexture());
  r->SetCaptureTexture(std::make_shared<TTestProxy>(screenSized, 0, 0, 1, 1));  // 16 x 16 proxy
  EXPECT_FALSE(r->GetCaptureTexture());
  r->SetCaptureTexture(screenSized);
  EXPECT_EQ(r->GetCaptureTexture(), screenSized);

  // The capture pass runs after a presented frame and clears the texture.
  ASSERT_TRUE(r->BeginDraw());
  // False ends the frame without presenting it, so the capture stays pending for the next frame.
  r->EndDraw(false);
  EXPECT_EQ(r->GetCaptureTexture(), screenSized);
  ASSERT_TRUE(r->BeginDraw());
  r->EndDraw(true);
  EXPECT_FALSE(r->GetCaptureTexture());
  EXPECT_TRUE(r->RenderTargetIsScreen());
  // The capture pass has to end with the screen as target and the lock given back, just as after a
  // plain frame.
  EXPECT_EQ(r->GetData()->mLock.GetLockCount(), 0);
  r->SetCaptureTexture(nullptr);
}

TEST_F(RendererDrawTest, PreScaledVerticesIgnoreTheViewport) {
  TRenderer* r = Renderer();
  // With no texture set, the pixels show the vertex colour alone.
  r->GetDefault2dEffect()->SetTexture(nullptr);
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  r->PushViewport(TRect(100, 100, 200, 200));
  ASSERT_TRUE(r->Begin2d());
  const TColor32 green(0, 255, 0, 255);
  // A quad at (10, 10) .. (30, 30) of the whole target, as two triangles.
  TPreScaledTransformedLitVert v[6];
  const float xy[6][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 10}, {30, 30}, {10, 30}};
  for (int i = 0; i < 6; ++i) v[i] = TPreScaledTransformedLitVert{TVec3(xy[i][0], xy[i][1], 0), 0, green, TVec2(0, 0)};
  r->DrawVertices(TRenderer::kTriangles, TVertexSet(v, 6));
  r->End2d();
  r->EndDraw(true);
  EXPECT_EQ(Pixel(20, 20), kGreen);
  EXPECT_EQ(Pixel(31, 20), kBlack);
  // This is where the quad's centre (20, 20) would land if the viewport's offset of 100 were
  // added.
  EXPECT_EQ(Pixel(120, 120), kBlack);
  EXPECT_EQ(r->GetViewport().left, 100);  // given back after the draw
  r->PopViewport();
}

TEST_F(RendererDrawTest, FillRectOfAPlainTextureChangesItsPixelsWithinItsSize) {
  TRenderer* r = Renderer();
  auto plain = TTestTexture::Make(16, 16, kBlack, "plain");
  // The fill is cut to the 16 x 16 texture, so -3..100 becomes columns 0..15. The bottom is
  // exclusive for a plain texture: rows 4..7 turn red and row 8 stays black.
  r->FillRect(TURect(-3, 4, 100, 8), TColor(1, 0, 0, 1), plain);
  r->FillRect(TURect(20, 0, 30, 4), TColor(0, 1, 0, 1), plain);  // wholly outside: nothing
  // Read it back through a frame buffer.
  ASSERT_TRUE(r->BeginRenderTarget(plain));
  std::vector<uint8_t> px(16 * 16 * 4);
  GL::ReadPixelsIntoSubImage(0, 0, 16, 16, 16, 0, px.data());
  r->EndRenderTarget();
  // Red is the third byte of a BGRA pixel: (15, 7) reads byte (7 * 16 + 15) * 4 + 2 = 510.
  auto red = [&](int x, int row) { return px[(static_cast<size_t>(row) * 16 + x) * 4 + 2]; };  // BGRA
  EXPECT_EQ(red(0, 4), 255);
  EXPECT_EQ(red(15, 7), 255);
  EXPECT_EQ(red(0, 3), 0);
  EXPECT_EQ(red(0, 8), 0);
}

TEST_F(RendererStateTest, TextureSwitchesAreLoggedWhenAsked) {
  TDbgCapture log;
  TRenderer* r = Renderer();
  r->SetOption(str("textureswitches"), str("1"));
  auto a = Texture(kRed, 16, "first");
  auto b = Texture(kGreen, 16, "second");
  // Each frame draws first, first, second. The repeated texture logs nothing, so six sprites give
  // four switch lines.
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    Sprite(r, a, 0, 0, 4, 4);
    Sprite(r, a, 0, 0, 4, 4);
    Sprite(r, b, 0, 0, 4, 4);
    r->End2d();
    r->EndDraw(true);
  }
  EXPECT_TRUE(log.Contains("NEW FRAME: 0"));
  EXPECT_TRUE(log.Contains("NEW FRAME: 1"));
  // One line per change of texture: each frame starts on "first" after
  // ending on "second".
  EXPECT_EQ(log.Count("\tTexture switch: first"), 2u);
  EXPECT_EQ(log.Count("\tTexture switch: second"), 2u);
  // The option must also switch off again; the log is cleared so that lines from the earlier
  // frames cannot match.
  r->SetOption(str("textureswitches"), str("0"));
  log.Clear();
  ASSERT_TRUE(r->BeginDraw());
  r->EndDraw(true);
  EXPECT_FALSE(log.Contains("NEW FRAME"));
}

TEST_F(RendererStateTest, DisplayChangeReplacesTheClipAndReadiesTheCache) {
  TRenderer* r = TRenderer::GetInstance();
  r->PushClippingRectangle(TURect(0, 0, 10, 10));
  r->PushClippingRectangle(TURect(1, 1, 5, 5));
  // The first pair of sizes becomes the render target's dimensions and the second pair the
  // clipping rectangle, so the two are checked against different numbers.
  TRenderer::OnDisplayChange(320, 480, 640, 960);
  EXPECT_EQ(r->GetClippingRectangle().right, 640);
  EXPECT_EQ(r->GetClippingRectangle().bottom, 960);
  r->PopClippingRectangle();
  EXPECT_EQ(r->GetClippingRectangle().right, 10);  // only the last entry was replaced
  uint32_t w = 0, h = 0;
  r->GetImpl()->GetRenderTargetDims(w, h);
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 480u);
  // The draw cache has its buffers: a batched draw is kept, not dropped.
  r->SetViewport(TRect(0, 0, 320, 480));
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  Sprite(r, Texture(kRed), 0, 0, 4, 4);
  // Asked while the pass is still open. Without buffers the cache would have dropped the sprite
  // and nothing would be pending.
  EXPECT_TRUE(r->GetData()->mDrawCache->IsPending());
  r->End2d();
  r->EndDraw(false);
}

}  // namespace
}  // namespace jxtest
