// Geometry import: primitive elements into meshes with merged vertices.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/model/collada/dae_file.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/container_fixture.h"
#include "core/model/mesh.h"
#include "dae_fixture.h"

namespace {

using namespace CV52;
using daetest::DaeDocument;
using daetest::TParsedXml;

// Four positions, two normals, two texture coordinates and two colours
// that every case's primitives can use.
const char* const kDaeGeometrySources = R"(
  <source id="pos"><float_array id="pos-a" count="12">0 0 0  2 4 6  1 1 0  0 1 0</float_array>
    <technique_common><accessor source="#pos-a" count="4" stride="3">
    <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
    </accessor></technique_common></source>
  <source id="nrm"><float_array id="nrm-a" count="6">0 0 1  0 1 0</float_array>
    <technique_common><accessor source="#nrm-a" count="2" stride="3">
    <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
    </accessor></technique_common></source>
  <source id="uv"><float_array id="uv-a" count="4">0.25 0.75  1 0</float_array>
    <technique_common><accessor source="#uv-a" count="2" stride="2">
    <param name="S" type="float"/><param name="T" type="float"/>
    </accessor></technique_common></source>
  <source id="col"><float_array id="col-a" count="6">1 0 0  0 0.5 1</float_array>
    <technique_common><accessor source="#col-a" count="2" stride="3">
    <param name="R" type="float"/><param name="G" type="float"/><param name="B" type="float"/>
    </accessor></technique_common></source>
  <vertices id="geom-v"><input semantic="POSITION" source="#pos"/></vertices>)";

// Builds a document with one geometry, "geom", holding the shared sources followed by the case's
// primitives. `meter` goes into the unit element as plain text, so "0.5" asks the importer to
// scale positions by one half, and the default "1" leaves them as written.
std::string DaeGeometryDocument(const std::string& primitives, const char* meter = "1") {
  return DaeDocument("<library_geometries><geometry id=\"geom\"><mesh>" + std::string(kDaeGeometrySources) +
                         primitives + "</mesh></geometry></library_geometries>",
                     std::string("<unit meter=\"") + meter + "\"/>");
}

// Finds the n-th mesh by walking the list from its start. The result is null when `n` is past the
// end, and also when the entry there is not a TMeshImpl. The pointer is not owning: the local
// shared_ptr is gone on return, so the mesh is only usable while the parser still holds it.
TMeshImpl* DaeGeometryMesh(const TDAEModelParser& parser, int n) {
  int k = 0;
  // The parser is const here, but the list's iterator is taken from a non-const list. The cast is
  // only for walking it; nothing is changed through it.
  for (auto it = const_cast<TContainerFile::TMeshList&>(parser.mMeshes).GetIter(); it.HasNext();) {
    std::shared_ptr<TMesh> mesh = it.GetNext();
    // The counter is compared before it grows, so n = 0 takes the first mesh.
    if (k++ == n) return dynamic_cast<TMeshImpl*>(mesh.get());
  }
  // Reached when the list has n meshes or fewer.
  return nullptr;
}

// The vertex input shared by all the cases, always at offset 0, which leads through "geom-v" to
// the positions. Other inputs follow at offset 1 and up. The number of inputs is the size of one
// index group, so with two inputs an offset of 2 already lies outside the group.
constexpr const char* kDaeVertex = R"(<input semantic="VERTEX" source="#geom-v" offset="0"/>)";

