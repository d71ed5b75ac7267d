// A burst of 50 score changes in one tick, as a busy moment of a level
// makes them: each goes to the head table (TScoreTable::AddScore), to the
// status panel (TStatusWidget::AddPoints, which lays its score text out
// again) and shows a points pop-up (kind 2, its text laid out once).
//
//   ScoreBurst50/ours  the 50 changes through the level (goal: within 1.5x)
//   ScoreBurst50/ref   the engine's text layer laying out the same 100 texts
//                      directly: the score texts in the panel's box and font,
//                      the pop-ups' texts in theirs; it starts no effect
//   ScoreBurst50Effects/ours|ref  the same burst against the same 100 texts
//                      and each pop-up's effect started the bare way
//                      (bare_effect.h): its script in a fresh Lua state from
//                      the chunk compiled once, its records read, and the
//                      particle system it names started in a state of its
//                      own, kept until the burst's pop-ups go
//
// This world has no string table, so the panel's score format is empty and
// its score text is laid out empty: the split counters below show the
// pop-ups' share on their own.
//
// Counters of the "ours" run: the assets (textures among them) registered
// during the bursts, none expected once the first burst loaded the font and
// the effects, since laying text out draws nothing; and the texts laid out
// per burst.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/mode_display.h"
#include "bare_effect.h"
#include "bench_main.h"
#include "level_bench_world.h"
#include "core/asset.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/text/text_graphic.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/particlemanager.h"
#include "gameplay/scoretable.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "shell/iphonedisplay.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "a burst of 50 score changes in one tick (the head table, the panel's text laid out again, a points pop-up "
        "each) against laying out their texts directly") &&
    jxbench::Sides("ScoreBurst50",
                   "each change updates the head table and the panel (its text laid out) and starts a pop-up effect "
                   "script in a fresh Lua state, which lays out its own text",
                   "only the text layer laying out the same 100 texts: no effect script is started") &&
    jxbench::Sides(
        "ScoreBurst50Effects", "the same as ScoreBurst50/ours",
        "the same 100 texts laid out, and each pop-up's effect script run the bare way: a fresh Lua state over the C "
        "library's allocator, the chunk compiled once and loaded as bytecode, sfx_list read into plain records, and "
        "the particle system it names started in a state of its own, its Init's calls writing plain structs") &&
    jxbench::WhyMissed("ScoreBurst50Effects",
                       "not examined further: ours also makes each pop-up's effect objects (a sprite, a text, the "
                       "engine's particle system) and updates the head table and the panel, which the reference "
                       "does not") &&
    jxbench::WhyMissed("ScoreBurst50",
                       "each pop-up starts its effect script in a fresh Lua state, which the reference does not do at "
                       "all (the like-for-like pair beside it starts them)");

const bool kGoals = jxbench::Goal("ScoreBurst50", 1.5, "50 score changes against laying out their 100 texts") &&
                    jxbench::Goal("ScoreBurst50Effects", 1.5, "the same against the texts and the effects' starts");

constexpr int kChanges = 50;

// The fonts the panel and the pop-ups use, and the pop-ups' effects.
jxbench::TLevelBenchWorld& World() {
  static jxbench::TLevelBenchWorld sWorld("jxbench-scoreburst", {"fonts", "fx"});
  return sWorld;
}

