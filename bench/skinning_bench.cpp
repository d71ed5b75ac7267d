// Skinning on the processor (TSkinMesh::Pose) against a plain loop doing the
// same arithmetic on bare arrays: per vertex four weighted matrix-vector
// products for the position and four for the normal, each normal
// normalised, then the sum normalised.
//
//   Skinning/<n>v_<s>s/ours|ref          Pose (slot matrices included) against
//                                        the plain loop over ready matrices
//                                        (goal: within 1.3x); ns_per_vertex
//   SkinningOverCopy/<n>v_<s>s/ours|ref  Pose against copying the vertices
//                                        once: the memory floor, printed
//   SkinMatrices/<s>s/ours|ref           UpdateSkinMatrices alone against the
//                                        same products and inverses over bare
//                                        arrays; ns_per_slot
//
// Plain vertices, four influences each, over 1,000, 10,000 and 65,536
// vertices and 32 and 64 bone slots.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/model/mesh.h"
#include "core/model/quat.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "skinning on the processor: Pose of 1,000, 10,000 and 65,536 plain vertices with four influences each over "
        "32 and 64 slots in ns a vertex against the same arithmetic over bare arrays, the slot matrices on their own, "
        "and a copy of the vertices as the memory floor") &&
    jxbench::Sides("Skinning", "TSkinMesh::Pose: four weighted bone matrices for the position and the normal, normals "
                   "normalised", "the same products over bare arrays");

// Initialised before kRegistered, which stands lower in the same file and returns it, so the goal
// is declared before the benchmarks register. The name must match the part of the registered names
// before the first slash.
const bool kGoals = jxbench::Goal("Skinning", 1.3, "Pose against the same arithmetic over bare arrays");

// A skinned mesh of n plain vertices, each following four of s slots, and
// a skeleton of s bones, each turned and moved.
struct SSkinScene {
  // Shared with the skin, and kept here so that CopyFloor and MakeBareSkin can read the bind
  // vertices straight from it.
  std::shared_ptr<TMeshImpl> base;
  std::unique_ptr<TSkinMesh> skin;
  std::unique_ptr<TSkeleton> skeleton;
};

// Builds the same scene on every call, as nothing here is random. n must be at least 3, because
// the one triangle uses vertices 0, 1 and 2, and s at least 1, because slots are taken modulo s.
SSkinScene MakeSkinScene(uint32_t n, uint32_t s) {
  SSkinScene scene;
  auto verts = std::make_unique<TVert[]>(n);
  for (uint32_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(i);
    verts[i].mPosition = TVec3(std::sin(f), std::cos(f * 0.5f), f * 0.001f);
    // The constant 0.5 in y gives every normal a length of about 1.118 before normalising, so none
    // can be zero.
    verts[i].mNormal = TVec3(std::cos(f), 0.5f, std::sin(f));
    verts[i].mNormal.Normalize();
    verts[i].mUV = TVec2(f, -f);
  }
  // The mesh has one triangle whatever n is: the work measured goes by vertices, not by indices.
  scene.base = std::make_shared<TMeshImpl>(str("body"), std::move(verts), n, std::vector<uint16_t>{0, 1, 2},
                                           TRenderer::kTriangles);
  std::vector<TSkinMesh::TVertexSkinInfo> infos(n);
  // The weights sum to 1 and none is zero, so each vertex costs four full influences and the
  // blended position needs no division by the total.
  const float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < 4; ++j) {
      // Spreads the influences over the slots, so that neighbouring vertices use different
      // matrices. With s = 32, vertex 5 gets slots 35, 48, 61 and 74 modulo 32, which are 3, 16,
      // 29 and 10. The steps 0, 13, 26 and 39 stay distinct modulo 32 and 64, so no vertex names
      // one slot twice.
      infos[i].mBones[j] = static_cast<uint16_t>((i * 7 + j * 13) % s);
      infos[i].mWeights[j] = weights[j];
    }
  std::vector<TMat4> invBind;
  std::vector<str> names;
  std::vector<TBone> bones;
  for (uint32_t b = 0; b < s; ++b) {
    const float f = static_cast<float>(b);
    TMat4 bind;
    TQuat(std::sin(f) * 0.3f, 0.2f, std::cos(f) * 0.3f, 0.9f).ToMatrix(bind);
    // The translation goes into the fourth column, where RefAddPoint reads it, and must be in
    // place before the inverse is taken below.
    bind.m[0][3] = f;
    bind.m[1][3] = -f;
    const str name = str::getFormatted("bone%u", b);
    names.push_back(name);
    invBind.push_back(bind.Inverse());
    // The bones form a single chain: bone 0 has no parent and each later one hangs from the bone
    // before it, so a parent always precedes its child.
    bones.emplace_back(name, name, b == 0 ? TBone::kNoParent : b - 1, bind);
  }
  // infos refer to slots by index, and invBind and names run parallel by slot. The skeleton gets
  // the same names in the same order, so slot b and bone b belong together; MatricesRef pairs them
  // by index and relies on this.
  scene.skin = std::make_unique<TSkinMesh>(str("skin"), scene.base, infos, invBind, names);
  scene.skeleton = std::make_unique<TSkeleton>(str("skeleton"), bones);
  // Posed away from the bind pose, as an animation leaves it.
  for (TBone& bone : scene.skeleton->GetBones())
    bone.SetPose(TQuat(0.1f, 0.2f, 0.3f, 0.9f), TVec3(0.5f, 0.25f, 0), TVec3(1, 1, 1));
  // Must follow the SetPose calls: MatricesRef reads the bone matrices without updating them
  // itself.
  scene.skeleton->UpdateBoneMatrices();
  return scene;
}

