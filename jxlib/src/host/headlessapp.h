// The headless back end: an EGL pbuffer at the device's landscape pixel
// size, the manual clock, and a scenario script. The run fires the run
// loop's performs and the script's actions in time order, stepping the clock
// straight to the next one (performs due at a moment fire before the
// script's actions at that moment), and terminates after the script's last
// action. The application shell hands it one trace line per event given to
// the game (shell/eventtrace.h), which it writes to the trace file and the
// options' trace sink.
//
// Presenting a frame waits for the device's display (the options' refresh
// rate, 60 a second unless a test says otherwise) by moving the manual clock
// to the display's next refresh, as the device's present holds the main
// thread. Script actions that fall due during that wait are performed after
// it, at the refresh, as input reaches the device's main thread only when
// the present has returned.
//
// Without a script the run lasts kDefaultHeadlessRunMs and then terminates.
// The host's own clock starts at 0 and its wall clock at a fixed date, so a
// run depends on nothing but its script (when nothing read the engine's
// clock before the host started): the dates the engine reads, and what is
// seeded from them (a level's random numbers), are the same on every run.
// The date moves with the manual clock. A clock the options hand in is
// driven as it is, its wall clock included.
//
// Environment read: JX_HEADLESS_DATE, the wall clock's reading at the host's
// start in whole seconds since 1970-01-01 00:00 UTC, 0 to 4294967295
// (default kDefaultHeadlessDateSeconds); a value that is not such a number is
// named in one line and the default kept. ALSOFT_DRIVERS, the audio
// library's drivers: unless set, a run sets it to its null driver, so that
// no sound server of the account is asked for a device.
#pragma once

#include <memory>

#include "host/hostapp.h"

namespace CV52 {

std::unique_ptr<THostApp> jxMakeHeadlessApp();

// How long a run without a script lasts.
inline constexpr int64_t kDefaultHeadlessRunMs = 1000;

// The date a run starts at unless JX_HEADLESS_DATE names another:
// 2024-01-01 00:00 UTC.
inline constexpr int64_t kDefaultHeadlessDateSeconds = 1704067200;

}  // namespace CV52
