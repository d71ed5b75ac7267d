// Visual scenes, skin controllers, skeletons and models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/model.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"
#include "dae_fixture.h"

namespace {

using namespace CV52;
using daetest::DaeDocument;
using daetest::TParsedXml;

// A triangle geometry "geom" over positions 0, 1, 2 (meshes of two pieces
// with `pieces` 2), a controller "ctrl" skinning it with the given weights,
// joint count, vcount and v, and the visual scene body.
std::string DaeScenesDocument(const std::string& weights, int joints, const std::string& vcount,
                              const std::string& v, const std::string& nodes, int pieces = 1,
                              const char* meter = "1", const std::string& extra = "") {
  // Joint j is named "j" plus its number, and its inverse bind matrix is written row by row with a
  // translation of -j along x in the fourth value. Joint 2 gives "1 0 0 -2 0 1 0 0 ...", which is
  // the bind pose at x = 2 that InverseBindPosesScaleWithTheUnit relies on.
  std::string names;
  std::string inverse;
  for (int j = 0; j < joints; ++j) {
    names += "j" + std::to_string(j) + " ";
    inverse += "1 0 0 -" + std::to_string(j) + " 0 1 0 0 0 0 1 0 0 0 0 1 ";
  }
  std::vector<std::string> tokens;
  // The weight source has to declare its own length, so the values are counted here instead of
  // being passed by each caller. An empty run between two spaces is not counted: "0.5 0.3" finds a
  // space at 3, counts one, continues at 4, finds no more spaces, counts the second and stops.
  size_t weightCount = 0;
  for (size_t at = 0; at < weights.size();) {
    const size_t end = weights.find(' ', at);
    if (end != at) ++weightCount;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // The pieces repeat the same triangle and differ only in their material symbol, "sym0", "sym1"
  // and so on. The symbols let a test tell the pieces apart after import and bind a material to
  // just one of them.
  std::string primitives;
  for (int p = 0; p < pieces; ++p)
    primitives += "<triangles count=\"1\" material=\"sym" + std::to_string(p) +
                  "\"><input semantic=\"VERTEX\" source=\"#gv\" offset=\"0\"/><p>0 1 2</p></triangles>";
  // The vertex_weights count is fixed at 3 to match the three positions, so `vcount` needs three
  // entries for a well-formed skin. `extra` goes after the scene element, which lets a test add a
  // second scene or further libraries. The unit element is passed separately, as the second
  // argument.
  return DaeDocument(
      R"(<library_geometries><geometry id="geom"><mesh>
      <source id="gp"><float_array id="gpa" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#gpa" count="3" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
      <vertices id="gv"><input semantic="POSITION" source="#gp"/></vertices>)" +
          primitives +
          R"(</mesh></geometry></library_geometries>
      <library_controllers><controller id="ctrl"><skin source="#geom">
      <bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
      <source id="cj"><Name_array id="cja" count=")" +
          std::to_string(joints) + "\">" + names +
          R"(</Name_array><technique_common><accessor source="#cja" count=")" + std::to_string(joints) +
          R"("><param name="JOINT" type="name"/></accessor></technique_common></source>
      <source id="cb"><float_array id="cba" count=")" +
          std::to_string(16 * joints) + "\">" + inverse +
          R"(</float_array><technique_common><accessor source="#cba" count=")" + std::to_string(joints) +
          R"(" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor></technique_common></source>
      <source id="cw"><float_array id="cwa" count=")" +
          std::to_string(weightCount) + "\">" + weights +
          R"(</float_array><technique_common><accessor source="#cwa" count=")" + std::to_string(weightCount) +
          R"("><param name="WEIGHT" type="float"/></accessor></technique_common></source>
      <joints><input semantic="JOINT" source="#cj"/><input semantic="INV_BIND_MATRIX" source="#cb"/></joints>
      <vertex_weights count="3"><input semantic="JOINT" source="#cj" offset="0"/>
      <input semantic="WEIGHT" source="#cw" offset="1"/><vcount>)" +
          vcount + "</vcount><v>" + v + R"(</v></vertex_weights>
      </skin></controller></library_controllers>
      <library_visual_scenes><visual_scene id="vs">)" +
          nodes + R"(</visual_scene></library_visual_scenes>
      <scene><instance_visual_scene url="#vs"/></scene>)" + extra,
      std::string("<unit meter=\"") + meter + "\"/>");
}

