/*
 * Turns the renderer's drawing requests into wanted state in the thread's TGlStateCache and then
 * into GL calls. Matrices, viewport, clipping, blending and textures are only noted in the cache;
 * a synchronisation just before a draw, clear or read-back sends them on, while depth mask, front
 * face, lights and materials go to GL at once. Draws meet in InternalDrawVertices, which sets up
 * streams and coordinates for the vertex type, issues the draw calls and puts the wanted state
 * back. The viewport and clipping rectangle are kept here top-down as given, and turned over for
 * GL only while drawing to the screen. Sizes come from the current render target, so that has to
 * be set before either of them.
 */
#include "core/render/gles/rendererimpl.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/debug.h"
#include "core/config.h"
#include "core/render/drawcache.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/rawmemorycache.h"
#include "core/render/renderer.h"
#include "core/render/vbo.h"

namespace CV52 {

TRendererImpl* TRendererImpl::msRendererImplInstance = nullptr;
// Turns both shortcuts on or off together. When false, DrawShortcuts is not asked and batches are
// drawn with filtering and blending as wanted.
bool TRendererImpl::msDrawShortcuts = true;

namespace {

// Batches of at most this many vertices are examined for the shortcuts: the
// large fills (a backdrop, a panel) come alone or a few quads together, and
// examining long batches of small sprites would cost more than it saves.
constexpr uint32_t kShortcutVertexLimit = 24;
// How far from a whole number a texel offset or a pixel translation may be:
// linear filtering's weight for a neighbouring texel stays far below what
// could move an 8-bit channel.
constexpr float kWholeTolerance = 1.0f / 1024.0f;
// How far the viewport transform's scale may be from one unit a pixel: the
// rounding of an orthographic matrix, not a real scale.
constexpr float kScaleTolerance = 1.0f / (1 << 20);

// Rounds to the nearest whole number inline (the library's rounding is a
// call, and this runs twice a vertex): adding and taking away 1.5 x 2^23
// leaves no fraction bits. Values from 2^22 up, which no placement reaches,
// and NaN count as not whole.
inline bool NearWhole(float v, float* whole) {
  // Written as a negated "less than" because a comparison with NaN is false, so NaN leaves here
  // too. `whole` is not written in that case.
  if (!(std::fabs(v) < 4194304.0f)) return false;
  // Between 2^23 and 2^24 neighbouring floats are exactly 1 apart, and with |v| below 2^22 the sum
  // stays in that range. So 2.6 gives 12582914.6, stored as 12582915, and 3 after the subtraction.
  // The two steps must stay separate: float options that let the compiler reorder sums would
  // cancel them.
  constexpr float kRound = 12582912.0f;
  *whole = (v + kRound) - kRound;
  // 7.0005 is 0.0005 from 7 and passes, as 1/1024 is about 0.00098; 2.6 is 0.4 from 3 and fails.
  return std::fabs(v - *whole) <= kWholeTolerance;
}

using TFloat4 = float __attribute__((vector_size(16)));

// Whether the cache's wanted matrices and viewport take a vertex's x and y
// to GL window pixels by moving them whole pixels, each axis possibly turned
// over (the screen's y is), without perspective, and whatever z is.
bool UnitPixels(const TGlStateCache* cache) {
  // Vertices are row vectors, multiplied by the model view and then the projection, so the
  // translation sits in row 3 of the product.
  const TMat4& a = cache->WantedModelView();
  const TMat4& b = cache->WantedProjection();
  // Columns x, y and w of a . b, a row at a time (each row of b as one
  // vector, the sums in the same order as written out).
  TFloat4 rows[4];
  // Copied rather than cast, since the vector type wants 16-byte alignment, which a plain matrix
  // need not have.
  std::memcpy(rows, b.m, sizeof rows);
  float m[4][3];
  for (int i = 0; i < 4; ++i) {
    // Row i of the product is the sum of b's rows weighted by row i of a. The z column, r[2], is
    // dropped: depth does not change where a vertex lands in the window.
    const TFloat4 r = a.m[i][0] * rows[0] + a.m[i][1] * rows[1] + a.m[i][2] * rows[2] + a.m[i][3] * rows[3];
    m[i][0] = r[0];
    m[i][1] = r[1];
    m[i][2] = r[3];
  }
  // w must come out as exactly 1 for any vertex. Otherwise the division by w would scale the
  // position, and the checks below on the plain matrix would prove nothing.
  if (m[0][2] != 0.0f || m[1][2] != 0.0f || m[2][2] != 0.0f || m[3][2] != 1.0f) return false;
  const TRect& vp = cache->WantedViewport();
  // Clip space runs from -1 to 1 across the viewport, so one clip unit is half the viewport's size
  // in pixels.
  const float hw = static_cast<float>(vp.right - vp.left) * 0.5f;
  const float hh = static_cast<float>(vp.bottom - vp.top) * 0.5f;
  // The inner fabs lets -1 pass as well as 1, which admits an axis that is turned over.
  auto unit = [](float v) { return std::fabs(std::fabs(v) - 1.0f) <= kScaleTolerance; };
  auto zero = [](float v) { return std::fabs(v) <= kScaleTolerance; };
  float whole;
  // With an 800 pixel wide viewport at 0 and an orthographic range of 0 to 800, the x scale is
  // 2/800 and hw is 400, giving 1. The translation is -1, so the origin lands at 0 + (-1 + 1) *
  // 400 = 0, a whole pixel. The zero tests rule out rotation, skew and any shift by z.
  return unit(m[0][0] * hw) && zero(m[1][0] * hw) && zero(m[2][0] * hw) && zero(m[0][1] * hh) &&
         unit(m[1][1] * hh) && zero(m[2][1] * hh) &&
         NearWhole(static_cast<float>(vp.left) + (m[3][0] + 1.0f) * hw, &whole) &&
         NearWhole(static_cast<float>(vp.top) + (m[3][1] + 1.0f) * hh, &whole);
}

bool sAlphaTestWarned = false;

// Looked up afresh by each method rather than kept in a member: the cache belongs to the calling
// thread and may be destroyed and made anew with its context.
inline TGlStateCache* Cache() { return TGlStateCache::Get(); }

// An unknown type gives 0xFFFFFFFF and not 0, because 0 is GL_POINTS. InternalDrawVertices tests
// for this value before it touches any state.
GLenum PrimitiveOf(int32_t type) {
  switch (type) {
    case TRenderer::kPoints: return GL_POINTS;
    case TRenderer::kLines: return GL_LINES;
    case TRenderer::kLineStrip: return GL_LINE_STRIP;
    case TRenderer::kTriangles: return GL_TRIANGLES;
    case TRenderer::kTriangleStrip: return GL_TRIANGLE_STRIP;
    case TRenderer::kTriangleFan: return GL_TRIANGLE_FAN;
    default: return 0xFFFFFFFFu;
  }
}

// (left, H - bottom, right, H - top): a top-down rectangle in GL's
// bottom-up window coordinates, cut to the target.
TRect FlipIntoTarget(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t w, uint32_t h) {
  // With a target 600 high, rows 10 to 110 from the top become 490 to 590 from the bottom. Turning
  // a rectangle that was not cut a second time gives the first one back.
  const int32_t H = static_cast<int32_t>(h);
  TRect r(left, H - bottom, right, H - top);
  r.Intersect(r, TRect(0, 0, static_cast<int32_t>(w), H));
  return r;
}

}  // namespace

TRendererImpl::TRendererImpl() {
  mDepthDisabled = TConfig::IsEnabled(TConfig::kDepthBufferDisable);
  msRendererImplInstance = this;
}

// The vertex set goes first because it was built on the buffer object. Either pointer may still be
// null if nobody asked for the unit square.
TRendererImpl::~TRendererImpl() {
  delete mUnitVertexSet;
  delete mUnitVbo;
  // A renderer made later may have taken the instance pointer over; destroying the earlier one
  // must not clear it.
  if (msRendererImplInstance == this) msRendererImplInstance = nullptr;
}

void TRendererImpl::SetOption(const str& name, const str& value) {
  // The display's render size: the platform sends it with every display
  // change, which is exactly when the display's mode changes.
  if (name == str("width")) {
    // Values that are not positive are stored as 0, since the cast to unsigned would turn -1 into
    // 4294967295.
    const int v = value.to_int();
    mDisplayWidth = v > 0 ? static_cast<uint32_t>(v) : 0;
  } else if (name == str("height")) {
    const int v = value.to_int();
    mDisplayHeight = v > 0 ? static_cast<uint32_t>(v) : 0;
  }
}

bool TRendererImpl::CurrentDepthMask() {
  // A negative value means the mask has not been read yet. GL is asked once and the member
  // followed from then on, so a mask change has to go through ApplyDepthMask or the two fall out
  // of step.
  if (mDepthMask < 0) {
    GLboolean b = GL_TRUE;
    jxGl().GetBooleanv(GL_DEPTH_WRITEMASK, &b);
    mDepthMask = b != GL_FALSE ? 1 : 0;
  }
  return mDepthMask != 0;
}

void TRendererImpl::ApplyDepthMask(bool on) {
  if (CurrentDepthMask() == on) return;
  // Sent straight to GL, unlike the cache's wanted state, so it holds for a clear that follows
  // without a synchronisation.
  jxGl().DepthMask(on ? GL_TRUE : GL_FALSE);
  mDepthMask = on ? 1 : 0;
  Cache()->Touch();  // state an effect commits changed
}

void TRendererImpl::ApplyFrontFace(GLenum face) {
  // 0 stands for "not read yet"; neither GL_CW nor GL_CCW has that value. As with the depth mask,
  // GL is asked once and the member is trusted afterwards.
  if (mFrontFace == 0) {
    GLint f = GL_CCW;
    jxGl().GetIntegerv(GL_FRONT_FACE, &f);
    mFrontFace = static_cast<GLenum>(f);
  }
  if (mFrontFace == face) return;
  jxGl().FrontFace(face);
  mFrontFace = face;
  Cache()->Touch();
}

bool TRendererImpl::BeginDraw() {
  TGlStateCache* cache = Cache();
  cache->RestartStreamRing();
  if (mDepthDisabled) {
    cache->Want(TGlStateCache::kDepthTest, false);
    cache->SynchronizeCvAndGlStates();
    return true;
  }
  // glClear leaves the depth buffer alone while the depth mask is off, so the mask is turned on
  // for the clear and then set back to what it was.
  const bool saved = CurrentDepthMask();
  ApplyDepthMask(true);
  // Must come before the clear, which works on the bound render target and within the scissor box
  // GL holds at that moment.
  cache->SynchronizeCvAndGlStates();
  jxGl().Clear(GL_DEPTH_BUFFER_BIT);
  ApplyDepthMask(saved);
  return true;
}

bool TRendererImpl::Begin2d() {
  TGlStateCache* cache = Cache();
  cache->Want(TGlStateCache::kLighting, false);
  cache->Want(TGlStateCache::kCullFace, false);
  return true;
}

void TRendererImpl::SetAlphaTestOn(uint8_t reference) {
  if (!sAlphaTestWarned) {
    sAlphaTestWarned = true;
    jxWriteDbg("WARNING: Alpha testing requested.  Alpha testing is slow on older iPhone hardware.");
  }
  TGlStateCache* cache = Cache();
  cache->Want(TGlStateCache::kAlphaTest, true);
  // Maps 0 to 255 onto GL's 0 to 1: a reference of 128 becomes about 0.502, and fragments whose
  // alpha equals the reference still pass.
  cache->WantAlphaFunc(GL_GEQUAL, static_cast<float>(reference) / 255.0f);
}

void TRendererImpl::SetWorldMatrix(const TMat4& m) {
  mWorld = m;
  ComputeModelViewMatrix();
}

void TRendererImpl::SetViewMatrix(const TMat4& m) {
  mView = m;
  ComputeModelViewMatrix();
}

void TRendererImpl::SetProjectionMatrix(const TMat4& m) {
  mProjection = m;
  ComputeProjectionMatrix();
}

// World comes first because vertices are row vectors. Both setters end here, so the cache follows
// a change of either matrix. It replaces the top of the stack, so inside a pushed scope the change
// lasts only until the pop.
void TRendererImpl::ComputeModelViewMatrix() { Cache()->SetModelView(mWorld * mView); }

void TRendererImpl::ComputeProjectionMatrix() { Cache()->SetProjection(mProjection); }

// The size that flipping, clamping and the partial-clip test work with. It follows mRenderTarget,
// which is why the methods that begin and end a target change that member before they set a
// viewport or clip.
void TRendererImpl::GetRenderTargetDims(uint32_t& width, uint32_t& height) const {
  if (mRenderTarget) {
    width = mRenderTarget->GetWidth();
    height = mRenderTarget->GetHeight();
    return;
  }
  width = mDisplayWidth;
  height = mDisplayHeight;
}

void TRendererImpl::SetOrthogonalProjection(float near, float far) {
  uint32_t w, h;
  GetRenderTargetDims(w, h);
  const int32_t W = static_cast<int32_t>(w), H = static_cast<int32_t>(h);
  const TRect& v = mViewport;
  // The part of the viewport hanging over the target's edge is left out of the range, to match the
  // cut SetViewport makes. For -50 to 750 on an 800 pixel target, left is 50 and right is 750 + 50
  // = 800: 750 units for the 750 pixels left, so the picture is cut and not squeezed.
  const float left = v.left < 0 ? static_cast<float>(-v.left) : 0.0f;
  const float right = static_cast<float>(std::min(v.right, W) - v.left);
  const float bottom = static_cast<float>(std::min(v.bottom, H) - v.top);
  const float top = v.top < 0 ? static_cast<float>(-v.top) : 0.0f;
  // A texture's rows run top-down from GL's row 0, as uploads, fills,
  // copies and locks see them, and its viewport and clipping are not
  // turned: the top of the picture goes to the bottom of the GL range.
  // Only the screen is shown bottom-up.
  if (mRenderTarget)
    mProjection.Orthogonal(left, right, top, bottom, near, far);
  else
    mProjection.Orthogonal(left, right, bottom, top, near, far);
  ComputeProjectionMatrix();
}

void TRendererImpl::PushOrthographicProjection(bool viewportSize) {
  uint32_t w, h;
  if (viewportSize) {
    // A viewport whose edges are the wrong way round counts as empty; without the max its negative
    // size would become a huge unsigned one.
    w = static_cast<uint32_t>(std::max(0, mViewport.right - mViewport.left));
    h = static_cast<uint32_t>(std::max(0, mViewport.bottom - mViewport.top));
  } else {
    GetRenderTargetDims(w, h);
  }
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The y range is turned for the screen and not for a texture, as in SetOrthogonalProjection.
  // mProjection is left alone, so PopOrthographicProjection brings the earlier matrix back without
  // computing it again.
  if (mRenderTarget)
    Cache()->PushOrtho(0.0f, fw, 0.0f, fh, mPushedNear, mPushedFar);
  else
    Cache()->PushOrtho(0.0f, fw, fh, 0.0f, mPushedNear, mPushedFar);
}

void TRendererImpl::PopOrthographicProjection() {
  Cache()->PopProjection();
}

void TRendererImpl::SetViewport(int left, int top, int right, int bottom) {
  // Kept uncut: SetOrthogonalProjection needs the overhang, and callers that save and restore the
  // viewport need the rectangle they were given.
  mViewport = TRect(left, top, right, bottom);
  uint32_t w, h;
  GetRenderTargetDims(w, h);
  const int W = static_cast<int>(w), H = static_cast<int>(h);
  // Each edge is clamped by itself. On an 800 pixel wide target -50 to 750 becomes 0 to 750, and
  // 900 to 1000 becomes the empty 800 to 800, so GL never gets a negative size.
  auto clamp = [](int x, int limit) { return std::max(0, std::min(x, limit)); };
  Cache()->SetViewport(TRect(clamp(left, W), clamp(top, H), clamp(right, W), clamp(bottom, H)));
}

void TRendererImpl::SetClipRectangle(const TURect& rect) {
  mClipRect = rect;
  uint32_t w, h;
  GetRenderTargetDims(w, h);
  TGlStateCache* cache = Cache();
  // A rectangle covering the whole target cuts nothing, so the scissor test is turned off for it.
  // The box is handed on either way.
  const bool partial = rect.left > 0 || rect.right < static_cast<int32_t>(w) || rect.top > 0 ||
                       rect.bottom < static_cast<int32_t>(h);
  cache->Want(TGlStateCache::kScissorTest, partial);
  cache->SetScissor(TRect(rect.left, rect.top, rect.right, rect.bottom));
}

void TRendererImpl::ClearZBuffer(float) {
  if (mDepthDisabled) return;
  // Both the depth mask and the scissor limit glClear, so both are opened for it. The clip is only
  // wanted state and needs the synchronisation before the clear; the mask is applied at once. The
  // clip put back afterwards reaches GL at the next synchronisation.
  const bool savedMask = CurrentDepthMask();
  ApplyDepthMask(true);
  const TURect savedClip = mClipRect;
  uint32_t w, h;
  GetRenderTargetDims(w, h);
  SetClipRectangle(TURect(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)));
  Cache()->SynchronizeCvAndGlStates();
  jxGl().Clear(GL_DEPTH_BUFFER_BIT);
  SetClipRectangle(savedClip);
  ApplyDepthMask(savedMask);
}

