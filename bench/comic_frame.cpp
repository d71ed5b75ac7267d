// A frame of comic 1 (eleven panels) in the middle of a scroll: the comic
// window's turn (the buttons' check, the scroll update, the captions moved
// with the strip) and its drawing (TComicWindow::Draw, one 2D batch of the
// eleven panels between the renderer's BeginDraw and EndDraw).
//
//   ComicFrameInstructions/ours  instructions per frame under callgrind, the
//                                renderer over the recording GL table (no
//                                driver): the turn and the drawing
//   ComicFrameInstructions/ref   a plain loop submitting the same eleven
//                                textured quads, each with its draw state
//                                already worked out, to the same renderer in
//                                one batch (goal: within 1.2x)
//
// Counters of the "ours" run, over frames after the first: heap allocations
// per frame (the counting operator new) and texture uploads, each bound to
// exactly 0.
//
// The comic is opened by its script in the level harness of the tests (the
// sample content, a headless GL context for the set-up, the manual clock)
// and dragged to the middle of its strip; the measured frames draw into the
// recording table alone, after one frame of each side. Every measured frame
// is the same frame: the clock stands still and the strip rests.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/display.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/texture/texture.h"
#include "frontend/comicwindow.h"
#include "game/support/level_harness.h"

using namespace CV52;

namespace {

const bool kAbout =
    jxbench::About(
        "a frame of comic 1 (eleven panels) resting in the middle of its strip: instructions of the comic window's "
        "turn and drawing on the renderer's recording table against a plain loop submitting the same eleven "
        "textured quads, and its allocations and texture uploads per frame after the first") &&
    jxbench::Sides("ComicFrameInstructions",
                   "the window's turn (the navigation buttons looked up and shown, the scroll update, the captions "
                   "placed) and its Draw of the eleven panel sprites",
                   "the eleven quads with their draw states already worked out, submitted to the renderer in the "
                   "same order; no turn");

const bool kGoals =
    jxbench::Goal("ComicFrameInstructions", 1.2, "the comic's turn and drawing against the same quads, callgrind") &&
    jxbench::AtMost("ComicFrameInstructions", "allocations/frame", 0, "no heap allocation per frame after the first") &&
    jxbench::AtMost("ComicFrameInstructions", "texture uploads", 0, "no texture made or filled after the first frame");

constexpr int kProbeFrames = 200;
constexpr int kCountedFrames = 100;

struct SComicQuad {
  std::shared_ptr<TTexture> texture;
  TDrawSpec spec;
};

// The draw state TSprite::DrawDevice gives a panel under the window's
// scrolled state.
std::vector<SComicQuad> DescribeComicFrame(TComicWindow& comic) {
  std::vector<SComicQuad> quads;
  TDisplay* display = TDisplay::GetInstance();
  const TDrawSpec parent(TVec2(comic.mScroll, 0.0f), 1.0f, 1.0f, 0);
  for (const std::shared_ptr<TSprite>& panel : comic.mPanels) {
    TDrawSpec spec = panel->mDrawSpec.GetRelative(parent);
    spec.mMatrix.Scale(display ? display->GetSpriteDrawScale() : 1.0f);
    quads.push_back({panel->mTexture, spec});
  }
  return quads;
}

uint64_t ComicTextureUploads(const TGlRecorder& recorder) {
  return recorder.Calls(EGlFunc::TexImage2D) + recorder.Calls(EGlFunc::TexSubImage2D) +
         recorder.Calls(EGlFunc::CompressedTexImage2D) + recorder.Calls(EGlFunc::GenTextures);
}

JXBENCH_PROBED void jxbench_comic_frames_ours(TComicWindow* comic, int frames) {
  TRenderer* r = TRenderer::GetInstance();
  for (int i = 0; i < frames; ++i) {
    comic->OnTaskAnimate();
    r->BeginDraw();
    comic->Draw();
    r->EndDraw(false);
  }
}

void SubmitComicFrame(const std::vector<SComicQuad>& quads) {
  TBegin2d pass;
  for (const SComicQuad& q : quads) q.texture->DrawSprite(q.spec);
  pass.Done();
}

JXBENCH_PROBED void jxbench_comic_frames_ref(const std::vector<SComicQuad>* quads, int frames) {
  TRenderer* r = TRenderer::GetInstance();
  for (int i = 0; i < frames; ++i) {
    r->BeginDraw();
    SubmitComicFrame(*quads);
    r->EndDraw(false);
  }
}

void WarmUpComic(TComicWindow* comic, const std::vector<SComicQuad>& quads) {
  TRenderer* r = TRenderer::GetInstance();
  comic->OnTaskAnimate();
  r->BeginDraw();
  comic->Draw();
  r->EndDraw(false);
  r->BeginDraw();
  SubmitComicFrame(quads);
  r->EndDraw(false);
}

// Comic 1 opened in the level harness and dragged to the middle of its
// strip, at rest.
class TComicBench : public leveltest::LevelHarness {
 public:
  TComicBench() { setenv("JX_TEST_DATA", JX_SOURCE_DIR "/tests/data", 0); }
  void TestBody() override {}

