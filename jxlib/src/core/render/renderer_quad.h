// TRenderer::DrawQuad, the sprite's way into the draw batch, defined inline
// for the code that draws a quad per sprite (renderer.h declares it). The
// texture hands over its storage and the quad; what the batch holds and how
// it is written stays the renderer's.
#pragma once

#include "core/render/drawcache.h"
#include "core/render/effect.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/renderer.h"
#include "core/render/vertexset.h"
#include "core/texture/texture.h"
#include "core/texture/texturedata.h"

namespace CV52 {

inline void TRenderer::SetQuadTexture(TTexture& texture) {
  T2dEffect& effect = *mData->mDefault2dEffect;
  // Most quads are of the texture the effect holds already; a handle made
  // from GetRef costs two atomic operations.
  if (effect.mTexture.get() != &texture) effect.mTexture = std::static_pointer_cast<TTexture>(texture.GetRef());
}

[[gnu::always_inline]] inline void TRenderer::DrawQuad(const TTexture& texture, TGLESTextureData& storage,
                                                       const SQuad& quad) {
  TRendererData& d = *mData;
  T2dEffect& effect = *d.mDefault2dEffect;
  const TBlendModeScope blend(effect, quad.mBlendMode);
  // A texture switch between sprites (the effect holds the new texture but
  // it is not selected yet) goes straight to the switch, without asking
  // again what the first half of the test established; everything else
  // goes through PrepareQuad. Both are calls, which keeps the quad's own
  // work in registers.
  TDrawCache* cache;
  if (mImpl->IsQuadEffectReady(d, &texture))
    cache = mImpl->IsQuadSelected(d, &texture, &storage) ? d.mDrawCache : SwitchLoadedQuadTexture(&storage);
  else
    cache = PrepareQuad(&texture, &storage);
  TTransformedLitVert* out = cache ? cache->OpenQuad() : nullptr;
  if (!out) {
    DrawQuadAsFan(quad);
    return;
  }
  // The draw cache applies the storage's window to other sets as they
  // arrive; here it is applied as the vertices are written.
  float u0 = quad.mUV[0].x, v0 = quad.mUV[0].y, u1 = quad.mUV[1].x, v1 = quad.mUV[1].y;
  if (storage.Has(TTextureData::kUVScaled)) {
    u0 = u0 * storage.mUScale + storage.mUOffset;
    u1 = u1 * storage.mUScale + storage.mUOffset;
    v0 = v0 * storage.mVScale + storage.mVOffset;
    v1 = v1 * storage.mVScale + storage.mVOffset;
  }
  const TVec2* corners = quad.mCorners;
  const TColor32 c = quad.mColour;
  const TTransformedLitVert a{TVec3(corners[0], 0.1f), c, TVec2(u0, v0)};
  const TTransformedLitVert e{TVec3(corners[2], 0.1f), c, TVec2(u1, v1)};
  out[0] = a;
  out[1] = TTransformedLitVert{TVec3(corners[1], 0.1f), c, TVec2(u1, v0)};
  out[2] = e;
  out[3] = a;
  out[4] = e;
  out[5] = TTransformedLitVert{TVec3(corners[3], 0.1f), c, TVec2(u0, v1)};
  cache->CommitQuad();
}

}  // namespace CV52
