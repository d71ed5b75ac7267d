// COLLADA documents as containers: reading, the root checks, the states a
// document leaves, and the importer's document-wide settings.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/model/collada/dae_file.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/container_fixture.h"
#include "dae_fixture.h"

namespace {

using namespace CV52;
using daetest::DaeDocument;
using daetest::TParsedXml;

// Supplies PutModel, which places a file for the test to load, and mManager, where imported
// elements are looked up. Tests in both namespace blocks of this file use it.
class DaeFileTest : public modeltest::ContainerTest {};

// `depth` elements nested inside each other under a COLLADA root.
std::string DaeFileNested(int depth) {
  // Writes all start tags and then equally many end tags, so the text is well formed at any depth
  // and only the nesting can get it refused.
  std::string text = "<COLLADA>";
  for (int i = 0; i < depth; ++i) text += "<n>";
  for (int i = 0; i < depth; ++i) text += "</n>";
  return text + "</COLLADA>";
}

// A visual scene whose nodes nest `depth` deep, each instancing nothing.
std::string DaeFileNodeTree(int depth) {
  // The same idea with elements the importer would walk itself: a scene that is really instanced,
  // with distinct node ids and one shared sid. At 10,000 levels the reader has to refuse it before
  // any walk over the nodes begins.
  std::string text = "<COLLADA><library_visual_scenes><visual_scene id=\"vs\">";
  for (int i = 0; i < depth; ++i) text += "<node id=\"n" + std::to_string(i) + "\" sid=\"s\">";
  for (int i = 0; i < depth; ++i) text += "</node>";
  return text + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// Separates two kinds of failure. Text the reader refuses ends in kLoadFailed, while text it
// accepts without a COLLADA root leaves the file at kNotLoaded. The nesting rows bracket the depth
// limit: 250 elements below the root load, 300 do not.
TEST_F(DaeFileTest, ARefusedDocumentFailsAndABadRootLeavesItUnprocessed) {
  const char* kNoRoot = "ERROR: Collada File models/doc.dae has no root element.";
  const char* kWrongRoot = "ERROR: Collada File models/doc.dae missing 'COLLADA' element.";
  const char* kRefused = "XML: cannot load 'models/doc.dae'";
  struct {
    const char* what;
    std::string bytes;
    bool ok;
    int32_t state;
    const char* message;  // the one line, or null for none naming the document
  } const kCases[] = {
      {"empty file", "", false, TAsset::kLoadFailed, kRefused},
      {"unclosed markup", "<COLLADA><asset>", false, TAsset::kLoadFailed, kRefused},
      // What the reader takes without a fault but holds no element.
      {"not XML", "<<< nothing >>>", false, TAsset::kNotLoaded, kNoRoot},
      {"a comment only", "<!-- nothing -->", false, TAsset::kNotLoaded, kNoRoot},
      {"a declaration cut short", "<?xml vers", false, TAsset::kNotLoaded, kNoRoot},
      {"lower-case root", "<collada version=\"1.4.1\"/>", false, TAsset::kNotLoaded, kWrongRoot},
      {"other root", "<?xml version=\"1.0\"?><scene/>", false, TAsset::kNotLoaded, kWrongRoot},
      {"nested 100,000 deep", DaeFileNested(100000), false, TAsset::kLoadFailed, kRefused},
      {"nested 300 deep", DaeFileNested(300), false, TAsset::kLoadFailed, kRefused},
      {"nested 250 deep", DaeFileNested(250), true, TAsset::kLoaded, nullptr},
      {"a node tree 10,000 deep", DaeFileNodeTree(10000), false, TAsset::kLoadFailed, kRefused},
      {"empty COLLADA", "<COLLADA/>", true, TAsset::kLoaded, nullptr},
      {"a document with an asset only", DaeDocument("", "<unit meter=\"0.01\"/>"), true, TAsset::kLoaded, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The rows share one path, so each overwrites the file of the row before. A new TDaeFile for
    // every row keeps a final state from carrying over.
    PutModel("models/doc.dae", c.bytes);
    TDaeFile file(str("models/doc.dae"));
    TDbgCapture log;
    EXPECT_EQ(file.Process(), c.ok);
    EXPECT_EQ(file.GetLoadState(), c.state);
    // Each expected message contains the path, so the two counts together mean that this message
    // is the only line about the document: no second report of the same failure and no other
    // complaint.
    if (c.message) {
      EXPECT_EQ(log.Count(c.message), 1u);
      EXPECT_EQ(log.Count("models/doc.dae"), 1u);
    } else {
      EXPECT_EQ(log.Count("models/doc.dae"), 0u);
    }
    // The accepted rows hold nothing to import, which shows that a container with no elements at
    // all still counts as loaded.
    if (c.ok) { EXPECT_EQ(file.GetMeshes().Size() + file.GetModels().Size() + file.GetAnimations().Size(), 0); }
  }
}

// Cuts one valid document at seven places, from its first tag to its last. Wherever the cut falls,
// nothing may be imported, not even the libraries that were complete before it.
TEST_F(DaeFileTest, ADocumentCutShortFailsWithOneLineAndImportsNothing) {
  // The grid's geometry, skin, scene and animations, each cut off: a cut
  // past the root's start tag used to leave a tree the importer took whole.
  // (A cut inside the declaration leaves no element: the table above.)
  const std::string whole = daetest::DaeSmallRig(2);
  // Cut points are found by searching for markers in the generated text, so they move with the
  // generator's output. Adding to a found position lands inside a tag or array: "<COLLADA" plus 4
  // keeps "<COL".
  struct {
    const char* what;
    size_t keep;  // bytes kept
  } const kCases[] = {
      {"inside the root's start tag", whole.find("<COLLADA") + 4},
      {"right after the root's start tag", whole.find("<asset>")},
      {"inside a float array", whole.find("grid-pos-array") + 40},
      {"after the geometries", whole.find("<library_controllers>")},
      {"inside the visual scene", whole.find("<node id=\"body\"") + 10},
      {"before the last animation's end", whole.find("</animation>\n</library_animations>")},
      {"inside the root's end tag", whole.size() - 4},
  };
  int round = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A name of its own for every cut means a lookup in the asset manager cannot be answered by an
    // element from another round.
    const std::string name = "models/cut" + std::to_string(++round) + ".dae";
    PutModel(name, whole.substr(0, c.keep));
    TDaeFile file(str(name.c_str()));
    TDbgCapture log;
    EXPECT_FALSE(file.Process());
    EXPECT_EQ(file.GetLoadState(), TAsset::kLoadFailed);
    // Stricter than counting lines with the name: nothing else may be logged either, so the
    // importer has not started on a partial tree and complained about it.
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Count("XML: cannot load '" + name + "'"), 1u);
    EXPECT_EQ(file.GetMeshes().Size() + file.GetModels().Size() + file.GetAnimations().Size(), 0);
    // Drops the four characters of ".dae", since elements are registered under the base name:
    // "models/cut1.dae" gives "models/cut1<grid>".
    const std::string base = name.substr(0, name.size() - 4);
    for (const char* element : {"<grid>", "<scene>", "<animation>"})
      EXPECT_EQ(mManager.GetAsset(str((base + element).c_str())), nullptr) << element;
    // Failed for good: the file is not read again.
    const uint64_t opens = TFile::GetOpenCount();
    // The failed state answers this call. The unchanged open count proves that the file was not
    // touched, which the return value alone could not show.
    EXPECT_FALSE(file.Process());
    EXPECT_EQ(TFile::GetOpenCount(), opens);
  }
  // The same document whole loads.
  PutModel("models/whole.dae", whole);
  // The control for the rounds above: the uncut text loads and registers its grid, so the failures
  // come from the cuts and not from the rig.
  TDaeFile file(str("models/whole.dae"));
  EXPECT_TRUE(file.Process());
  EXPECT_NE(mManager.GetAsset(str("models/whole<grid>")), nullptr);
}

// One object goes through three stages of the same path: no file, a wrong root, a valid document.
// The first two leave it at kNotLoaded, from where Process tries again; kLoaded ends the reading.
TEST_F(DaeFileTest, AnUnreadableFileIsReadAgainAndALoadedOneNever) {
  TDaeFile file(str("models/later.dae"));
  TDbgCapture log;
  // A file that cannot be opened is a quiet failure: false, no change of state and no line in the
  // log.
  EXPECT_FALSE(file.Process());
  EXPECT_EQ(file.GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(log.Size(), 0u);

  // A wrong root is read again at every call too.
  PutModel("models/later.dae", "<collada/>");
  EXPECT_FALSE(file.Process());
  EXPECT_EQ(file.GetLoadState(), TAsset::kNotLoaded);

  PutModel("models/later.dae", DaeDocument(""));
  // Succeeds only because the earlier failures were not final. Had the wrong root set kLoadFailed,
  // this call would return false without looking at the new content.
  EXPECT_TRUE(file.Process());
  EXPECT_EQ(file.GetLoadState(), TAsset::kLoaded);
  const uint64_t opens = TFile::GetOpenCount();
  EXPECT_TRUE(file.Process());
  EXPECT_EQ(TFile::GetOpenCount(), opens);
}

// An error found while importing, after the XML and its root were accepted, is as final as a
// refused document: the state becomes kLoadFailed and a second call opens nothing.
TEST_F(DaeFileTest, AnImportErrorFailsTheContainerOnce) {
  // A geometry whose positions name no array.
  PutModel("models/broken.dae", DaeDocument(R"(<library_geometries><geometry id="g"><mesh>
      <source id="p"><technique_common><accessor source="#nothing" count="1" stride="3">
      <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
      <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 0 0</p></triangles>
      </mesh></geometry></library_geometries>)"));
  TDaeFile file(str("models/broken.dae"));
  EXPECT_FALSE(file.Process());
  EXPECT_EQ(file.GetLoadState(), TAsset::kLoadFailed);
  const uint64_t opens = TFile::GetOpenCount();
  EXPECT_FALSE(file.Process());
  EXPECT_EQ(TFile::GetOpenCount(), opens);
}

// Two ways to fall back to a scale of 1. A missing, empty or non-numeric value does so silently. A
// value that reads as a number but cannot be a scale is reported in one line: zero, a negative,
// nan, inf, or 1e40, which exceeds the largest float of about 3.4e38.
TEST(DaeDocumentSettings, UnitScale) {
  struct {
    const char* asset;
    float scale;
    size_t lines;  // lines naming the document
  } const kCases[] = {
      {"<unit meter=\"0.01\" name=\"centimeter\"/>", 0.01f, 0},
      {"<unit meter=\" 2.54e-2 \"/>", 0.0254f, 0},
      {"<unit meter=\"1e3\"/>", 1000.0f, 0},
      {"", 1.0f, 0},
      {"<unit/>", 1.0f, 0},
      {"<unit meter=\"inch\"/>", 1.0f, 0},
      {"<unit meter=\"\"/>", 1.0f, 0},
      {"<unit meter=\"0\"/>", 1.0f, 1},
      {"<unit meter=\"-1\"/>", 1.0f, 1},
      {"<unit meter=\"nan\"/>", 1.0f, 1},
      {"<unit meter=\"inf\"/>", 1.0f, 1},
      {"<unit meter=\"1e40\"/>", 1.0f, 1},
      {"<up_axis>Z_UP</up_axis><unit meter=\"0.5\"/>", 0.5f, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.asset);
    TParsedXml document(DaeDocument("", c.asset));
    TDbgCapture log;
    const TDAEModelParser parser(str("models/doc"), document.Root(), str(), 1u << 20);
    EXPECT_EQ(parser.mUnitScale, c.scale);
    EXPECT_EQ(log.Count("models/doc"), c.lines);
    // A bad unit never fails the import, not even in the rows that log a line.
    EXPECT_TRUE(parser.mSuccess);
  }
}

// With no folder given, the last part of the model's name is replaced by "textures": "path/model"
// gives "path/textures", and a bare "model" gives "textures". A given folder is used instead,
// without its trailing slash, and the model's path is not put in front of it.
TEST(DaeDocumentSettings, TextureFolder) {
  struct {
    const char* name;
    const char* given;
    const char* folder;
  } const kCases[] = {
      {"path/model", "", "path/textures"},
      {"model", "", "textures"},
      {"a/b/c/model", "", "a/b/c/textures"},
      {"/model", "", "/textures"},
      {"path/model", "art/", "art"},
      {"path/model", "art", "art"},
  };
  // One parsed document serves all rows, because the folder depends only on the two strings passed
  // to the parser.
  TParsedXml document(DaeDocument(""));
  for (const auto& c : kCases) {
    const TDAEModelParser parser(str(c.name), document.Root(), str(c.given), 1u << 20);
    EXPECT_STREQ(parser.mTextureFolder.get_utf8(), c.folder) << c.name << " / " << c.given;
    EXPECT_STREQ(parser.mName.get_utf8(), c.name);
  }
}

}  // namespace

namespace {

// A failed import is not rolled back. The bad geometry turns the result into false and
// kLoadFailed, while the good geometry, the scene and the animation stay in the container and in
// the asset manager.
TEST_F(DaeFileTest, AFailingGeometryLeavesTheRestImportedAndRegistered) {
  // Three vertices, so valid indices are 0 to 2. The bad geometry asks for vertex 7 and the good
  // one uses 0, 1, 2. Both embed this same text, ids included, so a reference finds the same
  // positions whichever copy it resolves to.
  const char* kPositions = R"(<source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
      <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>)";
  PutModel("models/mixed.dae",
           DaeDocument(std::string("<library_geometries><geometry id=\"bad\"><mesh>") + kPositions +
                       R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 7</p>
                       </triangles></mesh></geometry><geometry id="good"><mesh>)" +
                       kPositions +
                       R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p>
                       </triangles></mesh></geometry></library_geometries>
                       <library_visual_scenes><visual_scene id="vs"><node id="n"><instance_geometry url="#good"/>
                       </node></visual_scene></library_visual_scenes>
                       <library_animations><animation id="a"><source id="t"><float_array id="ta" count="1">0
                       </float_array><technique_common><accessor source="#ta" count="1"><param name="TIME"
                       type="float"/></accessor></technique_common></source><source id="m"><float_array id="ma"
                       count="16">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common><accessor
                       source="#ma" count="1" stride="16"><param name="T" type="float4x4"/></accessor>
                       </technique_common></source><sampler id="s"><input semantic="INPUT" source="#t"/>
                       <input semantic="OUTPUT" source="#m"/></sampler><channel source="#s" target="n/matrix"/>
                       </animation></library_animations>
                       <scene><instance_visual_scene url="#vs"/></scene>)"));
  TDaeFile file(str("models/mixed.dae"));
  TDbgCapture log;
  EXPECT_FALSE(file.Process());
  EXPECT_EQ(file.GetLoadState(), TAsset::kLoadFailed);
  // The line names the file, not the base name the elements go under.
  EXPECT_EQ(log.Count("ERROR TDaeFile: models/mixed.dae: geometry bad"), 1u);
  // The base name followed by a colon would appear if messages were built from the name the
  // elements are registered under. Counting it separately catches a line that the check above
  // would not match.
  EXPECT_EQ(log.Count("models/mixed:"), 0u);
  // One mesh, not two: the failing geometry leaves no partly built mesh behind.
  EXPECT_EQ(file.GetMeshes().Size(), 1);
  EXPECT_EQ(file.GetModels().Size(), 1);
  EXPECT_EQ(file.GetAnimations().Size(), 1);
  EXPECT_NE(mManager.GetAsset(str("models/mixed<good>")), nullptr);
  EXPECT_NE(mManager.GetAsset(str("models/mixed<vs>")), nullptr);
  EXPECT_NE(mManager.GetAsset(str("models/mixed<animation>")), nullptr);
}

}  // namespace
