// The HTTP client against the curl command line (a 50 MB download from the
// same loopback server into a file), and the main thread's cost per frame
// of 20 connections that wait for their answers against one poll() of 20
// idle sockets.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

const bool kGoals = jxbench::Goal("Download50MB", 1.2) &&
                    jxbench::Goal("IdlePoll20", 2.0, "and under 50 us a frame (see the ours time)");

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

void DownloadOurs(benchmark::State& state) {
  TSetup& s = Setup();
  const str url = s.server->Url("/big").c_str();
  for (auto _ : state) {
    TSimpleHttp http;
    http.Init(url, false, "cache:ours.bin");
    http.DoRequest(0);
    while (http.GetStatus() == 0) TRunLoop::Main().RunTurn();
    if (http.GetStatus() != 1 || FileSize(s.root + "/cache/ours.bin") != static_cast<off_t>(kBodySize)) {
      state.SkipWithError("download failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

void DownloadRef(benchmark::State& state) {
  TSetup& s = Setup();
  const std::string url = s.server->Url("/big");
  const std::string out = s.root + "/cache/ref.bin";
  for (auto _ : state) {
    const char* argv[] = {"curl", "--silent", "--output", out.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        FileSize(out) != static_cast<off_t>(kBodySize)) {
      state.SkipWithError("the curl command line is missing or failed");
      break;
    }
  }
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
  benchmark::RegisterBenchmark("Download50MB/ours", DownloadOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Download50MB/ref", DownloadRef)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("IdlePoll20/ours", IdlePollOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("IdlePoll20/ref", IdlePollRef)->Unit(benchmark::kMicrosecond);
  return kGoals;
}();

}  // namespace
