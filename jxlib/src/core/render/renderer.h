// The renderer front end: the one object through which everything is drawn.
// It opens and closes frames, switches into 2D drawing, keeps the current
// effect, texture, matrices, viewport and clipping stacks, fills rectangles,
// renders into textures, and hands vertex sets through the current effect
// chain to the draw cache and the OpenGL ES back end.
//
// Coordinates here are top-down pixels (origin top-left, y down); only the
// back end converts to GL's bottom-up window coordinates.
//
// Configuration read: "DepthBufferDisable".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/math.h"
#include "core/render/light.h"
#include "core/render/vertexset.h"
#include "core/services.h"
#include "base/str.h"
#include "core/texture/texture.h"
#include "host/thread.h"

namespace CV52 {

class TEffect;
class T2dEffect;
class TDrawCache;
class TRendererImpl;
class TGLESTextureData;

// The renderer's global render state: lights that 3D effects apply after
// their own, and the ambient colour.
class TRenderState {
 public:
  TRenderState() { ForceInvalid(); }
  // No lights; ambient colour (0, 0, 0, -1).
  void ForceInvalid();

  std::vector<TLight> mLights;
  TColor mAmbientColor;
};

// The front end's state record. Texture code reaches its lock through
// mRendererData while it exists.
class TRendererData {
 public:
  static TRendererData* mRendererData;

  TRendererData();
  ~TRendererData();
  TRendererData(const TRendererData&) = delete;
  TRendererData& operator=(const TRendererData&) = delete;

  // Selects the texture for the next draw (loading it when needed; a slow
  // texture counts as none, any other as the texture it has drawn,
  // TTexture::GetDrawnTexture). Flushes the draw cache when the storage in
  // use changes (TTexture::GetStorage), so proxies of one backing texture
  // stay in one batch; textures without storage never share one. With
  // `keepBatch` (the default 2D effect's way, whose state stays as it was
  // for the vertices waiting) the vertices waiting stay batched as a run of
  // their own storage instead (TDrawCache::SelectStorage). Answers the
  // current texture.
  std::shared_ptr<TTexture>& SetTexture(const std::shared_ptr<TTexture>& texture, bool keepBatch = false) {
    // The current texture was loaded and not slow when it was selected;
    // while it stays loaded nothing about it needs asking again.
    TTexture* raw = texture.get();
    if (raw && raw == mCurrentTexture.get() && raw->GetLoadState() == TAsset::kLoaded) return mCurrentTexture;
    return SelectTexture(texture, keepBatch);
  }

  void Flush();
  // A texture storage is about to change (pixels, sampling, its GL texture)
  // or, `going`, to be destroyed: the draw cache draws first what waits for
  // it in an earlier run (TDrawCache::StorageChanging). Only the thread
  // that holds the renderer's lock can have vertices waiting; any other
  // finds nothing to do.
  static void StorageChanging(const TGLESTextureData* storage, bool going);
  // A storage is to serve a new owner (TDrawCache::StorageHandedOn): what
  // waits to be drawn with it is drawn now, with the pixels it holds.
  static void StorageHandedOn(const TGLESTextureData* storage);

 private:
  std::shared_ptr<TTexture>& SelectTexture(const std::shared_ptr<TTexture>& texture, bool keepBatch);
  friend class TRenderer;
  // SetTexture with keepBatch for a quad's texture, which is loaded, not
  // slow and drawn as itself from `storage` (TRenderer::DrawQuad).
  std::shared_ptr<TTexture>& SelectQuadTexture(const std::shared_ptr<TTexture>& texture, TGLESTextureData* storage);

 public:
  std::shared_ptr<TTexture> mCurrentTexture;
  std::shared_ptr<TTexture> mCaptureTexture;
  std::vector<TURect> mClipStack;
  std::vector<TRect> mViewportStack;
  bool mIn2d = false;
  bool mInDraw = false;
  bool mInRenderTarget = false;
  bool mLogTextureSwitches = false;
  bool m2dViewSet = false;
  bool m2dWorldSet = false;
  bool m2dProjectionSet = false;
  bool mBackEndIn2d = false;
  TRenderState mRenderState;
  TDrawCache* mDrawCache = nullptr;
  TMutex mLock;
  std::shared_ptr<TEffect> mCurrentEffect;
  std::shared_ptr<T2dEffect> mDefault2dEffect;
};

class TRenderer {
 public:
  enum EDrawType : int32_t {
    kPoints = 1,
    kLines = 2,
    kLineStrip = 3,
    kTriangles = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
  };

  // The singleton, constructed on first call and owned by the services
  // context.
  static TRenderer* GetInstance();
  // The singleton when it exists, else null (never constructs).
  static TRenderer* Peek() { return TEngineServices::Get().mRenderer.Get(); }
  // Destroys the singleton.
  static void ShutDown();

  // The renderer's part of a display change: the clipping rectangle becomes
  // the device area (the last entry replaced), the draw cache gets its
  // buffers ("initcache") and the back end the render size ("width",
  // "height").
  static void OnDisplayChange(uint32_t width, uint32_t height, uint32_t deviceWidth, uint32_t deviceHeight);

  // Opens a frame: takes the renderer's lock until EndDraw. False inside a
  // frame or render target.
  bool BeginDraw();
  // Closes a frame opened by BeginDraw; `present` when the frame is shown.
  void EndDraw(bool present);
  bool InDraw() const;
  bool In2d() const { return mData->mIn2d; }
  bool Begin2d();
  void End2d();

  // Ignored while in 2D (2D drawing always uses the default 2D effect).
  void SetEffect(const std::shared_ptr<TEffect>& effect);
  const std::shared_ptr<T2dEffect>& GetDefault2dEffect() const { return mData->mDefault2dEffect; }

