// Model file messages built in C++ for the tests and the fuzz seeds: a file
// that sets every field of every message the file can hold.
#pragma once

#include <string>

#include "core/model/proto/q3dfile.pb.h"

namespace jxtest {

// The overloads set each component a quarter above the one before, so a reader that swaps or drops
// a component yields a visibly wrong value.
inline void Q3dSetVec(CvProtoBuf::Vec2& v, float base) {
  v.set_x(base);
  v.set_y(base + 0.25f);
}
inline void Q3dSetVec(CvProtoBuf::Vec3& v, float base) {
  v.set_x(base);
  v.set_y(base + 0.25f);
  v.set_z(base + 0.5f);
}
inline void Q3dSetVec(CvProtoBuf::Vec4& v, float base) {
  v.set_x(base);
  v.set_y(base + 0.25f);
  v.set_z(base + 0.5f);
  v.set_w(base + 0.75f);
}
inline void Q3dSetMat(CvProtoBuf::Mat4& m, float base) {
  // Rows lie 1 apart and the components within a row stay below that, so all 16 values differ:
  // base 20 runs from 20 to 20.75 in row 0 and up to 23.75 in row 3.
  Q3dSetVec(*m.mutable_row0(), base);
  Q3dSetVec(*m.mutable_row1(), base + 1);
  Q3dSetVec(*m.mutable_row2(), base + 2);
  Q3dSetVec(*m.mutable_row3(), base + 3);
}
inline void Q3dSetMaterial(CvProtoBuf::Material& m, uint32_t base) {
  m.mutable_ambient()->set_argb(base + 1);
  m.mutable_emissive()->set_argb(base + 2);
  m.mutable_diffuse()->set_argb(base + 3);
  m.mutable_specular()->set_argb(base + 4);
  // The remainder keeps the number small enough for a float to hold the half exactly. 0xFF000000
  // leaves 80 and so gives 80.5; 0x10000000 gives 456.5.
  m.set_shininess(static_cast<float>(base % 1000) + 0.5f);
}

// Every part of an effect, its parts' every field, and a next effect.
inline void Q3dSetEffect(CvProtoBuf::Effect& e, bool withNext) {
  CvProtoBuf::AbstractEffect& a = *e.mutable_abstract();
  a.set_zwrite(true);
  a.set_ztest(true);
  a.set_colorwrite(true);
  a.set_blend(CvProtoBuf::BLEND_MODE_MODULATE);
  a.set_cull(CvProtoBuf::CULL_MODE_CW_FRONT);
  CvProtoBuf::BasicEffect& b = *e.mutable_basic();
  b.set_filter(CvProtoBuf::FILTER_MODE_NEAREST);
  b.set_wrapu(CvProtoBuf::WRAP_MODE_MIRROR);
  b.set_wrapv(CvProtoBuf::WRAP_MODE_REPEAT);
  b.set_texturename("wood.png");
  // No field is set here; the call itself makes the empty message present in the record.
  e.mutable_effect2d();
  CvProtoBuf::Effect3d& d = *e.mutable_effect3d();
  d.set_shade(CvProtoBuf::SHADE_MODE_FLAT);
  d.mutable_ambient()->set_argb(0xFF102030u);
  d.set_useambient(true);
  Q3dSetMaterial(*d.mutable_material(), 0xFF000000u);
  CvProtoBuf::ToonShadingEffect& t = *e.mutable_toon();
  t.set_texturename("toon.png");
  t.set_luminancetexturename("ramp.png");
  t.mutable_color()->set_argb(0x80FFFFFFu);
  Q3dSetMaterial(*t.mutable_material(), 0x10000000u);
  t.set_useambient(true);
  // Its base is a copy of the 3D effect, so that effect must be completely filled before this
  // point.
  CvProtoBuf::InkingEffect& i = *e.mutable_inking();
  *i.mutable_base() = d;
  i.mutable_inkcolor()->set_argb(0xFF000001u);
  i.set_inkwidth(2.5f);
  // The nested call passes false, which ends the recursion: the chain is two effects long.
  if (withNext) Q3dSetEffect(*e.mutable_next(), false);
}

inline CvProtoBuf::Mesh Q3dFullMesh(const std::string& name) {
  CvProtoBuf::Mesh mesh;
  mesh.set_meshname(name);
  for (int i = 0; i < 3; ++i) {
    CvProtoBuf::Vertex& v = *mesh.add_vertices();
    Q3dSetVec(*v.mutable_position(), 1.0f * i);
    Q3dSetVec(*v.mutable_normal(), 10.0f + i);
    Q3dSetVec(*v.mutable_uv(), 0.125f * i);
    // Each vertex carries a normal and a colour together, though a single vertex type is named
    // below, so both fields occur in the file.
    v.mutable_color()->set_argb(0xFF000000u | static_cast<uint32_t>(i));
  }
  mesh.set_vertextype(CvProtoBuf::VERTEX_TYPE_LIT);
  // The last index is one more than 16 bits can hold and lies far past the three vertices. Code
  // that builds from this mesh must expect that.
  for (uint32_t index : {0u, 1u, 2u, 65536u}) mesh.add_indices(index);
  mesh.set_meshtype(CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_STRIP);
  return mesh;
}

inline CvProtoBuf::Q3dFile Q3dFullFile() {
  CvProtoBuf::Q3dFile file;
  CvProtoBuf::SkeletalAnimation& anim = *file.add_animations();
  anim.set_animname("walk");
  anim.set_duration(1.5f);
  CvProtoBuf::SkeletalAnimation_AnimationChannel& channel = *anim.add_channels();
  // Holds the bone's id and not its name: it matches the id of "hip" in the model's skeleton
  // below.
  channel.set_bonename("hip-id");
  for (int k = 0; k < 2; ++k) {
    // Not unit quaternions: key 0 is (0, 0.25, 0.5, 0.75), whose squares add up to 0.875.
    Q3dSetVec(*channel.add_rotations()->mutable_quat(), 0.1f * k);
    Q3dSetVec(*channel.add_translations(), 1.0f * k);
    Q3dSetVec(*channel.add_scales(), 1.0f + k);
  }
  CvProtoBuf::Camera& camera = *file.add_cameras();
  camera.set_cameraname("front");
  Q3dSetMat(*camera.mutable_viewmatrix(), 20.0f);
  *file.add_meshes() = Q3dFullMesh("plain");
  CvProtoBuf::Skin& skin = *file.add_skins();
  skin.set_skinname("body");
  // One entry for each of the three vertices of the mesh that Q3dFullMesh puts into the skin.
  for (int i = 0; i < 3; ++i) {
    CvProtoBuf::Skin_VertexSkinData& data = *skin.add_vertices();
    // The first index runs 0, 1, 2 while two bone names are listed, and vertex 1 names bone 1 in
    // both slots.
    data.add_boneindices(static_cast<uint32_t>(i));
    data.add_boneindices(1);
    data.add_weights(0.75f);
    data.add_weights(0.25f);
  }
  *skin.mutable_mesh() = Q3dFullMesh("body-mesh");
  skin.add_bonenames("hip");
  skin.add_bonenames("knee");
  Q3dSetMat(*skin.add_invbindmatrices(), 30.0f);
  Q3dSetMat(*skin.add_invbindmatrices(), 40.0f);
  CvProtoBuf::Model& model = *file.add_models();
  model.set_modelname("hut");
  CvProtoBuf::Model_MeshData& part = *model.add_meshes();
  // Refers to the mesh added to the file under this name; the two strings have to stay equal for
  // the part to resolve.
  part.set_meshname("plain");
  part.set_visible(true);
  Q3dSetEffect(*part.mutable_effect(), true);
  part.set_bonenodeid("hip-id");
  CvProtoBuf::Skeleton& skeleton = *model.mutable_skeleton();
  skeleton.set_skeletonname("rig");
  for (int i = 0; i < 2; ++i) {
    CvProtoBuf::Skeleton_Bone& bone = *skeleton.add_bones();
    bone.set_bonename(i == 0 ? "hip" : "knee");
    bone.set_boneid(i == 0 ? "hip-id" : "knee-id");
    // Gives -1 for the root "hip" and 0 for "knee" beneath it. The 0 is set explicitly, so the
    // field is present for both bones.
    bone.set_parentindex(i - 1);
    Q3dSetVec(*bone.mutable_translation(), 5.0f * i);
    Q3dSetVec(*bone.mutable_rotation()->mutable_quat(), 0.5f * i);
  }
  Q3dSetMat(*model.mutable_matrix(), 50.0f);
  return file;
}

}  // namespace jxtest