// A skeleton tree and one skinned node whose skeleton is bone "a".
const char* const kDaeScenesNodes = R"(
  <node id="root" sid="Root"><matrix>1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
    <node id="a" sid="A"/><node id="b"/><node sid="c"><node id="d" sid="D"/></node></node>
  <node id="skinned"><instance_controller url="#ctrl"><skeleton>#a</skeleton></instance_controller></node>)";

// Collects the skinned meshes in the parser's order. Meshes of another type cast to null and are
// skipped, so the size of the result counts skins and not all meshes. The const_cast serves only
// to get an iterator; the list is not changed.
std::vector<std::shared_ptr<TSkinMesh>> DaeScenesSkins(const TDAEModelParser& parser) {
  std::vector<std::shared_ptr<TSkinMesh>> out;
  for (auto it = const_cast<TContainerFile::TMeshList&>(parser.mMeshes).GetIter(); it.HasNext();)
    if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(it.GetNext())) out.push_back(skin);
  return out;
}

// Unlike DaeScenesSkins this keeps a null entry for a model that is not a TSkinnedModel. The size
// of the result therefore equals the number of models, and a wrong type shows up as a null pointer
// instead of a missing entry.
std::vector<std::shared_ptr<TSkinnedModel>> DaeScenesModels(const TDAEModelParser& parser) {
  std::vector<std::shared_ptr<TSkinnedModel>> out;
  for (auto it = const_cast<TContainerFile::TModelList&>(parser.mModels).GetIter(); it.HasNext();)
    out.push_back(std::dynamic_pointer_cast<TSkinnedModel>(it.GetNext()));
  return out;
}

// Checks how the weights of a vertex become a record of four slots: the largest are kept, in
// falling order, and divided by their sum. Input that cannot be used gives the same record as a
// vertex without influences, no bones and a first weight of 1, but also logs a line.
TEST(DaeScenes, InfluencesTable) {
  const uint16_t kNo = TSkinMesh::TVertexSkinInfo::kNoSlot;
  // In the first row joint k has weight k of the list, so the four largest are 0.3, 0.25, 0.2 and
  // 0.1, which add to 0.85. Joints 0 and 5 tie at 0.1 and the expected record keeps 5. In the
  // second row 0.5 and 0.3 add to 0.8, giving 0.625 and 0.375.
  struct {
    const char* what;
    std::string weights;
    int joints;
    std::string vcount, v;
    // The first vertex's record.
    std::vector<uint16_t> bones;
    // Expected weights after the division by the sum of those kept, in the same slot order as
    // `bones`.
    std::vector<float> share;
    // Number of log lines expected about this skin. A vertex with a count of 0 is legal and logs
    // nothing; the broken rows log one line.
    size_t lines;
  } const kCases[] = {
      {"six influences keep four", "0.1 0.3 0.05 0.2 0.25 0.1", 6, "6 0 0", "0 0 1 1 2 2 3 3 4 4 5 5", {1, 4, 3, 5},
       {0.3f / 0.85f, 0.25f / 0.85f, 0.2f / 0.85f, 0.1f / 0.85f}, 0},
      {"two influences", "0.5 0.3", 2, "2 0 0", "0 0 1 1", {0, 1, kNo, kNo}, {0.625f, 0.375f, 0, 0}, 0},
      {"no influence", "0.5", 1, "0 0 0", "", {kNo, kNo, kNo, kNo}, {1, 0, 0, 0}, 0},
      {"v short of its counts", "0.5 0.5", 2, "2 0 0", "0 0 1", {kNo, kNo, kNo, kNo}, {1, 0, 0, 0}, 1},
      {"a negative count", "0.5", 1, "-1 0 0", "0 0", {kNo, kNo, kNo, kNo}, {1, 0, 0, 0}, 1},
      {"a joint past the names", "0.5", 1, "1 0 0", "1 0", {kNo, kNo, kNo, kNo}, {1, 0, 0, 0}, 1},
      {"a weight past its source", "0.5", 1, "1 0 0", "0 1", {kNo, kNo, kNo, kNo}, {1, 0, 0, 0}, 1},
      {"weights that add to nothing", "0 0", 2, "2 0 0", "0 0 1 1", {kNo, kNo, kNo, kNo}, {1, 0, 0, 0}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TParsedXml document(DaeScenesDocument(c.weights, c.joints, c.vcount, c.v, kDaeScenesNodes));
    // The parser does its work in its constructor, so the capture has to exist before the parser
    // does or the messages would be missed.
    TDbgCapture log;
    // The last argument is the document size from which the parser derives its budget; 1 MiB is
    // far more than this small document needs, so no limit interferes with what is tested.
    const TDAEModelParser parser(str("models/skin"), document.Root(), str(), 1u << 20);
    // Bad skin data is reported but does not fail the import: the rows that log a line expect
    // success too.
    EXPECT_TRUE(parser.mSuccess);
    EXPECT_EQ(log.Count("models/skin: skin ctrl"), c.lines);
    const auto skins = DaeScenesSkins(parser);
    ASSERT_EQ(skins.size(), 1u);
    const auto& info = skins[0]->GetSkinInfo();
    // One record per position of the geometry, also when the influence data is refused. The
    // assertion protects the indexing of info[0] and info[2] below.
    ASSERT_EQ(info.size(), 3u);
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(info[0].mBones[q], c.bones[q]) << q;
      EXPECT_FLOAT_EQ(info[0].mWeights[q], c.share[q]) << q;
    }
    // The other vertices had no influence here.
    EXPECT_EQ(info[2].mBones[0], kNo);
  }
}

