// Saving and loading a store of 5 profiles with 200 values each, against
// writing and reading the same bytes with fwrite and fread. Both of ours are
// bound by the block cipher, and our save also flushes the file and its
// folder; the "VsCipher" cases weigh them against that unavoidable work done
// by hand (the cipher called directly over the same bytes, and for the save
// the same flushes), which shows what the store itself costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/encrypt.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "core/prefs.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "a store of 5 profiles x 200 values saved and loaded, against fwrite and fread of the same bytes, and against "
        "the cipher and the same flushes done by hand") &&
    jxbench::Sides("Save", "enciphers the store and writes it crash-safe with two flushes",
                   "a bare fwrite of the same bytes, without cipher or flush") &&
    jxbench::Sides("SaveVsCipher", "the same as Save/ours", "the cipher and the same two flushes done by hand") &&
    jxbench::Sides("Load", "reads, deciphers and builds the maps of the store", "a bare fread of the same bytes") &&
    jxbench::Sides("LoadVsCipher", "the same as Load/ours", "fread and the cipher done by hand") &&
    jxbench::WhyMissed("Save",
                       "the two flushes' writeback is charged to the saving thread, while a bare fwrite leaves its "
                       "pages to the kernel's flusher");

constexpr int kProfiles = 5;
constexpr int kValuesPerProfile = 200;

const bool kGoals =
    jxbench::Goal("Save", 10.0, "the cipher and two flushes against a bare fwrite") &&
    jxbench::Goal("SaveVsCipher", 1.5, "the store's own work on top of cipher and flushes") &&
    jxbench::Goal("Load", 150.0, "the cipher against a bare fread") &&
    jxbench::Goal("LoadVsCipher", 2.0, "the maps of 1000 values on top of fread and cipher") &&
    jxbench::AtMost("Save", "wall_ms/save", 5, "flushes included") &&
    jxbench::AtMost("Load", "wall_ms/load", 5);

// One scratch user folder for the run, holding a saved store.
struct TTree {
  std::string root;
  std::string user;
  std::string image;  // the store's bytes as saved
  std::unique_ptr<TPrefs> prefs;

  TTree() {
    char tmpl[] = "/tmp/jxbench-prefs-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    user = root + "/user";
    mkdir(user.c_str(), 0700);
    TFile::SetUserDataDirs(user.c_str(), "", "", "");
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "YmVuY2hrZXlA");
    TPlatform::SetConfig(TPlatform::kInstallKey, "bench-install");
    prefs = std::make_unique<TPrefs>(true);
    for (int p = 0; p < kProfiles; ++p) {
      for (int v = 0; v < kValuesPerProfile; ++v) {
        const str name = str::getFormatted("level%d_value%d", v / 4, v);
        if (v % 3 == 0)
          prefs->SetStr(name, str::getFormatted("player %d finished stage %d", p, v), p, false);
        else
          prefs->SetInt(name, v * 1000 + p, p, false);
      }
    }
    if (!prefs->SavePrefs()) std::abort();
    FILE* f = std::fopen((user + "/prefs.dat").c_str(), "rb");
    if (!f) std::abort();
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) image.append(buf, n);
    std::fclose(f);
  }
  ~TTree() {
    prefs.reset();
    TFile::ShutDownFileSystem();
    nftw(root.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
      return (type == FTW_DP || type == FTW_D) ? rmdir(p) : unlink(p);
    }, 16, FTW_DEPTH | FTW_PHYS);
  }
};

TTree& Tree() {
  static TTree sTree;
  return sTree;
}

// The wall time an iteration took, as a person waits for it (the flushes'
// waits for the disk included, which the thread's CPU time leaves out).
class TWallClock {
 public:
  double MsPerIteration(const benchmark::State& state) const {
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - mStart;
    return state.iterations() > 0 ? ms.count() / static_cast<double>(state.iterations()) : 0;
  }

 private:
  std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Tree().image.size()));
  state.counters["KiB"] = static_cast<double>(Tree().image.size()) / 1024.0;
}

void SaveOurs(benchmark::State& state) {
  TTree& t = Tree();
  const TWallClock clock;
  for (auto _ : state)
    if (!t.prefs->SavePrefs()) state.SkipWithError("save failed");
  state.counters["wall_ms/save"] = clock.MsPerIteration(state);
  Report(state);
}

void SaveRef(benchmark::State& state) {
  TTree& t = Tree();
  const std::string path = t.user + "/ref.dat";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(t.image.data(), 1, t.image.size(), f) != t.image.size()) state.SkipWithError("write failed");
    if (f) std::fclose(f);
  }
  Report(state);
}

// Any key costs the cipher the same per block.
const uint8_t kAnyKey[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

size_t WholeBlocks(size_t n) { return n - n % 8; }

// The same bytes enciphered by the cipher itself and written as durably as
// our save writes them.
void SaveVsCipherRef(benchmark::State& state) {
  TTree& t = Tree();
  const std::string temp = t.user + "/ref.tmp", path = t.user + "/ref.dat";
  TBlowfish cipher;
  cipher.Init(kAnyKey, sizeof kAnyKey);
  std::vector<uint8_t> out(t.image.size());
  for (auto _ : state) {
    cipher.EncryptBlocks(out.data(), reinterpret_cast<const uint8_t*>(t.image.data()), WholeBlocks(out.size()));
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fflush(f) == 0 &&
              fsync(fileno(f)) == 0;
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    const int dir = open(t.user.c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && dir >= 0 && fsync(dir) == 0;
    if (dir >= 0) close(dir);
    if (!ok) state.SkipWithError("write failed");
  }
  Report(state);
}

void LoadOurs(benchmark::State& state) {
  Tree();
  const TWallClock clock;
  for (auto _ : state) {
    TPrefs prefs(false);
    if (prefs.GetNumUsers() != kProfiles) state.SkipWithError("the store did not load");
    benchmark::DoNotOptimize(prefs.GetInt("level0_value1", 0, 0));
  }
  state.counters["wall_ms/load"] = clock.MsPerIteration(state);
  Report(state);
}

void LoadRef(benchmark::State& state, bool decipher) {
  TTree& t = Tree();
  const std::string path = t.user + "/prefs.dat";
  std::vector<uint8_t> buffer(t.image.size()), plain(t.image.size());
  for (auto _ : state) {
    // A load keys its cipher every time, as ours does.
    TBlowfish cipher;
    if (decipher) cipher.Init(kAnyKey, sizeof kAnyKey);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size()) state.SkipWithError("read failed");
    if (f) std::fclose(f);
    if (decipher) cipher.DecryptBlocks(plain.data(), buffer.data(), WholeBlocks(buffer.size()));
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(buffer.data());
  }
  Report(state);
}

}  // namespace

BENCHMARK(SaveOurs)->Name("Save/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveRef)->Name("Save/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveOurs)->Name("SaveVsCipher/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveVsCipherRef)->Name("SaveVsCipher/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadOurs)->Name("Load/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadRef, plain, false)->Name("Load/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadOurs)->Name("LoadVsCipher/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadRef, cipher, true)->Name("LoadVsCipher/ref")->Unit(benchmark::kMicrosecond);
