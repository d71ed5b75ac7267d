// Static meshes: one list of vertices (plain, with normals, or lit, with
// colours) and one list of 16-bit indices drawn as one kind of primitive.
// TMesh is the interface models and skinned meshes draw through; TMeshImpl
// the one concrete static mesh, built from a model file's mesh record or by
// an importer through its constructors.
//
// Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/str.h"
#include "core/asset.h"
#include "core/classidentity.h"
#include "core/render/renderer.h"
#include "core/render/vertexset.h"

namespace CvProtoBuf {
class Mesh;
}

namespace CV52 {

class TMesh : public TAsset {
 public:
  explicit TMesh(const str& name) : mName(name) { SetLoadState(kLoaded); }

  // A mesh that stands for another is also of the other's kinds.
  JX_CLASS_ID_AND_NAME(TMesh, TAsset, false)
  bool IsKindOf(int id) const override {
    if (id == ClassId() || TAsset::_IsKindOf(id)) return true;
    const std::shared_ptr<TMesh> proxy = GetProxy();
    return proxy && proxy->IsKindOf(id);
  }
  bool Process() override { return GetLoadState() == kLoaded; }

  // The mesh this one stands for; none for the meshes of the model layer.
  virtual std::shared_ptr<TMesh> GetProxy() const { return nullptr; }
  virtual void Draw() = 0;
  virtual const uint16_t* GetIndices() = 0;
  virtual uint32_t GetNumIndices() = 0;
  // The plain vertices, or null.
  virtual TVert* GetVerts() = 0;
  // The lit vertices, or null.
  virtual TLitVert* GetLitVerts() = 0;
  virtual uint32_t GetNumVerts() = 0;
  // Writes the mesh into a model file's mesh record; this base writes
  // nothing.
  virtual void CopyToQ3dMesh(CvProtoBuf::Mesh& record) { (void)record; }

  const str& GetName() const { return mName; }

 private:
  str mName;
};

class TMeshImpl : public TMesh {
 public:
  // Each takes the vertex array and the indices (moved in when the caller
  // hands them over, copied otherwise). The plain one then
  // gives the vertices of a triangle mesh whose normal is zero the
  // normalised sum of the face normals around them.
  TMeshImpl(const str& name, std::unique_ptr<TLitVert[]> vertices, uint32_t count, std::vector<uint16_t> indices,
            TRenderer::EDrawType drawType);
  TMeshImpl(const str& name, std::unique_ptr<TVert[]> vertices, uint32_t count, std::vector<uint16_t> indices,
            TRenderer::EDrawType drawType);

  // Builds a mesh from a model file's record and registers it under
  // "<base name><<mesh name>>". Empty for a record without vertices (no
  // message), of a vertex type without a layout, or with an index past its
  // vertices (one line each).
  static std::shared_ptr<TMeshImpl> Create(const str& baseName, const CvProtoBuf::Mesh& record);

  // Hands a vertex set and indices to the renderer as one draw.
  static void DrawMesh(const TVertexSet& vertices, const std::vector<uint16_t>& indices,
                       TRenderer::EDrawType drawType);

  void Draw() override;
  const uint16_t* GetIndices() override { return mIndices.data(); }
  uint32_t GetNumIndices() override { return static_cast<uint32_t>(mIndices.size()); }
  TVert* GetVerts() override { return mVerts.get(); }
  TLitVert* GetLitVerts() override { return mLitVerts.get(); }
  uint32_t GetNumVerts() override { return mCount; }
  void CopyToQ3dMesh(CvProtoBuf::Mesh& record) override;

  TRenderer::EDrawType GetDrawType() const { return mDrawType; }
  const std::vector<uint16_t>& GetIndexList() const { return mIndices; }
  // This mesh's own handle; empty while no handle owns it.
  std::shared_ptr<TMeshImpl> GetRef() { return std::static_pointer_cast<TMeshImpl>(TAsset::GetRef()); }

 private:
  void CompleteNormals();

  TRenderer::EDrawType mDrawType;
  std::unique_ptr<TVert[]> mVerts;
  std::unique_ptr<TLitVert[]> mLitVerts;
  std::vector<uint16_t> mIndices;
  uint32_t mCount;
};

}  // namespace CV52
