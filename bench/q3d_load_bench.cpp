// Loading a model file: TContainerFile::Get(name, true) on a file the model
// file writer made (a 250 x 250 quad grid skinned by 64 bones, 63,001
// vertices, its model with the 64-bone skeleton, and an animation of 64
// channels of 100 keys), against reading the same file through the file
// layer and calling ParseFromArray alone. A third run takes the load apart
// into reading, parsing and building the elements, each timed on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_scratch.h"
#include "core/asset.h"
#include "core/file/file.h"
#include "core/model/container_file.h"
#include "core/model/mesh.h"
#include "core/model/proto/q3dfile.pb.h"
#include "core/model/q3d_file.h"
#include "core/model/q3d_parse.h"
#include "core/model/model.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skin_mesh.h"
#include "q3d_grid_sample.h"
#include "q3d_writer.h"

using namespace CV52;

namespace {

const char* const kLoadFile = "models/grid.q3d";

const bool kAbout =
    jxbench::About(
        "loading a model file written by the model file writer (a 250 x 250 quad grid skinned by 64 bones, "
        "63,001 vertices, a model with the 64-bone skeleton and an animation of 64 channels x 100 keys) with "
        "TContainerFile::Get(name, true), against reading the file and calling ParseFromArray alone; the split "
        "into read, parse and build is printed as counters") &&
    jxbench::Sides("Q3dLoad63k",
                   "Get(name, true): registry look-up, file read, parse entry, every element built and registered",
                   "the file read through the file layer and ParseFromArray on its bytes; no element built");

const bool kGoals = jxbench::Goal("Q3dLoad63k", 2.0) &&
                    jxbench::AtMost("Q3dLoad63k", "build/parse", 1.0, "building the elements takes no longer than the parse") &&
                    jxbench::AtLeast("Q3dLoad63k", "reads/load", 1.0, "every load reads the file") &&
                    jxbench::WhyMissed("Q3dLoad63k",
                                       "the build is timed apart from the load, after a parse of its own; the split "
                                       "by kind (skin ms, model ms, anim ms) shows the skinned grid's builder, which "
                                       "copies 63,001 vertices and skin records out of their messages, taking "
                                       "nearly all of it");

// The scratch bundle with the file, made once.
struct SLoadBundle {
  SLoadBundle() {
    root = jxbench::EnterScratchFolder("jxbench-q3d");
    mkdir("assets", 0700);
    mkdir("assets/models", 0700);
    TQ3dWriter writer;
    if (!jxQ3dGridSample(SQ3dGridSample{}, writer)) jxbench::Fail("the grid sample was refused");
    bytes = writer.Serialize();
    jxbench::WriteFile(std::string("assets/") + kLoadFile, bytes);
    TFile::ScanForResources();
    TAssetManager::SetInstance(&manager);
  }
  ~SLoadBundle() {
    TAssetManager::SetInstance(nullptr);
    jxbench::RemoveTree(root);
  }
  std::string root, bytes;
  TAssetManager manager;
};

SLoadBundle& Bundle() {
  static SLoadBundle bundle;
  return bundle;
}

bool ReadLoadFile(std::vector<uint8_t>& out) {
  TFile file;
  if (!file.Open(str(kLoadFile), kFileRead)) return false;
  out.resize(static_cast<size_t>(file.Size()));
  return file.Read(out.data(), static_cast<unsigned long>(out.size())) == out.size();
}

// What a loaded grid holds: one skinned mesh of 63,001 vertices, one model.
bool LoadedGrid(TContainerFile& container) {
  const std::shared_ptr<TMesh> grid = container.GetMesh(str("grid"));
  return container.GetLoadState() == TAsset::kLoaded && grid && grid->GetNumVerts() == 251u * 251u &&
         container.GetModels().Size() == 1 && container.GetAnimations().Size() == 1;
}

void Q3dLoadOurs(benchmark::State& state) {
  Bundle();
  bool loaded = true;
  const uint64_t opens = TFile::GetOpenCount();
  for (auto _ : state) {
    // Dropped at the end of the iteration: the next Get reads the file again.
    std::shared_ptr<TContainerFile> container = TContainerFile::Get(str(kLoadFile), true);
    if (!container || !LoadedGrid(*container)) loaded = false;
    benchmark::DoNotOptimize(container.get());
  }
  if (!loaded) state.SkipWithError("the grid did not load");
  state.counters["reads/load"] =
      static_cast<double>(TFile::GetOpenCount() - opens) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bundle().bytes.size()));
}

