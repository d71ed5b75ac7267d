// Draw batching: sprites, text and particles arrive as many small vertex
// sets, mostly two-triangle quads. The draw cache collects them into one
// vertex buffer and hands it to the GL back end as a single triangle list
// when something forces a flush (the renderer flushes before every state
// change that would otherwise apply to vertices already batched). The batch
// holds its colours in GL's byte order (TVertexSet::HasGlColours): they are
// turned as vertices are copied in, so drawing it converts nothing.
//
// Sprites of several textures share one batch when only the texture changes
// between them (the default 2D effect's way): the batch then holds runs, one
// per texture storage, and the flush uploads the vertices once and draws each
// run from its place in them. Drawing order is kept; what a flush per texture
// would cost (state synchronised again, the clip and viewport turned again,
// a buffer object given new storage) is paid once per batch.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/render/renderer.h"
#include "core/render/vertexset.h"
#include "core/texture/texture.h"

namespace CV52 {

class TTexture;
class TRendererData;
class TRendererImpl;
class TGLESTextureData;

// A run of a batch drawn with one texture storage: vertices, or in an
// indexed batch indices, mFirst .. mFirst + mCount - 1.
struct STextureRun {
  TGLESTextureData* mStorage;
  uint32_t mFirst;
  uint32_t mCount;
};

class TDrawCache {
 public:
  static constexpr uint32_t kVertexBufferBytes = 0x7000;
  static constexpr uint32_t kIndexCapacity = 0xFFFF;

  TDrawCache(TRendererData* data, TRendererImpl* impl);
  virtual ~TDrawCache();
  TDrawCache(const TDrawCache&) = delete;
  TDrawCache& operator=(const TDrawCache&) = delete;

  // Allocates the buffers once (renderer option "initcache"). Until then
  // every batched draw is dropped.
  void CheckBuffer();
  // Switches the batch's vertex type, flushing first when it changes.
  void CheckVertexType(TVertexSet::EVertexType type);
  // Remaps the texture coordinates of `set`'s vertices just copied to the
  // batch's end through the texture's coordinate window (GetUV).
  void FixUV(const TVertexSet& set, const std::shared_ptr<TTexture>& texture);
  [[gnu::always_inline]] void DrawVertices(TRenderer::EDrawType type, const TVertexSet& set) {
    // The sprite's path, kept inline: a quad fan joining an unindexed batch
    // of its kind that has room for it.
    if (type == TRenderer::kTriangleFan && set.GetCount() == 4 &&
        set.GetType() == TVertexSet::kTransformedLitVert && mBatch.GetType() == TVertexSet::kTransformedLitVert &&
        !mIndexed && mVertexCount + 6 <= mVertexLimit) {
      AppendQuad(static_cast<const uint8_t*>(set.GetData()));
      return;
    }
    DrawVerticesSlow(type, set);
  }
  // The sprite's own path: room for one quad at the end of an unindexed
  // batch of TTransformedLitVert, as six vertices (the triangles 0 1 2 and
  // 0 2 3 of its corners), to be written with colours in GL's byte order
  // and texture coordinates already in the current texture's window. The
  // quad joins the batch at CommitQuad; left uncommitted, the next quad
  // overwrites it. Flushes first when the batch has another type, is
  // indexed or is full; null (logged once) before the buffers exist. The
  // caller has made the draw's state current, as DrawVertices expects.
  TTransformedLitVert* OpenQuad() {
    if (mBatch.GetType() == TVertexSet::kTransformedLitVert && !mIndexed && mVertexCount + 6 <= mVertexLimit)
      return reinterpret_cast<TTransformedLitVert*>(mVertexBuffer + mBytesUsed);
    return OpenQuadSlow();
  }
  void CommitQuad() {
    mBytesUsed += 6 * sizeof(TTransformedLitVert);
    mVertexCount += 6;
    mPending = true;
  }
  // Indices must name vertices of the set; triangles (or, drawn at once,
  // whole draws) naming a vertex beyond it are dropped with a log line.
  void DrawIndexedVertices(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
                           uint32_t count);
  // Draws and empties the batch.
  void Flush();
  // The texture storage the vertices that follow are drawn with. With
  // `keepBatch` the vertices waiting stay batched as a run of the storage
  // they were drawn with (the caller keeps every other state as it was for
  // them); otherwise, and always when either storage is null (the texture
  // has none, or it is not known), they are drawn first.
  void SelectStorage(TGLESTextureData* storage, bool keepBatch) {
    // Inline, the way of a texture change between sprites: the run so far
    // closes and the next begins.
    // Vertices wait (mPending) whenever the run open so far is not empty.
    const uint32_t end = mIndexed ? mIndexCount : mVertexCount;
    if (keepBatch && storage && mRunStorage && storage != mRunStorage && end != mRunStart &&
        mRunCount + 2 <= kRunCapacity) {
      mRuns[mRunCount++] = STextureRun{mRunStorage, mRunStart, end - mRunStart};
      mRunStart = end;
      mRunStorage = storage;
      return;
    }
    SelectStorageSlow(storage, keepBatch);
  }
  // A storage is about to change (pixels, sampling) or, `going`, to be
  // destroyed: vertices waiting to be drawn with it in an earlier run than
  // the last are drawn first, as they would have been before the texture
  // changed. A storage that goes is forgotten.
  void StorageChanging(const TGLESTextureData* storage, bool going);
  // A storage is handed to a new owner, whose pixels it will hold: every
  // vertex waiting to be drawn with it, the last run's too, is drawn now.
  void StorageHandedOn(const TGLESTextureData* storage);

