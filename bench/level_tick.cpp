// The level's play tick with its guests: TGameLevel::HandlePlayUpdate(20)
// and the effects' update, as UpdateGame runs them in play, on a level of
// 6, 24 and 96 guests, half of them waiting in line (six places and the
// overflow) and half seated at tables of four through the level's own
// operations. The guests run through their needs with nobody serving them;
// their patience is large enough that none runs out within the run.
//
// "LevelTick<n>": the 99th percentile of a tick against the 20 ms step
// (the reference run reports the step itself), so the ratio is the tick's
// share of its step; the 50th percentile and the split between the guest
// update, the particles and the effects (mean microseconds a tick) are
// counters, as is the mean cost a guest, which shows how the tick grows.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/mode_display.h"
#include "bench_main.h"
#include "level_bench_world.h"
#include "core/asset.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "shell/iphonedisplay.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "the level's play tick with 6, 24 and 96 guests (half waiting, half seated, unserved): the 99th percentile against "
    "the 20 ms step");

const bool kGoals =
    jxbench::Goal("LevelTick6", 0.01, "99th percentile of a play tick, share of the 20 ms step") &&
    jxbench::Goal("LevelTick24", 0.01, "99th percentile of a play tick, share of the 20 ms step") &&
    jxbench::Goal("LevelTick96", 0.04, "99th percentile of a play tick, share of the 20 ms step");

constexpr int kStepMs = 20;
constexpr int kTicks = 2000;

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct SResult {
  double p50 = 0, p99 = 0, guests = 0, particles = 0, effects = 0;
};

class TWorld : public jxbench::TLevelBenchWorld {
 public:
  // The sample content's guest animation: every state of every guest.
  TWorld() : TLevelBenchWorld("jxbench-leveltick", {"characters/guests/type0.png", "characters/guests/type0.xml"}) {}

  // A level in play with `n` guests.
  SResult Run(int n) {
    auto level = std::make_unique<TGameLevel>();
    level->mGameMode = TGameLevel::GM_PLAY;
    level->mGuestCount = n + 1;
    std::vector<std::shared_ptr<TWeddingGuest>> guests;
    std::vector<std::shared_ptr<TWeddingTable>> tables;
    const int seated = n / 2;
    for (int i = 0; i < n; ++i) {
      auto guest = TWeddingGuest::Create(507);
      guest->mLevel = level.get();
      str files[9];
      for (auto& f : files) f = str("characters/guests/type0");
      guest->LoadImage(files, i % 4);
      const int waits[TWeddingGuest::kWaits] = {500, 500, 800, 800, 800};
      guest->SetWaitTime(waits);
      guest->mPatience = guest->mMaxPatience = 100000000;
      level->mRootSprite->AddChild(guest);
      level->mGuests.push_back(guest.get());
      if (i < seated) {
        if (i % 4 == 0) {
          auto table = TWeddingTable::Create(506);
          table->mNumSeats = 4;
          level->mTables.push_back(table);
          tables.push_back(table);
        }
        guest->SetCurrentTable(tables.back().get(), i % 4);
        guest->PlayStateInfinite(TWeddingGuest::kStateIdle);
        guest->SetNextNeed(TWeddingGuest::kNeedGift);
        guest->ResetNeed();
      } else {
        guest->mPatienceFrozen = true;
        level->PutGuestInFirstValidSlot(guest.get());
      }
      guests.push_back(guest);
    }
    // Warm-up: every guest has come forward or made its first request.
    for (int t = 0; t < 100; ++t) Tick(*level);

    std::vector<double> ticks;
    ticks.reserve(kTicks);
    for (int t = 0; t < kTicks; ++t) {
      const auto begin = Clock::now();
      Tick(*level);
      ticks.push_back(Micros(Clock::now() - begin));
    }
    std::sort(ticks.begin(), ticks.end());
    SResult r;
    r.p50 = ticks[ticks.size() / 2];
    r.p99 = ticks[ticks.size() * 99 / 100];
    // The split, each part on its own.
    Clock::duration g{}, p{}, e{};
    for (int t = 0; t < kTicks / 4; ++t) {
      auto a = Clock::now();
      level->HandleGuestUpdate(kStepMs);
      auto b = Clock::now();
      level->UpdateParticle(kStepMs);
      auto c = Clock::now();
      level->GetEffects().Update(kStepMs / 1000.0f);
      auto d = Clock::now();
      g += b - a;
      p += c - b;
      e += d - c;
    }
    const double parts = kTicks / 4.0;
    r.guests = Micros(g) / parts;
    r.particles = Micros(p) / parts;
    r.effects = Micros(e) / parts;
    level.reset();
    return r;
  }

 private:
  static void Tick(TGameLevel& level) {
    level.HandlePlayUpdate(kStepMs);
    level.GetEffects().Update(kStepMs / 1000.0f);
  }
};

TWorld& World() {
  static TWorld sWorld;
  return sWorld;
}

void Ours(benchmark::State& state, int n) {
  SResult r;
  for (auto _ : state) {
    r = World().Run(n);
    state.SetIterationTime(r.p99 * 1e-6);
  }
  state.counters["p50_us"] = r.p50;
  state.counters["p99_us"] = r.p99;
  state.counters["p50_share_%"] = 100.0 * r.p50 / (kStepMs * 1000.0);
  state.counters["guests_us"] = r.guests;
  state.counters["particles_us"] = r.particles;
  state.counters["effects_us"] = r.effects;
  state.counters["us_per_guest_p50"] = r.p50 / n;
}

void Step(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kStepMs * 1e-3);
}

const bool kRegistered = [] {
  for (int n : {6, 24, 96}) {
    const std::string name = "LevelTick" + std::to_string(n);
    benchmark::RegisterBenchmark((name + "/ours").c_str(), [n](benchmark::State& s) { Ours(s, n); })
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark((name + "/ref").c_str(), Step)->Iterations(1)->UseManualTime();
  }
  return true;
}();

}  // namespace
