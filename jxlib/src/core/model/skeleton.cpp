/*
 * Blends animation samples into bone poses and turns those poses into model-space matrices. The
 * two are separate states: SetToAnimatedState changes poses only, UpdateBoneMatrices then computes
 * the matrices, and Draw and skinned meshes read the matrices, so a frame has to run them in that
 * order. The matrix pass is a single walk down the bone list, which works because the constructor
 * leaves no bone with a parent at or after its own position. A bone without an animation pose
 * carries a marker value and uses its bind matrix instead.
 */
#include "core/model/skeleton.h"

#include <limits>

#include "base/debug.h"
#include "core/model/mesh.h"
#include "core/model/model_convert.h"
#include "core/model/model_element.h"
#include "core/model/proto/skeleton.pb.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skin_mesh.h"
#include "core/render/renderer.h"

namespace CV52 {

namespace {

// Marks a bone without an animation pose. It is stored and compared unchanged, so the exact float
// comparison in IsAnimated holds.
constexpr float kBoneNotAnimated = std::numeric_limits<float>::lowest();

// The rotation with the translation in the fourth column.
TMat4 SkeletonLocalMatrix(const TQuat& rotation, const TVec3& translation) {
  TMat4 m;
  // ToMatrix also sets the rest of the matrix to the identity, so the translation has to be
  // written after it.
  rotation.ToMatrix(m);
  m.m[0][3] = translation.x;
  m.m[1][3] = translation.y;
  m.m[2][3] = translation.z;
  return m;
}

// The animation as a 3D one, following the animations it stands for (a
// bounded walk, so a proxy that names itself ends it).
std::shared_ptr<T3dAnimation> SkeletonAnimationOf(const std::shared_ptr<TAnimation>& animation) {
  std::shared_ptr<TAnimation> a = animation;
  // The given animation is tested first, then up to 15 proxies behind it. A null animation or a
  // chain without a 3D one gives null, and the blend skips that instance.
  for (int hop = 0; a && hop < 16; ++hop) {
    if (auto three = std::dynamic_pointer_cast<T3dAnimation>(a)) return three;
    a = a->GetProxy();
  }
  return nullptr;
}

}  // namespace

// ---- bones

TBone::TBone(const str& name, const str& id, uint32_t parentIndex, const TMat4& bindMatrix)
    : mBindMatrix(bindMatrix), mName(name), mId(id), mParentIndex(parentIndex) {
  SetToBindMatrix();
}

void TBone::SetToBindMatrix() {
  mRotation = TQuat::INVALID;
  mTranslation = TVec3(kBoneNotAnimated, kBoneNotAnimated, kBoneNotAnimated);
  mScale = TVec3(kBoneNotAnimated, kBoneNotAnimated, kBoneNotAnimated);
}

// The translation's x alone decides; the marker in the rotation and scale is not tested.
bool TBone::IsAnimated() const { return mTranslation.x != kBoneNotAnimated; }

// The current matrix keeps its old value until the next UpdateMatrix.
void TBone::SetPose(const TQuat& rotation, const TVec3& translation, const TVec3& scale) {
  mRotation = rotation;
  mTranslation = translation;
  mScale = scale;
}

void TBone::UpdateMatrix(const TBone* parent) {
  if (!IsAnimated()) {
    // The bind matrix is relative to the parent, like an animated pose, so an undriven bone still
    // follows a parent that moves.
    mMatrix = parent ? parent->mMatrix * mBindMatrix : mBindMatrix;
    return;
  }
  TMat4 local = SkeletonLocalMatrix(mRotation, mTranslation);
  if (!parent) {
    // A root's scale is not applied.
    mMatrix = local;
    return;
  }
  const float s[3] = {mScale.x, mScale.y, mScale.z};
  // Scaling the columns equals local x diag(scale): the scale acts along the bone's own axes
  // before the rotation, and the translation column is left alone. With scale (2, 1, 1), the
  // bone's point (1, 0, 0) lands at twice the first column plus the translation. Children inherit
  // the scale through the parent's matrix.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) local.m[row][col] *= s[col];
  mMatrix = parent->mMatrix * local;
}

void TBone::SetQ3dBone(CvProtoBuf::Skeleton_Bone& record) const {
  record.set_bonename(jxModelText(mName));
  record.set_boneid(jxModelText(mId));
  // Index 0 can be left out because an absent index reads as 0. A root's 0xffffffff is written as
  // -1 and turns back into kNoParent when read.
  if (mParentIndex != 0) record.set_parentindex(static_cast<int32_t>(mParentIndex));
  WriteVecToProto(TVec3(mBindMatrix.m[0][3], mBindMatrix.m[1][3], mBindMatrix.m[2][3]), *record.mutable_translation());
  TQuat q;
  // The record has room for a rotation and a translation only, so a scale within the bind matrix
  // is not kept.
  q.FromMatrix(mBindMatrix);
  WriteVecToProto(TVec4(q.x, q.y, q.z, q.w), *record.mutable_rotation()->mutable_quat());
}

// ---- skeletons

TSkeleton::TSkeleton(const str& name, const std::vector<TBone>& bones) : mName(name), mBones(bones) {
  // Bones are posed in list order, so a parent must come first; a bone that
  // names itself would otherwise compound its own matrix at every update.
  bool rooted = false;
  for (size_t i = 0; i < mBones.size(); ++i) {
    const uint32_t parent = mBones[i].GetParentIndex();
    // Bone 2 with parent 2 or 5 becomes a root, while parent 1 is kept. Bone 0 with parent 0,
    // which is also how an absent index reads, becomes a root as well.
    if (parent != TBone::kNoParent && parent >= i) {
      mBones[i].SetParentIndex(TBone::kNoParent);
      rooted = true;
    }
  }
  if (rooted)
    jxWriteDbg(str("TSkeleton : skeleton ") + jxLogExcerpt(mName) +
               " has bones whose parent is not an earlier bone; they are made roots");
  // The maps hold positions, not pointers, so they stay valid in a copied skeleton.
  for (size_t i = 0; i < mBones.size(); ++i) {
    mBonesByName[mBones[i].GetName()] = static_cast<uint32_t>(i);
    mBonesById[mBones[i].GetId()] = static_cast<uint32_t>(i);
  }
  UpdateBoneMatrices();
}

TBone TSkeleton::ReadQ3dBone(const CvProtoBuf::Skeleton_Bone& record) {
  TVec4 q;
  ReadVecFromProto(record.rotation().quat(), q);
  TVec3 t;
  ReadVecFromProto(record.translation(), t);
  // An absent parent index reads 0, and -1 marks a root; both as the file
  // holds them, the constructor of the skeleton mends what is not earlier.
  return TBone(jxModelText(record.bonename()), jxModelText(record.boneid()),
               static_cast<uint32_t>(record.parentindex()), SkeletonLocalMatrix(TQuat(q.x, q.y, q.z, q.w), t));
}

std::shared_ptr<TSkeleton> TSkeleton::Create(const str& baseName, const CvProtoBuf::Skeleton& record) {
  (void)baseName;
  std::vector<TBone> bones;
  bones.reserve(static_cast<size_t>(record.bones_size()));
  // The file's order has to be kept, since parent indices are positions in this list.
  for (const CvProtoBuf::Skeleton_Bone& b : record.bones()) bones.push_back(ReadQ3dBone(b));
  return std::make_shared<TSkeleton>(jxModelText(record.skeletonname()), bones);
}

void TSkeleton::CopyToQ3dSkeleton(CvProtoBuf::Skeleton& record) const {
  record.set_skeletonname(jxModelText(mName));
  for (const TBone& bone : mBones) bone.SetQ3dBone(*record.add_bones());
}

// Each parent's matrix is already the new one when its children read it. Code that edits bones
// through GetBones has to keep every parent index below the bone's own position, or kNoParent, as
// it is not checked again here.
void TSkeleton::UpdateBoneMatrices() {
  for (TBone& bone : mBones) {
    const uint32_t parent = bone.GetParentIndex();
    bone.UpdateMatrix(parent == TBone::kNoParent ? nullptr : &mBones[parent]);
  }
}

void TSkeleton::SetToAnimatedState(const std::vector<std::shared_ptr<T3dAnimationInstance>>& instances) {
  // The clocks are followed once before the bone loop, so the bones are sampled after one common
  // update.
  for (const auto& instance : instances)
    if (instance && instance->GetAnimation() && instance->GetWeight() != 0.0f) instance->Update();
  for (TBone& bone : mBones) {
    TVec4 rotation(0.0f, 0.0f, 0.0f, 0.0f);
    TVec3 translation(0.0f, 0.0f, 0.0f), scale(0.0f, 0.0f, 0.0f);
    float weights = 0.0f;
    for (const auto& instance : instances) {
      if (!instance) continue;
      const float weight = instance->GetWeight();
      if (weight == 0.0f) continue;
      const std::shared_ptr<T3dAnimation> animation = SkeletonAnimationOf(instance->GetAnimation());
      if (!animation) continue;
      TQuat r;
      TVec3 t, s;
      // An instance that does not drive this bone adds no weight either, so the remaining ones
      // share the bone fully between them.
      if (!animation->GetBoneAtTime(bone.GetId(), instance->GetCurrentAnimTime(), r, t, s)) continue;
      // No sign alignment: a quaternion and its negation cancel.
      rotation += TVec4(weight * r.x, weight * r.y, weight * r.z, weight * r.w);
      translation += weight * t;
      scale += weight * s;
      weights += weight;
    }
    // Weights 1 and 3 with translations of 4 and 8 along x sum to 28, and 28 / 4 = 7. The rotation
    // needs no division, as normalising removes the common factor. Weights that cancel, such as 1
    // and -1, give the bind pose and avoid dividing by zero.
    if (weights != 0.0f) {
      rotation.Normalize();
      bone.SetPose(TQuat(rotation.x, rotation.y, rotation.z, rotation.w), translation / weights, scale / weights);
    } else {
      bone.SetToBindMatrix();
    }
  }
}

void TSkeleton::Draw(const std::shared_ptr<TMesh>& mesh, const str& boneNodeId) {
  if (!mesh) return;
  TRenderer* renderer = TRenderer::GetInstance();
  bool moved = false;
  TMat4 world;
  if (!boneNodeId.empty()) {
    const auto it = mBonesById.find(boneNodeId);
    if (it != mBonesById.end()) {
      world = renderer->GetWorldMatrix();
      // With row vectors the left factor acts first: the bone places the mesh in model space, then
      // the previous world matrix places the model. An unknown bone id leaves the world matrix as
      // it was.
      renderer->SetWorldMatrix(mBones[it->second].GetBoneToSkinMatrix().Transpose() * world);
      moved = true;
    }
  }
  if (mesh->IsKindOf(TSkinMesh::ClassId()))
    if (auto* skin = dynamic_cast<TSkinMesh*>(mesh.get())) skin->Pose(*this);
  mesh->Draw();
  // Restored so that the bone's transform does not carry over into the next draw.
  if (moved) renderer->SetWorldMatrix(world);
}

}  // namespace CV52
