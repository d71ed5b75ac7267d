/*
 * Deforms a bind-pose mesh into a vertex array of its own by blending up to four bone transforms a
 * vertex. Pose runs the stages in order: make the array, refresh each slot's matrices from the
 * skeleton, then move the vertices of whichever kind the base mesh has. A vertex names slots and a
 * slot names a bone, with the bone positions cached by skeleton name. The skeleton's matrices have
 * to be current before Pose, and Draw then shows the last posed array, or the base mesh when there
 * is none.
 */
#include "core/model/skin_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/model/model_convert.h"
#include "core/model/model_element.h"
#include "core/model/proto/skin.pb.h"
#include "core/model/skeleton.h"

namespace CV52 {

namespace {

// The column-vector point transform (each result a row times (v, 1)),
// inlined here: it runs eight times a vertex.
inline void SkinAddPoint(const TMat4& m, const TVec3& v, float weight, TVec3& sum) {
  // The translation column is weighted with the rest, so influences whose weights add up to 1
  // apply one whole translation between them.
  sum.x += weight * (m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3]);
  sum.y += weight * (m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3]);
  sum.z += weight * (m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3]);
}

// Divides by the length; a zero vector stays zero.
inline void SkinNormalize(TVec3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len != 0.0f) {
    const float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
  }
}

}  // namespace

TSkinMesh::TSkinMesh(const str& name, std::shared_ptr<TMeshImpl> base, std::vector<TVertexSkinInfo> skin,
                     const std::vector<TMat4>& invBindMatrices, std::vector<str> boneNames)
    : TMesh(name), mBase(std::move(base)), mSkin(std::move(skin)), mBoneNames(std::move(boneNames)) {
  // Posing reads one record per base vertex.
  if (mBase && mSkin.size() < mBase->GetNumVerts()) mSkin.resize(mBase->GetNumVerts());
  // The inverse bind matrices set the number of slots; bone names beyond that number are not
  // looked up. Until the first update a slot moves nothing.
  mMatrices.reserve(invBindMatrices.size());
  for (const TMat4& m : invBindMatrices) mMatrices.push_back(TSkinMatrices{m, TMat4::IDENTITY, TMat4::IDENTITY});
}

std::shared_ptr<TSkinMesh> TSkinMesh::Create(const str& baseName, const CvProtoBuf::Skin& record) {
  std::vector<TVertexSkinInfo> skin(static_cast<size_t>(record.vertices_size()));
  for (int v = 0; v < record.vertices_size(); ++v) {
    const CvProtoBuf::Skin_VertexSkinData& from = record.vertices(v);
    TVertexSkinInfo& to = skin[static_cast<size_t>(v)];
    // At most four influences, and only those that have both a slot and a
    // weight.
    const int n = std::min({from.boneindices_size(), from.weights_size(), 4});
    // Three indices and two weights give two influences, and the default weight of 0 in the third
    // place ends the list. With none, the default record stays and the vertex keeps its bind
    // position.
    for (int j = 0; j < n; ++j) {
      // An index whose low 16 bits are all set, such as -1, becomes kNoSlot.
      to.mBones[j] = static_cast<uint16_t>(from.boneindices(j) & 0xffffu);
      to.mWeights[j] = from.weights(j);
    }
  }
  std::shared_ptr<TMeshImpl> base = TMeshImpl::Create(baseName, record.mesh());
  // Leaving here means the skinned mesh is not registered when its base is refused.
  if (!base) return nullptr;
  std::vector<str> boneNames;
  boneNames.reserve(static_cast<size_t>(record.bonenames_size()));
  for (const std::string& name : record.bonenames()) boneNames.push_back(jxModelText(name));
  std::vector<TMat4> invBind(static_cast<size_t>(record.invbindmatrices_size()));
  for (int i = 0; i < record.invbindmatrices_size(); ++i)
    ReadMatFromProto(record.invbindmatrices(i), invBind[static_cast<size_t>(i)]);
  const str name = jxModelText(record.skinname());
  auto mesh = std::make_shared<TSkinMesh>(name, std::move(base), std::move(skin), invBind, std::move(boneNames));
  jxRegisterModelElement(baseName, name, mesh);
  return mesh;
}

