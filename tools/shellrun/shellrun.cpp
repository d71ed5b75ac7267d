// Runs the application shell with stand-in game routines, so the lifecycle
// can be watched before the game exists: the launch image shows, then every
// frame is cleared to a slowly changing colour and every event the "game"
// receives is logged.
//
//   shellrun [--headless | --desktop] [--script FILE] [--screenshot FILE] [--trace FILE]
//
// Without --headless or --desktop the host chooses (JX_HOST, else the
// desktop when a display is named, else headless). Headless, the trace of
// events goes to FILE or, without --trace, to standard output; a run without
// a script lasts one second. --screenshot writes the last frame as a PNG
// before the application terminates.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/debug.h"
#include "core/display.h"
#include "core/event.h"
#include "core/platform.h"
#include "core/render/glapi.h"
#include "host/hostapp.h"
#include "shell/handheldplatform.h"
#include "shell/vantrelexec.h"

using namespace CV52;

namespace {

uint32_t gFrames = 0;

bool Init(const char* commandLine) {
  jxWriteDbg(str::getFormatted("shellrun: init with \"%s\"", commandLine));
  // What the game does first: lay its 960 by 640 area onto the device.
  THandheldPlatform::TDisplayMode mode;
  mode.width = 960;
  mode.height = 640;
  mode.windowed = true;
  mode.scaleMode = THandheldDisplayMode::kScaleFillDevice;
  mode.orientation = THandheldDisplayMode::kLandscape;
  THandheldPlatform::SetDisplay(mode);
  return true;
}

bool Event(const TEvent& event) {
  str line = str::getFormatted("shellrun: event %d code %d", event.type, event.code);
  if (event.touches) {
    for (auto it = event.touches->GetIter(); it.HasNext();) {
      const TEvent::TTouchInfo& t = it.GetNext();
      line += str::getFormatted(" [touch %u phase %d at %d,%d time %u]", static_cast<uint32_t>(t.touch),
                                static_cast<int>(t.phase), t.x, t.y, t.time);
    }
  }
  if (!event.text.empty()) line += str::getFormatted(" \"%s\"", event.text);
  jxWriteDbg(line);
  // The keyboard comes up with a tap in the top-left corner, to try typing.
  if (event.type == TEvent::kTouchEvent && event.touches && !event.touches->IsEmpty()) {
    const TEvent::TTouchInfo& t = event.touches->GetFront();
    if (t.phase == TEvent::TTouchInfo::kEnded && t.x < 100 && t.y < 100)
      THandheldPlatform::ExposeKeyboard(TPlatformData::kKeyboardDefault, TPlatformData::kCapitalizeNone);
  }
  return false;
}

void Draw() {
  const float phase = static_cast<float>(gFrames % 3000) / 3000.0f * 6.2831853f;
  const TGlApi& gl = jxGl();
  gl.ClearColor(0.5f + 0.25f * std::sin(phase), 0.35f, 0.5f + 0.25f * std::cos(phase), 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Update(float seconds) {
  ++gFrames;
  if (gFrames == 1 || gFrames % 1000 == 0)
    jxWriteDbg(str::getFormatted("shellrun: frame %u, %f s since the last", gFrames, seconds));
}

void Shutdown() { jxWriteDbg(str::getFormatted("shellrun: shut down after %u frames", gFrames)); }

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--headless | --desktop] [--script FILE] [--screenshot FILE] [--trace FILE]\n",
               program);
  return 2;
}

// The bundle makes its resource folder the working folder, so paths given
// on the command line are made absolute against the folder shellrun was
// started in.
str Absolute(const char* path) {
  char cwd[4096];
  if (path[0] == '/' || !getcwd(cwd, sizeof cwd)) return str(path);
  return str((std::string(cwd) + "/" + path).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  THostApp::TOptions options;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--headless")) {
      options.backEnd = THostApp::kHeadless;
    } else if (!std::strcmp(argv[i], "--desktop")) {
      options.backEnd = THostApp::kDesktop;
    } else if (!std::strcmp(argv[i], "--script") && hasValue) {
      options.scriptPath = Absolute(argv[++i]);
    } else if (!std::strcmp(argv[i], "--screenshot") && hasValue) {
      options.screenshotPath = Absolute(argv[++i]);
    } else if (!std::strcmp(argv[i], "--trace") && hasValue) {
      options.tracePath = Absolute(argv[++i]);
    } else {
      return Usage(argv[0]);
    }
  }
  if (options.tracePath.empty())
    options.traceSink = [](const str& line) { std::printf("%s\n", line.get_utf8()); };
  // The host is chosen before anything reads the clock, so a headless run's
  // manual clock is the only one the engine ever sees.
  THostApp::SetOptions(options);
  jxCVInit();
  // The game's pre-init: the display technique and its sizes.
  TPlatform::SetConfig(TPlatform::kGameDisplayTechnique, "iPhone5");
  TPlatform::SetConfig(TPlatform::kGameLogicalWidth, "960");
  TPlatform::SetConfig(TPlatform::kGameLogicalHeight, "640");
  const int status = VantrelExec(argc, argv, &Init, &Event, &Draw, &Update, &Shutdown, false);
  std::fflush(stdout);
  return status;
}
