/*
 * Builds models from the file's records, draws their parts and writes them back. A part pairs a
 * mesh with its effect, bone and visibility, and the mesh is looked up in the asset manager by its
 * sub-asset name, so a file's meshes must be registered before its models are created. Drawing
 * sets the world matrix once and an effect per part, then draws each mesh directly or, in a
 * skinned model with a skeleton, through that skeleton.
 */
#include "core/model/model.h"

#include "core/model/effect_q3d.h"
#include "core/model/mesh.h"
#include "core/model/model_convert.h"
#include "core/model/model_element.h"
#include "core/model/proto/model.pb.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"

namespace CV52 {

TMat4 TModel::GetBoneMatrix(const str& boneName, const T3dAnimationInstances& instances) {
  (void)boneName;
  (void)instances;
  return TMat4::IDENTITY;
}

TModelImpl::TModelImpl(const str& name, TJxList<TModelMeshData>& parts, const TMat4& modelingMatrix)
    : TModel(name), mModelingMatrix(modelingMatrix) {
  mParts.AddList(parts);
}

void TModelImpl::ReadMeshDataList(const str& baseName, const CvProtoBuf::Model& record, TMeshDataList& parts) {
  TAssetManager* manager = TAssetManager::GetInstance();
  if (!manager) return;
  for (const CvProtoBuf::Model_MeshData& entry : record.meshes()) {
    // For the base name "models/hut" and the mesh "Roof" this asks for "models/hut<Roof>", the
    // name under which TMeshImpl::Create registers it.
    const std::shared_ptr<TAsset> found = manager->GetAsset(baseName + "<" + jxModelText(entry.meshname()) + ">");
    // Elements of all kinds share these names, so the one found may be no mesh. Such an entry is
    // dropped, as is one not found, and the model can end up with fewer parts than its record.
    if (!found || !found->IsKindOf(TMesh::ClassId())) continue;
    std::shared_ptr<TMesh> mesh = found->GetCast<TMesh>();
    if (!mesh) continue;
    TModelMeshData part;
    part.mMesh = std::move(mesh);
    part.mBoneNodeId = jxModelText(entry.bonenodeid());
    // The effect stays empty when the entry has none or Create can make none; the part is kept
    // either way.
    if (entry.has_effect()) part.mEffect = TEffectQ3d::Create(baseName, entry.effect());
    part.mVisible = entry.visible();
    parts.Add(part);
  }
}

std::shared_ptr<TModel> TModelImpl::Create(const str& baseName, const CvProtoBuf::Model& record) {
  TMeshDataList parts;
  ReadMeshDataList(baseName, record, parts);
  TMat4 matrix;
  ReadMatFromProto(record.matrix(), matrix);  // all zeros when absent
  const str name = jxModelText(record.modelname());
  auto model = std::make_shared<TModelImpl>(name, parts, matrix);
  // The record has already supplied everything, so the model is marked loaded before others can
  // find it by name.
  model->SetLoadState(kLoaded);
  jxRegisterModelElement(baseName, name, model);
  return model;
}

const TMat4& TModelImpl::GetModelingMatrix() {
  LoadIfNeeded();
  return mModelingMatrix;
}

TModel::TMeshDataList& TModelImpl::GetMeshDataList() {
  LoadIfNeeded();
  return mParts;
}

// Gives the first part whose mesh has exactly this name, or null. The pointer leads into the
// model's own list, so changes made through it show in the model, and it must not outlive the
// part.
TModel::TModelMeshData* TModelImpl::GetMeshData(const str& meshName) {
  LoadIfNeeded();
  for (auto it = mParts.GetIter(); it.HasNext();) {
    TModelMeshData& part = it.GetNext();
    if (part.mMesh && part.mMesh->GetName() == meshName) return &part;
  }
  return nullptr;
}

// The frame both kinds of model draw in: `drawPart` runs once per part, after that part's effect
// is set. The world matrix is put back at the end, but the last part's effect stays set on the
// renderer.
template <class TDrawPart>
void TModelImpl::DrawParts(TJxList<TModelMeshData>& parts, const TMat4& world, TDrawPart drawPart) {
  TRenderer* renderer = TRenderer::GetInstance();
  // Kept as a copy, since a reference into the renderer could change with the next line and leave
  // nothing to restore.
  const TMat4 before = renderer->GetWorldMatrix();
  renderer->SetWorldMatrix(world);
  for (auto it = parts.GetIter(); it.HasNext();) {
    TModelMeshData& part = it.GetNext();
    renderer->SetEffect(part.mEffect);
    drawPart(part);
  }
  renderer->SetWorldMatrix(before);
}

// Draws the list it is handed, which need not be the model's own, and uses `world` as given: the
// modeling matrix is not multiplied in here.
void TModelImpl::Draw(TJxList<TModelMeshData>& parts, const T3dAnimationInstances& instances, const TMat4& world) {
  (void)instances;
  LoadIfNeeded();
  DrawParts(parts, world, [](TModelMeshData& part) {
    if (part.mMesh) part.mMesh->Draw();
  });
}

// Meshes are written by name alone, so their vertices have to be written separately through
// CopyToQ3dMesh. A part without a mesh still gets an entry, with an empty name.
void TModelImpl::CopyToQ3dModel(CvProtoBuf::Model& record) {
  record.set_modelname(jxModelText(GetName()));
  WriteMatToProto(GetModelingMatrix(), *record.mutable_matrix());
  for (auto it = GetMeshDataList().GetIter(); it.HasNext();) {
    const TModelMeshData& part = it.GetNext();
    CvProtoBuf::Model_MeshData& entry = *record.add_meshes();
    entry.set_meshname(part.mMesh ? jxModelText(part.mMesh->GetName()) : std::string());
    entry.set_visible(part.mVisible);
    entry.set_bonenodeid(jxModelText(part.mBoneNodeId));
    if (part.mEffect) TEffectQ3d::CopyToQ3dEffect(*part.mEffect, *entry.mutable_effect());
  }
}

// Makes its own skeleton object from the one passed in, because Draw poses it and would otherwise
// pose the caller's.
TSkinnedModel::TSkinnedModel(const str& name, const std::shared_ptr<TSkeleton>& skeleton,
                             TJxList<TModelMeshData>& parts, const TMat4& modelingMatrix)
    : TModelImpl(name, parts, modelingMatrix),
      mSkeleton(skeleton ? std::make_shared<TSkeleton>(*skeleton) : nullptr) {
  SetLoadState(kLoaded);
}

std::shared_ptr<TModel> TSkinnedModel::Create(const str& baseName, const CvProtoBuf::Model& record) {
  if (!record.has_skeleton()) return TModelImpl::Create(baseName, record);
  // Should this come back empty, the model is still made, and Draw then treats it as a static one.
  const std::shared_ptr<TSkeleton> skeleton = TSkeleton::Create(baseName, record.skeleton());
  TMeshDataList parts;
  ReadMeshDataList(baseName, record, parts);
  TMat4 matrix;
  ReadMatFromProto(record.matrix(), matrix);
  const str name = jxModelText(record.modelname());
  auto model = std::make_shared<TSkinnedModel>(name, skeleton, parts, matrix);
  jxRegisterModelElement(baseName, name, model);
  return model;
}

void TSkinnedModel::Draw(TJxList<TModelMeshData>& parts, const T3dAnimationInstances& instances,
                         const TMat4& world) {
  LoadIfNeeded();
  if (!mSkeleton) {
    TModelImpl::Draw(parts, instances, world);
    return;
  }
  // The order matters: the pose is set from the animations, the bone matrices are brought up to
  // date with it, and only then are parts drawn with them.
  mSkeleton->SetToAnimatedState(instances);
  mSkeleton->UpdateBoneMatrices();
  TSkeleton& skeleton = *mSkeleton;
  DrawParts(parts, world, [&skeleton](TModelMeshData& part) { skeleton.Draw(part.mMesh, part.mBoneNodeId); });
}

TMat4 TSkinnedModel::GetBoneMatrix(const str& boneName, const T3dAnimationInstances& instances) {
  LoadIfNeeded();
  return TModelImpl::GetBoneMatrix(boneName, instances);
}

void TSkinnedModel::CopyToQ3dModel(CvProtoBuf::Model& record) {
  // Without a skeleton the field must stay absent, as its presence is what makes Create build a
  // skinned model.
  if (mSkeleton) mSkeleton->CopyToQ3dSkeleton(*record.mutable_skeleton());
  TModelImpl::CopyToQ3dModel(record);
}

}  // namespace CV52
