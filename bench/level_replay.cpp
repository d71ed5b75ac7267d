// The won run of the first sample level replayed headless by the scripted
// player (tests/game/support/scripted_player.h), through the level harness
// as the game runs it: the content's screen flow, the level opened as the
// front end does, its window and task run by the window manager in 20 ms
// ticks of the manual clock, the player's taps and drags through the level's
// touch routines, the outro tapped through to the next level's invitation.
//
// The replay runs twice, each from a fresh engine:
//   "LevelReplay": nothing drawn; only the level's logic and the harness.
//   "LevelReplayDrawn": every tick (50 Hz of simulated time) the window
//     stack drawn into the harness's headless EGL surface and finished
//     (glFinish, so the software rasteriser's work is in the tick), and
//     every 50th frame read back and hashed, as the whole-level tests do.
//
// For each: the simulated time (the level's own play time, the ms its clock
// counted from loading to the end of the outro, and the run's clock, 20 ms a
// tick from the level's opening to the invitation), the wall time and the
// process's CPU time of the replay (the harness's set-up left out), the
// ratio simulated play time / wall time against 200, and where the wall
// time went:
//   - the level's own account of its play ticks (SLevelProfile: the loop,
//     the events, the kitchen, the pop-ups, the characters, the guests, the
//     stations, the depth sort, the effects);
//   - the level's ticks while it loads, and from the end of play on (the
//     wind-down and the outro), each timed into a profile of its own;
//   - the rest of the harness's ticks: the run loop, the window manager and
//     its Lua screens, the HUD, the screen flow before and after the level;
//   - the drawing of the whole window stack with its glFinish (the level
//     window's own drawing, SLevelProfile's "draw", is inside it and shown
//     beside it, not added twice), and the read-backs;
//   - the rest of the wall time: the scripted player's choices, its touches
//     (it calls the level's touch routines itself, so the profile's "input"
//     stays empty and is not shown) and its log.
//
// The run must end won, at the next level's invitation; when it does not
// the case prints what it waited for and sets "won" to 0, which misses the
// bound on it.
//
// Both runs play the same game: the log of the drawn run (taps, drags,
// modes, scores, notifications, sounds, Lua texts, preference writes, each
// with its tick) is compared with the undrawn one's and the result printed.
// The engine's log lines are left out of that log: the harness hands them
// over only as a copy of all of them, which, taken every tick, would cost
// the replay more than the lines are worth here.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_main.h"
#include "game/support/harness_script_world.h"
#include "gameplay/gamelevel.h"
#include "gameplay/levelprofile.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "the sample level's won run replayed by the scripted player through the level harness, once without drawing and "
    "once drawing every tick: simulated play time against wall time, and where the time went");

constexpr double kGoalRatio = 200.0;

const bool kBounds =
    jxbench::AtLeast("LevelReplay", "play_per_wall", kGoalRatio,
                     "simulated play time per wall time, replay without drawing") &&
    jxbench::AtLeast("LevelReplay", "won", 1, "the replay ended won at the next level's invitation") &&
    jxbench::AtLeast("LevelReplayDrawn", "won", 1, "the replay ended won at the next level's invitation");

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct SReplay {
  leveltest::SScriptedRunResult run;
  bool won = false;
  double wallS = 0, cpuS = 0;
  int32_t playMs = 0;
  int64_t runMs = 0;
  // The level's ticks in play, while loading, and from the end of play on
  // (the wind-down, the outro).
  SLevelProfile parts, loadingParts, endParts;
  // The harness's ticks, all they ran; the drawing after them.
  uint64_t tickNs = 0;
  uint64_t drawNs = 0, readbackNs = 0;
  int frames = 0;
};

// One replay: the level harness as the scripted player's world.
class TReplay : public leveltest::THarnessScriptWorld {
 public:
  explicit TReplay(bool draw) : mDraw(draw) {
    // The harness finds the sample content by the tests' data folder.
    setenv("JX_TEST_DATA", JX_SOURCE_DIR "/tests/data", 0);
    mRecordLogLines = false;
  }