  void SetViewMatrix(const TMat4& m);
  void SetWorldMatrix(const TMat4& m);
  void SetProjectionMatrix(const TMat4& m);
  void GetViewMatrix(TMat4* m) const;
  void GetWorldMatrix(TMat4* m) const;
  void GetProjectionMatrix(TMat4* m) const;
  TMat4 GetViewMatrix() const;
  TMat4 GetWorldMatrix() const;
  TMat4 GetProjectionMatrix() const;

  TRect GetViewport() const;
  void SetViewport(const TRect& r);
  void PushViewport(const TRect& r);
  void PopViewport();

  void PushClippingRectangle(const TURect& r);
  void PopClippingRectangle();
  // Replaces the top of the clipping stack (as SetViewport does the
  // viewport's); a first rectangle is pushed.
  void SetClippingRectangle(const TURect& r);
  TURect GetClippingRectangle() const;

  bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
  void EndRenderTarget();
  bool RenderTargetIsScreen() const;

  void ClearZBuffer(float value);
  // Fills a rectangle (edges inclusive) of the screen, of a render target or
  // of a plain texture's pixels.
  void FillRect(const TURect& rect, const TColor& colour, const std::shared_ptr<TTexture>& texture);

  void DrawVertices(EDrawType type, const TVertexSet& set);
  void DrawIndexedVertices(EDrawType type, const TVertexSet& set, const uint16_t* indices, uint32_t count);

  // One quad of a texture's picture, as a sprite hands it over: its corners
  // in viewport pixels (the picture's top-left, top-right, bottom-right,
  // bottom-left), the start and end of its texture coordinates relative to
  // the image, its colour in GL's byte order (jxGlVertexColour of its alpha
  // and tint) and the blend mode it is drawn with (-1: the 2D effect's own).
  struct SQuad {
    TVec2 mCorners[4];
    TVec2 mUV[2];
    TColor32 mColour;
    int32_t mBlendMode;
  };
  // The sprite's path, in two steps, both defined in
  // core/render/renderer_quad.h, which their callers include (they run once
  // per sprite, where a call would cost more than the quad does). First the
  // texture the next quads are of becomes the default 2D effect's; then
  // DrawQuad draws `quad` of that texture, whose storage is `storage`, as
  // DrawVertices would draw it as a fan of four vertices. The texture is
  // loaded, not slow, and drawn as itself from `storage`
  // (TTexture::GetDrawnTexture answers it): a texture switch asks it
  // nothing more. With the effect's state in
  // force the quad goes straight into the batch (coordinates through the
  // storage's window, colours in GL's byte order) with no vertex set in
  // between; otherwise (outside 2D, an effect chain, no draw cache) through
  // DrawVertices, which says why.
  inline void SetQuadTexture(TTexture& texture);
  inline void DrawQuad(const TTexture& texture, TGLESTextureData& storage, const SQuad& quad);

  TColor GetAmbientColor() const;
  // "textureswitches" (log texture switches), "initcache" (allocate the draw
  // cache's buffers); every other option goes to the back end.
  void SetOption(const str& name, const str& value);

  void SetCaptureTexture(const std::shared_ptr<TTexture>& texture);
  const std::shared_ptr<TTexture>& GetCaptureTexture() const;

  // How many handles to `texture` the renderer itself keeps: the texture
  // selected last, the back end's and the default 2D effect's. They name it
  // only; what waits to be drawn with it is drawn before its pixels change
  // (TRendererData::StorageChanging).
  long CountOwnHandles(const TTexture* texture) const;

  TRendererData* GetData() const { return mData; }
  TRendererImpl* GetImpl() const { return mImpl; }

 private:
  TRenderer();
  ~TRenderer();
  // The services context owns the renderer.
  friend class TServiceSlot<TRenderer>;
  friend struct std::default_delete<TRenderer>;
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;
  // With the default 2D effect current and clean: its texture selected and
  // its state committed unless that is still in force.
  [[gnu::always_inline]] void Select2dState();
  // What DrawQuad needs when its quad cannot join the batch at once
  // (TRendererImpl::IsQuadEffectReady answered false): makes
  // the default 2D effect's state and its texture (`texture`, whose storage
  // is `storage`) current exactly as DrawVertices does for a set, and
  // answers the draw cache that takes the quad. Null when a quad cannot go
  // that way.
  TDrawCache* PrepareQuad(const TTexture* texture, TGLESTextureData* storage);
  // PrepareQuad's way when the effect holds the quad's texture but it is not
  // current yet, as when sprites of several textures take turns: what
  // Select2dState does, knowing the texture's storage.
  [[gnu::always_inline]] TDrawCache* SwitchQuadTexture(const TTexture* texture, TGLESTextureData* storage);
  // SwitchQuadTexture for the effect's texture once it is known to be
  // loaded: DrawQuad's way when only the texture's selection and commit
  // are missing (TRendererImpl::IsQuadSelected answered false).
  TDrawCache* SwitchLoadedQuadTexture(TGLESTextureData* storage);
  // DrawQuad's way when its quad cannot join the batch directly (rare: cold,
  // so that the quad's way into the batch is laid out first).
  [[gnu::cold]] void DrawQuadAsFan(const SQuad& quad);

  TRendererData* mData;
  TRendererImpl* mImpl;
  uint32_t mFrameCounter = 0;
};

// Scope of one 2D pass: Begin2d when made, End2d once (only when Begin2d
// succeeded) at Done or destruction.
class TBegin2d {
 public:
  TBegin2d();
  ~TBegin2d() { Done(); }
  TBegin2d(const TBegin2d&) = delete;
  TBegin2d& operator=(const TBegin2d&) = delete;

  void Done();
  bool IsStarted() const { return mStarted; }

 private:
  bool mStarted;
};

}  // namespace CV52