bool TRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
  // Set before the viewport and clip are pushed, since both are measured against this texture's
  // size. The failing paths below reset it and leave the cache's target stack as they found it, so
  // after false there is nothing for EndRenderTarget to undo.
  mRenderTarget = texture;
  if (!texture) return false;
  if (texture->GetLoadState() == TAsset::kNotLoaded) texture->InternalLoadNow();
  TGLESTextureData* data = texture->GetStorage(false);
  if (!data) {
    // Pushing "no texture data" would make the screen the target.
    jxWriteDbg(str::getFormatted("BeginRenderTarget: texture %s has no GL storage", texture->GetName()));
    mRenderTarget.reset();
    return false;
  }
  TGlStateCache* cache = Cache();
  cache->PushRenderTarget(data);
  // Bound now rather than at the next draw, so that a texture that cannot be
  // attached is refused here instead of being drawn into unseen.
  cache->SynchronizeCvAndGlStates();
  // The synchronisation tries to attach the texture. If the frame buffer object is not bound or
  // holds another target, the push is undone and synchronised again, so that GL is back on the
  // previous target.
  if (!cache->GetFrameBuffer()->IsBound() || cache->GetFrameBuffer()->GetTarget() != data) {
    cache->PopRenderTarget();
    cache->SynchronizeCvAndGlStates();
    mRenderTarget.reset();
    return false;
  }
  const int32_t w = static_cast<int32_t>(texture->GetWidth());
  const int32_t h = static_cast<int32_t>(texture->GetHeight());
  // The renderer's own stacks are used when there is one, so that EndRenderTarget can pop back to
  // the previous rectangles. Without one they are set directly.
  if (TRenderer* renderer = TRenderer::Peek()) {
    renderer->PushViewport(TRect(0, 0, w, h));
    renderer->PushClippingRectangle(TURect(0, 0, w, h));
  } else {
    SetViewport(0, 0, w, h);
    SetClipRectangle(TURect(0, 0, w, h));
  }
  return true;
}

