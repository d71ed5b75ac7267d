// The level-end dialog at its busiest frame: 4.8 s after it opened over a
// level won with its expert goal (no level window: the dialog counts that
// as won and expert), when every star has filled, the goal star's burst
// is fading and both expert bursts fly. One frame is the dialog's tick
// (TOutroWindow::OnTaskAnimate) and its drawing (TOutroWindow::PostDraw, one
// 2D batch between the renderer's BeginDraw and EndDraw).
//
//   OutroFrameInstructions/ours  instructions per frame under callgrind,
//                                the renderer over the recording GL table
//                                (no driver): the tick and the drawing
//   OutroFrameInstructions/ref   a plain loop submitting the same textured
//                                quads (the ray wheels shown, the burst
//                                particles shown, the three stars, each
//                                at its place, alpha, scale and angle) to
//                                the same renderer through the textures'
//                                own quad call, in the same batch
//                                (goal: within 1.5x)
//
// Counters of the "ours" run: the quads of the frame (rays, particles,
// stars), the texture changes along the drawing order, the draw calls the
// recording table saw for one frame, and the draw calls beyond the texture
// changes (bound: exactly 0, one draw call per run of one texture).
//
// The dialog is opened in the level harness of the tests (the sample
// content, a headless GL context for the set-up, the manual clock); the
// measured frames draw into the recording table alone, after one frame of
// each side that loaded the pictures. Every measured frame is the same
// frame: the clock stands at 4.8 s, so the tick changes nothing after the
// first.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/sprite/animated_sprite.h"
#include "core/texture/texture.h"
#include "frontend/outrowindow.h"
#include "game/support/level_harness.h"
#include "gameplay/burst/spriteparticle.h"
#include "gameplay/lookups.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "the level-end window's busiest frame (4.8 s into the award: three stars, the ray wheels, the burst "
        "particles): instructions of its tick and drawing on the renderer's recording table against a plain loop "
        "submitting the same textured quads, and its draw calls against its texture changes") &&
    jxbench::Sides("OutroFrameInstructions", "the window's 16 ms tick and PostDraw through the sprites and renderer",
                   "the same quads, already placed, submitted to the renderer in the same order") &&
    jxbench::WhyMissed("OutroFrameInstructions",
                       "about a third of the frame is the burst particles drawn one by one through the sprite layer, "
                       "where the reference submits finished quads");

const bool kGoals =
    jxbench::Goal("OutroFrameInstructions", 1.5, "the dialog's tick and drawing against the same quads, callgrind") &&
    jxbench::AtMost("OutroFrameInstructions", "draw calls beyond texture changes", 0,
                    "one draw call per run of one texture in drawing order") &&
    jxbench::AtLeast("OutroFrameInstructions", "draw calls beyond texture changes", 0,
                     "no fewer draw calls than texture changes");

constexpr int kBusiestMs = 4800;
constexpr int kProbeFrames = 200;

// One quad of the frame as the reference submits it.
struct SOutroQuad {
  std::shared_ptr<TTexture> texture;
  float x, y, alpha, scale, rotation;
};

// What the frame holds at its busiest.
struct SOutroFrame {
  std::vector<SOutroQuad> quads;
  int rays = 0, particles = 0, stars = 0;
  int textureRuns = 0;
};

SOutroFrame DescribeFrame(TOutroWindow& outro) {
  SOutroFrame f;
  for (int i = 0; i < TOutroWindow::kStars; ++i) {
    if (outro.mRayAlpha[i] <= 0.0f || !outro.mRayWheels[i]) continue;
    const TDrawSpec& s = outro.mRayWheels[i]->mDrawSpec;
    f.quads.push_back({outro.mRayWheels[i]->mTexture, s.mMatrix.m[2][0], s.mMatrix.m[2][1], outro.mRayAlpha[i], 1.0f,
                       outro.mRayAngle[i]});
    ++f.rays;
  }
  for (const auto& particle : outro.mBursts.mParticles) {
    const auto* p = static_cast<const KQParticle::TSpriteParticle*>(particle.get());
    if (p->mPhase == KQParticle::TSpriteParticle::kWaiting || !p->IsAlive()) continue;
    f.quads.push_back({p->mSprite->mTexture, p->mPosition.x, p->mPosition.y, p->GetCurrentTint().alpha, p->mScale,
                       p->mAngle});
    ++f.particles;
  }
  for (int i = 0; i < TOutroWindow::kStars; ++i) {
    const auto& star = outro.mStars[i];
    if (!star) continue;
    f.quads.push_back({star->mTexture, star->mDrawSpec.mMatrix.m[2][0], star->mDrawSpec.mMatrix.m[2][1], 1.0f,
                       outro.mStarScale[i], 0.0f});
    ++f.stars;
  }
  const TTexture* previous = nullptr;
  for (const SOutroQuad& q : f.quads) {
    if (q.texture.get() != previous) ++f.textureRuns;
    previous = q.texture.get();
  }
  return f;
}

