/*
 * Keeps GL's fixed-function state twice, as wanted and as applied, and sends GL the differences
 * when a draw needs them. Drawing code changes the wanted values and the stacks;
 * SynchronizeCvAndGlStates compares them with the applied ones, calls GL where they differ and
 * records what it sent. Vertices come in through SetVerts, which points into the caller's memory,
 * or StreamVerts, which fills a buffer object at once; both leave streams for the next
 * synchronisation. Each thread has its own cache, built on first use from the state GL reports.
 * Code that deletes a texture or buffer must have the cache forget it.
 */
#include "core/render/gles/glstatecache.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cstring>

#include "core/render/glapi.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/vbo.h"
#include "core/render/vertexset.h"

namespace CV52 {

// Indexed by the enable constants such as kVertexArray and kBlend, so the order must match theirs.
// The client arrays have to stay in front: the loops treat an index up to kNormalArray as one for
// EnableClientState and a later one for Enable.
const GLenum TGlStateCache::GL_ENUMS[kEnableCount] = {
    GL_VERTEX_ARRAY,   GL_TEXTURE_COORD_ARRAY,  GL_COLOR_ARRAY,   GL_NORMAL_ARRAY,
    GL_BLEND,          GL_SCISSOR_TEST,         GL_DEPTH_TEST,    GL_ALPHA_TEST,
    GL_POINT_SMOOTH,   GL_LINE_SMOOTH,          GL_LIGHTING,      GL_CULL_FACE,
    GL_SAMPLE_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_MULTISAMPLE,
    GL_POLYGON_OFFSET_FILL, GL_RESCALE_NORMAL,  GL_NORMALIZE,     GL_COLOR_LOGIC_OP,
    GL_DITHER,         GL_STENCIL_TEST,         GL_COLOR_MATERIAL,
};

TJxTLS TGlStateCache::msGlStateCaches;

namespace {

// Shared by every cache: colours are converted during synchronisation only,
// which happens on the drawing thread.
std::vector<uint8_t>& ColorArrayBuffer() {
  static std::vector<uint8_t> sColorArrayBuffer;
  return sColorArrayBuffer;
}

// GL reports x, y, width and height, while the cache keeps edges: 10, 20, 100, 50 becomes a box
// from 10, 20 to 110, 70. SynchronizeCvAndGlStates turns the edges back into sizes.
TRect ReadBox(GLenum pname) {
  GLint v[4] = {0, 0, 0, 0};
  jxGl().GetIntegerv(pname, v);
  return TRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

// GL writes sixteen floats from the first element on, so the rows of TMat4 must lie in memory
// without gaps.
TMat4 ReadMatrix(GLenum pname) {
  TMat4 m;
  jxGl().GetFloatv(pname, &m.m[0][0]);
  return m;
}

// A box turned inside out (an empty intersection) has no size; GL would
// refuse a negative one and keep the previous box.
inline GLsizei Extent(int32_t from, int32_t to) { return to > from ? to - from : 0; }

}  // namespace

// Builds the cache when this thread has none yet. The constructor queries GL, so a context must be
// current at that first call. tCurrent is set again even when the cache was there already.
TGlStateCache* TGlStateCache::GetSlow() {
  auto* cache = static_cast<TGlStateCache*>(msGlStateCaches.GetPointer());
  if (!cache) {
    cache = new TGlStateCache();
    msGlStateCaches.SetPointer(cache);
  }
  tCurrent = cache;
  return cache;
}

// Gives null where the thread has no cache, and never builds one, so it makes no GL calls.
TGlStateCache* TGlStateCache::PeekSlow() { return static_cast<TGlStateCache*>(msGlStateCaches.GetPointer()); }

// Both pointers are cleared before the delete, so neither leads to a cache being torn down. The
// destructor deletes GL buffers, which needs the context to be current still.
void TGlStateCache::DestroyCurrent() {
  auto* cache = static_cast<TGlStateCache*>(msGlStateCaches.GetPointer());
  msGlStateCaches.SetPointer(nullptr);
  tCurrent = nullptr;
  delete cache;
}

// Wanted and applied values start out equal, so the first synchronisation sends only what was
// changed since. Most are read from GL; the alpha function and unpack alignment are set outright.
TGlStateCache::TGlStateCache() {
  const TGlApi& gl = jxGl();
  // Rows of pixels are packed without padding. Under GL's default alignment of 4, an RGB row three
  // pixels wide would be read as 12 bytes instead of its 9.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

  GLboolean b = GL_FALSE;
  // Texturing is kept apart from the enable table because UpdateTexture ties it to the texture
  // being bound.
  gl.GetBooleanv(GL_TEXTURE_2D, &b);
  mApplied2dTexturing = mWanted2dTexturing = b != GL_FALSE;

  GLfloat c[4] = {0, 0, 0, 0};
  gl.GetFloatv(GL_CURRENT_COLOR, c);
  mAppliedColor = mWantedColor = TColor32(TColor(c[0], c[1], c[2], c[3]));

  // Eight is room set aside, not a limit. Each stack gets a bottom entry below, and
  // synchronisation calls back() on the matrix, viewport and scissor stacks without testing for
  // empty, so that entry has to stay.
  mProjectionStack.reserve(8);
  mModelViewStack.reserve(8);
  mViewportStack.reserve(8);
  mScissorStack.reserve(8);
  mRenderTargetStack.reserve(8);
  mAppliedProjection = ReadMatrix(GL_PROJECTION_MATRIX);
  mProjectionStack.push_back(mAppliedProjection);
  mAppliedModelView = ReadMatrix(GL_MODELVIEW_MATRIX);
  mModelViewStack.push_back(mAppliedModelView);
  GLint matrixMode = GL_MODELVIEW;
  gl.GetIntegerv(GL_MATRIX_MODE, &matrixMode);
  mAppliedMatrixMode = static_cast<GLenum>(matrixMode);

  mAppliedViewport = ReadBox(GL_VIEWPORT);
  mViewportStack.push_back(mAppliedViewport);
  mAppliedScissor = ReadBox(GL_SCISSOR_BOX);
  mScissorStack.push_back(mAppliedScissor);

  GLint src = GL_ONE, dst = GL_ZERO;
  gl.GetIntegerv(GL_BLEND_SRC, &src);
  gl.GetIntegerv(GL_BLEND_DST, &dst);
  mAppliedBlendSrc = mWantedBlendSrc = static_cast<GLenum>(src);
  mAppliedBlendDst = mWantedBlendDst = static_cast<GLenum>(dst);

  for (uint32_t i = 0; i < kEnableCount; ++i) {
    bool on;
    if (i <= kNormalArray) {
      on = gl.IsEnabled(GL_ENUMS[i]) != GL_FALSE;
    } else {
      GLboolean v = GL_FALSE;
      gl.GetBooleanv(GL_ENUMS[i], &v);
      on = v != GL_FALSE;
    }
    mAppliedEnables.setAt(i, on);
    mWantedEnables.setAt(i, on);
  }

  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  gl.GetBooleanv(GL_COLOR_WRITEMASK, mask);
  mWantedColorWrite = mAppliedColorWrite = mask[0] != GL_FALSE;
  mWantedAlphaWrite = mAppliedAlphaWrite = mask[3] != GL_FALSE;
  // One flag stands for red, green and blue together, so GL is brought to a mask the flag can
  // express: red on with green off becomes all three on.
  gl.ColorMask(mask[0], mask[0], mask[0], mask[3]);

  // Alpha is never below 0, so this function passes every fragment. Turning on the alpha test
  // discards nothing until the reference or function is changed.
  mWantedAlphaFunc = mAppliedAlphaFunc = GL_GEQUAL;
  mWantedAlphaRef = mAppliedAlphaRef = 0.0f;
  gl.AlphaFunc(GL_GEQUAL, 0.0f);

  GLint buffer = 0;
  gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  mWantedVertexBuffer = mAppliedVertexBuffer = static_cast<GLuint>(buffer);

  // No vertices have been given yet; a negative count also keeps UpdateVertexDataStreams from
  // converting colours.
  mStride = -1;
  mVertexCount = -1;
  // Null stands for drawing to no texture. With the applied target null as well, the first
  // synchronisation leaves the frame buffer alone unless a texture was pushed.
  mRenderTargetStack.push_back(nullptr);
  mAppliedRenderTarget = nullptr;
  mThreadId = jxThreadId();
  mFrameBuffer = new TFrameBuffer();
}

// Stream buffers are created on demand, so a slot that was never used still holds 0 and is passed
// over.
TGlStateCache::~TGlStateCache() {
  for (GLuint& buffer : mStreamBuffers) {
    if (!buffer) continue;
    if (mAppliedVertexBuffer == buffer) {
      jxGl().BindBuffer(GL_ARRAY_BUFFER, 0);
      mAppliedVertexBuffer = 0;
    }
    jxGl().DeleteBuffers(1, &buffer);
  }
  delete mFrameBuffer;
}

// Compares only the top of the stack with what is attached, so a push and pop between two draws
// costs no GL call. An empty stack counts as null.
void TGlStateCache::SwitchRenderTarget() {
  TGLESTextureData* top = mRenderTargetStack.empty() ? nullptr : mRenderTargetStack.back();
  if (mAppliedRenderTarget == top) return;
  mFrameBuffer->SetRenderTarget(top);
  mAppliedRenderTarget = top;
}

// Has to run after the last state change and before the draw call, since the setters mostly just
// record. A group of values that already agrees makes no GL call, except for texture settings and
// vertex pointers.
void TGlStateCache::SynchronizeCvAndGlStates() {
  const TGlApi& gl = jxGl();

  // GL ties a vertex pointer to the buffer bound when the pointer is given, so the binding must be
  // right before UpdateVertexDataStreams runs.
  if (mWantedVertexBuffer != mAppliedVertexBuffer) {
    gl.BindBuffer(GL_ARRAY_BUFFER, mWantedVertexBuffer);
    mAppliedVertexBuffer = mWantedVertexBuffer;
  }

  // Comparing the whole set first spares the loop in the common case of no change.
  if (!(mWantedEnables == mAppliedEnables)) {
    for (uint32_t i = 0; i < kEnableCount; ++i) {
      const bool want = mWantedEnables.at(i);
      if (want == mAppliedEnables.at(i)) continue;
      if (i <= kNormalArray) {
        if (want)
          gl.EnableClientState(GL_ENUMS[i]);
        else
          gl.DisableClientState(GL_ENUMS[i]);
      } else {
        if (want)
          gl.Enable(GL_ENUMS[i]);
        else
          gl.Disable(GL_ENUMS[i]);
      }
    }
    mAppliedEnables = mWantedEnables;
  }

  // A texture about to become the render target while it is still bound for
  // sampling is switched away first, then attached.
  TGLESTextureData* top = mRenderTargetStack.empty() ? nullptr : mRenderTargetStack.back();
  if (mAppliedTexture && mAppliedTexture == top) {
    UpdateTexture();
    SwitchRenderTarget();
  } else {
    // In the other cases the target changes first, so a texture that was just drawn into is
    // detached before UpdateTexture binds it for sampling.
    SwitchRenderTarget();
    UpdateTexture();
  }

  UpdateVertexDataStreams();

  if (mWantedColor.mColor != mAppliedColor.mColor) {
    gl.Color4ub(mWantedColor.Red(), mWantedColor.Green(), mWantedColor.Blue(), mWantedColor.Alpha());
    mAppliedColor = mWantedColor;
  }

  if (mWantedColorWrite != mAppliedColorWrite || mWantedAlphaWrite != mAppliedAlphaWrite) {
    const GLboolean c = mWantedColorWrite ? GL_TRUE : GL_FALSE;
    gl.ColorMask(c, c, c, mWantedAlphaWrite ? GL_TRUE : GL_FALSE);
    mAppliedColorWrite = mWantedColorWrite;
    mAppliedAlphaWrite = mWantedAlphaWrite;
  }

  if (mWantedAlphaFunc != mAppliedAlphaFunc || mWantedAlphaRef != mAppliedAlphaRef) {
    gl.AlphaFunc(mWantedAlphaFunc, mWantedAlphaRef);
    mAppliedAlphaFunc = mWantedAlphaFunc;
    mAppliedAlphaRef = mWantedAlphaRef;
  }

  // The matrix mode is selected only when it changes: 2D drawing replaces
  // the projection at every new viewport and leaves the model view alone.
  if (!(mProjectionStack.back() == mAppliedProjection)) {
    // Projection and model view share one GL load call, which acts on the selected mode, so the
    // selection must come before it.
    SelectMatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(&mProjectionStack.back().m[0][0]);
    mAppliedProjection = mProjectionStack.back();
  }
  if (!(mModelViewStack.back() == mAppliedModelView)) {
    SelectMatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(&mModelViewStack.back().m[0][0]);
    mAppliedModelView = mModelViewStack.back();
  }

  const TRect& vp = mViewportStack.back();
  if (vp != mAppliedViewport) {
    gl.Viewport(vp.left, vp.top, Extent(vp.left, vp.right), Extent(vp.top, vp.bottom));
    mAppliedViewport = vp;
  }

  // The box is sent only while the test is on. A change made while it is off stays pending,
  // because mAppliedScissor keeps the old box, and goes out once the test is wanted again.
  if (mWantedEnables.at(kScissorTest)) {
    const TRect& sc = mScissorStack.back();
    if (sc != mAppliedScissor) {
      gl.Scissor(sc.left, sc.top, Extent(sc.left, sc.right), Extent(sc.top, sc.bottom));
      mAppliedScissor = sc;
    }
  }

  // As with the scissor box, factors changed while blending is off wait until it is on.
  if (mWantedEnables.at(kBlend) &&
      (mWantedBlendSrc != mAppliedBlendSrc || mWantedBlendDst != mAppliedBlendDst)) {
    gl.BlendFunc(mWantedBlendSrc, mWantedBlendDst);
    mAppliedBlendSrc = mWantedBlendSrc;
    mAppliedBlendDst = mWantedBlendDst;
  }
}

// Holds only while matrix mode changes go through here; a direct MatrixMode call elsewhere would
// leave the record stale and the next matrix could load into the wrong slot.
void TGlStateCache::SelectMatrixMode(GLenum mode) {
  if (mAppliedMatrixMode == mode) return;
  jxGl().MatrixMode(mode);
  mAppliedMatrixMode = mode;
}

void TGlStateCache::UpdateTexture() {
  const TGlApi& gl = jxGl();
  if (mWantedTexture == mAppliedTexture) {
    // The texture's settings may have changed since it was bound, so they are applied even when
    // the binding stays.
    if (mAppliedTexture) mAppliedTexture->ApplyTextureSettings();
    if (mWanted2dTexturing != mApplied2dTexturing) {
      if (mWanted2dTexturing)
        gl.Enable(GL_TEXTURE_2D);
      else
        gl.Disable(GL_TEXTURE_2D);
      mApplied2dTexturing = mWanted2dTexturing;
    }
    return;
  }
  mAppliedTexture = mWantedTexture;
  if (mWantedTexture) {
    // A change of texture decides texturing by itself and overwrites the wanted flag: on for a
    // texture, off for null. A separately wanted value counts only while the texture stays the
    // same.
    mWanted2dTexturing = true;
    if (!mApplied2dTexturing) {
      gl.Enable(GL_TEXTURE_2D);
      mApplied2dTexturing = true;
    }
    mWantedTexture->BindTexture();
    mWantedTexture->ApplyTextureSettings();
  } else {
    // Binding 0 directly: the texture that was bound may be gone already.
    gl.BindTexture(GL_TEXTURE_2D, 0);
    mWanted2dTexturing = false;
    if (mApplied2dTexturing) {
      gl.Disable(GL_TEXTURE_2D);
      mApplied2dTexturing = false;
    }
  }
}

// A disabled array is skipped and gets its pointer at the first synchronisation after it is
// enabled. An enabled array whose stream is not set keeps the pointer GL had.
void TGlStateCache::UpdateVertexDataStreams() {
  const TGlApi& gl = jxGl();
  // Pointers are given again at every synchronisation: the data behind them
  // changes, and a buffer offset means something else once the binding did.
  if (mWantedEnables.at(kVertexArray)) {
    mAppliedVertex = mWantedVertex;
    if (mWantedVertex.mSet) gl.VertexPointer(3, GL_FLOAT, mStride, mWantedVertex.mPointer);
  }
  if (mWantedEnables.at(kTexCoordArray)) {
    mAppliedTexCoord = mWantedTexCoord;
    if (mWantedTexCoord.mSet) gl.TexCoordPointer(2, GL_FLOAT, mStride, mWantedTexCoord.mPointer);
  }
  if (mWantedEnables.at(kNormalArray)) {
    mAppliedNormal = mWantedNormal;
    if (mWantedNormal.mSet) gl.NormalPointer(GL_FLOAT, mStride, mWantedNormal.mPointer);
  }
  if (mWantedEnables.at(kColorArray)) {
    mAppliedColorStream = mWantedColorStream;
    // Set when the colours already lie as red, green, blue, alpha bytes; GL can then read them in
    // place. Otherwise they are TColor32 words in main memory and are converted first.
    if (mColorBytes) {
      if (mWantedColorStream.mSet) gl.ColorPointer(4, GL_UNSIGNED_BYTE, mStride, mWantedColorStream.mPointer);
    } else if (mWantedColorStream.mSet && mWantedColorStream.mPointer && mVertexCount > 0) {
      std::vector<uint8_t>& buffer = ColorArrayBuffer();
      MakeColorArray(static_cast<const TColor32*>(mWantedColorStream.mPointer), static_cast<uint32_t>(mStride),
                     static_cast<uint32_t>(mVertexCount), buffer);
      // The converted colours are packed, hence stride 0, unlike the other streams. GL reads them
      // only at the draw call, so the buffer must outlive this function and stay unchanged until
      // then.
      gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, buffer.data());
    }
  }
}

// The stride is in bytes and covers a whole vertex: with a stride of 24, three colours are read at
// 0, 24 and 48 and written at 0, 4 and 8.
void TGlStateCache::MakeColorArray(const TColor32* colours, uint32_t stride, uint32_t count,
                                   std::vector<uint8_t>& buffer) {
  if (buffer.size() != static_cast<size_t>(count) * 4) buffer.resize(static_cast<size_t>(count) * 4);
  const auto* src = reinterpret_cast<const uint8_t*>(colours);
  auto* out = reinterpret_cast<uint8_t*>(buffer.data());
  const uint8_t* const end = out + static_cast<size_t>(count) * 4;
  for (; out != end; out += 4, src += stride) {
    uint32_t c;
    // Copying through a local word avoids any demand on the alignment of the colour within the
    // vertex.
    std::memcpy(&c, src, 4);
    const uint32_t rgba = jxGlColourWord(c);
    std::memcpy(out, &rgba, 4);
  }
}

namespace {

// Copies vertex after vertex, each colour word turned into the bytes red,
// green, blue, alpha. A copy of a fixed size is made inline, so one pass
// costs about what the colour alone would.
template <size_t kStride, size_t kColour>
void CopyConvertingColours(uint8_t* out, const uint8_t* in, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, in += kStride, out += kStride) {
    // The whole vertex goes first, colour included; the converted word then replaces the copied
    // one.
    std::memcpy(out, in, kStride);
    uint32_t word;
    std::memcpy(&word, in + kColour, 4);
    const uint32_t rgba = jxGlColourWord(word);
    std::memcpy(out + kColour, &rgba, 4);
  }
}

// As CopyConvertingColours, in place.
template <size_t kStride, size_t kColour>
void ConvertColours(uint8_t* vertices, uint32_t count) {
  // Steps from colour to colour and leaves the other fields alone. Afterwards the words are in
  // GL's order, and a second pass would turn them again, so the same vertices may go through only
  // once.
  uint8_t* c = vertices + kColour;
  for (uint32_t i = 0; i < count; ++i, c += kStride) {
    uint32_t word;
    std::memcpy(&word, c, 4);
    const uint32_t rgba = jxGlColourWord(word);
    std::memcpy(c, &rgba, 4);
  }
}

// Lets the two types share one case in StreamVerts and SetVerts, with TLitVert's size and offsets
// used for both.
static_assert(sizeof(TTransformedLitVert) == sizeof(TLitVert) &&
              offsetof(TTransformedLitVert, mColor) == offsetof(TLitVert, mColor));

}  // namespace

