/*
 * Stores the game's routines and its joined command line in gGameRoutines, then gives control to
 * the host's application loop and returns that loop's exit status. The configuration and routines
 * are set before THostApp::Main because that call does not return while the application runs.
 */
#include "shell/vantrelexec.h"

#include "core/platform.h"
#include "host/hostapp.h"
#include "shell/appdelegate.h"
#include "shell/glview.h"
#include "shell/glviewcontroller.h"

namespace CV52 {

namespace {

// "--cheat" and the one separator character after it.
constexpr int kCheatPrefixLength = 8;

}  // namespace

int VantrelExec(int argc, char** argv, bool (*init)(const char* commandLine), bool (*event)(const TEvent& event),
                void (*draw)(), void (*update)(float seconds), void (*shutdown)(), bool flag) {
  // The platform learns the shell's classes before it makes the delegate.
  (void)TGLView::version();
  (void)TAppDelegate::version();
  (void)TGLViewController::version();
  jxRegisterShellClasses();
  TPlatform::SetConfig(TPlatform::kScriptJITDisable, "1");
  gGameRoutines.init = init;
  gGameRoutines.event = event;
  gGameRoutines.draw = draw;
  gGameRoutines.update = update;
  gGameRoutines.shutdown = shutdown;
  gGameRoutines.flag = flag;
  str commandLine;
  for (int i = 0; i < argc && argv; ++i) {
    const str argument(argv[i] ? argv[i] : "");
    if (i > 0) commandLine += " ";
    commandLine += argument;
    const int match = argument.find("--cheat");
    if (match >= 0) {
      const int start = match + kCheatPrefixLength;
      // For "--cheat=abc" the match is at 0 and start is 8, so "abc" is stored. A bare "--cheat"
      // is 7 characters long, start lies past its end, and the code is set to empty text.
      TPlatform::SetConfig("cheatcode", start < argument.length_u() ? argument.substr(start) : str(""));
    }
  }
  gGameRoutines.commandLine = commandLine;
  const str delegateClass = TPlatform::GetConfig("applicationdelegate", TAppDelegate::kClassName);
  return THostApp::Main(argc, argv, delegateClass);
}

}  // namespace CV52
