// A serving rush on the first sample level scaled to 24 guests, played
// through the level harness as the game runs it (the level's window, its
// task run by the window manager in 20 ms ticks, the manual clock).
//
// The level: a copy of the sample level's file, written into the run's
// folder laid over the content, with four more tables of four chairs (six
// in all), its guest list filled up to 24 guests of the four types, each
// patient enough that nobody leaves within the run, and three mood boosts.
// Every guest is dragged to a chair through the level's touch functions,
// the chef cooks until the counter is full, and then the rush: every few
// ticks a tap through TGameLevel::OnGameTouchDown, in turn on a stack of
// the counter, a seated guest with a request, the gift table (or the head
// table), another guest, the dish bin and the planner's table, so the
// characters search paths and walk while the guests eat and ask.
//
// The rush runs twice over: first as frames (the harness's tick: the run
// loop and the window manager's update, which runs the level's task), then
// as play ticks alone (TGameLevel::HandlePlayUpdate(20) and the effects'
// update, as the level's task runs them in play), each with the tap that
// falls in it.
//
// "ServingRush": the 99th percentile of a play tick against the 20 ms step
// (the reference run reports the step itself), so the ratio is the tick's
// share of its step. Counters: the worst play tick and the worst frame,
// the path finders' expansions in each and the share of it they make, the
// frames' 99th percentile, and what the rush did (guests seated, taps,
// ticks in which each character moved, guests past their
// appetizer). An expansion's cost is measured in the same process: a copy
// of the server's own finder, on the rush's floor, searching across it.
//
// Expansions per tick are read from each character's finder: a change of
// its count or of her target marks a new search (which ends within the
// call on this floor). A second search in one tick by the same character,
// or a repeat of the same search to the same target, is not seen, so the
// count is a lower bound.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/itemtable.h"
#include "gameplay/levelprofile.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/waitresspathfinding.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"

using namespace CV52;

namespace {

const bool kGoals =
    jxbench::Goal("ServingRush", 0.02, "99th percentile of a rush tick, 24 guests, share of the 20 ms step");

constexpr int kStepMs = 20;
constexpr int kGuests = 24;
constexpr int kRushTicks = 2000;
constexpr int kTapEvery = 4;

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Appended to the sample level's file: the floor and the guest list grown
// to the rush's size, in the file's own terms.
const char* const kScaleUp = R"(
-- Scaled up for the serving rush: six tables of four, 24 guests, three
-- mood boosts for the planner to fetch.
do
  local tables = gameObject.availableTables
  local more = { { 300, 180, "blue" }, { 560, 180, "red" }, { 300, 480, "blue" }, { 560, 480, "red" } }
  for _, p in ipairs(more) do
    tables[#tables + 1] = { tableID = #tables + 1, numChairs = 4, x = p[1], y = p[2],
      tableImage = "tables/table_" .. p[3], markImage = "tables/mark_" .. p[3], color = p[3] }
  end
  local guests = gameObject.guestList
  while #guests < 24 do guests[#guests + 1] = Guest { type = #guests % 4, comment = "plain" } end
  for _, g in ipairs(guests) do g.tolerance = 100000000 end
  numMoodBoosts = 3
end
)";

struct SPhase {
  double p50 = 0, p99 = 0, worst = 0;
  uint64_t worstExpansions = 0;
};

struct SResult {
  bool ok = false;
  int seated = 0, taps = 0, served = 0;
  int plannerWalkTicks = 0, serverWalkTicks = 0;
  SPhase frame, play;
  uint64_t totalExpansions = 0;
  double usPerExpansion = 0;
};

class TRush : public leveltest::LevelPlayTest {
 public:
  TRush() {
    // The harness finds the sample content by the tests' data folder.
    setenv("JX_TEST_DATA", JX_SOURCE_DIR "/tests/data", 0);
    const std::string& overlay = MakeOverlay("jxbench-rush");
    jxTestWriteFile(overlay + "/scripts/game1.1.lua", SampleAsset("scripts/game1.1.lua") + kScaleUp);
  }
  void TestBody() override {}