void Ours(benchmark::State& state) {
  World();
  auto level = std::make_unique<TGameLevel>();
  level->mGameMode = TGameLevel::GM_PLAY;
  level->mStatusWidget = TStatusWidget::Create(1);
  level->mRootSprite->AddChild(level->mStatusWidget);
  level->mStatusWidget->Initialize(1, 1, 0);
  level->mStatusWidget->SetPassScore(100000);
  const TPoint at(TUnit(400), TUnit(300));
  const size_t assetsBefore = TAssetManager::GetInstance()->GetRegisteredCount();
  int points = 10;
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      points = points % 90 + 10;
      level->GetScoreTable().AddScore(points);
      level->mStatusWidget->AddPoints(points);
      level->AddParticle(points, at, 2, nullptr, str(), true);
    }
    // The pop-ups go before the next burst, outside the timing.
    state.PauseTiming();
    level->mParticles->Shutdown();
    level->mParticles = std::make_unique<TParticleManager>();
    level->mParticles->SetParentRef(level->mRootSprite.get());
    level->GetEffects().Update(10.0f);
    state.ResumeTiming();
  }
  // Where a burst's time goes: the score and the panel, then the pop-ups.
  using Clock = std::chrono::steady_clock;
  const auto a = Clock::now();
  for (int i = 0; i < kChanges; ++i) {
    level->GetScoreTable().AddScore(10);
    level->mStatusWidget->AddPoints(10);
  }
  const auto b = Clock::now();
  for (int i = 0; i < kChanges; ++i) level->AddParticle(10, at, 2, nullptr, str(), true);
  const auto c = Clock::now();
  state.counters["score_and_panel_us"] = std::chrono::duration<double, std::micro>(b - a).count();
  state.counters["popups_us"] = std::chrono::duration<double, std::micro>(c - b).count();
  state.counters["texts_per_burst"] = 2.0 * kChanges;
  state.counters["assets_made"] =
      static_cast<double>(TAssetManager::GetInstance()->GetRegisteredCount() - assetsBefore);
  level.reset();
}

// The texts of a burst, laid out by the text layer directly.
struct TBurstTexts {
  // The score board's box and font, and the pop-up's.
  TTextGraphic score{str("0"),
                     static_cast<uint32_t>(TUnit(120)),
                     static_cast<uint32_t>(TUnit(44)),
                     5,
                     str("fonts/vagrounded.mvec"),
                     static_cast<uint32_t>(TUnit(40)),
                     TColor(0, 0, 0, 1),
                     false};
  TTextGraphic popup{str("+10"),
                     static_cast<uint32_t>(TUnit(182)),
                     static_cast<uint32_t>(TUnit(42)),
                     0,
                     str("fonts/vagrounded.mvec"),
                     static_cast<uint32_t>(TUnit(42)),
                     TColor(1, 1, 0, 1),
                     false};
  int total = 0;

  void Change(int points) {
    total += points;
    score.SetText(str::getFormatted("%d", total));
    popup.SetText(str::getFormatted("<outline color=\"46380a\" size=\"2\">+%d</outline>", points));
    benchmark::DoNotOptimize(score.GetLineCount() + popup.GetLineCount());
  }
};

void Ref(benchmark::State& state) {
  World();
  TBurstTexts texts;
  int points = 10;
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      points = points % 90 + 10;
      texts.Change(points);
    }
  }
}

std::string ReadAsset(const std::string& name) {
  std::ifstream in("assets/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts, and each pop-up's effect script and the particle systems it
// names started with the Lua C API alone, every chunk compiled once.
void RefEffects(benchmark::State& state) {
  World();
  const char* const kPopUp = "fx/fx_normal_point_explosion.lua";
  const std::string effect = jxbench::CompileChunk(ReadAsset(kPopUp), kPopUp);
  std::vector<jxbench::SEffectRecord> records;
  if (effect.empty() || jxbench::BareEffectStart(effect, kPopUp, 1.0, records) == 0)
    return state.SkipWithError("the pop-up's effect script does not run bare");
  std::map<std::string, std::string> particleChunks;
  for (const jxbench::SEffectRecord& r : records)
    if (!r.particles.empty()) particleChunks[r.particles] = jxbench::CompileChunk(ReadAsset(r.particles), r.particles.c_str());
  TBurstTexts texts;
  std::vector<std::unique_ptr<jxbench::SBareParticles>> systems;
  int points = 10;
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      points = points % 90 + 10;
      texts.Change(points);
      jxbench::BareEffectStart(effect, kPopUp, 1.0, records);
      for (const jxbench::SEffectRecord& r : records) {
        if (r.particles.empty()) continue;
        systems.push_back(std::make_unique<jxbench::SBareParticles>());
        if (!systems.back()->Start(particleChunks[r.particles], r.particles.c_str(), 1.0))
          return state.SkipWithError("a pop-up's particle script does not start bare");
      }
    }
    // The pop-ups go before the next burst, outside the timing, as ours'.
    state.PauseTiming();
    systems.clear();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(Ours)->Name("ScoreBurst50/ours");
BENCHMARK(Ref)->Name("ScoreBurst50/ref");
BENCHMARK(Ours)->Name("ScoreBurst50Effects/ours");
BENCHMARK(RefEffects)->Name("ScoreBurst50Effects/ref");
