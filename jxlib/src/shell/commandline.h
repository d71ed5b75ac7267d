// The command line every program on the host's back ends takes:
//
//   program [--headless | --desktop] [--script FILE] [--screenshot FILE] [--trace FILE] [--verbose]
//
// read and handed to the host (THostApp::SetOptions) before anything reads
// the clock, so a headless run's manual clock is the only one the engine
// sees. --verbose makes the console show every log line (base/debug.h)
// from the start. --help prints the program's summary, the options, the
// rule for relative paths and the exit statuses.
//
// Configuration read: none.
#pragma once

namespace CV52 {

// -1 to go on with the options set; otherwise the status to end with: 0
// after --help, 2 after a wrong command line (one line on stderr naming it).
// `summary` is the paragraph --help prints first, lines ending in "\n".
int jxApplyHostCommandLine(int argc, char** argv, const char* summary);

// The name of the debug log file in the application's data folder.
inline constexpr const char* kDebugLogFileName = "debug.log";

// Starts the debug log file, which keeps every log line of the run, the
// detail the console leaves out included: kDebugLogFileName in the data
// folder of the content's bundle (host/appfolders.h), emptied first. False,
// with a line, when there is no such folder or the file cannot be written;
// the run goes on without it.
bool jxStartDebugLogFile();

}  // namespace CV52