void PoseOurs(benchmark::State& state, uint32_t n, uint32_t s) {
  SSkinScene scene = MakeSkinScene(n, s);
  scene.skin->Pose(*scene.skeleton);  // the posed array is made once
  for (auto _ : state) {
    scene.skin->Pose(*scene.skeleton);
    // Handing out the pointer and then clobbering memory makes the compiler treat the posed
    // vertices as read, so the writes of each iteration cannot be dropped.
    benchmark::DoNotOptimize(scene.skin->GetVerts());
    benchmark::ClobberMemory();
  }
  jxbench::TimePerItem(state, "ns_per_vertex", n);
}

// Adds w times the transformed point to sum instead of overwriting it, so the caller must start
// sum at zero. The fourth column is added as if v had a fourth component of 1.
inline void RefAddPoint(const float (&m)[4][4], const TVec3& v, float w, TVec3& sum) {
  sum.x += w * (m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3]);
  sum.y += w * (m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3]);
  sum.z += w * (m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]);
}

// A zero vector is left as it is, which avoids dividing by zero. (3, 0, 4) has length 5 and
// becomes (0.6, 0, 0.8).
inline void RefNormalize(TVec3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len != 0.0f) {
    const float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
  }
}

// The bind vertices, influences and slot matrices as bare arrays.
struct SBareSkin {
  // in keeps the bind vertices and is never written by the loop, so each iteration starts from the
  // same input and results do not build up in out.
  std::vector<TVert> in, out;
  std::vector<std::array<uint16_t, 4>> slots;
  std::vector<std::array<float, 4>> weights;
  // Indexed by slot, with the values found in slots, while the arrays above are indexed by vertex.
  std::vector<TMat4> skin, normal;
};

SBareSkin MakeBareSkin(SSkinScene& scene) {
  SBareSkin b;
  const uint32_t n = scene.base->GetNumVerts();
  b.in.assign(scene.base->GetVerts(), scene.base->GetVerts() + n);
  // Starting from a full copy gives out its texture coordinates, since PoseRef writes only
  // position and normal.
  b.out = b.in;
  for (const auto& info : scene.skin->GetSkinInfo()) {
    b.slots.push_back({info.mBones[0], info.mBones[1], info.mBones[2], info.mBones[3]});
    b.weights.push_back({info.mWeights[0], info.mWeights[1], info.mWeights[2], info.mWeights[3]});
  }
  // The matrices copied below come from this call, as nothing has posed this scene before. It runs
  // outside the timed loop, so the plain loop gets its matrices ready made.
  scene.skin->UpdateSkinMatrices(*scene.skeleton);
  for (const auto& m : scene.skin->GetSkinMatrices()) {
    b.skin.push_back(m.mSkin);
    b.normal.push_back(m.mNormal);
  }
  return b;
}

void PoseRef(benchmark::State& state, uint32_t n, uint32_t s) {
  SSkinScene scene = MakeSkinScene(n, s);
  SBareSkin b = MakeBareSkin(scene);
  for (auto _ : state) {
    for (uint32_t i = 0; i < n; ++i) {
      TVec3 p(0, 0, 0), nrm(0, 0, 0);
      for (int j = 0; j < 4; ++j) {
        const float w = b.weights[i][j];
        // Ends the vertex at the first zero weight, which is right only if zero weights come last.
        // The weights of MakeSkinScene never take this exit.
        if (w == 0.0f) break;
        const uint16_t slot = b.slots[i][j];
        RefAddPoint(b.skin[slot].m, b.in[i].mPosition, w, p);
        TVec3 t(0, 0, 0);
        // The weight is 1 here because t has to be normalised before it is weighted. The fourth
        // column does no harm: in the transposed inverse of an affine matrix, as MatricesRef forms
        // it, the top three rows hold zeros there.
        RefAddPoint(b.normal[slot].m, b.in[i].mNormal, 1.0f, t);
        RefNormalize(t);
        nrm.x += w * t.x;
        nrm.y += w * t.y;
        nrm.z += w * t.z;
      }
      // A weighted sum of unit vectors is shorter than 1 when they differ: two at right angles
      // with half the weight each give a length of about 0.707.
      RefNormalize(nrm);
      b.out[i].mPosition = p;
      b.out[i].mNormal = nrm;
    }
    benchmark::DoNotOptimize(b.out.data());
    benchmark::ClobberMemory();
  }
  jxbench::TimePerItem(state, "ns_per_vertex", n);
}

