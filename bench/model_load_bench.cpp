// Loading the same mesh from the engine's model file and from a COLLADA
// document: the generated 250 x 250 quad grid (63,001 vertices with normals
// and texture coordinates), plain, skinned to 64 bones, and skinned and
// animated (64 channels of 100 keys). The ".q3d" of each is written by the
// model file writer from the elements the document's import built.
//
// ModelLoad/<variant>: TContainerFile::Get(name, true) on the ".q3d" against
// the same call on the ".dae".
// DaeImport/<variant>: the document's import (Get on the ".dae") against
// reading the same file through the file layer and TinyXML parsing it alone.
// The import runs also print the peak memory of one import against the
// file's size, measured in a forked child: the kernel's peak resident size
// (VmHWM, reset through /proc/self/clear_refs after malloc_trim) less the
// resident size before the import.
// DaeImportInstr: the share of the plain grid's import spent merging index
// groups into vertices (TDAEModelParser::GetTVertMesh: the merge-key look-up
// and the building of each distinct vertex), in instructions counted under
// callgrind against the whole import's (Get on the ".dae"); the merge is
// private to the importer, so counting its function is the closest measure
// the code allows. The share spent in the document's load before the
// importer runs (TXmlDocument::LoadFile) is counted the same way, since the
// import's own code and the XML layer it reads through call for different
// work. It counts the reference's read and parse the same way, so
// that the pair's ratio in instructions stands beside its ratio in time.
// Every load and parse run prints its page faults and system time an
// iteration: the import's time beyond its instructions shows there.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_scratch.h"
#include "core/asset.h"
#include "core/file/file.h"
#include "core/model/container_file.h"
#include "core/model/mesh.h"
#include "dae_grid_sample.h"
#include "q3d_writer.h"

using namespace CV52;