void TRendererImpl::EndRenderTarget() {
  TGlStateCache* cache = Cache();
  cache->PopRenderTarget();
  // The screen's viewport and clipping rectangle are restored against the
  // screen's size, not the texture's.
  mRenderTarget.reset();
  if (TRenderer* renderer = TRenderer::Peek()) {
    renderer->PopViewport();
    renderer->PopClippingRectangle();
  }
  cache->WantColorWrite(true);
  // The previous target is bound again now, not at the next draw: whoever
  // reads the screen after the frame must not find the texture bound.
  cache->SynchronizeCvAndGlStates();
}

void TRendererImpl::FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& colour,
                             const std::shared_ptr<TTexture>& texture) {
  TGlStateCache* cache = Cache();
  // Blending is off so that the colour replaces what is there, its alpha included. Both ways out
  // put the caller's setting back.
  const bool blend = cache->Wanted(TGlStateCache::kBlend);
  cache->Want(TGlStateCache::kBlend, false);

  if (texture) {
    if (TGLESTextureData* data = texture->GetStorage(false))
      data->FillRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                     static_cast<int>(bottom), colour);
    cache->Want(TGlStateCache::kBlend, blend);
    return;
  }

  uint32_t w, h;
  GetRenderTargetDims(w, h);
  const int32_t W = static_cast<int32_t>(w), H = static_cast<int32_t>(h);
  // Pushed so that SetOrtho below overwrites the pushed projection and not the caller's; the two
  // pops at the end uncover the old matrices.
  cache->PushModelView(TMat4::IDENTITY);
  cache->PushProjection(TMat4::IDENTITY);
  const TRect savedViewport = mViewport;
  const TURect savedClip = mClipRect;

  // right and bottom name the last column and row filled, hence the + 1 in the draw. On a 600 row
  // screen, top 0 and bottom 9 give t = 590 and b = 599, drawn from 590 to 600: ten rows. A
  // texture target is not turned and keeps top and bottom.
  int32_t t = static_cast<int32_t>(top), b = static_cast<int32_t>(bottom);
  if (OnScreen()) {
    // SetClipRectangle overwrites mClipRect with the turned rectangle, which is why the original
    // was saved above and is set again after the draw.
    const TRect clip = FlipIntoTarget(savedClip.left, savedClip.top, savedClip.right, savedClip.bottom, w, h);
    SetClipRectangle(TURect(clip));
    SetViewport(0, 0, W, H);
    // Rows top..bottom counted from the top are GL rows H-1-bottom ..
    // H-1-top counted from the bottom.
    t = H - 1 - static_cast<int32_t>(bottom);
    b = H - 1 - static_cast<int32_t>(top);
  }
  cache->SetOrtho(0.0f, static_cast<float>(W), 0.0f, static_cast<float>(H), -1.0f, 1.0f);
  cache->WantColor(TColor32(colour));
  TGLESTextureData* savedTexture = cache->WantedTexture();
  // Without a texture the rectangle takes the plain colour.
  cache->WantTexture(nullptr);
  GL::DrawRect(static_cast<int16_t>(left), static_cast<int16_t>(t), static_cast<int16_t>(right + 1),
               static_cast<int16_t>(b + 1));
  if (OnScreen()) {
    SetClipRectangle(savedClip);
    SetViewport(savedViewport.left, savedViewport.top, savedViewport.right, savedViewport.bottom);
  }
  cache->WantTexture(savedTexture);
  cache->PopModelView();
  cache->PopProjection();
  cache->Want(TGlStateCache::kBlend, blend);
}

