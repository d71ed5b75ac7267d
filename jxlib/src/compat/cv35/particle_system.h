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

#include <cstdint>
#include <memory>
#include <vector>

#include "compat/cv35/particle.h"
#include "core/math.h"
#include "core/render/effect.h"
#include "core/render/vertexset.h"
#include "core/str.h"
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
  // the quad of the last texture's size x mScale, oriented by mUp.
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
  // One quad with the corners' texture coordinates given: the corner
  // offsets are +-0.5 of the size, so each product is formed once and added
  // or taken away, which rounds as the corner formula does.
  // `size` and `origin` are copies: the vertex stores cannot change them,
  // so a loop over particles keeps them in registers.
  static void WriteQuad(CV52::TTransformedLitVert* out, const TParticle* p, const CV52::TVec2 origin,
                        const CV52::TVec2 size, const CV52::TVec2 (&uv)[4]) {
    const float w = size.x * p->mScale, h = size.y * p->mScale;
    const float ux = p->mUp.x, uy = p->mUp.y;
    const float x0 = origin.x + p->mPosition.x - 0.5f, y0 = origin.y + p->mPosition.y - 0.5f;
    const float hw = 0.5f * w, hh = 0.5f * h;
    const float wx = hw * uy, hx = hh * ux, wy = hw * ux, hy = hh * uy;
    const CV52::TColor32 color = p->mColor;
    // Each vertex written whole, field by field, with no loop to run.
    out[0].mPosition = CV52::TVec3(x0 + wx + hx, y0 - wy + hy, 0.1f);
    out[0].mColor = color;
    out[0].mUV = uv[0];
    out[1].mPosition = CV52::TVec3(x0 - wx + hx, y0 + wy + hy, 0.1f);
    out[1].mColor = color;
    out[1].mUV = uv[1];
    out[2].mPosition = CV52::TVec3(x0 + wx - hx, y0 - wy - hy, 0.1f);
    out[2].mColor = color;
    out[2].mUV = uv[2];
    out[3].mPosition = CV52::TVec3(x0 - wx - hx, y0 + wy - hy, 0.1f);
    out[3].mColor = color;
    out[3].mUV = uv[3];
  }
  // The texture-coordinate window of the texture being drawn.
  CV52::TVec2 mUV0{0.0f, 0.0f};
  CV52::TVec2 mUVSize{1.0f, 1.0f};
};

}  // namespace CV35