JXBENCH_PROBED void jxbench_outro_frames_ours(TOutroWindow* outro, int frames) {
  TRenderer* r = TRenderer::GetInstance();
  for (int i = 0; i < frames; ++i) {
    outro->OnTaskAnimate();
    r->BeginDraw();
    outro->PostDraw();
    r->EndDraw(false);
  }
}

JXBENCH_PROBED void jxbench_outro_frames_ref(const SOutroFrame* frame, int frames) {
  TRenderer* r = TRenderer::GetInstance();
  for (int i = 0; i < frames; ++i) {
    r->BeginDraw();
    TBegin2d pass;
    for (const SOutroQuad& q : frame->quads) q.texture->DrawSprite(q.x, q.y, q.alpha, q.scale, q.rotation, 0);
    pass.Done();
    r->EndDraw(false);
  }
}

// One frame of each side, outside the probed functions (callgrind counts
// every entry of those): the textures' first draw loads their pictures.
void WarmUp(TOutroWindow* outro, const SOutroFrame& frame) {
  TRenderer* r = TRenderer::GetInstance();
  outro->OnTaskAnimate();
  r->BeginDraw();
  outro->PostDraw();
  r->EndDraw(false);
  r->BeginDraw();
  TBegin2d pass;
  for (const SOutroQuad& q : frame.quads) q.texture->DrawSprite(q.x, q.y, q.alpha, q.scale, q.rotation, 0);
  pass.Done();
  r->EndDraw(false);
}

// The dialog opened in the level harness and played to its busiest frame.
class TOutroBench : public leveltest::LevelHarness {
 public:
  TOutroBench() {
    // The harness finds the sample content by the tests' data folder.
    setenv("JX_TEST_DATA", JX_SOURCE_DIR "/tests/data", 0);
  }
  void TestBody() override {}

  // The dialog at its busiest frame, or null (with the reason in `why`).
  TOutroWindow* Open(std::string* why) {
    SetUp();
    if (HasFatalFailure()) {
      *why = "the harness did not set up (a headless OpenGL ES context, the sample content)";
      return nullptr;
    }
    if (!StartContent()) {
      *why = "the content's screen flow did not start";
      return nullptr;
    }
    Ticks(3);
    RunLua("DoModal('scripts/outro.lua')");
    TOutroWindow* outro = nullptr;
    TickUntil([&] { return (outro = TWindow::GetCast<TOutroWindow>(FindWindow("outroWindow"))) != nullptr; }, 50);
    if (!outro) {
      *why = "scripts/outro.lua made no OutroWindow";
      return nullptr;
    }
    while (PlatformTime() - outro->mOpenTime < static_cast<uint32_t>(kBusiestMs)) Tick();
    return outro;
  }
  void Close() { TearDown(); }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
};

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_OUTRO_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    TOutroBench bench;
    std::string why;
    TOutroWindow* outro = bench.Open(&why);
    if (outro) {
      const SOutroFrame frame = DescribeFrame(*outro);
      TGlRecorder recorder(TGlRecorder::kNoContext, bench.Width(), bench.Height());
      WarmUp(outro, frame);
      if (std::strcmp(probe, "ours") == 0)
        jxbench_outro_frames_ours(outro, kProbeFrames);
      else
        jxbench_outro_frames_ref(&frame, kProbeFrames);
    }
    bench.Close();
  }
}

void Instructions(benchmark::State& state, bool ours) {
  // The frame's make-up and its draw calls, counted in this process.
  SOutroFrame frame;
  double draws = -1;
  {
    TOutroBench bench;
    std::string why;
    TOutroWindow* outro = bench.Open(&why);
    if (!outro) {
      bench.Close();
      return state.SkipWithError(why.c_str());
    }
    frame = DescribeFrame(*outro);
    TGlRecorder recorder(TGlRecorder::kNoContext, bench.Width(), bench.Height());
    WarmUp(outro, frame);
    recorder.Reset();
    if (ours)
      jxbench_outro_frames_ours(outro, 1);
    else
      jxbench_outro_frames_ref(&frame, 1);
    draws = static_cast<double>(recorder.Counts().mDrawCalls);
    frame.quads.clear();
    bench.Close();
  }
  const double total =
      jxbench::CallgrindInstructions("JX_OUTRO_PROBE=" + std::string(ours ? "ours" : "ref"),
                                     ours ? "jxbench_outro_frames_ours" : "jxbench_outro_frames_ref");
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double perFrame = total / kProbeFrames;
  for (auto _ : state) state.SetIterationTime(perFrame * 1e-9);
  state.counters["instr/frame"] = perFrame;
  state.counters["draw calls"] = draws;
  if (ours) {
    state.counters["rays"] = frame.rays;
    state.counters["particles"] = frame.particles;
    state.counters["stars"] = frame.stars;
    state.counters["texture changes"] = frame.textureRuns;
    state.counters["draw calls beyond texture changes"] = draws - frame.textureRuns;
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("OutroFrameInstructions/ours", [](benchmark::State& s) { Instructions(s, true); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("OutroFrameInstructions/ref", [](benchmark::State& s) { Instructions(s, false); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return true;
}();

}  // namespace
