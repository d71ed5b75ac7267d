// Symbolic links placed in the user and cache folders: writes, renames and
// removals never go through them, and scans neither follow them nor go round
// link loops.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "base/debug.h"
#include "core/file/file.h"
#include "support/fs_fixture.h"

using namespace CV52;

namespace {

// Runs `work` in a child process: true when the child ended well within
// `seconds`; a child still running then is killed.
bool FinishesWithin(int seconds, const std::function<void()>& work) {
  int done[2];
  if (pipe(done) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(done[0]);
    work();
    _exit(0);  // the write end closes with the child
  }
  close(done[1]);
  pollfd p = {done[0], POLLIN, 0};
  const bool ended = poll(&p, 1, seconds * 1000) == 1;
  close(done[0]);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::set<std::string> Keys() {
  std::set<std::string> keys;
  str cursor;
  while (TFile::GetNextFile("", &cursor, true)) keys.insert(cursor.get_utf8());
  return keys;
}

}  // namespace

using FileLinks = TFsFixture;

TEST_F(FileLinks, WritesRenamesAndRemovalsFollowNoLink) {
  Put("outside/victim.txt", "victim");
  Put("outside/sub/file.txt", "file");
  Put("home/user/real.txt", "real");
  Put("home/user/sub/inside.txt", "inside");
  ASSERT_EQ(symlink("../../outside", "home/user/out"), 0);
  ASSERT_EQ(symlink("../../outside/victim.txt", "home/user/f.txt"), 0);
  mkdir("home/cache/deep", 0700);
  ASSERT_EQ(symlink("../../../outside", "home/cache/deep/in"), 0);
  // A link that stays inside is refused as well: whether a target stays
  // inside can change after the check.
  ASSERT_EQ(symlink("sub", "home/user/inside"), 0);
  TFile::ScanForResources();
  const std::string abs = "::" + mRoot + "/home/user/out/victim.txt";  // "::" names existing files only
  const char* const names[] = {"user:out/new.txt", "user:f.txt", "cache:deep/in/new.txt", "user:inside/inside.txt",
                               abs.c_str()};
  for (const char* name : names) {
    for (_eFileMode mode : {kFileWrite, kFileAppend, kFileUpdate}) {
      TDbgCapture log;
      TFile f;
      EXPECT_FALSE(f.Open(name, mode)) << name << " mode " << mode;
      EXPECT_EQ(f.Write("x", 1), 0u);
      EXPECT_EQ(log.Count("is a link, which is not followed"), 1u) << name << " mode " << mode;
    }
  }
  EXPECT_EQ(jxTestListFolder("outside"), (std::set<std::string>{"sub", "victim.txt"}));
  EXPECT_EQ(jxTestReadFile("outside/victim.txt"), "victim");
  EXPECT_EQ(jxTestReadFile("home/user/sub/inside.txt"), "inside");
  // Nor is a file read through one: a link would pass a file from anywhere
  // off as the folder's own.
  for (const char* name : {"user:f.txt", "user:out/victim.txt", "cache:deep/in/victim.txt", "user:inside/inside.txt"}) {
    TDbgCapture log;
    EXPECT_EQ(Slurp(name), "<missing>") << name;
    EXPECT_EQ(log.Count("is a link, which is not followed"), 1u) << name;
  }
  EXPECT_EQ(Slurp("user:sub/inside.txt"), "inside");
  EXPECT_EQ(Slurp("user:real.txt"), "real");

  EXPECT_FALSE(TFile::Rename("user:real.txt", "user:out/moved.txt"));
  EXPECT_FALSE(TFile::Rename("user:out/victim.txt", "user:stolen.txt"));
  EXPECT_FALSE(TFile::DeleteFile("user:out/victim.txt"));
  EXPECT_FALSE(TFile::DeleteFile("cache:deep/in/victim.txt"));
  EXPECT_FALSE(TFile::DeleteFolder("user:out/sub"));
  EXPECT_FALSE(TFile::DeleteFolder("user:out"));
  EXPECT_EQ(jxTestReadFile("outside/victim.txt"), "victim");
  EXPECT_EQ(jxTestReadFile("outside/sub/file.txt"), "file");
  EXPECT_EQ(jxTestReadFile("home/user/real.txt"), "real");
  EXPECT_FALSE(jxTestPathExists("home/user/stolen.txt"));

  // Removing a link itself is fine: it takes nothing of what it points at.
  EXPECT_TRUE(TFile::DeleteFile("user:f.txt"));
  EXPECT_EQ(jxTestReadFile("outside/victim.txt"), "victim");
  // Without links, writes still make their folders and land where asked.
  TFile w;
  ASSERT_TRUE(w.Open("user:a/b/c.txt", kFileWrite));
  EXPECT_EQ(w.Write("abc", 3), 3u);
  w.Close();
  EXPECT_EQ(jxTestReadFile("home/user/a/b/c.txt"), "abc");
  EXPECT_TRUE(TFile::Rename("user:a/b/c.txt", "user:sub/c.txt"));
  EXPECT_EQ(jxTestReadFile("home/user/sub/c.txt"), "abc");
}

TEST_F(FileLinks, ScansDoNotGoRoundLinks) {
  Put("assets/x.txt", "x");
  Put("shared/s.txt", "s");
  Put("outside/secret.txt", "secret");
  Put("home/user/u.txt", "u");
  // Two links back to their own folder, in the bundle and in the user
  // folder: followed blindly, each level doubles the work.
  for (const char* link : {"assets/loop1", "assets/loop2", "home/user/a", "home/user/b"})
    ASSERT_EQ(symlink(".", link), 0);
  // The bundle's own links to other folders are followed; links in the user
  // folder, to folders or files, are not.
  ASSERT_EQ(symlink("../shared", "assets/shared"), 0);
  ASSERT_EQ(symlink("../../outside", "home/user/out"), 0);
  ASSERT_EQ(symlink("../../outside/secret.txt", "home/user/ln.txt"), 0);

  ASSERT_TRUE(FinishesWithin(20, [] { TFile::ScanForResources(); }));
  TDbgCapture log;
  TFile::ScanForResources();
  EXPECT_EQ(Keys(), (std::set<std::string>{"shared/s.txt", "user:u.txt", "x.txt"}));
  EXPECT_EQ(log.Count("leads back to a folder already scanned and is skipped"), 2u);
  EXPECT_EQ(log.Count("is a link, which is not followed"), 4u);
}
