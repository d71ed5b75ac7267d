// Model containers: loading on demand, failures that read once and log one
// line, the order of the element lists, lookups by name, sub-asset names in
// the asset manager, the naming rules, and a round trip through the writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/anim/animation.h"
#include "core/model/camera.h"
#include "core/model/container_fixture.h"
#include "core/model/container_file.h"
#include "core/model/collada/dae_file.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/model_convert.h"
#include "core/model/model_fixture.h"
#include "core/model/q3d_file.h"
#include "core/model/q3d_parse.h"
#include "core/model/q3d_fixture.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skin_mesh.h"
#include "q3d_writer.h"

namespace {

using namespace CV52;
using modeltest::ContainerTest;
using modeltest::MatNear;
using modeltest::VecNear;

// A static mesh record: a triangle named `name`.
CvProtoBuf::Mesh ContainerTestMesh(const char* name) {
  CvProtoBuf::Mesh mesh;
  mesh.set_meshname(name);
  mesh.set_vertextype(CvProtoBuf::VERTEX_TYPE_PLAIN);
  mesh.set_meshtype(CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_LIST);
  // Vertex i sits at (i, i*i, 0), so the corners are (0,0,0), (1,1,0) and (2,4,0). They do not lie
  // on one line, and the indices 0, 1, 2 use each of them once.
  for (int i = 0; i < 3; ++i) {
    CvProtoBuf::Vertex& v = *mesh.add_vertices();
    v.mutable_position()->set_x(static_cast<float>(i));
    v.mutable_position()->set_y(static_cast<float>(i * i));
    v.mutable_position()->set_z(0);
    mesh.add_indices(static_cast<uint32_t>(i));
  }
  return mesh;
}

// The skin's embedded mesh gets its own name: for "Arm" it is "Arm-bind". The lookup tests depend
// on the two differing, to tell the listed skin from the mesh inside it. One bone goes with one
// inverse bind matrix.
CvProtoBuf::Skin ContainerTestSkin(const char* name) {
  CvProtoBuf::Skin skin;
  skin.set_skinname(name);
  *skin.mutable_mesh() = ContainerTestMesh((std::string(name) + "-bind").c_str());
  skin.add_bonenames("hip");
  WriteMatToProto(TMat4(), *skin.add_invbindmatrices());
  return skin;
}

// `x` becomes the translation of the view matrix and can be read back at m[0][3]. That is how a
// test tells two cameras of the same name apart.
CvProtoBuf::Camera ContainerTestCamera(const char* name, float x) {
  CvProtoBuf::Camera camera;
  camera.set_cameraname(name);
  WriteMatToProto(modeltest::Translation(x, 0, 0), *camera.mutable_viewmatrix());
  return camera;
}

// The file "models/hut.q3d" of the tests: cameras Cam1 (twice) and Lens,
// meshes Roof and Cam1, the skin Arm, the model House over Roof and Arm, the
// animation Walk.
CvProtoBuf::Q3dFile ContainerTestHut() {
  // The order of the adds matters, since the tests compare whole lists of names. Cam1 at x = 1
  // must stay ahead of Cam1 at x = 3, and the mesh Cam1 must keep sharing the cameras' name for
  // the tests of lookup order and of registration.
  CvProtoBuf::Q3dFile file;
  *file.add_cameras() = ContainerTestCamera("Cam1", 1);
  *file.add_cameras() = ContainerTestCamera("Lens", 2);
  *file.add_cameras() = ContainerTestCamera("Cam1", 3);
  *file.add_meshes() = ContainerTestMesh("Roof");
  *file.add_meshes() = ContainerTestMesh("Cam1");
  *file.add_skins() = ContainerTestSkin("Arm");
  // A model refers to its meshes by name alone. "Arm" is found among the skins and "Roof" among
  // the static meshes, though both are added through the same field.
  CvProtoBuf::Model& model = *file.add_models();
  model.set_modelname("House");
  model.add_meshes()->set_meshname("Roof");
  model.add_meshes()->set_meshname("Arm");
  // Walk has a name and a duration but no bone tracks, which is enough for the list and lookup
  // tests.
  CvProtoBuf::SkeletalAnimation& walk = *file.add_animations();
  walk.set_animname("Walk");
  walk.set_duration(1);
  return file;
}

// Names come out in list order with duplicates kept, so one comparison with a literal vector
// checks the count, the order and the names together.
template <class T>
std::vector<std::string> ContainerTestNames(TJxLinkList<std::shared_ptr<T>>& list) {
  std::vector<std::string> names;
  // The loop has no step expression because GetNext() both returns the element and advances the
  // iterator.
  for (auto it = list.GetIter(); it.HasNext();) names.push_back(it.GetNext()->GetName().get_utf8());
  return names;
}

TEST_F(ContainerTest, GetMakesAnUnloadedContainerThatItsFirstUseReads) {
  PutModel("models/hut.q3d", ContainerTestHut());
  // Taken after PutModel, so files opened while writing and scanning do not count. The later
  // checks look at the difference from this value.
  const uint64_t opens = TFile::GetOpenCount();
  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/hut.q3d"), false);
  ASSERT_NE(container, nullptr);
  EXPECT_STREQ(container->GetTypeName(), "TQ3dFile");
  EXPECT_EQ(container->GetName(), "models/hut.q3d");
  EXPECT_EQ(container->GetLoadState(), TAsset::kNotLoaded);
  // With `false` as its second argument, Get makes and registers the container without opening the
  // file.
  EXPECT_EQ(TFile::GetOpenCount(), opens);
  EXPECT_EQ(mManager.GetAsset(str("models/hut.q3d")), container);
  // Registered under the name alone: no short forms.
  EXPECT_EQ(mManager.GetAsset(str("models/hut")), nullptr);

  // This is the first call that needs the content, so it triggers the load. The skin Arm is listed
  // after both static meshes.
  EXPECT_EQ(ContainerTestNames(container->GetMeshes()), (std::vector<std::string>{"Roof", "Cam1", "Arm"}));
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(TFile::GetOpenCount(), opens + 1);
  // Asking again gives the same object, whichever flag is passed. The open count checked further
  // down shows that `true` on a loaded container does not read the file a second time.
  EXPECT_EQ(TContainerFile::Get(str("models/hut.q3d"), false), container);
  EXPECT_EQ(TContainerFile::Get(str("models/hut.q3d"), true), container);
  EXPECT_EQ(ContainerTestNames(container->GetCameras()), (std::vector<std::string>{"Cam1", "Lens", "Cam1"}));
  EXPECT_EQ(ContainerTestNames(container->GetModels()), (std::vector<std::string>{"House"}));
  EXPECT_EQ(ContainerTestNames(container->GetAnimations()), (std::vector<std::string>{"Walk"}));
  EXPECT_EQ(TFile::GetOpenCount(), opens + 1);

  // Loading now reads at once.
  PutModel("models/barn.q3d", ContainerTestHut());
  const std::shared_ptr<TContainerFile> barn = TContainerFile::Get(str("models/barn.q3d"), true);
  ASSERT_NE(barn, nullptr);
  EXPECT_EQ(barn->GetLoadState(), TAsset::kLoaded);
}

TEST_F(ContainerTest, FilesThatDoNotLoadFailOnceWithOneLineNamingThem) {
  // SerializePartialAsString, used in the table, writes a message even with a required field
  // unset, which gives bytes that are well formed but fail the parser's check.
  CvProtoBuf::Q3dFile unnamed;
  unnamed.add_cameras();  // its required name missing
  struct {
    const char* name;
    // Used as a flag only: when it is not null, the bytes written are those in `content`.
    const char* bytes;  // null: no file
    // An empty string is a valid message without records, hence kLoaded for models/empty.q3d.
    // Three 0xff bytes all have the varint continuation bit set, so the parser runs out of input
    // inside the first tag.
    std::string content;
    int32_t state;
    size_t runtimeLines;  // the message runtime's own, beside the one naming the file
  } const kCases[] = {
      {"models/empty.q3d", "", "", TAsset::kLoaded, 0},
      {"models/missing.q3d", nullptr, "", TAsset::kLoadFailed, 0},
      {"models/garbage.q3d", "x", "\xff\xff\xff", TAsset::kLoadFailed, 0},
      {"models/unnamed.q3d", "x", unnamed.SerializePartialAsString(), TAsset::kLoadFailed, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.bytes) PutModel(c.name, c.content);
    // Capturing starts after the file is in place, so the counts below cover what loading and the
    // later lookups log.
    TDbgCapture log;
    const uint64_t opens = TFile::GetOpenCount();
    const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str(c.name), true);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetLoadState(), c.state);
    // The second round asks a container that has already failed. It has to answer from its state:
    // another attempt would raise the open count or add a log line, and both are checked below.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(container->GetCameras().IsEmpty());
      EXPECT_TRUE(container->GetMeshes().IsEmpty());
      EXPECT_TRUE(container->GetModels().IsEmpty());
      EXPECT_TRUE(container->GetAnimations().IsEmpty());
      EXPECT_EQ(container->GetAsset(str("Roof")), nullptr);
    }
    EXPECT_EQ(container->Process(), c.state == TAsset::kLoaded);
    EXPECT_EQ(TContainerFile::Get(str(c.name), true), container);
    EXPECT_EQ(container->GetLoadState(), c.state);
    // At most one rather than exactly one, which leaves room for a missing file that is never
    // opened.
    EXPECT_LE(TFile::GetOpenCount(), opens + 1);  // read once at most
    if (c.state == TAsset::kLoaded) {
      EXPECT_EQ(log.Size(), 0u);
    } else {
      // Exactly one line names the file. For models/unnamed.q3d the total is 1 + 1 = 2, as the
      // message runtime adds a line of its own; the other failures log 1 + 0.
      EXPECT_EQ(log.Count(c.name), 1u);
      EXPECT_EQ(log.Size(), 1u + c.runtimeLines);
    }
  }
}

