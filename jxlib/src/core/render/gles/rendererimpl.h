// The OpenGL ES 1.1 back end: turns the renderer's requests into
// fixed-function state and draw calls. Most GL state is not changed here but
// handed as wanted state to the calling thread's GL state cache, which
// applies the differences just before each draw.
//
// Rectangles arrive top-down (origin top-left, y down). When the target is
// the screen the back end converts clipping rectangles and viewports to GL's
// bottom-up window coordinates at draw time; a texture render target takes
// them as they are.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <memory>

#include "base/color.h"
#include "base/math.h"
#include "core/render/effect.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/light.h"
#include "core/render/renderer.h"
#include "core/render/vertexset.h"
#include "base/str.h"
#include "core/texture/texture.h"

namespace CV52 {

class TVbo;
struct STextureRun;

class TRendererImpl {
 public:
  static TRendererImpl* msRendererImplInstance;
  // Whether short batches of triangles may be drawn the cheaper way when it
  // gives the same pixels (see DrawShortcuts). On unless a test or a
  // benchmark turns it off to draw the plain way for comparison.
  static bool msDrawShortcuts;

  TRendererImpl();
  ~TRendererImpl();
  TRendererImpl(const TRendererImpl&) = delete;
  TRendererImpl& operator=(const TRendererImpl&) = delete;

  // Clears the depth buffer (or, with the depth buffer disabled, wants the
  // depth test off). Always true.
  bool BeginDraw();
  void EndDraw(bool) {}
  // The capture pass after a presented frame with a capture texture.
  void PostEndDraw(bool present);
  // Lighting and face culling off. Always true.
  bool Begin2d();
  void End2d() {}
  // "width" and "height" give the display's render size (the platform sends
  // them with every display change); everything else is ignored.
  void SetOption(const str& name, const str& value);

  void SetTexture(const std::shared_ptr<TTexture>& texture) {
    if (mTexture != texture) mTexture = texture;
  }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }

