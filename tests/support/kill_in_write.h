// A write killed halfway, for real: a child process runs a store's save and
// is killed with SIGKILL in the gap between the flushed temporary file and
// the rename. The child says through a pipe when it is there, so nothing
// depends on a sleep; the parent waits for that with a deadline.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "fork_gate.h"
#include "host/safewrite.h"

// Runs `save` in a child process, kills the child when its safe write has
// the temporary file written and flushed, and answers that file's path. ""
// (with a test failure) when the child never got there.
inline std::string jxTestKillBeforeReplace(const std::function<void()>& save) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return "";
  }
  std::unique_lock<std::mutex> gate(jxTestForkGate());
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "no child process";
    close(fds[0]);
    close(fds[1]);
    return "";
  }
  if (child == 0) {
    close(fds[0]);
    CV52::TSafeWriteFaultScope faults;
    faults.mBeforeReplace = [&](const std::string& temp, const std::string&) -> int {
      const std::string line = temp + "\n";
      (void)!write(fds[1], line.data(), line.size());
      // Held here until the parent kills it: no clean-up of any kind runs.
      for (;;) pause();
    };
    save();
    _exit(3);  // the gap was never reached
  }
  gate.unlock();
  close(fds[1]);
  std::string temp;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0) break;
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    temp.push_back(c);
  }
  close(fds[0]);
  kill(child, SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed in the gap";
  EXPECT_FALSE(temp.empty()) << "the child never reached the gap";
  return temp;
}
