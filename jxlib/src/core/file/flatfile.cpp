/*
 * Indexes ".jxp" archives into the resource map and opens their entries as read-only files.
 * InitFlatFiles finds a folder's archives, and ReadFlatFile adds each to a process-wide list with
 * one open descriptor; map entries name an archive by its index in that list. Open looks the
 * descriptor up under the archive lock, and reads then use it without the lock. This works because
 * the list only grows and its descriptors are not closed here, so an index once handed out keeps
 * its meaning.
 */
#include "core/file/flatfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/byteorder.h"
#include "base/debug.h"
#include "host/thread.h"

namespace CV52 {

namespace {

// One byte of name length, four of data offset and four of data length; the name's own bytes come
// on top.
constexpr uint32_t kEntryHeaderBytes = 1 + 4 + 4;

TMutex& ArchiveMutex() {
  static TMutex* sMutex = new TMutex();  // lives for the process, like the list it guards
  return *sMutex;
}

struct TArchive {
  str name;
  int fd;
};

// Callers hold ArchiveMutex. Elements must not be removed or reordered, since the resource map
// stores their indexes.
std::vector<TArchive>& ArchiveList() {
  static std::vector<TArchive>* sList = new std::vector<TArchive>();
  return *sList;
}

// An entry name may not escape the resource root or reach another root:
// "../x", "/abs" or "user:prefs.dat" would shadow files they must not.
bool SafeEntryName(const char* name, size_t n) {
  if (n == 0 || name[0] == '/' || std::memchr(name, 0, n) || std::memchr(name, ':', n)) return false;
  size_t start = 0;
  // i runs up to n itself so that the last part is checked too: "a/.." is refused at i = 4, where
  // the part starting at 2 is two dots. A part such as "..a" passes.
  for (size_t i = 0; i <= n; ++i) {
    if (i == n || name[i] == '/' || name[i] == '\\') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
      start = i + 1;
    }
  }
  return true;
}

}  // namespace

size_t TFlatFile::GetArchiveCount() {
  TMutexHold hold(ArchiveMutex());
  return ArchiveList().size();
}

str TFlatFile::GetArchiveName(int32_t index) {
  TMutexHold hold(ArchiveMutex());
  if (index < 0 || static_cast<size_t>(index) >= ArchiveList().size()) return str();
  return ArchiveList()[static_cast<size_t>(index)].name;
}

// The table is "JXPK", a little-endian count, then for each entry a length byte, the name, the
// data offset and the data length. Entries are gathered in a list first, so a refused archive
// leaves the map untouched.
bool TFlatFile::ReadIndex(TFile& archive, const str& logName, std::vector<TEntry>* entries) {
  const uint64_t size = static_cast<uint64_t>(archive.Size());
  uint8_t head[8];
  if (archive.Read(head, 8) != 8 || std::memcmp(head, "JXPK", 4) != 0) return false;
  // A count of 2^31 or more turns negative and is refused below. A file of 100 bytes can hold at
  // most (100 - 8) / 9 = 10 entries.
  const int32_t count = static_cast<int32_t>(ReadLe32(head + 4));
  // Every entry takes at least its header; a count the file cannot hold is a
  // broken table, not a reason to allocate or loop.
  if (count < 0 || static_cast<uint64_t>(count) > (size - 8) / kEntryHeaderBytes) {
    jxWriteDbg(str::getFormatted("ERROR TFlatFile: archive %s claims %d entries, more than its %lu bytes can hold",
                                 logName, count, static_cast<unsigned long>(size)));
    return false;
  }
  int skipped = 0;
  entries->reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t n = 0;
    char name[256];
    uint8_t tail[8];
    // The length byte is at most 255, so the name fits its buffer; it has no terminator and is
    // used with n.
    if (archive.Read(&n, 1) != 1 || archive.Read(name, n) != n || archive.Read(tail, 8) != 8) {
      jxWriteDbg(str::getFormatted("ERROR TFlatFile: archive %s is truncated in entry %d of %d", logName, i, count));
      // Entries read before the break stay usable; the archive is refused only when there are
      // none.
      return !entries->empty();
    }
    const uint32_t offset = ReadLe32(tail);
    const uint32_t length = ReadLe32(tail + 4);
    // The sum is made in 64 bits: in 32, offset 4294967295 and length 2 would give 1 and pass.
    if (!SafeEntryName(name, n) || static_cast<uint64_t>(offset) + length > size) {
      ++skipped;
      // The whole record has been read, so the next one still starts in the right place.
      continue;
    }
    str key(name, n);
    key.downcase();
    entries->push_back(TEntry{key, offset, length});
  }
  if (skipped)
    jxWriteDbg(str::getFormatted("ERROR TFlatFile: archive %s: %d entries with unsafe names or data outside the file skipped",
                                 logName, skipped));
  return true;
}