TEST(DaeScenes, SkeletonsPiecesAndModels) {
  // Two nodes instance the one controller; sibling skeleton references give
  // their parent as root; a geometry of two pieces without bind_material.
  const std::string nodes = R"(
    <node id="root" sid="Root"><matrix>1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
      <node id="a" sid="A"/><node id="b"/><node sid="c"><node id="d" sid="D"/></node></node>
    <node id="other"><node id="far" sid="Far"/></node>
    <node id="n1"><instance_controller url="#ctrl"><skeleton>#a</skeleton>
      <bind_material><technique_common><instance_material symbol="sym0" target="#mat"/>
      </technique_common></bind_material></instance_controller></node>
    <node id="n2"><instance_controller url="#ctrl"><skeleton>#b</skeleton><skeleton>#far</skeleton>
      </instance_controller></node>
    <node id="n3"><instance_geometry url="#geom"/></node>)";
  // One joint with weight 1 moves all three vertices. The unit is 0.01 metres, and the extra scene
  // element names "vs" a second time, which is what should produce the second model.
  TParsedXml document(DaeScenesDocument("1", 1, "1 1 1", "0 0 0 0 0 0", nodes, 2, "0.01",
                                        "<scene><instance_visual_scene url=\"#vs\"/></scene>"
                                        "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\">"
                                        "<lambert/></technique></profile_COMMON></effect></library_effects>"
                                        "<library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/>"
                                        "</material></library_materials>"));
  const TDAEModelParser parser(str("models/scene"), document.Root(), str(), 1u << 20);
  EXPECT_TRUE(parser.mSuccess);
  // The controller is built once, a skinned mesh per piece of its geometry.
  ASSERT_EQ(parser.mControllerSkins.at(str("ctrl")).size(), 2u);
  // Nodes n1 and n2 both instance the controller, but there are two skins, one for each piece, and
  // not four.
  EXPECT_EQ(DaeScenesSkins(parser).size(), 2u);

  // Three nodes instance a geometry of two pieces, which makes six entries. They are recorded once
  // for the visual scene, although two scene elements name it.
  const auto& pieces = parser.mSceneInstances.at(str("vs"));
  ASSERT_EQ(pieces.size(), 6u);
  // Only n1 binds a material, and only for sym0; the other pieces keep their symbol as the
  // material name. n1 refers to bone "a" alone, yet its root is "root", the parent that "a" shares
  // with n2's bone "b". The reference to "far", under another top node, does not change that. n3
  // has no skeleton, so its root is empty.
  const struct {
    const char* node;
    const char* material;
    const char* root;
  } kPieces[] = {{"n1", "mat", "root"}, {"n1", "sym1", "root"}, {"n2", "sym0", "root"},
                 {"n2", "sym1", "root"}, {"n3", "sym0", ""},    {"n3", "sym1", ""}};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_STREQ(pieces[k].mNodeId.get_utf8(), kPieces[k].node) << k;
    EXPECT_STREQ(pieces[k].mMaterial.get_utf8(), kPieces[k].material) << k;
    EXPECT_STREQ(pieces[k].mSkeletonRoot.get_utf8(), kPieces[k].root) << k;
  }
  // The first pieces of n1 and n2 point to the same mesh even though their materials differ, so
  // the material belongs to the instance and not to the mesh.
  EXPECT_EQ(pieces[0].mMesh, pieces[2].mMesh);

  // Two scene instances: two models, each with its own copy of the skeleton.
  const auto models = DaeScenesModels(parser);
  ASSERT_EQ(models.size(), 2u);
  ASSERT_NE(models[0], nullptr);
  ASSERT_NE(models[1], nullptr);
  EXPECT_STREQ(models[0]->GetName().get_utf8(), "vs");
  EXPECT_EQ(models[0]->GetMeshDataList().Size(), 6);
  const auto skeleton = models[0]->GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_NE(skeleton, models[1]->GetSkeleton());
  // The skeleton held by the parser still has its three bones after the models took their copies.
  EXPECT_EQ(parser.mSkeletons.at(str("root"))->GetBones().size(), 3u);
  const auto& bones = skeleton->GetBones();
  ASSERT_EQ(bones.size(), 3u);  // "c" has no id: it and "d" are left out
  // A parent is given as an index into the same list, so "A" and "b" both point to entry 0. Node
  // "b" has an id but no sid and is expected under the placeholder name NOT_A_BONE.
  const struct {
    const char* name;
    const char* id;
    uint32_t parent;
  } kBones[] = {{"Root", "root", TBone::kNoParent}, {"A", "a", 0}, {"NOT_A_BONE", "b", 0}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_STREQ(bones[k].GetName().get_utf8(), kBones[k].name);
    EXPECT_STREQ(bones[k].GetId().get_utf8(), kBones[k].id);
    EXPECT_EQ(bones[k].GetParentIndex(), kBones[k].parent);
  }
  // The root node's matrix moves by 100 document units along x; at 0.01 metres per unit that is
  // 1.0. The translation sits in the last column of the matrix.
  EXPECT_FLOAT_EQ(bones[0].GetBindMatrix().m[0][3], 1.0f);
  // The inverse bind of joint 0 has no translation; of a pose at (-0, 0, 0)
  // scaled it stays 0, and the effect of the bound material is found.
  const auto& parts = models[0]->GetMeshDataList();
  // Of the six parts only n1's first has the material "mat", which leads to the effect "fx". The
  // other five carry symbols that name no material and so have no effect.
  int withEffect = 0;
  for (auto it = const_cast<TModel::TMeshDataList&>(parts).GetIter(); it.HasNext();)
    withEffect += it.GetNext().mEffect != nullptr;
  EXPECT_EQ(withEffect, 1);
}

