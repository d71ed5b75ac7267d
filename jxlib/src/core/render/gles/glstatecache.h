// The calling thread's mirror of its GL context's state. Whoever wants GL
// state changed says so through the Want* and stack methods here (or the
// scopes at the end, which put back what they found);
// SynchronizeCvAndGlStates compares wanted with applied values and calls GL
// only for the differences, just before a draw, a clear, a read-back or an
// upload. It also keeps the matrix, viewport, scissor and render-target
// stacks and the vertex streams of the next draw. Its state is its own: no
// caller writes it directly.
//
// One cache per thread, created on first use (Get) from the state of the
// context current at that moment, so the first synchronisation changes
// nothing. Whoever ends a context destroys the thread's cache first
// (DestroyCurrent) while the context is still current.
#pragma once

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/color.h"
#include "base/math.h"
#include "core/render/gles/framebuffer.h"
#include "core/render/gles/glestexturedata.h"
#include "host/thread.h"

namespace CV52 {

class TVertexSet;

class TGlStateCache {
 public:
  // Indices of GL_ENUMS: 0-3 client arrays, 4-22 capabilities.
  enum EEnable : uint32_t {
    kVertexArray = 0,
    kTexCoordArray = 1,
    kColorArray = 2,
    kNormalArray = 3,
    kBlend = 4,
    kScissorTest = 5,
    kDepthTest = 6,
    kAlphaTest = 7,
    kPointSmooth = 8,
    kLineSmooth = 9,
    kLighting = 10,
    kCullFace = 11,
    kSampleCoverage = 12,
    kSampleAlphaToOne = 13,
    kSampleAlphaToCoverage = 14,
    kMultisample = 15,
    kPolygonOffsetFill = 16,
    kRescaleNormal = 17,
    kNormalize = 18,
    kColorLogicOp = 19,
    kDither = 20,
    kStencilTest = 21,
    kColorMaterial = 22,
    kEnableCount = 23,
  };
  static const GLenum GL_ENUMS[kEnableCount];

  // One bit per GL_ENUMS index.
  class BoolVector {
   public:
    void setAt(uint32_t index, bool value) {
      const unsigned shift = index & 7;
      uint8_t& byte = mBits[index >> 3];
      byte = static_cast<uint8_t>((byte & ~(1u << shift)) | (static_cast<unsigned>(value) << shift));
    }
    bool at(uint32_t index) const { return (mBits[index >> 3] >> (index & 7)) & 1; }
    bool operator==(const BoolVector& o) const {
      return mBits[0] == o.mBits[0] && mBits[1] == o.mBits[1] && mBits[2] == o.mBits[2];
    }

   private:
    uint8_t mBits[3] = {0, 0, 0};
  };

  // A stream of the next draw: a client pointer, or a byte offset into the
  // bound vertex buffer. mSet tells "none" from offset 0.
  struct TStream {
    const void* mPointer = nullptr;
    bool mSet = false;
  };

  // The calling thread's cache, created (from the current context) when it
  // has none.
  static TGlStateCache* Get() {
    TGlStateCache* cache = tCurrent;
    return cache ? cache : GetSlow();
  }
  // The calling thread's cache or null; never creates one.
  static TGlStateCache* Peek() {
    TGlStateCache* cache = tCurrent;
    return cache ? cache : PeekSlow();
  }
  // Destroys the calling thread's cache (and its frame buffer object); the
  // next Get reads the then current context afresh.
  static void DestroyCurrent();

  TGlStateCache();
  ~TGlStateCache();
  TGlStateCache(const TGlStateCache&) = delete;
  TGlStateCache& operator=(const TGlStateCache&) = delete;

  void SynchronizeCvAndGlStates();
  void UpdateTexture();
  // Between two draws that differ in nothing but their texture, both
  // present (2D texturing on, as the first draw left it): `data` becomes
  // the wanted texture and is bound, with its sampling, at once. Inline:
  // sprites of several textures taking turns switch once a sprite.
  void SwitchTexture(TGLESTextureData* data) {
    mWantedTexture = data;
    if (data != mAppliedTexture) {
      mAppliedTexture = data;
      data->BindTexture();
    }
    data->ApplyTextureSettings();
  }
  void UpdateVertexDataStreams();