bool TFlatFile::ReadFlatFile(TResourceMap& map, const str& archiveName) {
  // Always the resource-map lock before the archive lock.
  CheckMutexes();
  TMutexHold mapHold(*gResourceMapMutex);
  TMutexHold hold(ArchiveMutex());
  const TFileLocation where = TFile::TranslateLocation(archiveName, true);
  // The descriptor below is opened from a real path, so an archive that resolves to anything else
  // is refused.
  if (where.mKind != TFileLocation::kPath) return false;
  TFile archive;
  if (!archive.Open(archiveName, kFileRead)) return false;
  std::vector<TEntry> entries;
  if (!ReadIndex(archive, archiveName, &entries)) return false;
  // The TFile closes its own stream on return, so the list needs a separate descriptor. Opening it
  // after the index was read means a refused archive takes no place in the list.
  const int fd = open(where.mPath.get_utf8(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const int32_t index = static_cast<int32_t>(ArchiveList().size());
  ArchiveList().push_back(TArchive{archiveName, fd});
  // An existing key is replaced, so the archive read last wins.
  for (const TEntry& e : entries) map[e.key] = TFileLocation::Archive(index, e.offset, e.length);
  return true;
}

void TFlatFile::InitFlatFiles(const str& folder, TResourceMap& map) {
  TDirectorySearch search(folder);
  std::vector<str> names;
  str name;
  while (search.GetNextFile(&name, nullptr))
    if (name.find(str(".jxp")) >= 0) names.push_back(name);
  // The order decides between duplicates: a key in both a.jxp and b.jxp ends up leading to b.jxp.
  std::sort(names.begin(), names.end());
  // Each archive is read from the folder it was found in.
  for (const str& n : names) ReadFlatFile(map, "::" + folder + "/" + n);
}

bool TFlatFile::Open(const TFileLocation& location, _eFileMode mode) {
  Close();
  // Archives are read-only: an entry opened for writing would take every
  // write and keep none.
  if (mode != kFileRead || location.mKind != TFileLocation::kArchive) return false;
  {
    // Adding an archive may move the list's elements, so the descriptor is copied out under the
    // lock.
    TMutexHold hold(ArchiveMutex());
    if (location.mArchive < 0 || static_cast<size_t>(location.mArchive) >= ArchiveList().size()) return false;
    mArchiveFd = ArchiveList()[static_cast<size_t>(location.mArchive)].fd;
  }
  mOffset = location.mOffset;
  mSize = location.mLength;
  mMode = mode;
  mPos = 0;
  mEnd = false;
  return true;
}

void TFlatFile::Close() {
  // The descriptor belongs to the list and may serve other open entries, so it is forgotten, not
  // closed.
  mArchiveFd = -1;
  mPos = 0;
  mSize = 0;
  mEnd = true;
}

void TFlatFile::Seek(int64_t offset, _eFileSeek origin) {
  if (mArchiveFd < 0) return;
  if (jxSeekMemoryPosition(&mPos, mSize, offset, origin)) mEnd = false;
}

void TFlatFile::Unget() {
  // At the start this does nothing; the shared seek would wrap and land at the end.
  if (mArchiveFd < 0 || mPos == 0) return;
  --mPos;
  mEnd = false;
}

unsigned long TFlatFile::Read(void* buffer, unsigned long count) {
  if (mArchiveFd < 0) return 0;
  uint64_t n = count;
  if (mPos + n > mSize) {
    mEnd = true;
    // Without this cut the read would run on into whatever follows the entry in the archive.
    n = mSize - mPos;
  }
  // A short read (an archive truncated since it was indexed) reports what
  // really arrived.
  uint64_t got = 0;
  while (got < n) {
    // pread leaves the descriptor's own position alone, so entries sharing it do not disturb each
    // other. For an entry at 100, position 20 and 5 bytes already here, it reads on from 125.
    const ssize_t r = pread(mArchiveFd, static_cast<char*>(buffer) + got, static_cast<size_t>(n - got),
                            static_cast<off_t>(mOffset + mPos + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<uint64_t>(r);
  }
  mPos += got;
  return static_cast<unsigned long>(got);
}

}  // namespace CV52