  SResult Run() {
    SResult r;
    SetUp();
    if (HasFatalFailure()) return r;
    TGameLevel* level = PlayLevel(1, 0);
    if (level && level->mGuests.size() == size_t(kGuests) && WaitForAllGuests(level, 3000)) r = Rush(level);
    TearDown();
    return r;
  }

 private:
  static TPoint Centre(const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

  // Every guest dragged from the head of the line to a chair, table by
  // table; a drag that did not take (the next guest still walking up) is
  // tried again after a few ticks.
  int SeatEveryone(TGameLevel* level) {
    int seated = 0;
    for (const auto& table : level->mTables) {
      for (int seat = 0; seat < table->mNumSeats; ++seat) {
        for (int attempt = 0; attempt < 20; ++attempt) {
          TWeddingGuest* guest = level->mWaitingSlots[0];
          if (!guest) {
            Ticks(5);
            continue;
          }
          TRect chair;
          table->GetChair(seat)->GetChairRect(&chair);
          // The chairs' zones overlap: the right end of this one's is its own.
          DragOnFloor(level, Centre(guest->GetTappingRect()), TPoint(chair.right + TUnit(20) - 1, Centre(chair).y));
          if (guest->GetCurrentTable() == table.get()) {
            ++seated;
            break;
          }
          Ticks(5);
        }
      }
    }
    return seated;
  }

  static bool BinCentre(const std::shared_ptr<TDishBin>& bin, TPoint* out) {
    if (!bin) return false;
    TRect r;
    bin->GetSpriteRect(&r, -1);
    *out = Centre(r);
    return true;
  }

  // The next tap of the rush, in turn: a stack of the counter, a seated
  // guest with a request, the gift table or, without one, the head table
  // (the gifts taken from the guests go there), another guest, the dish bin,
  // the planner's table (she walks to it while she has mood boosts).
  bool NextTap(TGameLevel* level, int n, TPoint* out) {
    switch (n % 6) {
      case 0: {
        if (!level->mItemTable) return false;
        TRect r(0, 0, 0, 0);
        level->mItemTable->GetObstacleRect((n / 6) % TItemTable::kCourses, &r);
        if (r.right <= r.left) return false;
        *out = Centre(r);
        return true;
      }
      case 1:
      case 3: {
        const size_t count = level->mGuests.size();
        for (size_t i = 0; i < count; ++i) {
          TWeddingGuest* guest = level->mGuests[(size_t(n) * 7 + i) % count];
          const int need = guest->GetCurrentNeed();
          if (!guest->GetCurrentTable() || need < TWeddingGuest::kNeedGift || need > TWeddingGuest::kNeedCoffee) continue;
          *out = Centre(guest->GetTappingRect());
          return true;
        }
        return false;
      }
      case 2:
        if (BinCentre(level->mGiftTable, out)) return true;
        // Without a gift table the gifts go to the head table.
        *out = TPoint(TUnit(600) + THandheldPlatform::GetDevicePaddingX(), TUnit(60) + THandheldPlatform::GetDevicePaddingY());
        return true;
      case 4: return BinCentre(level->mDishBin, out);
      default: return BinCentre(level->mBriselTable, out);
    }
  }

  SResult Rush(TGameLevel* level) {
    SResult r;
    r.seated = SeatEveryone(level);
    // The counter full: the chef works through every course ordered.
    TickUntil([&] { return level->mItemTable && level->mQueue.empty(); }, 1000);
    // Both characters: the planner and the server.
    std::vector<TWeddingWaitress*> chars;
    for (const auto& w : level->mWaitresses) chars.push_back(w.get());
    std::vector<uint64_t> lastCount(chars.size());
    std::vector<TPoint> lastTarget(chars.size()), lastAt(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
      lastCount[i] = chars[i]->GetPathfinding().GetExpansions();
      lastTarget[i] = chars[i]->mTarget;
      lastAt[i] = chars[i]->GetPosition();
    }
    std::vector<double> ticks;
    std::vector<uint64_t> expansions;
    ticks.reserve(kRushTicks);
    expansions.reserve(kRushTicks);
    int tapN = 0;
    SLevelProfile profile;
    level->mProfile = &profile;
    struct SDetail {
      double us;
      int phase, tick, tapKind;
      uint64_t allocs;
      size_t sounds;
      long effects;
      SLevelProfile parts;
    };
    std::vector<SDetail> detail;
    detail.reserve(2 * kRushTicks);
    // Phase 1, the frames: each tick the harness's (the run loop, the window
    // manager's update running the level's task), with the tap in it.
    // Phase 2, the play ticks alone, as the level's task runs them in play:
    // the tap, TGameLevel::HandlePlayUpdate and the effects' update.
    for (int phase = 0; phase < 2; ++phase) {
      ticks.clear();
      expansions.clear();
      for (int t = 0; t < kRushTicks; ++t) {
        TPoint tap;
        const bool tapping = t % kTapEvery == 0 && NextTap(level, tapN++, &tap);
        profile.Clear();
        const size_t soundsBefore = mSounds.size();
        const size_t effectsBefore = level->GetEffects().GetCount();
        jxbench::StartCountingAllocations();
        const auto begin = Clock::now();
        if (tapping) {
          TLevelProfileScope timed(&profile, SLevelProfile::kInput);
          level->OnGameTouchDown(tap);
        }
        if (phase == 0) {
          Tick();
        } else {
          level->HandlePlayUpdate(kStepMs);
          TLevelProfileScope timed(&profile, SLevelProfile::kEffects);
          level->GetEffects().Update(kStepMs / 1000.0f);
        }
        ticks.push_back(Micros(Clock::now() - begin));
        const uint64_t allocs = jxbench::StopCountingAllocations();
        if (getenv("JX_RUSH_DETAIL"))
          detail.push_back({ticks.back(), phase, t, tapping ? (tapN - 1) % 6 : -1, allocs,
                            mSounds.size() - soundsBefore,
                            long(level->GetEffects().GetCount()) - long(effectsBefore), profile});
        r.taps += tapping ? 1 : 0;
        uint64_t e = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
          const uint64_t count = chars[i]->GetPathfinding().GetExpansions();
          const TPoint target = chars[i]->mTarget;
          const bool retargeted = target.x != lastTarget[i].x || target.y != lastTarget[i].y;
          if (count != lastCount[i] || retargeted) e += count >= lastCount[i] && !retargeted ? count - lastCount[i] : count;
          lastCount[i] = count;
          lastTarget[i] = target;
          const TPoint at = chars[i]->GetPosition();
          if (at.x != lastAt[i].x || at.y != lastAt[i].y) {
            if (chars[i]->GetType() == TWeddingWaitress::kPlanner)
              ++r.plannerWalkTicks;
            else
              ++r.serverWalkTicks;
          }
          lastAt[i] = at;
        }
        expansions.push_back(e);
        r.totalExpansions += e;
      }
      const size_t worst = size_t(std::max_element(ticks.begin(), ticks.end()) - ticks.begin());
      SPhase& out = phase == 0 ? r.frame : r.play;
      out.worst = ticks[worst];
      out.worstExpansions = expansions[worst];
      std::sort(ticks.begin(), ticks.end());
      out.p50 = ticks[ticks.size() / 2];
      out.p99 = ticks[ticks.size() * 99 / 100];
    }
    level->mProfile = nullptr;
    if (!detail.empty()) {
      for (int phase = 0; phase < 2; ++phase) {
        std::vector<SDetail*> d;
        for (auto& x : detail)
          if (x.phase == phase) d.push_back(&x);
        std::sort(d.begin(), d.end(), [](auto* a, auto* b) { return a->us > b->us; });
        fprintf(stderr, "phase %d slowest ticks\n", phase);
        for (size_t i = 0; i < d.size() && i < 60; ++i) {
          fprintf(stderr, "%8.1fus t=%4d tap=%2d allocs=%5lu snd=%zu fx=%+ld |", d[i]->us, d[i]->tick, d[i]->tapKind,
                  (unsigned long)d[i]->allocs, d[i]->sounds, d[i]->effects);
          for (int p = 0; p < SLevelProfile::kParts; ++p)
            fprintf(stderr, " %s=%.0f", SLevelProfile::PartName(p), d[i]->parts.mNs[p] / 1000.0);
          fprintf(stderr, "\n");
        }
        uint64_t allocTicks = 0;
        for (auto* x : d) allocTicks += x->allocs ? 1 : 0;
        fprintf(stderr, "ticks with allocations: %lu of %zu\n", (unsigned long)allocTicks, d.size());
      }
    }
    for (TWeddingGuest* guest : level->mGuests)
      if (guest->GetCurrentTable() && guest->GetCurrentNeed() > TWeddingGuest::kNeedAppetizer) ++r.served;
    r.usPerExpansion = ExpansionCost(chars);
    r.ok = r.seated == kGuests;
    return r;
  }

