// Skeletons: an ordered list of bones, each posed relative to its parent,
// turned into every bone's current transform in model space. Skinned meshes
// deform with those transforms, rigid meshes of a model follow one bone, and
// several skeletal animations can drive one skeleton at once with weights.
//
// Matrices are row-major with a point transformed as a column vector, so a
// translation sits in the fourth column and A x B applies B first; the
// renderer's world matrix takes row vectors, so a bone's matrix is
// transposed before it meets it.
//
// Configuration read: none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/math.h"
#include "base/str.h"
#include "core/model/quat.h"

namespace CvProtoBuf {
class Skeleton;
class Skeleton_Bone;
}  // namespace CvProtoBuf

namespace CV52 {

class TMesh;
class T3dAnimationInstance;

class TBone : public std::enable_shared_from_this<TBone> {
 public:
  // A root's parent index.
  static constexpr uint32_t kNoParent = 0xffffffffu;

  // Not animated, with the identity as its current matrix.
  TBone(const str& name, const str& id, uint32_t parentIndex, const TMat4& bindMatrix);
  TBone(const TBone&) = default;
  TBone& operator=(const TBone&) = default;
  virtual ~TBone() = default;

  const TMat4& GetBoneToSkinMatrix() const { return mMatrix; }
  // Marks the bone not animated: it takes its bind pose at the next update.
  void SetToBindMatrix();
  // Whether an animation pose is set (the translation's x is not the lowest
  // finite float).
  bool IsAnimated() const;
  // The current matrix from the animated or the bind pose and the parent's
  // current matrix (null for a root).
  void UpdateMatrix(const TBone* parent);
  void SetPose(const TQuat& rotation, const TVec3& translation, const TVec3& scale);
  // Writes the bone into a model file's bone record.
  void SetQ3dBone(CvProtoBuf::Skeleton_Bone& record) const;

  const str& GetName() const { return mName; }
  const str& GetId() const { return mId; }
  uint32_t GetParentIndex() const { return mParentIndex; }
  void SetParentIndex(uint32_t index) { mParentIndex = index; }
  const TMat4& GetBindMatrix() const { return mBindMatrix; }
  const TQuat& GetRotation() const { return mRotation; }
  const TVec3& GetTranslation() const { return mTranslation; }
  const TVec3& GetScale() const { return mScale; }

 private:
  TMat4 mMatrix;
  TQuat mRotation;
  TVec3 mTranslation;
  TVec3 mScale;
  TMat4 mBindMatrix;
  str mName;
  str mId;
  uint32_t mParentIndex;
};

class TSkeleton : public std::enable_shared_from_this<TSkeleton> {
 public:
  // Copies the bones, maps their names and ids to their positions (a later
  // duplicate wins) and computes every current matrix. A bone whose parent
  // index names itself or a later bone becomes a root (one line for the
  // skeleton), since its parent would not be posed before it.
  TSkeleton(const str& name, const std::vector<TBone>& bones);
  // Copies the bones with their current state, without recomputing.
  TSkeleton(const TSkeleton&) = default;
  virtual ~TSkeleton() = default;

  // Builds a skeleton from a model file's record; the base name is not used.
  static std::shared_ptr<TSkeleton> Create(const str& baseName, const CvProtoBuf::Skeleton& record);
  // One bone from its record: the rotation (the zero quaternion as the
  // identity) with the translation as its bind matrix.
  static TBone ReadQ3dBone(const CvProtoBuf::Skeleton_Bone& record);

  // Every bone's current matrix, in list order.
  void UpdateBoneMatrices();
  // Every bone's pose blended from the instances playing (weights need not
  // add up to 1); a bone that none drives returns to its bind pose. The
  // matrices wait for UpdateBoneMatrices.
  void SetToAnimatedState(const std::vector<std::shared_ptr<T3dAnimationInstance>>& instances);
  // Draws one mesh of a model: with the world matrix of the bone of that id
  // when there is one, posed by this skeleton when it is a skinned mesh.
  void Draw(const std::shared_ptr<TMesh>& mesh, const str& boneNodeId);
  // Writes the skeleton into a model file's record.
  void CopyToQ3dSkeleton(CvProtoBuf::Skeleton& record) const;

  const str& GetName() const { return mName; }
  const std::vector<TBone>& GetBones() const { return mBones; }
  std::vector<TBone>& GetBones() { return mBones; }
  const std::map<str, uint32_t>& GetBonesByName() const { return mBonesByName; }
  const std::map<str, uint32_t>& GetBonesById() const { return mBonesById; }

 private:
  str mName;
  std::vector<TBone> mBones;
  std::map<str, uint32_t> mBonesByName;
  std::map<str, uint32_t> mBonesById;
};

}  // namespace CV52