  // For inspection.
  uint32_t GetVertexLimit() const { return mVertexLimit; }
  uint32_t GetVertexCount() const { return mVertexCount; }
  uint32_t GetIndexCount() const { return mIndexCount; }
  bool IsPending() const { return mPending; }
  bool IsIndexed() const { return mIndexed; }
  // Runs closed so far (the last run, still open, not counted).
  uint32_t GetRunCount() const { return mRunCount; }
  TVertexSet::EVertexType GetBatchType() const { return mBatch.GetType(); }
  const uint16_t* GetIndices() const { return mIndexBuffer; }
  const uint8_t* GetVertexBytes() const { return mVertexBuffer; }

 private:
  // Draws what waits in an earlier run with `storage` and, `openRunToo`,
  // in the run still open.
  void FlushWaitingFor(const TGLESTextureData* storage, bool openRunToo);
  // The fan 0 1 2 3 as the triangles 0 1 2 and 0 2 3, written straight into
  // the batch, colours turned.
  [[gnu::always_inline]] void AppendQuad(const uint8_t* v) {
    constexpr size_t k = sizeof(TTransformedLitVert);
    uint8_t* out = mVertexBuffer + mBytesUsed;
    WriteQuad(out, v);
    float window[4];
    bool rotated;
    if (TTexture* texture = mTexture.get(); texture && texture->GetUV(window, &rotated))
      ApplyWindow(out, TVertexSet::kTransformedLitVert, 6, window);
    mBytesUsed += 6 * k;
    mVertexCount += 6;
    mPending = true;
  }
  // The vertices copied as they are, then each of the four colours turned
  // once and written where its corner went.
  [[gnu::always_inline]] static void WriteQuad(uint8_t* out, const uint8_t* v) {
    constexpr size_t k = sizeof(TTransformedLitVert), c = offsetof(TTransformedLitVert, mColor);
    std::memcpy(out, v, 3 * k);
    std::memcpy(out + 3 * k, v, k);
    std::memcpy(out + 4 * k, v + 2 * k, 2 * k);
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) {
      std::memcpy(&w[i], v + i * k + c, 4);
      w[i] = jxGlColourWord(w[i]);
    }
    std::memcpy(out + c, &w[0], 4);
    std::memcpy(out + k + c, &w[1], 4);
    std::memcpy(out + 2 * k + c, &w[2], 4);
    std::memcpy(out + 3 * k + c, &w[0], 4);
    std::memcpy(out + 4 * k + c, &w[2], 4);
    std::memcpy(out + 5 * k + c, &w[3], 4);
  }
  TTransformedLitVert* OpenQuadSlow();
  void SelectStorageSlow(TGLESTextureData* storage, bool keepBatch);
  void DrawVerticesSlow(TRenderer::EDrawType type, const TVertexSet& set);
  bool HasBuffers();
  void UpdateLimit();
  // Applies the texture's coordinate window to `count` vertices of `type` at
  // `vertices`; answers whether the texture has one.
  static void RemapUV(uint8_t* vertices, TVertexSet::EVertexType type, uint32_t count, TTexture* texture);
  // u := u x scale u + offset u, v likewise, with the window (offset u,
  // offset v, scale u, scale v).
  static void ApplyWindow(uint8_t* vertices, TVertexSet::EVertexType type, uint32_t count, const float* window);
  // False for a set without a vertex format or without buffers; otherwise
  // switches the batch to the set's vertex type (flushing the old one).
  bool PrepareForSet(const TVertexSet& set);
  // A set too large for the batch, drawn at once on its own.
  void DrawOversized(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices, uint32_t count);
  // The set drawn at once through the back end, its coordinates remapped in
  // `scratch` when the texture needs it.
  void DrawNow(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices, uint32_t count,
               uint8_t* scratch);
  // False (logged) when an index names a vertex beyond `vertexCount`.
  static bool IndicesFit(const uint16_t* indices, uint32_t count, uint32_t vertexCount);

  [[maybe_unused]] TRendererData* mData;  // the renderer this cache belongs to
  TRendererImpl* mImpl;
  // The back end's current texture, which batched vertices are drawn with.
  const std::shared_ptr<TTexture>& mTexture;
  uint8_t* mVertexBuffer = nullptr;
  uint32_t mVertexCapacity = 0;
  uint32_t mVertexSize = 0;
  uint32_t mVertexLimit = 0;
  uint32_t mBytesUsed = 0;
  bool mPending = false;
  uint32_t mVertexCount = 0;
  uint16_t* mIndexBuffer = nullptr;
  uint32_t mIndexCapacity = 0;
  uint32_t mIndexCount = 0;
  bool mIndexed = false;
  alignas(8) uint8_t mDummyVertex[32] = {};
  TVertexSet mBatch;
  std::vector<uint8_t> mOversize;
  // Runs closed before the one open now, which begins at mRunStart (a
  // vertex, or in an indexed batch an index) and is drawn with mRunStorage.
  // Room for kRunCapacity runs is made with the buffers.
  static constexpr uint32_t kRunCapacity = 512;
  std::unique_ptr<STextureRun[]> mRuns;
  uint32_t mRunCount = 0;
  uint32_t mRunStart = 0;
  TGLESTextureData* mRunStorage = nullptr;
  bool mLoggedOversize = false;
  bool mLoggedNoBuffers = false;
};

}  // namespace CV52
