/*
 * Works out the spokes as plain triangles in screen pixels and draws them in one call over what
 * the frame already holds. BuildSpokes does the geometry without touching GL; Draw passes its
 * vertices through the shared GL state cache, whose scope objects hold the temporary state until
 * the inner block ends. The vertices live on the stack, so the cache has to let go of them before
 * Draw returns.
 */
#include "core/render/gles/activityindicatorpainter.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "core/render/gles/glstatecache.h"
#include "core/render/gles/rendererimpl.h"

namespace CV52 {

void TActivityIndicatorPainter::BuildSpokes(float x, float y, float side, uint32_t timeMs,
                                            TTransformedLitVert out[kVertexCount]) {
  const float radius = side * 0.5f;
  const float cx = x + radius, cy = y + radius;
  const float inner = radius * kInnerRadius;
  // The floor of half a pixel keeps small spokes one pixel wide: side 40 gives 20 * 0.18 * 0.5 =
  // 1.8, but side 10 would give 0.45 and is raised to 0.5.
  const float halfWidth = std::max(0.5f, radius * kSpokeWidth * 0.5f);
  const int leading = LeadingSpoke(timeMs);
  constexpr float kStep = 6.2831853f / kSpokes;
  for (int i = 0; i < kSpokes; ++i) {
    // Screen y grows downwards: spoke 0 points up, angles run clockwise.
    const float dx = std::sin(kStep * static_cast<float>(i)), dy = -std::cos(kStep * static_cast<float>(i));
    // The spoke's direction turned a quarter and scaled to half its width: the offset from its
    // centre line to either long edge.
    const float px = -dy * halfWidth, py = dx * halfWidth;
    const TVec3 a(cx + dx * inner - px, cy + dy * inner - py, 0), b(cx + dx * inner + px, cy + dy * inner + py, 0);
    const TVec3 c(cx + dx * radius + px, cy + dy * radius + py, 0), d(cx + dx * radius - px, cy + dy * radius - py, 0);
    // Adding kSpokes keeps the remainder from going negative. With spoke 2 leading, spoke 11 is (2
    // - 11 + 12) % 12 = 3 behind and gets 255 - 48 = 207; spoke 3 is 11 behind and gets 79.
    const TColor32 colour(255, 255, 255, SpokeAlpha((leading - i + kSpokes) % kSpokes));
    // a and b are the inner corners, c and d the outer ones; the two triangles share the diagonal
    // from a to c.
    const TVec3 corners[6] = {a, b, c, c, d, a};
    for (int k = 0; k < 6; ++k) out[i * 6 + k] = TTransformedLitVert{corners[k], colour, TVec2(0, 0)};
  }
}

void TActivityIndicatorPainter::Draw(float x, float y, float side, uint32_t timeMs, uint32_t screenWidth,
                                     uint32_t screenHeight) {
  // Written as a negated comparison so that a NaN side is rejected too.
  if (!(side > 0) || screenWidth == 0 || screenHeight == 0) return;
  TTransformedLitVert vertices[kVertexCount];
  BuildSpokes(x, y, side, timeMs, vertices);
  TGlStateCache* cache = TGlStateCache::Get();
  {
    // Blended over the frame, untextured, whatever the game left wanted;
    // all of it is put back afterwards.
    TGlStateCache::TEnablesScope enables(cache);
    for (uint32_t off : {TGlStateCache::kAlphaTest, TGlStateCache::kDepthTest, TGlStateCache::kScissorTest,
                         TGlStateCache::kCullFace, TGlStateCache::kLighting, TGlStateCache::kStencilTest,
                         TGlStateCache::kTexCoordArray, TGlStateCache::kNormalArray})
      cache->Want(off, false);
    for (uint32_t on : {TGlStateCache::kBlend, TGlStateCache::kVertexArray, TGlStateCache::kColorArray})
      cache->Want(on, true);
    TGlStateCache::TBlendFuncScope blend(cache, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The screen's own alpha is not the indicator's to change.
    TGlStateCache::TColorWriteScope write(cache, true, false);
    TGlStateCache::TRenderTargetScope screen(cache, nullptr);
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    TGlStateCache::TViewportScope viewport(
        cache, TRect(0, 0, static_cast<int32_t>(screenWidth), static_cast<int32_t>(screenHeight)));
    // Bottom is h and top is 0, so y grows downwards as BuildSpokes assumes.
    TGlStateCache::TProjectionScope projection(cache, TGlStateCache::OrthoMatrix(0, w, h, 0, -1, 1));
    TGlStateCache::TModelViewScope modelView(cache, TMat4::IDENTITY);
    TGlStateCache::TTextureScope untextured(cache, nullptr);
    cache->SetVerts(TVertexSet(vertices, kVertexCount));
    GL::DrawMesh(GL_TRIANGLES, nullptr, kVertexCount, nullptr, nullptr, 0);
  }
  // The streams pointed into this frame's stack.
  cache->SetVerts(TVertexSet(static_cast<TTransformedLitVert*>(nullptr), 0));
  // Runs after the scopes have closed and the streams are cleared, so it works from the restored
  // state and not the indicator's.
  cache->SynchronizeCvAndGlStates();
}

}  // namespace CV52