// Uploads the vertices into a buffer object and describes them by offsets. False is returned for
// an empty set, one without data, a type past kPreScaledTransformedLitVert or when GL gives no
// buffer name; the wanted streams are then as before.
bool TGlStateCache::StreamVerts(const TVertexSet& set) {
  const TVertexSet::EVertexType type = set.GetType();
  const uint32_t count = set.GetCount();
  if (type > TVertexSet::kPreScaledTransformedLitVert || count == 0 || !set.GetData()) return false;
  const TGlApi& gl = jxGl();
  const uint32_t stride = TVertexSet::VertexSize(type);
  const size_t bytes = static_cast<size_t>(count) * stride;
  // Small sets (a sprite a draw) all share the first object; large ones go
  // round the others.
  uint32_t slot = 0;
  // Slot 0 is kept out of the rotation. If kStreamBuffers were 4, large sets would take slots 1,
  // 2, 3 and then 1 again.
  if (bytes >= kStreamRingBytes) {
    slot = 1 + mNextStreamBuffer;
    mNextStreamBuffer = (mNextStreamBuffer + 1) % (kStreamBuffers - 1);
  }
  GLuint& buffer = mStreamBuffers[slot];
  if (!buffer) {
    gl.GenBuffers(1, &buffer);
    if (!buffer) return false;
  }
  const auto* in = static_cast<const uint8_t*>(set.GetData());
  // Vertices whose colours are in GL's order already (the draw cache's
  // batch) go up as they are. The draw's own vertices (a disposable set)
  // have their colours turned where they are and GL reads them from there;
  // any other set is copied.
  const bool turn = !set.HasGlColours();
  const bool copy = turn && !set.IsDisposable();
  uint8_t* staging = static_cast<uint8_t*>(set.GetData());
  if (copy) {
    // The staging block only grows, so after the largest set has passed no more memory is
    // requested.
    if (mStaging.size() < bytes) mStaging.resize(bytes);
    staging = mStaging.data();
  }
  // Colours: TColor32 words (alpha high) to the bytes red, green, blue,
  // alpha, in the same pass as the copy.
  uint32_t colour = 0;
  switch (type) {
    case TVertexSet::kLitVert:
    case TVertexSet::kTransformedLitVert:
      colour = static_cast<uint32_t>(offsetof(TLitVert, mColor));
      if (!turn) break;
      if (copy)
        CopyConvertingColours<sizeof(TLitVert), offsetof(TLitVert, mColor)>(staging, in, count);
      else
        ConvertColours<sizeof(TLitVert), offsetof(TLitVert, mColor)>(staging, count);
      break;
    case TVertexSet::kPreScaledTransformedLitVert:
      colour = static_cast<uint32_t>(offsetof(TPreScaledTransformedLitVert, mColor));
      if (!turn) break;
      if (copy)
        CopyConvertingColours<sizeof(TPreScaledTransformedLitVert), offsetof(TPreScaledTransformedLitVert, mColor)>(
            staging, in, count);
      else
        ConvertColours<sizeof(TPreScaledTransformedLitVert), offsetof(TPreScaledTransformedLitVert, mColor)>(staging,
                                                                                                           count);
      break;
    default:
      // Without colours there is nothing to convert, but a copied set is uploaded from staging, so
      // the vertices must still get there.
      if (copy) std::memcpy(staging, in, bytes);
      break;
  }
  // Bound now rather than at synchronisation, because BufferData fills whichever buffer is bound.
  // Setting the wanted name too keeps the next synchronisation from binding another.
  if (mAppliedVertexBuffer != buffer) {
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    mAppliedVertexBuffer = buffer;
  }
  mWantedVertexBuffer = buffer;
  // Fresh storage with the vertices in it (the draws GL still holds keep the
  // old): storage in use is never written, so nothing waits.
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), staging, GL_DYNAMIC_DRAW);

  mVertexCount = static_cast<int32_t>(count);
  mStride = static_cast<int32_t>(stride);
  // With a buffer bound, GL takes the pointer argument as a byte offset. Offset 0 looks like a
  // null pointer, which is why a stream carries a separate flag for being set.
  auto at = [](uint32_t offset) { return TStream{reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)), true}; };
  mWantedVertex = at(0);
  mWantedTexCoord = at(TVertexSet::UVOffset(type));
  mWantedNormal = type == TVertexSet::kVert ? at(offsetof(TVert, mNormal)) : TStream{};
  // The position occupies offset 0, so 0 is free to mean that the type has no colours.
  mWantedColorStream = colour ? at(colour) : TStream{};
  // Beyond describing the byte order, this keeps UpdateVertexDataStreams from reading the offset
  // as an address in main memory.
  mColorBytes = true;
  return true;
}

