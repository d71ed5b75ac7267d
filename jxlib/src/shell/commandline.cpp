/*
 * Reads the arguments in a single pass into a local options object and hands it to the host only
 * after the last one has been accepted, so --help or a wrong argument leaves the host's options as
 * they were. Each failure prints its line and yields the status the program ends with. The debug
 * log is started by a separate routine, which needs an open content bundle to work out the data
 * folder.
 */
#include "shell/commandline.h"

#include <cstdio>
#include <string>

#include "base/debug.h"
#include "host/appfolders.h"
#include "host/bundle.h"
#include "host/hostapp.h"

namespace CV52 {

namespace {

// The summary is printed through %s and not as part of the format, so a percent sign in it comes
// out unchanged; null prints as nothing.
void PrintHelp(const char* program, const char* summary) {
  std::printf(
      "usage: %s [--headless | --desktop] [--script FILE] [--screenshot FILE] [--trace FILE] [--verbose]\n"
      "\n"
      "%s"
      "\n"
      "  --headless         no window: an off-screen surface and a manual clock;\n"
      "                     without a script the run lasts one second\n"
      "  --desktop          a window on the display (DISPLAY or WAYLAND_DISPLAY)\n"
      "  --script FILE      play a scenario, one timed action a line\n"
      "                     (see jxlib/src/host/scenario.h)\n"
      "  --screenshot FILE  write the last frame as a PNG before the program ends\n"
      "  --trace FILE       write every event handed to the game, one line each\n"
      "  --verbose          print every log line: the start-up's progress and\n"
      "                     the detail of each call besides warnings and errors,\n"
      "                     and a warning again each time it repeats\n"
      "  --help             print this and end\n"
      "\n"
      "Without --headless or --desktop: JX_HOST (desktop or headless), else the\n"
      "desktop when a display is named, else headless. A relative FILE counts\n"
      "from the current folder; a relative path inside a scenario counts from\n"
      "the scenario's folder.\n"
      "\n"
      "Exit status: 0 the run ended; 1 something failed (one line names it);\n"
      "2 the command line is wrong; 255 the game asked to quit.\n",
      program, summary ? summary : "");
}

// Gives back the exit status, so that a caller can report and return in one statement.
int CommandLineError(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program, what.c_str(), program);
  return 2;
}

}  // namespace

int jxApplyHostCommandLine(int argc, char** argv, const char* summary) {
  const char* program = argc > 0 && argv && argv[0] ? argv[0] : "program";
  THostApp::TOptions options;
  std::string backEnd;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments count in order: a wrong one before --help ends with 2, while one after it is never
    // looked at.
    if (arg == "--help" || arg == "-h") {
      PrintHelp(program, summary);
      return 0;
    }
    if (arg == "--headless" || arg == "--desktop") {
      // Given both, neither wins by its place on the line.
      if (!backEnd.empty() && backEnd != arg)
        return CommandLineError(program, "--headless and --desktop cannot both be given");
      // Kept as text beside the option so that a repeat of the same flag passes and only the
      // opposite one is refused.
      backEnd = arg;
      options.backEnd = arg == "--headless" ? THostApp::kHeadless : THostApp::kDesktop;
      continue;
    }
    if (arg == "--verbose") {
      // Takes effect at once, even if a later argument turns out wrong.
      jxSetDbgVerbose(true);
      continue;
    }
    // Points at the field to fill; null means that the argument is none of the three that take a
    // file.
    str* value = arg == "--script"       ? &options.scriptPath
                 : arg == "--screenshot" ? &options.screenshotPath
                 : arg == "--trace"      ? &options.tracePath
                                         : nullptr;
    if (!value) return CommandLineError(program, "unknown argument \"" + arg + "\"");
    // Refusing an empty name also keeps the next test sound, since a non-empty field is what marks
    // an option as already given.
    if (i + 1 >= argc || !*argv[i + 1]) return CommandLineError(program, arg + " needs a file name");
    if (!value->empty()) return CommandLineError(program, arg + " is given twice");
    // The host makes a relative path absolute against the folder the
    // program was started in.
    *value = str(argv[++i]);
  }
  THostApp::SetOptions(options);
  return -1;
}

bool jxStartDebugLogFile() {
  const TBundle& bundle = TBundle::Main();
  // Without a content folder the bundle has said why; nothing starts.
  if (!bundle.IsOpen()) return false;
  TAppFolders folders;
  // An empty data folder counts as failure, because the path built below would otherwise become
  // "/debug.log", at the root of the file system.
  if (!jxMakeAppFolders(bundle.GetIdentifier(), bundle.GetDisplayName(), &folders) || folders.mAppData.empty())
    return false;
  return jxSetDbgLogFile((folders.mAppData + "/" + kDebugLogFileName).get_utf8());
}

}  // namespace CV52