void Q3dLoadRef(benchmark::State& state) {
  Bundle();
  bool parsed = true;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    CvProtoBuf::Q3dFile file;
    if (!ReadLoadFile(bytes) || !file.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())) ||
        file.skins_size() != 1 || file.skins(0).mesh().vertices_size() != 251 * 251)
      parsed = false;
    benchmark::DoNotOptimize(file.skins_size());
  }
  if (!parsed) state.SkipWithError("the grid did not parse");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bundle().bytes.size()));
}

// The three steps of a load, each on the clock of its own; counters in
// milliseconds an iteration.
void Q3dLoadSplit(benchmark::State& state) {
  Bundle();
  using TClockNow = std::chrono::steady_clock;
  double read = 0, parse = 0, build = 0;
  bool ok = true;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    const auto t0 = TClockNow::now();
    ok &= ReadLoadFile(bytes);
    const auto t1 = TClockNow::now();
    CvProtoBuf::Q3dFile parsed;
    ok &= jxQ3dParse(bytes.data(), bytes.size(), str(kLoadFile), parsed);
    const auto t2 = TClockNow::now();
    auto container = std::make_shared<TQ3dFile>(str(kLoadFile));
    container->BuildElements(parsed);
    container->SetLoadState(TAsset::kLoaded);  // as the load does after the build
    const auto t3 = TClockNow::now();
    ok &= container->GetMeshes().Size() == 1;
    read += std::chrono::duration<double, std::milli>(t1 - t0).count();
    parse += std::chrono::duration<double, std::milli>(t2 - t1).count();
    build += std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  if (!ok) state.SkipWithError("a step of the split failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["read ms"] = read / n;
  state.counters["parse ms"] = parse / n;
  state.counters["build ms"] = build / n;

  // The build by element kind, once more on the parsed file: which builder
  // the time goes to.
  CvProtoBuf::Q3dFile parsed;
  if (!ReadLoadFile(bytes) || !jxQ3dParse(bytes.data(), bytes.size(), str(kLoadFile), parsed) ||
      parsed.skins_size() != 1 || parsed.models_size() != 1 || parsed.animations_size() != 1) {
    state.SkipWithError("the grid did not parse for the split by kind");
    return;
  }
  const auto k0 = TClockNow::now();
  auto skin = TSkinMesh::Create(str("models/grid"), parsed.skins(0));
  const auto k1 = TClockNow::now();
  auto model = TSkinnedModel::Create(str("models/grid"), parsed.models(0));
  const auto k2 = TClockNow::now();
  auto animation = TSkeletalAnimation::Create(str("models/grid"), parsed.animations(0));
  const auto k3 = TClockNow::now();
  if (!skin || !model || !animation) state.SkipWithError("an element of the split by kind was refused");
  state.counters["skin ms"] = std::chrono::duration<double, std::milli>(k1 - k0).count();
  state.counters["model ms"] = std::chrono::duration<double, std::milli>(k2 - k1).count();
  state.counters["anim ms"] = std::chrono::duration<double, std::milli>(k3 - k2).count();
}

// The build's share against the parse's, from the split, on the ours run so
// that its bound is checked.
void Q3dLoadOursWithSplit(benchmark::State& state) {
  Q3dLoadOurs(state);
  if (state.error_occurred()) return;
  std::vector<uint8_t> bytes;
  if (!ReadLoadFile(bytes)) {
    jxbench::Fail("the grid could not be read for the split");
    return;
  }
  // Several rounds, the fastest of each step, so that one slow round on a
  // shared machine does not decide the ratio.
  using TClockNow = std::chrono::steady_clock;
  double parseBest = 1e30, buildBest = 1e30;
  for (int round = 0; round < 5; ++round) {
    CvProtoBuf::Q3dFile parsed;
    const auto t0 = TClockNow::now();
    const bool ok = jxQ3dParse(bytes.data(), bytes.size(), str(kLoadFile), parsed);
    const auto t1 = TClockNow::now();
    auto container = std::make_shared<TQ3dFile>(str(kLoadFile));
    container->BuildElements(parsed);
    container->SetLoadState(TAsset::kLoaded);
    const auto t2 = TClockNow::now();
    if (!ok || container->GetMeshes().Size() != 1) {
      jxbench::Fail("a round of the split did not load the grid");
      return;
    }
    parseBest = std::min(parseBest, std::chrono::duration<double>(t1 - t0).count());
    buildBest = std::min(buildBest, std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["build/parse"] = buildBest / parseBest;
}

const bool kRegistered = [] {
  for (auto* b : {benchmark::RegisterBenchmark("Q3dLoad63k/ours", Q3dLoadOursWithSplit),
                  benchmark::RegisterBenchmark("Q3dLoad63k/ref", Q3dLoadRef),
                  benchmark::RegisterBenchmark("Q3dLoad63kSplit", Q3dLoadSplit)})
    b->Unit(benchmark::kMillisecond);
  return kAbout && kGoals;
}();

}  // namespace
