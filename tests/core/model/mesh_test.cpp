// Meshes: normals completed by their triangles, the record builder's
// primitives, indices and refusals, and what a mesh answers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/debug.h"
#include "core/model/mesh.h"
#include "core/model/model_fixture.h"
#include "core/model/proto/mesh.pb.h"

namespace {

using namespace CV52;
using modeltest::VecNear;

// Each row builds a mesh and compares the normals it ends up with. A zero normal counts as missing
// and is filled from the triangles that use the vertex, while a nonzero one stays as given.
// Vertices that no triangle reaches keep their zero.
TEST(Mesh, NormalsAreCompletedFromTheTriangles) {
  const TVec3 zero(0, 0, 0);
  const std::vector<TVec3> square = {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(1, 1, 0)};
  // A tent: two faces meeting at the ridge x = 1, the larger one (2 units
  // wide) lying flat, the smaller standing up.
  const std::vector<TVec3> tent = {TVec3(-1, 0, 0), TVec3(1, 0, 0), TVec3(1, 1, 0), TVec3(-1, 1, 0),
                                   TVec3(1, 0, -1)};
  struct SRow {
    const char* what;
    std::vector<TVec3> positions;
    std::vector<uint16_t> indices;
    TRenderer::EDrawType type;
    // May be shorter than positions: the points row gives one normal for four vertices and expects
    // zeros in the other three.
    std::vector<TVec3> normals;   // given
    std::vector<TVec3> expected;  // after completion
  };
  // Face 0,1,2 has the cross product (2,0,0) x (2,1,0) = (0,0,2), and face 1,4,2 has (0,0,-1) x
  // (0,1,0) = (1,0,0). Vertices 1 and 2 share both, so they sum to (1,0,2), of length sqrt(5),
  // giving (r, 0, 2r). Normalising each face first would weigh them equally and give
  // (1,0,1)/sqrt(2) instead.
  const float r = 1.0f / std::sqrt(5.0f);
  // In the strip row, triangle 0,1,2 faces +z and triangle 1,2,3 faces -z, because the winding
  // isn't flipped for every second triangle. Corners 1 and 2 belong to both, so their sum is zero
  // and must come out as zero, not as NaN from a division by zero length.
  const std::vector<SRow> rows = {
      {"triangle list: normalised sums of unnormalised face normals", tent, {0, 1, 2, 1, 4, 2}, TRenderer::kTriangles,
       {}, {TVec3(0, 0, 1), TVec3(r, 0, 2 * r), TVec3(r, 0, 2 * r), zero, TVec3(1, 0, 0)}},
      {"own normals are kept", tent, {0, 1, 2, 1, 4, 2}, TRenderer::kTriangles,
       {zero, TVec3(0, 5, 0), zero, zero, zero},
       {TVec3(0, 0, 1), TVec3(0, 5, 0), TVec3(r, 0, 2 * r), zero, TVec3(1, 0, 0)}},
      {"strip, not alternated: the two faces cancel at the shared corners", square, {0, 1, 2, 3},
       TRenderer::kTriangleStrip, {}, {TVec3(0, 0, 1), zero, zero, TVec3(0, 0, -1)}},
      {"fan around the first index", square, {0, 1, 3, 2}, TRenderer::kTriangleFan, {},
       {TVec3(0, 0, 1), TVec3(0, 0, 1), TVec3(0, 0, 1), TVec3(0, 0, 1)}},
      {"lines keep their zeros", square, {0, 1, 2, 3}, TRenderer::kLines, {}, {zero, zero, zero, zero}},
      {"points keep theirs", square, {0, 1, 2}, TRenderer::kPoints, {TVec3(0, 0, 2)},
       {TVec3(0, 0, 2), zero, zero, zero}},
      {"two indices make no triangle", square, {0, 1}, TRenderer::kTriangles, {}, {zero, zero, zero, zero}},
  };
  for (const SRow& row : rows) {
    auto mesh = modeltest::PlainMesh(row.positions, row.indices, row.type, row.normals);
    for (size_t i = 0; i < row.expected.size(); ++i)
      EXPECT_TRUE(VecNear(mesh->GetVerts()[i].mNormal, row.expected[i], 1e-6f)) << row.what << ", vertex " << i;
    // Completing normals must leave the indices and the draw type as they were given.
    EXPECT_EQ(mesh->GetNumIndices(), row.indices.size()) << row.what;
    EXPECT_EQ(mesh->GetDrawType(), row.type) << row.what;
  }
}

TEST(Mesh, ALitMeshAnswersItsLitArray) {
  auto mesh = modeltest::LitMesh({TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(1, 1, 0)}, {0, 1, 2},
                                 TRenderer::kTriangles, TColor32(1, 2, 3, 4));
  EXPECT_EQ(mesh->GetNumVerts(), 4u);
  // A mesh answers only one of its two vertex arrays; the accessor for the other kind gives null,
  // so callers can tell the kinds apart by it.
  EXPECT_EQ(mesh->GetVerts(), nullptr);
  ASSERT_NE(mesh->GetLitVerts(), nullptr);
  EXPECT_EQ(mesh->GetLitVerts()[3].mColor.mColor, TColor32(1, 2, 3, 4).mColor);
  EXPECT_STREQ(mesh->GetTypeName(), "TMesh");
  EXPECT_TRUE(mesh->IsKindOf(TMesh::ClassId()));
  EXPECT_TRUE(mesh->IsKindOf(TAsset::ClassId()));
  EXPECT_EQ(mesh->GetLoadState(), TAsset::kLoaded);
  // The mesh is already loaded once built, so processing it has nothing to wait for and succeeds.
  EXPECT_TRUE(mesh->Process());
  EXPECT_EQ(mesh->GetProxy(), nullptr);
  EXPECT_EQ(mesh->GetRef(), mesh);
}

// A record over the corners of the unit square.
CvProtoBuf::Mesh MeshTestRecord(const char* name, std::vector<uint32_t> indices) {
  CvProtoBuf::Mesh record;
  record.set_meshname(name);
  // Corners 0, 1, 2 wind towards +z, which is the normal the plain record below expects. Valid
  // indices are 0 to 3.
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& c : corners) {
    CvProtoBuf::Vertex* v = record.add_vertices();
    v->mutable_position()->set_x(c[0]);
    v->mutable_position()->set_y(c[1]);
    v->mutable_position()->set_z(0);
    // Every vertex has a colour but no normal, so the same record serves as a plain or a lit mesh
    // depending on its vertextype.
    v->mutable_color()->set_argb(0xff804020u);
  }
  // The record holds 32-bit indices, which lets tests pass values that don't fit the mesh's 16-bit
  // ones.
  for (uint32_t i : indices) record.add_indices(i);
  return record;
}

