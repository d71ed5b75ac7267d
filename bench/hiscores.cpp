// A score recorded into a full 500-row table with its enciphered,
// crash-safe save (temporary file, flush, rename, folder flush), against
// enciphering the same XML text with Nettle's Blowfish called directly and
// writing it with fwrite and rename. The reference neither builds the text
// nor ranks the table; "RecordVsFlush" gives it the same flushes by hand,
// which shows what the store itself costs; "RecordInstructions" counts
// instructions under callgrind (valgrind on the path), the stable measure
// on a loaded machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <nettle/blowfish.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_main.h"
#include "bench_scratch.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/hiscores/jxhiscores.h"
#include "core/services.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "a score recorded into a full 500-row table with its enciphered, crash-safe save, against enciphering the same "
        "XML with the cipher library and writing it with fwrite and rename") &&
    jxbench::Sides(
        "Record",
        "records the score, writes the enciphered store crash-safe: temporary file, flush, rename, folder flush",
        "enciphers the same text and writes it with fwrite and rename, without any flush") &&
    jxbench::Sides("RecordVsFlush", "the same as Record/ours",
                   "the same as Record/ref, with the same two flushes done by hand") &&
    jxbench::WhyMissed("Record",
                       "the crash-safe write's two flushes are most of our time, and the reference makes none");

// The key text and the key bytes it stands for.
const char* const kKeyText = "abcdefghiAAA";
const uint8_t kKeyBytes[9] = {0x69, 0xB7, 0x1D, 0x79, 0xF8, 0x21, 0x88, 0x00, 0x00};
constexpr int kProbeRecords = 20;

const bool kGoals =
    jxbench::Goal("Record", 1.5, "one score into a full table and its save; ours flushes to the disk, the ref does not") &&
    jxbench::Goal("RecordVsFlush", 1.5, "the same, the ref with the same flushes by hand") &&
    jxbench::Goal("RecordInstructions", 1.5, "instructions a record (callgrind)");

// A scratch user folder and a full table: 500 profiles' scores in "arcade".
struct TWorld {
  std::string root;
  std::string user;
  std::string path;
  std::unique_ptr<TJxHiscores> scores;
  std::string text;  // the store's XML text once full
  int next = 0;

  TWorld() {
    root = jxbench::EnterScratchFolder("jxbench-hiscores");
    user = root + "/user";
    mkdir(user.c_str(), 0700);
    path = user + "/hiscore.dat";
    TFile::SetUserDataDirs(user.c_str(), "", "", "");
    TConfig::Set(TConfig::kEncryptionKey, kKeyText);
    TConfig::Set(TConfig::kGameVersion, "1.4");
    scores = std::make_unique<TJxHiscores>(false);
    scores->SetProperty(TJxHiscores::kTableName, "arcade");
    for (int i = 0; i < TJxHiscoreTable::kMaxRows; ++i) {
      scores->SetProperty(TJxHiscores::kProfileName, str::getFormatted("player %d", i % 5));
      scores->RecordScore(100000 - i * 150, false, str::getFormatted("level=%d;stars=%d", i % 40, i % 4));
    }
    scores->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
    scores->GetData().mSaveEnabled = true;
    text = scores->BuildStoreText();
  }
  ~TWorld() {
    scores.reset();
    TEngineServices::Reset();
    TFile::ShutDownFileSystem();
    jxbench::RemoveTree(root);
  }
  // A score somewhere inside the table, so one row goes in and one falls out.
  int NextScore() {
    next = (next + 7919) % 70000;
    return 30000 + next;
  }
};

TWorld& World() {
  static TWorld sWorld;
  return sWorld;
}

struct TRef {
  blowfish_ctx ctx;
  std::string user;
  std::string path;
  std::string temp;
  std::string out;
  explicit TRef(const TWorld& w) : user(w.user), path(w.path), temp(w.path + ".ref") {
    blowfish_set_key(&ctx, sizeof kKeyBytes, kKeyBytes);
  }
  bool Save(const std::string& text, bool flushes) {
    const size_t plain = text.size() + 1;
    const size_t pad = 8 - plain % 8;
    out.assign(text.c_str(), plain);
    out.append(pad, static_cast<char>(pad));
    blowfish_encrypt(&ctx, out.size(), reinterpret_cast<uint8_t*>(out.data()),
                     reinterpret_cast<const uint8_t*>(out.data()));
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (flushes) ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (flushes) {
      const int dir = open(user.c_str(), O_RDONLY | O_DIRECTORY);
      ok = ok && dir >= 0 && fsync(dir) == 0;
      if (dir >= 0) close(dir);
    }
    return ok;
  }
};

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * World().text.size()));
  state.counters["KiB"] = static_cast<double>(World().text.size()) / 1024.0;
}

void Ours(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    w.scores->RecordScore(w.NextScore(), false, "level=12;stars=3");
    if (w.scores->GetScoreCount(true) != TJxHiscoreTable::kMaxRows) state.SkipWithError("the table is not full");
  }
  Report(state);
}

void Ref(benchmark::State& state, bool flushes) {
  TWorld& w = World();
  TRef ref(w);
  for (auto _ : state)
    if (!ref.Save(w.text, flushes)) state.SkipWithError("write failed");
  Report(state);
}

}  // namespace

// Where callgrind counts (whole call trees, by name).
JXBENCH_PROBED void jxbench_hiscores_ours(TWorld* w, int records) {
  for (int i = 0; i < records; ++i) w->scores->RecordScore(w->NextScore(), false, "level=12;stars=3");
}

JXBENCH_PROBED void jxbench_hiscores_ref(TRef* ref, const std::string* text, int records) {
  for (int i = 0; i < records; ++i) ref->Save(*text, false);
}

namespace {

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_HISCORES_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    TWorld& w = World();
    if (std::strcmp(probe, "ref") == 0) {
      TRef ref(w);
      ref.Save(w.text, false);
      jxbench_hiscores_ref(&ref, &w.text, kProbeRecords);
    } else {
      w.scores->RecordScore(w.NextScore(), false, "");
      jxbench_hiscores_ours(&w, kProbeRecords);
    }
  }
}

double InstructionsPerRecord(const char* probe) {
  const double total = jxbench::CallgrindInstructions(std::string("JX_HISCORES_PROBE=") + probe,
                                                      std::string("jxbench_hiscores_") + probe);
  return total < 0 ? -1 : total / kProbeRecords;
}

void Instructions(benchmark::State& state, const char* probe) {
  const double value = InstructionsPerRecord(probe);
  if (value < 0) return state.SkipWithError("the callgrind probe failed");
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
  state.counters["instr/record"] = value;
}

const bool kRegistered = [] {
  if (std::getenv("JX_HISCORES_PROBE")) {
    benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
    return kGoals;
  }
  benchmark::RegisterBenchmark("Record/ours", Ours)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Record/ref", Ref, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("RecordVsFlush/ours", Ours)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("RecordVsFlush/ref", Ref, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("RecordInstructions/ours", Instructions, "ours")->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("RecordInstructions/ref", Instructions, "ref")->Iterations(1)->UseManualTime();
  return kGoals;
}();

}  // namespace