void TRendererImpl::DrawVertices(TRenderer::EDrawType type, const TVertexSet& set) {
  if (set.GetCount() == 0) return;
  InternalDrawVertices(type, set, nullptr, 0);
}

void TRendererImpl::DrawIndexedVertices(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
                                        int32_t count) {
  InternalDrawVertices(type, set, indices, count);
}

void TRendererImpl::PerformDraw(GLenum mode, const TVertexSet& set, const uint16_t* indices, int32_t count) {
  GL::DrawMesh(static_cast<int32_t>(mode), static_cast<TVert*>(set.GetData()), set.GetCount(), mTexture, indices,
               indices ? static_cast<uint32_t>(count) : set.GetCount());
}

// Returns which shortcuts leave the picture as it was. Nearest sampling equals linear filtering
// when texels fall exactly on pixels, and source-alpha blending of opaque over anything gives the
// source. It walks the vertices in threes, so it is right only for separate triangles without
// indices, in the lit vertex layout.
uint32_t TRendererImpl::DrawShortcuts(const uint8_t* vertices, uint32_t count, const TGLESTextureData* data,
                                      const TGlStateCache* cache, int* unitPixels) {
  bool nearest = data->SamplesLinearly();
  // Lighting replaces the vertex colours, alpha included, so only unlit
  // batches are known to be opaque from their colour words.
  bool noBlend = cache->Wanted(TGlStateCache::kBlend) && !cache->Wanted(TGlStateCache::kLighting) &&
                 cache->WantedBlendSrc() == GL_SRC_ALPHA &&
                 cache->WantedBlendDst() == GL_ONE_MINUS_SRC_ALPHA && data->HasOpaqueTexels();
  // One or two vertices left over make no triangle and GL does not draw them: of 23 vertices, 21
  // are looked at.
  const uint32_t n = count - count % 3;
  if ((!nearest && !noBlend) || n == 0) return 0;
  // The storage size, not the picture's, since texture coordinates span the whole storage.
  const float w = static_cast<float>(data->mStorageWidth), h = static_cast<float>(data->mStorageHeight);
  if (nearest && w > 0.0f && h > 0.0f) {
    // -1 means not worked out yet. The answer is kept by the caller, because the matrices and
    // viewport stay the same over the runs of one set; they must already be the ones the draw will
    // use.
    if (*unitPixels < 0) *unitPixels = UnitPixels(cache) ? 1 : 0;
    nearest = *unitPixels != 0;
  } else {
    nearest = false;
  }
  // TLitVert and TTransformedLitVert alike: position, colour word (alpha in
  // its high byte in either byte order), texture coordinate.
  constexpr size_t kStride = sizeof(TTransformedLitVert);
  constexpr size_t kColour = offsetof(TTransformedLitVert, mColor), kUV = offsetof(TTransformedLitVert, mUV);
  const uint8_t* v = vertices;
  // Stops as soon as both shortcuts are ruled out. One failing vertex anywhere rules a shortcut
  // out for the whole batch.
  for (uint32_t i = 0; i < n && (nearest || noBlend); i += 3) {
    float first[2] = {0.0f, 0.0f};
    for (uint32_t k = 0; k < 3; ++k, v += kStride) {
      if (noBlend) {
        // The alpha test holds whether or not the colours were already put in GL's order:
        // InternalDrawVertices asks before StreamVerts, DrawEachRun after it.
        uint32_t colour;
        std::memcpy(&colour, v + kColour, 4);
        noBlend = colour >> 24 == 255u;
      }
      if (!nearest) continue;
      float p[2], uv[2], off[2];
      std::memcpy(p, v, sizeof p);
      std::memcpy(uv, v + kUV, sizeof uv);
      // The distance from position to texel must be whole and the same at the three corners, which
      // makes it one texel a pixel in between. With 256 texels, x 100 and u 0.25 give 64 - 100 =
      // -36; x 132 and u 0.375 give 96 - 132 = -36, so it passes. Stretched or turned pictures
      // change the distance and fail. Triangles may differ from each other.
      nearest = NearWhole(uv[0] * w - p[0], &off[0]) && NearWhole(uv[1] * h - p[1], &off[1]) &&
                (k == 0 || (off[0] == first[0] && off[1] == first[1]));
      first[0] = off[0];
      first[1] = off[1];
    }
  }
  return (nearest ? kShortcutNearest : 0u) | (noBlend ? kShortcutNoBlend : 0u);
}

