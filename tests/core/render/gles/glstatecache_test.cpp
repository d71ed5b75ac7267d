// The GL state cache and the call recorder, against Mesa's OpenGL ES 1.1.
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "core/render/gles/framebuffer.h"
#include "core/render/recorder/glrecorder.h"
#include "support/gl_test_support.h"
#include "support/test_platform_services.h"
#include "host/thread.h"

namespace jxtest {
namespace {

using StateCacheTest = GlTest;

// Reads one integer of GL state. The name must be one with a single value, as there is room for
// just one. GL writes nothing when it rejects a name, so the result is then 0.
GLint GetInt(GLenum pname) {
  GLint v = 0;
  glGetIntegerv(pname, &v);
  return v;
}

TEST_F(StateCacheTest, FirstSyncIssuesNoCallAndOneChangeIssuesExactlyOne) {
  TGlRecorder rec(TGlRecorder::kForward);
  TGlStateCache* cache = TGlStateCache::Get();
  // Getting the cache may create it and read the context, so the counters are cleared afterwards.
  rec.Reset();
  cache->SynchronizeCvAndGlStates();
  // The cache starts from what the context holds, so wanted and applied state agree and there is
  // nothing to send.
  EXPECT_EQ(rec.Counts().mCalls, 0u);

  cache->Want(TGlStateCache::kCullFace, true);
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Counts().mCalls, 1u);
  EXPECT_EQ(rec.Calls(EGlFunc::Enable), 1u);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  rec.Reset();
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Counts().mCalls, 0u);
  EXPECT_EQ(rec.Counts().mRedundant, 0u);
}

TEST_F(StateCacheTest, MatrixModeIsSelectedOnlyWhenTheOtherMatrixIsLoaded) {
  TGlRecorder rec(TGlRecorder::kForward);
  TGlStateCache* cache = TGlStateCache::Get();
  auto translation = [](float x) {
    TMat4 m;
    // Row 3, column 0 is the x translation. It arrives as element 3 * 4 + 0 = 12 of GL's flat
    // array, which is what the checks below read.
    m.m[3][0] = x;
    return m;
  };
  // A model view load first, so the steps start from GL_MODELVIEW whatever
  // the context held.
  cache->SetModelView(translation(-1.0f));
  cache->SynchronizeCvAndGlStates();
  ASSERT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
  rec.Reset();

  // Each step starts in the matrix mode the one before left, so the order of the rows matters.
  // Loading both takes two mode calls when starting from GL_MODELVIEW: over to the projection,
  // then back for the model view, which is loaded last.
  struct {
    bool projection, modelView;
    uint64_t modeCalls;
    GLint modeAfter;
  } const kSteps[] = {
      {true, false, 1, GL_PROJECTION},  // 2D drawing at a new viewport
      {true, false, 0, GL_PROJECTION},  // and at the next one
      {false, true, 1, GL_MODELVIEW},   {false, true, 0, GL_MODELVIEW},
      {true, true, 2, GL_MODELVIEW},    {true, false, 1, GL_PROJECTION},
      {false, false, 0, GL_PROJECTION},
  };
  float next = 1.0f;
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    const auto& step = kSteps[i];
    // Every step gets values not used before (1 and 2, then 3 and 4), so a load cannot be dropped
    // because the matrix is unchanged.
    const TMat4 projection = translation(next++), modelView = translation(next++);
    if (step.projection) cache->SetProjection(projection);
    if (step.modelView) cache->SetModelView(modelView);
    // The recorder counts on through the whole table, so a step is judged by the difference.
    const uint64_t modesBefore = rec.Calls(EGlFunc::MatrixMode);
    cache->SynchronizeCvAndGlStates();
    EXPECT_EQ(rec.Calls(EGlFunc::MatrixMode) - modesBefore, step.modeCalls) << "step " << i;
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), step.modeAfter) << "step " << i;
    GLfloat m[16];
    if (step.projection) {
      glGetFloatv(GL_PROJECTION_MATRIX, m);
      EXPECT_EQ(m[12], projection.m[3][0]) << "step " << i;
    }
    if (step.modelView) {
      glGetFloatv(GL_MODELVIEW_MATRIX, m);
      EXPECT_EQ(m[12], modelView.m[3][0]) << "step " << i;
    }
  }
  EXPECT_EQ(rec.Counts().mRedundant, 0u) << ::testing::PrintToString(rec.RedundantLog());
  // Puts both matrices back to identity, so the translations do not stay behind in the cache and
  // the context.
  cache->SetProjection(TMat4::IDENTITY);
  cache->SetModelView(TMat4::IDENTITY);
  cache->SynchronizeCvAndGlStates();
}