  // Streams, stride and count from a vertex set; binds its vertex buffer
  // (type 4) or unbinds any (types 0-3). Count 0 clears every stream.
  // Colours already in GL's order (TVertexSet::HasGlColours) are pointed at
  // where they are; others are turned at synchronisation.
  void SetVerts(const TVertexSet& set);
  // As SetVerts for a set of vertices in memory (types 0-3), but the
  // vertices are copied into the cache's stream buffer object, colours as
  // red, green, blue, alpha bytes, and the streams are offsets into it; the
  // buffer is bound at once. Drawing from client memory makes the GL copy
  // the arrays at every draw into storage it allocates and frees again;
  // from a buffer it reads them where they are. Each call gives the buffer
  // fresh storage, so draws still queued keep what they were given. False,
  // with nothing changed, for any other set or when GL makes no buffer.
  // A set with its colours in GL's order (TVertexSet::HasGlColours) is
  // uploaded as it is; a disposable set (TVertexSet::IsDisposable) is not
  // copied either: its colours are turned in place and GL reads it where it
  // is.
  bool StreamVerts(const TVertexSet& set);
  // A frame begins: its large sets go round the ring from the start again.
  void RestartStreamRing() { mNextStreamBuffer = 0; }
  // The orthographic matrix glOrthof makes, as the top of the projection
  // stack / pushed onto it.
  void SetOrtho(float left, float right, float bottom, float top, float near, float far);
  void PushOrtho(float left, float right, float bottom, float top, float near, float far);
  static TMat4 OrthoMatrix(float left, float right, float bottom, float top, float near, float far);

  // Forgets a texture's GL data that is going away: it is no longer the
  // applied, wanted or pending target, so a later texture at the same address
  // is bound afresh. The texture data's destructor calls it.
  void ForgetTexture(const TGLESTextureData* data);
  // The same for a deleted vertex buffer name.
  void ForgetVertexBuffer(GLuint name);

  // RGBA bytes of `count` colours found `stride` bytes apart.
  static void MakeColorArray(const TColor32* colours, uint32_t stride, uint32_t count,
                             std::vector<uint8_t>& buffer);

  // ---- wanted state. Inline: the back end sets some of it for every sprite.
  // Every change of the enables, blend function, colour and alpha writes or
  // alpha function (and whatever calls Touch) moves the want serial: whoever
  // wanted state knows from it that nobody wanted anything else since.
  uint32_t GetWantSerial() const { return mWantSerial; }
  void Touch() { ++mWantSerial; }
  void Want(uint32_t index, bool on) {
    mWantedEnables.setAt(index, on);
    ++mWantSerial;
  }
  bool Wanted(uint32_t index) const { return mWantedEnables.at(index); }
  void WantBlendFunc(GLenum source, GLenum destination) {
    mWantedBlendSrc = source;
    mWantedBlendDst = destination;
    ++mWantSerial;
  }
  GLenum WantedBlendSrc() const { return mWantedBlendSrc; }
  GLenum WantedBlendDst() const { return mWantedBlendDst; }
  void WantColorWrite(bool on) {
    mWantedColorWrite = on;
    ++mWantSerial;
  }
  void WantAlphaWrite(bool on) {
    mWantedAlphaWrite = on;
    ++mWantSerial;
  }
  bool WantedColorWrite() const { return mWantedColorWrite; }
  bool WantedAlphaWrite() const { return mWantedAlphaWrite; }
  void WantAlphaFunc(GLenum func, float reference) {
    mWantedAlphaFunc = func;
    mWantedAlphaRef = reference;
    ++mWantSerial;
  }
  void WantColor(const TColor32& colour) { mWantedColor = colour; }
  const TColor32& WantedColor() const { return mWantedColor; }
  // The texture the next draw samples (null: none).
  void WantTexture(TGLESTextureData* data) { mWantedTexture = data; }
  TGLESTextureData* WantedTexture() const { return mWantedTexture; }
  void WantVertexBuffer(GLuint name) { mWantedVertexBuffer = name; }
  GLuint WantedVertexBuffer() const { return mWantedVertexBuffer; }
  // Positions only (three floats each, packed): every other stream off, no
  // vertex buffer.
  void SetPositions(const float* xyz, int32_t count) {
    mWantedVertex = TStream{xyz, true};
    mWantedNormal = mWantedTexCoord = mWantedColorStream = TStream{};
    mStride = 0;
    mVertexCount = count;
    mWantedVertexBuffer = 0;
    mColorBytes = false;
  }
  const TStream& WantedVertexStream() const { return mWantedVertex; }
  const TStream& WantedTexCoordStream() const { return mWantedTexCoord; }
  const TStream& WantedColorStream() const { return mWantedColorStream; }
  const TStream& WantedNormalStream() const { return mWantedNormal; }
  int32_t GetStride() const { return mStride; }

