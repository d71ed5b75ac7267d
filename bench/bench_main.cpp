#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace jxbench {

namespace {

struct TGoal {
  double maxRatio;
  std::string note;
  EOn on;
};

struct TBound {
  std::string caseName;
  std::string counter;
  double limit;
  bool atMost;
  std::string note;
};

std::map<std::string, TGoal>& Goals() {
  static std::map<std::string, TGoal> sGoals;
  return sGoals;
}

std::vector<std::string>& Failures() {
  static std::vector<std::string> sFailures;
  return sFailures;
}

std::vector<TBound>& Bounds() {
  static std::vector<TBound> sBounds;
  return sBounds;
}

struct TText {
  std::string about;
  std::map<std::string, std::pair<std::string, std::string>> sides;  // case: ours, ref
  std::map<std::string, std::string> why;                             // case: reason
};

TText& Texts() {
  static TText sTexts;
  return sTexts;
}

struct TTimes {
  double wall = 0;
  double cpu = 0;
  bool manual = false;    // the case's own measure, not a time
  bool realTime = false;  // timed in wall time
  std::map<std::string, double> counters;
};

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A run's name without what Google Benchmark appends about how it was run
// ("/iterations:1", "/manual_time", "/real_time").
std::string Shown(std::string name) {
  for (const char* part : {"/manual_time", "/real_time"}) {
    const size_t at = name.find(part);
    if (at != std::string::npos) name.erase(at, std::strlen(part));
  }
  const size_t at = name.find("/iterations:");
  if (at != std::string::npos) {
    const size_t end = name.find('/', at + 1);
    name.erase(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return name;
}

// A count may be zero on both sides (allocations): nothing against nothing is
// equal, anything against nothing misses every goal.
double Ratio(double ours, double ref) {
  return ref > 0 ? ours / ref : ours <= 0 ? 1.0 : std::numeric_limits<double>::infinity();
}

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) {
        // One line a case, however many repetitions failed.
        mErrors.emplace(Shown(r.run_name.str()), r.error_message);
        continue;
      }
      // With --benchmark_repetitions the median of the repetitions stands
      // for the case.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = r.run_name.str();
      if (!median && mMedians.count(name)) continue;
      if (median) mMedians.insert(name);
      TTimes& t = mTimes[name];
      t.wall = r.GetAdjustedRealTime();
      t.cpu = r.GetAdjustedCPUTime();
      t.manual = EndsWith(name, "/manual_time");
      t.realTime = EndsWith(name, "/real_time");
      for (const auto& [counter, value] : r.counters) t.counters[counter] = value.value;
      const auto cpu = r.counters.find(kCpuCounter);
      if (cpu != r.counters.end()) t.cpu = cpu->second.value * benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The table of ratios and bounds; answers the number of goals missed.
  int PrintRatios() {
    int missed = 0;
    std::printf("\n%-44s %10s %10s %7s   %10s %10s %7s   %s\n", "case", "wall ours", "wall ref", "ratio", "cpu ours",
                "cpu ref", "ratio", "goal");
    for (const auto& [name, t] : mTimes) {
      const auto slash = name.rfind("/ours");
      if (slash == std::string::npos) continue;
      const std::string base = name.substr(0, slash);
      const std::string rest = name.substr(slash + 5);
      // The sides may be run differently (a fixed number of iterations on
      // one): they pair by the name shown.
      const std::string refShown = Shown(base + "/ref" + rest);
      auto found = mTimes.begin();
      while (found != mTimes.end() && Shown(found->first) != refShown) ++found;
      if (found == mTimes.end()) continue;
      const TTimes& ref = found->second;
      const std::string shown = Shown(base + rest);
      const double wallRatio = Ratio(t.wall, ref.wall);
      const double cpuRatio = Ratio(t.cpu, ref.cpu);
      if (t.manual)
        std::printf("%-44s %10.1f %10.1f %6.2fx   %10s %10s %7s", shown.c_str(), t.wall, ref.wall, wallRatio, "-",
                    "-", "-");
      else
        std::printf("%-44s %10.1f %10.1f %6.2fx   %10.1f %10.1f %6.2fx", shown.c_str(), t.wall, ref.wall, wallRatio,
                    t.cpu, ref.cpu, cpuRatio);
      // A goal for the whole case name ("Scene/S1") wins over one for its
      // first part ("Scene").
      auto goal = Goals().find(base);
      if (goal == Goals().end()) goal = Goals().find(base.substr(0, base.find('/')));
      if (goal == Goals().end()) {
        std::printf("\n");
        continue;
      }
      mGoalsShown.insert(goal->first);
      const TGoal& g = goal->second;
      EOn on = g.on;
      if (on == EOn::kAsMeasured) on = t.manual || t.realTime ? EOn::kWall : EOn::kCpu;
      if (t.manual) on = EOn::kWall;
      const bool wallOk = wallRatio <= g.maxRatio;
      const bool cpuOk = cpuRatio <= g.maxRatio;
      const bool ok = on == EOn::kWall ? wallOk : on == EOn::kCpu ? cpuOk : wallOk && cpuOk;
      const char* measure = t.manual            ? "as measured"
                            : on == EOn::kWall  ? "on wall"
                            : on == EOn::kCpu   ? "on cpu"
                                                : "on wall and cpu";
      if (!ok) {
        ++missed;
        mMissed.insert(goal->first);
      }
      std::printf("   %5.2fx %s: %s %s\n", g.maxRatio, measure, ok ? "ok" : "MISSED", g.note.c_str());
    }
    bool header = false;
    const auto printHeader = [&header] {
      if (!header) std::printf("\n%-40s %-22s %12s %12s\n", "case", "counter", "ours", "bound");
      header = true;
    };
    for (const TBound& b : Bounds()) {
      bool seen = false;
      for (const auto& [name, t] : mTimes) {
        if (name.rfind(b.caseName + "/ours", 0) != 0) continue;
        const auto value = t.counters.find(b.counter);
        if (value == t.counters.end()) continue;
        seen = true;
        printHeader();
        const bool ok = b.atMost ? value->second <= b.limit : value->second >= b.limit;
        if (!ok) {
          ++missed;
          mMissed.insert(b.caseName);
        }
        std::printf("%-40s %-22s %12.4g %s %10.4g: %s %s\n", Shown(name).c_str(), b.counter.c_str(), value->second,
                    b.atMost ? "<=" : ">=", b.limit, ok ? "ok" : "MISSED", b.note.c_str());
      }
      if (!seen && RanAny(b.caseName)) {
        ++missed;
        mMissed.insert(b.caseName);
        printHeader();
        std::printf("%-40s %-22s %12s: MISSED (the runs do not set it)\n", b.caseName.c_str(), b.counter.c_str(), "-");
      }
    }
    // With every case selected, a goal that gave no line is a failure, not
    // a silence (a filter may leave out a side or a whole case on purpose).
    const std::string filter = benchmark::GetBenchmarkFilter();
    const bool everyCase = filter.empty() || filter == "." || filter == ".*" || filter == "all";
    for (const auto& [goalName, goal] : Goals()) {
      if (!everyCase || mGoalsShown.count(goalName)) continue;
      bool explained = false;
      for (const auto& [name, message] : mErrors) explained = explained || StartsWithCase(name, goalName);
      if (!explained)
        mErrors.emplace(goalName, Ran(goalName) ? "the case ran without both its sides, so its goal was not checked"
                                                : "no run of the case, so its goal was not checked");
    }
    PrintTexts();
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
      std::printf("\nload average %.1f / %.1f / %.1f (1 / 5 / 15 min) on %ld cores\n", load[0], load[1], load[2],
                  sysconf(_SC_NPROCESSORS_ONLN));
    return missed;
  }

 // Prints one FAILED line for each figure that could not be measured or
  // check that did not run; answers their number.
  int PrintFailures() const {
    if (!Failures().empty() || !mErrors.empty()) std::printf("\n");
    for (const std::string& reason : Failures()) std::printf("FAILED %s\n", reason.c_str());
    for (const auto& [name, message] : mErrors) std::printf("FAILED %s: %s\n", name.c_str(), message.c_str());
    return static_cast<int>(Failures().size() + mErrors.size());
  }

 private:
  // What the program measures, what each side of a case does, and why each
  // missed goal is missed.
  void PrintTexts() const {
    const TText& t = Texts();
    const bool any = !t.about.empty() || !t.sides.empty() || !mMissed.empty();
    if (any) std::printf("\n");
    if (!t.about.empty()) std::printf("about: %s\n", t.about.c_str());
    for (const auto& [caseName, sides] : t.sides) {
      if (!Ran(caseName)) continue;
      std::printf("sides %s ours: %s\n", caseName.c_str(), sides.first.c_str());
      std::printf("sides %s ref: %s\n", caseName.c_str(), sides.second.c_str());
    }
    for (const std::string& caseName : mMissed) {
      const auto why = t.why.find(caseName);
      std::printf("why %s: %s\n", caseName.c_str(), why != t.why.end() ? why->second.c_str() : "no reason given");
    }
  }

  static bool StartsWithCase(const std::string& name, const std::string& caseName) {
    return name.rfind(caseName + "/", 0) == 0;
  }

  // Whether any run of the case (given, skipped or failed) was reported.
  bool Ran(const std::string& caseName) const {
    for (const auto& [name, t] : mTimes)
      if (StartsWithCase(name, caseName)) return true;
    for (const auto& [name, message] : mErrors)
      if (StartsWithCase(name, caseName)) return true;
    return false;
  }

  bool RanAny(const std::string& caseName) const {
    for (const auto& [name, t] : mTimes)
      if (name.rfind(caseName + "/ours", 0) == 0) return true;
    return false;
  }

  std::map<std::string, TTimes> mTimes;
  std::set<std::string> mMedians;
  std::map<std::string, std::string> mErrors;  // case shown: why it gave no figure
  std::set<std::string> mGoalsShown;
  std::set<std::string> mMissed;  // goals and bounds missed, by the case they name
};

}  // namespace

