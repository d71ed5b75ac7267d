// The HTTP client against the curl command line (a 50 MB download from the
// same loopback server into a file), on the machine as it is and with it
// loaded by twice as many spinning processes as it has cores (each in a
// session of its own, as other programs are), which the benchmark starts
// before and stops after its runs; and the main thread's cost per frame of
// 20 connections that wait for their answers against one poll() of 20 idle
// sockets. Each download prints the machine's load average as it began. A
// download is compared in wall time and in CPU time: ours is the benchmark's
// thread (the transport and the file's writes run on it, as on a program's
// main thread), curl's is the child process's whole CPU time; the server's
// thread serves both alike and counts for neither. The curl process does
// more than the download (a program started, linked and ended each time):
// Download50MBInProcess measures ours against the same download through a
// bare libcurl easy handle in this process, on the benchmark's thread too.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/http_server.h"
#include "bench_main.h"
#include "core/file/file.h"
#include "core/net/simplehttp.h"
#include "host/runloop.h"

extern char** environ;

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "a 50 MB download from a loopback server into a file, waiting in the run loop as a main loop does; the same "
        "with 16 busy processes; a frame's poll of 20 waiting connections against one poll() of 20 idle sockets") &&
    jxbench::Sides("Download50MB",
                   "the engine's HTTP client in this process, waiting in the run loop; CPU time of this thread",
                   "a whole curl command-line process started for each download; CPU time of the child process") &&
    jxbench::Sides("Download50MBLoaded", "the same as Download50MB/ours, with busy processes started by the benchmark",
                   "the same as Download50MB/ref, with the same busy processes") &&
    jxbench::Sides("Download50MBInProcess", "the same as Download50MB/ours",
                   "a bare libcurl easy handle in this process writing with fwrite; CPU time of this thread");

const bool kGoals = jxbench::Goal("Download50MB", 1.2, "", jxbench::EOn::kWallAndCpu) &&
                    jxbench::Goal("Download50MBLoaded", 1.2, "", jxbench::EOn::kWallAndCpu) &&
                    jxbench::Goal("Download50MBInProcess", 1.2, "", jxbench::EOn::kWallAndCpu) &&
                    jxbench::Goal("IdlePoll20", 2.0) && jxbench::AtMost("IdlePoll20", "us/frame", 50);

constexpr size_t kBodySize = 50u << 20;

struct TSetup {
  std::string root;
  std::unique_ptr<TTestHttpServer> server;
  TSetup() {
    char tmpl[] = "/tmp/jxbench-http-XXXXXX";
    root = mkdtemp(tmpl);
    mkdir((root + "/cache").c_str(), 0700);
    TFile::SetUserDataDirs("", "", "", (root + "/cache").c_str());
    auto body = std::make_shared<const std::string>(kBodySize, 'z');
    server = std::make_unique<TTestHttpServer>([body](const THttpCapture& r) {
      THttpReply reply;
      if (r.target == "/idle") {
        reply.silent = true;
        return reply;
      }
      reply.body = body;
      return reply;
    });
  }
  ~TSetup() {
    server.reset();
    TFile::SetUserDataDirs("", "", "", "");
    nftw(root.c_str(), [](const char* p, const struct stat*, int t, struct FTW*) {
      return (t == FTW_DP || t == FTW_D) ? rmdir(p) : unlink(p);
    }, 16, FTW_DEPTH | FTW_PHYS);
  }
};

TSetup& Setup() {
  static TSetup sSetup;
  return sSetup;
}

off_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Spinning processes, each in a session of its own, from construction to
// destruction. Each is a program of its own (a shell's busy loop), not a
// copy of this one: forked copies that live on would share this process's
// memory copy-on-write, and every page ours then wrote (the download's
// buffers) would be copied first, a cost the curl process, which starts
// afresh, never pays.
class TBackgroundLoad {
 public:
  explicit TBackgroundLoad(bool on) {
    if (!on) return;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const char* argv[] = {"sh", "-c", "while :; do :; done", nullptr};
    for (long i = 0; i < 2 * (cores > 0 ? cores : 1); ++i) {
      pid_t pid = 0;
      if (posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ) == 0)
        mChildren.push_back(pid);
    }
    posix_spawnattr_destroy(&attributes);
  }
  ~TBackgroundLoad() {
    for (pid_t pid : mChildren) kill(pid, SIGKILL);
    for (pid_t pid : mChildren) waitpid(pid, nullptr, 0);
  }
  size_t Count() const { return mChildren.size(); }
  TBackgroundLoad(const TBackgroundLoad&) = delete;
  TBackgroundLoad& operator=(const TBackgroundLoad&) = delete;

 private:
  std::vector<pid_t> mChildren;
};

void CountLoad(benchmark::State& state) {
  double load = 0;
  if (getloadavg(&load, 1) == 1) state.counters["loadavg"] = load;
}