  // The setters an effect commits before every draw write wanted state only;
  // they are inline because they run once per sprite.
  void SetBlendMode(int32_t mode) {
    mBlendMode = mode;
    if (static_cast<uint32_t>(mode) > 6u) return;  // any other value is only stored
    TGlStateCache* cache = TGlStateCache::Get();
    if (mode == TEffect::kBlendOff) {
      cache->Want(TGlStateCache::kBlend, false);
      return;
    }
    cache->Want(TGlStateCache::kBlend, true);
    cache->WantBlendFunc(kBlendFactors[mode][0], kBlendFactors[mode][1]);
  }
  int32_t GetBlendMode() const { return mBlendMode; }
  void SetCullMode(int32_t mode) {
    const bool on = mode != TEffect::kCullOff;
    TGlStateCache::Get()->Want(TGlStateCache::kCullFace, on);
    if (on) ApplyFrontFace(mode == TEffect::kCullCounterClockwise ? GL_CCW : GL_CW);
  }
  void SetColorWrite(bool on) { TGlStateCache::Get()->WantColorWrite(on); }
  void SetAlphaWrite(bool on) { TGlStateCache::Get()->WantAlphaWrite(on); }
  // 0: alpha test off; otherwise on, passing alpha >= reference / 255.
  void SetAlphaTest(uint8_t reference) {
    if (reference == 0)
      TGlStateCache::Get()->Want(TGlStateCache::kAlphaTest, false);
    else
      SetAlphaTestOn(reference);
  }
  void SetZBufferTest(bool on) {
    if (!mDepthDisabled) TGlStateCache::Get()->Want(TGlStateCache::kDepthTest, on);
  }
  // glDepthMask at once, but only when it changes.
  void SetZBufferWrite(bool on) {
    if (!mDepthDisabled && mDepthMask != (on ? 1 : 0)) ApplyDepthMask(on);
  }
  // The seven setters above in that order (blend mode, colour write, alpha
  // write, alpha test, cull mode, depth test, depth write), as an effect
  // commits them before every draw: one look-up of the state cache for all.
  void SetEffectState(int32_t blend, bool colorWrite, bool alphaWrite, uint8_t alphaTest, int32_t cull,
                      bool depthTest, bool depthWrite) {
    TGlStateCache* cache = TGlStateCache::Get();
    mBlendMode = blend;
    if (static_cast<uint32_t>(blend) <= 6u) {
      const bool on = blend != TEffect::kBlendOff;
      cache->Want(TGlStateCache::kBlend, on);
      if (on) cache->WantBlendFunc(kBlendFactors[blend][0], kBlendFactors[blend][1]);
    }
    cache->WantColorWrite(colorWrite);
    cache->WantAlphaWrite(alphaWrite);
    if (alphaTest == 0)
      cache->Want(TGlStateCache::kAlphaTest, false);
    else
      SetAlphaTestOn(alphaTest);
    const bool culling = cull != TEffect::kCullOff;
    cache->Want(TGlStateCache::kCullFace, culling);
    if (culling) ApplyFrontFace(cull == TEffect::kCullCounterClockwise ? GL_CCW : GL_CW);
    if (!mDepthDisabled) {
      cache->Want(TGlStateCache::kDepthTest, depthTest);
      if (mDepthMask != (depthWrite ? 1 : 0)) ApplyDepthMask(depthWrite);
    }
  }
  // Whether the wanted state is still what `effect` committed last for a
  // texture whose GL data is `data`: nothing wanted other state since (the
  // state cache's want serial), the GL data is the same with the same
  // sampling generation. The renderer then skips committing it again.
  bool IsCommitted(const TEffect* effect, const TGLESTextureData* data) const {
    return effect == mCommitted.mEffect && data == mCommitted.mData &&
           TGlStateCache::Get()->GetWantSerial() == mCommitted.mSerial &&
           (!data || data->GetSamplingGeneration() == mCommitted.mGeneration);
  }
  // Whether a quad of `texture` (GL data `data`) can join the batch with
  // nothing selected or committed first: the renderer's default 2D effect
  // is current, clean, alone and holds the texture, which is selected here
  // and in the front end and loaded, and the committed state is in force.
  // TRenderer::PrepareQuad does the rest when not.
  bool IsQuadReady(const TRendererData& d, const TTexture* texture, const TGLESTextureData* data) const {
    return IsQuadEffectReady(d, texture) && IsQuadSelected(d, texture, data);
  }
  // IsQuadReady in two halves. The first: the default 2D effect is current,
  // clean, alone and holds the loaded texture, so only the texture's
  // selection and the effect's commit can be missing (when sprites of
  // several textures take turns, the second half fails alone).
  bool IsQuadEffectReady(const TRendererData& d, const TTexture* texture) const {
    const T2dEffect* effect = d.mDefault2dEffect.get();
    return d.mIn2d && effect && d.mCurrentEffect.get() == effect && !effect->mDirty && !effect->mNext &&
           effect->mTexture.get() == texture && texture && texture->GetLoadState() == TAsset::kLoaded;
  }
  // The second: the texture is selected here and in the front end, and the
  // state the effect committed for `data` is in force.
  bool IsQuadSelected(const TRendererData& d, const TTexture* texture, const TGLESTextureData* data) const {
    return d.mCurrentTexture.get() == texture && mTexture.get() == texture &&
           IsCommitted(d.mDefault2dEffect.get(), data);
  }
  // Commits the default 2D effect (what TBasicEffect::Commit does) for the
  // texture whose GL data is `storage` unless IsCommitted: when nothing but
  // the texture changed since it was last committed, only the new texture's
  // sampling is; else all of it. Then records the commit.
  [[gnu::always_inline]] void Commit2d(const TBasicEffect& effect, TGLESTextureData* storage) {
    const TGlStateCache* cache = TGlStateCache::Get();
    if (&effect == mCommitted.mEffect && cache->GetWantSerial() == mCommitted.mSerial) {
      if (storage == mCommitted.mData && (!storage || storage->GetSamplingGeneration() == mCommitted.mGeneration))
        return;
      // A storage switched back to often still has the effect's sampling.
      if (storage && !HasGivenSampling(*storage, effect)) {
        storage->SetFilteringMode(effect.mFiltering);
        storage->SetTextureMapMode(effect.mMapModeU, effect.mMapModeV);
        GiveSampling(*storage, effect);
      }
    } else {
      if (storage) {
        storage->SetFilteringMode(effect.mFiltering);
        storage->SetTextureMapMode(effect.mMapModeU, effect.mMapModeV);
      }
      SetEffectState(effect.mBlendMode, effect.mColorWrite, effect.mAlphaWrite, effect.mAlphaTest, effect.mCullMode,
                     effect.mDepthTest, effect.mDepthWrite);
      if (storage) GiveSampling(*storage, effect);
    }
    mCommitted.mEffect = &effect;
    mCommitted.mData = storage;
    mCommitted.mGeneration = storage ? storage->GetSamplingGeneration() : 0u;
    mCommitted.mSerial = cache->GetWantSerial();
  }
  void ForgetCommitted() { mCommitted.mEffect = nullptr; }
  // The GL data of the current texture (loaded when needed), or null.
  TGLESTextureData* CurrentTextureData() {
    TTexture* t = mTexture.get();
    return t ? t->GetStorage(true) : nullptr;
  }

