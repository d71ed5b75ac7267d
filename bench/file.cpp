// The file system against the C library and a plain map.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_scratch.h"
#include "core/file/file.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "64 MB read in 64 KB chunks against fread; a resource path translated among 10,000 keys against a map; 1,000 "
    "archive entries against as many loose files");

const bool kGoals = jxbench::Goal("Read64MB", 1.1) && jxbench::Goal("Translate10k", 10.0) &&
                    jxbench::AtMost("Translate10k", "ns/lookup", 1000) &&
                    jxbench::Goal("OpenRead1000", 1.0, "archive entries vs loose files");

// One scratch tree for the whole run, in a fresh working directory.
struct TTree {
  std::string root;
  // The scratch folder becomes the working directory first, since every path below is relative to
  // it.
  TTree() {
    root = jxbench::EnterScratchFolder("jxbench");
    mkdir("assets", 0700);
    mkdir("assets/keys", 0700);
    mkdir("assets/loose", 0700);
    std::string big(64 << 20, 'x');
    Write("big.bin", big);
    // Empty files are enough here: the translation cases use only their names.
    for (int i = 0; i < 10000; ++i) Write("assets/keys/k" + std::to_string(i), "");
    // 1,000 entries of 1 KB, as loose files and as one archive.
    std::string table, data;
    // Each table entry takes 19 bytes: one for the name's length, 10 for the name ("e/" and eight
    // digits), and 4 each for offset and length. The table is therefore 19,000 bytes.
    const uint32_t headers = 1000 * (1 + 10 + 8);
    for (int i = 0; i < 1000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "e/%08d", i);
      const std::string body(1024, static_cast<char>('a' + i % 26));
      // Skipping "e/" gives the loose file the same eight digits as its archive entry, so
      // OpenReadAll can build both names from one pattern.
      Write(std::string("assets/loose/") + (name + 2), body);
      table.push_back(10);
      table += name;
      // Offsets count from the start of the archive: 8 bytes of mark and count, the whole table,
      // then the bodies so far. Entry 0 starts at 19,008 and entry 1 at 20,032.
      const uint32_t off = 8 + headers + static_cast<uint32_t>(data.size()), len = 1024;
      table.append(reinterpret_cast<const char*>(&off), 4);
      table.append(reinterpret_cast<const char*>(&len), 4);
      data += body;
    }
    const uint32_t count = 1000;
    Write("assets/pack.jxp", "JXPK" + std::string(reinterpret_cast<const char*>(&count), 4) + table + data);
    // The scan comes last, once the keys, loose files and archive are all on disk.
    TFile::ScanForResources();
  }
  ~TTree() { jxbench::RemoveTree(root); }
  static void Write(const std::string& path, const std::string& bytes) { jxbench::WriteFile(path, bytes); }
};

// Built on the first call, so each case that needs the files calls it before its timed loop and
// keeps the set-up out of the measurement.
TTree& Tree() {
  static TTree sTree;
  return sTree;
}

void ReadOurs(benchmark::State& state) {
  Tree();
  std::vector<char> buf(64 << 10);
  for (auto _ : state) {
    // The file is opened and closed in every pass, as in the reference, so both sides pay for that
    // as well as for the 1,024 full reads and the empty one that ends the loop.
    TFile f;
    f.Open("::big.bin", kFileRead);
    size_t total = 0;
    for (unsigned long n; (n = f.Read(buf.data(), buf.size())) > 0;) total += n;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * (64 << 20));
}

void ReadRef(benchmark::State& state) {
  Tree();
  std::vector<char> buf(64 << 10);
  for (auto _ : state) {
    FILE* f = std::fopen("big.bin", "rb");
    size_t total = 0;
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * (64 << 20));
}

void TranslateOurs(benchmark::State& state) {
  Tree();
  std::vector<str> names;
  // Every seventh key gives 1,429 names spread over the whole set; the loop cycles through them
  // instead of repeating one lookup.
  for (int i = 0; i < 10000; i += 7) names.push_back(str(("keys/k" + std::to_string(i)).c_str()));
  size_t i = 0;
  for (auto _ : state) {
    str loc = TFile::TranslateResource(names[i++ % names.size()], true);
    benchmark::DoNotOptimize(loc.GetData());
  }
  jxbench::TimePerItem(state, "ns/lookup", 1);
}

void TranslateRef(benchmark::State& state) {
  std::map<std::string, std::string> map;
  for (int i = 0; i < 10000; ++i) map["keys/k" + std::to_string(i)] = "assets/keys/k" + std::to_string(i);
  std::vector<std::string> names;
  for (int i = 0; i < 10000; i += 7) names.push_back("keys/k" + std::to_string(i));
  size_t i = 0;
  for (auto _ : state) {
    // The result is copied into a new string, so the reference also pays for handing back a path.
    // Each name is a key of the map, so find cannot miss.
    std::string loc = map.find(names[i++ % names.size()])->second;
    benchmark::DoNotOptimize(loc.data());
  }
}

// Both sides read through TFile; only the folder differs, "e" for the archive entries and "loose"
// for the separate files. The ratio therefore compares the two kinds of storage, not two
// libraries.
void OpenReadAll(benchmark::State& state, const char* folder) {
  Tree();
  std::vector<str> names;
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s/%08d", folder, i);
    names.push_back(str(name));
  }
  char buf[4096];
  for (auto _ : state) {
    size_t total = 0;
    for (const str& n : names) {
      TFile f;
      f.Open(n, kFileRead);
      for (unsigned long got; (got = f.Read(buf, sizeof buf)) > 0;) total += got;
    }
    // 1,000 bodies of 1,024 bytes make 1,024,000; a file that failed to open or came up short
    // would otherwise pass as a faster run.
    if (total != 1000 * 1024) state.SkipWithError("short read");
    benchmark::DoNotOptimize(total);
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Read64MB/ours", ReadOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Read64MB/ref", ReadRef)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Translate10k/ours", TranslateOurs);
  benchmark::RegisterBenchmark("Translate10k/ref", TranslateRef);
  benchmark::RegisterBenchmark("OpenRead1000/ours", OpenReadAll, "e")->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("OpenRead1000/ref", OpenReadAll, "loose")->Unit(benchmark::kMicrosecond);
  // kGoals is defined earlier in the same file, so it is already initialised when this runs,
  // before main.
  return kGoals;
}();

}  // namespace
