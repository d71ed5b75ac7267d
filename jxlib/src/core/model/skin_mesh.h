// Skinned meshes: a bind-pose mesh whose vertices each follow up to four
// bones of a skeleton with weights, deformed on the processor at every pose
// and drawn with the bind mesh's indices and primitive.
//
// Configuration read: none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/math.h"
#include "base/str.h"
#include "core/model/mesh.h"

namespace CvProtoBuf {
class Skin;
}

namespace CV52 {

class TSkeleton;

class TSkinMesh : public TMesh {
 public:
  // The bone influences of one vertex: influence j pairs slot j with weight
  // j, and a weight of 0 ends them. The default names no slot (65,535) with
  // the full weight, which leaves the vertex where it is.
  struct TVertexSkinInfo {
    static constexpr uint16_t kNoSlot = 0xffff;
    uint16_t mBones[4] = {kNoSlot, kNoSlot, kNoSlot, kNoSlot};
    float mWeights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  };
  static_assert(sizeof(TVertexSkinInfo) == 24);

  // One bone slot's matrices.
  struct TSkinMatrices {
    // From the file: bind-pose model space into the bone's space.
    TMat4 mInvBind;
    // The bone's current matrix x the inverse bind matrix: moves a bind-pose
    // point to its posed place.
    TMat4 mSkin;
    // The transpose of the skin matrix's inverse: turns bind-pose normals.
    TMat4 mNormal;
  };

  // One bone slot per inverse bind matrix; a slot without a bone name, or
  // whose name the skeleton lacks, and an influence naming no slot, follow
  // the identity. Fewer skin records than base vertices are completed with
  // the default record.
  // The records and names are moved in when the caller hands them over.
  TSkinMesh(const str& name, std::shared_ptr<TMeshImpl> base, std::vector<TVertexSkinInfo> skin,
            const std::vector<TMat4>& invBindMatrices, std::vector<str> boneNames);

  JX_UNMADE_CLASS_IDENTITY(TSkinMesh, TMesh)

  // Builds a skinned mesh (and its base mesh) from a model file's record and
  // registers both under their element names. Empty when the base mesh is
  // refused.
  static std::shared_ptr<TSkinMesh> Create(const str& baseName, const CvProtoBuf::Skin& record);

  // Moves every vertex by the skeleton's current bone matrices. The posed
  // array is made at the first call and reused.
  void Pose(const TSkeleton& skeleton);
  // Makes the posed array, a copy of the bind vertices, when there is none.
  void InitializeArrays();
  // Each slot's skin and normal matrix from the skeleton's current bones;
  // the slots' bones are looked up by name once per skeleton name.
  void UpdateSkinMatrices(const TSkeleton& skeleton);
  // Poses vertex i of a plain or a lit mesh.
  void PoseTVert(uint32_t i);
  void PoseTLitVert(uint32_t i);

  // The posed vertices, or the bind pose while nothing is posed.
  void Draw() override;
  const uint16_t* GetIndices() override { return mBase ? mBase->GetIndices() : nullptr; }
  uint32_t GetNumIndices() override { return mBase ? mBase->GetNumIndices() : 0; }
  uint32_t GetNumVerts() override { return mBase ? mBase->GetNumVerts() : 0; }
  // The posed arrays (made first when there are none).
  TVert* GetVerts() override;
  TLitVert* GetLitVerts() override;
  // Writes the skinned mesh into a model file's record.
  void CopyToQ3dSkin(CvProtoBuf::Skin& record);

  const std::shared_ptr<TMeshImpl>& GetBaseMesh() const { return mBase; }
  const std::vector<TVertexSkinInfo>& GetSkinInfo() const { return mSkin; }
  const std::vector<TSkinMatrices>& GetSkinMatrices() const { return mMatrices; }
  const std::vector<str>& GetBoneNames() const { return mBoneNames; }

 private:
  // A slot's bone position when its bone is missing.
  static constexpr uint32_t kNoBone = 0xffffffffu;

  std::shared_ptr<TMeshImpl> mBase;
  std::vector<TVertexSkinInfo> mSkin;
  std::unique_ptr<TVert[]> mPosedVerts;
  std::unique_ptr<TLitVert[]> mPosedLitVerts;
  std::vector<TSkinMatrices> mMatrices;
  std::map<str, std::vector<uint32_t>> mSlotMaps;
  std::vector<str> mBoneNames;
  // What an influence naming no slot follows.
  TSkinMatrices mIdentity;
};

}  // namespace CV52