TEST_F(ContainerTest, AFileThatReadsShortFailsWithOneLine) {
  // A file inside an archive whose end is cut off after the scan: the file
  // layer still gives the entry's full size, the read gives less.
  const std::string bytes = ContainerTestHut().SerializeAsString();
  Put("assets/models.jxp", Archive({{"models/cut.q3d", bytes}}));
  TFile::ScanForResources();
  // The archive is built a second time just for its length, and the file on disk is cut to 10
  // bytes less. No rescan may follow, since the entry's size has to remain the one found in the
  // whole archive.
  ASSERT_EQ(truncate("assets/models.jxp", static_cast<off_t>(Archive({{"models/cut.q3d", bytes}}).size() - 10)), 0);
  TDbgCapture log;
  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/cut.q3d"), true);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoadFailed);
  EXPECT_TRUE(container->GetMeshes().IsEmpty());
  EXPECT_EQ(log.Size(), 1u);
  EXPECT_EQ(log.Count("models/cut.q3d"), 1u);
  // With one line in the log, this count and the one above refer to the same line: it names the
  // file and says that the read was short, which tells this failure from a parse error.
  EXPECT_EQ(log.Count("short"), 1u);
}

TEST_F(ContainerTest, AFileLargerThanTheParseTakesIsRefusedBeforeItsBufferIsMade) {
  // A sparse file: its size says 2 GiB and a byte, no disk is spent on it.
  PutModel("models/huge.q3d", "");
  // PutModel scanned the file while it was empty, and truncate then grows it. An empty file would
  // load, as models/empty.q3d does, so the failure below shows that the size at load time is what
  // counts. The cast comes before the addition so that the sum is computed in off_t.
  ASSERT_EQ(truncate("assets/models/huge.q3d", static_cast<off_t>(kQ3dMaxFileBytes) + 1), 0);
  TDbgCapture log;
  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/huge.q3d"), true);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoadFailed);
  EXPECT_EQ(log.Size(), 1u);
  EXPECT_EQ(log.Count("models/huge.q3d"), 1u);
}

