// The crash-safe write: whole replacements, backups, failures that keep the
// old file, a process killed before the rename, and damaged files set aside
// without replacing earlier ones.
#include "host/safewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "base/debug.h"
#include "host/hostfacts_support.h"
#include "support/kill_in_write.h"
#include "support/scratch.h"

using namespace CV52;

namespace {

using TNames = std::set<std::string>;

std::string Pattern(size_t size, char seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + static_cast<char>(i % 251));
  return out;
}

bool Write(const std::string& path, const std::string& bytes, const TSafeWriteOptions& options = {}) {
  return jxSafeWriteFile(str(path.c_str()), bytes.data(), bytes.size(), options);
}

TSafeWriteOptions Options(bool fixed, const char* backup = "") {
  TSafeWriteOptions options;
  options.mFixedTempName = fixed;
  options.mBackupSuffix = backup;
  return options;
}

}  // namespace

TEST(SafeWrite, EachWriteReplacesTheFileWholeAndKeepsThePreviousOneWhenAsked) {
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed temporary name" : "unique temporary name");
    TTempDir dir;
    const std::string path = dir / "store.dat";
    const std::string versions[] = {"first", Pattern(1 << 20, 'a'), ""};
    TDbgCapture log;
    ASSERT_TRUE(Write(path, versions[0], Options(fixed, ".bak")));
    EXPECT_EQ(ReadFile(path), versions[0]);
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(jxTestListFolder(dir.Path()), TNames{"store.dat"}) << "no backup of a file that was not there";
    for (int i = 1; i < 3; ++i) {
      ASSERT_TRUE(Write(path, versions[i], Options(fixed, ".bak")));
      EXPECT_TRUE(ReadFile(path) == versions[i]) << i;
      EXPECT_TRUE(ReadFile(path + ".bak") == versions[i - 1]) << i;
      EXPECT_EQ(ModeOf(path), 0600);
    }
    // Without a backup suffix the backup is left as it was.
    ASSERT_TRUE(Write(path, "last", Options(fixed)));
    EXPECT_EQ(ReadFile(path), "last");
    EXPECT_TRUE(ReadFile(path + ".bak") == versions[1]);
    EXPECT_EQ(jxTestListFolder(dir.Path()), (TNames{"store.dat", "store.dat.bak"}));
    EXPECT_TRUE(log.Lines().empty());
  }
}

// A backup with no file beside it (the file was moved aside as damaged, or
// lost) is all that is left of it: the write that makes the file anew keeps
// it, and only the next one, which has a file to keep, replaces it.
TEST(SafeWrite, ABackupWithoutItsFileSurvivesTheWriteThatMakesTheFileAgain) {
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed temporary name" : "unique temporary name");
    TTempDir dir;
    const std::string path = dir / "store.dat";
    PutFile(path + ".bak", "whole older store");
    TDbgCapture log;
    ASSERT_TRUE(Write(path, "fresh", Options(fixed, ".bak")));
    EXPECT_EQ(ReadFile(path), "fresh");
    EXPECT_EQ(ReadFile(path + ".bak"), "whole older store");
    ASSERT_TRUE(Write(path, "next", Options(fixed, ".bak")));
    EXPECT_EQ(ReadFile(path + ".bak"), "fresh");
    EXPECT_EQ(jxTestListFolder(dir.Path()), (TNames{"store.dat", "store.dat.bak"}));
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST(SafeWrite, PartsReachTheTargetOnlyOnCommit) {
  TTempDir dir;
  const std::string path = dir / "download.bin";
  PutFile(path, "earlier");
  const std::string answer = Pattern(300000, 'q');
  {
    TSafeWrite write;
    ASSERT_TRUE(write.Begin(str(path.c_str())));
    for (size_t at = 0; at < answer.size(); at += 7000)
      ASSERT_TRUE(write.Append(answer.data() + at, std::min<size_t>(7000, answer.size() - at)));
    EXPECT_EQ(ReadFile(path), "earlier");
    EXPECT_EQ(jxTestListFolder(dir.Path()).size(), 2u) << "the parts sit in a temporary file beside it";
    ASSERT_TRUE(write.Commit());
    EXPECT_FALSE(write.IsOpen());
  }
  EXPECT_TRUE(ReadFile(path) == answer);
  EXPECT_EQ(jxTestListFolder(dir.Path()), TNames{"download.bin"});

  // Discarded, or dropped without a commit: the target stays, nothing is
  // left beside it, and a discarded write takes no more bytes.
  TDbgCapture log;
  {
    TSafeWrite write;
    ASSERT_TRUE(write.Begin(str(path.c_str())));
    ASSERT_TRUE(write.Append("new", 3));
    write.Discard();
    EXPECT_FALSE(write.Append("more", 4));
    EXPECT_FALSE(write.Commit());
    ASSERT_TRUE(write.Begin(str(path.c_str())));
    ASSERT_TRUE(write.Append("new", 3));
  }
  EXPECT_TRUE(ReadFile(path) == answer);
  EXPECT_EQ(jxTestListFolder(dir.Path()), TNames{"download.bin"});
  EXPECT_TRUE(log.Lines().empty());
}

TEST(SafeWrite, FixedTemporaryNameIsNeverWrittenThrough) {
  TTempDir dir;
  const std::string path = dir / "prefs.dat";
  PutFile(dir / "outside.txt", "untouched");
  ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (path + ".tmp").c_str()), 0);
  ASSERT_TRUE(Write(path, "stored", Options(true)));
  EXPECT_EQ(ReadFile(path), "stored");
  EXPECT_EQ(ReadFile(dir / "outside.txt"), "untouched");
  EXPECT_EQ(jxTestListFolder(dir.Path()), (TNames{"outside.txt", "prefs.dat"}));

  // A plain leftover of an interrupted write is replaced the same way.
  PutFile(path + ".tmp", "half a stor");
  ASSERT_TRUE(Write(path, "stored again", Options(true)));
  EXPECT_EQ(ReadFile(path), "stored again");
  EXPECT_FALSE(Exists(path + ".tmp"));
}

