/*
 * Builds static meshes from vertex arrays or from a file's mesh record, draws them and writes them
 * back. A mesh is given either plain or lit vertices, and whichever pointer is set decides how it
 * is drawn and which layout is written. Create checks the vertex type and the indices first, then
 * copies the vertices and constructs the mesh, which completes missing normals for plain vertices,
 * and registers it last.
 */
#include "core/model/mesh.h"

#include <utility>

#include "base/debug.h"
#include "core/model/model_convert.h"
#include "core/model/model_element.h"
#include "core/model/proto/mesh.pb.h"

namespace CV52 {

TMeshImpl::TMeshImpl(const str& name, std::unique_ptr<TLitVert[]> vertices, uint32_t count,
                     std::vector<uint16_t> indices, TRenderer::EDrawType drawType)
    : TMesh(name), mDrawType(drawType), mLitVerts(std::move(vertices)), mIndices(std::move(indices)), mCount(count) {}

TMeshImpl::TMeshImpl(const str& name, std::unique_ptr<TVert[]> vertices, uint32_t count,
                     std::vector<uint16_t> indices, TRenderer::EDrawType drawType)
    : TMesh(name), mDrawType(drawType), mVerts(std::move(vertices)), mIndices(std::move(indices)), mCount(count) {
  CompleteNormals();
}

// Works in three passes: note which vertices have a normal, add face normals to those that have
// none, then normalise the sums. Other draw types form no faces and are left alone.
void TMeshImpl::CompleteNormals() {
  if (mDrawType != TRenderer::kTriangles && mDrawType != TRenderer::kTriangleStrip &&
      mDrawType != TRenderer::kTriangleFan)
    return;
  if (!mVerts || mCount == 0) return;
  // Recorded before anything is added, because after the first face a partial sum could no longer
  // be told from a normal that was supplied.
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
  // A list advances by whole triangles, a strip or fan by one index. Five indices give the
  // positions 0-1-2, 1-2-3 and 2-3-4 in a strip, and 0-1-2, 0-2-3 and 0-3-4 in a fan. The loop
  // tests `s + 2 < count` because `count - 2` would wrap around for fewer than two indices.
  const size_t step = mDrawType == TRenderer::kTriangles ? 3 : 1;
  for (size_t s = 0; s + 2 < count; s += step) {
    const uint16_t corner[3] = {mIndices[mDrawType == TRenderer::kTriangleFan ? 0 : s], mIndices[s + 1],
                                mIndices[s + 2]};
    // A triangle that names no vertex adds nothing (the file builder
    // refuses such meshes; an importer's caller may not).
    if (corner[0] >= mCount || corner[1] >= mCount || corner[2] >= mCount) continue;
    const TVec3& a = mVerts[corner[0]].mPosition;
    // The cross product of two edges is twice the triangle's area long: corners (0,0,0), (1,0,0)
    // and (0,1,0) give (0,0,1). A triangle that repeats a vertex, as strips often do, gives zero
    // and adds nothing.
    const TVec3 face = CrossProduct(mVerts[corner[1]].mPosition - a, mVerts[corner[2]].mPosition - a);
    for (uint16_t c : corner)
      if (!own[c]) mVerts[c].mNormal += face;
  }
  // Only the summed normals are scaled to length one; those supplied with the mesh keep the length
  // they came with.
  for (uint32_t i = 0; i < mCount; ++i)
    if (!own[i]) mVerts[i].mNormal.Normalize();
}

void TMeshImpl::DrawMesh(const TVertexSet& vertices, const std::vector<uint16_t>& indices,
                         TRenderer::EDrawType drawType) {
  TRenderer::GetInstance()->DrawIndexedVertices(drawType, vertices, indices.data(),
                                                static_cast<uint32_t>(indices.size()));
}

// Plain vertices are looked for first, and a mesh with neither array draws nothing.
void TMeshImpl::Draw() {
  if (mVerts) {
    DrawMesh(TVertexSet(mVerts.get(), mCount), mIndices, mDrawType);
  } else if (mLitVerts) {
    DrawMesh(TVertexSet(mLitVerts.get(), mCount), mIndices, mDrawType);
  }
}

std::shared_ptr<TMeshImpl> TMeshImpl::Create(const str& baseName, const CvProtoBuf::Mesh& record) {
  const str name = jxModelText(record.meshname());
  const TRenderer::EDrawType drawType = Q3dToCv(record.meshtype());
  const int count = record.vertices_size();
  if (count == 0) return nullptr;
  const int type = record.vertextype();
  if (type != CvProtoBuf::VERTEX_TYPE_PLAIN && type != CvProtoBuf::VERTEX_TYPE_LIT) {
    jxWriteDbg(str::getFormatted("TMeshImpl : Attempt to create a mesh with unknown vertex type %d", type));
    return nullptr;
  }
  // The engine keeps 16-bit indices; each must name a vertex before the
  // normals are completed or anything is drawn from them.
  std::vector<uint16_t> indices;
  indices.reserve(static_cast<size_t>(record.indices_size()));
  for (const uint32_t index : record.indices()) {
    const uint16_t low = static_cast<uint16_t>(index & 0xffffu);
    // With 3 vertices an index of 2 is kept, and a 3 refuses the whole mesh, not just its
    // triangle.
    if (low >= count) {
      jxWriteDbg(str::getFormatted("TMeshImpl : mesh %s of %s refused: index %u names none of its %d vertices",
                                   jxLogExcerpt(name).get_utf8(), jxLogExcerpt(baseName).get_utf8(),
                                   static_cast<unsigned>(low), count));
      return nullptr;
    }
    indices.push_back(low);
  }
  const uint32_t n = static_cast<uint32_t>(count);
  std::shared_ptr<TMeshImpl> mesh;
  if (type == CvProtoBuf::VERTEX_TYPE_PLAIN) {
    auto verts = std::make_unique<TVert[]>(n);
    for (uint32_t i = 0; i < n; ++i) {
      const CvProtoBuf::Vertex& v = record.vertices(static_cast<int>(i));
      ReadVecFromProto(v.position(), verts[i].mPosition);
      // A normal that reads as zero is not an error here: the constructor below computes it from
      // the triangles.
      ReadVecFromProto(v.normal(), verts[i].mNormal);
      ReadVecFromProto(v.uv(), verts[i].mUV);
    }
    mesh = std::make_shared<TMeshImpl>(name, std::move(verts), n, indices, drawType);
  } else {
    auto verts = std::make_unique<TLitVert[]>(n);
    for (uint32_t i = 0; i < n; ++i) {
      const CvProtoBuf::Vertex& v = record.vertices(static_cast<int>(i));
      ReadVecFromProto(v.position(), verts[i].mPosition);
      ReadColorFromProto(v.color(), verts[i].mColor);
      ReadVecFromProto(v.uv(), verts[i].mUV);
    }
    mesh = std::make_shared<TMeshImpl>(name, std::move(verts), n, indices, drawType);
  }
  // Registered only when complete, so a refused record leaves no name behind for models to find.
  jxRegisterModelElement(baseName, name, mesh);
  return mesh;
}

// Normals are written as they now stand, so a mesh read without them is written with the computed
// ones.
void TMeshImpl::CopyToQ3dMesh(CvProtoBuf::Mesh& record) {
  record.set_meshname(jxModelText(GetName()));
  record.set_meshtype(CvToQ3d(mDrawType));
  for (const uint16_t index : mIndices) record.add_indices(index);
  for (uint32_t i = 0; i < mCount; ++i) {
    CvProtoBuf::Vertex* v = record.add_vertices();
    if (mVerts) {
      WriteVecToProto(mVerts[i].mPosition, *v->mutable_position());
      WriteVecToProto(mVerts[i].mNormal, *v->mutable_normal());
      WriteVecToProto(mVerts[i].mUV, *v->mutable_uv());
    } else {
      WriteVecToProto(mLitVerts[i].mPosition, *v->mutable_position());
      WriteColorToProto(mLitVerts[i].mColor, *v->mutable_color());
      WriteVecToProto(mLitVerts[i].mUV, *v->mutable_uv());
    }
  }
  // Follows the same pointer as the loop above, so Create later reads the layout that was written.
  record.set_vertextype(mVerts ? CvProtoBuf::VERTEX_TYPE_PLAIN : CvProtoBuf::VERTEX_TYPE_LIT);
}

}  // namespace CV52