// Each row is one set of primitives imported by a parser of its own. The loop at the end compares
// the columns that every row has and then runs the row's own check, if there is one, for vertex
// data and draw types. A new kind of primitive or input normally needs only a new row.
TEST(DaeGeometry, PrimitivesTable) {
  using TCheck = std::function<void(const TDAEModelParser&, TMeshImpl&)>;
  struct {
    const char* what;
    std::string primitives;
    // Text for the unit's meter attribute, not a number.
    const char* meter;
    // Expected mSuccess. False does not mean that nothing was imported: meshes made from good
    // primitives stay beside a failed one, so this column and `meshes` are independent.
    bool ok;
    int meshes;
    // Merged vertices, one for each distinct group of indices. Two corners share a vertex only if
    // all their inputs agree.
    uint32_t vertices;               // of the first mesh
    // Indices after merging, not the numbers in the document. In the padding row, 2 triangles * 3
    // corners * 3 inputs need 18 numbers and 12 are given, which make vertices 0 to 3. The six
    // added zeros form the group 0 0 0 twice. That group is new, so it becomes vertex 4, used for
    // both missing corners.
    std::vector<uint16_t> indices;   // of the first mesh
    // A failure need not be logged: the row without indices fails with 0 lines, while a bad index,
    // offset or count gives exactly 1.
    size_t lines;                    // naming the document
    // May be null when the common columns say enough. It is not called for rows that expect no
    // mesh.
    TCheck check;
  } const kCases[] = {
      {"a quad as two triangles",
       std::string("<triangles count=\"2\" material=\"wood\">") + kDaeVertex + "<p>0 1 2 0 2 3</p></triangles>", "1",
       true, 1, 4, {0, 1, 2, 0, 2, 3}, 0,
       [](const TDAEModelParser& parser, TMeshImpl& mesh) {
         // The element's name picks the draw type: triangles here, other types in the rows below.
         EXPECT_EQ(mesh.GetDrawType(), TRenderer::kTriangles);
         EXPECT_STREQ(mesh.GetName().get_utf8(), "geom");
         // The size is asserted first because the next line reads element 0. Inside a lambda a
         // failed ASSERT leaves only the lambda, and the table goes on.
         ASSERT_EQ(parser.mGeometryMeshes.at(str("geom")).size(), 1u);
         EXPECT_STREQ(parser.mGeometryMeshes.at(str("geom"))[0].mMaterial.get_utf8(), "wood");
         // Position 1 is 2 4 6, so its z shows that vertex 1 took the right triple of floats.
         EXPECT_EQ(mesh.GetVerts()[1].mPosition.z, 6.0f);
       }},
      {"one position with two normals",
       std::string("<triangles count=\"1\">") + kDaeVertex +
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>1 0 1 1 2 0</p></triangles>",
       "1", true, 1, 3, {0, 1, 2}, 0,
       [](const TDAEModelParser& parser, TMeshImpl& mesh) {
         // The vertex map leads from a position's index in the document to the merged vertices
         // made from it. Such a map is needed because one position can end up as several vertices,
         // as position 1 does here.
         const auto& map = parser.mMeshVertexMaps.at(parser.mGeometryMeshes.at(str("geom"))[0].mMesh);
         // Copies the span into a vector, since spans have no equality operator to compare with.
         const auto list = [&map](uint32_t position) {
           const std::span<const uint32_t> found = map.Find(position);
           return std::vector<uint32_t>(found.begin(), found.end());
         };
         // The groups are (1,0), (1,1) and (2,0). Position 1 appears with two normals and so owns
         // vertices 0 and 1, while position 2 owns vertex 2.
         EXPECT_EQ(list(1), (std::vector<uint32_t>{0, 1}));
         EXPECT_EQ(list(2), (std::vector<uint32_t>{2}));
         // No primitive uses position 0, so it has an empty list; asking for it is allowed.
         EXPECT_TRUE(list(0).empty());
         // Normal 0 is 0 0 1 and normal 1 is 0 1 0, so vertices 0 and 1 differ in their normals
         // while sharing a position.
         EXPECT_EQ(mesh.GetVerts()[0].mNormal.z, 1.0f);
         EXPECT_EQ(mesh.GetVerts()[1].mNormal.y, 1.0f);
         EXPECT_EQ(mesh.GetVerts()[0].mPosition.x, mesh.GetVerts()[1].mPosition.x);
       }},
      {"vertices in order of first appearance",
       std::string("<lines count=\"3\">") + kDaeVertex + "<p>3 1 1 0 2 3</p></lines>", "1", true, 1, 4,
       {0, 1, 1, 2, 3, 0}, 0,
       [](const TDAEModelParser&, TMeshImpl& mesh) {
         EXPECT_EQ(mesh.GetDrawType(), TRenderer::kLines);
         // The numbers 3 1 1 0 2 3 are renumbered as they are first met: 3 becomes 0, 1 becomes 1,
         // 0 becomes 2 and 2 becomes 3. The last 3 finds vertex 0 again, which gives 0 1 1 2 3 0.
         EXPECT_EQ(mesh.GetVerts()[0].mPosition.y, 1.0f);  // position 3
         EXPECT_EQ(mesh.GetVerts()[1].mPosition.x, 2.0f);  // position 1
       }},
      {"count 2 with 3 inputs cuts 20 indices to 18",
       std::string("<triangles count=\"2\">") + kDaeVertex +
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/>"
           "<p>0 0 0 1 0 0 2 0 0 3 1 1 2 1 1 1 1 1 3 3</p></triangles>",
       "1", true, 1, 6, {0, 1, 2, 3, 4, 5}, 0, nullptr},
      {"count 2 with 3 inputs pads 12 indices with zeros",
       std::string("<triangles count=\"2\">") + kDaeVertex +
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/>"
           "<p>1 1 1 2 1 1 3 1 1 0 1 1</p></triangles>",
       "1", true, 1, 5, {0, 1, 2, 3, 4, 4}, 0, nullptr},
      {"vertex, normal and colour give plain vertices",
       std::string("<triangles count=\"1\">") + kDaeVertex +
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><input semantic=\"COLOR\" source=\"#col\" "
           "offset=\"2\"/><p>0 0 0 1 1 1 2 0 1</p></triangles>",
       "1", true, 1, 3, {0, 1, 2}, 0,
       [](const TDAEModelParser&, TMeshImpl& mesh) {
         // A normal decides for the plain vertex format, even with a colour present. A mesh fills
         // just one of the two vertex arrays, so the other accessor returns null.
         ASSERT_NE(mesh.GetVerts(), nullptr);
         EXPECT_EQ(mesh.GetLitVerts(), nullptr);
         EXPECT_EQ(mesh.GetVerts()[1].mNormal.y, 1.0f);
       }},
      {"vertex and colour give lit vertices with alpha 0",
       std::string("<triangles count=\"1\">") + kDaeVertex +
           "<input semantic=\"COLOR\" source=\"#col\" offset=\"1\"/><p>0 0 1 1 2 1</p></triangles>",
       "1", true, 1, 3, {0, 1, 2}, 0,
       [](const TDAEModelParser&, TMeshImpl& mesh) {
         ASSERT_NE(mesh.GetLitVerts(), nullptr);
         EXPECT_EQ(mesh.GetVerts(), nullptr);
         // The colour source has three components and no alpha, so alpha stays 0 instead of
         // becoming opaque.
         EXPECT_EQ(mesh.GetLitVerts()[0].mColor.mColor, TColor32(255, 0, 0, 0).mColor);
         // Half intensity is 0.5 * 255 = 127.5, which is cut to 127, not rounded to 128.
         EXPECT_EQ(mesh.GetLitVerts()[1].mColor.mColor, TColor32(0, 127, 255, 0).mColor);
       }},
      {"a lone texture set 1, v flipped",
       std::string("<triangles count=\"1\">") + kDaeVertex +
           "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\" set=\"1\"/><p>0 0 1 1 2 0</p></triangles>",
       "1", true, 1, 3, {0, 1, 2}, 0,
       [](const TDAEModelParser&, TMeshImpl& mesh) {
         // The only texture set lands in mUV although the document numbers it 1. The v coordinate
         // becomes 1 - v: the pair 0.25 0.75 turns into 0.25 0.25, and 1 0 turns into 1 1.
         EXPECT_FLOAT_EQ(mesh.GetVerts()[0].mUV.x, 0.25f);
         EXPECT_FLOAT_EQ(mesh.GetVerts()[0].mUV.y, 0.25f);
         EXPECT_FLOAT_EQ(mesh.GetVerts()[1].mUV.x, 1.0f);
         EXPECT_FLOAT_EQ(mesh.GetVerts()[1].mUV.y, 1.0f);
       }},
      {"meter 0.5 halves positions and leaves normals",
       std::string("<triangles count=\"1\">") + kDaeVertex +
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>1 1 0 0 2 0</p></triangles>",
       "0.5", true, 1, 3, {0, 1, 2}, 0,
       [](const TDAEModelParser&, TMeshImpl& mesh) {
         // Vertex 0 comes from the group (1,1). Position 2 4 6 times 0.5 is 1 2 3, and normal 0 1
         // 0 must keep its length; scaled as well, its y would read 0.5.
         const TVert& v = mesh.GetVerts()[0];
         EXPECT_EQ(v.mPosition.x, 1.0f);
         EXPECT_EQ(v.mPosition.y, 2.0f);
         EXPECT_EQ(v.mPosition.z, 3.0f);
         EXPECT_EQ(v.mNormal.y, 1.0f);
         EXPECT_EQ(v.mNormal.z, 0.0f);
       }},
      {"fan, strip and line strip", std::string("<trifans count=\"1\">") + kDaeVertex + "<p>0 1 2</p></trifans>" +
                                        "<tristrips count=\"1\">" + kDaeVertex + "<p>0 1 2</p></tristrips>" +
                                        "<linestrip count=\"1\">" + kDaeVertex + "<p>0 1</p></linestrip>",
       "1", true, 3, 3, {0, 1, 2}, 0,
       [](const TDAEModelParser& parser, TMeshImpl& mesh) {
         // Meshes keep the order of the primitives in the document, so the fan is first, the strip
         // second and the line strip third.
         EXPECT_EQ(mesh.GetDrawType(), TRenderer::kTriangleFan);
         // The loop has already asserted that there are three meshes, so positions 1 and 2 exist.
         EXPECT_EQ(DaeGeometryMesh(parser, 1)->GetDrawType(), TRenderer::kTriangleStrip);
         EXPECT_EQ(DaeGeometryMesh(parser, 2)->GetDrawType(), TRenderer::kLineStrip);
         // A line strip of count 1 takes the length of its index list, here two points, instead of
         // being padded to a fixed size.
         EXPECT_EQ(DaeGeometryMesh(parser, 2)->GetNumIndices(), 2u);
       }},
      {"a polygon list is not read", std::string("<polylist count=\"1\">") + kDaeVertex +
                                         "<vcount>3</vcount><p>0 1 2</p></polylist>",
       "1", true, 0, 0, {}, 0, nullptr},
      {"no indices", std::string("<triangles count=\"1\">") + kDaeVertex + "</triangles>", "1", false, 0, 0, {}, 0,
       nullptr},
      {"an index past its source", std::string("<triangles count=\"1\">") + kDaeVertex + "<p>0 1 4</p></triangles>",
       "1", false, 0, 0, {}, 1, nullptr},
      {"a negative index", std::string("<triangles count=\"1\">") + kDaeVertex + "<p>0 -1 2</p></triangles>", "1",
       false, 0, 0, {}, 1, nullptr},
      {"a normal index past its source",
       std::string("<triangles count=\"1\">") + kDaeVertex +
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>0 0 1 2 2 0</p></triangles>",
       "1", false, 0, 0, {}, 1, nullptr},
      {"an offset past the group",
       std::string("<triangles count=\"1\">") + kDaeVertex +
           "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"2\"/><p>0 0 1 0 2 0</p></triangles>",
       "1", false, 0, 0, {}, 1, nullptr},
      {"a count past the document", std::string("<triangles count=\"99999999999\">") + kDaeVertex +
                                        "<p>0 1 2</p></triangles>",
       "1", false, 0, 0, {}, 1, nullptr},
      // Each count is within the document's 1 MiB, but every padded index
      // is charged: four primitives of 900,000 fit the budget of four
      // values a byte, the fifth would pass it and is refused.
      {"padding repeated past the document's budget",
       [] {
         // Built by a lambda called on the spot, because an initializer has no room for a loop.
         std::string primitives;
         // Each copy asks for 300,000 * 3 = 900,000 indices but supplies only three.
         for (int k = 0; k < 5; ++k)
           primitives += std::string("<triangles count=\"300000\">") + kDaeVertex + "<p>0 1 2</p></triangles>";
         return primitives;
       }(),
       "1", false, 4, 3,
       [] {
         // The padding is zeros, and index 0 is already vertex 0. The first mesh therefore has
         // 900,000 indices but only three vertices.
         std::vector<uint16_t> indices(900000, 0);
         indices[1] = 1;
         indices[2] = 2;
         return indices;
       }(),
       1,
       [](const TDAEModelParser& parser, TMeshImpl&) {
         // Adds up the four meshes that were kept, 4 * 900,000 = 3,600,000 indices. A fifth would
         // make 4,500,000, more than the 4,194,304 that 1 MiB allows.
         uint64_t held = 0;
         for (int n = 0; n < 4; ++n) held += DaeGeometryMesh(parser, n)->GetNumIndices();
         EXPECT_EQ(held, 3600000u);
         // The shift by 20 repeats the document size handed to the parser in the loop below.
         // Changing one without the other makes this bound meaningless.
         EXPECT_LE(parser.mStateMaps.mValuesSpent, TDAEModelParser::StateMaps::kValuesPerByte << 20);
       }},
      {"a good primitive beside a bad one",
       std::string("<triangles count=\"1\">") + kDaeVertex + "<p>0 1 9</p></triangles><triangles count=\"1\">" +
           kDaeVertex + "<p>3 2 1</p></triangles>",
       "1", false, 1, 3, {0, 1, 2}, 1, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A named variable, so that the parsed tree lives as long as the parser built on its root.
    TParsedXml document(DaeGeometryDocument(c.primitives, c.meter));
    // Must exist before the parser, since geometry is imported, and its failures logged, in the
    // constructor.
    TDbgCapture log;
    // The last argument is the document's size in bytes, from which the limit on counts and the
    // budget of values follow. It is fixed at 1 MiB here, far more than these short texts, so that
    // rows can ask for large padded counts.
    const TDAEModelParser parser(str("models/geo"), document.Root(), str(), 1u << 20);
    EXPECT_EQ(parser.mSuccess, c.ok);
    EXPECT_EQ(log.Count("models/geo"), c.lines);
    // Asserted, because everything below indexes meshes by number. A failure here ends the whole
    // table, not only this row.
    ASSERT_EQ(parser.mMeshes.Size(), c.meshes);
    // One vertex map for each mesh: a refused primitive must not leave a map behind.
    EXPECT_EQ(parser.mMeshVertexMaps.size(), static_cast<size_t>(c.meshes));
    // Without a mesh the vertex and index columns have nothing to be compared with.
    if (c.meshes == 0) continue;
    TMeshImpl* mesh = DaeGeometryMesh(parser, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumVerts(), c.vertices);
    EXPECT_EQ(mesh->GetIndexList(), c.indices);
    if (c.check) c.check(parser, *mesh);
  }
}

// `n` distinct positions used once each by line segments.
std::string DaeGeometryManyVertices(uint32_t n) {
  std::string floats;
  std::string indices;
  // Room for the longest entry: five digits and " 0 0 " make 10 characters, so the string does not
  // grow during the loop.
  floats.reserve(n * 12);
  for (uint32_t i = 0; i < n; ++i) {
    // Position i lies at x = i, so a vertex's x tells which position it came from.
    floats += std::to_string(i) + " 0 0 ";
    indices += std::to_string(i) + ' ';
  }
  // The lines element asks for n / 2 segments of two ends each, so `n` must be even for every
  // position to be used. With a single input each index is its own group, and the mesh gets
  // exactly `n` vertices.
  return DaeDocument(
      "<library_geometries><geometry id=\"big\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"" +
      std::to_string(3 * n) + "\">" + floats + "</float_array><technique_common><accessor source=\"#pa\" count=\"" +
      std::to_string(n) +
      "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
      "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
      "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices><lines count=\"" +
      std::to_string(n / 2) + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + indices +
      "</p></lines></mesh></geometry></library_geometries>");
}

// Indices are 16 bits wide, so 65,536 vertices, numbered 0 to 65,535, are the most that one mesh
// can address. The first block sits exactly on that limit and the second just above it.
TEST(DaeGeometry, SixteenBitIndicesReachNoFurtherThan65536Vertices) {
  {
    const std::string text = DaeGeometryManyVertices(65536);
    TParsedXml document(text);
    // Uses the real length of the text: the float count of 3 * 65,536 = 196,608 has to pass the
    // limit that follows from the size.
    const TDAEModelParser parser(str("models/big"), document.Root(), str(), text.size());
    EXPECT_TRUE(parser.mSuccess);
    ASSERT_EQ(parser.mMeshes.Size(), 1);
    TMeshImpl* mesh = DaeGeometryMesh(parser, 0);
    EXPECT_EQ(mesh->GetNumVerts(), 65536u);
    // The last index is the largest 16-bit value, so nothing has wrapped round to 0.
    EXPECT_EQ(mesh->GetIndexList().back(), 65535);
    // Whole numbers of this size are exact in a float, so plain equality works.
    EXPECT_EQ(mesh->GetVerts()[65535].mPosition.x, 65535.0f);
  }
  {
    // The next even number after the limit, since segments use their indices in pairs.
    const std::string text = DaeGeometryManyVertices(65538);
    TParsedXml document(text);
    TDbgCapture log;
    const TDAEModelParser parser(str("models/big"), document.Root(), str(), text.size());
    EXPECT_FALSE(parser.mSuccess);
    // The primitive is refused as a whole, with one log line. It is neither cut short nor split
    // over two meshes.
    EXPECT_EQ(parser.mMeshes.Size(), 0);
    EXPECT_EQ(log.Count("models/big"), 1u);
  }
}

// The values a whole import stores, the arrays of its sources and the
// indices of its meshes.
uint64_t DaeGeometryValuesHeld(const TDAEModelParser& parser) {
  uint64_t held = 0;
  // Arrays are counted at their stored size, which includes padding, and not by how many values
  // the text supplied.
  for (const auto& [id, values] : parser.mStateMaps.mFloatArrays) held += values.size();
  for (const auto& [id, values] : parser.mStateMaps.mIntArrays) held += values.size();
  for (const auto& [id, values] : parser.mStateMaps.mStringArrays) held += values.size();
  // Each call walks the list again from its start. That stays cheap because the budget keeps the
  // number of stored meshes small.
  for (int n = 0; n < parser.mMeshes.Size(); ++n) held += DaeGeometryMesh(parser, n)->GetNumIndices();
  return held;
}

TEST(DaeGeometry, RepeatedCountsCostAtMostAFixedMultipleOfTheDocument) {
  // Documents shaped as a fuzzer finds them: small elements each asking for
  // as much as the count guard lets through. Without a budget for the whole
  // import each would store (and merge) hundreds of times its size.
  struct {
    const char* what;
    // Receives k so that elements with ids can make them unique; primitives have no id and ignore
    // it.
    std::function<std::string(int)> element;  // the k-th repeated element
    int repeats;
  } const kCases[] = {
      {"primitives padded to the largest count",
       [](int) {
         // About a hundred bytes of text ask for 5,000 * 3 = 15,000 indices. Without a budget, 400
         // of them would store 6,000,000.
         return std::string("<triangles count=\"5000\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                            "<p>0 1 2</p></triangles>");
       },
       400},
      {"float arrays padded to the largest count",
       [](int k) {
         // Each k gives the source and its array ids of their own, so the arrays become separate
         // entries instead of meeting under one key.
         return "<source id=\"s" + std::to_string(k) + "\"><float_array id=\"a" + std::to_string(k) +
                "\" count=\"15000\">1</float_array></source>";
       },
       400},
      {"integer arrays padded to the largest count",
       [](int k) {
         // The same request for integers, which are kept in another map and must draw on the same
         // budget.
         return "<source id=\"i" + std::to_string(k) + "\"><int_array id=\"b" + std::to_string(k) +
                "\" count=\"15000\">1</int_array></source>";
       },
       400},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string repeated;
    for (int k = 0; k < c.repeats; ++k) repeated += c.element(k);
    // The fixed part supplies three positions, which the repeated primitives refer to through
    // "#v".
    const std::string text = DaeDocument(
        "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">"
        "0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\">"
        "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
        "</accessor></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
        "</vertices>" +
        repeated + "</mesh></geometry></library_geometries>");
    // Every count stays within the document, so each element alone passes.
    ASSERT_GT(text.size(), 15000u);
    TParsedXml document(text);
    TDbgCapture log;
    // The real length is passed, so the bound checked below is relative to this very document.
    const TDAEModelParser parser(str("models/many"), document.Root(), str(), text.size());
    const uint64_t held = DaeGeometryValuesHeld(parser);
    EXPECT_LE(held, TDAEModelParser::StateMaps::kValuesPerByte * text.size());
    // The budget is used, not refused from the start.
    EXPECT_GT(held, text.size());
    // Reaching the budget has to be reported: dropping elements without a message would fail here.
    EXPECT_GT(log.Count("models/many"), 0u);
  }
}

// Adds nothing to its base; it gives the cases that need an asset manager and stored model files a
// suite name of their own.
class DaeGeometryFileTest : public modeltest::ContainerTest {};

TEST_F(DaeGeometryFileTest, MeshesRegisterUnderTheGeometryIdAndTheContainer) {
  // Two primitives of one geometry, a second library that is not read, and
  // a failing geometry beside them.
  PutModel("models/geo.dae",
           DaeDocument(std::string("<library_geometries><geometry id=\"geom\"><mesh>") + kDaeGeometrySources +
                       "<triangles count=\"1\">" + kDaeVertex + "<p>0 1 2</p></triangles><triangles count=\"1\">" +
                       kDaeVertex +
                       "<p>1 2 3</p></triangles></mesh></geometry><geometry id=\"bad\"><mesh><triangles "
                       "count=\"1\"/></mesh></geometry></library_geometries>"
                       "<library_geometries><geometry id=\"second\"><mesh>" +
                       "<triangles count=\"1\"><p>0 0 0</p></triangles></mesh></geometry></library_geometries>"));
  // Loads through the container, unlike the tests above, so that meshes are also registered with
  // the asset manager.
  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/geo.dae"), true);
  ASSERT_NE(container, nullptr);
  // The geometry "bad" marks the whole load as failed, yet the container is returned and keeps the
  // meshes that worked.
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoadFailed);
  // Both come from "geom". Neither the failing geometry nor the second library adds one.
  ASSERT_EQ(container->GetMeshes().Size(), 2);
  const std::shared_ptr<TAsset> first = mManager.GetAsset(str("geom"));
  // The first mesh already holds the key "geom", so the next one is registered with an underscore
  // added.
  const std::shared_ptr<TAsset> second = mManager.GetAsset(str("geom_"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(std::static_pointer_cast<TMesh>(second)->GetNumIndices(), 3u);
  // Only the key in the manager changes; the mesh itself still carries the geometry's id as its
  // name.
  EXPECT_STREQ(std::static_pointer_cast<TMesh>(second)->GetName().get_utf8(), "geom");
  // Only the first library_geometries element is read, so nothing is registered for the one after
  // it.
  EXPECT_EQ(mManager.GetAsset(str("second")), nullptr);
  // Under the container both carry the geometry's name: the later wins.
  EXPECT_EQ(mManager.GetAsset(str("models/geo<geom>")), second);
  // The container's own lookup returns the first mesh of that name, the opposite of the manager's
  // key checked above.
  EXPECT_EQ(container->GetMesh(str("geom")), first);
}

}  // namespace
