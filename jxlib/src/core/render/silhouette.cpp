/*
 * Builds a mesh's outline as screen-space triangles on the CPU. Build gives each vertex a signed
 * facing value, ProcessTris finds where that value changes sign along triangle edges, and MakeEdge
 * widens the line between two such points into a six-vertex band. Facing is worked out in model
 * space, while the bands are in viewport pixels. Both arrays are static and kept between calls, so
 * their counts are capacities and only Build's reported count tells how much is valid.
 */
#include "core/render/silhouette.h"

#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "core/render/renderer.h"
#include "base/str.h"

namespace CV52 {

float* TSilhouette::mDotProducts = nullptr;
uint32_t TSilhouette::mNumVerts = 0;
TTransformedLitVert* TSilhouette::mSilhouetteVerts = nullptr;
uint32_t TSilhouette::mNumSilhouetteVerts = 0;

// The matrix product is captured here, but Build reads world and view again for the eye position,
// so those matrices must not change between construction and Build.
TSilhouette::TSilhouette(float width, const TColor& colour) : mWidth(width), mColor(colour) {
  if (TRenderer* r = TRenderer::Peek())
    mTransform = r->GetWorldMatrix() * r->GetViewMatrix() * r->GetProjectionMatrix();
}

// Zeroing the capacities together with the pointers is what makes both Alloc methods allocate
// afresh afterwards.
void TSilhouette::ReleaseStaticBuffers() {
  delete[] mDotProducts;
  mDotProducts = nullptr;
  mNumVerts = 0;
  delete[] mSilhouetteVerts;
  mSilhouetteVerts = nullptr;
  mNumSilhouetteVerts = 0;
}

// Old contents are dropped on growth because Build refills an entry for every vertex. Half as much
// again is reserved, so 100 vertices make room for 150.
void TSilhouette::AllocVerts(uint32_t count) {
  if (mNumVerts >= count) return;
  delete[] mDotProducts;
  mNumVerts = count * 3 / 2;
  // count * 3 can wrap in 32 bits for huge counts; the capacity must still reach count.
  if (mNumVerts < count) mNumVerts = count;
  mDotProducts = new float[mNumVerts];
}

// Unlike AllocVerts this keeps the contents, since earlier bands of the same Build are already in
// the array. Starting from 50, a need of 54 grows it to 81.
void TSilhouette::AllocTransformedVerts(uint32_t need) {
  if (mNumSilhouetteVerts == 0) {
    delete[] mSilhouetteVerts;
    mNumSilhouetteVerts = 50;
    mSilhouetteVerts = new TTransformedLitVert[mNumSilhouetteVerts]();
  }
  if (need < mNumSilhouetteVerts) return;
  const uint32_t grown = need * 3 / 2;
  auto* fresh = new TTransformedLitVert[grown]();
  std::memcpy(static_cast<void*>(fresh), mSilhouetteVerts, sizeof(TTransformedLitVert) * mNumSilhouetteVerts);
  delete[] mSilhouetteVerts;
  mSilhouetteVerts = fresh;
  mNumSilhouetteVerts = grown;
}

TTransformedLitVert* TSilhouette::Build(TVert* vertices, uint32_t vertexCount, const uint16_t* indices,
                                        uint32_t indexCount, uint32_t* edgeVertexCount) {
  if (edgeVertexCount) *edgeVertexCount = 0;
  AllocVerts(vertexCount);
  if (vertexCount == 0 || !vertices) return nullptr;

  TMat4 modelView;
  if (TRenderer* r = TRenderer::Peek()) modelView = r->GetWorldMatrix() * r->GetViewMatrix();
  // The camera sits at the origin of view space; the inverse brings it into model space, where
  // positions and normals can be used untransformed.
  const TVec3 eye = TVec3(0.0f, 0.0f, 0.0f) * modelView.Inverse();
  for (uint32_t i = 0; i < vertexCount; ++i) {
    // The vector runs from eye to vertex, so a normal turned towards the camera gives a negative
    // value. Dividing by the length keeps distance from skewing the interpolation between
    // vertices.
    const TVec3 d = vertices[i].mPosition - eye;
    const float length = d.Length();
    // A vertex at the eye faces it.
    mDotProducts[i] = length > 0.0f ? DotProduct(d, vertices[i].mNormal) / length : 0.0f;
  }
  const uint32_t count = ProcessTris(vertices, vertexCount, indices, indexCount);
  if (edgeVertexCount) *edgeVertexCount = count;
  // Read only after ProcessTris, which may have moved the array. It can be null when no band has
  // ever been made, so go by the count.
  return mSilhouetteVerts;
}

uint32_t TSilhouette::ProcessTris(TVert* vertices, uint32_t vertexCount, const uint16_t* indices,
                                  uint32_t indexCount) {
  const uint32_t corners = indices ? indexCount : vertexCount;
  uint32_t edgeCount = 0;
  uint32_t skipped = 0;
  // One or two corners left over at the end form no triangle and are ignored.
  for (uint32_t k = 0; k + 2 < corners; k += 3) {
    uint32_t c[3] = {k, k + 1, k + 2};
    if (indices) {
      c[0] = indices[k];
      c[1] = indices[k + 1];
      c[2] = indices[k + 2];
      if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount) {
        ++skipped;
        continue;
      }
    }
    TVec3 points[2];
    int found = 0;
    for (int e = 0; e < 3; ++e) {
      const uint32_t i0 = c[e], i1 = c[(e + 1) % 3];
      const float a = mDotProducts[i0], b = mDotProducts[i1];
      // Zero counts as positive, so a closed loop of three edges changes sign either twice or not
      // at all. A NaN fails every comparison and yields no crossing.
      if ((a >= 0.0f && b < 0.0f) || (a < 0.0f && b >= 0.0f)) {
        const float fa = std::fabs(a), fb = std::fabs(b);
        const float sum = fa + fb;
        // Each end is weighted by the other end's value, which puts p where the interpolated value
        // is zero: 0.6 and -0.2 give weights 0.25 and 0.75. The sum cannot be zero, as one value
        // is strictly negative.
        const TVec3 p = vertices[i0].mPosition * (fb / sum) + vertices[i1].mPosition * (fa / sum);
        if (found < 2) points[found] = p;
        ++found;
      }
    }
    // A refused segment leaves edgeCount alone, so the next band takes its place and the array has
    // no gaps.
    if (found == 2 && MakeEdge(edgeCount, points)) edgeCount += 6;
  }
  if (skipped)
    jxWriteDbg(str::getFormatted("TSilhouette: %u triangle(s) name vertices beyond the %u of the mesh; skipped",
                                 skipped, vertexCount));
  return edgeCount;
}

