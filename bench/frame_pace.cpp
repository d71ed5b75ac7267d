// The program's frame rate as a person meets it, measured on the shellrun
// binary itself (its stand-in game clears the screen every frame):
// - the real time a 60-second headless script takes (frames paced to the
//   device's 60 a second on the manual clock; the machine's speed decides
//   only how fast they are made), the median of three runs, with the CPU
//   time of the same run beside it (a shared machine stretches the first);
// - the share of a core an idle desktop window uses (frames at the
//   display's rate), measured over five seconds after start-up on the
//   display named by DISPLAY or WAYLAND_DISPLAY, else on a private Xvfb;
//   skipped, with a line saying why, when there is neither.
// Not a pair of runs like the other benchmarks: the goals are absolute.
//
//   bench_frame_pace [SHELLRUN]
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr double kHeadlessGoalSeconds = 5.0;
const char* const kHeadlessCase = "60-second headless script";
const char* const kIdleCase = "idle desktop window";
constexpr double kIdleGoalPercent = 5.0;
// The desktop run: start-up, then the measured stretch, then the close.
constexpr double kIdleSettleSeconds = 3.0;
constexpr double kIdleMeasureSeconds = 5.0;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The frame count shellrun's stand-in game logs when it shuts down; -1 when
// the log has none.
long FramesLogged(const std::string& log) {
  const std::string mark = "shut down after ";
  const size_t at = log.rfind(mark);
  return at == std::string::npos ? -1 : std::strtol(log.c_str() + at + mark.size(), nullptr, 10);
}

// Starts `argv` with standard output to /dev/null and standard error to
// `errPath`; answers the process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// The exit status; `cpuSeconds`, when given, receives the CPU time (user and
// system, every thread) the process used.
int Wait(pid_t pid, double* cpuSeconds = nullptr) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  if (cpuSeconds)
    *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// CPU seconds (user and system, every thread) the process has used so far.
double CpuSeconds(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields 14 and 15 (utime, stime) are the 12th and 13th after the name.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::strtod(field.c_str(), nullptr);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A private Xvfb on a display number nobody uses, stopped at the end.
class TXvfb {
 public:
  ~TXvfb() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }
  bool Start(std::string* why) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
      *why = "no display (DISPLAY and WAYLAND_DISPLAY unset) and /usr/bin/Xvfb is not installed";
      return false;
    }
    for (int display = 90; display < 140; ++display) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
      if (access(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), F_OK) == 0 ||
          access(socket.c_str(), F_OK) == 0)
        continue;
      const std::string name = ":" + std::to_string(display);
      mPid = Spawn({"/usr/bin/Xvfb", name, "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, "/dev/null");
      if (mPid < 0) break;
      for (int i = 0; i < 250; ++i) {
        if (access(socket.c_str(), F_OK) == 0) {
          mDisplay = name;
          return true;
        }
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) break;  // lost a race for the number
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
      mPid = -1;
    }
    *why = "no display, and Xvfb could not be started";
    return false;
  }
  const std::string& Display() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
};

bool Headless(const std::string& shellrun, const std::string& scratch) {
  const std::string script = scratch + "/sixty.txt";
  const std::string log = scratch + "/headless.log";
  if (!WriteText(script, "60000 close\n")) return false;
  std::vector<std::pair<double, double>> runs;  // real, CPU seconds
  long frames = -1;
  for (int run = 0; run < 3; ++run) {
    const double start = Now();
    const pid_t pid = Spawn({shellrun, "--headless", "--script", script, "--trace", "/dev/null"}, log);
    double cpu = 0;
    const int status = pid > 0 ? Wait(pid, &cpu) : -1;
    if (status != 0) {
      std::printf("FAILED headless: shellrun failed (status %d); see %s\n", status, log.c_str());
      return false;
    }
    runs.emplace_back(Now() - start, cpu);
    frames = FramesLogged(ReadText(log));
  }
  std::sort(runs.begin(), runs.end());
  const auto [median, medianCpu] = runs[1];
  std::printf("%-44s %8.2f s real, %.2f s CPU (runs %.2f to %.2f s real), %ld frames; goal < %.0f s real: %s\n",
              kHeadlessCase, median, medianCpu, runs.front().first, runs.back().first, frames,
              kHeadlessGoalSeconds, median < kHeadlessGoalSeconds ? "ok" : "MISSED");
  if (median >= kHeadlessGoalSeconds)
    std::printf("why %s: every frame is a full software fill of the 1136 x 640 backdrop\n", kHeadlessCase);
  return true;
}

