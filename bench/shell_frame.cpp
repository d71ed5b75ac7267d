// The application shell's own cost per frame on the headless back end: the
// host's step to the next due timer, the frame timer's firing and re-arming,
// the frame update and draw calls with the GL context nesting, and the
// present, around game routines that do nothing; against one colour-buffer
// clear of the same 1136 by 640 drawable (glClear, then glFinish so the
// clear is really done). The shell's share should vanish next to it.
#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench_main.h"
#include "core/platform.h"
#include "host/headless_gl.h"
#include "host/hostapp.h"
#include "host/refreshpacer.h"
#include "host/runloop.h"
#include "host/scenario.h"
#include "shell/vantrelexec.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About("the shell's own cost a frame on the headless back end, against one clear of the 1136 x 640 frame");

const bool kGoals = jxbench::Goal("ShellFrame", 0.1, "a frame of the shell, at most a tenth of one glClear");

// The frames of one start of the shell. A headless run lasts at most the
// longest script (an hour of its clock) at the display's refresh rate; left
// to choose, Google Benchmark asks a fast machine for more frames than that,
// the shell ends first and the case has no figure.
constexpr int kFrames = 100000;
static_assert(kFrames < TScenario::kMaxTimeMs / 1000 * TRefreshPacer::kDeviceRefreshHz,
              "the frames must fit in the longest headless run");

benchmark::State* gState = nullptr;
bool gDone = false;

bool Init(const char*) { return true; }
bool Event(const TEvent&) { return false; }
void Draw() {}
void Shutdown() {}
void Update(float) {
  if (gDone) return;
  if (!gState->KeepRunning()) {
    gDone = true;
    // Ends the run between frames.
    TRunLoop::Main().PerformAfter(0, [] { THostApp::Shared()->Terminate(); });
  }
}

void Ours(benchmark::State& state) {
  char root[] = "/tmp/jxbench-shell-XXXXXX";
  if (!mkdtemp(root)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("JX_USER_ROOT", root, 1);
  // The shell does not start without a content folder, and finds one beside
  // it only when run from inside the project's tree.
  if (!std::getenv("JX_CONTENT_DIR")) setenv("JX_CONTENT_DIR", JX_CONTENT, 1);
  gState = &state;
  gDone = false;
  THostApp::TOptions options;
  options.backEnd = THostApp::kHeadless;
  options.scriptText = str::getFormatted("%lld terminate\n", static_cast<long long>(TScenario::kMaxTimeMs));
  THostApp::SetOptions(options);
  jxCVInit();
  char arg0[] = "bench_shell_frame";
  char* argv[] = {arg0, nullptr};
  const int status = VantrelExec(1, argv, &Init, &Event, &Draw, &Update, &Shutdown, false);
  if (!gDone)
    state.SkipWithError(("the shell ended before the benchmark did (status " + std::to_string(status) + ")").c_str());
  THostApp::SetOptions(THostApp::TOptions());
  nftw(root, [](const char* p, const struct stat*, int t, struct FTW*) {
    return (t == FTW_DP || t == FTW_D) ? rmdir(p) : unlink(p);
  }, 16, FTW_DEPTH | FTW_PHYS);
  unsetenv("JX_USER_ROOT");
}

void Ref(benchmark::State& state) {
  THeadlessGL gl;
  if (!gl.Create(1136, 640) || !gl.MakeCurrent()) {
    state.SkipWithError("no headless GL");
    return;
  }
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
  }
  gl.ClearCurrent();
}

const bool kRegistered = [] {
  // Each run of "ours" is one start of the shell whose frames are the
  // measured iterations. Timed in wall time: the clear is done by the
  // rasteriser's threads while this one waits in glFinish, so this thread's
  // CPU time leaves most of it out.
  benchmark::RegisterBenchmark("ShellFrame/ours", Ours)->UseRealTime()->Iterations(kFrames);
  benchmark::RegisterBenchmark("ShellFrame/ref", Ref)->UseRealTime();
  return kGoals;
}();

}  // namespace