TEST_F(StateCacheTest, BlendModesAndCullModesAsGlHoldsThem) {
  TRendererImpl impl;
  TGlStateCache* cache = TGlStateCache::Get();
  // Mode, whether blending is on, and the two factors. For mode 1 the factors are placeholders:
  // blending is off and they are not compared.
  struct {
    int32_t mode;
    bool on;
    GLint src, dst;
  } const kCases[] = {
      {0, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {1, false, 0, 0},
      {2, true, GL_SRC_ALPHA, GL_ONE},                 {3, true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
      {4, true, GL_ZERO, GL_SRC_COLOR},                {5, true, GL_ONE, GL_ZERO},
      {6, true, GL_ONE, GL_ONE},
  };
  for (const auto& c : kCases) {
    impl.SetBlendMode(c.mode);
    cache->SynchronizeCvAndGlStates();
    EXPECT_EQ(glIsEnabled(GL_BLEND) != GL_FALSE, c.on) << "mode " << c.mode;
    if (!c.on) continue;
    EXPECT_EQ(GetInt(GL_BLEND_SRC), c.src) << "mode " << c.mode;
    EXPECT_EQ(GetInt(GL_BLEND_DST), c.dst) << "mode " << c.mode;
  }
  // Mode 7 is only stored: blending and factors stay as mode 2 left them.
  impl.SetBlendMode(2);
  cache->SynchronizeCvAndGlStates();
  impl.SetBlendMode(7);
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(impl.GetBlendMode(), 7);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE);

  struct {
    int32_t mode;
    bool on;
    GLint face;
  } const kCull[] = {{2, true, GL_CCW}, {3, true, GL_CW}, {1, false, 0}, {4, true, GL_CW}};
  for (const auto& c : kCull) {
    impl.SetCullMode(c.mode);
    cache->SynchronizeCvAndGlStates();
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE) != GL_FALSE, c.on) << "cull " << c.mode;
    if (c.on) {
      EXPECT_EQ(GetInt(GL_FRONT_FACE), c.face) << "cull " << c.mode;
    }
    // The culled side stays GL_BACK; what changes is the winding that counts as front. Mode 2
    // makes counter-clockwise the front and so drops clockwise triangles, mode 3 the reverse.
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK);
  }
}

TEST_F(StateCacheTest, SameTextureTwiceBindsOnceAndReappliesOnlyChangedSettings) {
  TGlRecorder rec(TGlRecorder::kForward);
  TGlStateCache* cache = TGlStateCache::Get();
  auto texture = Texture(0xFF0000FF);
  TTestTextureData* data = texture->Data();
  // Without this the texture would still be bound and the single bind expected below would not
  // happen.
  cache->WantTexture(nullptr);  // making the texture left it bound
  cache->SynchronizeCvAndGlStates();
  rec.Reset();

  data->SetFilteringMode(TBasicEffect::kFilterNearest);
  cache->WantTexture(data);
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Calls(EGlFunc::BindTexture), 1u);
  // One call each for the minifying and the magnifying filter.
  EXPECT_EQ(rec.Calls(EGlFunc::TexParameteri), 2u);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

  rec.Reset();
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Counts().mCalls, 0u);

  data->SetFilteringMode(TBasicEffect::kFilterLinear);
  // The texture stays wanted and only its filter changed, so the synchronisation has to notice new
  // settings on a texture that is already bound.
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Calls(EGlFunc::BindTexture), 0u);
  EXPECT_EQ(rec.Calls(EGlFunc::TexParameteri), 2u);
  GLint mag = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(mag, GL_LINEAR);

  rec.Reset();
  cache->WantTexture(nullptr);
  cache->SynchronizeCvAndGlStates();
  // Wanting no texture both binds name 0 and turns texturing off.
  EXPECT_EQ(rec.Calls(EGlFunc::BindTexture), 1u);
  EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(rec.Counts().mRedundant, 0u) << ::testing::PrintToString(rec.RedundantLog());
}

