// The crash-safe write every store of user data goes through. The new bytes
// go to a temporary file in the target's folder, are flushed to the disk, and
// that file is renamed over the target; then the folder is flushed, so the
// rename itself survives a power cut. A process killed at any moment leaves
// the old file or the new one, never a mix; a failed write leaves the old
// file as it was and removes the temporary one. Files are made 0600.
//
// A temporary file of a new name for every write ("<target>.tmp-XXXXXX") is
// locked while its write runs. One whose writer was killed is no one's: the
// next write to the same target removes it, as does
// jxRemoveStaleTemporaries, which a store calls when it opens.
//
// A file its store cannot read is set aside under a ".corrupt" name, never
// over an earlier one, so no damaged file is lost to a later one.
//
// A failure is answered false with one log line that names the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "base/str.h"

namespace CV52 {

struct TSafeWriteOptions {
  // How a failure's log line begins; it names the file the way its store
  // knows it ("TPrefs: user:prefs.dat not saved"). Empty: "cannot write
  // <target>".
  str mLogPrefix;
  // False: the temporary file is "<target>.tmp-XXXXXX", a new name for every
  // write, so two writers never meet. True: "<target>.tmp", for a store with
  // one writer, where whatever an interrupted write left there (or anything
  // planted there, a link included) is removed and never written through.
  bool mFixedTempName = false;
  // Not empty: the file being replaced stays reachable as
  // "<target><suffix>". Failing to keep it is logged; the write goes on.
  // With no file to replace, a backup already there is left as it is.
  str mBackupSuffix;
  // Set: the write never replaces a file, and the target given to Begin
  // names only the temporary file. Commit moves the new file to the first
  // free one of mFreeName(0), mFreeName(1), ... (a name taken meanwhile is
  // passed over); an empty answer gives up, and the commit fails. Where the
  // file went is GetTarget(). No backup is kept.
  std::function<std::string(long attempt)> mFreeName;
};

// One write, for bytes that arrive in parts (a download). Begin, any number
// of Append, then Commit; anything else discards the temporary file.
class TSafeWrite {
 public:
  TSafeWrite() = default;
  // Discards a write not committed.
  ~TSafeWrite();
  TSafeWrite(const TSafeWrite&) = delete;
  TSafeWrite& operator=(const TSafeWrite&) = delete;

  // Makes the temporary file beside `target` (a write still open is
  // discarded first). False, logged, when it cannot be made: a missing
  // folder, one that cannot be written, a fixed name held by a folder.
  bool Begin(const str& target, const TSafeWriteOptions& options = {});
  // Adds bytes to the temporary file. False, logged, when they cannot be
  // written; the write is then discarded and later calls answer false with
  // no further line.
  bool Append(const void* data, size_t size);
  // Flushes the temporary file, keeps the backup when asked, renames the
  // file over the target, closes it and flushes the folder. False, logged,
  // when any step fails; before the rename the target is left untouched.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

  bool IsOpen() const { return mFd >= 0; }
  // The file the write replaces (or, after a commit with mFreeName, made).
  const std::string& GetTarget() const { return mTarget; }

 private:
  void Fail(const char* what, int error, bool oldKept);
  // The two ways a flushed temporary file takes its name.
  bool Replace();
  bool MoveToFreeName();

  int mFd = -1;
  std::string mTarget;
  std::string mTemp;
  TSafeWriteOptions mOptions;
};

// Removes the temporary files "<target>.tmp-XXXXXX" that writes killed
// before their commit left beside `target`; those of writes still running
// (locked) are left alone. Answers how many went.
int jxRemoveStaleTemporaries(const str& target);

// The whole file at once: Begin, Append, Commit.
bool jxSafeWriteFile(const str& target, const void* data, size_t size, const TSafeWriteOptions& options = {});

struct TSetAside {
  enum EResult { kMoved, kGone, kFailed };
  EResult mResult = kFailed;
  // kMoved: where the file is now.
  std::string mAside;
  // kFailed: the errno value.
  int mError = 0;
};

// How many ".corrupt" names a damaged file tries: "<path>.corrupt", then
// "<path>.corrupt-1" up to "<path>.corrupt-<kMaxSetAsideNames>".
constexpr int kMaxSetAsideNames = 1000;

// Moves a file its store cannot read to the first free one of those names;
// a name already taken (by a file, a folder or a link) is never replaced.
// kGone when nothing is at `path`. Logs nothing: the store's own line says
// why the file was damaged and where it went.
TSetAside jxSetAsideDamaged(const str& path);

// The test seam. While one lives, every safe write and set-aside of the
// process calls its functions (those that are set) at the points where a
// full disk or a crash would hit. Scopes nest; the newest one is used.
// Without one, each point costs one atomic load.
class TSafeWriteFaultScope {
 public:
  TSafeWriteFaultScope();
  ~TSafeWriteFaultScope();
  TSafeWriteFaultScope(const TSafeWriteFaultScope&) = delete;
  TSafeWriteFaultScope& operator=(const TSafeWriteFaultScope&) = delete;

  // Stands in for write(2) on the temporary file: the count written, or -1
  // with errno set.
  std::function<ssize_t(int fd, const void* data, size_t size)> mWrite;
  // Runs when the temporary file holds every byte and is flushed, just
  // before it replaces the target (or, with mFreeName, takes the first free
  // name, which is passed): 0 goes on; an errno value fails the write there.
  std::function<int(const std::string& tempPath, const std::string& target)> mBeforeReplace;
  // Runs before a damaged file is moved aside: 0 goes on; an errno value
  // fails the move.
  std::function<int(const std::string& path)> mBeforeSetAside;

 private:
  TSafeWriteFaultScope* mPrevious;
};

}  // namespace CV52