TEST(SafeWrite, FailedWriteIsReportedOnceAndKeepsTheOldFile) {
  const std::string old = Pattern(5000, 'o');
  const std::string fresh = Pattern(20000, 'n');
  enum EFault { kNone, kFullHalfway, kWriteTakesNothing, kStopBeforeReplace };
  const struct {
    const char* what;
    const char* target;  // in the scratch folder
    bool fixed;
    EFault fault;
    const char* blocker;  // a folder (with a file in it) made first
    bool hasOld;          // an old file is there
    const char* reason;
  } cases[] = {
      {"missing folder", "gone/store.dat", false, kNone, nullptr, false, "No such file or directory"},
      {"temporary name held by a folder", "store.dat", true, kNone, "store.dat.tmp", true, "File exists"},
      {"disk full halfway", "store.dat", false, kFullHalfway, nullptr, true, "No space left on device"},
      {"write that takes nothing", "store.dat", true, kWriteTakesNothing, nullptr, true, "No space left on device"},
      {"stopped before the replace", "store.dat", false, kStopBeforeReplace, nullptr, true, "Input/output error"},
      {"a folder in the target's place", "store.dat", false, kNone, "store.dat", false, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    const std::string path = dir / c.target;
    if (c.blocker) PutFile(dir / c.blocker + "/keep", "x");
    if (c.hasOld) PutFile(path, old);
    const TNames before = jxTestListFolder(dir.Path());

    size_t written = 0;
    std::string seenTemp;
    TSafeWriteFaultScope faults;
    if (c.fault == kFullHalfway || c.fault == kWriteTakesNothing) {
      faults.mWrite = [&](int fd, const void* data, size_t size) -> ssize_t {
        if (c.fault == kWriteTakesNothing) return 0;
        if (written >= fresh.size() / 2) {
          errno = ENOSPC;
          return -1;
        }
        const ssize_t n = ::write(fd, data, std::min({size, size_t{1000}, fresh.size() / 2 - written}));
        if (n > 0) written += static_cast<size_t>(n);
        return n;
      };
    }
    if (c.fault == kStopBeforeReplace) {
      faults.mBeforeReplace = [&](const std::string& temp, const std::string& target) {
        seenTemp = temp;
        // Everything is in the temporary file; the target is still the old one.
        EXPECT_EQ(target, path);
        EXPECT_TRUE(ReadFile(temp) == fresh);
        EXPECT_TRUE(ReadFile(path) == old);
        return EIO;
      };
    }
    TDbgCapture log;
    EXPECT_FALSE(Write(path, fresh, Options(c.fixed, ".bak")));
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string line = log.Lines()[0];
    EXPECT_EQ(line.rfind("cannot write " + path + ": ", 0), 0u) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_NE(line.find("the old file is kept"), std::string::npos) << line;
    if (c.fault == kFullHalfway) {
      EXPECT_EQ(written, fresh.size() / 2) << "the failure came in the middle";
    }
    if (c.fault == kStopBeforeReplace) {
      EXPECT_EQ(seenTemp.rfind(path + ".tmp-", 0), 0u) << seenTemp;
    }
    if (c.hasOld) {
      EXPECT_TRUE(ReadFile(path) == old);
    }
    if (c.blocker) {
      EXPECT_EQ(ReadFile(dir / c.blocker + "/keep"), "x");
    }
    EXPECT_EQ(jxTestListFolder(dir.Path()), before) << "no temporary file, no backup";
  }
}

TEST(SafeWrite, LogLineBeginsTheWayTheStoreNamesItsFile) {
  TTempDir dir;
  TSafeWriteOptions options;
  options.mLogPrefix = "TStore: user:gone/store.dat not saved";
  TDbgCapture log;
  EXPECT_FALSE(Write(dir / "gone/store.dat", "x", options));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("TStore: user:gone/store.dat not saved: its temporary file cannot be made (", 0), 0u)
      << log.Lines()[0];
}

