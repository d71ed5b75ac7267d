/*
 * Builds a flat grid mesh, wraps it in a skin, puts the skin and a bone chain into a model, makes
 * an animation for the same bones, and hands the results to the writer. Bones, bone names, inverse
 * bind matrices and animation channels all use the same bone order. The writer is touched only at
 * the end, so a rejected size adds nothing to it.
 */
#include "q3d_grid_sample.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/jxlist.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"

namespace CV52 {

namespace {

TMat4 GridTranslation(float x, float y, float z) {
  TMat4 m;
  m.m[0][3] = x;
  m.m[1][3] = y;
  m.m[2][3] = z;
  return m;
}

}  // namespace

bool jxQ3dGridSample(const SQ3dGridSample& sample, TQ3dWriter& writer) {
  const int side = sample.mCells + 1;
  // Indices are 16 bits wide: 255 cells give 256 * 256 = 65536 vertices, the last one numbered
  // 65535. Bone numbers are stored in 16 bits as well.
  if (sample.mCells < 1 || side * side > 65536 || sample.mBones < 1 || sample.mBones > 0xfffe || sample.mKeys < 1)
    return false;
  const uint32_t count = static_cast<uint32_t>(side * side);
  auto verts = std::make_unique<TVert[]>(count);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      TVert& v = verts[static_cast<size_t>(y * side + x)];
      v.mPosition = TVec3(static_cast<float>(x), static_cast<float>(y), 0);
      v.mNormal = TVec3(0, 0, 1);
      v.mUV = TVec2(static_cast<float>(x) / static_cast<float>(sample.mCells),
                    static_cast<float>(y) / static_cast<float>(sample.mCells));
    }
  std::vector<uint16_t> indices;
  indices.reserve(static_cast<size_t>(sample.mCells) * sample.mCells * 6);
  for (int y = 0; y < sample.mCells; ++y)
    for (int x = 0; x < sample.mCells; ++x) {
      // With 2 cells (side 3), the cell at x = 1, y = 0 has a = 1, b = 2, c = 4, d = 5. Here d is
      // the corner opposite a, so the triangles are 1 2 5 and 1 5 4.
      const uint16_t a = static_cast<uint16_t>(y * side + x), b = static_cast<uint16_t>(a + 1),
                     c = static_cast<uint16_t>(a + side), d = static_cast<uint16_t>(c + 1);
      for (uint16_t i : {a, b, d, a, d, c}) indices.push_back(i);
    }
  auto base = std::make_shared<TMeshImpl>(str("grid-mesh"), std::move(verts), count, indices, TRenderer::kTriangles);

  // Bone i sits at the left edge of band i; each vertex follows its band's
  // bone by three quarters and the next band's by a quarter.
  std::vector<TBone> bones;
  std::vector<str> boneNames;
  std::vector<TMat4> invBind;
  // Vertex columns a bone, usually a fraction: 251 columns over 64 bones give about 3.92.
  const float band = static_cast<float>(side) / static_cast<float>(sample.mBones);
  for (int i = 0; i < sample.mBones; ++i) {
    const str name = str::getFormatted("bone%d", i);
    // The step is relative to the parent bone, so bone i ends up at i * band, and the inverse bind
    // matrix below undoes that whole distance. With 4 columns and 2 bones, band is 2 and bone 1
    // sits at x = 2.
    const float step = i == 0 ? static_cast<float>(i) * band : band;
    bones.emplace_back(name, name + "-id", i == 0 ? TBone::kNoParent : static_cast<uint32_t>(i - 1),
                       GridTranslation(step, 0, 0));
    boneNames.push_back(name);
    invBind.push_back(GridTranslation(-static_cast<float>(i) * band, 0, 0));
  }
  std::vector<TSkinMesh::TVertexSkinInfo> skin(count);
  for (uint32_t v = 0; v < count; ++v) {
    const int x = static_cast<int>(v % static_cast<uint32_t>(side));
    // The clamp keeps a rounded-up quotient from naming a bone past the last.
    const int bone = std::min(sample.mBones - 1, static_cast<int>(static_cast<float>(x) / band));
    skin[v].mBones[0] = static_cast<uint16_t>(bone);
    skin[v].mWeights[0] = 0.75f;
    // In the last band both entries name the same bone, so the weights still add up to 1.
    skin[v].mBones[1] = static_cast<uint16_t>(std::min(sample.mBones - 1, bone + 1));
    skin[v].mWeights[1] = 0.25f;
  }
  auto grid = std::make_shared<TSkinMesh>(str("grid"), base, skin, invBind, boneNames);
  auto skeleton = std::make_shared<TSkeleton>(str("rig-skeleton"), bones);

  TModel::TMeshDataList parts;
  TModel::TModelMeshData part;
  part.mMesh = grid;
  part.mVisible = true;
  parts.Add(part);
  TSkinnedModel model(str("rig"), skeleton, parts, TMat4::IDENTITY);

  // Each bone bends a little about z and back over the keys.
  std::vector<TAnimationChannel> channels(static_cast<size_t>(sample.mBones));
  for (int i = 0; i < sample.mBones; ++i) {
    TAnimationChannel& c = channels[static_cast<size_t>(i)];
    // Must match the id given to the bone above, name plus "-id".
    c.mBoneId = boneNames[static_cast<size_t>(i)] + "-id";
    for (int k = 0; k < sample.mKeys; ++k) {
      // One sine period, at most 0.2 radians either way. Dividing by mKeys leaves out the end of
      // the period, so the last key doesn't repeat the first: 4 keys give 0, 0.2, 0, -0.2.
      const float angle = 0.2f * std::sin(6.2831853f * static_cast<float>(k) / static_cast<float>(sample.mKeys));
      c.mRotations.emplace_back(0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2));
      // Repeats the bone's offset from its parent, so that only the rotation changes over the
      // keys.
      c.mTranslations.push_back(TVec3(i == 0 ? 0.0f : band, 0, 0));
      c.mScales.push_back(TVec3(1, 1, 1));
    }
  }
  TSkeletalAnimation wave(str("wave"), channels, 4.0f);

  writer.AddAnimation(wave);
  writer.AddMesh(*grid);
  writer.AddModel(model);
  return true;
}

}  // namespace CV52
