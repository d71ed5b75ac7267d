// The particle pool and its drawing: a preallocated pool of particle
// records with a free list, one list of live particles per texture (newest
// first), the textures with their blend modes, and Draw2d, which writes
// every texture's particles as quads into one vertex buffer shared by all
// particle systems and draws them with one indexed draw per texture. What
// the particles do is the subclass's (TLuaParticleSystem).
//
// Creating and killing particles never allocates; the shared vertex buffer
// grows to twice the need and never shrinks; the 16-bit index table is
// built once per pool size, so a pool holds at most kMaxParticles.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "compat/cv35/particle.h"
#include "base/math.h"
#include "core/render/effect.h"
#include "core/render/vertexset.h"
#include "base/str.h"
#include "core/texture/texture.h"

namespace CV35 {

class TParticleSystem {
 public:
  // Four vertices a particle with 16-bit indices.
  static constexpr int32_t kMaxParticles = 16384;

  TParticleSystem();
  virtual ~TParticleSystem();
  TParticleSystem(const TParticleSystem&) = delete;
  TParticleSystem& operator=(const TParticleSystem&) = delete;

  virtual void Update(int ms) = 0;
  virtual bool Init(const CV52::str& name) = 0;

  // Discards every live particle, then takes the caller's records (kept by
  // the caller; `stride` bytes apart, at least a record) or, when `records`
  // is null, allocates `count` records. Every record goes on the free list,
  // the last record handed out first. A count beyond kMaxParticles is held
  // to it with one log line; a stride below a record refuses the records.
  void InitNumParticles(int count, TParticle* records, int stride);
  // A free record taken off the free list, or null when the pool is used up.
  TParticle* NewParticle();
  // Appends a texture (an empty handle too) with blend mode 2 (additive)
  // and an empty list; answers its index.
  int AddTexture(const std::shared_ptr<CV52::TTexture>& texture);
  // Returns every live particle to the pool and drops all textures.
  void ResetTextures();
  // Sets texture `layer`'s blend mode; a layer or mode that does not exist
  // is ignored.
  void SetBlendMode(CV52::TEffect::EBlendMode mode, int layer);
  // Draws every live particle offset by `origin`, inside a 2D pass.
  void Draw2d(const CV52::TVec2& origin);
  // One particle's four vertices: corners (0, 0), (1, 0), (0, 1), (1, 1) of
  // the quad of the last texture's size x mScale, oriented by mUp. The
  // corners are also the texture coordinates, over the whole image: where
  // an image fills only part of its storage (a size that is no power of
  // two, a piece of an atlas), the draw cache maps them into that part, as
  // it does for every vertex set drawn.
  void MakeQuad2di(CV52::TTransformedLitVert* out, const TParticle* particle, const CV52::TVec2& origin) const;
  // MakeQuad2di for the particles of `layer`'s list, newest first, written
  // one after the other from `out` (room for 4 vertices a particle);
  // answers the number of vertices written. Draw2d's quads.
  uint32_t WriteQuads(int layer, CV52::TTransformedLitVert* out, const CV52::TVec2& origin) const;

  int32_t GetNumParticles() const { return mNumParticles; }
  int32_t GetTextureCount() const { return static_cast<int32_t>(mTextures.size()); }
  // Live particles in texture `layer`'s list (0 for no such layer).
  int32_t GetCount(int layer) const;
  int32_t GetLiveCount() const;
  int32_t GetFreeCount() const;
  const std::shared_ptr<CV52::TTexture>& GetTexture(int layer) const { return mTextures[static_cast<size_t>(layer)]; }
  CV52::TEffect::EBlendMode GetBlendMode(int layer) const { return mBlendModes[static_cast<size_t>(layer)]; }
  const CV52::TVec2& GetTextureSize() const { return mTextureSize; }
  // Calls f(particle) for the particles of `layer`'s list, newest first.
  template <class F>
  void ForEach(int layer, F f) {
    if (layer < 0 || static_cast<size_t>(layer) >= mHeads.size()) return;
    for (int32_t i = mHeads[static_cast<size_t>(layer)]; i >= 0; i = mNext[static_cast<size_t>(i)]) f(Record(i));
  }
  const uint16_t* GetIndices() const { return mIndices.get(); }

  // The vertex buffer all particle systems share, and its length.
  static std::unique_ptr<CV52::TTransformedLitVert[]> mVertBuffer;
  static int32_t mVertBufferSize;

 protected:
  TParticle* Record(int32_t ordinal) const {
    return reinterpret_cast<TParticle*>(reinterpret_cast<char*>(mParticles) + static_cast<size_t>(ordinal) * mStride);
  }
  int32_t Ordinal(const TParticle* particle) const {
    return static_cast<int32_t>((reinterpret_cast<const char*>(particle) - reinterpret_cast<const char*>(mParticles)) /
                                mStride);
  }
  // The number of particles, at most `most`, that a list holds in pool
  // order from the record `first` on (first, first + 1, ..., each linked
  // to the one after it), found by reading their links side by side rather
  // than following them one by one; they can then be reached from the
  // first record. 0 when records are not a whole particle apart, or the
  // run is too short to be worth taking apart from the links (unless the
  // list ends with it).
  int RunFrom(int32_t first, int most) const;
  // Puts a record taken with NewParticle at the front of `layer`'s list.
  void LinkParticle(TParticle* particle, int layer);
  // Gives a record taken with NewParticle back unused.
  void ReleaseParticle(TParticle* particle);
  // Unlinks the particle `ordinal` of `layer`'s list, whose predecessor is
  // `previous` (-1: it is the head), and frees it.
  void RemoveParticle(int32_t previous, int32_t ordinal, int layer);