void TRendererImpl::DrawRuns(const TVertexSet& set, const uint16_t* indices, const STextureRun* runs, uint32_t count) {
  if (set.GetCount() == 0 || count == 0) return;
  // The count of 0 is not used: each run carries its own range.
  InternalDrawVertices(TRenderer::kTriangles, set, indices, 0, runs, count);
}

void TRendererImpl::DrawEachRun(GLenum mode, const TVertexSet& set, const uint16_t* indices, const STextureRun* runs,
                                uint32_t count, bool shortcuts) {
  TGlStateCache* cache = Cache();
  const TGlApi& gl = jxGl();
  // The vertices are read here only to test for shortcuts. The draws use the streams the caller
  // has already set, once for all runs.
  const auto* vertices = static_cast<const uint8_t*>(set.GetData());
  const size_t stride = TVertexSet::VertexSize(set.GetType());
  int unitPixels = -1;
  uint32_t before = 0;  // the shortcuts the run before took
  for (uint32_t i = 0; i < count; ++i) {
    const STextureRun& run = runs[i];
    TGLESTextureData* data = run.mStorage;
    // Asked only where one of them could apply.
    const uint32_t taken = shortcuts && run.mCount <= kShortcutVertexLimit &&
                                   (data->SamplesLinearly() || data->HasOpaqueTexels())
                               ? DrawShortcuts(vertices + run.mFirst * stride, run.mCount, data, cache, &unitPixels)
                               : 0u;
    if (taken) {
      // Both must be set before the texture is switched or synchronised below, because that is
      // when blending and sampling reach GL.
      if (taken & kShortcutNoBlend) cache->Want(TGlStateCache::kBlend, false);
      if (taken & kShortcutNearest) data->SetTexelExact(true);
    }
    // Between runs only the texture and the blending a shortcut turns off
    // differ from what GL holds (every run has a texture).
    if (i == 0 || ((taken ^ before) & kShortcutNoBlend)) {
      // If runs 0 and 1 turn blending off and run 2 does not, run 0 synchronises as the first, run
      // 1 only switches the texture because GL still has blending off, and run 2 synchronises to
      // get it back on.
      cache->WantTexture(data);
      cache->SynchronizeCvAndGlStates();
    } else {
      cache->SwitchTexture(data);
    }
    // mFirst counts indices when there are indices, and vertices otherwise.
    if (indices)
      gl.DrawElements(mode, static_cast<GLsizei>(run.mCount), GL_UNSIGNED_SHORT, indices + run.mFirst);
    else
      gl.DrawArrays(mode, static_cast<GLint>(run.mFirst), static_cast<GLsizei>(run.mCount));
    if (taken) {
      // The setting belongs to the texture, which other draws share, so it lasts for one run only.
      // Blending can be set to true without saving it, since that shortcut is taken only when
      // blending was wanted.
      if (taken & kShortcutNearest) data->SetTexelExact(false);
      if (taken & kShortcutNoBlend) cache->Want(TGlStateCache::kBlend, true);
    }
    before = taken;
  }
}