  SReplay Run() {
    SReplay r;
    SetUp();
    if (HasFatalFailure()) {
      r.run.failure = "the harness did not set up (a headless OpenGL ES context, the sample content)";
      return r;
    }
    // Dates in the records come from the wall clock: one date for every run.
    mClock->SetWallSeconds(1767225600);
    if (StartContent()) {
      Ticks(3);
      const int firstTick = mTick;
      OpenLevel(1, 0);
      const double cpuBegin = ProcessCpuSeconds();
      const auto begin = Clock::now();
      r.run = leveltest::RunScripted(*this, leveltest::SScriptOptions());
      r.wallS = Seconds(Clock::now() - begin);
      r.cpuS = ProcessCpuSeconds() - cpuBegin;
      r.runMs = int64_t(mTick - firstTick) * kTickMs;
    } else {
      r.run.failure = "the content's screen flow scripts/mainloop.lua did not start";
    }
    r.won = r.run.finished && r.run.lastMode == TGameLevel::GM_WON && r.run.lastScreen == "invitation";
    r.playMs = mPlayMs;
    r.parts = mParts;
    r.loadingParts = mLoadingParts;
    r.endParts = mEndParts;
    r.tickNs = mTickNs;
    r.drawNs = mDrawNs;
    r.readbackNs = mReadbackNs;
    r.frames = mFrames;
    TearDown();
    return r;
  }

  // --- the world ---
  void Tick() override {
    // The level times the tick into one of the profiles, by its mode; its
    // window is found again every tick, as a new level (or none) may stand
    // there after the last one. A level made within a tick is timed from
    // its next.
    if (TGameLevel* level = Level()) {
      const int mode = level->GetGameMode();
      level->mProfile = mode == TGameLevel::GM_LOADING                                           ? &mLoadingParts
                        : mode == TGameLevel::GM_PLAY || mode == TGameLevel::GM_WAITING_UPGRADE ? &mParts
                                                                                                 : &mEndParts;
    }
    const auto begin = Clock::now();
    LevelHarness::Tick();
    mTickNs += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count());
    if (TGameLevel* level = Level()) mPlayMs = level->GetPlayTime();
    if (mDraw) {
      const auto drawBegin = Clock::now();
      LevelHarness::Draw();
      glFinish();
      mDrawNs += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - drawBegin).count());
      ++mFrames;
    }
  }
  // The frame the tick drew, read back; nothing without drawing.
  bool HashFrame(uint64_t* hash) override {
    if (!mDraw) return false;
    const auto begin = Clock::now();
    const std::vector<uint8_t> frame = ReadFrame();
    *hash = leveltest::scripted::HashBytes(frame.data(), frame.size());
    mReadbackNs += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count());
    return true;
  }

 private:
  const bool mDraw;
  SLevelProfile mParts, mLoadingParts, mEndParts;
  int32_t mPlayMs = 0;
  uint64_t mTickNs = 0, mDrawNs = 0, mReadbackNs = 0;
  int mFrames = 0;
};

// The undrawn run's log, for the drawn run to be compared with.
std::vector<std::string>& UndrawnLog() {
  static std::vector<std::string> sLog;
  return sLog;
}

double Share(uint64_t ns, double wallS) { return wallS > 0 ? 100.0 * double(ns) * 1e-9 / wallS : 0; }