TEST(SafeWrite, ProcessKilledBeforeTheReplaceLeavesTheOldFileWhole) {
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed temporary name" : "unique temporary name");
    TTempDir dir;
    const std::string path = dir / "store.dat";
    const std::string old = Pattern(70000, 'o');
    const std::string fresh = Pattern(300000, 'n');
    ASSERT_TRUE(Write(path, "older", Options(fixed, ".bak")));
    ASSERT_TRUE(Write(path, old, Options(fixed, ".bak")));

    const std::string temp = jxTestKillBeforeReplace([&] { Write(path, fresh, Options(fixed, ".bak")); });
    EXPECT_EQ(temp, fixed ? path + ".tmp" : temp);
    EXPECT_EQ(temp.rfind(path + ".tmp", 0), 0u) << temp;
    // The child had flushed every byte to the temporary file; the file and
    // its backup are as they were.
    EXPECT_TRUE(ReadFile(temp) == fresh);
    EXPECT_TRUE(ReadFile(path) == old);
    EXPECT_EQ(ReadFile(path + ".bak"), "older");

    // The next write goes through; the leftover goes with it, whatever its
    // name.
    ASSERT_TRUE(Write(path, "after", Options(fixed, ".bak")));
    EXPECT_EQ(ReadFile(path), "after");
    EXPECT_TRUE(ReadFile(path + ".bak") == old);
    EXPECT_FALSE(Exists(temp));
  }
}

TEST(SafeWrite, LeftoversOfKilledWritesGoAndRunningWritesStay) {
  TTempDir dir;
  const std::string path = dir / "store.json";
  PutFile(path, "old");
  const std::string stale = jxTestKillBeforeReplace([&] { jxSafeWriteFile(str(path.c_str()), "new", 3); });
  ASSERT_TRUE(Exists(stale));
  // Only our own names for this file: not another file's, nor other names.
  const std::vector<std::string> foreign = {"store.json.tmp-notours", "store.json.tmp-AB", "other.json.tmp-ABCDEF",
                                            "store.json.tmp"};
  for (const std::string& name : foreign) PutFile(dir / name, "keep");

  // A write that is running: its temporary file is locked.
  TSafeWrite running;
  ASSERT_TRUE(running.Begin(str(path.c_str())));
  ASSERT_TRUE(running.Append("fresh", 5));
  EXPECT_FALSE(Exists(stale)) << "the killed write's leftover goes with the next write";
  EXPECT_EQ(jxRemoveStaleTemporaries(str(path.c_str())), 0);

  // Another killed write's leftover, removed by the store's own call.
  const std::string second = jxTestKillBeforeReplace([&] { jxSafeWriteFile(str(path.c_str()), "new", 3); });
  ASSERT_TRUE(Exists(second));
  EXPECT_EQ(jxRemoveStaleTemporaries(str(path.c_str())), 1);
  EXPECT_FALSE(Exists(second));

  ASSERT_TRUE(running.Commit());
  EXPECT_EQ(ReadFile(path), "fresh");
  for (const std::string& name : foreign) EXPECT_EQ(ReadFile(dir / name), "keep") << name;
}