TEST(Mesh, BuiltFromARecord) {
  // Spans all three blocks below, so the count at the end covers every successful build.
  TDbgCapture log;
  {
    CvProtoBuf::Mesh fan = MeshTestRecord("fan", {0, 1, 3, 2});
    fan.set_meshtype(CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_FAN);
    auto mesh = TMeshImpl::Create(str("models/a"), fan);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetDrawType(), TRenderer::kTriangleFan);
    EXPECT_EQ(mesh->GetName(), str("fan"));
  }
  {
    // 65538 is 65536 + 2, so its low sixteen bits name vertex 2 and the record is accepted.
    CvProtoBuf::Mesh list = MeshTestRecord("list", {0, 1, 65538});
    auto mesh = TMeshImpl::Create(str("models/a"), list);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetDrawType(), TRenderer::kTriangles);  // meshtype absent
    ASSERT_EQ(mesh->GetNumIndices(), 3u);
    EXPECT_EQ(mesh->GetIndices()[2], 2);
    // Plain vertices (vertextype absent): the colour is ignored, the normals
    // completed.
    ASSERT_NE(mesh->GetVerts(), nullptr);
    // The tolerance can be zero because the unit edges give exactly (0,0,1). Vertex 3 is in no
    // triangle and stays at exactly zero.
    EXPECT_TRUE(VecNear(mesh->GetVerts()[0].mNormal, TVec3(0, 0, 1), 0));
    EXPECT_TRUE(VecNear(mesh->GetVerts()[3].mNormal, TVec3(0, 0, 0), 0));
  }
  {
    CvProtoBuf::Mesh lit = MeshTestRecord("lit", {3, 2, 1});
    lit.set_vertextype(CvProtoBuf::VERTEX_TYPE_LIT);
    // Only vertex 1 gets a normal; the mesh must still build as lit and keep that vertex's colour
    // unchanged.
    lit.mutable_vertices(1)->mutable_normal()->set_x(1);  // ignored
    lit.mutable_vertices(1)->mutable_normal()->set_y(0);
    lit.mutable_vertices(1)->mutable_normal()->set_z(0);
    auto mesh = TMeshImpl::Create(str("models/a"), lit);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetVerts(), nullptr);
    EXPECT_EQ(mesh->GetNumVerts(), 4u);
    EXPECT_EQ(mesh->GetLitVerts()[1].mColor.mColor, 0xff804020u);
  }
  EXPECT_EQ(log.Count("TMeshImpl"), 0u);
}

