// Opening the wedding's invitation: the time from
// "SwapToModal('scripts/invitation.lua')" to its first drawn frame on the
// headless back end (Mesa's OpenGL ES 1.1 through EGL, read back so that
// the frame is really drawn), against loading the same pictures and running
// the same level script alone and drawing each picture once.
//
//   InvitationOpen/ours  the swap run by the screen flow (the invitation's
//                        window script, its windows and texts, the level
//                        script, the couple drawn and stored, the heroine's
//                        set-up, the music started, the game-state block),
//                        then one whole frame of the window stack and a
//                        pixel read back
//   InvitationOpen/ref   the invitation's pictures fetched by name, the
//                        level script run in the window script, each
//                        picture drawn once in one 2D batch and a pixel read
//                        back (goal: within 1.3x)
//
// Both run on the sample content in the level harness of the tests, with
// the main menu up and level 1.2 current; each iteration puts a plain
// screen back in the invitation's place afterwards (not timed), so every
// timed iteration starts from the same state, and both sides let go of
// their pictures between iterations. Wall time of the main thread.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "compat/cv40/shims.h"
#include "core/render/renderer.h"
#include "core/texture/texture.h"
#include "game/frontend/wedding_fixture.h"

using namespace CV52;

namespace {

const bool kAbout =
    jxbench::About(
        "opening the wedding's invitation: from SwapToModal('scripts/invitation.lua') to its first frame drawn on the "
        "headless GL back end and read back, against fetching the same pictures, running the same level script and "
        "drawing each picture once") &&
    jxbench::Sides("InvitationOpen",
                   "the screen flow's swap: the window script builds the card, texts, photo, bubble, heroine and "
                   "buttons, the invitation fills them (string look-ups, the level script, the couple stored), then "
                   "the whole window stack is drawn, the texts laid out and rendered",
                   "the same pictures fetched by name and drawn once each in one batch, the level script run; no "
                   "windows, no texts");

const bool kWhy = jxbench::WhyMissed(
    "InvitationOpen",
    "the reference builds no screen: about two fifths of the invitation's time is the window script making some "
    "thirty windows and the invitation filling them (its level script, string look-ups, the couple's numbers saved to "
    "the preference file through the crash-safe write), and over half is the first frame, which lays out and renders "
    "its dozen texts and draws the whole window stack (the menu below included), where the reference draws nine "
    "pictures; the counters \"build ms\" and \"frame ms\" give the split");

const bool kGoals = jxbench::Goal("InvitationOpen", 1.3, "the invitation's opening against its pictures and level "
                                                         "script alone, wall time");

// The pictures the invitation of level 1.2 draws in its first frame.
const char* const kInvitationPictures[] = {
    "images/background",
    "ui/invitation/card",
    "ui/invitation/bullet",
    "ui/wedding_planning/bubble",
    "ui/wedding_planning/brisel_weddingplanning",
    "ui/wedding_planning/brisel_frown",
    "images/ok_up",
    "characters/couples/bride01/bride01_1",
    "characters/couples/groom01/groom01_1",
};

class TInvitationBench : public frontendtest::WeddingHarness {
 public:
  TInvitationBench() { setenv("JX_TEST_DATA", JX_SOURCE_DIR "/tests/data", 0); }
  void TestBody() override {}

  bool Open(std::string* why) {
    SetUp();
    if (HasFatalFailure()) {
      *why = "the harness did not set up (a headless OpenGL ES context, the sample content, the main menu)";
      return false;
    }
    TSettings::GetInstance()->SetCurrentVenue(1);
    TSettings::GetInstance()->SetCurrentLevel(1);
    if (!PutPlainScreen()) {
      *why = "scripts/leveldialoggenerator.lua made no screen";
      return false;
    }
    return true;
  }
  void Close() { TearDown(); }

  // A plain screen in the place the invitation takes.
  bool PutPlainScreen() {
    if (TopModalName() == "levelintro") {
      RunLua("SwapToModal('scripts/leveldialoggenerator.lua')");
    } else {
      OpenScreen("scripts/leveldialoggenerator.lua");
    }
    return TickUntil([this] { return TopModalName() == "levelintro" && FindWindow("start"); }, 50);
  }

  // The invitation: swapped in by the screen flow, then its first frame;
  // the seconds of the building and of the frame.
  bool OpenInvitationOnce(double* build = nullptr, double* frame = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    RunLua("SwapToModal('scripts/invitation.lua')");
    Tick();
    if (TopModalName() != "invitation") return false;
    const auto built = std::chrono::steady_clock::now();
    Draw();
    Pixel(mWidth / 2, mHeight / 2);
    if (build) *build += std::chrono::duration<double>(built - start).count();
    if (frame) *frame += std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    return true;
  }

  // The reference: the pictures, the level script, each picture drawn once.
  void PicturesAndScriptOnce() {
    std::vector<std::shared_ptr<TTexture>> pictures;
    for (const char* name : kInvitationPictures) pictures.push_back(TTexture::Get(str(name)));
    RunLua("levelSetting = nil DoDataFile('scripts/game1.2.lua')");
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginDraw()) return;
    {
      TBegin2d pass;
      float x = 100.0f;
      for (const auto& picture : pictures) {
        CV40::TTexture_DrawSprite(picture.get(), TVec2(x, 300.0f), 1.0f, 1.0f, 0.0f, nullptr, nullptr, 0, nullptr);
        x += 100.0f;
      }
    }
    renderer->EndDraw(true);
    Pixel(mWidth / 2, mHeight / 2);
  }
};

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void InvitationOpen(benchmark::State& state, bool ours) {
  TInvitationBench bench;
  std::string why;
  if (!bench.Open(&why)) {
    bench.Close();
    return state.SkipWithError(why.c_str());
  }
  // One of each first: the fonts' and the scripts' first loads count for
  // neither side.
  if (!bench.OpenInvitationOnce() || !bench.PutPlainScreen()) {
    bench.Close();
    return state.SkipWithError("the invitation did not open");
  }
  bench.PicturesAndScriptOnce();
  double build = 0, frame = 0;
  int n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (ours) {
      ++n;
      if (!bench.OpenInvitationOnce(&build, &frame)) {
        state.SkipWithError("the invitation did not open");
        break;
      }
    } else {
      bench.PicturesAndScriptOnce();
    }
    state.SetIterationTime(Seconds(start));
    if (ours && !bench.PutPlainScreen()) {
      state.SkipWithError("the plain screen did not come back");
      break;
    }
  }
  if (ours && n > 0) {
    // Where the time goes: the swap and the flow's tick that builds the
    // screen, and its first frame drawn and read back.
    state.counters["build ms"] = build * 1000.0 / n;
    state.counters["frame ms"] = frame * 1000.0 / n;
  }
  bench.Close();
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("InvitationOpen/ours", [](benchmark::State& s) { InvitationOpen(s, true); })
      ->Iterations(40)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("InvitationOpen/ref", [](benchmark::State& s) { InvitationOpen(s, false); })
      ->Iterations(40)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