  // Microseconds an expansion costs: copies of the characters' finders
  // (their grids of the rush's floor) searching between the floor's
  // corners and the middle, until a few hundred thousand expansions.
  static double ExpansionCost(const std::vector<TWeddingWaitress*>& chars) {
    if (chars.empty()) return 0;
    TWaitressPathfinding finder = chars.back()->GetPathfinding();
    const TPoint points[] = {{TUnit(30), TUnit(30)},   {TUnit(930), TUnit(610)}, {TUnit(930), TUnit(30)},
                             {TUnit(30), TUnit(610)},  {TUnit(480), TUnit(330)}, {TUnit(890), TUnit(290)}};
    uint64_t expanded = 0;
    Clock::duration spent{};
    while (expanded < 300000) {
      const uint64_t before = expanded;
      for (const TPoint& from : points)
        for (const TPoint& to : points) {
          const auto begin = Clock::now();
          auto path = finder.FindPath(from, to);
          spent += Clock::now() - begin;
          benchmark::DoNotOptimize(path);
          expanded += finder.GetExpansions();
        }
      if (expanded == before) return 0;
    }
    return Micros(spent) / double(expanded);
  }
};

double SearchShare(const SPhase& p, double usPerExpansion) {
  return p.worst > 0 ? 100.0 * double(p.worstExpansions) * usPerExpansion / p.worst : 0;
}

