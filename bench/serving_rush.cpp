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
// Where the worst tick went: the level fills a tick profile (the loop, the
// events, the kitchen, the pop-ups, the characters, the guests, the
// stations, the depth sort, the effects; the tap is timed as "input"), and
// the bench prints each part's share of the worst play tick and of the
// worst frame in one line apiece ("other" is what the level did not time:
// the harness, the window manager), with the count of play ticks that made
// no heap allocation. Beside each wall time stands the thread's own CPU
// time (the 99th percentile and the worst tick's): on a loaded machine the
// difference is what other processes took of the core. With JX_RUSH_DETAIL set in the environment it also
// lists every tick at or above the 99th percentile with its tap, heap
// allocations, sounds, expansions, its span on the steady clock (to pick a
// profiler's samples of the slow ticks, recorded with the monotonic clock)
// and its parts.
//
// Expansions per tick are read from each character's finder: a change of
// its count or of her target marks a new search (which ends within the
// call on this floor). A second search in one tick by the same character,
// or a repeat of the same search to the same target, is not seen, so the
// count is a lower bound.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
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

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "a serving rush on the sample level scaled to 24 guests, played through the level harness for 2,000 ticks: the "
    "play tick's 99th percentile against the 20 ms step");

const bool kGoals =
    jxbench::Goal("ServingRush", 0.02, "99th percentile of a rush tick, 24 guests, share of the 20 ms step");

constexpr int kStepMs = 20;
constexpr int kGuests = 24;
constexpr int kRushTicks = 2000;
constexpr int kTapEvery = 4;

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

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

// One tick of the rush: its time, the tap in it (its kind, -1 for none),
// the heap allocations and sounds it made, the path finders' expansions and
// the level's own account of its parts.
struct STick {
  double us = 0;
  // The thread's own CPU time in the tick: the wall time less what others
  // took of the core (a loaded machine preempts the rush now and then).
  double cpuUs = 0;
  int tap = -1;
  uint64_t allocations = 0;
  size_t sounds = 0;
  uint64_t expansions = 0;
  SLevelProfile parts;
  // The steady clock at its start and end, for matching a profiler's
  // samples (recorded with the same monotonic clock) to the tick.
  uint64_t beginNs = 0, endNs = 0;
};

