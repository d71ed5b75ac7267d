// Render effects: what each commits, in which order, and when it is dirty.
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>

#include "base/debug.h"
#include "core/render/recorder/glrecorder.h"
#include "support/gl_test_support.h"

namespace jxtest {
namespace {

using EffectTest = GlTest;

// Filters a recorder log down to the calls that are not state queries. Order and repeats are kept,
// since the caller compares the result element by element with a fixed list.
std::vector<EGlFunc> Immediate(const std::vector<EGlFunc>& log) {
  // The calls an effect's commit makes at once (everything else waits for the
  // state cache's next synchronisation).
  std::vector<EGlFunc> out;
  for (EGlFunc f : log)
    if (f != EGlFunc::GetBooleanv && f != EGlFunc::GetIntegerv) out.push_back(f);
  return out;
}

TEST_F(EffectTest, CommitGoesThroughTheStateInItsOrder) {
  TRenderer* r = Renderer();
  TGlRecorder rec(TGlRecorder::kForward);
  rec.SetCallLog(true);

  auto fx = T3dEffect::Create();  // cull 3, depth test and write on
  fx->mLights[0].mEnabled = true;
  // Depth writing has to start off. With it already on, the commit would have nothing to change
  // and the DepthMask call expected below would be missing.
  r->GetImpl()->SetZBufferWrite(false);  // as 2D drawing leaves it
  // Drops what the setup recorded, so the log holds the calls of the one commit that follows.
  rec.Reset();
  fx->Commit(r->GetImpl(), r->GetData());
  // A single Enable is listed although culling and the depth test are wanted as well: those two
  // belong to the deferred part and are checked after the synchronisation.
  const std::vector<EGlFunc> expected = {
      EGlFunc::FrontFace,    EGlFunc::DepthMask,    EGlFunc::Materialfv, EGlFunc::Materialfv,
      EGlFunc::Materialfv,   EGlFunc::Materialfv,   EGlFunc::Materialf,  EGlFunc::ShadeModel,
      EGlFunc::LightModelfv, EGlFunc::Enable,       EGlFunc::Lightfv,    EGlFunc::Lightfv,
      EGlFunc::Lightfv,      EGlFunc::Lightfv,
  };
  EXPECT_EQ(Immediate(rec.CallLog()), expected);

  // The deferred part: what the next synchronisation establishes.
  TGlStateCache* cache = TGlStateCache::Get();
  cache->SynchronizeCvAndGlStates();
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean depthWrite = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  EXPECT_TRUE(depthWrite);
  GLint face = 0;
  glGetIntegerv(GL_FRONT_FACE, &face);
  // Cull mode 3 shows up as a clockwise front face.
  EXPECT_EQ(face, GL_CW);

  // Committing the same again sends only what cannot be cached.
  rec.Reset();
  fx->Commit(r->GetImpl(), r->GetData());
  EXPECT_EQ(rec.Calls(EGlFunc::FrontFace), 0u);
  EXPECT_EQ(rec.Calls(EGlFunc::DepthMask), 0u);
}

TEST_F(EffectTest, AlphaTestAndWriteMasksReachGlAtTheNextSync) {
  TDbgCapture log;
  TRenderer* r = Renderer();
  auto fx = T2dEffect::Create();
  fx->mAlphaTest = 128;
  fx->mAlphaWrite = false;
  fx->Commit(r->GetImpl(), r->GetData());
  // The second commit gives a warning issued per commit the chance to appear twice, which the
  // count at the end would catch.
  fx->Commit(r->GetImpl(), r->GetData());
  TGlStateCache::Get()->SynchronizeCvAndGlStates();
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  GLint func = 0;
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
  EXPECT_EQ(func, GL_GEQUAL);
  GLfloat ref = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  // The effect holds the threshold as a byte and GL as a fraction, so 128 becomes 128 / 255, about
  // 0.502.
  EXPECT_NEAR(ref, 128.0f / 255.0f, 1e-6f);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
  EXPECT_FALSE(mask[3]);
  // The warning belongs to the first request of the process; later ones
  // stay quiet.
  EXPECT_LE(log.Count("WARNING: Alpha testing requested."), 1u);
}

TEST_F(EffectTest, ThreeDimensionalLightsFillUnitsInOrderOwnFirst) {
  TRenderer* r = Renderer();
  auto diffuse = [](float v) { return TColor(v, 0, 0, 1); };
  auto fx = T3dEffect::Create();
  fx->mLights[0].mEnabled = true;
  fx->mLights[0].mDiffuse = diffuse(0.1f);
  fx->mLights[1].mDiffuse = diffuse(0.9f);  // disabled
  fx->mLights[2].mEnabled = true;
  fx->mLights[2].mDiffuse = diffuse(0.2f);
  // A reference into the renderer's data, so the lights pushed here are the ones Commit reads.
  std::vector<TLight>& globals = r->GetData()->mRenderState.mLights;
  for (float v : {0.3f, 0.4f, 0.5f}) {
    // A new TLight is enabled by default, so the global lights need no mEnabled, unlike the
    // effect's own, which start disabled.
    TLight g;
    g.mDiffuse = diffuse(v);
    globals.push_back(g);
  }
  fx->Commit(r->GetImpl(), r->GetData());
  // Red values by unit: own light 0 gives 0.1, own light 1 is disabled and takes no unit, own
  // light 2 gives 0.2, then the globals 0.3 and 0.4 fill units 2 and 3. The global 0.5 finds no
  // unit left.
  const float expected[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
    GLfloat d[4];
    glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, d);
    EXPECT_NEAR(d[0], expected[i], 1e-6f) << "light " << i;
  }

