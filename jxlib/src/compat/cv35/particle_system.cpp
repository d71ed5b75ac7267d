/*
 * Keeps particles in a fixed pool and links them by ordinal through mNext: a record is on the free
 * list, on one texture's list, or in a caller's hands between NewParticle and LinkParticle or
 * ReleaseParticle. InitNumParticles must run before particles can be taken, and AddTexture before
 * they can be linked to a layer. Draw2d goes through the layers, has WriteQuads turn each list
 * into vertices in the static buffer, and draws them with the index table built alongside the
 * pool. A layer number indexes mHeads, mCounts, mTextures and mBlendModes alike, so these grow and
 * empty together.
 */
#include "compat/cv35/particle_system.h"

#include <algorithm>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/debug.h"
#include "core/render/renderer.h"

namespace CV35 {

using namespace CV52;

std::unique_ptr<TTransformedLitVert[]> TParticleSystem::mVertBuffer;
// Counted in vertices, not bytes or particles.
int32_t TParticleSystem::mVertBufferSize = 0;

TParticleSystem::TParticleSystem() = default;

TParticleSystem::~TParticleSystem() { FreePool(); }

void TParticleSystem::FreePool() {
  // Records supplied by the caller are only forgotten here, since the caller still owns them.
  if (!mExternal) delete[] mParticles;
  mParticles = nullptr;
  mExternal = false;
  mNumParticles = 0;
}

void TParticleSystem::InitNumParticles(int count, TParticle* records, int stride) {
  // The lists are emptied but keep their number, so textures and blend modes added earlier stay
  // valid for the new pool. Old ordinals would otherwise point into records that are about to go.
  std::fill(mHeads.begin(), mHeads.end(), -1);
  std::fill(mCounts.begin(), mCounts.end(), 0);
  mFreeHead = -1;
  FreePool();
  mIndices.reset();
  mNext.clear();
  mStride = static_cast<int32_t>(sizeof(TParticle));
  if (count < 0) count = 0;
  if (count > kMaxParticles) {
    jxWriteDbg(str::getFormatted("TParticleSystem: %d particles asked for, %d kept (16-bit indices)", count,
                                 kMaxParticles));
    count = kMaxParticles;
  }
  if (count == 0) return;
  if (records) {
    if (stride < static_cast<int>(sizeof(TParticle))) {
      jxWriteDbg(str::getFormatted("TParticleSystem: a stride of %d bytes is smaller than a particle", stride));
      return;
    }
    mParticles = records;
    mStride = stride;
    mExternal = true;
  } else {
    mParticles = new (std::nothrow) TParticle[static_cast<size_t>(count)];
  }
  mIndices.reset(new (std::nothrow) uint16_t[static_cast<size_t>(count) * 6]);
  if (!mParticles || !mIndices) {
    jxWriteDbg(str::getFormatted("TParticleSystem: no memory for %d particles", count));
    // With the caller's records mExternal is already true, so this drops the pointer without
    // deleting. mNumParticles is still 0 on this path, and the empty free list makes NewParticle
    // answer null.
    FreePool();
    mIndices.reset();
    return;
  }
  mNext.assign(static_cast<size_t>(count), -1);
  mNumParticles = count;
  for (int32_t i = 0; i < count; ++i) {
    // Quad i uses vertices 4i to 4i + 3, so particle 1 gets 4, 5, 6 and 5, 7, 6. The last one
    // allowed, 16383, ends at vertex 65535, the highest a 16-bit index can name.
    const uint16_t base = static_cast<uint16_t>(i * 4);
    uint16_t* six = mIndices.get() + static_cast<size_t>(i) * 6;
    six[0] = base;
    six[1] = static_cast<uint16_t>(base + 1);
    six[2] = static_cast<uint16_t>(base + 2);
    six[3] = static_cast<uint16_t>(base + 1);
    six[4] = static_cast<uint16_t>(base + 3);
    six[5] = static_cast<uint16_t>(base + 2);
    // Each pushed at the front: the last record is handed out first.
    mNext[static_cast<size_t>(i)] = mFreeHead;
    // A pool of three hands out 2, 1, 0. Linked in that order, each at the front, they form the
    // list 0, 1, 2, which is the ascending order RunFrom looks for.
    mFreeHead = i;
  }
}

// The record's fields are left as its last user had them, and no count includes it until
// LinkParticle.
TParticle* TParticleSystem::NewParticle() {
  if (mFreeHead < 0) return nullptr;
  const int32_t i = mFreeHead;
  mFreeHead = mNext[static_cast<size_t>(i)];
  mNext[static_cast<size_t>(i)] = -1;
  return Record(i);
}

namespace {

// How many of links[0], links[1], ... links[limit - 1] are `to`, to + 1,
// ...: the links read side by side, four at a time where the processor
// has four-lane compares.
int LinkedInOrder(const int32_t* links, int32_t to, int limit) {
  int n = 0;
#if defined(__SSE2__)
  const __m128i step = _mm_set1_epi32(4);
  __m128i want = _mm_add_epi32(_mm_set1_epi32(to), _mm_set_epi32(3, 2, 1, 0));
  for (; n + 4 <= limit; n += 4) {
    const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(links + n));
    // A block that matches only in part adds nothing here; the scalar loop below counts its
    // leading matches.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(have, want)) != 0xFFFF) break;
    want = _mm_add_epi32(want, step);
  }
#endif
  while (n < limit && links[n] == to + n) ++n;
  return n;
}

// A shorter run is followed link by link, so that a broken-up list is not
// taken in many small pieces.
constexpr int kShortestRun = 16;

}  // namespace

