#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <vector>

namespace jxbench {

namespace {

struct TGoal {
  double maxRatio;
  std::string note;
};

std::map<std::string, TGoal>& Goals() {
  static std::map<std::string, TGoal> sGoals;
  return sGoals;
}

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.benchmark_name();
      mTimes[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  int PrintRatios() const {
    int missed = 0;
    std::printf("\n%-44s %12s %12s %8s %8s\n", "case", "ours", "ref", "ratio", "goal");
    for (const auto& [name, t] : mTimes) {
      const auto slash = name.rfind("/ours");
      if (slash == std::string::npos) continue;
      const std::string base = name.substr(0, slash);
      const std::string refName = base + "/ref" + name.substr(slash + 5);
      const auto ref = mTimes.find(refName);
      if (ref == mTimes.end()) continue;
      // A count may be zero on both sides (allocations): nothing against
      // nothing is equal, anything against nothing misses every goal.
      const double ratio = ref->second > 0 ? t / ref->second
                           : t <= 0        ? 1.0
                                           : std::numeric_limits<double>::infinity();
      // A goal for the whole case name ("Scene/S1") wins over one for its
      // first part ("Scene").
      auto goal = Goals().find(base);
      if (goal == Goals().end()) goal = Goals().find(base.substr(0, base.find('/')));
      if (goal != Goals().end()) {
        const bool ok = ratio <= goal->second.maxRatio;
        if (!ok) ++missed;
        std::printf("%-44s %12.1f %12.1f %8.2f %7.2fx %s %s\n", (base + name.substr(slash + 5)).c_str(), t,
                    ref->second, ratio, goal->second.maxRatio, ok ? "ok" : "MISSED", goal->second.note.c_str());
      } else {
        std::printf("%-44s %12.1f %12.1f %8.2f\n", (base + name.substr(slash + 5)).c_str(), t, ref->second, ratio);
      }
    }
    return missed;
  }

 private:
  std::map<std::string, double> mTimes;
};

}  // namespace

bool Goal(const std::string& caseName, double maxRatio, const std::string& note) {
  Goals()[caseName] = TGoal{maxRatio, note};
  return true;
}

double CallgrindInstructions(const std::string& environment, const std::string& toggle) {
  static const bool sHaveValgrind = std::system("valgrind --version > /dev/null 2>&1") == 0;
  if (!sHaveValgrind) return -1;
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return -1;
  self[len] = 0;
  char out[] = "/tmp/jxbench_callgrind_XXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) return -1;
  close(fd);
  const std::string cmd = environment + " valgrind --tool=callgrind --collect-atstart=no --toggle-collect=" + toggle +
                          " --callgrind-out-file=" + out + " '" + self + "' --benchmark_filter=Probe > /dev/null 2>&1";
  double total = -1;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
        total = std::atof(line.c_str() + line.find(':') + 1);
        break;
      }
    }
  }
  std::remove(out);
  return total;
}

}  // namespace jxbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  jxbench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const int missed = reporter.PrintRatios();
  if (missed) std::printf("%d goal(s) missed\n", missed);
  return 0;
}