TEST_F(StateCacheTest, ScissorBoxAndBlendFactorsWaitForTheirEnableBit) {
  TGlRecorder rec(TGlRecorder::kForward);
  TGlStateCache* cache = TGlStateCache::Get();
  // Both bits must be off and applied before the count starts, otherwise the box and the factors
  // would be sent at once.
  cache->Want(TGlStateCache::kScissorTest, false);
  cache->Want(TGlStateCache::kBlend, false);
  cache->SynchronizeCvAndGlStates();
  rec.Reset();

  cache->SetScissor(TRect(10, 20, 110, 70));
  cache->WantBlendFunc(GL_ONE, GL_ONE);
  // The new values are kept in the cache but not sent, since GL does not use them while the tests
  // are off.
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Calls(EGlFunc::Scissor), 0u);
  EXPECT_EQ(rec.Calls(EGlFunc::BlendFunc), 0u);

  cache->Want(TGlStateCache::kScissorTest, true);
  cache->Want(TGlStateCache::kBlend, true);
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Calls(EGlFunc::Scissor), 1u);
  EXPECT_EQ(rec.Calls(EGlFunc::BlendFunc), 1u);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 20);
  // TRect holds edges and GL wants a size: 110 - 10 = 100 wide and 70 - 20 = 50 high.
  EXPECT_EQ(box[2], 100);
  EXPECT_EQ(box[3], 50);
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_ONE);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE);
}

TEST_F(StateCacheTest, InsideOutBoxesBecomeEmptyInsteadOfGlErrors) {
  TGlStateCache* cache = TGlStateCache::Get();
  while (glGetError() != GL_NO_ERROR) {
  }
  // The right edge lies left of the left one, a width of 320 - 400 = -80. GL answers a negative
  // size with an error, so the cache has to send 0.
  cache->SetViewport(TRect(400, 380, 320, 480));
  // The scissor box is sent only while its test is on.
  cache->Want(TGlStateCache::kScissorTest, true);
  cache->SetScissor(TRect(50, 60, 40, 70));
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 0);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 50);
  EXPECT_EQ(box[2], 0);
  // Each side is limited on its own: the width 40 - 50 becomes 0, while the height 70 - 60 = 10 is
  // kept.
  EXPECT_EQ(box[3], 10);
}

TEST_F(StateCacheTest, EmptyVertexSetLeavesNoStreamAndNoBuffer) {
  TGlStateCache* cache = TGlStateCache::Get();
  TTransformedLitVert v[3] = {};
  cache->SetVerts(TVertexSet(v, 3));
  EXPECT_TRUE(cache->WantedVertexStream().mSet);
  // The colour lies 12 bytes into a vertex, and the stream points into the caller's array, which
  // must therefore stay alive until it has been drawn.
  EXPECT_EQ(cache->WantedColorStream().mPointer, reinterpret_cast<const uint8_t*>(v) + 12);
  // Any nonzero name will do. Nothing is synchronised in this test, so GL never sees it.
  cache->WantVertexBuffer(7);
  // A count of 0 clears all four streams, the stride and the wanted buffer, even though the
  // pointer is valid.
  cache->SetVerts(TVertexSet(v, 0));
  EXPECT_FALSE(cache->WantedVertexStream().mSet);
  EXPECT_FALSE(cache->WantedTexCoordStream().mSet);
  EXPECT_FALSE(cache->WantedColorStream().mSet);
  EXPECT_FALSE(cache->WantedNormalStream().mSet);
  EXPECT_EQ(cache->GetStride(), 0);
  EXPECT_EQ(cache->WantedVertexBuffer(), 0u);
}