TEST(DaeScenes, RepeatedInstancesAndScenesCostAtMostAFixedMultipleOfTheDocument) {
  // A geometry of 200 pieces: each instance of it copies all 200, and each
  // "scene" naming the visual scene copies every piece into a model.
  std::string primitives;
  // All pieces draw the same line between two positions and differ only in material, so a piece
  // takes little text in the document while its copies cost work for each instance.
  for (int k = 0; k < 200; ++k)
    primitives += "<lines count=\"1\" material=\"m" + std::to_string(k) +
                  "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1</p></lines>";
  const std::string geometry =
      "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"6\">"
      "0 0 0 1 0 0</float_array><technique_common><accessor source=\"#pa\" count=\"2\" stride=\"3\">"
      "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
      "</accessor></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
      "</vertices>" +
      primitives + "</mesh></geometry></library_geometries>";
  const auto repeat = [](const std::string& text, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += text;
    return out;
  };
  // The rows multiply the pieces at different places: 400 nodes put up to 80,000 pieces into the
  // visual scene, while 400 scene elements would copy its 200 pieces into 400 models.
  struct {
    const char* what;
    int instances;  // nodes instancing the geometry
    int scenes;     // "scene" elements naming the visual scene
  } const kCases[] = {
      {"many instances of a geometry of many pieces", 400, 1},
      {"many scenes naming one visual scene", 1, 400},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The text is kept in a variable because its length is passed to the parser as the document
    // size, and the budget checks below use the same length.
    const std::string text = DaeDocument(
        geometry + "<library_visual_scenes><visual_scene id=\"vs\">" +
        repeat("<node id=\"n\"><instance_geometry url=\"#g\"/></node>", c.instances) +
        "</visual_scene></library_visual_scenes>" +
        repeat("<scene><instance_visual_scene url=\"#vs\"/></scene>", c.scenes));
    TParsedXml document(text);
    TDbgCapture log;
    const TDAEModelParser parser(str("models/crowd"), document.Root(), str(), text.size());
    // Running out of budget makes the import fail and leaves a message, in contrast to the bad
    // skin data above, which is only logged.
    EXPECT_FALSE(parser.mSuccess);
    EXPECT_GT(log.Count("models/crowd"), 0u);
    // The geometry itself is built in full and only once, however often it is instanced; what gets
    // cut short is the copying.
    EXPECT_EQ(parser.mMeshes.Size(), 200);
    // Adds the pieces recorded for the scene and those copied into models, since both are paid
    // from one budget.
    uint64_t pieces = parser.mSceneInstances.at(str("vs")).size();
    for (const auto& model : DaeScenesModels(parser)) pieces += static_cast<uint64_t>(model->GetMeshDataList().Size());
    // Some copies are made, not all; never more than the budget pays for.
    EXPECT_GE(pieces, 200u);
    // For both rows the bound is 200 * 401 = 80,200. In the second row that is exactly the full
    // cost, 200 scene pieces plus 400 * 200 copies, so staying below it proves that copying
    // stopped early.
    EXPECT_LT(pieces, 200u * static_cast<uint64_t>(c.instances + c.scenes));
    EXPECT_LE(pieces * TDAEModelParser::StateMaps::kValuesPerPiece,
              TDAEModelParser::StateMaps::kValuesPerByte * text.size());
  }
}