void DownloadOurs(benchmark::State& state, bool loaded) {
  TSetup& s = Setup();
  CountLoad(state);
  const TBackgroundLoad load(loaded);
  state.counters["spinners"] = static_cast<double>(load.Count());
  const str url = s.server->Url("/big").c_str();
  for (auto _ : state) {
    TSimpleHttp http;
    http.Init(url, false, "cache:ours.bin");
    http.DoRequest(0);
    // As a program's main loop waits for its work: the run loop sleeps
    // between turns until a socket is ready or a timer is due.
    while (http.GetStatus() == 0) TRunLoop::Main().Run(1.0);
    if (http.GetStatus() != 1 || FileSize(s.root + "/cache/ours.bin") != static_cast<off_t>(kBodySize)) {
      state.SkipWithError("download failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

void DownloadRef(benchmark::State& state, bool loaded) {
  TSetup& s = Setup();
  CountLoad(state);
  const TBackgroundLoad load(loaded);
  state.counters["spinners"] = static_cast<double>(load.Count());
  const std::string url = s.server->Url("/big");
  const std::string out = s.root + "/cache/ref.bin";
  double cpuSeconds = 0;
  for (auto _ : state) {
    const char* argv[] = {"curl", "--silent", "--output", out.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    rusage usage{};
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        FileSize(out) != static_cast<off_t>(kBodySize)) {
      state.SkipWithError("the curl command line is missing or failed");
      break;
    }
    cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  if (state.iterations() > 0) state.counters[jxbench::kCpuCounter] = cpuSeconds / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

// The same download through a bare libcurl easy handle in this process,
// written with fwrite: the transfer's own work without a program's start.
void DownloadInProcessRef(benchmark::State& state) {
  TSetup& s = Setup();
  CountLoad(state);
  const std::string url = s.server->Url("/big");
  const std::string out = s.root + "/cache/ref.bin";
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) {
    FILE* f = std::fopen(out.c_str(), "wb");
    CURL* curl = f ? curl_easy_init() : nullptr;
    CURLcode code = CURLE_FAILED_INIT;
    if (curl) {
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
      code = curl_easy_perform(curl);
      curl_easy_cleanup(curl);
    }
    const bool closed = f && std::fclose(f) == 0;
    if (code != CURLE_OK || !closed || FileSize(out) != static_cast<off_t>(kBodySize)) {
      state.SkipWithError("the libcurl download failed");
      break;
    }
  }
  curl_global_cleanup();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

// One frame's polling: the run loop's turn (the transport's poll) and each
// caller's status check.
void IdlePollOurs(benchmark::State& state) {
  TSetup& s = Setup();
  const size_t before = s.server->RequestCount();
  std::vector<std::unique_ptr<TSimpleHttp>> requests;
  for (int i = 0; i < 20; ++i) {
    requests.push_back(std::make_unique<TSimpleHttp>());
    requests.back()->Init(s.server->Url("/idle").c_str(), false, "");
    requests.back()->DoRequest(0);
  }
  // Connected and asked, so every poll finds only silence.
  for (int i = 0; i < 10000000 && s.server->RequestCount() < before + 20; ++i) TRunLoop::Main().RunTurn();
  for (auto _ : state) {
    TRunLoop::Main().RunTurn();
    int pending = 0;
    for (auto& r : requests) pending += r->GetStatus() == 0;
    benchmark::DoNotOptimize(pending);
  }
  jxbench::TimePerItem(state, "us/frame", 1, 1e-6);
  for (auto& r : requests)
    if (r->GetStatus() != 0) state.SkipWithError("a request did not stay pending");
}

void IdlePollRef(benchmark::State& state) {
  std::vector<int> ends;
  std::vector<pollfd> fds;
  for (int i = 0; i < 20; ++i) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      state.SkipWithError("socketpair");
      return;
    }
    ends.push_back(pair[0]);
    ends.push_back(pair[1]);
    fds.push_back({pair[0], POLLIN, 0});
  }
  for (auto _ : state) {
    const int ready = poll(fds.data(), fds.size(), 0);
    benchmark::DoNotOptimize(ready);
  }
  for (int fd : ends) close(fd);
}

const bool kRegistered = [] {
  for (const bool loaded : {false, true}) {
    const std::string name = loaded ? "Download50MBLoaded" : "Download50MB";
    benchmark::RegisterBenchmark((name + "/ours").c_str(), DownloadOurs, loaded)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/ref").c_str(), DownloadRef, loaded)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("Download50MBInProcess/ours", DownloadOurs, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Download50MBInProcess/ref", DownloadInProcessRef)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("IdlePoll20/ours", IdlePollOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("IdlePoll20/ref", IdlePollRef)->Unit(benchmark::kMicrosecond);
  return kGoals;
}();

}  // namespace