void TRendererImpl::InternalDrawVertices(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
                                         int32_t count, const STextureRun* runs, uint32_t runCount) {
  const GLenum mode = PrimitiveOf(type);
  if (mode == 0xFFFFFFFFu) {
    jxWriteDbg(str::getFormatted(
        "Warning: Illegal type(%d) provided for DrawType in DrawVertices. Aborting DrawVertices.\n",
        static_cast<int32_t>(type)));
    return;
  }
  // Runs come with a count of 0, so they are let through here.
  if (indices && count <= 0 && !runs) return;
  TGlStateCache* cache = Cache();
  TGLESTextureData* data = runs ? runs[0].mStorage : CurrentTextureData();
  cache->WantTexture(data);

  uint32_t w, h;
  GetRenderTargetDims(w, h);
  const TRect savedViewport = mViewport;
  const TURect savedClip = mClipRect;
  const bool onScreen = OnScreen();
  const bool preScaled = set.GetType() == TVertexSet::kPreScaledTransformedLitVert;
  // GL's window rows count from the bottom on the screen, so clip and viewport are turned for this
  // draw and restored below. Pre-scaled vertices get a viewport of their own in the switch.
  if (onScreen) {
    const TRect clip = FlipIntoTarget(savedClip.left, savedClip.top, savedClip.right, savedClip.bottom, w, h);
    SetClipRectangle(TURect(clip));
    if (!preScaled) {
      const TRect vp = FlipIntoTarget(savedViewport.left, savedViewport.top, savedViewport.right,
                                      savedViewport.bottom, w, h);
      SetViewport(vp.left, vp.top, vp.right, vp.bottom);
    }
  }

  switch (set.GetType()) {
    case TVertexSet::kVert:
      cache->Want(TGlStateCache::kVertexArray, true);
      cache->Want(TGlStateCache::kTexCoordArray, true);
      cache->Want(TGlStateCache::kNormalArray, true);
      // These vertices carry normals and no colours, so GL's lighting colours them. It is turned
      // off again at the end.
      cache->Want(TGlStateCache::kLighting, true);
      // StreamVerts changes nothing when it returns false, so SetVerts can take over with the
      // vertices where they are.
      if (!cache->StreamVerts(set)) cache->SetVerts(set);
      if (runs)
        DrawEachRun(mode, set, indices, runs, runCount, false);
      else
        PerformDraw(mode, set, indices, count);
      break;
    case TVertexSet::kLitVert:
    case TVertexSet::kTransformedLitVert: {
      cache->Want(TGlStateCache::kVertexArray, true);
      cache->Want(TGlStateCache::kTexCoordArray, true);
      cache->Want(TGlStateCache::kColorArray, true);
      if (runs) {
        if (!cache->StreamVerts(set)) cache->SetVerts(set);
        DrawEachRun(mode, set, indices, runs, runCount, msDrawShortcuts && mode == GL_TRIANGLES && !indices);
        break;
      }
      int unitPixels = -1;
      // Asked after the viewport was turned above, because the pixel test reads the cache's wanted
      // viewport.
      const uint32_t shortcuts = msDrawShortcuts && data && mode == GL_TRIANGLES && !indices &&
                                         set.GetCount() <= kShortcutVertexLimit
                                     ? DrawShortcuts(static_cast<const uint8_t*>(set.GetData()), set.GetCount(), data,
                                                     cache, &unitPixels)
                                     : 0u;
      if (!cache->StreamVerts(set)) cache->SetVerts(set);
      if (shortcuts & kShortcutNoBlend) cache->Want(TGlStateCache::kBlend, false);
      if (shortcuts & kShortcutNearest) data->SetTexelExact(true);
      PerformDraw(mode, set, indices, count);
      if (shortcuts & kShortcutNearest) data->SetTexelExact(false);
      if (shortcuts & kShortcutNoBlend) cache->Want(TGlStateCache::kBlend, true);
      break;
    }
    case TVertexSet::kPreScaledTransformedLitVert:
      // The positions are already in target pixels: the whole target as viewport, a projection of
      // the same size and an identity model view leave them where they are.
      SetViewport(0, 0, static_cast<int>(w), static_cast<int>(h));
      cache->Want(TGlStateCache::kVertexArray, true);
      cache->Want(TGlStateCache::kTexCoordArray, true);
      cache->Want(TGlStateCache::kColorArray, true);
      if (!cache->StreamVerts(set)) cache->SetVerts(set);
      PushOrthographicProjection(false);
      cache->PushModelView(TMat4::IDENTITY);
      if (runs)
        DrawEachRun(mode, set, indices, runs, runCount, false);
      else
        PerformDraw(mode, set, indices, count);
      cache->PopModelView();
      PopOrthographicProjection();
      break;
    case TVertexSet::kVbo: {
      const TVbo* vbo = set.GetVbo();
      // Without a GL buffer nothing is drawn. This leaves the switch and not the method, so the
      // state below is still put back.
      if (!vbo || vbo->GetName() == 0) break;
      cache->Want(TGlStateCache::kVertexArray, true);
      cache->Want(TGlStateCache::kTexCoordArray, true);
      // One colour for the whole set, as no colour array is turned on here.
      cache->WantColor(set.GetColor());
      cache->SetVerts(set);
      cache->SynchronizeCvAndGlStates();
      if (indices)
        jxGl().DrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
      else
        jxGl().DrawArrays(mode, 0, static_cast<GLsizei>(set.GetCount()));
      break;
    }
    default:
      break;
  }

  if (onScreen) SetClipRectangle(savedClip);
  // The pre-scaled case replaces the viewport on a texture target too, so it is restored there as
  // well.
  if (onScreen || preScaled)
    SetViewport(savedViewport.left, savedViewport.top, savedViewport.right, savedViewport.bottom);
  // An array left on would make a later draw read a stream it did not set. This is wanted state
  // only: if the next draw turns the same arrays on again, no GL call results.
  cache->Want(TGlStateCache::kVertexArray, false);
  cache->Want(TGlStateCache::kTexCoordArray, false);
  cache->Want(TGlStateCache::kColorArray, false);
  cache->Want(TGlStateCache::kNormalArray, false);
  cache->Want(TGlStateCache::kLighting, false);
  cache->WantTexture(nullptr);
}