  // ---- stacks. The tops are what the next draw uses; a pop never removes
  // the bottom entry.
  void SetProjection(const TMat4& m) { mProjectionStack.back() = m; }
  const TMat4& WantedProjection() const { return mProjectionStack.back(); }
  const TMat4& WantedModelView() const { return mModelViewStack.back(); }
  const TRect& WantedViewport() const { return mViewportStack.back(); }
  void PushProjection(const TMat4& m) { mProjectionStack.push_back(m); }
  void PopProjection() {
    if (mProjectionStack.size() > 1) mProjectionStack.pop_back();
  }
  void SetModelView(const TMat4& m) { mModelViewStack.back() = m; }
  void PushModelView(const TMat4& m) { mModelViewStack.push_back(m); }
  void PopModelView() {
    if (mModelViewStack.size() > 1) mModelViewStack.pop_back();
  }
  // x0, y0, x1, y1 in GL window pixels.
  void SetViewport(const TRect& box) { mViewportStack.back() = box; }
  void PushViewport(const TRect& box) { mViewportStack.push_back(box); }
  void PopViewport() {
    if (mViewportStack.size() > 1) mViewportStack.pop_back();
  }
  // The bottom entry: the screen's, as read from the context or set since.
  const TRect& GetScreenViewport() const { return mViewportStack.front(); }
  void SetScissor(const TRect& box) { mScissorStack.back() = box; }
  void PushScissor(const TRect& box) { mScissorStack.push_back(box); }
  void PopScissor() {
    if (mScissorStack.size() > 1) mScissorStack.pop_back();
  }
  // The texture drawn into next; null is the screen. GL may draw anything
  // into a texture pushed, so what it knew of its blank part is forgotten.
  void PushRenderTarget(TGLESTextureData* target) {
    if (target) target->ForgetBlankArea();
    mRenderTargetStack.push_back(target);
  }
  void PopRenderTarget() {
    if (mRenderTargetStack.size() > 1) mRenderTargetStack.pop_back();
  }
  TGLESTextureData* GetRenderTarget() const { return mRenderTargetStack.back(); }
  size_t GetRenderTargetDepth() const { return mRenderTargetStack.size(); }
  // Whether `texture` is drawn into now, or will be again when the targets
  // pushed above it are popped.
  bool IsRenderTarget(const TGLESTextureData* texture) const {
    return texture && std::find(mRenderTargetStack.begin(), mRenderTargetStack.end(), texture) != mRenderTargetStack.end();
  }

  // ---- what GL holds, as last applied.
  TGLESTextureData* GetAppliedTexture() const { return mAppliedTexture; }
  GLuint GetAppliedVertexBuffer() const { return mAppliedVertexBuffer; }
  const TRect& GetAppliedViewport() const { return mAppliedViewport; }
  bool AppliedEnabled(uint32_t index) const { return mAppliedEnables.at(index); }
  // The frame buffer object render targets are attached to.
  const TFrameBuffer* GetFrameBuffer() const { return mFrameBuffer; }

  // Scopes that change one piece of wanted state and put back what they
  // found when they end (nothing is synchronised by them).
  class TEnablesScope {
   public:
    explicit TEnablesScope(TGlStateCache* cache) : mCache(cache), mSaved(cache->mWantedEnables) {}
    ~TEnablesScope() {
      mCache->mWantedEnables = mSaved;
      mCache->Touch();
    }
    TEnablesScope(const TEnablesScope&) = delete;
    TEnablesScope& operator=(const TEnablesScope&) = delete;