struct SPhase {
  double p50 = 0, p99 = 0, cpuP99 = 0;
  STick worst;
  uint64_t ticksWithoutAllocation = 0;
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
    std::vector<STick> ticks;
    std::vector<double> sorted;
    ticks.reserve(kRushTicks);
    sorted.reserve(kRushTicks);
    const bool detail = getenv("JX_RUSH_DETAIL") != nullptr;
    SLevelProfile profile;
    level->mProfile = &profile;
    int tapN = 0;
    // Phase 1, the frames: each tick the harness's (the run loop, the window
    // manager's update running the level's task), with the tap in it.
    // Phase 2, the play ticks alone, as the level's task runs them in play:
    // the tap, TGameLevel::HandlePlayUpdate and the effects' update.
    for (int phase = 0; phase < 2; ++phase) {
      ticks.clear();
      for (int t = 0; t < kRushTicks; ++t) {
        TPoint tap;
        const bool tapping = t % kTapEvery == 0 && NextTap(level, tapN++, &tap);
        STick tick;
        tick.tap = tapping ? (tapN - 1) % 6 : -1;
        const size_t soundsBefore = mSounds.size();
        profile.Clear();
        jxbench::StartCountingAllocations();
        const double cpuBegin = ThreadCpuMicros();
        const auto begin = Clock::now();
        if (tapping) {
          const TLevelProfileScope timed(&profile, SLevelProfile::kInput);
          level->OnGameTouchDown(tap);
        }
        if (phase == 0) {
          Tick();
        } else {
          level->HandlePlayUpdate(kStepMs);
          const TLevelProfileScope timed(&profile, SLevelProfile::kEffects);
          level->GetEffects().Update(kStepMs / 1000.0f);
        }
        const auto end = Clock::now();
        tick.cpuUs = ThreadCpuMicros() - cpuBegin;
        tick.us = Micros(end - begin);
        tick.beginNs = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(begin.time_since_epoch()).count());
        tick.endNs = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(end.time_since_epoch()).count());
        tick.allocations = jxbench::StopCountingAllocations();
        tick.sounds = mSounds.size() - soundsBefore;
        tick.parts = profile;
        r.taps += tapping ? 1 : 0;
        for (size_t i = 0; i < chars.size(); ++i) {
          const uint64_t count = chars[i]->GetPathfinding().GetExpansions();
          const TPoint target = chars[i]->mTarget;
          const bool retargeted = target.x != lastTarget[i].x || target.y != lastTarget[i].y;
          if (count != lastCount[i] || retargeted)
            tick.expansions += count >= lastCount[i] && !retargeted ? count - lastCount[i] : count;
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
        r.totalExpansions += tick.expansions;
        ticks.push_back(tick);
      }
      SPhase& out = phase == 0 ? r.frame : r.play;
      const auto worst = std::max_element(ticks.begin(), ticks.end(),
                                          [](const STick& a, const STick& b) { return a.us < b.us; });
      out.worst = *worst;
      sorted.clear();
      uint64_t quiet = 0;
      for (const STick& tick : ticks) {
        sorted.push_back(tick.us);
        quiet += tick.allocations == 0 ? 1 : 0;
      }
      out.ticksWithoutAllocation = quiet;
      std::sort(sorted.begin(), sorted.end());
      out.p50 = sorted[sorted.size() / 2];
      out.p99 = sorted[sorted.size() * 99 / 100];
      sorted.clear();
      for (const STick& tick : ticks) sorted.push_back(tick.cpuUs);
      std::sort(sorted.begin(), sorted.end());
      out.cpuP99 = sorted[sorted.size() * 99 / 100];
      if (detail) PrintSlowest(phase == 0 ? "frames" : "play ticks", ticks, out.p99);
    }
    level->mProfile = nullptr;
    for (TWeddingGuest* guest : level->mGuests)
      if (guest->GetCurrentTable() && guest->GetCurrentNeed() > TWeddingGuest::kNeedAppetizer) ++r.served;
    r.usPerExpansion = ExpansionCost(chars);
    r.ok = r.seated == kGuests;
    return r;
  }

  // With JX_RUSH_DETAIL set: every tick at or above the 99th percentile,
  // slowest first, with what happened in it and its parts in microseconds.
  static void PrintSlowest(const char* what, std::vector<STick> ticks, double p99) {
    std::sort(ticks.begin(), ticks.end(), [](const STick& a, const STick& b) { return a.us > b.us; });
    std::fprintf(stderr, "%s at or above the 99th percentile (%.1f us):\n", what, p99);
    for (const STick& tick : ticks) {
      if (tick.us < p99) break;
      std::fprintf(stderr, "%8.1f us (cpu %8.1f)  tap %2d  allocations %5llu  sounds %zu  expansions %4llu  clock %llu-%llu |",
                   tick.us, tick.cpuUs, tick.tap, static_cast<unsigned long long>(tick.allocations), tick.sounds,
                   static_cast<unsigned long long>(tick.expansions), static_cast<unsigned long long>(tick.beginNs),
                   static_cast<unsigned long long>(tick.endNs));
      for (int part = 0; part < SLevelProfile::kParts; ++part)
        if (tick.parts.mNs[part] >= 1000)
          std::fprintf(stderr, " %s %.0f", SLevelProfile::PartName(part), tick.parts.mNs[part] / 1000.0);
      std::fprintf(stderr, "\n");
    }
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
  return p.worst.us > 0 ? 100.0 * double(p.worst.expansions) * usPerExpansion / p.worst.us : 0;
}

// A part's share of the worst tick, in percent.
double PartShare(const SPhase& p, int part) {
  return p.worst.us > 0 ? 100.0 * (double(p.worst.parts.mNs[size_t(part)]) / 1000.0) / p.worst.us : 0;
}

// The worst tick in one line: its time, the path search's share and each
// part's; what the level did not time (the harness, the window manager,
// the clock reads) is "other".
void PrintWorst(const char* what, const SPhase& p, double usPerExpansion) {
  std::printf("ServingRush worst %s: %.0f us (cpu %.0f us; p99 %.0f us, cpu p99 %.0f us, p50 %.1f us), path search %.1f %%; parts:",
              what, p.worst.us, p.worst.cpuUs, p.p99, p.cpuP99, p.p50, SearchShare(p, usPerExpansion));
  double timed = 0;
  for (int part = 0; part < SLevelProfile::kParts; ++part) {
    const double share = PartShare(p, part);
    timed += share;
    if (share >= 0.05) std::printf(" %s %.1f %%", SLevelProfile::PartName(part), share);
  }
  std::printf(", other %.1f %%\n", std::max(0.0, 100.0 - timed));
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
  state.counters["play_cpu_p99_us"] = r.play.cpuP99;
  state.counters["play_worst_us"] = r.play.worst.us;
  state.counters["play_worst_expansions"] = double(r.play.worst.expansions);
  state.counters["play_worst_search_%"] = SearchShare(r.play, r.usPerExpansion);
  for (int part = 0; part < SLevelProfile::kParts; ++part)
    state.counters[std::string("play_worst_") + SLevelProfile::PartName(part) + "_%"] = PartShare(r.play, part);
  state.counters["play_ticks_without_allocation"] = double(r.play.ticksWithoutAllocation);
  state.counters["frame_p99_us"] = r.frame.p99;
  state.counters["frame_worst_us"] = r.frame.worst.us;
  state.counters["frame_worst_expansions"] = double(r.frame.worst.expansions);
  state.counters["frame_worst_search_%"] = SearchShare(r.frame, r.usPerExpansion);
  PrintWorst("play tick", r.play, r.usPerExpansion);
  PrintWorst("frame", r.frame, r.usPerExpansion);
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