void TRendererImpl::SetLight(uint32_t index, const TLight* light) {
  // Four lights are served; a higher index is ignored. Lights go straight to GL and are not
  // mirrored in the cache.
  if (index >= 4) return;
  const TGlApi& gl = jxGl();
  const GLenum unit = GL_LIGHT0 + index;
  if (light && light->mEnabled)
    gl.Enable(unit);
  else
    gl.Disable(unit);
  // A null light only turns the unit off. A light that is present but disabled still has its
  // values sent.
  if (!light) return;
  auto colour = [](const TColor& c, GLfloat* out) {
    out[0] = c.red;
    out[1] = c.green;
    out[2] = c.blue;
    out[3] = c.alpha;
  };
  GLfloat v[4];
  colour(light->mAmbient, v);
  gl.Lightfv(unit, GL_AMBIENT, v);
  colour(light->mDiffuse, v);
  gl.Lightfv(unit, GL_DIFFUSE, v);
  colour(light->mSpecular, v);
  gl.Lightfv(unit, GL_SPECULAR, v);
  auto pointLight = [&]() {
    // A fourth component of 1 makes this a place, so attenuation by distance applies. GL
    // transforms it by the model view matrix it holds at this call, not by one merely wanted in
    // the cache.
    const GLfloat p[4] = {light->mPosition.x, light->mPosition.y, light->mPosition.z, 1.0f};
    gl.Lightfv(unit, GL_POSITION, p);
    gl.Lightf(unit, GL_CONSTANT_ATTENUATION, light->mAttenuation0);
    gl.Lightf(unit, GL_LINEAR_ATTENUATION, light->mAttenuation1);
    gl.Lightf(unit, GL_QUADRATIC_ATTENUATION, light->mAttenuation2);
  };
  switch (light->mType) {
    case TLight::kDirectional: {
      // A fourth component of 0 makes GL take this as a direction, infinitely far away and without
      // attenuation.
      const GLfloat d[4] = {light->mDirection.x, light->mDirection.y, light->mDirection.z, 0.0f};
      gl.Lightfv(unit, GL_POSITION, d);
      break;
    }
    case TLight::kPoint:
      pointLight();
      break;
    case TLight::kSpot: {
      const GLfloat d[3] = {light->mDirection.x, light->mDirection.y, light->mDirection.z};
      gl.Lightfv(unit, GL_SPOT_DIRECTION, d);
      pointLight();
      break;
    }
    default:
      jxWriteDbg(str::getFormatted("ERROR: Illegal light type (%d) given to SetLight.", light->mType));
      break;
  }
}

void TRendererImpl::SetMaterial(const TMaterial& material) {
  const TGlApi& gl = jxGl();
  auto set = [&](GLenum pname, const TColor& c) {
    const GLfloat v[4] = {c.red, c.green, c.blue, c.alpha};
    // OpenGL ES 1.1 accepts no other face value here; front and back cannot be given different
    // materials.
    gl.Materialfv(GL_FRONT_AND_BACK, pname, v);
  };
  set(GL_DIFFUSE, material.mDiffuse);
  set(GL_AMBIENT, material.mAmbient);
  set(GL_SPECULAR, material.mSpecular);
  set(GL_EMISSION, material.mEmissive);
  gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, material.mPower);
}

// 1 means flat; any other value gives smooth shading.
void TRendererImpl::SetShadeMode(int32_t mode) { jxGl().ShadeModel(mode == 1 ? GL_FLAT : GL_SMOOTH); }

