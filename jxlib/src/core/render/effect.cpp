/*
 * Turns the state held by an effect into back end calls and passes the vertices on to the draw
 * cache. The state goes out before the vertices, because the cache may hold them and draw them
 * later with the state then in force. Derived effects send their own state around the common part.
 * The inking effect replaces the mesh with its outline, drawn under temporary matrices. Changes
 * show as a dirty flag, which a walk along the chain reports and clears.
 */
#include "core/render/effect.h"

#include <atomic>

#include "core/render/drawcache.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/renderer.h"
#include "core/render/silhouette.h"
#include "core/texture/surfacetexture.h"

namespace CV52 {

bool TMaterial::operator==(const TMaterial& o) const {
  auto same = [](const TColor& a, const TColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
  };
  return same(mDiffuse, o.mDiffuse) && same(mAmbient, o.mAmbient) && same(mSpecular, o.mSpecular) &&
         same(mEmissive, o.mEmissive) && mPower == o.mPower;
}

// ---------------------------------------------------------------------------
// TEffect

int TEffect::NewClassId() {
  // Ids start at 1, as fetch_add returns the value before the increment; the atomic counter keeps
  // them distinct when several threads ask at once.
  static std::atomic<int> sNext{1};
  return sNext.fetch_add(1);
}

std::shared_ptr<TEffect> TEffect::Create() { return std::make_shared<TEffect>(); }

// Copies as TEffect whatever the dynamic type, so a subclass must override this or lose its own
// fields. mDirty is copied too, but not the ownership behind shared_from_this.
std::shared_ptr<TEffect> TEffect::Clone() const { return std::make_shared<TEffect>(*this); }

namespace {

// Blend mode, colour write, alpha write, alpha test, cull mode, depth test,
// depth write, in this order.
inline void CommitCommon(const TEffect& e, TRendererImpl* impl) {
  impl->SetEffectState(e.mBlendMode, e.mColorWrite, e.mAlphaWrite, e.mAlphaTest, e.mCullMode, e.mDepthTest,
                       e.mDepthWrite);
}

}  // namespace

bool TEffect::Commit(TRendererImpl* impl, TRendererData*) {
  CommitCommon(*this, impl);
  return true;
}

void TEffect::Draw(TRendererData* data, TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
                   uint32_t count) {
  if (!data || !data->mDrawCache) return;
  if (indices)
    data->mDrawCache->DrawIndexedVertices(type, set, indices, count);
  else
    data->mDrawCache->DrawVertices(type, set);
}

// One call clears at most one flag: with two dirty effects in a chain, the first two calls answer
// true and the third false. The loop reads mDirty directly, so an override further down the chain
// is not called.
bool TEffect::CheckDirty() {
  // Walk the chain without recursion; each dirty effect found is cleared
  // only when reached, exactly as the recursive form does.
  for (TEffect* e = this; e; e = e->mNext.get()) {
    if (e->mDirty) {
      e->mDirty = false;
      return true;
    }
  }
  return false;
}

void TEffect::Set3dDefaults() {
  mCullMode = kCullClockwise;
  mDepthTest = true;
  mDepthWrite = true;
}

const std::shared_ptr<TTexture>& TEffect::GetTexture() {
  static const std::shared_ptr<TTexture> sNone;
  return sNone;
}

// ---------------------------------------------------------------------------
// TBasicEffect, T2dEffect

std::shared_ptr<TEffect> TBasicEffect::Clone() const { return std::make_shared<TBasicEffect>(*this); }

bool TBasicEffect::Commit(TRendererImpl* impl, TRendererData*) {
  impl->SetSampling(mFiltering, mMapModeU, mMapModeV);
  CommitCommon(*this, impl);  // what TEffect::Commit does
  return true;
}

void TBasicEffect::Set3dDefaults() {
  mMapModeU = kMapWrap;
  mMapModeV = kMapWrap;
  TEffect::Set3dDefaults();
}

std::shared_ptr<TEffect> T2dEffect::Clone() const { return std::make_shared<T2dEffect>(*this); }

std::shared_ptr<T2dEffect> T2dEffect::Create() { return std::make_shared<T2dEffect>(); }

// ---------------------------------------------------------------------------
// T3dEffect

T3dEffect::T3dEffect() {
  for (TLight& light : mLights) light.mEnabled = false;
  TBasicEffect::Set3dDefaults();
}

std::shared_ptr<TEffect> T3dEffect::Clone() const { return std::make_shared<T3dEffect>(*this); }

std::shared_ptr<T3dEffect> T3dEffect::Create() { return std::make_shared<T3dEffect>(); }

// Enabled lights are packed without gaps, since unit advances only when a light is sent. With a
// limit of 4 and own lights 0 and 2 enabled, these become units 0 and 1, and the first two enabled
// global lights take units 2 and 3.
void T3dEffect::CommitLights(TRendererImpl* impl, const TLight* own, int ownCount, int limit) {
  uint32_t unit = 0;
  for (int i = 0; i < ownCount && static_cast<int>(unit) < limit; ++i)
    if (own[i].mEnabled) impl->SetLight(unit++, &own[i]);
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer) return;
  for (const TLight& global : renderer->GetData()->mRenderState.mLights) {
    if (static_cast<int>(unit) >= limit) break;
    if (global.mEnabled) impl->SetLight(unit++, &global);
  }
}