// Copies no vertices: for types other than kVbo the streams point into the set's own data, which
// must stay alive and unchanged until the draw is done.
void TGlStateCache::SetVerts(const TVertexSet& set) {
  mColorBytes = set.HasGlColours();
  mVertexCount = static_cast<int32_t>(set.GetCount());
  // With all streams unset, synchronisation gives GL no new pointers.
  if (set.GetCount() == 0) {
    mWantedVertex = mWantedTexCoord = mWantedColorStream = mWantedNormal = TStream{};
    mStride = 0;
    mWantedVertexBuffer = 0;
    return;
  }
  const auto* base = static_cast<const uint8_t*>(set.GetData());
  auto at = [base](uint32_t offset) { return TStream{base + offset, true}; };
  switch (set.GetType()) {
    case TVertexSet::kVert:
      mStride = sizeof(TVert);
      mWantedVertex = at(0);
      mWantedNormal = at(offsetof(TVert, mNormal));
      mWantedTexCoord = at(offsetof(TVert, mUV));
      mWantedColorStream = TStream{};
      // These are main-memory addresses; with a buffer still bound GL would take them for offsets
      // into it. The other main-memory types reset the binding for the same reason.
      mWantedVertexBuffer = 0;
      break;
    case TVertexSet::kLitVert:
    case TVertexSet::kTransformedLitVert:
      mStride = sizeof(TLitVert);
      mWantedVertex = at(0);
      mWantedNormal = TStream{};
      mWantedTexCoord = at(offsetof(TLitVert, mUV));
      mWantedColorStream = at(offsetof(TLitVert, mColor));
      mWantedVertexBuffer = 0;
      break;
    case TVertexSet::kPreScaledTransformedLitVert:
      mStride = sizeof(TPreScaledTransformedLitVert);
      mWantedVertex = at(0);
      mWantedNormal = TStream{};
      mWantedTexCoord = at(offsetof(TPreScaledTransformedLitVert, mUV));
      mWantedColorStream = at(offsetof(TPreScaledTransformedLitVert, mColor));
      mWantedVertexBuffer = 0;
      break;
    case TVertexSet::kVbo: {
      mStride = sizeof(TVboVertex);
      // Offsets into the bound buffer, not addresses.
      mWantedVertex = TStream{nullptr, true};
      mWantedNormal = TStream{};
      mWantedTexCoord = TStream{reinterpret_cast<const void*>(offsetof(TVboVertex, mUV)), true};
      mWantedColorStream = TStream{};
      if (const TVbo* vbo = set.GetVbo()) vbo->BindVbo();
      break;
    }
    default:
      break;
  }
}

