#include "core/model/mesh.h"

#include <utility>

namespace CV52 {

TMeshImpl::TMeshImpl(const str& name, std::unique_ptr<TLitVert[]> vertices, uint32_t count,
                     const std::vector<uint16_t>& indices, TRenderer::EDrawType drawType)
    : TMesh(name), mDrawType(drawType), mLitVerts(std::move(vertices)), mIndices(indices), mCount(count) {}

TMeshImpl::TMeshImpl(const str& name, std::unique_ptr<TVert[]> vertices, uint32_t count,
                     const std::vector<uint16_t>& indices, TRenderer::EDrawType drawType)
    : TMesh(name), mDrawType(drawType), mVerts(std::move(vertices)), mIndices(indices), mCount(count) {
  CompleteNormals();
}

void TMeshImpl::CompleteNormals() {
  if (mDrawType != TRenderer::kTriangles && mDrawType != TRenderer::kTriangleStrip &&
      mDrawType != TRenderer::kTriangleFan)
    return;
  if (!mVerts || mCount == 0) return;
  std::vector<bool> own(mCount);
  bool allOwn = true;
  for (uint32_t i = 0; i < mCount; ++i) {
    const TVec3& n = mVerts[i].mNormal;
    own[i] = n.x != 0.0f || n.y != 0.0f || n.z != 0.0f;
    allOwn = allOwn && own[i];
  }
  if (allOwn) return;
  // Unnormalised face normals, so that larger triangles weigh more; a
  // strip's triangles keep their index order (the winding is not
  // alternated).
  const size_t count = mIndices.size();
  const size_t step = mDrawType == TRenderer::kTriangles ? 3 : 1;
  for (size_t s = 0; s + 2 < count; s += step) {
    const uint16_t corner[3] = {mIndices[mDrawType == TRenderer::kTriangleFan ? 0 : s], mIndices[s + 1],
                                mIndices[s + 2]};
    // A triangle that names no vertex adds nothing (the file builder
    // refuses such meshes; an importer's caller may not).
    if (corner[0] >= mCount || corner[1] >= mCount || corner[2] >= mCount) continue;
    const TVec3& a = mVerts[corner[0]].mPosition;
    const TVec3 face = CrossProduct(mVerts[corner[1]].mPosition - a, mVerts[corner[2]].mPosition - a);
    for (uint16_t c : corner)
      if (!own[c]) mVerts[c].mNormal += face;
  }
  for (uint32_t i = 0; i < mCount; ++i)
    if (!own[i]) mVerts[i].mNormal.Normalize();
}

void TMeshImpl::DrawMesh(const TVertexSet& vertices, const std::vector<uint16_t>& indices,
                         TRenderer::EDrawType drawType) {
  TRenderer::GetInstance()->DrawIndexedVertices(drawType, vertices, indices.data(),
                                                static_cast<uint32_t>(indices.size()));
}

void TMeshImpl::Draw() {
  if (mVerts) {
    DrawMesh(TVertexSet(mVerts.get(), mCount), mIndices, mDrawType);
  } else if (mLitVerts) {
    DrawMesh(TVertexSet(mLitVerts.get(), mCount), mIndices, mDrawType);
  }
}

}  // namespace CV52
