// Parsing a model file: the parse entry (its limits, its end and
// required-field checks) against the message's own ParseFromArray on the
// same bytes, one mesh of a 250 x 250 quad grid (63,001 vertices with
// normals and texture coordinates). Also printed: the same parse with its
// messages on a protobuf Arena, and what a vertex costs in the file beside
// the renderer's 32-byte vertex.
#include "core/model/q3d_parse.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>

#include <string>

#include "bench_main.h"
#include "core/render/vertexset.h"

using namespace CV52;

namespace {

constexpr int kGridQuads = 250;
constexpr int kGridSide = kGridQuads + 1;
constexpr int kGridVertices = kGridSide * kGridSide;

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "parsing a model file of one 63,001-vertex mesh (a 250 x 250 quad grid with normals and texture "
        "coordinates): the engine's parse entry against the message's own parse of the same bytes, the same parse "
        "on an arena, and the file's bytes per vertex") &&
    jxbench::Sides("Q3dParse63k", "the parse entry: nesting limit, whole input consumed, required-field check",
                   "ParseFromArray on the same bytes");

const bool kGoals = jxbench::Goal("Q3dParse63k", 1.05);

const std::string& GridFile() {
  static const std::string bytes = [] {
    CvProtoBuf::Q3dFile file;
    CvProtoBuf::Mesh& mesh = *file.add_meshes();
    mesh.set_meshname("grid");
    mesh.set_vertextype(CvProtoBuf::VERTEX_TYPE_PLAIN);
    mesh.set_meshtype(CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_LIST);
    for (int y = 0; y < kGridSide; ++y)
      for (int x = 0; x < kGridSide; ++x) {
        CvProtoBuf::Vertex& v = *mesh.add_vertices();
        CvProtoBuf::Vec3& p = *v.mutable_position();
        p.set_x(static_cast<float>(x) * 0.1f);
        p.set_y(static_cast<float>((x * y) % 7) * 0.01f);
        p.set_z(static_cast<float>(y) * 0.1f);
        CvProtoBuf::Vec3& n = *v.mutable_normal();
        n.set_x(0.0f);
        n.set_y(1.0f);
        n.set_z(0.0f);
        CvProtoBuf::Vec2& uv = *v.mutable_uv();
        uv.set_x(static_cast<float>(x) / kGridQuads);
        uv.set_y(static_cast<float>(y) / kGridQuads);
      }
    for (int y = 0; y < kGridQuads; ++y)
      for (int x = 0; x < kGridQuads; ++x) {
        const uint32_t a = static_cast<uint32_t>(y * kGridSide + x);
        const uint32_t b = a + 1, c = a + kGridSide, d = c + 1;
        for (uint32_t i : {a, c, b, b, c, d}) mesh.add_indices(i);
      }
    return file.SerializeAsString();
  }();
  return bytes;
}

void ReportGrid(benchmark::State& state, const CvProtoBuf::Q3dFile& file) {
  if (file.meshes_size() != 1 || file.meshes(0).vertices_size() != kGridVertices)
    state.SkipWithError("the grid did not parse");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GridFile().size()));
}

void Q3dParseOurs(benchmark::State& state) {
  const std::string& bytes = GridFile();
  CvProtoBuf::Q3dFile file;
  for (auto _ : state) {
    if (!jxQ3dParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), str("grid.q3d"), file))
      state.SkipWithError("the parse entry refused the grid");
    benchmark::DoNotOptimize(file.meshes_size());
  }
  ReportGrid(state, file);
  state.counters["file bytes/vertex"] = static_cast<double>(bytes.size()) / kGridVertices;
  state.counters["TVert bytes"] = static_cast<double>(sizeof(TVert));
}

void Q3dParseRef(benchmark::State& state) {
  const std::string& bytes = GridFile();
  CvProtoBuf::Q3dFile file;
  for (auto _ : state) {
    if (!file.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(file.meshes_size());
  }
  ReportGrid(state, file);
}

// Every message of an iteration's parse on one arena, freed at once.
void Q3dParseArena(benchmark::State& state) {
  const std::string& bytes = GridFile();
  // Checked inside the loop, where the message lives: a count kept past the
  // loop through DoNotOptimize read back wrong at -O2.
  bool parsed = true;
  for (auto _ : state) {
    google::protobuf::Arena arena;
    auto* file = google::protobuf::Arena::CreateMessage<CvProtoBuf::Q3dFile>(&arena);
    if (!file->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())) || file->meshes_size() != 1 ||
        file->meshes(0).vertices_size() != kGridVertices)
      parsed = false;
    benchmark::DoNotOptimize(file);
  }
  if (!parsed) state.SkipWithError("the grid did not parse on the arena");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

const bool kRegistered = [] {
  for (auto* b : {benchmark::RegisterBenchmark("Q3dParse63k/ours", Q3dParseOurs),
                  benchmark::RegisterBenchmark("Q3dParse63k/ref", Q3dParseRef),
                  benchmark::RegisterBenchmark("Q3dParse63kOnArena", Q3dParseArena)})
    b->Unit(benchmark::kMillisecond);
  return kGoals;
}();

}  // namespace