// Opposite edges must differ, or the divisions are by zero. Entries not assigned here rely on
// TMat4 starting as the identity.
TMat4 TGlStateCache::OrthoMatrix(float left, float right, float bottom, float top, float near, float far) {
  // glOrthof's matrix; its column-major layout is our row-vector layout.
  TMat4 m;
  // For left 0, right 480, bottom 320 and top 0, x is scaled by 2/480 and shifted by -1, so 0 maps
  // to -1 and 480 to 1. The y scale is -2/320 with a shift of 1, so 0 lands at the top and 320 at
  // the bottom.
  m.m[0][0] = 2.0f / (right - left);
  m.m[1][1] = 2.0f / (top - bottom);
  m.m[2][2] = -2.0f / (far - near);
  m.m[3][0] = -(right + left) / (right - left);
  m.m[3][1] = -(top + bottom) / (top - bottom);
  m.m[3][2] = -(far + near) / (far - near);
  return m;
}

// Replaces the top projection, so the previous one is lost; PushOrtho keeps it underneath. GL sees
// either at the next synchronisation.
void TGlStateCache::SetOrtho(float left, float right, float bottom, float top, float near, float far) {
  mProjectionStack.back() = OrthoMatrix(left, right, bottom, top, near, far);
}

void TGlStateCache::PushOrtho(float left, float right, float bottom, float top, float near, float far) {
  mProjectionStack.push_back(OrthoMatrix(left, right, bottom, top, near, far));
}