  // Filtering, then addressing, to the current texture's GL data.
  void SetSampling(int32_t filtering, int32_t u, int32_t v) {
    if (TGLESTextureData* data = CurrentTextureData()) {
      data->SetFilteringMode(filtering);
      data->SetTextureMapMode(u, v);
    }
  }
  // Both reach the current texture's GL data; nothing without a texture.
  void SetTextureMapMode(int32_t u, int32_t v) {
    if (TGLESTextureData* data = CurrentTextureData()) data->SetTextureMapMode(u, v);
  }
  void SetFilteringMode(int32_t mode) {
    if (TGLESTextureData* data = CurrentTextureData()) data->SetFilteringMode(mode);
  }

  void SetWorldMatrix(const TMat4& m);
  void SetViewMatrix(const TMat4& m);
  void SetProjectionMatrix(const TMat4& m);
  void GetWorldMatrix(TMat4* m) const { *m = mWorld; }
  void GetViewMatrix(TMat4* m) const { *m = mView; }
  void GetProjectionMatrix(TMat4* m) const { *m = mProjection; }
  void ComputeModelViewMatrix();
  void ComputeProjectionMatrix();
  // One unit per pixel from the viewport's top-left corner, y down; the part
  // of the viewport outside the target is cut away rather than squeezed.
  void SetOrthogonalProjection(float near, float far);
  void PushOrthographicProjection(bool viewportSize);
  void PopOrthographicProjection();

  void SetViewport(int left, int top, int right, int bottom);
  TRect GetViewport() const { return mViewport; }
  void GetRenderTargetDims(uint32_t& width, uint32_t& height) const;
  void SetClipRectangle(const TURect& rect);
  const TURect& GetClipRectangle() const { return mClipRect; }
  void ClearZBuffer(float value);

  bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
  void EndRenderTarget();
  const std::shared_ptr<TTexture>& GetRenderTarget() const { return mRenderTarget; }

