// Shared main of the benchmarks: benchmarks come in pairs named "<case>/ours"
// and "<case>/ref" (the reference: the standard library, raw GL, the decoder
// called directly ...). After the run each pair's ratio ours/ref is printed
// with the goal registered for it, in wall time and in CPU time side by side
// (a shared machine stretches the first, not the second), with "ok" or
// "MISSED"; then every absolute bound on a counter, checked the same way,
// and the machine's load average.
//
// Which ratio a goal is checked on ("on" in the table): a case that reports
// its own measure (UseManualTime: instructions, counts, median frame times)
// on that; a case timed in wall time (UseRealTime: its work is in other
// threads or processes) on wall time; any other case on the CPU time of the
// benchmark's thread, the time Google Benchmark itself runs it by. A run
// that sets the counter kCpuCounter (CPU seconds an iteration, e.g. of a
// child process) has that as its CPU time.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

// Declares a function whose instructions a callgrind probe counts: kept out
// of line and never cloned, so that at every optimisation level the probe
// runs the one symbol of that name. gcc otherwise calls a specialised copy
// ("name.constprop.0") that --toggle-collect=name does not match, and
// matching such copies by a wildcard is unsound, since a split-off part
// ("name.part.0") runs inside the original and would toggle collection off.
#if defined(__clang__)
#define JXBENCH_PROBED extern "C" __attribute__((noinline))
#else
#define JXBENCH_PROBED extern "C" __attribute__((noipa))
#endif

namespace jxbench {

enum class EOn { kAsMeasured, kWall, kCpu, kWallAndCpu };

// Registers the largest acceptable ratio ours/ref for a case; returns true so
// it can initialise a static.
bool Goal(const std::string& caseName, double maxRatio, const std::string& note = "", EOn on = EOn::kAsMeasured);

// Absolute bounds on a counter that the case's "/ours" runs set (each of its
// arguments is checked): the value must be at most / at least `limit`.
bool AtMost(const std::string& caseName, const std::string& counter, double limit, const std::string& note = "");
bool AtLeast(const std::string& caseName, const std::string& counter, double limit, const std::string& note = "");

// One line saying what the program measures, printed after its table as
// "about: <text>" (the generated performance page quotes it).
bool About(const std::string& text);

// What each side of a case does, where the two do different work (the
// reference skips a step ours takes, or takes one ours does not): printed
// after the table as "sides <case> ours: <text>" and "sides <case> ref:
// <text>", so that a ratio is never read without them.
bool Sides(const std::string& caseName, const std::string& ours, const std::string& ref);

// Why the case's goal is missed when it is: printed as "why <case>: <reason>"
// after the table, only in a run that missed it. A missed goal without one
// says so.
bool WhyMissed(const std::string& caseName, const std::string& reason);

// CPU seconds an iteration, for a run whose work the benchmark's thread does
// not do itself.
inline constexpr const char* kCpuCounter = "cpu_s";

// Sets `counter` to the time one of the `items` an iteration handles takes,
// in units of `unitSeconds` (nanoseconds by default) of the time the case is
// timed by: for an absolute bound.
inline void TimePerItem(benchmark::State& state, const char* counter, double items, double unitSeconds = 1e-9) {
  state.counters[counter] = benchmark::Counter(items * unitSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

// Records that a figure could not be measured or a check did not run: after
// the table the program prints a FAILED line with `reason` and exits
// non-zero. A run that calls SkipWithError fails the same way, with its
// message, and so does a goal whose case ran without giving both sides.
void Fail(const std::string& reason);

// Runs this program again under callgrind with `environment` (e.g.
// "JX_RENDER_PROBE=ours:1000") set and only its Probe benchmark selected,
// counting instructions only inside the function named `toggle` (declared
// with JXBENCH_PROBED); answers the total, or -1 after calling Fail with the
// reason when valgrind is missing, the run fails or nothing was counted (the
// function was never entered under that name).
double CallgrindInstructions(const std::string& environment, const std::string& toggle);

// This program's own path, for running it again; empty when it cannot be read.
std::string SelfPath();

}  // namespace jxbench