bool Desktop(const std::string& shellrun, const std::string& scratch) {
  TXvfb xvfb;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string where = x11 && *x11 ? std::string("DISPLAY=") + x11 : std::string("WAYLAND_DISPLAY=") + (wayland ? wayland : "");
  if (!(x11 && *x11) && !(wayland && *wayland)) {
    std::string why;
    if (!xvfb.Start(&why)) {
      std::printf("%-44s skipped: %s\n", kIdleCase, why.c_str());
      return true;
    }
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    where = "a private Xvfb " + xvfb.Display();
    // A new Xvfb serves its first client slowly for seconds (every frame
    // takes tens of milliseconds): a short run of the window first.
    const std::string warmUp = scratch + "/warmup.txt";
    const pid_t first = WriteText(warmUp, "1000 close\n") ? Spawn({shellrun, "--desktop", "--script", warmUp}, "/dev/null") : -1;
    if (first < 0 || Wait(first) != 0) {
      std::printf("FAILED desktop: shellrun failed on %s\n", xvfb.Display().c_str());
      return false;
    }
  }
  const double runSeconds = kIdleSettleSeconds + kIdleMeasureSeconds + 1.0;
  const std::string script = scratch + "/idle.txt";
  const std::string log = scratch + "/desktop.log";
  if (!WriteText(script, std::to_string(static_cast<int>(runSeconds * 1000)) + " close\n")) return false;
  const pid_t pid = Spawn({shellrun, "--desktop", "--script", script}, log);
  if (pid < 0) {
    std::printf("FAILED desktop: shellrun could not be started\n");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSettleSeconds));
  const double cpu0 = CpuSeconds(pid), wall0 = Now();
  std::this_thread::sleep_for(std::chrono::duration<double>(kIdleMeasureSeconds));
  const double cpu1 = CpuSeconds(pid), wall1 = Now();
  const int status = Wait(pid);
  if (status != 0 || cpu0 < 0 || cpu1 < 0) {
    std::printf("FAILED desktop: shellrun failed (status %d); see %s\n", status, log.c_str());
    return false;
  }
  const double percent = 100.0 * (cpu1 - cpu0) / (wall1 - wall0);
  const long frames = FramesLogged(ReadText(log));
  std::printf("%-44s %8.1f %% of a core on %s, %ld frames in %.0f s; goal < %.0f %%: %s\n", kIdleCase,
              percent, where.c_str(), frames, runSeconds, kIdleGoalPercent,
              percent < kIdleGoalPercent ? "ok" : "MISSED");
  if (percent >= kIdleGoalPercent)
    std::printf("why %s: every frame is a full software fill of the backdrop, copied to the X server through "
                "its socket\n", kIdleCase);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string shellrun = argc > 1 ? argv[1] : JX_SHELLRUN;
  std::printf("about: the program's frame pace on shellrun itself: a 60-second headless script's real time, "
              "and the share of a core an idle desktop window uses\n");
  if (access(shellrun.c_str(), X_OK) != 0) {
    std::printf("FAILED %s is not built\n", shellrun.c_str());
    return 1;
  }
  char scratch[] = "/tmp/jxbench-pace-XXXXXX";
  if (!mkdtemp(scratch)) {
    std::printf("FAILED no temporary folder\n");
    return 1;
  }
  // The project's sample content, and user folders of the benchmark's own.
  if (!std::getenv("JX_CONTENT_DIR")) setenv("JX_CONTENT_DIR", JX_CONTENT, 1);
  setenv("JX_USER_ROOT", scratch, 1);
  const bool ok = Headless(shellrun, scratch) && Desktop(shellrun, scratch);
  if (ok)
    nftw(scratch, [](const char* p, const struct stat*, int t, struct FTW*) {
      return (t == FTW_DP || t == FTW_D) ? rmdir(p) : unlink(p);
    }, 16, FTW_DEPTH | FTW_PHYS);
  return ok ? 0 : 1;
}