void TSkinMesh::CopyToQ3dSkin(CvProtoBuf::Skin& record) {
  record.set_skinname(jxModelText(GetName()));
  for (const TVertexSkinInfo& info : mSkin) {
    CvProtoBuf::Skin_VertexSkinData* to = record.add_vertices();
    // Stops at the first zero weight, as posing does. A default record is written as slot 65,535
    // with weight 1 and reads back the same.
    for (int j = 0; j < 4 && info.mWeights[j] != 0.0f; ++j) {
      to->add_boneindices(info.mBones[j]);
      to->add_weights(info.mWeights[j]);
    }
  }
  if (mBase) mBase->CopyToQ3dMesh(*record.mutable_mesh());
  for (const str& name : mBoneNames) record.add_bonenames(jxModelText(name));
  // Only the inverse bind matrix is stored, since the other two are recomputed from the skeleton.
  for (const TSkinMatrices& slot : mMatrices) WriteMatToProto(slot.mInvBind, *record.add_invbindmatrices());
}

void TSkinMesh::InitializeArrays() {
  // An existing array is kept, so poses already in it survive later calls. Without a base there is
  // nothing to copy.
  if (mPosedVerts || mPosedLitVerts || !mBase) return;
  const uint32_t n = mBase->GetNumVerts();
  if (const TVert* v = mBase->GetVerts()) {
    mPosedVerts = std::make_unique<TVert[]>(n);
    // Whole vertices are copied because posing later overwrites only position and normal; whatever
    // else a vertex holds comes from this copy.
    std::copy(v, v + n, mPosedVerts.get());
  } else if (const TLitVert* lit = mBase->GetLitVerts()) {
    mPosedLitVerts = std::make_unique<TLitVert[]>(n);
    std::copy(lit, lit + n, mPosedLitVerts.get());
  }
}

void TSkinMesh::UpdateSkinMatrices(const TSkeleton& skeleton) {
  auto it = mSlotMaps.find(skeleton.GetName());
  if (it == mSlotMaps.end()) {
    // Looked up by name once per skeleton name, never again.
    std::vector<uint32_t> positions(mMatrices.size(), kNoBone);
    const std::map<str, uint32_t>& byName = skeleton.GetBonesByName();
    // A slot past the end of the names, or with a name the skeleton lacks, keeps kNoBone.
    for (size_t i = 0; i < positions.size() && i < mBoneNames.size(); ++i) {
      const auto found = byName.find(mBoneNames[i]);
      if (found != byName.end()) positions[i] = found->second;
    }
    it = mSlotMaps.emplace(skeleton.GetName(), std::move(positions)).first;
  }
  const std::vector<uint32_t>& positions = it->second;
  const std::vector<TBone>& bones = skeleton.GetBones();
  for (size_t i = 0; i < mMatrices.size(); ++i) {
    TSkinMatrices& slot = mMatrices[i];
    // A slot whose bone this skeleton lacks (another skeleton of the same
    // name may have had it) stays where it is.
    const uint32_t at = i < positions.size() ? positions[i] : kNoBone;
    // Catches kNoBone and also a cached position beyond the end of a shorter skeleton with the
    // same name.
    if (at >= bones.size()) {
      slot.mSkin = TMat4::IDENTITY;
      slot.mNormal = TMat4::IDENTITY;
      continue;
    }
    // The inverse bind matrix acts first. For a bone bound at x = 5 and now at x = 7, a point at 6
    // becomes 1 in the bone's space and then 8, a move of 2.
    slot.mSkin = bones[at].GetBoneToSkinMatrix() * slot.mInvBind;
    // Under uneven scale the skin matrix itself would tilt normals off their surface. A scale of 2
    // along x becomes 0.5 here, which keeps them perpendicular.
    slot.mNormal = slot.mSkin.Inverse().Transpose();
  }
}

