/*
 * Drives drawing from the opening of a frame to its end, over a record of state (TRendererData)
 * that the front end shares with texture code. BeginDraw or BeginRenderTarget takes the lock,
 * Begin2d puts the default effect and the matrices in place, and draws then select a texture,
 * commit state and add vertices to the draw cache. Since vertices wait there, a change of matrix,
 * viewport, clip or target flushes them first, so that they are drawn under the state they were
 * made for. The m2d...Set flags remember which matrices still suit 2D, so that Begin2d sets again
 * just those that changed.
 */
#include "core/render/renderer.h"

#include <algorithm>

#include "base/debug.h"
#include "core/platformservices.h"
#include "core/render/drawcache.h"
#include "core/render/effect.h"
#include "core/render/gles/rendererimpl.h"

namespace CV52 {

TRendererData* TRendererData::mRendererData = nullptr;

// ---------------------------------------------------------------------------
// TRenderState, TRendererData

void TRenderState::ForceInvalid() {
  mLights.clear();
  mAmbientColor = TColor(0.0f, 0.0f, 0.0f, -1.0f);
}

// Reserves sixteen levels for each stack, so that usual nesting doesn't reallocate; deeper nesting
// still grows them. The newest record becomes the one texture code finds.
TRendererData::TRendererData() {
  mClipStack.reserve(16);
  mViewportStack.reserve(16);
  mRendererData = this;
}

TRendererData::~TRendererData() {
  delete mDrawCache;
  mDrawCache = nullptr;
  // A newer record may have taken the static pointer meanwhile; it must not be cleared by the
  // older one going.
  if (mRendererData == this) mRendererData = nullptr;
}

// There is no draw cache while the back end is being built or torn down, and a flush then does
// nothing.
void TRendererData::Flush() {
  if (mDrawCache) mDrawCache->Flush();
}

void TRendererData::StorageChanging(const TGLESTextureData* storage, bool going) {
  TRendererData* d = mRendererData;
  // The lock is asked about before the draw cache pointer is read: a thread that doesn't hold it
  // must not touch a batch another thread may be filling.
  if (!d || !d->mLock.GetData()->HeldByCaller() || !d->mDrawCache) return;
  d->mDrawCache->StorageChanging(storage, going);
}

void TRendererData::StorageHandedOn(const TGLESTextureData* storage) {
  TRendererData* d = mRendererData;
  if (!d || !d->mLock.GetData()->HeldByCaller() || !d->mDrawCache) return;
  d->mDrawCache->StorageHandedOn(storage);
}

// Only TRenderer::SwitchLoadedQuadTexture below calls it, where it is inlined.
[[gnu::always_inline]] inline std::shared_ptr<TTexture>& TRendererData::SelectQuadTexture(
    const std::shared_ptr<TTexture>& texture, TGLESTextureData* storage) {
  // The caller vouches that the texture is loaded and not null, so neither load state nor slowness
  // is asked here. An unchanged texture leaves the run of vertices as it is.
  if (texture == mCurrentTexture) return mCurrentTexture;
  if (mLogTextureSwitches) jxWriteDbgVerbose(str::getFormatted("\tTexture switch: %s", texture->GetName()));
  if (mDrawCache) mDrawCache->SelectStorage(storage, true);
  mCurrentTexture = texture;
  return mCurrentTexture;
}

// Reached when SetTexture's quick test fails. Loading comes first, since slowness is judged on the
// loaded texture; a slow texture then becomes null and is selected as no texture at all.
std::shared_ptr<TTexture>& TRendererData::SelectTexture(const std::shared_ptr<TTexture>& texture, bool keepBatch) {
  TTexture* raw = texture.get();
  if (raw) {
    if (raw->GetLoadState() == TAsset::kNotLoaded) raw->InternalLoadNow();
    if (raw->IsSlow()) raw = nullptr;
  }
  if (raw == mCurrentTexture.get()) return mCurrentTexture;

  if (mLogTextureSwitches && raw) jxWriteDbgVerbose(str::getFormatted("\tTexture switch: %s", raw->GetName()));

  // The texture drawn may be another than the one asked for, and it is the drawn one that is kept
  // as current. The draw cache hears of the new storage before the old handle is let go, because
  // that handle may be the last to a texture the batch still needs.
  std::shared_ptr<TTexture> t = raw ? raw->GetDrawnTexture(texture) : nullptr;
  if (mDrawCache) mDrawCache->SelectStorage(t ? t->GetStorage(false) : nullptr, keepBatch);
  mCurrentTexture = std::move(t);
  return mCurrentTexture;
}

// ---------------------------------------------------------------------------
// TRenderer

inline void TRenderer::Select2dState() {
  TRendererData& d = *mData;
  T2dEffect* effect = d.mDefault2dEffect.get();
  // Only the texture changes for the vertices that follow: those waiting
  // stay in the batch. The 2D effect's commit only wants state: when nothing
  // changed since it last did (see Commit2d), doing it again for every
  // sprite is waste.
  mImpl->SetTexture(d.SetTexture(effect->mTexture, true));
  // Must follow SetTexture: CurrentTextureData is read from the back end, and the commit has to
  // see the new texture's data, not the previous one's.
  mImpl->Commit2d(*effect, mImpl->CurrentTextureData());
}

// Pop and push together replace the top clip, but PopClippingRectangle keeps a last entry. A stack
// of [A] thus becomes [A, new], and the next display change turns it into [A, newer], so it
// doesn't grow with each change. The clip takes the device size, the back end's options the render
// size.
void TRenderer::OnDisplayChange(uint32_t width, uint32_t height, uint32_t deviceWidth, uint32_t deviceHeight) {
  TRenderer* r = GetInstance();
  r->PopClippingRectangle();
  TURect clip(0, 0, static_cast<int32_t>(deviceWidth), static_cast<int32_t>(deviceHeight));
  clip.Check();
  r->PushClippingRectangle(clip);
  r->SetOption(str("initcache"), str("1"));
  r->SetOption(str("width"), str::getFormatted("%d", static_cast<int32_t>(width)));
  r->SetOption(str("height"), str::getFormatted("%d", static_cast<int32_t>(height)));
}

// The constructor lends its own pointer to the slot, so a call made while the back end is being
// built gets that same object from Get instead of starting a second renderer.
TRenderer* TRenderer::GetInstance() {
  TServiceSlot<TRenderer>& slot = TEngineServices::Get().mRenderer;
  if (TRenderer* r = slot.Get()) return r;
  return slot.Own(std::unique_ptr<TRenderer>(new TRenderer()));
}

void TRenderer::ShutDown() {
  // Unreachable before it goes, as a renderer half torn down must be.
  TEngineServices::Get().mRenderer.Release().reset();
}

TRenderer::TRenderer() : mData(new TRendererData()), mImpl(nullptr) {
  // The renderer is reachable while it builds itself: the back end pushes
  // viewports through it.
  TEngineServices::Get().mRenderer.Lend(this);
  // The back end comes first because the draw cache is given its pointer. Until the cache exists,
  // flushes made by the back end's own setup do nothing.
  mImpl = new TRendererImpl();
  mData->mDrawCache = new TDrawCache(mData, mImpl);
  mData->mDefault2dEffect = T2dEffect::Create();
}

TRenderer::~TRenderer() {
  TTextureTracker::GetInstance()->Release();
  // Vertices still waiting are dropped before the back end goes: a texture
  // that goes with it must find no batch to draw.
  delete mData->mDrawCache;
  // Set to null at once, for two reasons: the record's destructor deletes this pointer too, and
  // flushes caused by the back end's teardown must find no cache.
  mData->mDrawCache = nullptr;
  // A frame or render target left open would keep the lock held forever.
  if ((mData->mInDraw || mData->mInRenderTarget) && mData->mLock.GetData()->HeldByCaller()) {
    mData->mInDraw = mData->mInRenderTarget = false;
    mData->mLock.Unlock();
  }
  // The back end goes before the record, so that whatever it releases can still reach the record's
  // lock and flags.
  delete mImpl;
  mImpl = nullptr;
  delete mData;
  TEngineServices::Get().mRenderer.Forget(this);
}

bool TRenderer::BeginDraw() {
  // BeginRenderTarget raises mInDraw as well, so this one test covers both kinds of block.
  if (mData->mInDraw) {
    // A second hold of the lock would never be released by the one EndDraw.
    jxWriteDbg("BeginDraw called inside a BeginDraw or BeginRenderTarget block");
    return false;
  }
  TTextureTracker::GetInstance()->StartFrame();
  mData->mLock.Lock(-1);
  mData->mInDraw = mImpl->BeginDraw();
  // When the back end refuses the frame, the lock is given back here, as the caller gets false and
  // has no EndDraw to make.
  if (!mData->mInDraw) {
    mData->mLock.Unlock();
    return false;
  }
  // The counter advances only while texture switches are logged, so the number counts logged
  // frames, not all frames.
  if (mData->mLogTextureSwitches) jxWriteDbgVerbose(str::getFormatted("NEW FRAME: %d", mFrameCounter++));
  return true;
}

void TRenderer::EndDraw(bool present) {
  // mInDraw is also true inside a render target, which must be closed by EndRenderTarget; hence
  // the second test.
  if (!mData->mInDraw || mData->mInRenderTarget) {
    // Releasing a lock this frame never took would unbalance it for whoever
    // holds it.
    jxWriteDbg("EndDraw called without a matching BeginDraw");
    return;
  }
  TTextureTracker::GetInstance()->GetFrameThrash();
  // The last batch has to reach GL before the back end closes the frame. PostEndDraw runs after
  // the unlock, so it must not count on this frame's hold of the lock.
  mData->Flush();
  mImpl->EndDraw(present);
  mData->mInDraw = false;
  mData->mLock.Unlock();
  mImpl->PostEndDraw(present);
}

bool TRenderer::InDraw() const { return mData->mInDraw || mData->mInRenderTarget; }

bool TRenderer::Begin2d() {
  TRendererData& d = *mData;
  if (d.mIn2d) {
    jxWriteDbg("Begin2d called when already in Begin2d state");
    return false;
  }
  if (!d.mInDraw && !d.mInRenderTarget) {
    jxWriteDbg("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  // Has to come before mIn2d is set, because SetEffect ignores calls made in 2D.
  SetEffect(d.mDefault2dEffect);

  T2dEffect& fx = *d.mDefault2dEffect;
  // Writes a field and marks the effect dirty only when the value differs. Marking it every time
  // would make the next draw check the effect again, and might cost a flush, though nothing had
  // changed.
  auto force = [&fx](auto& field, auto value) {
    if (field != value) {
      field = value;
      fx.mDirty = true;
    }
  };
  force(fx.mColorWrite, true);
  force(fx.mAlphaWrite, true);
  force(fx.mMapModeU, static_cast<int32_t>(TBasicEffect::kMapClamp));
  force(fx.mMapModeV, static_cast<int32_t>(TBasicEffect::kMapClamp));
  force(fx.mBlendMode, static_cast<int32_t>(TEffect::kBlendAlpha));
  force(fx.mFiltering, static_cast<int32_t>(TBasicEffect::kFilterLinear));
  force(fx.mDepthTest, false);
  force(fx.mDepthWrite, false);
  force(fx.mCullMode, static_cast<int32_t>(TEffect::kCullOff));

  // The flag is false after SetViewMatrix. The flush before the identity goes in draws waiting
  // vertices with the matrix they were meant for; world and projection below follow the same
  // pattern.
  if (!d.m2dViewSet) {
    d.Flush();
    mImpl->SetViewMatrix(TMat4::IDENTITY);
    d.m2dViewSet = true;
  }
  if (!d.m2dWorldSet) {
    d.Flush();
    mImpl->SetWorldMatrix(TMat4::IDENTITY);
    d.m2dWorldSet = true;
  }
  // End2d leaves this flag set, so a later pass doesn't start the back end's 2D mode again while
  // it holds. A refusal leaves it false, and the next Begin2d tries once more.
  if (!d.mBackEndIn2d) d.mBackEndIn2d = mImpl->Begin2d();
  d.mIn2d = d.mBackEndIn2d;
  // Viewport changes, render targets and fills clear this flag, so the orthogonal projection is
  // built anew for the first pass after them.
  if (!d.m2dProjectionSet) {
    d.Flush();
    mImpl->SetOrthogonalProjection(0.0f, 1.0f);
    d.m2dProjectionSet = true;
  }
  return d.mIn2d;
}

void TRenderer::End2d() {
  TRendererData& d = *mData;
  if (!d.mIn2d) {
    jxWriteDbg("End2d called when not in Begin2d state");
    return;
  }
  if (!d.mInDraw && !d.mInRenderTarget)
    jxWriteDbg("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
  mImpl->End2d();
  // False here means that SetViewMatrix was called during the pass. Identity is put back, but the
  // flag stays false, so the next Begin2d sets the matrix once more; the world matrix is treated
  // alike.
  if (!d.m2dViewSet) {
    d.Flush();
    mImpl->SetViewMatrix(TMat4::IDENTITY);
  }
  if (!d.m2dWorldSet) {
    d.Flush();
    mImpl->SetWorldMatrix(TMat4::IDENTITY);
  }
  d.mIn2d = false;
}

// Vertices already waiting belong to the old effect and are flushed before the switch. The new
// effect is only remembered here; its state is committed by the next draw.
void TRenderer::SetEffect(const std::shared_ptr<TEffect>& effect) {
  if (mData->mIn2d) return;
  if (effect != mData->mCurrentEffect) {
    mData->Flush();
    mData->mCurrentEffect = effect;
  }
}

// Flushes first, because waiting vertices would otherwise be drawn with the new matrix. Clearing
// the flag tells the next Begin2d that identity is gone. The world and projection setters work the
// same way.
void TRenderer::SetViewMatrix(const TMat4& m) {
  mData->Flush();
  mData->m2dViewSet = false;
  mImpl->SetViewMatrix(m);
}

void TRenderer::SetWorldMatrix(const TMat4& m) {
  mData->Flush();
  mData->m2dWorldSet = false;
  mImpl->SetWorldMatrix(m);
}

void TRenderer::SetProjectionMatrix(const TMat4& m) {
  mData->Flush();
  mData->m2dProjectionSet = false;
  mImpl->SetProjectionMatrix(m);
}

void TRenderer::GetViewMatrix(TMat4* m) const { mImpl->GetViewMatrix(m); }
void TRenderer::GetWorldMatrix(TMat4* m) const { mImpl->GetWorldMatrix(m); }
void TRenderer::GetProjectionMatrix(TMat4* m) const { mImpl->GetProjectionMatrix(m); }

TMat4 TRenderer::GetViewMatrix() const {
  TMat4 m;
  mImpl->GetViewMatrix(&m);
  return m;
}

TMat4 TRenderer::GetWorldMatrix() const {
  TMat4 m;
  mImpl->GetWorldMatrix(&m);
  return m;
}

TMat4 TRenderer::GetProjectionMatrix() const {
  TMat4 m;
  mImpl->GetProjectionMatrix(&m);
  return m;
}

TRect TRenderer::GetViewport() const { return mImpl->GetViewport(); }

// Replaces the top of the stack instead of adding to it, except when the stack is empty. An equal
// rectangle causes no flush and keeps the projection flag, yet the back end is still told.
void TRenderer::SetViewport(const TRect& r) {
  std::vector<TRect>& stack = mData->mViewportStack;
  if (stack.empty()) {
    stack.push_back(r);
    mData->m2dProjectionSet = false;
    mData->Flush();
  } else if (r != stack.back()) {
    mData->m2dProjectionSet = false;
    mData->Flush();
    stack.back() = r;
  }
  mImpl->SetViewport(r.left, r.top, r.right, r.bottom);
}

// The pushed copy of the current viewport is only a slot for SetViewport to overwrite: with A in
// force, [A] becomes [A, A] and then [A, r].
void TRenderer::PushViewport(const TRect& r) {
  mData->mViewportStack.push_back(mImpl->GetViewport());
  SetViewport(r);
}

void TRenderer::PopViewport() {
  std::vector<TRect>& stack = mData->mViewportStack;
  if (stack.size() < 2) return;
  // The entry below is set while the old top is still there, so SetViewport can compare the two
  // and flush only if they differ: [A, B] becomes [A, A], then [A]. A single entry is never
  // popped.
  SetViewport(stack[stack.size() - 2]);
  stack.pop_back();
}

// Unlike SetViewport, this flushes even for an equal rectangle, as do the other clip changes, so
// frequent pushes break up batches.
void TRenderer::PushClippingRectangle(const TURect& r) {
  mData->Flush();
  mData->mClipStack.push_back(r);
  mImpl->SetClipRectangle(r);
}

void TRenderer::PopClippingRectangle() {
  std::vector<TURect>& stack = mData->mClipStack;
  if (stack.size() < 2) return;
  mData->Flush();
  stack.pop_back();
  mImpl->SetClipRectangle(stack.back());
}

void TRenderer::SetClippingRectangle(const TURect& r) {
  std::vector<TURect>& stack = mData->mClipStack;
  if (stack.empty()) return PushClippingRectangle(r);
  mData->Flush();
  stack.back() = r;
  mImpl->SetClipRectangle(r);
}

// With no clip pushed yet, the answer is a default-made rectangle, not the screen's area.
TURect TRenderer::GetClippingRectangle() const {
  return mData->mClipStack.empty() ? TURect() : mData->mClipStack.back();
}

// Can't be nested, nor opened inside a frame: either case answers false, though the batch has been
// flushed by then. On success the lock stays held until EndRenderTarget, and the depth buffer
// starts cleared to 1.
bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
  TRendererData& d = *mData;
  d.Flush();
  if (d.mInDraw || d.mInRenderTarget) return false;
  d.mLock.Lock(-1);
  // Raised before the back end is called, so that RenderTargetIsScreen already answers false while
  // the target is set up. The result then decides both flags.
  d.mInRenderTarget = true;
  const bool ok = mImpl->BeginRenderTarget(texture);
  d.mInRenderTarget = d.mInDraw = ok;
  // A texture takes its rows the other way up from the screen.
  d.m2dProjectionSet = false;
  if (!ok) {
    d.mLock.Unlock();
    return false;
  }
  d.Flush();
  mImpl->ClearZBuffer(1.0f);
  return d.mInRenderTarget;
}

void TRenderer::EndRenderTarget() {
  TRendererData& d = *mData;
  if (!d.mInRenderTarget) {
    jxWriteDbg("EndRenderTarget called without a matching BeginRenderTarget");
    return;
  }
  // Waiting vertices were meant for the texture, so they are drawn before the back end leaves it.
  d.Flush();
  mImpl->EndRenderTarget();
  d.mInRenderTarget = d.mInDraw = false;
  d.m2dProjectionSet = false;
  d.mLock.Unlock();
}

bool TRenderer::RenderTargetIsScreen() const { return !mData->mInRenderTarget; }

void TRenderer::ClearZBuffer(float value) {
  mData->Flush();
  mImpl->ClearZBuffer(value);
}

void TRenderer::FillRect(const TURect& rect, const TColor& colour, const std::shared_ptr<TTexture>& texture) {
  mData->Flush();
  if (texture && texture->IsRenderTarget()) {
    const int32_t w = static_cast<int32_t>(texture->GetWidth());
    const int32_t h = static_cast<int32_t>(texture->GetHeight());
    // Filling a render target calls this method again with no texture, inside a viewport and clip
    // of the texture's size. BeginRenderTarget refuses inside a frame, so such a fill has to come
    // outside one. Viewport and clip are popped on both outcomes.
    PushViewport(TRect(0, 0, w, h));
    PushClippingRectangle(TURect(0, 0, w, h));
    if (BeginRenderTarget(texture)) {
      FillRect(rect, colour, nullptr);
      EndRenderTarget();
    } else {
      jxWriteDbg("Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
    }
    PopViewport();
    PopClippingRectangle();
    return;
  }

  TURect r = rect;
  uint32_t w = 0, h = 0;
  if (!texture) {
    // The edges of a fill are inclusive, the viewport's right and bottom are
    // not: the last pixels inside it are right - 1 and bottom - 1.
    const TRect vp = mImpl->GetViewport();
    // Moves the rectangle from viewport to target coordinates, then cuts it to the viewport. With
    // a viewport of left 100, top 50, right 300, bottom 250, a fill from (-10, 0) to (500, 20)
    // moves to (90, 50)-(600, 70) and is cut to (100, 50)-(299, 70): 200 columns by 21 rows, as
    // edges are inclusive.
    r.left += vp.left;
    r.right += vp.left;
    r.top += vp.top;
    r.bottom += vp.top;
    r.left = std::max(r.left, vp.left);
    r.top = std::max(r.top, vp.top);
    r.right = std::min(r.right, vp.right - 1);
    r.bottom = std::min(r.bottom, vp.bottom - 1);
    mImpl->GetRenderTargetDims(w, h);
    const int32_t W = static_cast<int32_t>(w), H = static_cast<int32_t>(h);
    // Tested before clamping, which would pull a rectangle from outside onto the edge: left -20
    // and right -5 would both become 0 and fill column 0.
    if (r.left > W || r.top > H || r.right < 0 || r.bottom < 0) return;
    // The inner max keeps the upper bound from falling below the lower one when a dimension is 0,
    // for which std::clamp is undefined.
    r.left = std::clamp(r.left, 0, std::max(W - 1, 0));
    r.top = std::clamp(r.top, 0, std::max(H - 1, 0));
    r.right = std::clamp(r.right, 0, std::max(W - 1, 0));
    r.bottom = std::clamp(r.bottom, 0, std::max(H - 1, 0));
    // A rectangle turned inside out by the intersection covers nothing
    // (drawn, its corners would cover the gap between its edges).
    if (r.right < r.left || r.bottom < r.top || W == 0 || H == 0) return;
  } else {
    w = texture->GetWidth();
    h = texture->GetHeight();
    const int32_t W = static_cast<int32_t>(w), H = static_cast<int32_t>(h);
    if (r.left > W || r.top > H || r.right < 0 || r.bottom < 0) return;
    r.left = std::clamp(r.left, 0, W);
    r.top = std::clamp(r.top, 0, H);
    r.right = std::clamp(r.right, 0, W);
    r.bottom = std::clamp(r.bottom, 0, H);
  }
  // Clamping has left no edge below zero, so the casts to unsigned can't wrap.
  mImpl->FillRect(static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top), static_cast<uint32_t>(r.right),
                  static_cast<uint32_t>(r.bottom), colour, texture);
  mData->m2dProjectionSet = false;
}

void TRenderer::DrawVertices(EDrawType type, const TVertexSet& set) { DrawIndexedVertices(type, set, nullptr, 0); }

// Null indices mean the set's vertices are taken in their own order. The default effect on its own
// takes the short way into the draw cache; any other effect or a chain goes through the loop
// below, one pass per effect.
void TRenderer::DrawIndexedVertices(EDrawType type, const TVertexSet& set, const uint16_t* indices, uint32_t count) {
  TRendererData& d = *mData;
  if (!d.mIn2d) {
    jxWriteDbg("DrawIndexedVertices called when not in Begin2d or Begin3d state");
    return;
  }
  TEffect* effect = d.mCurrentEffect.get();
  if (!effect) return;
  // Only a dirty effect or a chain can answer true.
  if ((effect->mDirty || effect->mNext) && effect->CheckDirty()) {
    // Waiting vertices still need the old state. The back end then forgets what it committed, so
    // the next commit isn't skipped as unchanged.
    d.Flush();
    mImpl->ForgetCommitted();
  }
  if (!effect->mNext && effect == d.mDefault2dEffect.get()) {
    Select2dState();
    // The 2D effect draws as every effect but the inking one does: into
    // the draw cache. Called here directly, a sprite saves a call.
    if (TDrawCache* cache = d.mDrawCache) {
      if (indices)
        cache->DrawIndexedVertices(type, set, indices, count);
      else
        cache->DrawVertices(type, set);
    }
    return;
  }
  for (; effect; effect = effect->mNext.get()) {
    // Without keepBatch, a change of storage flushes, since the effects in a chain may each need
    // their own state.
    mImpl->SetTexture(d.SetTexture(effect->GetTexture()));
    if (effect->Commit(mImpl, mData)) effect->Draw(mData, type, set, indices, count);
    // The next effect commits other state, so this pass must be drawn first. The last pass stays
    // batched. An effect whose Commit answers false is skipped, but the chain goes on.
    if (effect->mNext) d.Flush();
  }
}

TDrawCache* TRenderer::SwitchLoadedQuadTexture(TGLESTextureData* storage) {
  TRendererData& d = *mData;
  T2dEffect& effect = *d.mDefault2dEffect;
  mImpl->SetTexture(d.SelectQuadTexture(effect.mTexture, storage));
  mImpl->Commit2d(effect, storage);
  return d.mDrawCache;
}

inline TDrawCache* TRenderer::SwitchQuadTexture(const TTexture* texture, TGLESTextureData* storage) {
  // The given storage is used only for a loaded texture. Otherwise Select2dState takes the longer
  // way, where the texture is loaded and its storage looked up anew.
  if (texture->GetLoadState() != TAsset::kLoaded) {
    Select2dState();
    return mData->mDrawCache;
  }
  return SwitchLoadedQuadTexture(storage);
}

TDrawCache* TRenderer::PrepareQuad(const TTexture* texture, TGLESTextureData* storage) {
  TRendererData& d = *mData;
  T2dEffect* effect = d.mDefault2dEffect.get();
  // DrawQuad found the effect not ready (IsQuadEffectReady) before it came here.
  if (!d.mIn2d || !effect || d.mCurrentEffect.get() != effect || effect->mNext) return nullptr;
  if (effect->mDirty && effect->CheckDirty()) {
    d.Flush();
    mImpl->ForgetCommitted();
  }
  // Checking the effect may have changed its texture, so the comparison comes after it. If they
  // differ, the effect's own texture is selected, as DrawVertices would do.
  if (effect->mTexture.get() != texture) {
    Select2dState();
    return d.mDrawCache;
  }
  return SwitchQuadTexture(texture, storage);
}

void TRenderer::DrawQuadAsFan(const SQuad& quad) {
  // A vertex set holds its colours as TColor32 words: GL's byte order turned
  // back (the inverse of jxGlColourWord).
  const uint32_t gl = quad.mColour.mColor;
  // Turns the word left by one byte, then reverses its bytes: 0x80332211 becomes 0x33221180, then
  // 0x80112233. The top byte stays and the other three change order.
  const TColor32 c(__builtin_bswap32((gl << 8) | (gl >> 24)));
  const TVec2* corners = quad.mCorners;
  const float u0 = quad.mUV[0].x, v0 = quad.mUV[0].y, u1 = quad.mUV[1].x, v1 = quad.mUV[1].y;
  TTransformedLitVert v[4] = {{TVec3(corners[0], 0.1f), c, TVec2(u0, v0)},
                              {TVec3(corners[1], 0.1f), c, TVec2(u1, v0)},
                              {TVec3(corners[2], 0.1f), c, TVec2(u1, v1)},
                              {TVec3(corners[3], 0.1f), c, TVec2(u0, v1)}};
  DrawVertices(kTriangleFan, TVertexSet(v, 4));
}

TColor TRenderer::GetAmbientColor() const { return mData->mRenderState.mAmbientColor; }

void TRenderer::SetOption(const str& name, const str& value) {
  // This setting is kept here and passed on as well, while "initcache" stops here and needs the
  // draw cache to exist already.
  if (name == str("textureswitches")) {
    mData->mLogTextureSwitches = value.to_int() != 0;
    mImpl->SetOption(name, value);
  } else if (name == str("initcache")) {
    mData->mDrawCache->CheckBuffer();
  } else {
    mImpl->SetOption(name, value);
  }
}

// Null clears the capture texture. One that differs from the screen's size or has no storage yet
// is turned down silently, and the earlier one stays.
void TRenderer::SetCaptureTexture(const std::shared_ptr<TTexture>& texture) {
  if (!texture) {
    mData->mCaptureTexture.reset();
    return;
  }
  uint32_t w = 0, h = 0;
  if (!TEngineServices::Get().GetPlatformServices().GetScreenSize(&w, &h)) return;
  if (texture->GetWidth() != w || texture->GetHeight() != h) return;
  if (!texture->GetStorage(false)) return;
  mData->mCaptureTexture = texture;
}

const std::shared_ptr<TTexture>& TRenderer::GetCaptureTexture() const { return mData->mCaptureTexture; }

long TRenderer::CountOwnHandles(const TTexture* texture) const {
  if (!texture) return 0;
  long count = 0;
  if (mData->mCurrentTexture.get() == texture) ++count;
  // The back end pointer is null while the renderer is being built and once its destructor has
  // deleted the back end, so it is tested first.
  if (mImpl && mImpl->GetTexture().get() == texture) ++count;
  if (mData->mDefault2dEffect && mData->mDefault2dEffect->mTexture.get() == texture) ++count;
  return count;
}

// ---------------------------------------------------------------------------
// TBegin2d

TBegin2d::TBegin2d() : mStarted(TRenderer::GetInstance()->Begin2d()) {}

void TBegin2d::Done() {
  if (!mStarted) return;
  // Cleared before End2d, so the destructor does nothing after an explicit Done. Peek is used
  // because a pass that outlives the renderer must not construct a new one.
  mStarted = false;
  if (TRenderer* r = TRenderer::Peek()) r->End2d();
}

}  // namespace CV52