TEST_F(ContainerTest, StaticMeshesComeBeforeSkinsAndModelsFindMeshesWrittenAfterThem) {
  // The records in the file's bytes: the model first, then the skin, then
  // the static mesh (a message's repeated fields may come in any order).
  CvProtoBuf::Q3dFile models, skins, meshes;
  // Three messages are filled separately because a single one would be serialized in the writer's
  // field order, not in the order this test needs.
  CvProtoBuf::Model& model = *models.add_models();
  model.set_modelname("Figure");
  // Arm before Body is the reverse of the order expected in the container's mesh list, so the
  // checks below can tell the model's own order from the container's.
  for (const char* part : {"Arm", "Body"}) model.add_meshes()->set_meshname(part);
  *skins.add_skins() = ContainerTestSkin("Arm");
  *meshes.add_meshes() = ContainerTestMesh("Body");
  // Joined protobuf messages parse as one merged message, with the repeated fields of each part
  // appended. The model therefore names meshes whose records the parser has not yet reached.
  PutModel("models/fig.q3d", models.SerializeAsString() + skins.SerializeAsString() + meshes.SerializeAsString());

  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/fig.q3d"), true);
  ASSERT_NE(container, nullptr);
  // Body comes first although the skin's bytes precede it: the list is ordered by kind, not by
  // position in the file.
  EXPECT_EQ(ContainerTestNames(container->GetMeshes()), (std::vector<std::string>{"Body", "Arm"}));
  const std::shared_ptr<TModel> figure = container->GetModel(str("Figure"));
  ASSERT_NE(figure, nullptr);
  ASSERT_EQ(figure->GetMeshDataList().Size(), 2);
  // The model's entries follow its own record, Arm and then Body, and point to the very objects
  // the container lists, not to copies.
  EXPECT_EQ(figure->GetMeshDataList().GetFront().mMesh, container->GetMesh(str("Arm")));
  EXPECT_EQ(figure->GetMeshDataList().GetBack().mMesh, container->GetMesh(str("Body")));
  EXPECT_TRUE(container->GetMesh(str("Arm"))->IsKindOf(TSkinMesh::ClassId()));
}