// One line of times and the ratio, one of the shares of the wall time.
void Print(const char* name, const SReplay& r) {
  if (!r.won) {
    std::printf("%s: the replay did not end won at the invitation: %s (finished %s, last mode %d, last screen "
                "\"%s\", %d ticks)\n",
                name, r.run.finished ? "ended elsewhere" : r.run.failure.c_str(), r.run.finished ? "yes" : "no",
                r.run.lastMode, r.run.lastScreen.c_str(), r.run.ticks);
    return;
  }
  const double ratio = r.wallS > 0 ? double(r.playMs) * 1e-3 / r.wallS : 0;
  std::printf("%s: won, score %d; play time %d ms (run clock %lld ms, %d ticks); wall %.3f s, cpu %.3f s; "
              "play/wall %.1fx, play/cpu %.1fx; against %.0fx: %s\n",
              name, r.run.lastScore, r.playMs, static_cast<long long>(r.runMs), r.run.ticks, r.wallS, r.cpuS, ratio,
              r.cpuS > 0 ? double(r.playMs) * 1e-3 / r.cpuS : 0.0, kGoalRatio, ratio >= kGoalRatio ? "ok" : "MISSED");
  // The level's parts once loaded; its loading; the rest of the
  // harness's ticks; the drawing and read-backs after them; the rest of the
  // replay (the scripted player).
  std::printf("%s: share of wall time:", name);
  uint64_t levelNs = 0;
  for (int part = 0; part < SLevelProfile::kParts; ++part) {
    if (part == SLevelProfile::kDraw || part == SLevelProfile::kInput) continue;
    levelNs += r.parts.mNs[size_t(part)];
    std::printf(" %s %.1f %%", SLevelProfile::PartName(part), Share(r.parts.mNs[size_t(part)], r.wallS));
  }
  const uint64_t loadingNs = r.loadingParts.Total() - r.loadingParts.mNs[SLevelProfile::kDraw];
  const uint64_t endNs = r.endParts.Total() - r.endParts.mNs[SLevelProfile::kDraw];
  const uint64_t ownNs = levelNs + loadingNs + endNs;
  const uint64_t harnessNs = r.tickNs > ownNs ? r.tickNs - ownNs : 0;
  const uint64_t drawNs = r.drawNs + r.readbackNs;
  const uint64_t timedNs = r.tickNs + drawNs;
  const uint64_t wallNs = uint64_t(r.wallS * 1e9);
  std::printf(" | the level's play ticks %.1f %%, its loading %.1f %%, its wind-down and outro %.1f %%",
              Share(levelNs, r.wallS), Share(loadingNs, r.wallS), Share(endNs, r.wallS));
  // The end's parts that weigh anything.
  const char* sep = " (";
  for (int part = 0; part < SLevelProfile::kParts; ++part) {
    if (part == SLevelProfile::kDraw || Share(r.endParts.mNs[size_t(part)], r.wallS) < 0.5) continue;
    std::printf("%s%s %.1f %%", sep, SLevelProfile::PartName(part), Share(r.endParts.mNs[size_t(part)], r.wallS));
    sep = ", ";
  }
  std::printf("%s, the rest of the harness's ticks %.1f %%", *sep == ',' ? ")" : "", Share(harnessNs, r.wallS));
  std::printf(" | drawing %.1f %% (%d frames; the level window's own %.1f %%), read-back %.1f %%", Share(r.drawNs, r.wallS),
              r.frames, Share(r.parts.mNs[SLevelProfile::kDraw] + r.loadingParts.mNs[SLevelProfile::kDraw] + r.endParts.mNs[SLevelProfile::kDraw], r.wallS),
              Share(r.readbackNs, r.wallS));
  std::printf(" | the player and the rest %.1f %%\n", Share(wallNs > timedNs ? wallNs - timedNs : 0, r.wallS));
}

void SetCounters(benchmark::State& state, const SReplay& r) {
  state.counters["won"] = r.won ? 1 : 0;
  state.counters["play_ms"] = r.playMs;
  state.counters["run_ms"] = double(r.runMs);
  state.counters["wall_s"] = r.wallS;
  state.counters["cpu_s_process"] = r.cpuS;
  state.counters["play_per_wall"] = r.wallS > 0 ? double(r.playMs) * 1e-3 / r.wallS : 0;
  state.counters["play_per_cpu"] = r.cpuS > 0 ? double(r.playMs) * 1e-3 / r.cpuS : 0;
}

void Replay(benchmark::State& state, bool draw) {
  SReplay r;
  for (auto _ : state) {
    TReplay replay(draw);
    r = replay.Run();
    state.SetIterationTime(r.wallS > 0 ? r.wallS : 1e-9);
  }
  SetCounters(state, r);
  const char* name = draw ? "LevelReplayDrawn" : "LevelReplay";
  Print(name, r);
  if (!draw) {
    UndrawnLog() = r.run.log;
  } else if (r.won && !UndrawnLog().empty()) {
    const bool same = UndrawnLog() == r.run.log;
    state.counters["same_log"] = same ? 1 : 0;
    std::printf("%s: the same log as the replay without drawing: %s (%zu lines, %zu frames hashed)\n", name,
                same ? "yes" : "NO", r.run.log.size(), r.run.frameHashes.size());
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("LevelReplay/ours", [](benchmark::State& s) { Replay(s, false); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LevelReplayDrawn/ours", [](benchmark::State& s) { Replay(s, true); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