bool Goal(const std::string& caseName, double maxRatio, const std::string& note, EOn on) {
  Goals()[caseName] = TGoal{maxRatio, note, on};
  return true;
}

bool AtMost(const std::string& caseName, const std::string& counter, double limit, const std::string& note) {
  Bounds().push_back(TBound{caseName, counter, limit, true, note});
  return true;
}

bool AtLeast(const std::string& caseName, const std::string& counter, double limit, const std::string& note) {
  Bounds().push_back(TBound{caseName, counter, limit, false, note});
  return true;
}

bool About(const std::string& text) {
  Texts().about = text;
  return true;
}

bool Sides(const std::string& caseName, const std::string& ours, const std::string& ref) {
  Texts().sides[caseName] = {ours, ref};
  return true;
}

bool WhyMissed(const std::string& caseName, const std::string& reason) {
  Texts().why[caseName] = reason;
  return true;
}

std::string SelfPath() {
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return std::string();
  return std::string(self, static_cast<size_t>(len));
}

void Fail(const std::string& reason) { Failures().push_back(reason); }

double CallgrindInstructions(const std::string& environment, const std::string& toggle) {
  const std::string probe = "callgrind probe " + toggle + " (" + environment + ")";
  static const bool sHaveValgrind = std::system("valgrind --version > /dev/null 2>&1") == 0;
  if (!sHaveValgrind) {
    Fail(probe + ": valgrind is not on the path");
    return -1;
  }
  const std::string self = SelfPath();
  if (self.empty()) {
    Fail(probe + ": this program's path cannot be read");
    return -1;
  }
  char out[] = "/tmp/jxbench_callgrind_XXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) {
    Fail(probe + ": no temporary file");
    return -1;
  }
  close(fd);
  const std::string cmd = environment + " valgrind --tool=callgrind --collect-atstart=no --toggle-collect=" + toggle +
                          " --callgrind-out-file=" + out + " '" + self + "' --benchmark_filter=Probe > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  double total = -1;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
      total = std::atof(line.c_str() + line.find(':') + 1);
      break;
    }
  }
  in.close();
  std::remove(out);
  if (status != 0) {
    Fail(probe + ": the run under valgrind ended with status " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status));
    return -1;
  }
  if (total < 0) {
    Fail(probe + ": callgrind wrote no total");
    return -1;
  }
  // Every call runs some instructions: nothing counted means the function
  // was never entered under that name.
  if (total <= 0) {
    Fail(probe + ": collected 0 instructions (no function of that name ran)");
    return -1;
  }
  return total;
}

}  // namespace jxbench

int main(int argc, char** argv) {
  // Listing the cases runs none: there is no table to print.
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--benchmark_list_tests", 0) == 0 && arg != "--benchmark_list_tests=false" &&
        arg != "--benchmark_list_tests=0")
      listing = true;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  jxbench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (listing) return 0;
  const int missed = reporter.PrintRatios();
  const int failed = reporter.PrintFailures();
  if (missed) std::printf("%d goal(s) missed\n", missed);
  // A missed goal is a figure; a failure means there is no figure to trust.
  if (failed) {
    std::printf("%d FAILED\n", failed);
    return 1;
  }
  return 0;
}
