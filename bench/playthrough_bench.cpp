// The headless play-through of the game (tests/game/frontend/playthrough_test.cpp)
// timed: from the main menu of a fresh user folder through the map, the level
// choice, the invitation and the planning into level 1.1 (the scenario file
// "to-level-1.1.txt"), the level played to its end by the scripted player,
// then the level-end screen and its button on to the next invitation
// ("level-end.txt"), every 20 ms tick drawn into the harness's headless EGL
// surface and finished (glFinish, so the software rasteriser's work is in
// the frame), as a device draws every frame.
//
// Measured:
//   - simulated game time (20 ms a tick) per second of wall time, against
//     real time; the goal is at least 100 times real time;
//   - where the wall time went: the ticks of the level in play, the ticks
//     while the level loads, the ticks in which the top screen changed (a
//     screen built, a screen closed), the other ticks (the window manager's
//     updates of the menus and dialogs, the level's wind-down and its end
//     screen), the drawing, and the rest (the scenario runner, the scripted
//     player, the screenshots);
//   - the floor the rasteriser sets under that ratio: the same surface
//     only cleared and finished (glClear, glFinish), as many times as the
//     run drew a frame, and the ratio to real time that alone allows;
//   - the worst single frame (a tick and its drawing) against the 16.7 ms
//     of a 60 Hz frame, and what that frame was; every frame above it,
//     grouped by its cause (a screen built, pictures uploaded, a text's
//     cache made, the level loading, the rasteriser's drawing alone).
//
// The run must reach the next invitation; when it does not the case prints
// what it waited for and sets "reached" to 0, which misses its bound.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/render/gles/glestexturedata.h"
#include "core/text/mini_vec_draw.h"
#include "game/support/playthrough_run.h"
#include "gameplay/gamelevel.h"
#include "support/scratch.h"

using namespace CV52;

namespace {

const bool kAbout = jxbench::About(
    "the game's headless play-through from the main menu into level 1.1, the level played by the scripted player, "
    "and its level-end screen, every tick drawn: simulated time against wall time, where the time went, and the "
    "worst single frame");

constexpr double kGoalRatio = 100.0;
constexpr double kFrameMs = 1000.0 / 60.0;

const bool kBounds =
    jxbench::AtLeast("Playthrough", "game_per_wall", kGoalRatio,
                     "simulated game time per wall time, every tick drawn") &&
    jxbench::AtMost("Playthrough", "worst_frame_ms", kFrameMs, "no frame (a tick and its drawing) above 60 Hz") &&
    jxbench::AtLeast("Playthrough", "reached", 1, "the run reached the next level's invitation") &&
    jxbench::WhyMissed("Playthrough",
                       "every frame is drawn through Mesa's software rasteriser, whose share of the wall time the "
                       "case's line prints beside the game's own (its ticks: the level, loading, screen changes, "
                       "window updates) and the ratio of game time to the ticks' time alone; the worst frame is "
                       "named there with its tick and drawing times");

using Clock = std::chrono::steady_clock;

uint64_t NsSince(Clock::time_point begin) {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count());
}

enum EKind { kLevelPlay, kLoading, kScreenChange, kOther, kKinds };
const char* const kKindNames[kKinds] = {"level ticks", "loading", "screen changes", "other window updates"};

// What a frame above the 60 Hz frame did beside its usual work, from which
// its cause is named.
struct SSlowFrame {
  std::string what;       // its kind, tick, screens and times
  std::string screen;     // the top screen drawn
  EKind kind = kOther;
  bool firstOfScreen = false;  // the first frame drawn of a screen
  uint64_t uploads = 0;        // pictures handed to GL in the frame
  uint64_t textSegments = 0;   // vector text rasterised in the frame
  uint64_t tickNs = 0, drawNs = 0;
};

// The cause a slow frame is listed under.
std::string CauseOf(const SSlowFrame& f) {
  if (f.kind == kLoading) return "the level loading: its objects and pictures made";
  if (f.kind == kScreenChange)
    return f.uploads > 0 ? "a screen change: the next screen built and its pictures uploaded"
                         : "a screen change: the next screen built";
  if (f.firstOfScreen && f.uploads > 0) return "the first frame of a screen: its pictures uploaded";
  if (f.textSegments > 0) return "a text made or changed: its cache rasterised and uploaded";
  if (f.uploads > 0) return "pictures uploaded at their first draw";
  if (f.tickNs > f.drawNs) return "the game's own tick on " + f.screen;
  return "the drawing alone: the rasteriser filling the frame of " + f.screen;
}

struct SFigures {
  bool reached = false;
  std::string failure;
  int ticks = 0;
  double wallS = 0;
  uint64_t kindNs[kKinds] = {};
  uint64_t drawNs = 0;
  uint64_t worstNs = 0;
  std::string worstWhat;
  std::vector<SSlowFrame> slowFrames;  // every frame above the 60 Hz frame
  // The same surface cleared and finished, nothing drawn, as many times as
  // the run drew a frame: the rasteriser's floor under every frame.
  uint64_t clearNs = 0;
};