  TParticle* mParticles = nullptr;
  int32_t mNumParticles = 0;
  int32_t mStride = static_cast<int32_t>(sizeof(TParticle));
  std::unique_ptr<uint16_t[]> mIndices;
  std::vector<CV52::TEffect::EBlendMode> mBlendModes;
  bool mExternal = false;
  // Singly linked lists over the pool's ordinals: the next of each record,
  // each list's first (-1: empty) and the free list's first.
  std::vector<int32_t> mNext;
  std::vector<int32_t> mHeads;
  std::vector<int32_t> mCounts;
  int32_t mFreeHead = -1;
  std::vector<std::shared_ptr<CV52::TTexture>> mTextures;
  CV52::TVec2 mTextureSize{1.0f, 1.0f};

 private:
  void FreePool();
  // What WriteQuad needs of the texture being drawn, the same for every
  // particle: four float lanes each.
  using TLanes = float __attribute__((vector_size(16)));
  struct SQuadFrame {
    TLanes mOrigin;  // (x, y, x, y)
    TLanes mSize;    // the texture's (width, height, width, height)
    TLanes mUV01;    // corners 0 and 1: (u, v, u, v)
    TLanes mUV23;    // corners 2 and 3
  };
  static SQuadFrame QuadFrame(const CV52::TVec2& origin, const CV52::TVec2& size);
  static void Store(char* to, TLanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }
  // The lanes with the sign bits of `signs` flipped: an exact negation.
  static TLanes SignFlip(TLanes lanes, TLanes signs) {
    using TBits = uint32_t __attribute__((vector_size(16)));
    TBits a, b;
    std::memcpy(&a, &lanes, sizeof a);
    std::memcpy(&b, &signs, sizeof b);
    a ^= b;
    std::memcpy(&lanes, &a, sizeof a);
    return lanes;
  }
  // One quad. The corner offsets are +-0.5 of the size, so each product is
  // formed once and added or taken away, which rounds as the corner
  // formula does. The four vertices (96 bytes) are assembled in registers
  // and written as six 16-byte stores rather than field by field: two
  // corners' x and y are worked out in one vector, and the depth, colour
  // and texture coordinates are shuffled in beside them.
  static void WriteQuad(CV52::TTransformedLitVert* out, const TParticle* p, const SQuadFrame& frame) {
    static_assert(sizeof(CV52::TTransformedLitVert) == 24 && offsetof(CV52::TTransformedLitVert, mColor) == 12 &&
                      offsetof(CV52::TTransformedLitVert, mUV) == 16,
                  "a vertex is x, y, z, colour, u, v");
    // x and y of the position and of the up axis, each read as one pair.
    using TPair = float __attribute__((vector_size(8)));
    TPair xy, up;
    std::memcpy(&xy, &p->mPosition, sizeof xy);
    std::memcpy(&up, &p->mUp, sizeof up);
    float color;
    std::memcpy(&color, &p->mColor, sizeof color);  // the colour's bits, carried in a float lane
    const TLanes position = __builtin_shufflevector(xy, xy, 0, 1, 0, 1);
    const TLanes down = __builtin_shufflevector(up, up, 0, 1, 0, 1);  // (ux, uy, ux, uy)
    const TLanes flip = {0.0f, -0.0f, -0.0f, 0.0f};
    const TLanes across = SignFlip(__builtin_shufflevector(up, up, 1, 0, 1, 0), flip);  // (uy, -ux, -uy, ux)
    const TLanes half = 0.5f * (frame.mSize * p->mScale);  // (w / 2, h / 2, w / 2, h / 2)
    const TLanes hw = __builtin_shufflevector(half, half, 0, 0, 0, 0);
    const TLanes hh = __builtin_shufflevector(half, half, 1, 1, 1, 1);
    // (x0 + wx, y0 - wy, x0 - wx, y0 + wy), with wx = hw uy, wy = hw ux,
    // then the h terms (hx, hy) = hh (ux, uy) added for corners 0 and 1
    // and taken away for corners 2 and 3.
    const TLanes centre = (frame.mOrigin + position) - 0.5f + hw * across;
    const TLanes h = hh * down;
    const TLanes top = centre + h, bottom = centre - h;  // (x0, y0, x1, y1) and (x2, y2, x3, y3)
    const TLanes depthColor = {0.1f, color, 0.1f, color};
    char* const to = reinterpret_cast<char*>(out);
    Store(to, __builtin_shufflevector(top, depthColor, 0, 1, 4, 5));                // x0 y0 z c
    Store(to + 16, __builtin_shufflevector(frame.mUV01, top, 0, 1, 6, 7));         // u0 v0 x1 y1
    Store(to + 32, __builtin_shufflevector(depthColor, frame.mUV01, 0, 1, 6, 7));  // z c u1 v1
    Store(to + 48, __builtin_shufflevector(bottom, depthColor, 0, 1, 4, 5));       // x2 y2 z c
    Store(to + 64, __builtin_shufflevector(frame.mUV23, bottom, 0, 1, 6, 7));      // u2 v2 x3 y3
    Store(to + 80, __builtin_shufflevector(depthColor, frame.mUV23, 0, 1, 6, 7));  // z c u3 v3
  }
};

}  // namespace CV35
