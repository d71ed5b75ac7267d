// The command line every program on the host's back ends takes:
//
//   program [--headless | --desktop] [--script FILE] [--screenshot FILE] [--trace FILE]
//
// read and handed to the host (THostApp::SetOptions) before anything reads
// the clock, so a headless run's manual clock is the only one the engine
// sees. --help prints the program's summary, the options, the rule for
// relative paths and the exit statuses.
//
// Configuration read: none.
#pragma once

namespace CV52 {

// -1 to go on with the options set; otherwise the status to end with: 0
// after --help, 2 after a wrong command line (one line on stderr naming it).
// `summary` is the paragraph --help prints first, lines ending in "\n".
int jxApplyHostCommandLine(int argc, char** argv, const char* summary);

}  // namespace CV52
