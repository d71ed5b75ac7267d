/*
 * Gathers successive triangle draws into one vertex batch and hands them to the back end together.
 * A draw copies its vertices, and for indexed draws its shifted indices, behind those already
 * waiting; Flush draws what waits and rewinds the counters. One batch holds a single vertex type
 * and is either indexed or not, so a change of either flushes first. A change of texture storage
 * flushes too, or closes a run so that several textures share the batch. What cannot be joined is
 * drawn on its own after a Flush, which keeps the drawing order.
 */
#include "core/render/drawcache.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "core/render/gles/rendererimpl.h"
#include "base/str.h"

namespace CV52 {

TDrawCache::TDrawCache(TRendererData* data, TRendererImpl* impl)
    : mData(data), mImpl(impl), mTexture(impl->GetTexture()), mBatch(TVertexSet::kNoFormat, mDummyVertex, 1) {
  // Once drawn the batch is emptied: the back end may turn its colours in
  // place instead of copying it.
  mBatch.SetDisposable(true);
  mBatch.SetGlColours(true);
}

TDrawCache::~TDrawCache() {
  delete[] mVertexBuffer;
  delete[] mIndexBuffer;
}

// The cap of 0xFFFF keeps each position in a batch within a 16-bit index. For example, 65536 bytes
// of capacity and 32-byte vertices would give a limit of 2048. A type without a usable size leaves
// the former limit standing.
void TDrawCache::UpdateLimit() {
  const uint32_t size = TVertexSet::VertexSize(mBatch.GetType());
  if (mBatch.GetType() > TVertexSet::kPreScaledTransformedLitVert || size == 0) return;
  mVertexSize = size;
  mVertexLimit = std::min<uint32_t>(mVertexCapacity / size, 0xFFFF);
}

void TDrawCache::CheckBuffer() {
  if (mVertexCapacity < kVertexBufferBytes) {
    delete[] mVertexBuffer;
    mVertexBuffer = new uint8_t[kVertexBufferBytes];
    mVertexCapacity = kVertexBufferBytes;
    mBatch.SetData(mVertexBuffer);
    if (!mIndexBuffer) {
      mIndexBuffer = new uint16_t[kIndexCapacity];
      mIndexCapacity = kIndexCapacity;
      mIndexCount = 0;
    }
    if (!mRuns) mRuns.reset(new STextureRun[kRunCapacity]);  // with the buffers: mPending implies them
    // A type chosen before the buffers existed had no room; it has now.
    UpdateLimit();
  }
}

bool TDrawCache::HasBuffers() {
  if (mVertexCapacity > 0) return true;
  if (!mLoggedNoBuffers) {
    mLoggedNoBuffers = true;
    jxWriteDbg("TDrawCache: drawing before the renderer option \"initcache\"; nothing is drawn until it arrives");
  }
  return false;
}

// The flush has to come before the new type is set, because the waiting vertices are laid out in
// the old one.
void TDrawCache::CheckVertexType(TVertexSet::EVertexType type) {
  if (type == mBatch.GetType()) return;
  Flush();
  mBatch.SetType(type);
  UpdateLimit();
}

// Coordinates stay as they came when there is no texture, when the type lies beyond the plain
// formats, or when GetUV reports no window.
void TDrawCache::RemapUV(uint8_t* vertices, TVertexSet::EVertexType type, uint32_t count, TTexture* texture) {
  if (!texture || type > TVertexSet::kPreScaledTransformedLitVert) return;
  float w[4];
  bool rotated = false;
  if (texture->GetUV(w, &rotated)) ApplyWindow(vertices, type, count, w);
}

// The window w is offset u, offset v, scale u, scale v. With w = {0.5, 0.25, 0.25, 0.5} the pair
// (1, 0.5) becomes (0.75, 0.5). The result replaces the input, so a vertex must pass through here
// only once.
void TDrawCache::ApplyWindow(uint8_t* vertices, TVertexSet::EVertexType type, uint32_t count, const float* w) {
  const uint32_t stride = TVertexSet::VertexSize(type);
  uint8_t* uv = vertices + TVertexSet::UVOffset(type);
  for (uint32_t i = 0; i < count; ++i, uv += stride) {
    float c[2];
    std::memcpy(c, uv, sizeof c);
    c[0] = c[0] * w[2] + w[0];
    c[1] = c[1] * w[3] + w[1];
    std::memcpy(uv, c, sizeof c);
  }
}

// Works on vertices already written at the end of the batch but not yet counted, so it must run
// before mBytesUsed moves past them.
void TDrawCache::FixUV(const TVertexSet& set, const std::shared_ptr<TTexture>& texture) {
  if (!mVertexBuffer) return;
  RemapUV(mVertexBuffer + mBytesUsed, set.GetType(), set.GetCount(), texture.get());
}

void TDrawCache::Flush() {
  if (!mPending) return;
  // Cleared before anything is drawn, so that a Flush reached again from within the calls below
  // returns at once.
  mPending = false;
  mBatch.SetCount(mVertexCount);
  TTextureTracker::GetInstance()->StartDrawing(mImpl->GetTexture());
  const uint16_t* indices = mIndexed ? mIndexBuffer : nullptr;
  if (mRunCount == 0) {
    // One texture: drawn with the back end's current one, as any set is.
    if (indices)
      mImpl->DrawIndexedVertices(TRenderer::kTriangles, mBatch, indices, static_cast<int32_t>(mIndexCount));
    else
      mImpl->DrawVertices(TRenderer::kTriangles, mBatch);
  } else {
    const uint32_t end = indices ? mIndexCount : mVertexCount;
    // Closes the run still open. Runs are measured in indices for an indexed batch and in vertices
    // otherwise: a start of 12 and an end of 30 give a run of 18.
    if (end > mRunStart) mRuns[mRunCount++] = STextureRun{mRunStorage, mRunStart, end - mRunStart};
    const uint32_t runs = mRunCount;
    mRunCount = 0;  // a storage that changes while the runs are drawn finds none waiting
    mImpl->DrawRuns(mBatch, indices, mRuns.get(), runs);
  }
  // mRunStorage and mIndexed are kept, so the next batch goes on with the same storage and mode.
  mRunStart = 0;
  mIndexCount = 0;
  mBytesUsed = 0;
  mVertexCount = 0;
}

// Makes `storage` the one that later vertices belong to. A run needs a storage on both sides of
// the change, so a null one flushes whatever waits, even when the previous was null as well.
void TDrawCache::SelectStorageSlow(TGLESTextureData* storage, bool keepBatch) {
  if (storage && storage == mRunStorage) return;
  const uint32_t end = mIndexed ? mIndexCount : mVertexCount;
  if (!mPending) {
  } else if (!keepBatch || !storage || !mRunStorage) {
    Flush();
  } else if (end == mRunStart) {
    // The run open so far is empty: it is no run.
  } else if (mRunCount + 2 > kRunCapacity) {
    Flush();  // the last run needs its room at the flush too
  } else {
    // With 12 vertices waiting since position 0, this records a run of 12 from 0 and the next run
    // starts at 12.
    mRuns[mRunCount++] = STextureRun{mRunStorage, mRunStart, end - mRunStart};
    mRunStart = end;
  }
  mRunStorage = storage;
}

// Closed runs are always searched; the run still open counts only with `openRunToo`.
void TDrawCache::FlushWaitingFor(const TGLESTextureData* storage, bool openRunToo) {
  if (!storage || !mPending) return;
  bool waits = openRunToo && storage == mRunStorage;
  for (uint32_t i = 0; i < mRunCount && !waits; ++i) waits = mRuns[i].mStorage == storage;
  if (waits) Flush();
}

void TDrawCache::StorageChanging(const TGLESTextureData* storage, bool going) {
  // Without closed runs the batch is drawn with the back end's current texture and not through
  // mRunStorage, so the open run matters only once others are closed.
  FlushWaitingFor(storage, going && mRunCount > 0);
  // Forgotten so that a later storage at the same address is not mistaken for this one.
  if (going && storage && storage == mRunStorage) mRunStorage = nullptr;
}

void TDrawCache::StorageHandedOn(const TGLESTextureData* storage) { FlushWaitingFor(storage, true); }

// One bad index refuses the whole draw, while the batched path in DrawIndexedVertices drops just
// the triangles concerned. A count of zero passes even without a list.
bool TDrawCache::IndicesFit(const uint16_t* indices, uint32_t count, uint32_t vertexCount) {
  if (count > 0 && !indices) {
    jxWriteDbg(str::getFormatted("TDrawCache: %u indices without an index list; draw dropped", count));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (indices[i] >= vertexCount) {
      jxWriteDbg(str::getFormatted("TDrawCache: index %u at %u is beyond the %u vertices of its set; draw dropped",
                                   static_cast<uint32_t>(indices[i]), i, vertexCount));
      return false;
    }
  }
  return true;
}

// `scratch` must have room for the whole set. Callers flush first, since it may be the batch's own
// buffer, whose waiting vertices would be overwritten.
void TDrawCache::DrawNow(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices, uint32_t count,
                         uint8_t* scratch) {
  const std::shared_ptr<TTexture>& texture = mImpl->GetTexture();
  TTextureTracker::GetInstance()->StartDrawing(texture);
  const bool remap = texture && texture->GetUV(nullptr, nullptr);
  if (remap && scratch && set.GetType() <= TVertexSet::kPreScaledTransformedLitVert) {
    // Coordinates are changed in a copy, so the caller's vertices stay as they were.
    std::memcpy(scratch, set.GetData(), static_cast<size_t>(set.GetCount()) * TVertexSet::VertexSize(set.GetType()));
    RemapUV(scratch, set.GetType(), set.GetCount(), texture.get());
    const TVertexSet copy(set, scratch);
    if (indices)
      mImpl->DrawIndexedVertices(type, copy, indices, static_cast<int32_t>(count));
    else
      mImpl->DrawVertices(type, copy);
    return;
  }
  if (indices)
    mImpl->DrawIndexedVertices(type, set, indices, static_cast<int32_t>(count));
  else
    mImpl->DrawVertices(type, set);
}

void TDrawCache::DrawOversized(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
                               uint32_t count) {
  // A long text run or a large mesh must not vanish because it does not fit
  // a batch: it is drawn on its own, at once.
  if (!mLoggedOversize) {
    mLoggedOversize = true;
    jxWriteDbg(str::getFormatted("TDrawCache: a set of %u vertices exceeds the batch limit of %u; drawn unbatched",
                                 set.GetCount(), mVertexLimit));
  }
  Flush();
  if (indices && !IndicesFit(indices, count, set.GetCount())) return;
  const size_t bytes = static_cast<size_t>(set.GetCount()) * TVertexSet::VertexSize(set.GetType());
  // Grows to the largest set seen and is kept for the next one.
  if (mOversize.size() < bytes) mOversize.resize(bytes);
  DrawNow(type, set, indices, count, mOversize.data());
}

// Returns room for the six vertices of two triangles, or null when there is none. It counts
// nothing: until the counters are advanced, the next draw writes to the same place.
TTransformedLitVert* TDrawCache::OpenQuadSlow() {
  if (!HasBuffers()) return nullptr;
  CheckVertexType(TVertexSet::kTransformedLitVert);
  if (mIndexed) {
    Flush();
    mIndexed = false;
  }
  // With a limit of 100 and 96 vertices waiting, 102 would not fit, so the batch is drawn and the
  // quad starts an empty one.
  if (mVertexCount + 6 > mVertexLimit) Flush();
  if (6 > mVertexLimit) return nullptr;
  return reinterpret_cast<TTransformedLitVert*>(mVertexBuffer + mBytesUsed);
}

bool TDrawCache::PrepareForSet(const TVertexSet& set) {
  if (TVertexSet::VertexSize(set.GetType()) == 0 || set.GetType() == TVertexSet::kNoFormat) return false;
  if (!HasBuffers()) return false;
  CheckVertexType(set.GetType());
  return true;
}

void TDrawCache::DrawVerticesSlow(TRenderer::EDrawType type, const TVertexSet& set) {
  if (set.GetType() == TVertexSet::kVbo) {
    Flush();
    mImpl->DrawVertices(type, set);
    return;
  }
  if (!PrepareForSet(set)) return;
  const uint32_t n = set.GetCount();
  if (n > mVertexLimit) {
    DrawOversized(type, set, nullptr, 0);
    return;
  }

  // The batch is drawn as separate triangles, so a fan of four vertices is written out as two
  // triangles, six vertices.
  const bool quad = type == TRenderer::kTriangleFan && n == 4 && set.GetType() == TVertexSet::kTransformedLitVert;
  if (type == TRenderer::kTriangles || quad) {
    // Whole triangles only: a stray vertex would shift every set after it.
    const uint32_t add = quad ? 6 : n - n % 3;
    // A set of 7 vertices adds 6; one of 2 adds none and leaves the batch untouched.
    if (add == 0) return;
    if (mIndexed) {
      Flush();
      mIndexed = false;
    }
    if (mVertexCount + add > mVertexLimit) Flush();
    uint8_t* dst = mVertexBuffer + mBytesUsed;
    if (quad)
      WriteQuad(dst, static_cast<const uint8_t*>(set.GetData()));
    else
      jxCopyVerticesForGl(dst, set.GetData(), set.GetType(), add);
    RemapUV(dst, set.GetType(), add, mImpl->GetTexture().get());
    mBytesUsed += add * mVertexSize;
    mVertexCount += add;
    mPending = true;
    return;
  }

  // Other primitive types cannot be joined to a triangle list. The flush also frees the vertex
  // buffer to serve as scratch, and the limit check above ensures that the set fits it.
  Flush();
  DrawNow(type, set, nullptr, 0, mVertexBuffer);
}

void TDrawCache::DrawIndexedVertices(TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
                                     uint32_t count) {
  if (set.GetType() == TVertexSet::kVbo) {
    Flush();
    if (!IndicesFit(indices, count, set.GetCount())) return;
    mImpl->DrawIndexedVertices(type, set, indices, static_cast<int32_t>(count));
    return;
  }
  if (!PrepareForSet(set)) return;
  const uint32_t n = set.GetCount();
  if (n > mVertexLimit) {
    DrawOversized(type, set, indices, count);
    return;
  }

  if (type != TRenderer::kTriangles || count > mIndexCapacity) {
    Flush();
    if (!IndicesFit(indices, count, n)) return;
    DrawNow(type, set, indices, count, mVertexBuffer);
    return;
  }

  if (count > 0 && !indices) return;
  const uint32_t whole = count - count % 3;
  if (!mIndexed) {
    Flush();
    mIndexed = true;
  }
  // Must come before `base` is taken, because a flush sets the vertex count back to zero.
  if (mVertexCount + n > mVertexLimit || mIndexCount + whole > mIndexCapacity) Flush();

  // Triangles naming a vertex beyond the set are dropped; the rest keep
  // their order.
  const uint16_t base = static_cast<uint16_t>(mVertexCount);
  uint16_t* out = mIndexBuffer + mIndexCount;
  uint32_t kept = 0;
  uint32_t dropped = 0;
  for (uint32_t t = 0; t < whole; t += 3) {
    const uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= n || b >= n || c >= n) {
      ++dropped;
      continue;
    }
    // With 40 vertices waiting, the triangle 0, 1, 2 becomes 40, 41, 42. The sum cannot overflow
    // 16 bits, as base + n is within the vertex limit.
    out[kept++] = static_cast<uint16_t>(a + base);
    out[kept++] = static_cast<uint16_t>(b + base);
    out[kept++] = static_cast<uint16_t>(c + base);
  }
  if (dropped)
    jxWriteDbg(str::getFormatted("TDrawCache: %u triangle(s) name vertices beyond the %u of their set; dropped",
                                 dropped, n));
  // Nothing has been counted yet, so leaving here keeps the batch as it was.
  if (kept == 0) return;

  uint8_t* dst = mVertexBuffer + mBytesUsed;
  // All n vertices are copied, even those that no kept triangle names, because the shifted indices
  // rely on their positions in the set.
  jxCopyVerticesForGl(dst, set.GetData(), set.GetType(), n);
  RemapUV(dst, set.GetType(), n, mImpl->GetTexture().get());
  mBytesUsed += n * mVertexSize;
  mVertexCount += n;
  // Advances by the indices kept, not by `whole`, so dropped triangles leave no gap.
  mIndexCount += kept;
  mPending = true;
}

}  // namespace CV52