// The play-through run with each tick and its drawing timed.
class TTimedPlaythrough : public leveltest::PlaythroughRun {
 public:
  explicit TTimedPlaythrough(const std::string& out) : PlaythroughRun(out) {
    setenv("JX_TEST_DATA", JX_SOURCE_DIR "/tests/data", 0);
    mRecordLogLines = false;
    // The scenario's screenshots are written as in the test; their checks
    // are the test's.
    mChecksWanted = false;
  }

  SFigures Run() {
    SFigures f;
    if (!Start()) {
      f.failure = "the game did not start (a headless OpenGL ES context, the sample content)";
      return f;
    }
    mTiming = true;
    const int firstTick = mTick;
    const auto begin = Clock::now();
    bool ok = PlayScenarioQuietly("to-level-1.1.txt");
    if (ok) {
      const leveltest::SScriptedRunResult played = PlayLevel();
      ok = played.finished;
      if (!ok) f.failure = played.failure;
    } else {
      f.failure = "the scenario to-level-1.1.txt did not play";
    }
    if (ok && !PlayScenarioQuietly("level-end.txt")) f.failure = "the scenario level-end.txt did not play";
    f.wallS = double(NsSince(begin)) * 1e-9;
    mTiming = false;
    f.ticks = mTick - firstTick;
    f.clearNs = TimeClears(f.ticks);
    f.reached = f.failure.empty() && TopModalName() == "invitation";
    if (f.failure.empty() && !f.reached) f.failure = "the run ended at \"" + TopModalName() + "\"";
    for (int k = 0; k < kKinds; ++k) f.kindNs[k] = mKindNs[k];
    f.drawNs = mDrawNs;
    f.worstNs = mWorstNs;
    f.worstWhat = mWorstWhat;
    f.slowFrames = mSlowFrames;
    Stop();
    return f;
  }

  void Tick() override {
    if (!mTiming) return PlaythroughRun::Tick();
    TGameLevel* level = Level();
    const std::string before = TopModalName();
    EKind kind = kOther;
    if (level && level->GetGameMode() == TGameLevel::GM_LOADING)
      kind = kLoading;
    else if (level && level->GetGameMode() == TGameLevel::GM_PLAY && before == TGameLevel::kLevelScreenName)
      kind = kLevelPlay;
    const uint64_t uploadsBefore = TGLESTextureData::GetUploadedImageCount();
    const uint64_t segmentsBefore = TJxMiniVecDraw::GetInstance()->GetStats().mSegments;
    const auto begin = Clock::now();
    PlaythroughRun::Tick();
    const uint64_t tickNs = NsSince(begin);
    const std::string after = TopModalName();
    if (after != before) kind = kScreenChange;
    const auto drawBegin = Clock::now();
    Draw();
    glFinish();
    const uint64_t drawNs = NsSince(drawBegin);
    mKindNs[kind] += tickNs;
    mDrawNs += drawNs;
    const bool firstOfScreen = after != mLastDrawnScreen;
    mLastDrawnScreen = after;
    const bool slow = double(tickNs + drawNs) * 1e-6 > kFrameMs;
    if (!slow && tickNs + drawNs <= mWorstNs) return;
    const std::string what = std::string(kKindNames[kind]) + " (tick " + std::to_string(mTick) + ", " + before +
                             (after != before ? " to " + after : std::string()) + ", tick " +
                             std::to_string(double(tickNs) * 1e-6) + " ms, drawing " +
                             std::to_string(double(drawNs) * 1e-6) + " ms)";
    if (slow) {
      SSlowFrame frame;
      frame.what = what;
      frame.screen = after;
      frame.kind = kind;
      frame.firstOfScreen = firstOfScreen;
      frame.uploads = TGLESTextureData::GetUploadedImageCount() - uploadsBefore;
      frame.textSegments = TJxMiniVecDraw::GetInstance()->GetStats().mSegments - segmentsBefore;
      frame.tickNs = tickNs;
      frame.drawNs = drawNs;
      mSlowFrames.push_back(frame);
    }
    if (tickNs + drawNs > mWorstNs) {
      mWorstNs = tickNs + drawNs;
      mWorstWhat = what;
    }
  }

 private:
  bool PlayScenarioQuietly(const std::string& name) { return PlayScenario(name, TSteps()); }

  // The surface the run drew into, cleared as the harness clears it before
  // each frame and finished, `frames` times: nothing of the game drawn.
  uint64_t TimeClears(int frames) {
    Draw();  // the screen, not a texture, is the target
    glFinish();
    const auto begin = Clock::now();
    for (int i = 0; i < frames; ++i) {
      glClearColor(0, 0, 0, 1);
      glDisable(GL_SCISSOR_TEST);
      glClear(GL_COLOR_BUFFER_BIT);
      glFinish();
    }
    return NsSince(begin);
  }

  bool mTiming = false;
  std::string mLastDrawnScreen;
  uint64_t mKindNs[kKinds] = {};
  uint64_t mDrawNs = 0;
  uint64_t mWorstNs = 0;
  std::string mWorstWhat;
  std::vector<SSlowFrame> mSlowFrames;
};