namespace {

const bool kAbout =
    jxbench::About(
        "the generated 250 x 250 quad grid (63,001 vertices, normals, texture coordinates), plain, skinned to 64 "
        "bones and skinned and animated (64 channels x 100 keys): loading the \".q3d\" the model file writer made "
        "from the imported elements against importing the \".dae\", both with TContainerFile::Get(name, true); the "
        "import against TinyXML parsing the document alone; the import's peak memory (forked child, peak resident "
        "size after a reset less the size before) against the file size; and the share of the plain grid's import "
        "spent merging index groups into vertices and loading the XML document, in instructions under callgrind "
        "(the merge's and the load's function against the whole import's), with the import's instructions against "
        "the parse's") &&
    jxbench::Sides("ModelLoad", "Get(name, true) on the \".q3d\": file read, parse entry, elements built",
                   "Get(name, true) on the \".dae\": file read, XML parse, import of every element") &&
    jxbench::Sides("DaeImport", "Get(name, true) on the \".dae\": file read, XML parse, import of every element",
                   "the file read through the file layer and TiXmlDocument::Parse on its text; nothing built");

const bool kGoals =
    jxbench::Goal("ModelLoad", 0.2, "the \".q3d\" at least 5x faster than the import") &&
    jxbench::Goal("DaeImport", 2.5, "the import within 2.5x of parsing the document") &&
    jxbench::WhyMissed("ModelLoad",
                       "not examined beyond the counters printed (each side's faults/iter and sys ms/iter); "
                       "bench_q3d_load splits the model file's load into read, parse and build") &&
    // The import's goal once more in instructions, where a loaded machine
    // does not move it.
    jxbench::AtMost("DaeImportInstr", "import/parse instr", 2.5,
                    "the grid's import within 2.5x of its parse, in instructions under callgrind") &&
    // Replaced by the measured figures as the import runs end.
    jxbench::WhyMissed("DaeImport", "not examined: the runs that measure why did not end");

// What the import runs measured, for the reason printed when their goal is
// missed; negative until measured.
struct SImportFigures {
  double faults[2] = {-1, -1};  // ours, ref: minor page faults an iteration
  double sysMs[2] = {-1, -1};   // ours, ref: system time an iteration
  double peakMb = -1, fileMb = -1;
};
SImportFigures gImportFigures[3];
double gImportInstr = -1, gParseInstr = -1, gMergeShare = -1, gLoadShare = -1;

std::string Figure(double value, const char* format) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

struct SVariant {
  const char* name;  // also the files' base name
  bool skin;
  bool animate;
};

const SVariant kVariants[] = {{"grid", false, false}, {"skinned", true, false}, {"animated", true, true}};
const char* const kVariantNames[] = {"grid", "skinned", "animated"};

// The reason the import misses its goal, from the figures measured so far.
void UpdateImportWhy() {
  std::string why;
  for (size_t i = 0; i < 3; ++i) {
    const SImportFigures& f = gImportFigures[i];
    if (f.faults[0] < 0 || f.faults[1] < 0) continue;
    why += std::string(why.empty() ? "" : "; ") + kVariantNames[i] + ": " + Figure(f.faults[0], "%.0f") +
           " page faults and " + Figure(f.sysMs[0], "%.1f") + " ms of system time an import against " +
           Figure(f.faults[1], "%.0f") + " and " + Figure(f.sysMs[1], "%.1f") + " ms a parse (peak " +
           Figure(f.peakMb, "%.1f") + " MB for a " + Figure(f.fileMb, "%.1f") + " MB file)";
  }
  if (gImportInstr > 0 && gParseInstr > 0)
    why += std::string(why.empty() ? "" : "; ") + "in instructions under callgrind the grid's import is " +
           Figure(gImportInstr / gParseInstr, "%.2f") + "x its parse alone, " + Figure(gMergeShare * 100, "%.1f") +
           "% of the import in the vertex merge and " + Figure(gLoadShare * 100, "%.1f") +
           "% in the document's load before the importer runs (TXmlDocument::LoadFile: the text read and copied, "
           "its nesting depth checked, TinyXML's parse)";
  if (why.empty()) return;
  jxbench::WhyMissed("DaeImport", "measured: " + why +
                                      "; of the time beyond the instructions' ratio, the system time above (the "
                                      "kernel handing the heap fresh pages for every import) is the part measured");
}

std::string DaeName(const SVariant& v) { return std::string("models/") + v.name + ".dae"; }
std::string Q3dName(const SVariant& v) { return std::string("models/") + v.name + ".q3d"; }

// What an import or a load of a variant must hold: a mesh of the grid's
// 63,001 vertices, a model when skinned, an animation when animated.
bool HoldsVariant(TContainerFile& container, const SVariant& v) {
  if (container.GetLoadState() != TAsset::kLoaded) return false;
  bool grid = false;
  for (auto i = container.GetMeshes().GetIter(); i.HasNext();) {
    const std::shared_ptr<TMesh>& mesh = i.GetNext();
    if (mesh && mesh->GetNumVerts() == 251u * 251u) grid = true;
  }
  return grid && (!v.skin || container.GetModels().Size() >= 1) &&
         (!v.animate || container.GetAnimations().Size() >= 1);
}

// The scratch bundle: the documents, and the model files written from their
// imports. Made once; `only` limits it to one variant (the callgrind probe).
struct SModelBundle {
  explicit SModelBundle(const SVariant* only) {
    root = jxbench::EnterScratchFolder("jxbench-model");
    mkdir("assets", 0700);
    mkdir("assets/models", 0700);
    TAssetManager::SetInstance(&manager);
    for (const SVariant& v : kVariants) {
      if (only && only != &v) continue;
      SDaeGridSample sample;
      sample.mSkin = v.skin;
      sample.mAnimate = v.animate;
      const std::string text = jxDaeGridSample(sample);
      if (text.empty()) {
        jxbench::Fail(std::string("the ") + v.name + " document was not generated");
        continue;
      }
      jxbench::WriteFile("assets/" + DaeName(v), text);
      daeBytes[&v - kVariants] = text.size();
    }
    TFile::ScanForResources();
    if (only) return;
    for (const SVariant& v : kVariants) {
      std::shared_ptr<TContainerFile> dae = TContainerFile::Get(str(DaeName(v).c_str()), true);
      if (!dae || !HoldsVariant(*dae, v)) {
        jxbench::Fail(std::string("the ") + v.name + " document did not import");
        continue;
      }
      TQ3dWriter writer;
      writer.AddContainer(*dae);
      const std::string bytes = writer.Serialize();
      jxbench::WriteFile("assets/" + Q3dName(v), bytes);
      q3dBytes[&v - kVariants] = bytes.size();
    }
    TFile::ScanForResources();
  }
  ~SModelBundle() {
    TAssetManager::SetInstance(nullptr);
    jxbench::RemoveTree(root);
  }
  std::string root;
  size_t daeBytes[3] = {};
  size_t q3dBytes[3] = {};
  TAssetManager manager;
};

SModelBundle& Bundle(const SVariant* only = nullptr) {
  static SModelBundle bundle(only);
  return bundle;
}

// The page faults and system time of a run, counted on its thread: the part
// of its time the kernel spends giving the heap fresh pages.
struct SKernelShare {
  SKernelShare() { getrusage(RUSAGE_THREAD, &start); }
  // Sets the counters; answers the faults and system milliseconds an
  // iteration.
  std::pair<double, double> Count(benchmark::State& state) const {
    rusage end{};
    getrusage(RUSAGE_THREAD, &end);
    const double n = static_cast<double>(state.iterations());
    const double sys = static_cast<double>(end.ru_stime.tv_sec - start.ru_stime.tv_sec) * 1e3 +
                       static_cast<double>(end.ru_stime.tv_usec - start.ru_stime.tv_usec) / 1e3;
    state.counters["faults/iter"] = static_cast<double>(end.ru_minflt - start.ru_minflt) / n;
    state.counters["sys ms/iter"] = sys / n;
    return {static_cast<double>(end.ru_minflt - start.ru_minflt) / n, sys / n};
  }
  rusage start{};
};

size_t Index(const SVariant& v) { return static_cast<size_t>(&v - kVariants); }

// One Get of a container, dropped at the end so that the next reads again.
bool LoadOnce(const std::string& name, const SVariant& v) {
  std::shared_ptr<TContainerFile> container = TContainerFile::Get(str(name.c_str()), true);
  const bool ok = container && HoldsVariant(*container, v);
  benchmark::DoNotOptimize(container.get());
  return ok;
}

void LoadRun(benchmark::State& state, const SVariant& v, bool q3d) {
  SModelBundle& bundle = Bundle();
  const size_t bytes = q3d ? bundle.q3dBytes[Index(v)] : bundle.daeBytes[Index(v)];
  if (bytes == 0) return state.SkipWithError("the file was not made");
  bool ok = true;
  const SKernelShare kernel;
  for (auto _ : state) ok &= LoadOnce(q3d ? Q3dName(v) : DaeName(v), v);
  if (!ok) return state.SkipWithError("a load did not give the grid");
  const auto [faults, sysMs] = kernel.Count(state);
  if (!q3d) {
    gImportFigures[Index(v)].faults[0] = faults;
    gImportFigures[Index(v)].sysMs[0] = sysMs;
  }
  state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

long StatusKilobytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

// The peak memory of one import, in bytes, from a forked child; -1 with the
// reason in `why` when it could not be measured.
double ImportPeakBytes(const SVariant& v, std::string* why) {
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe";
    return -1;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    *why = "no fork";
    return -1;
  }
  if (child == 0) {
    close(fds[0]);
    double peak = -1;
    malloc_trim(0);
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    const bool reset = clear && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0;
    const long before = StatusKilobytes("VmRSS");
    if (reset && before > 0 && LoadOnce(DaeName(v), v)) {
      const long high = StatusKilobytes("VmHWM");
      if (high >= before) peak = static_cast<double>(high - before) * 1024.0;
    }
    const ssize_t written = write(fds[1], &peak, sizeof peak);
    _exit(written == sizeof peak ? 0 : 1);
  }
  close(fds[1]);
  double peak = -1;
  const ssize_t got = read(fds[0], &peak, sizeof peak);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof peak || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak <= 0) {
    *why = "the child measured no peak (clear_refs or /proc/self/status unreadable, or the import failed)";
    return -1;
  }
  return peak;
}