bool TSilhouette::MakeEdge(uint32_t start, TVec3 points[2]) {
  TRect vp;
  if (TRenderer* r = TRenderer::Peek()) vp = r->GetViewport();
  const float width = static_cast<float>(vp.right - vp.left);
  const float height = static_cast<float>(vp.bottom - vp.top);
  TVec3 screen[2];
  for (int i = 0; i < 2; ++i) {
    const TVec4 clip = TVec4(points[i], 1.0f) * mTransform;
    if (clip.w == 0.0f) return false;
    const TVec3 p(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
    // Maps -1..1 to pixels and flips y: in an 800 x 600 viewport, (0, 1) becomes (400, 0).
    screen[i] = TVec3(width * (p.x + 1.0f) * 0.5f, height * (1.0f - p.y) * 0.5f, p.z);
  }
  TVec3 direction(screen[1].x - screen[0].x, screen[1].y - screen[0].y, 0.0f);
  const float length = direction.Length();
  // Written as a negated test so that NaN is refused too.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  direction /= length;
  // The perpendicular at half the width: for a horizontal line of width 4 it is (0, 2), two pixels
  // to either side.
  const TVec3 offset = TVec3(-direction.y, direction.x, 0.0f) * (mWidth * 0.5f);

  // Must come before mSilhouetteVerts is indexed, because growing replaces the array.
  AllocTransformedVerts(start + 6);
  const TVec3& a = screen[0];
  const TVec3& b = screen[1];
  const TVec3 band[6] = {a - offset, a + offset, b + offset, b + offset, b - offset, a - offset};
  for (int i = 0; i < 6; ++i) {
    TTransformedLitVert& v = mSilhouetteVerts[start + i];
    v.mPosition = band[i];
    v.mColor = mColor;
    v.mUV = TVec2(0.0f, 0.0f);
  }
  return true;
}

}  // namespace CV52
