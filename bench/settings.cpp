// A write through the game's settings (SetCurrentLevel, which stores the
// level and saves the enciphered store) against SavePrefs of the same store
// called directly: the facade should add nothing measurable to the save it
// asks for. The venue's last level is above the level set, so each write
// saves once. Wall time (both flush the file and its folder, so it is
// noisy) and, stable, callgrind's instruction counts per write.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "bench_main.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/prefs.h"
#include "core/services.h"
#include "mobile/profiles/profilesmodule.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "a settings write (SetCurrentLevel, which saves the enciphered store) against SavePrefs of the same store called "
    "directly");

constexpr int kProfiles = 3;
constexpr int kValuesPerProfile = 60;
constexpr int kProbeTrips = 200;

const bool kGoals = jxbench::Goal("SettingsWrite", 1.1, "SetCurrentLevel against SavePrefs of the same store") &&
                    jxbench::Goal("SettingsWriteInstructions", 1.1, "the same in instructions per write");

// A scratch user folder with the profiles module's store and the settings.
struct TWorld {
  std::string root;
  TSettings* settings = nullptr;
  TPrefsBase* prefs = nullptr;

  TWorld() {
    char tmpl[] = "/tmp/jxbench-settings-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    const std::string user = root + "/user";
    mkdir(user.c_str(), 0700);
    TFile::SetUserDataDirs(user.c_str(), "", "", "");
    TConfig::Set(TConfig::kEncryptionKey, "YmVuY2hrZXlA");
    TConfig::Set(TConfig::kInstallKey, "bench-install");
    if (!TProfilesModule::Create()) std::abort();
    settings = TSettings::CreateSettings();
    prefs = settings->GetPreferences();
    for (int p = 0; p < kProfiles; ++p) {
      settings->CreateNewUser(str::getFormatted("player %d", p));
      for (int v = 0; v < kValuesPerProfile; ++v)
        prefs->SetInt(str::getFormatted("Score%d.%d", v / 10 + 1, v % 10 + 1), v * 100 + p, p, false);
    }
    settings->SetCurrentVenue(1);
    settings->SetLastLevelReachedForVenue(1, 9);
    if (!prefs->SavePrefs()) std::abort();
  }
  ~TWorld() {
    TEngineServices::Reset();
    TFile::ShutDownFileSystem();
    nftw(root.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
      return (type == FTW_DP || type == FTW_D) ? rmdir(p) : unlink(p);
    }, 16, FTW_DEPTH | FTW_PHYS);
  }
};

TWorld& World() {
  static TWorld sWorld;
  return sWorld;
}

JXBENCH_PROBED void jxbench_settings_writes_ours(TSettings* settings, int trips) {
  for (int i = 0; i < trips; ++i) settings->SetCurrentLevel(3);
}

JXBENCH_PROBED void jxbench_settings_writes_ref(TPrefsBase* prefs, int trips) {
  for (int i = 0; i < trips; ++i) prefs->SavePrefs();
}

void Ours(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) w.settings->SetCurrentLevel(3);
  if (w.settings->GetLastLevelReachedForVenue(1) != 9) state.SkipWithError("the last level moved");
}

void Ref(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state)
    if (!w.prefs->SavePrefs()) state.SkipWithError("save failed");
}

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_SETTINGS_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    TWorld& w = World();
    if (std::strcmp(probe, "ours") == 0) {
      w.settings->SetCurrentLevel(3);
      jxbench_settings_writes_ours(w.settings, kProbeTrips);
    } else {
      w.prefs->SavePrefs();
      jxbench_settings_writes_ref(w.prefs, kProbeTrips);
    }
  }
}

void Instructions(benchmark::State& state, bool ours) {
  const double total =
      jxbench::CallgrindInstructions("JX_SETTINGS_PROBE=" + std::string(ours ? "ours" : "ref"),
                                     ours ? "jxbench_settings_writes_ours" : "jxbench_settings_writes_ref");
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double perWrite = total / kProbeTrips;
  for (auto _ : state) state.SetIterationTime(perWrite * 1e-9);
  state.counters["instr/write"] = perWrite;
}

void InstructionsOurs(benchmark::State& state) { Instructions(state, true); }
void InstructionsRef(benchmark::State& state) { Instructions(state, false); }

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("SettingsWrite/ours", Ours)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SettingsWrite/ref", Ref)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SettingsWriteInstructions/ours", InstructionsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("SettingsWriteInstructions/ref", InstructionsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return kGoals;
}();

}  // namespace