TEST(DaeScenes, SearchesRepeatedByReferencesStopAtTheBudget) {
  // 2,000 sibling nodes, and 2,000 skeleton references alternating between
  // the first and the last: each reference after the first walks the whole
  // scene for the common ancestor; walked in full, they would visit four
  // million nodes for a document of some 90 kB.
  std::string nodes;
  for (int k = 0; k < 2000; ++k) nodes += "<node id=\"j" + std::to_string(k) + "\"/>";
  std::string references;
  // Even positions name the first sibling and odd ones the last, so neighbouring references differ
  // and a search cannot simply reuse the answer for the same bone.
  for (int k = 0; k < 2000; ++k) references += k % 2 ? "<skeleton>#j1999</skeleton>" : "<skeleton>#j0</skeleton>";
  // No controller has the id "none", so there is no skin to build and the skeleton references are
  // the costly part of this document.
  const std::string text = DaeDocument(
      "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"top\">" + nodes +
      "</node><node id=\"user\"><instance_controller url=\"#none\">" + references +
      "</instance_controller></node></visual_scene></library_visual_scenes>"
      "<scene><instance_visual_scene url=\"#vs\"/></scene>");
  TParsedXml document(text);
  TDbgCapture log;
  const TDAEModelParser parser(str("models/refs"), document.Root(), str(), text.size());
  EXPECT_GT(log.Count("skeleton search"), 0u);
  // The spending counter itself has to stay within the budget, so a step must be paid for before
  // it is done and not noticed afterwards.
  EXPECT_LE(parser.mStateMaps.mValuesSpent, TDAEModelParser::StateMaps::kValuesPerByte * text.size());
}