void ImportOurs(benchmark::State& state, const SVariant& v) {
  LoadRun(state, v, false);
  if (state.error_occurred()) return;
  std::string why;
  const double peak = ImportPeakBytes(v, &why);
  if (peak < 0) {
    jxbench::Fail(std::string("peak memory of the ") + v.name + " import: " + why);
    return;
  }
  const double file = static_cast<double>(Bundle().daeBytes[Index(v)]);
  gImportFigures[Index(v)].peakMb = peak / 1e6;
  gImportFigures[Index(v)].fileMb = file / 1e6;
  state.counters["peak MB"] = peak / 1e6;
  state.counters["peak/file"] = peak / file;
}

// The reference of the import: the same file read through the file layer
// and parsed by TinyXML; true when the document's root is "COLLADA".
bool ParseOnce(const SVariant& v, std::string* text) {
  TFile file;
  if (!file.Open(str(DaeName(v).c_str()), kFileRead)) return false;
  text->resize(static_cast<size_t>(file.Size()));
  const bool read = file.Read(text->data(), static_cast<unsigned long>(text->size())) == text->size();
  file.Close();
  TiXmlDocument document;
  document.Parse(text->c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = document.RootElement();
  benchmark::DoNotOptimize(root);
  return read && !document.Error() && root && std::strcmp(root->Value(), "COLLADA") == 0;
}

void ImportRef(benchmark::State& state, const SVariant& v) {
  SModelBundle& bundle = Bundle();
  const size_t bytes = bundle.daeBytes[Index(v)];
  if (bytes == 0) return state.SkipWithError("the document was not made");
  bool ok = true;
  std::string text;
  const SKernelShare kernel;
  for (auto _ : state) ok &= ParseOnce(v, &text);
  if (!ok) return state.SkipWithError("the document did not parse");
  const auto [faults, sysMs] = kernel.Count(state);
  gImportFigures[Index(v)].faults[1] = faults;
  gImportFigures[Index(v)].sysMs[1] = sysMs;
  UpdateImportWhy();
  state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

// The whole import of a document, the function the callgrind probe counts.
JXBENCH_PROBED bool jxbench_model_import(int variant) {
  return LoadOnce(DaeName(kVariants[variant]), kVariants[variant]);
}

// The reference's read and parse of the same document, counted the same way.
JXBENCH_PROBED bool jxbench_model_parse(int variant) {
  std::string text;
  return ParseOnce(kVariants[variant], &text);
}

namespace {

// Runs inside the child that callgrind watches: one import of the plain
// grid ("import", "merge"), or one parse of it alone ("parse").
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_MODEL_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    Bundle(&kVariants[0]);
    const bool ok = std::strcmp(probe, "parse") == 0 ? jxbench_model_parse(0) : jxbench_model_import(0);
    if (!ok) state.SkipWithError("the probe's import or parse failed");
  }
}

// The merging function, named as callgrind shows it; the bench's check below
// fails when it counts nothing (renamed, or inlined away).
const char* const kMergeFunction = "CV52::TDAEModelParser::GetTVertMesh*";
// The document's load, which the import shares with every XML the engine
// reads: the text read and copied, the nesting-depth check, TinyXML's parse.
const char* const kLoadFunction = "CV52::TXmlDocument::LoadFile*";

void MergeShare(benchmark::State& state) {
  const double import = jxbench::CallgrindInstructions("JX_MODEL_PROBE=import", "jxbench_model_import");
  const double merge = import > 0 ? jxbench::CallgrindInstructions("JX_MODEL_PROBE=merge", kMergeFunction) : -1;
  const double parse = merge > 0 ? jxbench::CallgrindInstructions("JX_MODEL_PROBE=parse", "jxbench_model_parse") : -1;
  const double load = parse > 0 ? jxbench::CallgrindInstructions("JX_MODEL_PROBE=import", kLoadFunction) : -1;
  if (import <= 0 || merge <= 0 || parse <= 0 || load <= 0)
    return state.SkipWithError("the callgrind probes counted nothing");
  if (merge > import || load > import)
    return state.SkipWithError("the merge or the load counted more than the import around them");
  for (auto _ : state) state.SetIterationTime(import * 1e-9);
  state.counters["import Minstr"] = import / 1e6;
  state.counters["merge Minstr"] = merge / 1e6;
  state.counters["merge share"] = merge / import;
  state.counters["xml load share"] = load / import;
  // The pair's ratio in instructions, beside its ratio in time above.
  state.counters["parse Minstr"] = parse / 1e6;
  state.counters["import/parse instr"] = import / parse;
  gImportInstr = import;
  gParseInstr = parse;
  gMergeShare = merge / import;
  gLoadShare = load / import;
  UpdateImportWhy();
}

const bool kRegistered = [] {
  for (const SVariant& v : kVariants) {
    const std::string name = v.name;
    benchmark::RegisterBenchmark(("ModelLoad/" + name + "/ours").c_str(),
                                 [&v](benchmark::State& s) { LoadRun(s, v, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ModelLoad/" + name + "/ref").c_str(),
                                 [&v](benchmark::State& s) { LoadRun(s, v, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DaeImport/" + name + "/ours").c_str(),
                                 [&v](benchmark::State& s) { ImportOurs(s, v); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DaeImport/" + name + "/ref").c_str(),
                                 [&v](benchmark::State& s) { ImportRef(s, v); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("DaeImportInstr/ours", MergeShare)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return kAbout && kGoals;
}();

}  // namespace
