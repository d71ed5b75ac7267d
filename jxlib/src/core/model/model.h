// Models: a list of parts, each a mesh drawn with its own render effect,
// under a world matrix the caller gives. TModelImpl is the static model;
// TSkinnedModel also owns a skeleton of its own, posed at each draw from the
// weighted animation instances the caller passes, which its skinned meshes
// deform with and its rigid meshes follow by bone id.
//
// A model keeps a modelling matrix for its users; drawing does not apply
// it (the caller folds it into the world matrix when it wants it).
//
// Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "base/jxlist.h"
#include "base/math.h"
#include "base/str.h"
#include "core/asset.h"
#include "core/classidentity.h"

namespace CvProtoBuf {
class Model;
}

namespace CV52 {

class TEffect;
class TMesh;
class TSkeleton;
class T3dAnimationInstance;

using T3dAnimationInstances = std::vector<std::shared_ptr<T3dAnimationInstance>>;

class TModel : public TAsset {
 public:
  // One part: a mesh (static or skinned), the id of the bone a rigid mesh
  // follows (empty for none), the effect it is drawn with (may be empty)
  // and the file's visibility flag, which is kept and written back but not
  // consulted when drawing.
  struct TModelMeshData {
    std::shared_ptr<TMesh> mMesh;
    str mBoneNodeId;
    std::shared_ptr<TEffect> mEffect;
    bool mVisible = false;
  };
  using TMeshDataList = TJxLinkList<TModelMeshData>;

  explicit TModel(const str& name) : mName(name) {}

  // A model that stands for another is also of the other's kinds.
  JX_CLASS_ID_AND_NAME(TModel, TAsset, false)
  bool IsKindOf(int id) const override {
    if (id == ClassId() || TAsset::_IsKindOf(id)) return true;
    const std::shared_ptr<TModel> proxy = GetProxy();
    return proxy && proxy->IsKindOf(id);
  }
  bool Process() override = 0;

  // The model this one stands for; none for the models of the model layer.
  virtual std::shared_ptr<TModel> GetProxy() const { return nullptr; }
  virtual const TMat4& GetModelingMatrix() = 0;
  // Draws `parts` (the model's own list or any other) under `world`.
  virtual void Draw(TJxList<TModelMeshData>& parts, const T3dAnimationInstances& instances, const TMat4& world) = 0;
  // The identity, whatever the name.
  virtual TMat4 GetBoneMatrix(const str& boneName, const T3dAnimationInstances& instances);
  virtual TMeshDataList& GetMeshDataList() = 0;
  // The first part whose mesh has exactly this name, or null.
  virtual TModelMeshData* GetMeshData(const str& meshName) = 0;
  virtual void CopyToQ3dModel(CvProtoBuf::Model& record) = 0;

  const str& GetName() const { return mName; }

 protected:
  // Loads the model when it is not loaded yet.
  void LoadIfNeeded() {
    if (GetLoadState() == kNotLoaded) InternalLoadNow();
  }

 private:
  str mName;
};

class TModelImpl : public TModel {
 public:
  // Copies the parts in order and the matrix.
  TModelImpl(const str& name, TJxList<TModelMeshData>& parts, const TMat4& modelingMatrix);

  JX_UNMADE_CLASS_IDENTITY(TModelImpl, TModel)

  // The static model of a model file's record, loaded and registered under
  // "<base name><<model name>>".
  static std::shared_ptr<TModel> Create(const str& baseName, const CvProtoBuf::Model& record);
  // The parts of a record: each names a mesh registered as "<base
  // name><<mesh name>>"; a name that finds no mesh leaves its part out
  // without a message. Effects are made with the base name, so their
  // textures are sought beside the model file.
  static void ReadMeshDataList(const str& baseName, const CvProtoBuf::Model& record, TMeshDataList& parts);

  bool Process() override { return GetLoadState() == kLoaded; }
  const TMat4& GetModelingMatrix() override;
  // Makes each part's effect current (an empty one included) and draws its
  // mesh; the renderer's world matrix is put back afterwards. Skinned meshes
  // show their last pose; the instances are not used.
  void Draw(TJxList<TModelMeshData>& parts, const T3dAnimationInstances& instances, const TMat4& world) override;
  TMeshDataList& GetMeshDataList() override;
  TModelMeshData* GetMeshData(const str& meshName) override;
  void CopyToQ3dModel(CvProtoBuf::Model& record) override;

 protected:
  // The renderer's world matrix set to `world` for the parts, restored
  // after; `drawPart` draws one part once its effect is current.
  template <class TDrawPart>
  static void DrawParts(TJxList<TModelMeshData>& parts, const TMat4& world, TDrawPart drawPart);

 private:
  TMeshDataList mParts;
  TMat4 mModelingMatrix;
};

class TSkinnedModel : public TModelImpl {
 public:
  // As the static model's, with a copy of the skeleton when one is given,
  // so that no two models share pose state. Loaded.
  TSkinnedModel(const str& name, const std::shared_ptr<TSkeleton>& skeleton, TJxList<TModelMeshData>& parts,
                const TMat4& modelingMatrix);

  JX_UNMADE_CLASS_IDENTITY(TSkinnedModel, TModelImpl)

  // A record with a skeleton becomes a skinned model (registered as the
  // static one is); one without goes to the static builder.
  static std::shared_ptr<TModel> Create(const str& baseName, const CvProtoBuf::Model& record);

  // Poses the skeleton from the instances, then lets it draw each part: a
  // part with a bone's id follows that bone, a skinned mesh is posed by it.
  // Without a skeleton, as a static model.
  void Draw(TJxList<TModelMeshData>& parts, const T3dAnimationInstances& instances, const TMat4& world) override;
  TMat4 GetBoneMatrix(const str& boneName, const T3dAnimationInstances& instances) override;
  void CopyToQ3dModel(CvProtoBuf::Model& record) override;

  // Empty for a model without bones.
  const std::shared_ptr<TSkeleton>& GetSkeleton() const { return mSkeleton; }

 private:
  std::shared_ptr<TSkeleton> mSkeleton;
};

}  // namespace CV52