TEST(DaeScenes, InverseBindPosesScaleWithTheUnit) {
  // All three vertices are tied to joint 2 with the only weight, so the record must hold joint
  // number 2 and not merely the first slot or joint 0.
  TParsedXml document(DaeScenesDocument("1", 3, "1 1 1", "2 0 2 0 2 0", kDaeScenesNodes, 1, "0.01"));
  const TDAEModelParser parser(str("models/scaled"), document.Root(), str(), 1u << 20);
  const auto skins = DaeScenesSkins(parser);
  ASSERT_EQ(skins.size(), 1u);
  // Joint 2's inverse bind moves by -2: its bind pose at (2, 0, 0) document
  // units becomes (0.02, 0, 0) metres.
  EXPECT_NEAR(skins[0]->GetSkinMatrices()[2].mInvBind.m[0][3], -0.02f, 1e-6f);
  EXPECT_EQ(skins[0]->GetSkinInfo()[0].mBones[0], 2);
  // A single weight divided by itself is exactly 1, so no tolerance is needed.
  EXPECT_EQ(skins[0]->GetSkinInfo()[0].mWeights[0], 1.0f);
}

TEST(DaeScenes, TwoScenesOfOneIdCollectUnderItAndKeepTheFirstRoot) {
  // The extra text adds a second visual scene that is also called "vs". Its skinned node hangs
  // from another skeleton, "r2", and its last node instances the plain geometry.
  TParsedXml document(DaeScenesDocument("1", 1, "1 1 1", "0 0 0 0 0 0", kDaeScenesNodes, 1, "1",
                                        R"(<library_visual_scenes><visual_scene id="vs">
      <node id="r2" sid="R2"><node id="x" sid="X"/></node>
      <node id="m"><instance_controller url="#ctrl"><skeleton>#r2</skeleton></instance_controller></node>
      <node id="g"><instance_geometry url="#geom"/></node></visual_scene></library_visual_scenes>)"));
  const TDAEModelParser parser(str("models/two"), document.Root(), str(), 1u << 20);
  EXPECT_TRUE(parser.mSuccess);
  // The pieces of both scenes are gathered under the shared id in document order: one from the
  // first scene, then two from the second.
  const auto& pieces = parser.mSceneInstances.at(str("vs"));
  ASSERT_EQ(pieces.size(), 3u);
  // With a single reference the named bone is itself the root; its parent "root" is not taken in.
  // Compare the previous scene test, where two siblings led to their parent.
  EXPECT_STREQ(pieces[0].mSkeletonRoot.get_utf8(), "a");
  EXPECT_STREQ(pieces[1].mSkeletonRoot.get_utf8(), "r2");
  EXPECT_STREQ(pieces[2].mSkeletonRoot.get_utf8(), "");
  const auto models = DaeScenesModels(parser);
  // Only one scene element names "vs", so one model is made even though two visual scenes have
  // that id.
  ASSERT_EQ(models.size(), 1u);
  // The pieces of the other root are left out; the plain one stays.
  auto& parts = models[0]->GetMeshDataList();
  ASSERT_EQ(parts.Size(), 2);
  // A part remembers the node that instanced it, which shows which pieces were kept: "skinned"
  // with root "a" and "g" without a root. The piece of node "m", with root "r2", is the one
  // dropped.
  EXPECT_STREQ(parts.GetFront().mBoneNodeId.get_utf8(), "skinned");
  EXPECT_STREQ(parts.GetBack().mBoneNodeId.get_utf8(), "g");
  ASSERT_NE(models[0]->GetSkeleton(), nullptr);
  // The skeleton starts at "a", so it has that one bone and contains neither the parent above it
  // nor the bones of "r2".
  ASSERT_EQ(models[0]->GetSkeleton()->GetBones().size(), 1u);
  EXPECT_STREQ(models[0]->GetSkeleton()->GetBones()[0].GetName().get_utf8(), "A");
}

// The document has an image library, but its scene holds just an empty node. Nothing needs a
// material or texture, so the libraries stay unread, no model is made, and this still counts as
// success.
TEST(DaeScenes, ScenesThatInstanceNothingReadNoLibrary) {
  TParsedXml document(DaeDocument(R"(<library_images><image id="i"><init_from>x.png</init_from></image>
      </library_images><library_visual_scenes><visual_scene id="vs"><node id="n"/></visual_scene>
      </library_visual_scenes><scene><instance_visual_scene url="#vs"/></scene>)"));
  const TDAEModelParser parser(str("models/empty"), document.Root(), str(), 1u << 20);
  EXPECT_TRUE(parser.mSuccess);
  EXPECT_FALSE(parser.mLibrariesRead);
  EXPECT_TRUE(parser.mTextures.empty());
  EXPECT_EQ(parser.mModels.Size(), 0);
}

}  // namespace