TEST_F(ContainerTest, ARefusedMeshLeavesTheRestLoaded) {
  CvProtoBuf::Q3dFile file = ContainerTestHut();
  // This mesh is dropped without a log line. The single line expected at the end belongs to the
  // mesh Odd.
  CvProtoBuf::Mesh& empty = *file.add_meshes();  // no vertices
  empty.set_meshname("Empty");
  CvProtoBuf::Mesh& odd = *file.add_meshes() = ContainerTestMesh("Odd");
  // The triangle's valid indices are 0 to 2. The added 3 makes a fourth index that points past the
  // vertices, and the whole mesh is refused, not just that index.
  odd.add_indices(3);  // past its three vertices
  // House now names three meshes, one of them refused. The model is still built and leaves that
  // entry out, hence the size of 2 below.
  file.mutable_models(0)->add_meshes()->set_meshname("Empty");
  PutModel("models/hut.q3d", file);
  TDbgCapture log;
  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/hut.q3d"), true);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(ContainerTestNames(container->GetMeshes()), (std::vector<std::string>{"Roof", "Cam1", "Arm"}));
  EXPECT_EQ(container->GetModel(str("House"))->GetMeshDataList().Size(), 2);
  EXPECT_EQ(log.Size(), 1u);  // the mesh builder's line for the index
}