void TSkinMesh::PoseTVert(uint32_t i) {
  // Read from the base mesh, not from the last pose, so repeated posing does not accumulate.
  const TVert& bind = mBase->GetVerts()[i];
  const TVertexSkinInfo& info = mSkin[i];
  const size_t slots = mMatrices.size();
  TVec3 position(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
  for (int j = 0; j < 4; ++j) {
    const float w = info.mWeights[j];
    // A zero weight ends the list, so an influence stored after one has no effect.
    if (w == 0.0f) break;
    const uint16_t s = info.mBones[j];
    const TSkinMatrices& m = s < slots ? mMatrices[s] : mIdentity;
    // The weights are used as given, not divided by their sum: 0.75 and 0.25 on places 4 and 8
    // give 5, while a sum below 1 would draw the vertex towards the origin.
    SkinAddPoint(m.mSkin, bind.mPosition, w, position);
    TVec3 n(0.0f, 0.0f, 0.0f);
    // For an affine skin matrix the inverse's translation ends up in the fourth row after
    // transposing, which SkinAddPoint does not read, so the normal is turned but not moved. Weight
    // 1 is passed because the length is evened out first; otherwise a scaled bone would count for
    // more or less than its weight.
    SkinAddPoint(m.mNormal, bind.mNormal, 1.0f, n);
    SkinNormalize(n);
    normal.x += w * n.x;
    normal.y += w * n.y;
    normal.z += w * n.z;
  }
  // Unit normals pointing different ways blend to less than unit length. If they cancel exactly,
  // the result stays zero.
  SkinNormalize(normal);
  TVert& out = mPosedVerts[i];
  out.mPosition = position;
  out.mNormal = normal;
}

// Blends the position as PoseTVert does, but writes no normal; the rest of the vertex stays as
// copied from the base.
void TSkinMesh::PoseTLitVert(uint32_t i) {
  const TLitVert& bind = mBase->GetLitVerts()[i];
  const TVertexSkinInfo& info = mSkin[i];
  const size_t slots = mMatrices.size();
  TVec3 position(0.0f, 0.0f, 0.0f);
  for (int j = 0; j < 4; ++j) {
    const float w = info.mWeights[j];
    if (w == 0.0f) break;
    const uint16_t s = info.mBones[j];
    SkinAddPoint((s < slots ? mMatrices[s] : mIdentity).mSkin, bind.mPosition, w, position);
  }
  mPosedLitVerts[i].mPosition = position;
}

void TSkinMesh::Pose(const TSkeleton& skeleton) {
  InitializeArrays();
  // Has to come before the vertex loops, which read the slot matrices it fills.
  UpdateSkinMatrices(skeleton);
  const uint32_t n = GetNumVerts();
  if (mPosedVerts) {
    for (uint32_t i = 0; i < n; ++i) PoseTVert(i);
  } else if (mPosedLitVerts) {
    for (uint32_t i = 0; i < n; ++i) PoseTLitVert(i);
  }
}

void TSkinMesh::Draw() {
  if (!mBase) return;
  // The array may also come from GetVerts without any Pose, and it then holds the bind pose.
  // Indices and primitive are the base mesh's, since posing keeps the vertex order.
  if (mPosedVerts) {
    TMeshImpl::DrawMesh(TVertexSet(mPosedVerts.get(), GetNumVerts()), mBase->GetIndexList(), mBase->GetDrawType());
  } else if (mPosedLitVerts) {
    TMeshImpl::DrawMesh(TVertexSet(mPosedLitVerts.get(), GetNumVerts()), mBase->GetIndexList(),
                        mBase->GetDrawType());
  } else {
    mBase->Draw();
  }
}

// The mesh keeps ownership of the array. The result is null when there is no base or its vertices
// are lit ones, although the lit array is then made.
TVert* TSkinMesh::GetVerts() {
  InitializeArrays();
  return mPosedVerts.get();
}

TLitVert* TSkinMesh::GetLitVerts() {
  InitializeArrays();
  return mPosedLitVerts.get();
}

}  // namespace CV52