TEST(Mesh, IndicesKeepTheirLowSixteenBits) {
  CvProtoBuf::Mesh big = MeshTestRecord("big", {});
  // Adds 4461 copies to the four corners, making 4465 vertices with 4464 as the last valid index.
  for (int i = 4; i < 4465; ++i) *big.add_vertices() = big.vertices(0);
  // 70000 - 65536 = 4464, just inside the range, and 65536 becomes 0. One vertex fewer would put
  // the first index out of range.
  big.add_indices(70000);
  big.add_indices(65536);
  big.set_meshtype(CvProtoBuf::Mesh_MeshType_MESH_TYPE_POINTS);
  auto mesh = TMeshImpl::Create(str("models/a"), big);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->GetIndices()[0], 4464);
  EXPECT_EQ(mesh->GetIndices()[1], 0);
}

TEST(Mesh, RecordsThatGiveNoMesh) {
  struct SRow {
    const char* what;
    CvProtoBuf::Mesh record;
    const char* message;  // the one line logged, or null for none
  };
  CvProtoBuf::Mesh type3 = MeshTestRecord("three", {0, 1, 2});
  type3.set_vertextype(CvProtoBuf::VERTEX_TYPE_3);
  CvProtoBuf::Mesh type4 = MeshTestRecord("four", {0, 1, 2});
  type4.set_vertextype(CvProtoBuf::VERTEX_TYPE_4);
  CvProtoBuf::Mesh empty;
  empty.set_meshname("empty");
  // Index 0 is also out of range here, yet the row expects silence: having no vertices is settled
  // before any index is complained about.
  empty.add_indices(0);
  // The first triangle is valid and only the last index, 4, is one past the end; a single bad
  // index refuses the whole mesh.
  CvProtoBuf::Mesh past = MeshTestRecord("past", {0, 1, 2, 0, 2, 4});
  // 65540 keeps 4 in its low sixteen bits, so the range check has to hold for the shortened value
  // as well.
  CvProtoBuf::Mesh wrapped = MeshTestRecord("wrapped", {0, 1, 65540});
  const std::vector<SRow> rows = {
      {"vertex type 3", type3, "TMeshImpl : Attempt to create a mesh with unknown vertex type 3"},
      {"vertex type 4", type4, "TMeshImpl : Attempt to create a mesh with unknown vertex type 4"},
      {"no vertices", empty, nullptr},
      {"an index past the vertices", past, "past"},
      {"an index past the vertices in its low bits", wrapped, "wrapped"},
  };
  for (const SRow& row : rows) {
    // A fresh capture for each row keeps one row's messages out of the next row's counts.
    TDbgCapture log;
    EXPECT_FALSE(TMeshImpl::Create(str("models/a"), row.record)) << row.what;
    if (!row.message) {
      EXPECT_EQ(log.Size(), 0u) << row.what;
      // The silent row ends here, so the follow-up build below is tried only after refusals that
      // were logged.
      continue;
    }
    // Exactly one line may name TMeshImpl. For the index rows the expected text is just the mesh's
    // name, so the log must say which mesh was refused.
    EXPECT_EQ(log.Count("TMeshImpl"), 1u) << row.what;
    EXPECT_TRUE(log.Contains(row.message)) << row.what;
    // The next mesh of the file still loads.
    EXPECT_TRUE(TMeshImpl::Create(str("models/a"), MeshTestRecord("next", {0, 1, 3}))) << row.what;
  }
}

}  // namespace