double Share(uint64_t ns, double wallS) { return wallS > 0 ? 100.0 * double(ns) * 1e-9 / wallS : 0; }

void Playthrough(benchmark::State& state) {
  SFigures f;
  const std::string out = jxTestMakeTempDir("jxplaythroughbench");
  for (auto _ : state) {
    TTimedPlaythrough run(out);
    f = run.Run();
    state.SetIterationTime(f.wallS > 0 ? f.wallS : 1e-9);
  }
  jxTestRemoveTree(out);
  const double gameS = f.ticks * 0.020;
  const double ratio = f.wallS > 0 ? gameS / f.wallS : 0;
  state.counters["reached"] = f.reached ? 1 : 0;
  state.counters["game_s"] = gameS;
  state.counters["wall_s"] = f.wallS;
  state.counters["game_per_wall"] = ratio;
  state.counters["worst_frame_ms"] = double(f.worstNs) * 1e-6;
  uint64_t ticksNs = 0;
  for (int k = 0; k < kKinds; ++k) ticksNs += f.kindNs[k];
  // The game's own pace: game time per second of its ticks, drawing left out.
  state.counters["game_per_tick_time"] = ticksNs > 0 ? gameS / (double(ticksNs) * 1e-9) : 0;
  if (!f.reached) {
    std::printf("Playthrough: the run did not reach the next invitation: %s\n", f.failure.c_str());
    return;
  }
  std::printf("Playthrough: %d ticks, game time %.1f s, wall %.3f s: %.1fx real time, against %.0fx: %s\n", f.ticks,
              gameS, f.wallS, ratio, kGoalRatio, ratio >= kGoalRatio ? "ok" : "MISSED");
  // What the rasteriser allows at best while every frame is drawn: the
  // same surface only cleared and finished, as many times.
  const double clearMs = f.ticks > 0 ? double(f.clearNs) * 1e-6 / f.ticks : 0;
  const double clearCeiling = clearMs > 0 ? 20.0 / clearMs : 0;
  state.counters["clear_ms"] = clearMs;
  state.counters["clear_ceiling"] = clearCeiling;
  std::printf("Playthrough: a frame's clear alone (glClear and glFinish of the same surface, %d times, %.3f ms each) "
              "allows at most %.1fx real time at 20 ms a tick, against the goal of %.0fx\n",
              f.ticks, clearMs, clearCeiling, kGoalRatio);
  std::printf("Playthrough: share of wall time:");
  uint64_t timed = f.drawNs;
  for (int k = 0; k < kKinds; ++k) {
    std::printf(" %s %.1f %%,", kKindNames[k], Share(f.kindNs[k], f.wallS));
    timed += f.kindNs[k];
  }
  const uint64_t wallNs = uint64_t(f.wallS * 1e9);
  std::printf(" drawing %.1f %%, the scenario runner, the player and the screenshots %.1f %%\n",
              Share(f.drawNs, f.wallS), Share(wallNs > timed ? wallNs - timed : 0, f.wallS));
  std::printf("Playthrough: game time per second of the ticks alone (drawing left out): %.1fx\n",
              ticksNs > 0 ? gameS / (double(ticksNs) * 1e-9) : 0.0);
  std::printf("Playthrough: worst frame %.2f ms against %.1f ms: %s: %s\n", double(f.worstNs) * 1e-6, kFrameMs,
              f.worstWhat.c_str(), double(f.worstNs) * 1e-6 <= kFrameMs ? "ok" : "MISSED");
  // Grouped by cause, the largest group first; each frame listed.
  std::vector<std::pair<std::string, std::vector<const SSlowFrame*>>> causes;
  for (const SSlowFrame& slow : f.slowFrames) {
    const std::string cause = CauseOf(slow);
    auto it = std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return c.first == cause; });
    if (it == causes.end()) it = causes.insert(causes.end(), {cause, {}});
    it->second.push_back(&slow);
  }
  std::stable_sort(causes.begin(), causes.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  std::printf("Playthrough: %zu frame(s) above %.1f ms%s\n", f.slowFrames.size(), kFrameMs,
              f.slowFrames.empty() ? "" : ", by cause:");
  for (const auto& [cause, frames] : causes) {
    uint64_t worst = 0;
    for (const SSlowFrame* frame : frames) worst = std::max(worst, frame->tickNs + frame->drawNs);
    std::printf("Playthrough:   %s: %zu frame(s), worst %.2f ms\n", cause.c_str(), frames.size(),
                double(worst) * 1e-6);
    for (const SSlowFrame* frame : frames)
      std::printf("Playthrough:     %s, %llu picture(s) uploaded%s\n", frame->what.c_str(),
                  static_cast<unsigned long long>(frame->uploads), frame->textSegments > 0 ? ", text rasterised" : "");
  }
  state.counters["frames_over_60hz"] = double(f.slowFrames.size());
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Playthrough/ours", Playthrough)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