bool T3dEffect::Commit(TRendererImpl* impl, TRendererData* data) {
  TBasicEffect::Commit(impl, data);
  impl->SetMaterial(mMaterial);
  impl->SetShadeMode(mShadeMode);
  // The effect's own colour wins over the renderer's; with neither, no ambient colour is sent.
  if (mUseOwnAmbient) {
    impl->SetAmbientColor(mAmbientColor);
  } else if (TRenderer* renderer = TRenderer::Peek()) {
    impl->SetAmbientColor(renderer->GetAmbientColor());
  }
  CommitLights(impl, mLights, kLightCount, 4);
  return true;
}

// ---------------------------------------------------------------------------
// TInkingEffect

std::shared_ptr<TEffect> TInkingEffect::Clone() const { return std::make_shared<TInkingEffect>(*this); }

std::shared_ptr<TInkingEffect> TInkingEffect::Create() { return std::make_shared<TInkingEffect>(); }

bool TInkingEffect::Commit(TRendererImpl* impl, TRendererData* data) {
  TMaterial ink;
  ink.mDiffuse = ink.mAmbient = ink.mSpecular = ink.mEmissive = mInkColor;
  ink.mPower = 0.0f;
  // mDirty is set only on a real difference: setting it at every commit would make CheckDirty
  // report a change each time and cost batching. While mUseOwnAmbient is still false, the first
  // commit sets it even if the colours match.
  if (ink != mMaterial) {
    mMaterial = ink;
    mDirty = true;
  }
  const TColor& a = mAmbientColor;
  if (a.red != mInkColor.red || a.green != mInkColor.green || a.blue != mInkColor.blue ||
      a.alpha != mInkColor.alpha) {
    mAmbientColor = mInkColor;
    mDirty = true;
  }
  if (!mUseOwnAmbient) {
    mUseOwnAmbient = true;
    mDirty = true;
  }
  T3dEffect::Commit(impl, data);
  // These two must follow the base commit, which has just sent mShadeMode and mCullMode and would
  // otherwise override them. The fields keep their values.
  impl->SetShadeMode(kShadeFlat);
  impl->SetCullMode(kCullOff);
  return true;
}

void TInkingEffect::Draw(TRendererData* data, TRenderer::EDrawType, const TVertexSet& set, const uint16_t* indices,
                         uint32_t count) {
  TRenderer* renderer = TRenderer::Peek();
  // The outline is found from positions and normals: only TVert meshes
  // carry both.
  if (!renderer || !data || !data->mDrawCache || set.GetType() != TVertexSet::kVert) return;
  uint32_t edgeCount = 0;
  TSilhouette silhouette(mInkWidth, mInkColor);
  TTransformedLitVert* edges =
      silhouette.Build(static_cast<TVert*>(set.GetData()), set.GetCount(), indices, count, &edgeCount);
  if (!edges || edgeCount == 0) return;

  const TMat4 world = renderer->GetWorldMatrix();
  const TMat4 view = renderer->GetViewMatrix();
  const TMat4 projection = renderer->GetProjectionMatrix();
  const TRect vp = renderer->GetViewport();
  // The outline vertices are already transformed, so identity world and view matrices leave them
  // as they are, and the projection spans the viewport's size with the origin at the top left. A
  // viewport 480 wide and 320 high gives left 0, right 480, bottom 320, top 0.
  TMat4 ortho;
  ortho.Orthogonal(0.0f, static_cast<float>(vp.right - vp.left), static_cast<float>(vp.bottom - vp.top), 0.0f, 0.0f,
                   1.0f);
  renderer->SetWorldMatrix(TMat4::IDENTITY);
  renderer->SetViewMatrix(TMat4::IDENTITY);
  renderer->SetProjectionMatrix(ortho);
  data->mDrawCache->DrawVertices(TRenderer::kTriangles, TVertexSet(edges, edgeCount));
  renderer->SetWorldMatrix(world);
  renderer->SetViewMatrix(view);
  renderer->SetProjectionMatrix(projection);
}

// ---------------------------------------------------------------------------
// TToonShadingEffect

TToonShadingEffect::TToonShadingEffect() {
  for (TLight& light : mLights) light.mEnabled = false;
  TEffect::Set3dDefaults();
}

std::shared_ptr<TEffect> TToonShadingEffect::Clone() const { return std::make_shared<TToonShadingEffect>(*this); }

std::shared_ptr<TToonShadingEffect> TToonShadingEffect::Create() { return std::make_shared<TToonShadingEffect>(); }

bool TToonShadingEffect::Commit(TRendererImpl* impl, TRendererData* data) {
  impl->SetToonEffectTexture(mLuminanceTexture);
  if (data) impl->SetTexture(data->SetTexture(mTexture));
  // Three enabled own lights fill the limit; with one enabled, up to two global lights follow in
  // units 1 and 2.
  T3dEffect::CommitLights(impl, mLights, kLightCount, 3);
  if (mUseOwnAmbient) impl->SetAmbientColor(mAmbientColor);
  impl->SetMaterial(mMaterial);
  impl->SetShadeMode(3);
  return TEffect::Commit(impl, data);
}

}  // namespace CV52