// Textures are compared by address, so this must run before the memory can be reused; a new
// texture at the same address would otherwise pass for the one already bound.
void TGlStateCache::ForgetTexture(const TGLESTextureData* data) {
  if (!data) return;
  // GL falls back to texture 0 when a bound texture is deleted; so do we.
  if (mAppliedTexture == data) mAppliedTexture = nullptr;
  if (mWantedTexture == data) mWantedTexture = nullptr;
  // Entries are set to null in place rather than removed, so later pops still match their pushes.
  for (TGLESTextureData*& entry : mRenderTargetStack)
    if (entry == data) entry = nullptr;
  // The frame buffer lets go at once instead of at the next synchronisation, when the texture may
  // no longer exist.
  if (mAppliedRenderTarget == data) {
    mFrameBuffer->SetRenderTarget(nullptr);
    mAppliedRenderTarget = nullptr;
  }
}

// GL may hand out a deleted name again. Without this, a new buffer with that name would seem bound
// already and the needed BindBuffer would be skipped.
void TGlStateCache::ForgetVertexBuffer(GLuint name) {
  if (name == 0) return;
  if (mAppliedVertexBuffer == name) mAppliedVertexBuffer = 0;
  if (mWantedVertexBuffer == name) mWantedVertexBuffer = 0;
}

}  // namespace CV52