void TRendererImpl::SetAmbientColor(const TColor& colour) {
  // The scene's own ambient light, which GL adds to that of the separate lights.
  const GLfloat v[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  jxGl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
}

int32_t TRendererImpl::GetMaxTextureSize() { return TGLESTextureData::QueryMaxTextureSize(); }

TVbo* TRendererImpl::GetUnitTextureVbo() {
  if (!mUnitVbo) {
    // The corners go round the square, so they draw as a triangle fan; as a strip the two
    // triangles would overlap. Texture coordinates equal positions.
    TVboVertex square[4] = {
        {TVec3(1, 0, 0), TVec2(1, 0)},
        {TVec3(0, 0, 0), TVec2(0, 0)},
        {TVec3(0, 1, 0), TVec2(0, 1)},
        {TVec3(1, 1, 0), TVec2(1, 1)},
    };
    // Made on first use and kept for the renderer's life. The caller gets a pointer that is not
    // its own to delete.
    mUnitVbo = new TVbo(TVbo::kStatic, sizeof square);
    mUnitVbo->AssignRange(0, square, sizeof square);
  }
  return mUnitVbo;
}

TVertexSet* TRendererImpl::GetUnitTextureVertexSet() {
  if (!mUnitVertexSet)
    mUnitVertexSet = new TVertexSet(GetUnitTextureVbo(), 0, nullptr, 4 * sizeof(TVboVertex),
                                    TColor32(255, 255, 255, 255));
  return mUnitVertexSet;
}

void TRendererImpl::PostEndDraw(bool present) {
  TRenderer* renderer = TRenderer::Peek();
  // A request for a capture stays pending through a frame that is not presented.
  if (!present || !renderer) return;
  const std::shared_ptr<TTexture> capture = renderer->GetCaptureTexture();
  if (!capture) return;
  if (!renderer->BeginRenderTarget(capture)) {
    // The request is dropped on failure as well as after success, so a texture that cannot be a
    // target is not tried again every frame.
    renderer->SetCaptureTexture(nullptr);
    return;
  }
  // SetTexture below replaces mTexture, so the current one is held here and set again at the end.
  const std::shared_ptr<TTexture> savedTexture = mTexture;
  if (renderer->Begin2d()) {
    SetTexture(capture);
    SetBlendMode(TEffect::kBlendOff);
    const float W = static_cast<float>(mDisplayWidth), H = static_cast<float>(mDisplayHeight);
    const TColor32 white(255, 255, 255, 255);
    TTransformedLitVert v[4] = {
        {TVec3(0, 0, 0), white, TVec2(0, 1)},
        {TVec3(W - 1, 0, 0), white, TVec2(1, 1)},
        {TVec3(W - 1, H - 1, 0), white, TVec2(1, 0)},
        {TVec3(0, H - 1, 0), white, TVec2(0, 0)},
    };
    renderer->DrawVertices(TRenderer::kTriangleFan, TVertexSet(v, 4));
    renderer->End2d();
  }
  renderer->EndRenderTarget();
  SetTexture(savedTexture);
  renderer->SetCaptureTexture(nullptr);
}

namespace GL {

void DrawRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  TGlStateCache* cache = TGlStateCache::Get();
  // In strip order: the first three corners make one triangle and the last three the other. The
  // array lives on the stack and the cache keeps only its address, so the draw has to be issued
  // before returning. Colour, matrices and texture are whatever the caller wanted.
  const GLfloat p[12] = {
      static_cast<GLfloat>(left),  static_cast<GLfloat>(top),    0.0f,
      static_cast<GLfloat>(right), static_cast<GLfloat>(top),    0.0f,
      static_cast<GLfloat>(left),  static_cast<GLfloat>(bottom), 0.0f,
      static_cast<GLfloat>(right), static_cast<GLfloat>(bottom), 0.0f,
  };
  // Only positions: any other array left on would be read from a stale
  // pointer.
  cache->Want(TGlStateCache::kVertexArray, true);
  cache->Want(TGlStateCache::kTexCoordArray, false);
  cache->Want(TGlStateCache::kColorArray, false);
  cache->Want(TGlStateCache::kNormalArray, false);
  cache->SetPositions(p, 4);
  cache->SynchronizeCvAndGlStates();
  jxGl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  cache->Want(TGlStateCache::kVertexArray, false);
}

void DrawTexturedRect(int16_t left, int16_t top, int16_t right, int16_t bottom, float uLeft, float vTop,
                      float uRight, float vBottom) {
  // Strip order, left to right and then the next row; the texture coordinates below must follow
  // the same order.
  const TVec2 corners[4] = {TVec2(left, top), TVec2(right, top), TVec2(left, bottom), TVec2(right, bottom)};
  const TVec2 uv[4] = {TVec2(uLeft, vTop), TVec2(uRight, vTop), TVec2(uLeft, vBottom), TVec2(uRight, vBottom)};
  DrawTexturedQuad(corners, uv);
}

void DrawTexturedQuad(const TVec2* corners, const TVec2* uv) {
  TGlStateCache* cache = TGlStateCache::Get();
  const TColor32 white(255, 255, 255, 255);
  TLitVert v[4];
  // The caller's four corners have to be in strip order, since 0, 1, 2 and 1, 2, 3 become the
  // triangles. They may form any quadrilateral.
  for (int i = 0; i < 4; ++i) v[i] = TLitVert{TVec3(corners[i].x, corners[i].y, 0), white, uv[i]};
  cache->Want(TGlStateCache::kVertexArray, true);
  cache->Want(TGlStateCache::kTexCoordArray, true);
  cache->Want(TGlStateCache::kColorArray, true);
  cache->Want(TGlStateCache::kNormalArray, false);
  // The streams refer to v itself, so it must stay alive until the draw call below has read it.
  cache->SetVerts(TVertexSet(v, 4));
  cache->SynchronizeCvAndGlStates();
  jxGl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  cache->Want(TGlStateCache::kVertexArray, false);
  cache->Want(TGlStateCache::kTexCoordArray, false);
  cache->Want(TGlStateCache::kColorArray, false);
}

void DrawMesh(int32_t mode, TVert*, uint32_t vertexCount, const std::shared_ptr<TTexture>&, const uint16_t* indices,
              uint32_t count) {
  // The vertex pointer and texture arguments are not used: streams and texture come from the
  // cache, so the caller must have set them there. With indices `count` says how much to draw,
  // without them `vertexCount` does.
  TGlStateCache::Get()->SynchronizeCvAndGlStates();
  if (indices)
    jxGl().DrawElements(static_cast<GLenum>(mode), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
  else
    jxGl().DrawArrays(static_cast<GLenum>(mode), 0, static_cast<GLsizei>(vertexCount));
}

void ReadPixelsIntoSubImage(int x, int y, int width, int height, int pitch, int, uint8_t* destination) {
  if (width <= 0 || height <= 0 || !destination) return;
  // Makes the wanted render target the bound one, so that the pixels come from it.
  TGlStateCache::Get()->SynchronizeCvAndGlStates();
  const TGlApi& gl = jxGl();
  // pitch is in pixels of four bytes. When rows are packed GL can write straight into the
  // destination; OpenGL ES 1.1 has no setting for a longer row, so other pitches go through a
  // scratch buffer.
  if (pitch == width) {
    gl.ReadPixels(x, y, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, destination);
    return;
  }
  const std::shared_ptr<TRawMemoryCache> scratch = TRawMemoryCache::GetInstance();
  const size_t row = static_cast<size_t>(width) * 4;
  uint8_t* rows = scratch->LockCache(static_cast<uint32_t>(row * static_cast<size_t>(height)));
  if (!rows) return;  // another transfer holds the scratch buffer (logged)
  gl.ReadPixels(x, y, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, rows);
  // For width 100 and pitch 128 each row copies 400 bytes and moves on by 512; the 112 bytes
  // between rows keep what they held. Rows stay in GL's order, the one at y first.
  for (int i = 0; i < height; ++i)
    std::memcpy(destination + static_cast<size_t>(i) * static_cast<size_t>(pitch) * 4, rows + row * i, row);
  scratch->UnlockCache();
}

bool MirroredWrapParameter(GLint* value) {
  // The raw value 1 is no wrap mode GL accepts; mirrored repeat is an
  // extension of OpenGL ES 1.1.
  static int sMirror = -1;
  // GL is asked once and the answer kept for the life of the process. A null string counts as no
  // support, so the first call needs a current context.
  if (sMirror < 0) {
    const auto* ext = reinterpret_cast<const char*>(jxGl().GetString(GL_EXTENSIONS));
    sMirror = ext && std::strstr(ext, "GL_OES_texture_mirrored_repeat") ? 1 : 0;
  }
  *value = sMirror ? GL_MIRRORED_REPEAT_OES : GL_CLAMP_TO_EDGE;
  // There is a usable value either way: without the extension, edges are clamped and not mirrored.
  return true;
}

}  // namespace GL

}  // namespace CV52
