// The outline of a lit triangle mesh as seen from the camera, as screen-space
// bands of a fixed pixel width that the inking effect draws in its ink
// colour. The outline is where the vertex normals turn from facing the
// camera to facing away; it is found per triangle by interpolating a
// per-vertex facing value along the triangle's edges, so the line runs
// smoothly across triangles instead of following mesh edges.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/math.h"
#include "core/render/vertexset.h"

namespace CV52 {

class TSilhouette {
 public:
  // Takes the renderer's world x view x projection as it is now.
  TSilhouette(float width, const TColor& colour);
  virtual ~TSilhouette() = default;

  // The outline of the mesh: answers the shared edge-vertex array (six
  // vertices, two triangles, per outline segment) and stores its vertex
  // count; null without vertices. The answer stays valid until the next Build
  // of any silhouette or ReleaseStaticBuffers. Triangles whose indices name a
  // vertex beyond vertexCount are skipped (logged once per Build).
  TTransformedLitVert* Build(TVert* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                             uint32_t* edgeVertexCount);

  // Frees the shared arrays; the next Build allocates them again.
  static void ReleaseStaticBuffers();

  void AllocVerts(uint32_t count);
  uint32_t ProcessTris(TVert* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);
  // Writes the band of one outline segment at `start`; false (nothing
  // written) for a segment that has no screen direction: zero length on
  // screen, or an end point with w = 0.
  bool MakeEdge(uint32_t start, TVec3 points[2]);
  void AllocTransformedVerts(uint32_t need);

  static float* mDotProducts;
  static uint32_t mNumVerts;
  static TTransformedLitVert* mSilhouetteVerts;
  static uint32_t mNumSilhouetteVerts;

 private:
  float mWidth;
  TMat4 mTransform;
  TColor32 mColor;
};

}  // namespace CV52
