// Reads bytes as a ".q3d" model file with the parse entry, then converts
// every value message the file holds to the engine's types and back, and
// makes every effect it holds (each next included) with the effect factory
// and writes it back into a message.
#include <cstddef>
#include <cstdint>

#include "core/model/effect_q3d.h"
#include "core/model/model_convert.h"
#include "core/model/q3d_parse.h"

namespace {

using namespace CV52;

void FuzzQ3dVec(const CvProtoBuf::Vec2& v) {
  TVec2 t;
  ReadVecFromProto(v, t);
  CvProtoBuf::Vec2 back;
  WriteVecToProto(t, back);
}
void FuzzQ3dVec(const CvProtoBuf::Vec3& v) {
  TVec3 t;
  ReadVecFromProto(v, t);
  CvProtoBuf::Vec3 back;
  WriteVecToProto(t, back);
}
void FuzzQ3dVec(const CvProtoBuf::Vec4& v) {
  TVec4 t;
  ReadVecFromProto(v, t);
  CvProtoBuf::Vec4 back;
  WriteVecToProto(t, back);
}
void FuzzQ3dMat(const CvProtoBuf::Mat4& m) {
  TMat4 t;
  ReadMatFromProto(m, t);
  CvProtoBuf::Mat4 back;
  WriteMatToProto(t, back);
}
void FuzzQ3dColor(const CvProtoBuf::Color& c) {
  TColor f;
  ReadColorFromProto(c, f);
  TColor32 packed;
  ReadColorFromProto(c, packed);
  CvProtoBuf::Color back;
  WriteColorToProto(f, back);
  WriteColorToProto(packed, back);
}
void FuzzQ3dMaterial(const CvProtoBuf::Material& m) {
  TMaterial t;
  ReadMaterialFromProto(m, t);
  CvProtoBuf::Material back;
  WriteMaterialToProto(t, back);
}
void FuzzQ3dMesh(const CvProtoBuf::Mesh& mesh) {
  CvToQ3d(Q3dToCv(mesh.meshtype()));
  for (const CvProtoBuf::Vertex& v : mesh.vertices()) {
    FuzzQ3dVec(v.position());
    FuzzQ3dVec(v.normal());
    FuzzQ3dVec(v.uv());
    FuzzQ3dColor(v.color());
  }
}
void FuzzQ3dEffect(const CvProtoBuf::Effect& message) {
  // Every effect message of a chain is made in turn; the factory makes the
  // nexts of each as well.
  for (const CvProtoBuf::Effect* e = &message; e; e = e->has_next() ? &e->next() : nullptr) {
    FuzzQ3dColor(e->effect3d().ambient());
    FuzzQ3dMaterial(e->effect3d().material());
    FuzzQ3dMaterial(e->toon().material());
    FuzzQ3dColor(e->inking().inkcolor());
    if (std::shared_ptr<TEffect> effect = TEffectQ3d::Create(str("models/fuzz"), *e)) {
      CvProtoBuf::Effect back;
      TEffectQ3d::CopyToQ3dEffect(*effect, back);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CvProtoBuf::Q3dFile file;
  if (!jxQ3dParse(data, size, str("models/fuzz.q3d"), file)) return 0;
  for (const CvProtoBuf::SkeletalAnimation& anim : file.animations())
    for (const CvProtoBuf::SkeletalAnimation_AnimationChannel& channel : anim.channels()) {
      for (const CvProtoBuf::Quat& q : channel.rotations()) FuzzQ3dVec(q.quat());
      for (const CvProtoBuf::Vec3& v : channel.translations()) FuzzQ3dVec(v);
      for (const CvProtoBuf::Vec3& v : channel.scales()) FuzzQ3dVec(v);
    }
  for (const CvProtoBuf::Camera& camera : file.cameras()) FuzzQ3dMat(camera.viewmatrix());
  for (const CvProtoBuf::Mesh& mesh : file.meshes()) FuzzQ3dMesh(mesh);
  for (const CvProtoBuf::Skin& skin : file.skins()) {
    FuzzQ3dMesh(skin.mesh());
    for (const CvProtoBuf::Mat4& m : skin.invbindmatrices()) FuzzQ3dMat(m);
  }
  for (const CvProtoBuf::Model& model : file.models()) {
    FuzzQ3dMat(model.matrix());
    for (const CvProtoBuf::Skeleton_Bone& bone : model.skeleton().bones()) {
      FuzzQ3dVec(bone.translation());
      FuzzQ3dVec(bone.rotation().quat());
    }
    for (const CvProtoBuf::Model_MeshData& part : model.meshes())
      if (part.has_effect()) FuzzQ3dEffect(part.effect());
  }
  return 0;
}