void Ours(benchmark::State& state) {
  SResult r;
  for (auto _ : state) {
    TRush rush;
    r = rush.Run();
    state.SetIterationTime(r.play.p99 * 1e-6);
  }
  if (!r.ok) state.SkipWithError("the rush did not start: a guest not seated or the level not in play");
  state.counters["seated"] = r.seated;
  state.counters["taps"] = r.taps;
  state.counters["guests_past_appetizer"] = r.served;
  state.counters["planner_walk_ticks"] = r.plannerWalkTicks;
  state.counters["server_walk_ticks"] = r.serverWalkTicks;
  state.counters["expansions"] = double(r.totalExpansions);
  state.counters["us_per_expansion"] = r.usPerExpansion;
  state.counters["play_p50_us"] = r.play.p50;
  state.counters["play_p99_us"] = r.play.p99;
  state.counters["play_worst_us"] = r.play.worst;
  state.counters["play_worst_expansions"] = double(r.play.worstExpansions);
  state.counters["play_worst_search_%"] = SearchShare(r.play, r.usPerExpansion);
  state.counters["frame_p99_us"] = r.frame.p99;
  state.counters["frame_worst_us"] = r.frame.worst;
  state.counters["frame_worst_expansions"] = double(r.frame.worstExpansions);
  state.counters["frame_worst_search_%"] = SearchShare(r.frame, r.usPerExpansion);
}

void Step(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kStepMs * 1e-3);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("ServingRush/ours", Ours)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("ServingRush/ref", Step)->Iterations(1)->UseManualTime();
  return true;
}();

}  // namespace