  TComicWindow* Open(std::string* why) {
    SetUp();
    if (HasFatalFailure()) {
      *why = "the harness did not set up (a headless OpenGL ES context, the sample content)";
      return nullptr;
    }
    if (!StartContent() || !TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) {
      *why = "the sample content's main menu did not open";
      return nullptr;
    }
    OpenScreen("scripts/comicflow1.lua");
    TComicWindow* comic = nullptr;
    TickUntil(
        [&] {
          comic = TWindow::GetCast<TComicWindow>(FindWindow("ComicFlow1"));
          return comic != nullptr;
        },
        50);
    if (!comic || comic->mPanels.size() != 11) {
      *why = "scripts/comicflow1.lua made no comic window with eleven panels";
      return nullptr;
    }
    // A drag to the left, then rest.
    Drag(900, 200, 300, 200, 10);
    if (!TickUntil([&] { return comic->mVelocity == 0.0f; }, 500) || comic->mScroll >= 0.0f ||
        comic->mScroll <= -comic->mScrollLimit) {
      *why = "the drag left the strip at either end";
      return nullptr;
    }
    Draw();
    return comic;
  }
  void Close() { TearDown(); }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
};

void ComicProbe(benchmark::State& state) {
  const char* probe = std::getenv("JX_COMIC_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    TComicBench bench;
    std::string why;
    TComicWindow* comic = bench.Open(&why);
    if (comic) {
      const std::vector<SComicQuad> quads = DescribeComicFrame(*comic);
      TGlRecorder recorder(TGlRecorder::kNoContext, bench.Width(), bench.Height());
      WarmUpComic(comic, quads);
      if (std::strcmp(probe, "ours") == 0)
        jxbench_comic_frames_ours(comic, kProbeFrames);
      else
        jxbench_comic_frames_ref(&quads, kProbeFrames);
    }
    bench.Close();
  }
}

void ComicInstructions(benchmark::State& state, bool ours) {
  double draws = -1, allocations = -1, uploads = -1, scroll = 0;
  {
    TComicBench bench;
    std::string why;
    TComicWindow* comic = bench.Open(&why);
    if (!comic) {
      bench.Close();
      return state.SkipWithError(why.c_str());
    }
    const std::vector<SComicQuad> quads = DescribeComicFrame(*comic);
    scroll = comic->mScroll;
    TGlRecorder recorder(TGlRecorder::kNoContext, bench.Width(), bench.Height());
    WarmUpComic(comic, quads);
    recorder.Reset();
    if (ours) {
      jxbench::StartCountingAllocations();
      jxbench_comic_frames_ours(comic, kCountedFrames);
      allocations = static_cast<double>(jxbench::StopCountingAllocations()) / kCountedFrames;
    } else {
      jxbench_comic_frames_ref(&quads, kCountedFrames);
    }
    uploads = static_cast<double>(ComicTextureUploads(recorder));
    draws = static_cast<double>(recorder.Counts().mDrawCalls) / kCountedFrames;
    bench.Close();
  }
  const double total =
      jxbench::CallgrindInstructions("JX_COMIC_PROBE=" + std::string(ours ? "ours" : "ref"),
                                     ours ? "jxbench_comic_frames_ours" : "jxbench_comic_frames_ref");
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double perFrame = total / kProbeFrames;
  for (auto _ : state) state.SetIterationTime(perFrame * 1e-9);
  state.counters["instr/frame"] = perFrame;
  state.counters["draw calls/frame"] = draws;
  state.counters["texture uploads"] = uploads;
  if (ours) {
    state.counters["allocations/frame"] = allocations;
    state.counters["scroll"] = scroll;
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("ComicFrameInstructions/ours", [](benchmark::State& s) { ComicInstructions(s, true); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("ComicFrameInstructions/ref", [](benchmark::State& s) { ComicInstructions(s, false); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("Probe", ComicProbe)->Iterations(1);
  return true;
}();

}  // namespace