int TParticleSystem::RunFrom(int32_t first, int most) const {
  if (mStride != static_cast<int32_t>(sizeof(TParticle)) || first < 0) return 0;
  // Keeps the links read inside mNext: with 100 records and first = 90, at most 10 particles are
  // considered.
  const int limit = static_cast<int>(std::min<int32_t>(most, mNumParticles - first));
  if (limit <= 0) return 0;
  // Only limit - 1 links are compared, because a run of n particles is held together by n - 1
  // links.
  const int run = 1 + LinkedInOrder(mNext.data() + first, first + 1, limit - 1);
  // A run of 5 counts if the list ends there, but gives 0 if it links on to some other record.
  return run >= kShortestRun || mNext[static_cast<size_t>(first + run - 1)] < 0 ? run : 0;
}

// The layer is not checked, so it must be an index from AddTexture that ResetTextures has not
// since dropped.
void TParticleSystem::LinkParticle(TParticle* particle, int layer) {
  const int32_t i = Ordinal(particle);
  mNext[static_cast<size_t>(i)] = mHeads[static_cast<size_t>(layer)];
  mHeads[static_cast<size_t>(layer)] = i;
  ++mCounts[static_cast<size_t>(layer)];
}

// For records that were never linked: mCounts is not touched. A linked one must go through
// RemoveParticle, or its list would run on into the free list.
void TParticleSystem::ReleaseParticle(TParticle* particle) {
  const int32_t i = Ordinal(particle);
  mNext[static_cast<size_t>(i)] = mFreeHead;
  mFreeHead = i;
}

void TParticleSystem::RemoveParticle(int32_t previous, int32_t ordinal, int layer) {
  // Read first, because the link is reused for the free list below. A caller walking the list must
  // likewise fetch the next ordinal before removing. Taking 4 out of 7, 4, 9 with previous = 7
  // makes mNext[7] 9.
  const int32_t next = mNext[static_cast<size_t>(ordinal)];
  if (previous < 0)
    mHeads[static_cast<size_t>(layer)] = next;
  else
    mNext[static_cast<size_t>(previous)] = next;
  mNext[static_cast<size_t>(ordinal)] = mFreeHead;
  mFreeHead = ordinal;
  --mCounts[static_cast<size_t>(layer)];
}

int TParticleSystem::AddTexture(const std::shared_ptr<TTexture>& texture) {
  mTextures.push_back(texture);
  mBlendModes.push_back(TEffect::kBlendAdditive);
  mHeads.push_back(-1);
  mCounts.push_back(0);
  return static_cast<int>(mTextures.size()) - 1;
}

void TParticleSystem::ResetTextures() {
  // The records go back before the heads are cleared, since the heads are the only way to reach
  // them.
  for (size_t layer = 0; layer < mHeads.size(); ++layer) {
    int32_t i = mHeads[layer];
    while (i >= 0) {
      const int32_t next = mNext[static_cast<size_t>(i)];
      mNext[static_cast<size_t>(i)] = mFreeHead;
      mFreeHead = i;
      i = next;
    }
  }
  mHeads.clear();
  mCounts.clear();
  mTextures.clear();
  mBlendModes.clear();
}

void TParticleSystem::SetBlendMode(TEffect::EBlendMode mode, int layer) {
  if (layer < 0 || static_cast<size_t>(layer) >= mBlendModes.size()) return;
  if (mode < TEffect::kBlendAlpha || mode > TEffect::kBlendAdd) {
    jxWriteDbg(str::getFormatted("TParticleSystem: blend mode %d does not exist", static_cast<int>(mode)));
    return;
  }
  mBlendModes[static_cast<size_t>(layer)] = mode;
}

int32_t TParticleSystem::GetCount(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= mCounts.size()) return 0;
  return mCounts[static_cast<size_t>(layer)];
}

int32_t TParticleSystem::GetLiveCount() const {
  int32_t n = 0;
  for (int32_t c : mCounts) n += c;
  return n;
}

// Walks the whole free list, so the cost grows with the number of free records. A record taken but
// not yet linked is in neither this count nor GetLiveCount.
int32_t TParticleSystem::GetFreeCount() const {
  int32_t n = 0;
  for (int32_t i = mFreeHead; i >= 0; i = mNext[static_cast<size_t>(i)]) ++n;
  return n;
}