// s only shapes the scene and has no effect on the copy; it is taken so that this registers with
// the same arguments as PoseOurs.
void CopyFloor(benchmark::State& state, uint32_t n, uint32_t s) {
  SSkinScene scene = MakeSkinScene(n, s);
  std::vector<TVert> out(n);
  for (auto _ : state) {
    std::memcpy(out.data(), scene.base->GetVerts(), n * sizeof(TVert));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  jxbench::TimePerItem(state, "ns_per_vertex", n);
}

void MatricesOurs(benchmark::State& state, uint32_t s) {
  // Four vertices are enough, because the work measured goes by slots and the mesh needs at least
  // three.
  SSkinScene scene = MakeSkinScene(4, s);
  scene.skin->UpdateSkinMatrices(*scene.skeleton);  // the slot map is made once
  for (auto _ : state) {
    scene.skin->UpdateSkinMatrices(*scene.skeleton);
    benchmark::DoNotOptimize(scene.skin->GetSkinMatrices().data());
    benchmark::ClobberMemory();
  }
  jxbench::TimePerItem(state, "ns_per_slot", s);
}

void MatricesRef(benchmark::State& state, uint32_t s) {
  SSkinScene scene = MakeSkinScene(4, s);
  std::vector<TMat4> bones, invBind, skin(s), normal(s);
  for (const TBone& bone : scene.skeleton->GetBones()) bones.push_back(bone.GetBoneToSkinMatrix());
  // Reads the inverse bind matrices without a call to UpdateSkinMatrices, so it relies on the skin
  // holding them from construction.
  for (const auto& m : scene.skin->GetSkinMatrices()) invBind.push_back(m.mInvBind);
  for (auto _ : state) {
    for (uint32_t i = 0; i < s; ++i) {
      // The right-hand factor applies first: the inverse bind matrix takes a vertex into the
      // bone's space, then the bone's matrix places it. A bone standing exactly at its bind matrix
      // would give the identity.
      skin[i] = bones[i] * invBind[i];
      // The transposed inverse keeps normals perpendicular to the surface under uneven scale: a
      // scale of 2 along x becomes 0.5 for the normal's x.
      normal[i] = skin[i].Inverse().Transpose();
    }
    benchmark::DoNotOptimize(normal.data());
    benchmark::ClobberMemory();
  }
  jxbench::TimePerItem(state, "ns_per_slot", s);
}

// Runs during static initialisation, so the benchmarks exist before main starts. The names carry
// the sizes, as in Skinning/1000v_32s/ours, and each /ours has a /ref with the same prefix.
const bool kRegistered = [] {
  for (uint32_t n : {1000u, 10000u, 65536u})
    for (uint32_t s : {32u, 64u}) {
      const std::string c = std::to_string(n) + "v_" + std::to_string(s) + "s";
      benchmark::RegisterBenchmark(("Skinning/" + c + "/ours").c_str(), PoseOurs, n, s);
      benchmark::RegisterBenchmark(("Skinning/" + c + "/ref").c_str(), PoseRef, n, s);
      benchmark::RegisterBenchmark(("SkinningOverCopy/" + c + "/ours").c_str(), PoseOurs, n, s);
      benchmark::RegisterBenchmark(("SkinningOverCopy/" + c + "/ref").c_str(), CopyFloor, n, s);
    }
  for (uint32_t s : {32u, 64u}) {
    const std::string c = std::to_string(s) + "s";
    benchmark::RegisterBenchmark(("SkinMatrices/" + c + "/ours").c_str(), MatricesOurs, s);
    jxbench::AtMost("SkinMatrices/" + c, "ns_per_slot", 2000, "one slot's skin and normal matrix");
    benchmark::RegisterBenchmark(("SkinMatrices/" + c + "/ref").c_str(), MatricesRef, s);
  }
  return kGoals;
}();

}  // namespace
