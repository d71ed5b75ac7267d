/*
 * Gives resolved locations their bytes: a buffered C stream for disk paths, a read-only view of a
 * registered block, a buffer that grows as it is written, and a sorted snapshot of a folder's
 * entries. Each Open closes what was open before, so an object can be reused and a failed Open
 * leaves it closed. The two memory back ends move through jxSeekMemoryPosition, which keeps the
 * position between 0 and the size; their reads subtract one from the other and rely on that. The
 * disk back end leaves its position and end-of-file state to the C library.
 */
#include "core/file/filedata.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace CV52 {

// Archive 2, offset 100 and length 50 give "@2:100,50"; a location of kind kNone gives an empty
// string.
str TFileLocation::ToText() const {
  switch (mKind) {
    case kPath: return mPath;
    case kArchive: return str::getFormatted("@%d:%lu,%lu", mArchive, static_cast<unsigned long>(mOffset),
                                            static_cast<unsigned long>(mLength));
    case kMemory:
      return str::getFormatted("&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mAddress)),
                               static_cast<unsigned long>(mLength));
    case kNone: break;
  }
  return str();
}

// With size 10 and position 3, an offset of 4 from the current position gives 7, while -5 wraps to
// a huge number and gives 10 with false. A position equal to the size is allowed: nothing is left
// to read there.
bool jxSeekMemoryPosition(uint64_t* pos, uint64_t size, int64_t offset, _eFileSeek origin) {
  uint64_t p = *pos;
  switch (origin) {
    case kSeekCurrent: p = *pos + static_cast<uint64_t>(offset); break;
    case kSeekStart: p = static_cast<uint64_t>(offset); break;
    case kSeekEnd: p = size + static_cast<uint64_t>(offset); break;
    // An origin outside the enum moves nothing and still counts as not clamped.
    default: return true;
  }
  // Unsigned on purpose: a position before the start wraps and so lands at
  // the end, as callers of these back ends expect.
  if (p > size) {
    *pos = size;
    return false;
  }
  *pos = p;
  return true;
}

// ---------------------------------------------------------------------------
// Disk

bool TDiskFileData::Open(const TFileLocation& location, _eFileMode mode) {
  Close();
  if (location.mKind != TFileLocation::kPath || location.mPath.empty()) return false;
  const char* how = "rb";
  switch (mode) {
    case kFileWrite: how = "wb"; break;
    case kFileAppend: how = "ab"; break;
    // Unlike the two modes above, this one fails when the file does not exist yet.
    case kFileUpdate: how = "r+b"; break;
    default: break;
  }
  mFile = std::fopen(location.mPath.get_utf8(), how);
  if (mFile) {
    // A folder opens as a stream on Linux; it is not a file.
    struct stat st;
    const bool stated = fstat(fileno(mFile), &st) == 0;
    if (!stated || S_ISDIR(st.st_mode)) {
      // Closing the stream may change errno, so the reason is kept and put back for the caller.
      const int error = stated ? EISDIR : errno;
      Close();
      errno = error;
    }
  }
  return mFile != nullptr;
}

bool TDiskFileData::Adopt(int fd, _eFileMode mode) {
  Close();
  if (fd < 0) return false;
  struct stat st;
  const char* how = mode == kFileWrite ? "wb" : mode == kFileAppend ? "ab" : mode == kFileUpdate ? "r+b" : "rb";
  // fdopen is reached only for a regular file. When any of the tests fails no stream owns the
  // descriptor, so a plain close releases it.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(mFile = fdopen(fd, how))) {
    close(fd);
    return false;
  }
  return true;
}

void TDiskFileData::Close() {
  if (mFile) std::fclose(mFile);
  mFile = nullptr;
  // A byte remembered from one file must not be pushed back into the next.
  mLastByte = -1;
}

// ungetc needs the byte's value, so Read keeps the last one it delivered. Only one step back is
// possible: a second call, or one after a Seek, does nothing until the next read.
void TDiskFileData::Unget() {
  if (!mFile || mLastByte < 0) return;
  std::ungetc(mLastByte, mFile);
  mLastByte = -1;
}

void TDiskFileData::Seek(int64_t offset, _eFileSeek origin) {
  if (!mFile) return;
  // Any origin other than the end or the current position is taken as the start.
  const int whence = origin == kSeekEnd ? SEEK_END : (origin == kSeekCurrent ? SEEK_CUR : SEEK_SET);
  fseeko(mFile, static_cast<off_t>(offset), whence);
  mLastByte = -1;
}

int64_t TDiskFileData::Size() {
  if (!mFile) return 0;
  const off_t here = ftello(mFile);
  // Seeking flushes buffered writes, so bytes just written count too; the caller's position is
  // restored below.
  fseeko(mFile, 0, SEEK_END);
  const off_t size = ftello(mFile);
  fseeko(mFile, here, SEEK_SET);
  return size < 0 ? 0 : static_cast<int64_t>(size);
}

int64_t TDiskFileData::Tell() {
  if (!mFile) return 0;
  const off_t p = ftello(mFile);
  return p < 0 ? 0 : static_cast<int64_t>(p);
}

unsigned long TDiskFileData::Read(void* buffer, unsigned long count) {
  if (!mFile || count == 0) return 0;
  const size_t n = std::fread(buffer, 1, count, mFile);
  if (n > 0) mLastByte = static_cast<const unsigned char*>(buffer)[n - 1];
  return n;
}