TEST(StateCacheColours, ColourStreamBecomesRgbaBytes) {
  TTransformedLitVert v[3] = {};
  v[0].mColor = TColor32(0x11, 0x22, 0x33, 0x44);
  v[1].mColor = TColor32(0xFF, 0x00, 0x80, 0x01);
  v[2].mColor = TColor32(0x00, 0x00, 0x00, 0xFF);
  // Starts longer than needed and filled with a marker, so the comparison also proves that the
  // vector is cut to 3 * 4 = 12 bytes and that no old byte survives.
  std::vector<uint8_t> bytes(100, 0xAA);
  // The stride is that of a whole vertex, as the colours are read from inside the vertices but
  // written out tightly packed.
  TGlStateCache::MakeColorArray(&v[0].mColor, sizeof(TTransformedLitVert), 3, bytes);
  const std::vector<uint8_t> expected = {0x11, 0x22, 0x33, 0x44, 0xFF, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(bytes, expected);
}

TEST_F(StateCacheTest, TextureBecomingTheTargetIsUnboundBeforeTheFrameBufferSwitches) {
  TGlRecorder rec(TGlRecorder::kForward);
  TGlStateCache* cache = TGlStateCache::Get();
  auto texture = Texture(0x00FF00FF, 64);
  cache->WantTexture(texture->Data());
  cache->SynchronizeCvAndGlStates();

  rec.Reset();
  rec.SetCallLog(true);
  // The wish to unbind and the new target go out in the same synchronisation, so their order is
  // the cache's choice. GL leaves sampling from the texture being drawn into undefined, hence the
  // unbind has to come first.
  cache->WantTexture(nullptr);
  cache->PushRenderTarget(texture->Data());
  cache->SynchronizeCvAndGlStates();
  const std::vector<EGlFunc> log = rec.CallLog();
  const auto unbind = std::find(log.begin(), log.end(), EGlFunc::BindTexture);
  const auto target = std::find(log.begin(), log.end(), EGlFunc::BindFramebufferOES);
  ASSERT_NE(unbind, log.end());
  ASSERT_NE(target, log.end());
  EXPECT_LT(unbind - log.begin(), target - log.begin());
  EXPECT_TRUE(cache->GetFrameBuffer()->IsBound());
  EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING_OES), static_cast<GLint>(cache->GetFrameBuffer()->GetName()));

  // With the only pushed target gone, the next synchronisation returns to frame buffer 0.
  cache->PopRenderTarget();
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING_OES), 0);
}

TEST_F(StateCacheTest, DestroyedTextureIsForgottenSoTheNextOneIsBound) {
  TGlRecorder rec(TGlRecorder::kForward);
  TGlStateCache* cache = TGlStateCache::Get();
  {
    // The inner block ends the texture's life while the cache still has it as both wanted and
    // applied.
    auto first = TTestTexture::Make(8, 8, 0xFFFFFFFF);
    cache->WantTexture(first->Data());
    cache->SynchronizeCvAndGlStates();
  }
  // A later texture data may well live at the address of the one destroyed;
  // the cache must not take it for the one bound.
  EXPECT_EQ(cache->GetAppliedTexture(), nullptr);
  EXPECT_EQ(cache->WantedTexture(), nullptr);
  rec.Reset();
  auto second = TTestTexture::Make(8, 8, 0xFFFFFFFF);  // binds it through the cache to upload
  // Had the cache kept the old pointer and the new data landed at the same address, this bind
  // would be skipped and the upload would miss the new texture.
  EXPECT_EQ(rec.Calls(EGlFunc::BindTexture), 1u);
  EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(second->Data()->GetGlTexture()));
}

