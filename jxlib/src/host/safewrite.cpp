#include "host/safewrite.h"

#include <fcntl.h>
#include <stdio.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/debug.h"

namespace CV52 {

namespace {

std::atomic<TSafeWriteFaultScope*> gFaults{nullptr};

TSafeWriteFaultScope* WriteFaults() { return gFaults.load(std::memory_order_acquire); }

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Renames without ever replacing what is at `to`: 0, or the errno value
// (EEXIST when the name is taken).
int MoveNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a second name, which cannot take a
  // used one, then the first removed. A folder has no second name; it is
  // checked and renamed.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM) return errno;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr char kTempMark[] = ".tmp-";
constexpr size_t kTempMarkLength = sizeof kTempMark - 1;
constexpr size_t kTempSuffixLength = 6;  // mkostemp's "XXXXXX"

// "<base>.tmp-" and six letters or digits, as mkostemp makes them.
bool IsTemporaryOf(const char* name, const std::string& base) {
  const size_t n = std::strlen(name);
  if (n != base.size() + kTempMarkLength + kTempSuffixLength) return false;
  if (std::memcmp(name, base.data(), base.size()) != 0) return false;
  if (std::memcmp(name + base.size(), kTempMark, kTempMarkLength) != 0) return false;
  for (size_t i = n - kTempSuffixLength; i < n; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Makes "<target>.tmp-XXXXXX" and locks it for the life of the write. The
// lock is what tells a running write from a dead one's leftover; a cleaner
// that got in between the making and the locking has taken the name, and
// another one is made.
int MakeLockedTemporary(const std::string& target, std::string* temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temp = target + kTempMark + "XXXXXX";
    const int fd = mkostemp(temp->data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // A cleaner holds it and removes it; anything else is this write's own
      // to remove.
      if (errno != EWOULDBLOCK) unlink(temp->c_str());
      close(fd);
      continue;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    close(fd);  // removed by a cleaner before the lock was taken
  }
  errno = EBUSY;
  return -1;
}

}  // namespace

int jxRemoveStaleTemporaries(const str& target) {
  const std::string path(target.get_utf8(), static_cast<size_t>(target.bytes()));
  const std::string folder = Folder(path);
  const std::string base = BaseName(path);
  if (base.empty()) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const int dirFd = dirfd(dir);
  int removed = 0;
  while (dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, base)) continue;
    const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held;
    struct stat named;
    // Only a regular file whose lock no one holds, and only while the name
    // still leads to the file locked here.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino && unlinkat(dirFd, entry->d_name, 0) == 0)
      ++removed;
    close(fd);
  }
  closedir(dir);
  return removed;
}

// ---------------------------------------------------------------------------
// TSafeWrite

TSafeWrite::~TSafeWrite() { Discard(); }

void TSafeWrite::Fail(const char* what, int error, bool oldKept) {
  const str prefix =
      mOptions.mLogPrefix.empty() ? str::getFormatted("cannot write %s", mTarget.c_str()) : mOptions.mLogPrefix;
  jxWriteDbg(str::getFormatted("%s: %s (%s)%s", prefix, what, std::strerror(error),
                               oldKept ? "; the old file is kept" : ""));
  Discard();
}

bool TSafeWrite::Begin(const str& target, const TSafeWriteOptions& options) {
  Discard();
  mTarget.assign(target.get_utf8(), static_cast<size_t>(target.bytes()));
  mOptions = options;
  if (mOptions.mFixedTempName) {
    mTemp = mTarget + ".tmp";
    // A leftover is removed, and the file made new, so nothing but this
    // write's bytes lands in it.
    unlink(mTemp.c_str());
    mFd = open(mTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  } else {
    // What killed writes to this target left is no one's any more.
    jxRemoveStaleTemporaries(target);
    mFd = MakeLockedTemporary(mTarget, &mTemp);
  }
  if (mFd < 0) {
    // Nothing was made: there is nothing to remove.
    mTemp.clear();
    Fail("its temporary file cannot be made", errno, true);
    return false;
  }
  return true;
}

bool TSafeWrite::Append(const void* data, size_t size) {
  if (mFd < 0) return false;
  TSafeWriteFaultScope* faults = WriteFaults();
  const char* bytes = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = faults && faults->mWrite ? faults->mWrite(mFd, bytes + done, size - done)
                                               : ::write(mFd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing has met a full disk.
      Fail("writing its temporary file failed", n == 0 ? ENOSPC : errno, true);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TSafeWrite::Commit() {
  if (mFd < 0) return false;
  if (fsync(mFd) != 0) {
    Fail("flushing its temporary file failed", errno, true);
    return false;
  }
  // The file stays open, and so locked, until it has its name: no cleaner
  // may take it for a dead write's leftover meanwhile.
  if (mOptions.mFreeName) {
    if (!MoveToFreeName()) return false;
  } else if (!Replace()) {
    return false;
  }
  close(mFd);
  mFd = -1;
  // The rename lives in the folder: without flushing it a power cut could
  // bring back the old file after the write was reported done.
  const int dir = open(Folder(mTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) {
    const int error = errno;
    if (dir >= 0) close(dir);
    Fail("the new file is in place but its folder cannot be flushed", error, false);
    return false;
  }
  close(dir);
  return true;
}

bool TSafeWrite::MoveToFreeName() {
  std::string name = mOptions.mFreeName(0);
  if (TSafeWriteFaultScope* faults = WriteFaults(); faults && faults->mBeforeReplace) {
    if (const int error = faults->mBeforeReplace(mTemp, name)) {
      Fail("stopped before the replace", error, true);
      return false;
    }
  }
  for (long attempt = 1;; ++attempt) {
    if (name.empty()) {
      Fail("every name it may take is taken", EEXIST, true);
      return false;
    }
    const int error = MoveNoReplace(mTemp, name);
    if (error == 0) break;
    if (error != EEXIST) {
      Fail("the new file cannot take its name", error, true);
      return false;
    }
    name = mOptions.mFreeName(attempt);
  }
  mTarget = name;
  mTemp.clear();
  return true;
}

bool TSafeWrite::Replace() {
  if (TSafeWriteFaultScope* faults = WriteFaults(); faults && faults->mBeforeReplace) {
    if (const int error = faults->mBeforeReplace(mTemp, mTarget)) {
      Fail("stopped before the replace", error, true);
      return false;
    }
  }

  // A second name for the old file, made before the new file replaces it,
  // so the target's name never points nowhere. A backup that cannot be kept
  // is told only when the write itself succeeds: a failed write says one
  // thing.
  str noBackup;
  struct stat old;
  if (!mOptions.mBackupSuffix.empty() && lstat(mTarget.c_str(), &old) == 0) {
    // With nothing to replace (a first write, or a damaged file moved aside)
    // a backup already there stays: it may be all that is left.
    const std::string backup = mTarget + mOptions.mBackupSuffix.get_utf8();
    if (unlink(backup.c_str()) != 0 && errno != ENOENT)
      noBackup = str::getFormatted("no backup of %s kept: the old one cannot be removed (%s)", mTarget.c_str(),
                                   std::strerror(errno));
    else if (link(mTarget.c_str(), backup.c_str()) != 0 && errno != ENOENT)
      noBackup = str::getFormatted("no backup of %s kept (%s)", mTarget.c_str(), std::strerror(errno));
  }

  if (rename(mTemp.c_str(), mTarget.c_str()) != 0) {
    Fail("the new file cannot replace it", errno, true);
    return false;
  }
  mTemp.clear();
  if (!noBackup.empty()) jxWriteDbg(noBackup);
  return true;
}

void TSafeWrite::Discard() {
  if (mFd >= 0) {
    close(mFd);
    mFd = -1;
  }
  if (!mTemp.empty()) {
    unlink(mTemp.c_str());
    mTemp.clear();
  }
}

bool jxSafeWriteFile(const str& target, const void* data, size_t size, const TSafeWriteOptions& options) {
  TSafeWrite write;
  return write.Begin(target, options) && write.Append(data, size) && write.Commit();
}

// ---------------------------------------------------------------------------
// Setting damaged files aside

TSetAside jxSetAsideDamaged(const str& path) {
  const std::string from(path.get_utf8(), static_cast<size_t>(path.bytes()));
  TSetAside result;
  if (TSafeWriteFaultScope* faults = WriteFaults(); faults && faults->mBeforeSetAside) {
    if ((result.mError = faults->mBeforeSetAside(from)) != 0) return result;
  }
  const std::string base = from + ".corrupt";
  for (int n = 0; n <= kMaxSetAsideNames; ++n) {
    const std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
    const int error = MoveNoReplace(from, aside);
    if (error == 0) {
      result.mResult = TSetAside::kMoved;
      result.mAside = aside;
      return result;
    }
    // Both names share a folder, so a missing name is the damaged file's.
    if (error == ENOENT) {
      result.mResult = TSetAside::kGone;
      return result;
    }
    if (error != EEXIST) {
      result.mError = error;
      return result;
    }
  }
  result.mError = EEXIST;
  return result;
}

// ---------------------------------------------------------------------------
// The test seam

TSafeWriteFaultScope::TSafeWriteFaultScope() : mPrevious(gFaults.exchange(this, std::memory_order_acq_rel)) {}

TSafeWriteFaultScope::~TSafeWriteFaultScope() { gFaults.store(mPrevious, std::memory_order_release); }

}  // namespace CV52