  // Toon shading uses three units at most: unit 3 is never touched.
  glDisable(GL_LIGHT3);
  auto toon = TToonShadingEffect::Create();
  for (TLight& l : toon->mLights) l.mEnabled = true;
  toon->Commit(r->GetImpl(), r->GetData());
  EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
  GLint shade = 0;
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  EXPECT_EQ(shade, GL_SMOOTH);
  // The list belongs to the renderer's data, not to this test. Left filled, these lights would
  // join later commits made with the same renderer.
  globals.clear();
}

TEST_F(EffectTest, PointAndSpotLightsSetPositionAndAttenuation) {
  TDbgCapture log;
  TRenderer* r = Renderer();
  TLight spot;
  spot.mType = TLight::kSpot;
  spot.mPosition = TVec3(1, 2, 3);
  spot.mDirection = TVec3(0, -1, 0);
  spot.mAttenuation1 = 0.5f;
  r->GetImpl()->SetLight(1, &spot);
  GLfloat v[4];
  glGetLightfv(GL_LIGHT1, GL_POSITION, v);
  // GL keeps the kind of light in the fourth component: 1 for a light at a place, 0 for a
  // directional one.
  EXPECT_FLOAT_EQ(v[3], 1.0f);  // a position, not a direction
  glGetLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, v);
  EXPECT_FLOAT_EQ(v[1], -1.0f);
  glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, v);
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, v);
  // 180 is GL's initial cutoff and means no cone, so SetLight passes on the spot's direction but
  // leaves the light unrestricted in angle.
  EXPECT_FLOAT_EQ(v[0], 180.0f);  // never set

  TLight odd;
  odd.mType = 7;
  r->GetImpl()->SetLight(2, &odd);
  EXPECT_TRUE(log.Contains("ERROR: Illegal light type (7) given to SetLight."));
  r->GetImpl()->SetLight(4, &spot);  // ignored
  // A null light switches the unit off.
  r->GetImpl()->SetLight(1, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

TEST(EffectDirty, ChainsAndTheFieldsThatMarkThemDirty) {
  auto a = T2dEffect::Create();
  auto b = T2dEffect::Create();
  a->mNext = b;
  b->mDirty = true;
  // The check follows mNext, so a dirty b makes a report true. It also clears the flags it finds,
  // which is why the same check returns false two lines on.
  EXPECT_TRUE(a->CheckDirty());
  EXPECT_FALSE(b->mDirty);
  EXPECT_FALSE(a->CheckDirty());

  auto t = std::make_shared<TTestAnimated>();
  a->SetTexture(t);
  // Setting a texture does not touch the dirty flag.
  EXPECT_FALSE(a->mDirty);
  EXPECT_EQ(a->GetTexture(), t);

  auto copy = std::static_pointer_cast<T2dEffect>(a->Clone());
  EXPECT_NE(copy, a);
  // The clone is shallow: it is a new effect, but it shares the next effect in the chain and the
  // texture with the original.
  EXPECT_EQ(copy->mNext, b);
  EXPECT_EQ(copy->GetTexture(), t);
  EXPECT_STREQ(copy->GetTypeName(), "T2dEffect");
  EXPECT_TRUE(copy->IsKindOf(TBasicEffect::ClassId()));
  EXPECT_TRUE(copy->_IsKindOf(TEffect::ClassId()));
  EXPECT_FALSE(copy->IsKindOf(T3dEffect::ClassId()));
  EXPECT_TRUE(TInkingEffect::Create()->IsKindOf(T3dEffect::ClassId()));
  // The toon effect is not a TBasicEffect, so code must not cast it to one to reach map modes or
  // filtering.
  EXPECT_FALSE(TToonShadingEffect::Create()->IsKindOf(TBasicEffect::ClassId()));
  EXPECT_FALSE(TEffect::Create()->GetTexture());

  const TLight light;
  EXPECT_EQ(light.mType, TLight::kDirectional);
  EXPECT_EQ(light.mDirection.z, 1.0f);
  EXPECT_EQ(light.mDiffuse.red, 1.0f);
  EXPECT_EQ(light.mDiffuse.alpha, 0.0f);
  EXPECT_TRUE(light.mEnabled);

  auto fx3 = T3dEffect::Create();
  EXPECT_EQ(fx3->mCullMode, TEffect::kCullClockwise);
  EXPECT_EQ(fx3->mMapModeU, TBasicEffect::kMapWrap);
  EXPECT_TRUE(fx3->mDepthTest && fx3->mDepthWrite);
  EXPECT_FALSE(fx3->mLights[0].mEnabled);
}

TEST_F(EffectTest, InkingCommitIsDirtyOnlyWhenTheInkChanges) {
  TRenderer* r = Renderer();
  auto ink = TInkingEffect::Create();
  ink->Commit(r->GetImpl(), r->GetData());
  // CheckDirty clears the flag as it reads it, so each check here reports on the commit just
  // before it: the first ink, the same ink again, then a new colour.
  EXPECT_TRUE(ink->CheckDirty());
  ink->Commit(r->GetImpl(), r->GetData());
  EXPECT_FALSE(ink->CheckDirty());
  ink->mInkColor = TColor(1, 0, 0, 1);
  ink->Commit(r->GetImpl(), r->GetData());
  EXPECT_TRUE(ink->CheckDirty());
  // GL may still have culling on, because the cache applies it later. The test fails only if the
  // cache wants it on too.
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE) && TGlStateCache::Get()->Wanted(TGlStateCache::kCullFace));
  GLint shade = 0;
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  EXPECT_EQ(shade, GL_FLAT);
}