   private:
    TGlStateCache* mCache;
    BoolVector mSaved;
  };
  class TColorWriteScope {
   public:
    TColorWriteScope(TGlStateCache* cache, bool colour, bool alpha)
        : mCache(cache), mColor(cache->mWantedColorWrite), mAlpha(cache->mWantedAlphaWrite) {
      cache->mWantedColorWrite = colour;
      cache->mWantedAlphaWrite = alpha;
      cache->Touch();
    }
    ~TColorWriteScope() {
      mCache->mWantedColorWrite = mColor;
      mCache->mWantedAlphaWrite = mAlpha;
      mCache->Touch();
    }
    TColorWriteScope(const TColorWriteScope&) = delete;
    TColorWriteScope& operator=(const TColorWriteScope&) = delete;

   private:
    TGlStateCache* mCache;
    bool mColor, mAlpha;
  };
  class TBlendFuncScope {
   public:
    TBlendFuncScope(TGlStateCache* cache, GLenum source, GLenum destination)
        : mCache(cache), mSource(cache->mWantedBlendSrc), mDestination(cache->mWantedBlendDst) {
      cache->WantBlendFunc(source, destination);
    }
    ~TBlendFuncScope() { mCache->WantBlendFunc(mSource, mDestination); }
    TBlendFuncScope(const TBlendFuncScope&) = delete;
    TBlendFuncScope& operator=(const TBlendFuncScope&) = delete;

   private:
    TGlStateCache* mCache;
    GLenum mSource, mDestination;
  };
  class TColorScope {
   public:
    TColorScope(TGlStateCache* cache, const TColor32& colour) : mCache(cache), mSaved(cache->mWantedColor) {
      cache->mWantedColor = colour;
    }
    ~TColorScope() { mCache->mWantedColor = mSaved; }
    TColorScope(const TColorScope&) = delete;
    TColorScope& operator=(const TColorScope&) = delete;

   private:
    TGlStateCache* mCache;
    TColor32 mSaved;
  };
  class TTextureScope {
   public:
    TTextureScope(TGlStateCache* cache, TGLESTextureData* data) : mCache(cache), mSaved(cache->mWantedTexture) {
      cache->mWantedTexture = data;
    }
    ~TTextureScope() { mCache->mWantedTexture = mSaved; }
    TTextureScope(const TTextureScope&) = delete;
    TTextureScope& operator=(const TTextureScope&) = delete;

   private:
    TGlStateCache* mCache;
    TGLESTextureData* mSaved;
  };
  // Pushes a matrix, viewport or render target and pops it again.
  class TProjectionScope {
   public:
    TProjectionScope(TGlStateCache* cache, const TMat4& m) : mCache(cache) { cache->PushProjection(m); }
    ~TProjectionScope() { mCache->PopProjection(); }
    TProjectionScope(const TProjectionScope&) = delete;
    TProjectionScope& operator=(const TProjectionScope&) = delete;

   private:
    TGlStateCache* mCache;
  };
  class TModelViewScope {
   public:
    TModelViewScope(TGlStateCache* cache, const TMat4& m) : mCache(cache) { cache->PushModelView(m); }
    ~TModelViewScope() { mCache->PopModelView(); }
    TModelViewScope(const TModelViewScope&) = delete;
    TModelViewScope& operator=(const TModelViewScope&) = delete;

   private:
    TGlStateCache* mCache;
  };
  class TViewportScope {
   public:
    TViewportScope(TGlStateCache* cache, const TRect& box) : mCache(cache) { cache->PushViewport(box); }
    ~TViewportScope() { mCache->PopViewport(); }
    TViewportScope(const TViewportScope&) = delete;
    TViewportScope& operator=(const TViewportScope&) = delete;

   private:
    TGlStateCache* mCache;
  };
  class TRenderTargetScope {
   public:
    TRenderTargetScope(TGlStateCache* cache, TGLESTextureData* target) : mCache(cache) {
      cache->PushRenderTarget(target);
    }
    ~TRenderTargetScope() { mCache->PopRenderTarget(); }
    TRenderTargetScope(const TRenderTargetScope&) = delete;
    TRenderTargetScope& operator=(const TRenderTargetScope&) = delete;