TEST_F(ContainerTest, LookupsSearchCamerasFirstAndCompareNamesExactly) {
  PutModel("models/hut.q3d", ContainerTestHut());
  // Made with `false` on purpose, so the first lookup below is also what loads the file.
  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/hut.q3d"), false);
  ASSERT_NE(container, nullptr);
  // Found lazily: the lookup reads the file.
  const std::shared_ptr<TAsset> cam1 = container->GetAsset(str("Cam1"));
  ASSERT_NE(cam1, nullptr);
  EXPECT_TRUE(cam1->IsKindOf(TCamera::ClassId()));
  EXPECT_EQ(cam1, container->GetCamera(str("Cam1")));
  // Of two cameras named alike the first, at x = 1.
  EXPECT_EQ(container->GetCamera(str("Cam1"))->GetViewMatrix().m[0][3], 1.0f);
  ASSERT_NE(container->GetMesh(str("Cam1")), nullptr);
  // Both objects are named Cam1. GetAsset answers with the camera, while the mesh stays reachable
  // through GetMesh. The cast brings the two pointers to one type for the comparison.
  EXPECT_NE(std::static_pointer_cast<TAsset>(container->GetMesh(str("Cam1"))), cam1);
  // The names that find nothing each differ in one way: "cam1" in case, "Roof " by a trailing
  // space, "" by being empty, and "Arm-bind" by being the mesh inside a skin, which is not in the
  // container's lists.
  struct {
    const char* name;
    const char* kind;  // of what GetAsset finds; null for nothing
  } const kCases[] = {{"Roof", "TMesh"}, {"Arm", "TSkinMesh"},      {"House", "TModelImpl"}, {"Walk", "TSkeletalAnimation"},
                      {"Lens", "TCameraImpl"}, {"cam1", nullptr},  {"Roof ", nullptr},      {"", nullptr},
                      {"Arm-bind", nullptr}};
  for (const auto& c : kCases) {
    const std::shared_ptr<TAsset> found = container->GetAsset(str(c.name));
    // Handled before the assertion below, which would end the test on an expected null.
    if (!c.kind) {
      EXPECT_EQ(found, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_STREQ(found->GetTypeName(), c.kind) << c.name;
  }
  // Each typed lookup stays within its own list: Roof exists as a mesh, so asking for a camera or
  // a model of that name gives null.
  EXPECT_EQ(container->GetMesh(str("cam1")), nullptr);
  EXPECT_EQ(container->GetCamera(str("Roof")), nullptr);
  EXPECT_EQ(container->GetModel(str("Roof")), nullptr);
  EXPECT_EQ(container->GetAnimation(str("House")), nullptr);
  EXPECT_NE(container->GetAnimation(str("Walk")), nullptr);
}

TEST_F(ContainerTest, ElementsResolveBySubAssetNameExceptCameras) {
  PutModel("models/hut.q3d", ContainerTestHut());
  std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/hut.q3d"), false);
  ASSERT_NE(container, nullptr);
  // Before the file is read, the element name reaches the container through
  // the search of known extensions.
  const std::shared_ptr<TAsset> roof = mManager.LoadAsset(str("models/hut<Roof>"), false, false);
  ASSERT_NE(roof, nullptr);
  EXPECT_STREQ(roof->GetTypeName(), "TMesh");
  // The container made above was loaded by the request for its element. No second container was
  // created, as the next check shows by comparing the mesh objects.
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(roof, container->GetMesh(str("Roof")));
  EXPECT_EQ(mManager.GetAsset(str("models/hut<Roof>")), roof);
  EXPECT_EQ(mManager.LoadAsset(str("models/hut.q3d<Roof>"), false, false), roof);
  // The camera is found here because LoadAsset with the full container name asks the container.
  // GetAsset on the short name, tried below, goes by what is registered.
  EXPECT_EQ(mManager.LoadAsset(str("models/hut.q3d<Lens>"), false, false),
            std::static_pointer_cast<TAsset>(container->GetCamera(str("Lens"))));
  EXPECT_EQ(mManager.GetAsset(str("models/hut<Arm>")), std::static_pointer_cast<TAsset>(container->GetMesh(str("Arm"))));
  // The embedded mesh is registered under its own name even though the container's GetAsset does
  // not find it.
  EXPECT_NE(mManager.GetAsset(str("models/hut<Arm-bind>")), nullptr);  // the skin's own mesh
  EXPECT_EQ(mManager.GetAsset(str("models/hut<House>")),
            std::static_pointer_cast<TAsset>(container->GetModel(str("House"))));
  EXPECT_EQ(mManager.GetAsset(str("models/hut<Walk>")),
            std::static_pointer_cast<TAsset>(container->GetAnimation(str("Walk"))));
  // Cameras are reached through the container only.
  EXPECT_EQ(mManager.GetAsset(str("models/hut<Lens>")), nullptr);
  // Until the cameras are registered, this name belongs to the mesh Cam1 alone, so a non-camera is
  // expected.
  EXPECT_FALSE(mManager.GetAsset(str("models/hut<Cam1>"))->IsKindOf(TCamera::ClassId()));

  // Registering the elements puts the cameras in too; a later one of a name
  // wins (the mesh Cam1 after the cameras of that name).
  auto impl = std::dynamic_pointer_cast<TContainerFileImpl>(container);
  ASSERT_NE(impl, nullptr);
  impl->RegisterAssetsWithManager();
  EXPECT_EQ(mManager.GetAsset(str("models/hut<Lens>")),
            std::static_pointer_cast<TAsset>(container->GetCamera(str("Lens"))));
  EXPECT_EQ(mManager.GetAsset(str("models/hut<Cam1>")),
            std::static_pointer_cast<TAsset>(container->GetMesh(str("Cam1"))));

  // The registry holds no element alive: they go with their container.
  std::weak_ptr<TAsset> house = mManager.GetAsset(str("models/hut<House>"));
  // Both owners must go before the container is destroyed. House is held here by a weak pointer
  // only, so it goes too, while `roof` is a strong pointer that keeps its mesh alive and
  // registered.
  impl.reset();
  container.reset();
  EXPECT_TRUE(house.expired());
  EXPECT_EQ(mManager.GetAsset(str("models/hut<House>")), nullptr);
  EXPECT_EQ(mManager.GetAsset(str("models/hut<Roof>")), roof);  // still held by the test
}

TEST_F(ContainerTest, TheNameChoosesTheContainerClass) {
  // This name holds both extensions. It is taken as a q3d file with the base name "models/a", so
  // its XML text is handed to the wrong parser and the load fails.
  PutModel("models/a.q3d.dae", "<COLLADA/>");
  // The root element differs from COLLADA in case only, which is enough for it to be refused.
  PutModel("models/b.dae", "<collada/>");
  PutModel("models/c.lua", "return 1");
  struct {
    const char* name;
    const char* type;  // null: no container
    const char* base;
    int32_t state;
  } const kCases[] = {
      {"models/a.q3d.dae", "TQ3dFile", "models/a", TAsset::kLoadFailed},  // a model file that does not parse
      {"models/b.dae", "TDaeFile", "models/b", TAsset::kLoadFailed},       // a root other than COLLADA
      {"models/c.lua", nullptr, "", 0},
      {"models/nothing", nullptr, "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TDbgCapture log;
    const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str(c.name), true);
    // The Lua file exists and models/nothing does not, yet both give null: without a known model
    // extension no container is made. Contrast a missing .q3d file, which gives a container in the
    // failed state.
    if (!c.type) {
      EXPECT_EQ(container, nullptr);
      continue;
    }
    ASSERT_NE(container, nullptr);
    EXPECT_STREQ(container->GetTypeName(), c.type);
    EXPECT_EQ(container->GetLoadState(), c.state);
    EXPECT_EQ(std::dynamic_pointer_cast<TContainerFileImpl>(container)->GetBaseName(), c.base);
    EXPECT_EQ(log.Count(c.name), 1u);
    EXPECT_TRUE(container->IsKindOf(TContainerFile::ClassId()));
    EXPECT_TRUE(container->IsKindOf(TContainerFileImpl::ClassId()));
  }
  // A name registered for another kind of asset is no container.
  auto camera = TCamera::Create(str("x"));
  // The camera is put straight into the manager under a name that looks like a model file. Get
  // finds it registered and has to check its kind before returning it.
  mManager.AddAsset(str("models/cam.q3d"), camera, false);
  EXPECT_EQ(TContainerFile::Get(str("models/cam.q3d"), true), nullptr);
}

TEST(ContainerNames, BaseContainerAndContainedNames) {
  // The name is cut at the extension, and whatever follows goes too: "models/hut.dae?lowres"
  // becomes "models/hut". Case counts, so "models/HUT.Q3D" stays whole. ".q3d" has precedence over
  // ".dae": "a/b.q3d.dae" gives "a/b", but "a/b.dae.q3d" keeps its ".dae".
  struct {
    const char* name;
    const char* base;
  } const kBases[] = {
      {"models/hut.q3d", "models/hut"},     {"models/hut.dae?lowres", "models/hut"},
      {"models/HUT.Q3D", "models/HUT.Q3D"}, {"a/b.q3d.dae", "a/b"},
      {"a/b.dae.q3d", "a/b.dae"},           {"models/hut.q3d<Roof>", "models/hut"},
      {"x.q3d?a<b>", "x"},                  {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : kBases) EXPECT_EQ(TQ3dFile(str(c.name)).GetBaseName(), c.base) << c.name;
  // The split is at the last '<': "a<b>c<d>" gives "a<b>c" and "d". Without a closing '>' the
  // contained name is empty, but the container name still ends at the '<', as in "tex<walk". A '>'
  // ahead of the '<' is plain text.
  struct {
    const char* name;
    const char* container;
    const char* contained;
  } const kSplits[] = {
      {"tex<walk>", "tex", "walk"}, {"tex<walk", "tex", ""},   {"tex", "tex", ""},
      {"a<b>c<d>", "a<b>c", "d"},   {"a<b>c<d", "a<b>c", ""}, {"<>", "", ""},
      {"tex>walk<", "tex>walk", ""},
  };
  for (const auto& c : kSplits) {
    EXPECT_EQ(TContainerFile::GetContainerName(str(c.name)), c.container) << c.name;
    EXPECT_EQ(TContainerFile::GetContainedName(str(c.name)), c.contained) << c.name;
  }
}

// Elements of two containers equal within 1e-5, list by list.
void ContainerTestExpectSame(TContainerFile& a, TContainerFile& b) {
  // The names come first because the loops below stop at the end of the shorter list; a difference
  // in length shows up here.
  EXPECT_EQ(ContainerTestNames(a.GetCameras()), ContainerTestNames(b.GetCameras()));
  EXPECT_EQ(ContainerTestNames(a.GetMeshes()), ContainerTestNames(b.GetMeshes()));
  EXPECT_EQ(ContainerTestNames(a.GetModels()), ContainerTestNames(b.GetModels()));
  EXPECT_EQ(ContainerTestNames(a.GetAnimations()), ContainerTestNames(b.GetAnimations()));
  for (auto i = a.GetCameras().GetIter(), j = b.GetCameras().GetIter(); i.HasNext() && j.HasNext();)
    EXPECT_TRUE(MatNear(i.GetNext()->GetViewMatrix(), j.GetNext()->GetViewMatrix(), 1e-5f));
  for (auto i = a.GetMeshes().GetIter(), j = b.GetMeshes().GetIter(); i.HasNext() && j.HasNext();) {
    TMesh& x = *i.GetNext();
    TMesh& y = *j.GetNext();
    // The counts are asserted, not just expected, because the loops below index both meshes by the
    // counts of `x`. A failed assertion leaves this function only, not the calling test.
    ASSERT_EQ(x.GetNumVerts(), y.GetNumVerts());
    ASSERT_EQ(x.GetNumIndices(), y.GetNumIndices());
    for (uint32_t k = 0; k < x.GetNumIndices(); ++k) EXPECT_EQ(x.GetIndices()[k], y.GetIndices()[k]);
    for (uint32_t k = 0; k < x.GetNumVerts(); ++k) {
      // GetVerts() is null for a mesh that keeps lit vertices, and its positions are then read
      // through GetLitVerts().
      if (x.GetVerts())
        EXPECT_TRUE(VecNear(x.GetVerts()[k].mPosition, y.GetVerts()[k].mPosition, 1e-5f));
      else
        EXPECT_TRUE(VecNear(x.GetLitVerts()[k].mPosition, y.GetLitVerts()[k].mPosition, 1e-5f));
    }
  }
  for (auto i = a.GetAnimations().GetIter(), j = b.GetAnimations().GetIter(); i.HasNext() && j.HasNext();) {
    auto x = std::dynamic_pointer_cast<T3dAnimation>(i.GetNext());
    auto y = std::dynamic_pointer_cast<T3dAnimation>(j.GetNext());
    ASSERT_TRUE(x && y);
    for (float t : {0.0f, 0.3f, 1.4f}) {
      TQuat qx, qy;
      TVec3 tx, ty, sx, sy;
      // The two results are compared with each other instead of being expected true, since an
      // animation such as Walk has no such bone.
      EXPECT_EQ(x->GetBoneAtTime(str("hip-id"), t, qx, tx, sx), y->GetBoneAtTime(str("hip-id"), t, qy, ty, sy));
      EXPECT_TRUE(modeltest::QuatNear(qx, qy, 1e-5f)) << t;
      EXPECT_TRUE(VecNear(tx, ty, 1e-5f)) << t;
      EXPECT_TRUE(VecNear(sx, sy, 1e-5f)) << t;
    }
  }
  for (auto i = a.GetModels().GetIter(), j = b.GetModels().GetIter(); i.HasNext() && j.HasNext();) {
    TModel& x = *i.GetNext();
    TModel& y = *j.GetNext();
    EXPECT_TRUE(MatNear(x.GetModelingMatrix(), y.GetModelingMatrix(), 1e-5f));
    ASSERT_EQ(x.GetMeshDataList().Size(), y.GetMeshDataList().Size());
    for (auto p = x.GetMeshDataList().GetIter(), q = y.GetMeshDataList().GetIter(); p.HasNext() && q.HasNext();) {
      const TModel::TModelMeshData& u = p.GetNext();
      const TModel::TModelMeshData& v = q.GetNext();
      // Each container owns its meshes, so the pointers differ between the two and the names are
      // compared instead.
      EXPECT_EQ(u.mMesh->GetName(), v.mMesh->GetName());
      EXPECT_EQ(u.mBoneNodeId, v.mBoneNodeId);
      EXPECT_EQ(u.mVisible, v.mVisible);
      EXPECT_EQ(u.mEffect == nullptr, v.mEffect == nullptr);
    }
    // The cast gives null for a model that is not skinned. Both sides must agree before a skeleton
    // is looked at.
    auto sx = dynamic_cast<TSkinnedModel*>(&x);
    auto sy = dynamic_cast<TSkinnedModel*>(&y);
    ASSERT_EQ(sx == nullptr, sy == nullptr);
    if (sx && sx->GetSkeleton()) {
      ASSERT_EQ(sx->GetSkeleton()->GetBones().size(), sy->GetSkeleton()->GetBones().size());
      for (size_t k = 0; k < sx->GetSkeleton()->GetBones().size(); ++k)
        EXPECT_TRUE(MatNear(sx->GetSkeleton()->GetBones()[k].GetBoneToSkinMatrix(),
                            sy->GetSkeleton()->GetBones()[k].GetBoneToSkinMatrix(), 1e-5f));
    }
  }
}

TEST_F(ContainerTest, WrittenLoadedAndWrittenAgainGivesTheSameBytes) {
  // The elements: those of the file setting every field, and the hut's.
  CvProtoBuf::Q3dFile source = jxtest::Q3dFullFile();
  // MergeFrom appends repeated fields, so the full file's model stays at index 0, where the
  // rotations are replaced below, and House follows it.
  source.MergeFrom(ContainerTestHut());
  // Bones keep their rotation as a matrix: the file's rotations are unit
  // quaternions, as an element writes them (the fixture's are not).
  const float kTurns[2][4] = {{0, 0, 0, 1}, {0, 0, 0.6f, 0.8f}};
  for (int b = 0; b < 2; ++b) {
    CvProtoBuf::Vec4& q = *source.mutable_models(0)->mutable_skeleton()->mutable_bones(b)->mutable_rotation()->mutable_quat();
    q.set_x(kTurns[b][0]);
    q.set_y(kTurns[b][1]);
    q.set_z(kTurns[b][2]);
    q.set_w(kTurns[b][3]);
  }
  PutModel("models/source.q3d", source);
  const std::shared_ptr<TContainerFile> elements = TContainerFile::Get(str("models/source.q3d"), true);
  ASSERT_NE(elements, nullptr);
  ASSERT_EQ(elements->GetLoadState(), TAsset::kLoaded);
  TQ3dWriter first;
  first.AddContainer(*elements);
  const std::string bytes = first.Serialize();
  // Empty bytes are a valid file without records, so the copy would load even if the writer had
  // produced nothing.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(first.GetFile().models_size(), 2);
  EXPECT_EQ(first.GetFile().skins_size(), 2);

  // The copy needs a name of its own: asking for models/source.q3d again would return the
  // container already registered there.
  PutModel("models/copy.q3d", bytes);
  const std::shared_ptr<TContainerFile> copy = TContainerFile::Get(str("models/copy.q3d"), true);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetLoadState(), TAsset::kLoaded);
  TQ3dWriter second;
  second.AddContainer(*copy);
  EXPECT_EQ(second.Serialize(), bytes);
  // Equal bytes alone would not notice a setting that the writer leaves out both times, so the
  // loaded elements are compared as well.
  ContainerTestExpectSame(*elements, *copy);
}

}  // namespace