TParticleSystem::SQuadFrame TParticleSystem::QuadFrame(const TVec2& origin, const TVec2& size) {
  return SQuadFrame{TLanes{origin.x, origin.y, origin.x, origin.y}, TLanes{size.x, size.y, size.x, size.y},
                    TLanes{0.0f, 0.0f, 1.0f, 0.0f}, TLanes{0.0f, 1.0f, 1.0f, 1.0f}};
}

void TParticleSystem::MakeQuad2di(TTransformedLitVert* out, const TParticle* p, const TVec2& origin) const {
  WriteQuad(out, p, QuadFrame(origin, mTextureSize));
}

uint32_t TParticleSystem::WriteQuads(int layer, TTransformedLitVert* out, const TVec2& origin) const {
  if (layer < 0 || static_cast<size_t>(layer) >= mHeads.size()) return 0;
  // What every particle's quad shares, kept in registers.
  const SQuadFrame frame = QuadFrame(origin, mTextureSize);
  const int32_t* const next = mNext.data();
  // A byte pointer, because the caller's stride may be larger than a particle.
  const char* const records = reinterpret_cast<const char*>(mParticles);
  const size_t stride = static_cast<size_t>(mStride);
  // The list in stretches of up to this many particles: a run in pool
  // order is written from its first record on, anything else by following
  // the links.
  constexpr int kStretch = 64;
  TTransformedLitVert* to = out;
  for (int32_t i = mHeads[static_cast<size_t>(layer)]; i >= 0;) {
    if (const int run = RunFrom(i, kStretch)) {
      // Stepping with p + k is valid because RunFrom answers 0 unless records lie exactly one
      // particle apart.
      const TParticle* const p = reinterpret_cast<const TParticle*>(records + static_cast<size_t>(i) * stride);
      for (int k = 0; k < run; ++k, to += 4) WriteQuad(to, p + k, frame);
      // The last record's link leads on, whether the run broke, the list ended or the run was cut
      // at kStretch.
      i = next[i + run - 1];
      continue;
    }
    // Follows up to 64 links before RunFrom is asked again, so a scattered list does not pay for
    // the test at every particle.
    for (int k = 0; k < kStretch && i >= 0; ++k, i = next[i], to += 4)
      WriteQuad(to, reinterpret_cast<const TParticle*>(records + static_cast<size_t>(i) * stride), frame);
  }
  return static_cast<uint32_t>(to - out);
}

void TParticleSystem::Draw2d(const TVec2& origin) {
  int32_t most = 0;
  // The longest list sets the buffer size, not the sum, because every layer is written from the
  // start of the buffer again.
  for (int32_t c : mCounts) most = std::max(most, c);
  if (mTextures.empty() || most == 0 || !mIndices) return;
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer || !renderer->In2d()) return;
  const std::shared_ptr<T2dEffect>& effect = renderer->GetDefault2dEffect();
  if (!effect) return;
  // WriteQuads needs 4 vertices a particle, which 6 covers. Growing to 12 leaves room: for 100
  // particles 1200 vertices are allocated, enough until a list passes 200.
  if (mVertBufferSize < 6 * most) {
    mVertBuffer.reset(new (std::nothrow) TTransformedLitVert[static_cast<size_t>(most) * 12]);
    // A size of 0 after a failed allocation makes the next draw try again.
    mVertBufferSize = mVertBuffer ? most * 12 : 0;
    if (!mVertBuffer) {
      jxWriteDbg(str::getFormatted("TParticleSystem: no memory for %d particles' vertices", most));
      return;
    }
  }
  for (size_t layer = 0; layer < mTextures.size(); ++layer) {
    const std::shared_ptr<TTexture>& texture = mTextures[layer];
    // A texture that did not load has nothing to draw with.
    if (!texture || mCounts[layer] == 0) continue;
    effect->SetTexture(texture);
    const TEffect::EBlendMode mode = mBlendModes[layer];
    // The effect is marked dirty only on a real change, so layers sharing a mode do not cause
    // needless updates.
    if (effect->mBlendMode != mode) {
      effect->mBlendMode = mode;
      effect->mDirty = true;
    }
    // Not switched back on afterwards, as the effects of older games expect.
    if ((mode == TEffect::kBlendOff || mode == TEffect::kBlendReplace) && effect->mAlphaTest != 0) {
      effect->mAlphaTest = 0;
      effect->mDirty = true;
    }
    const uint32_t vertices = WriteQuads(static_cast<int>(layer), mVertBuffer.get(), origin);
    // The index table's front part fits any list, as quads are written without gaps: 8 vertices
    // are two quads and take 12 indices.
    renderer->DrawIndexedVertices(TRenderer::kTriangles, TVertexSet(mVertBuffer.get(), vertices), mIndices.get(),
                                  vertices / 4 * 6);
  }
  // The default effect is shared with other 2D drawing, so alpha blending is put back once all
  // layers are done.
  if (effect->mBlendMode != TEffect::kBlendAlpha) {
    effect->mBlendMode = TEffect::kBlendAlpha;
    effect->mDirty = true;
  }
}

}  // namespace CV35