TEST_F(EffectTest, BeginningA2dPassRestoresThe2dStateAndMarksOnlyChanges) {
  TRenderer* r = Renderer();
  std::shared_ptr<T2dEffect> fx = r->GetDefault2dEffect();
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  r->End2d();
  // The first pass has put the effect into its 2D state. This call is made to clear the flag, so
  // that the next Begin2d alone decides it.
  fx->CheckDirty();
  ASSERT_TRUE(r->Begin2d());
  EXPECT_FALSE(fx->mDirty);  // nothing to change
  r->End2d();

  fx->mBlendMode = TEffect::kBlendAdd;
  fx->mMapModeU = TBasicEffect::kMapWrap;
  fx->mAlphaTest = 10;
  ASSERT_TRUE(r->Begin2d());
  EXPECT_TRUE(fx->mDirty);
  EXPECT_EQ(fx->mBlendMode, TEffect::kBlendAlpha);
  EXPECT_EQ(fx->mMapModeU, TBasicEffect::kMapClamp);
  EXPECT_EQ(fx->mAlphaTest, 10);  // left as it was
  r->End2d();
  r->EndDraw(false);
  // The default effect is shared through the renderer and Begin2d does not reset the alpha test,
  // so it is put back by hand.
  fx->mAlphaTest = 0;
}

TEST_F(EffectTest, MirrorAddressingBecomesMirroredRepeat) {
  TRenderer* r = Renderer();
  auto texture = Texture(0xFF0000FF);
  auto fx = T2dEffect::Create();
  fx->SetTexture(texture);
  fx->mMapModeU = TBasicEffect::kMapMirror;
  fx->mMapModeV = TBasicEffect::kMapWrap;
  fx->mFiltering = TBasicEffect::kFilterNearest;
  r->GetImpl()->SetTexture(texture);
  fx->Commit(r->GetImpl(), r->GetData());
  TGlStateCache* cache = TGlStateCache::Get();
  // Sampling settings are applied to the wanted texture, so without this the synchronisation would
  // have no reason to send them.
  cache->WantTexture(texture->Data());
  // Drains errors left by earlier calls, so that the check after the synchronisation speaks for
  // that step alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  cache->SynchronizeCvAndGlStates();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint s = 0, t = 0, min = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(s, GL_MIRRORED_REPEAT_OES);
  EXPECT_EQ(t, GL_REPEAT);
  EXPECT_EQ(min, GL_NEAREST);
  cache->WantTexture(nullptr);
  GLint v = 0;
  // For a mode it has no GL value for, the conversion returns false.
  EXPECT_FALSE(GL::TextureWrapParameter(3, &v));
}

}  // namespace
}  // namespace jxtest