   private:
    TGlStateCache* mCache;
  };

 private:
  // The slot that owns each thread's cache.
  static TJxTLS msGlStateCaches;
  static TGlStateCache* GetSlow();
  static TGlStateCache* PeekSlow();
  // The slot owns each thread's cache; this mirror only spares every state
  // write of the back end a key lookup.
  static inline thread_local TGlStateCache* tCurrent = nullptr;
  void SwitchRenderTarget();
  void SelectMatrixMode(GLenum mode);

  uint32_t mWantSerial = 0;
  BoolVector mAppliedEnables;
  BoolVector mWantedEnables;
  bool mApplied2dTexturing = false;
  bool mWanted2dTexturing = false;
  TColor32 mAppliedColor;
  TColor32 mWantedColor;
  std::vector<TMat4> mProjectionStack;
  TMat4 mAppliedProjection;
  std::vector<TMat4> mModelViewStack;
  TMat4 mAppliedModelView;
  GLenum mAppliedMatrixMode = GL_MODELVIEW;
  std::vector<TRect> mViewportStack;  // x0, y0, x1, y1 in GL window pixels
  TRect mAppliedViewport;
  std::vector<TRect> mScissorStack;
  TRect mAppliedScissor;
  TGLESTextureData* mAppliedTexture = nullptr;
  TGLESTextureData* mWantedTexture = nullptr;
  std::vector<TGLESTextureData*> mRenderTargetStack;  // bottom entry null: the screen
  TGLESTextureData* mAppliedRenderTarget = nullptr;
  GLuint mWantedVertexBuffer = 0;
  GLuint mAppliedVertexBuffer = 0;
  GLenum mAppliedBlendSrc = GL_ONE;
  GLenum mAppliedBlendDst = GL_ZERO;
  GLenum mWantedBlendSrc = GL_ONE;
  GLenum mWantedBlendDst = GL_ZERO;
  bool mWantedColorWrite = true;
  bool mAppliedColorWrite = true;
  bool mWantedAlphaWrite = true;
  bool mAppliedAlphaWrite = true;
  GLenum mWantedAlphaFunc = GL_GEQUAL;
  GLenum mAppliedAlphaFunc = GL_GEQUAL;
  float mWantedAlphaRef = 0.0f;
  float mAppliedAlphaRef = 0.0f;
  int32_t mThreadId = 0;
  TFrameBuffer* mFrameBuffer = nullptr;
  TStream mWantedVertex, mAppliedVertex;
  TStream mWantedTexCoord, mAppliedTexCoord;
  TStream mWantedColorStream, mAppliedColorStream;
  TStream mWantedNormal, mAppliedNormal;
  int32_t mStride = -1;
  int32_t mVertexCount = -1;
  // StreamVerts' buffer objects, each made on first use. Sets of at least
  // kStreamRingBytes go to successive objects round a ring: giving one
  // object new storage for every batch of a frame costs the GL far more
  // (Mesa's software renderer drew 20,000 sprites in 199-quad batches in
  // half the time with a ring as with a single object); a frame of more
  // batches than the ring holds reuses objects whose earlier storage the GL
  // still keeps. Each frame starts again at the ring's first object
  // (RestartStreamRing), so a frame like the last uploads the same sizes to
  // the same objects and the GL refills their storage in place; going on
  // round the ring instead handed a frame's short last batch to a different
  // object every frame, and the GL allocated two objects' storage anew each
  // time. Smaller sets (a sprite a draw, where the ring measured slower)
  // share the first object.
  static constexpr uint32_t kStreamBuffers = 128;
  static constexpr size_t kStreamRingBytes = 4096;
  std::array<GLuint, kStreamBuffers> mStreamBuffers{};
  uint32_t mNextStreamBuffer = 0;
  std::vector<uint8_t> mStaging;   // its vertices before upload; grows to the largest set only
  bool mColorBytes = false;        // the colour stream holds RGBA bytes (streamed), not TColor32 words
};

}  // namespace CV52