TEST_F(StateCacheTest, RecorderFlagsCallsThatChangeNothing) {
  TGlRecorder rec(TGlRecorder::kForward);
  const TGlApi& gl = jxGl();
  gl.Disable(GL_BLEND);
  gl.Enable(GL_BLEND);
  gl.Enable(GL_BLEND);
  gl.BlendFunc(GL_ONE, GL_ZERO);
  gl.BlendFunc(GL_ONE, GL_ZERO);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  // Two enables, one disable and two blend functions. The texture bind is counted apart, in
  // mBinds.
  EXPECT_EQ(rec.Counts().mStateCalls, 5u);
  EXPECT_EQ(rec.Counts().mBinds, 1u);
  // The context starts with blending off and factors (one, zero): the first
  // disable, the second enable, both blend functions and the bind of the
  // bound texture 0 change nothing.
  EXPECT_EQ(rec.Counts().mRedundant, 5u) << ::testing::PrintToString(rec.RedundantLog());
  // Leaves blending off again, as these calls went straight to GL and past the cache.
  gl.Disable(GL_BLEND);
}

TEST(StateCacheNoContext, RecorderWithoutContextServesAFreshCache) {
  TGlRecorder rec(TGlRecorder::kNoContext, 200, 100);
  TGlStateCache* cache = TGlStateCache::Get();
  // The size given to the recorder comes back as the viewport of its made-up context, where the
  // cache reads it.
  EXPECT_EQ(cache->GetAppliedViewport().right, 200);
  EXPECT_EQ(cache->GetAppliedViewport().bottom, 100);
  // Dithering is the one capability here that GL starts with switched on.
  EXPECT_TRUE(cache->AppliedEnabled(TGlStateCache::kDither));
  EXPECT_FALSE(cache->AppliedEnabled(TGlStateCache::kBlend));
  rec.Reset();
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Counts().mCalls, 0u);
  cache->PushOrtho(0, 200, 100, 0, -1, 1);
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(rec.Calls(EGlFunc::LoadMatrixf), 1u);
  GLfloat m[16];
  jxGl().GetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_FLOAT_EQ(m[0], 2.0f / 200.0f);
  // Bottom is 100 and top is 0, so the y scale is 2 / (0 - 100) = -0.02: y grows downwards on the
  // screen.
  EXPECT_FLOAT_EQ(m[5], -2.0f / 100.0f);
  // This cache mirrors the recorder's made-up context. It is dropped while the recorder is still
  // in place, so that a later test does not take its values for those of a real one.
  TGlStateCache::DestroyCurrent();
}

// Returning to the screen: the GL view's frame buffer on the main thread,
// frame buffer 0 on any other.
TEST(FrameBufferThreaded, ScreenIsTheViewOnTheMainThreadAndZeroElsewhere) {
  TGlRecorder rec(TGlRecorder::kNoContext);
  TTestPlatformServices services;
  // A number unlike 0, so the two ways back to the screen can be told apart.
  services.viewFramebuffer = [] { return 77u; };
  // The engine's main thread is thread 0; other tests of this process may
  // have numbered this one otherwise.
  const int savedId = jxThreadId();
  jxGetThreadIdTLS()->SetValue(0);
  // A plain pointer, used by both threads and deleted at the end, after both frame buffers are
  // gone.
  auto* cacheless = new TTestTextureData(4, 4, 0, "target", false);
  // Neither path yields -1, so a query that writes nothing would fail the checks.
  GLint bound = -1;
  {
    TFrameBuffer mainFb;
    // A no-context texture name has no image either; give it one attachment
    // the recorder counts as complete.
    mainFb.SetRenderTarget(cacheless);
    // A null target means back to the screen.
    mainFb.SetRenderTarget(nullptr);
    jxGl().GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(bound, 77);
  }
  // The worker first takes thread numbers until its own is not 0, because number 0 would make it
  // count as the main thread and bind 77 as well.
  std::thread worker([&] {
    while (jxThreadId() == 0) jxSetThreadId();
    TFrameBuffer workerFb;
    workerFb.SetRenderTarget(cacheless);
    workerFb.SetRenderTarget(nullptr);
    jxGl().GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
  });
  // The worker writes bound without a lock, so it may be read only after the join.
  worker.join();
  EXPECT_EQ(bound, 0);
  // Gives this thread its former number back for the tests that follow.
  jxGetThreadIdTLS()->SetValue(savedId);
  delete cacheless;
  TGlStateCache::DestroyCurrent();
}

}  // namespace
}  // namespace jxtest