unsigned long TDiskFileData::Write(const void* buffer, unsigned long count) {
  if (!mFile || count == 0) return 0;
  return std::fwrite(buffer, 1, count, mFile);
}

// feof turns true only after a read has run into the end, so standing exactly at the end does not
// count yet.
bool TDiskFileData::AtEOF() { return !mFile || std::feof(mFile) != 0; }

// ---------------------------------------------------------------------------
// Memory block

bool TMemoryFile::Open(const TFileLocation& location, _eFileMode mode) {
  Close();
  mMode = mode;
  // Refused here, because a later Write would only drop its data and return 0.
  if (mode != kFileRead) return false;
  if (location.mKind != TFileLocation::kMemory || !location.mAddress) return false;
  mBase = static_cast<const uint8_t*>(location.mAddress);
  mSize = location.mLength;
  mPos = 0;
  return true;
}

void TMemoryFile::Close() {
  mBase = nullptr;
  mPos = 0;
  mSize = 0;
}

void TMemoryFile::Seek(int64_t offset, _eFileSeek origin) { jxSeekMemoryPosition(&mPos, mSize, offset, origin); }

unsigned long TMemoryFile::Read(void* buffer, unsigned long count) {
  if (!mBase) return 0;
  // Asking for 10 bytes at position 7 of 9 gives 2; at the end it gives 0.
  const uint64_t n = std::min<uint64_t>(count, mSize - mPos);
  if (n) std::memcpy(buffer, mBase + mPos, n);
  mPos += n;
  return static_cast<unsigned long>(n);
}

// ---------------------------------------------------------------------------
// Growable buffer

bool TStringFileData::Open(const TFileLocation&, _eFileMode mode) {
  Close();
  mEnd = false;
  mMode = mode;
  return true;
}

void TStringFileData::Close() {
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<uint8_t>().swap(mBuffer);
  mSize = 0;
  mPos = 0;
  mEnd = true;
}

void TStringFileData::Unget() {
  Seek(-1, kSeekCurrent);
  mEnd = false;
}

void TStringFileData::Seek(int64_t offset, _eFileSeek origin) {
  // A clamped seek leaves the end flag as it was.
  if (jxSeekMemoryPosition(&mPos, mSize, offset, origin)) mEnd = false;
}

unsigned long TStringFileData::Read(void* buffer, unsigned long count) {
  uint64_t n = count;
  // The flag marks a read that asked for more than was left: with 10 bytes stored, reading 4 at
  // position 6 leaves it clear, and asking for one more sets it.
  if (mPos + n > mSize) {
    n = mSize - mPos;
    mEnd = true;
  }
  if (n) std::memcpy(buffer, mBuffer.data() + mPos, n);
  mPos += n;
  return static_cast<unsigned long>(n);
}

unsigned long TStringFileData::Write(const void* buffer, unsigned long count) {
  if (count == 0) return 0;
  const uint64_t need = mPos + count;
  if (need > mBuffer.size()) {
    // Twice the capacity, or twice the count more when that is still short.
    uint64_t cap = mBuffer.size() * 2;
    // With 20 bytes of room and position 20, 5 more bytes fit in the doubled 40; 100 more need
    // 120, so 40 + 200 = 240 is taken.
    if (cap < need) cap += static_cast<uint64_t>(count) * 2;
    // Nothing has been changed yet, so a refused write leaves contents and position as they were.
    if (cap > std::numeric_limits<size_t>::max() / 2) return 0;
    mBuffer.resize(static_cast<size_t>(cap));
  }
  std::memcpy(mBuffer.data() + mPos, buffer, count);
  mPos = need;
  // Overwriting in the middle must not shorten the file, so the size only follows the position
  // upward.
  if (mPos > mSize) mSize = mPos;
  return count;
}

// ---------------------------------------------------------------------------
// Folder listing

TDirectorySearch::TDirectorySearch(const str& folder) {
  // The whole folder is read here and closed again, so files added or removed during a walk do not
  // disturb it.
  DIR* dir = opendir(folder.get_utf8());
  if (!dir) return;
  mOpened = true;
  const std::string base = folder.get_utf8();
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    bool isFolder = e->d_type == DT_DIR;
    bool isLink = e->d_type == DT_LNK;
    // The entry type does not tell where a link leads, and some file systems report no type at
    // all; only these entries need the extra calls.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      const std::string full = base + "/" + e->d_name;
      if (e->d_type == DT_UNKNOWN) isLink = lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
      // stat follows links, so a dangling link fails here and is listed as a file that is a link.
      isFolder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    mEntries.push_back({str(e->d_name), isFolder, isLink});
  }
  closedir(dir);
  // Listing order differs between file systems; byte order makes every scan
  // give the same result.
  std::sort(mEntries.begin(), mEntries.end(), [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
}

bool TDirectorySearch::GetNextFile(str* name, bool* isFolder, bool* isLink) {
  while (mNext < mEntries.size()) {
    const TEntry& e = mEntries[mNext++];
    if (!isFolder && e.folder) continue;
    *name = e.name;
    if (isFolder) *isFolder = e.folder;
    if (isLink) *isLink = e.link;
    return true;
  }
  // mNext stays where it is, so with the list emptied further calls answer false as well.
  mEntries.clear();
  mOpened = false;
  return false;
}

}  // namespace CV52