  // Edges inclusive: fills through right and bottom, replacing the pixels
  // (alpha included).
  void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& colour,
                const std::shared_ptr<TTexture>& texture);

  void DrawVertices(TRenderer::EDrawType type, const TVertexSet& set);
  void DrawIndexedVertices(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices, int32_t count);
  // The draw cache's batch of several textures: the triangles of `set`
  // (through `indices` when given) run after run, each with its own texture
  // storage, in order. The vertices reach GL once and the state is
  // synchronised for the first run; from then on only the texture changes,
  // and what a run's shortcuts change (see DrawShortcuts).
  void DrawRuns(const TVertexSet& set, const uint16_t* indices, const STextureRun* runs, uint32_t count);

  void SetLight(uint32_t index, const TLight* light);
  void SetMaterial(const TMaterial& material);
  void SetShadeMode(int32_t mode);
  void SetAmbientColor(const TColor& colour);
  void SetToonEffectTexture(const std::shared_ptr<TTexture>& texture) { mToonTexture = texture; }

  int32_t GetMaxTextureSize();
  TVbo* GetUnitTextureVbo();
  TVertexSet* GetUnitTextureVertexSet();

  bool IsDepthDisabled() const { return mDepthDisabled; }

 private:
  // With `runs`, the set is drawn run after run (DrawRuns); otherwise with
  // the current texture.
  void InternalDrawVertices(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
                            int32_t count, const STextureRun* runs = nullptr, uint32_t runCount = 0);
  void PerformDraw(GLenum mode, const TVertexSet& set, const uint16_t* indices, int32_t count);
  // Each run drawn with its storage once the streams are set; `shortcuts`
  // when runs may take them.
  void DrawEachRun(GLenum mode, const TVertexSet& set, const uint16_t* indices, const STextureRun* runs,
                   uint32_t count, bool shortcuts);
  // What a short unindexed triangle list of TLitVert or TTransformedLitVert
  // (`count` vertices from `vertices`) may skip, drawn with `data` under the
  // cache's wanted state:
  // kShortcutNearest when linear filtering is wanted and every triangle maps
  // texels to pixels exactly (scale 1, no rotation or mirror, each
  // triangle's texel positions its pixel positions moved by one whole-number
  // offset, the viewport's transform whole pixels), so every pixel's centre
  // is a texel's centre and nearest sampling reads the same value;
  // kShortcutNoBlend when blending is source alpha over one minus source
  // alpha, the texture has no alpha channel and every vertex's alpha is 255,
  // so every source alpha is 1 and blending writes the source unchanged.
  // `unitPixels` keeps whether the wanted transform is one of whole pixels
  // (UnitPixels) between calls under the same state: -1 until asked.
  enum EShortcut : uint32_t { kShortcutNearest = 1, kShortcutNoBlend = 2 };
  static uint32_t DrawShortcuts(const uint8_t* vertices, uint32_t count, const TGLESTextureData* data,
                                const TGlStateCache* cache, int* unitPixels);
  static constexpr GLenum kBlendFactors[7][2] = {
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {GL_ONE, GL_ZERO}, {GL_SRC_ALPHA, GL_ONE},
      {GL_ZERO, GL_ONE_MINUS_SRC_COLOR},      {GL_ZERO, GL_SRC_COLOR}, {GL_ONE, GL_ZERO},
      {GL_ONE, GL_ONE},
  };

  void SetAlphaTestOn(uint8_t reference);
  // glDepthMask / glFrontFace, issued at once but only when they change.
  void ApplyDepthMask(bool on);
  bool CurrentDepthMask();
  void ApplyFrontFace(GLenum face);
  // Whether `effect`'s sampling modes are those last given to `storage`,
  // and nothing changed its sampling since.
  // Notes that `storage` was just given `effect`'s sampling modes.
  static void GiveSampling(TGLESTextureData& storage, const TBasicEffect& effect) {
    storage.mGivenSampling = TGLESTextureData::SGivenSampling{effect.mFiltering, effect.mMapModeU, effect.mMapModeV,
                                                              storage.GetSamplingGeneration()};
  }
  static bool HasGivenSampling(const TGLESTextureData& storage, const TBasicEffect& effect) {
    const TGLESTextureData::SGivenSampling& given = storage.mGivenSampling;
    return given.mGeneration == storage.GetSamplingGeneration() && given.mFiltering == effect.mFiltering &&
           given.mMapU == effect.mMapModeU && given.mMapV == effect.mMapModeV;
  }
  bool OnScreen() const { return !mRenderTarget; }

  std::shared_ptr<TTexture> mToonTexture;
  TURect mClipRect;
  std::shared_ptr<TTexture> mRenderTarget;
  std::shared_ptr<TTexture> mTexture;
  int32_t mBlendMode = 0;
  bool mDepthDisabled = false;
  TMat4 mWorld;
  TMat4 mView;
  TMat4 mProjection;
  TRect mViewport;
  float mPushedNear = -1.0f;
  float mPushedFar = 1.0f;
  TVbo* mUnitVbo = nullptr;
  TVertexSet* mUnitVertexSet = nullptr;
  uint32_t mDisplayWidth = 0;
  uint32_t mDisplayHeight = 0;
  struct TCommitted {
    const TEffect* mEffect = nullptr;
    const TGLESTextureData* mData = nullptr;
    uint32_t mGeneration = 0;
    uint32_t mSerial = 0;
  };
  TCommitted mCommitted;
  int mDepthMask = -1;   // as GL holds it; -1 unknown
  GLenum mFrontFace = 0;  // as GL holds it; 0 unknown
};

// Low-level drawing shared by the back end and the texture code.
namespace GL {

// A rectangle of the current colour as a four-vertex strip, untextured.
void DrawRect(int16_t left, int16_t top, int16_t right, int16_t bottom);
// A white textured rectangle as a four-vertex strip with the wanted texture.
void DrawTexturedRect(int16_t left, int16_t top, int16_t right, int16_t bottom, float uLeft, float vTop,
                      float uRight, float vBottom);
// The same for any four corners in strip order (top-left, top-right,
// bottom-left, bottom-right of the picture) and their texture coordinates.
void DrawTexturedQuad(const TVec2* corners, const TVec2* uv);
// Synchronises the state cache and draws the streams set before.
void DrawMesh(int32_t mode, TVert* vertices, uint32_t vertexCount, const std::shared_ptr<TTexture>& texture,
              const uint16_t* indices, uint32_t count);
// Reads a rectangle of the current render target as BGRA bytes into rows
// `pitch` pixels apart.
void ReadPixelsIntoSubImage(int x, int y, int width, int height, int pitch, int unused, uint8_t* destination);
bool MirroredWrapParameter(GLint* value);
// The GL wrap parameter of a texture map mode (clamp, wrap, mirror). Mirror
// is mirrored repeat where the context offers it and clamp where it does
// not. False for any other mode.
inline bool TextureWrapParameter(int32_t mapMode, GLint* value) {
  if (mapMode == 0) {
    *value = GL_CLAMP_TO_EDGE;
    return true;
  }
  if (mapMode == 1) {
    *value = GL_REPEAT;
    return true;
  }
  return mapMode == 2 && MirroredWrapParameter(value);
}

}  // namespace GL

}  // namespace CV52