TEST(SafeWrite, WriteThatMayNotReplaceTakesTheFirstFreeName) {
  TTempDir dir;
  const std::string base = dir / "a.bin";
  PutFile(dir / "a-1.bin", "taken");
  TSafeWriteOptions options;
  options.mFreeName = [&](long attempt) { return attempt < 3 ? dir / ("a-" + std::to_string(attempt) + ".bin") : ""; };
  TSafeWrite write;
  ASSERT_TRUE(write.Begin(str(base.c_str()), options));
  ASSERT_TRUE(write.Append("x", 1));
  // Taken after the write began: passed over too.
  PutFile(dir / "a-0.bin", "also taken");
  ASSERT_TRUE(write.Commit());
  EXPECT_EQ(write.GetTarget(), dir / "a-2.bin");
  EXPECT_EQ(ReadFile(dir / "a-2.bin"), "x");
  EXPECT_EQ(ReadFile(dir / "a-0.bin"), "also taken");
  EXPECT_EQ(ReadFile(dir / "a-1.bin"), "taken");

  // No free name left: the commit fails, nothing is replaced or left over.
  TDbgCapture log;
  ASSERT_TRUE(write.Begin(str(base.c_str()), options));
  ASSERT_TRUE(write.Append("y", 1));
  EXPECT_FALSE(write.Commit());
  EXPECT_EQ(log.Count("every name it may take is taken"), 1u);
  EXPECT_EQ(ReadFile(dir / "a-2.bin"), "x");
  EXPECT_FALSE(Exists(base));
}

TEST(SafeWrite, DamagedFileIsSetAsideWithoutReplacingAnEarlierOne) {
  TTempDir dir;
  const std::string path = dir / "store.json";
  const std::string base = path + ".corrupt";

  // Each damaged file gets a name of its own; taken names of any kind (an
  // earlier damaged file, a folder, a link) are passed over and kept.
  PutFile(base + "-2/keep", "folder");
  ASSERT_EQ(symlink("nowhere", (base + "-3").c_str()), 0);
  const struct {
    const char* bytes;
    std::string aside;
  } rounds[] = {{"one", base}, {"two", base + "-1"}, {"three", base + "-4"}};
  for (const auto& r : rounds) {
    PutFile(path, r.bytes);
    const TSetAside result = jxSetAsideDamaged(str(path.c_str()));
    ASSERT_EQ(result.mResult, TSetAside::kMoved) << r.bytes;
    EXPECT_EQ(result.mAside, r.aside);
    EXPECT_FALSE(Exists(path));
  }
  EXPECT_EQ(ReadFile(base), "one");
  EXPECT_EQ(ReadFile(base + "-1"), "two");
  EXPECT_EQ(ReadFile(base + "-2/keep"), "folder");
  char link[16] = {};
  EXPECT_EQ(readlink((base + "-3").c_str(), link, sizeof link - 1), 7);
  EXPECT_STREQ(link, "nowhere");
  EXPECT_EQ(ReadFile(base + "-4"), "three");

  // Nothing there: nothing to do.
  EXPECT_EQ(jxSetAsideDamaged(str(path.c_str())).mResult, TSetAside::kGone);

  // A move that fails leaves the file where it is.
  PutFile(path, "four");
  {
    TSafeWriteFaultScope faults;
    faults.mBeforeSetAside = [](const std::string&) { return EBUSY; };
    const TSetAside result = jxSetAsideDamaged(str(path.c_str()));
    EXPECT_EQ(result.mResult, TSetAside::kFailed);
    EXPECT_EQ(result.mError, EBUSY);
    EXPECT_EQ(ReadFile(path), "four");
  }

  // Every name taken: refused rather than any replaced.
  for (int n = 5; n <= kMaxSetAsideNames; ++n) PutFile(base + "-" + std::to_string(n), "x");
  const TSetAside full = jxSetAsideDamaged(str(path.c_str()));
  EXPECT_EQ(full.mResult, TSetAside::kFailed);
  EXPECT_EQ(full.mError, EEXIST);
  EXPECT_EQ(ReadFile(path), "four");
  EXPECT_EQ(ReadFile(base + "-" + std::to_string(kMaxSetAsideNames)), "x");
}
