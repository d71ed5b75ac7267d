// Extraction of zip archives (downloaded promotion packages) into "user:" or
// "cache:". The archive is outside data. Its whole entry list is checked
// before anything is written: names stay in the destination, no links, no
// name given twice, declared sizes within the caps. Entries are then
// streamed in small chunks to a temporary folder (never more than an entry
// declares), and moved into the destination one by one; when a move fails,
// what was moved in is taken out again and what it replaced is put back, so
// the destination is either complete or as it was. No link in the
// destination is followed.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/beneathfolder.h"
#include "core/file/file.h"
#include "core/file/unzipfaultscope.h"

namespace CV52 {

namespace {

constexpr uint64_t kMaxEntryBytes = 256ull << 20;
constexpr uint64_t kMaxTotalBytes = 1ull << 30;
constexpr size_t kNameBuffer = 1024;
constexpr unsigned kChunkBytes = 64u << 10;

// The zip reader reads through the engine's files.
voidpf ZipOpen(voidpf, const void* name, int) {
  TFile* f = new TFile();
  if (f->Open(str(static_cast<const char*>(name)), kFileRead)) return f;
  delete f;
  return nullptr;
}
uLong ZipRead(voidpf, voidpf stream, void* buf, uLong size) { return static_cast<TFile*>(stream)->Read(buf, size); }
uLong ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZipTell(voidpf, voidpf stream) {
  const int64_t p = static_cast<TFile*>(stream)->Tell();
  return p < 0 ? 0 : static_cast<ZPOS64_T>(p);
}
long ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  TFile* f = static_cast<TFile*>(stream);
  _eFileSeek o = kSeekStart;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) o = kSeekCurrent;
  else if (origin == ZLIB_FILEFUNC_SEEK_END) o = kSeekEnd;
  f->Seek(static_cast<int64_t>(offset), o);
  return 0;
}
int ZipClose(voidpf, voidpf stream) {
  delete static_cast<TFile*>(stream);
  return 0;
}
int ZipError(voidpf, voidpf stream) { return static_cast<TFile*>(stream)->IsValid() ? 0 : 1; }

bool SafeZipEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (name.compare(start, i - start, "..") == 0 && i - start == 2) return false;
      start = i + 1;
    }
  }
  return true;
}

bool IsLink(const unz_file_info64& info) {
  const unsigned host = info.version >> 8;
  // Unix hosts keep the file type in the top half of the external attributes.
  return (host == 3 || host == 19) && S_ISLNK(static_cast<mode_t>(info.external_fa >> 16));
}

std::string Join(const std::vector<std::string>& names, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i ? "/" : "") + names[i];
  return out;
}

// One file entry of the archive, checked.
struct SEntry {
  std::string name;                 // as the archive gives it, for log lines
  std::vector<std::string> target;  // the path below the root, by names
  uint64_t size = 0;                // declared in the central directory
  unz64_file_pos pos = {};
};

// Reads and checks the whole entry list. Nothing is allocated by a declared
// size and nothing is written here.
bool PlanEntries(unzFile zip, const std::string& destRest, std::vector<SEntry>* entries, str* failure) {
  std::set<std::string> files, folders;
  uint64_t total = 0;
  for (int r = unzGoToFirstFile(zip); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(zip)) {
    if (r != UNZ_OK) {
      *failure = "the entry list is damaged";
      return false;
    }
    unz_file_info64 info;
    char nameBuf[kNameBuffer];
    if (unzGetCurrentFileInfo64(zip, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK) {
      *failure = "an entry header is damaged";
      return false;
    }
    if (info.size_filename >= sizeof nameBuf) {
      *failure = "an entry name is too long";
      return false;
    }
    SEntry e;
    e.name.assign(nameBuf, info.size_filename);
    if (!SafeZipEntryName(e.name) || e.name.find('\0') != std::string::npos ||
        !TBeneathFolder::Split(destRest + e.name, &e.target)) {
      *failure = str::getFormatted("the entry name \"%s\" leaves the destination", e.name.c_str());
      return false;
    }
    if (IsLink(info)) {
      *failure = str::getFormatted("the entry \"%s\" is a link", e.name.c_str());
      return false;
    }
    if (e.name.back() == '/') continue;  // folders are made for the files in them
    if (e.target.empty()) {
      *failure = str::getFormatted("the entry \"%s\" names the destination itself", e.name.c_str());
      return false;
    }
    if (info.uncompressed_size > kMaxEntryBytes) {
      *failure = str::getFormatted("the entry \"%s\" declares %llu bytes, more than the limit of %llu for one entry",
                                   e.name.c_str(), static_cast<unsigned long long>(info.uncompressed_size),
                                   static_cast<unsigned long long>(kMaxEntryBytes));
      return false;
    }
    if (info.uncompressed_size > kMaxTotalBytes - total) {
      *failure = str::getFormatted("with the entry \"%s\" the archive declares more than the limit of %llu bytes",
                                   e.name.c_str(), static_cast<unsigned long long>(kMaxTotalBytes));
      return false;
    }
    total += info.uncompressed_size;
    // Two entries for one file, or a file where another entry needs a
    // folder, could only be extracted by one overwriting the other.
    const std::string path = Join(e.target, e.target.size());
    bool clash = files.count(path) > 0 || folders.count(path) > 0;
    for (size_t n = 1; n < e.target.size() && !clash; ++n) clash = files.count(Join(e.target, n)) > 0;
    if (clash) {
      *failure = str::getFormatted("the entry \"%s\" names a file another entry names too", e.name.c_str());
      return false;
    }
    files.insert(path);
    for (size_t n = 1; n < e.target.size(); ++n) folders.insert(Join(e.target, n));
    e.size = info.uncompressed_size;
    if (unzGetFilePos64(zip, &e.pos) != UNZ_OK) {
      *failure = "the entry list is damaged";
      return false;
    }
    entries->push_back(std::move(e));
  }
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Streams one entry into a new file of the temporary folder.
bool ExtractEntry(unzFile zip, const SEntry& e, const TBeneathFolder& temp, const std::string& file,
                  std::vector<char>& chunk, str* failure) {
  if (unzGoToFilePos64(zip, &e.pos) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
    *failure = str::getFormatted("the entry \"%s\" cannot be read", e.name.c_str());
    return false;
  }
  const int fd = temp.OpenFile(file, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    unzCloseCurrentFile(zip);
    *failure = str::getFormatted("\"%s\" cannot be written: %s", e.name.c_str(), std::strerror(errno));
    return false;
  }
  uint64_t got = 0;
  bool damaged = false, written = true;
  for (;;) {
    const int n = unzReadCurrentFile(zip, chunk.data(), kChunkBytes);
    if (n <= 0) {
      damaged = n < 0;
      break;
    }
    got += static_cast<uint64_t>(n);
    if (got > e.size) {
      damaged = true;
      break;
    }
    if (!WriteAll(fd, chunk.data(), static_cast<size_t>(n))) {
      written = false;
      break;
    }
  }
  const int writeError = errno;
  if (close(fd) != 0) written = false;
  // Closing checks the checksum once the whole entry was read.
  if (unzCloseCurrentFile(zip) != UNZ_OK) damaged = true;
  if (!written) {
    *failure = str::getFormatted("\"%s\" cannot be written: %s", e.name.c_str(), std::strerror(writeError));
    return false;
  }
  if (damaged || got != e.size) {
    *failure = str::getFormatted("the entry \"%s\" is damaged", e.name.c_str());
    return false;
  }
  return true;
}

// One file moved into the destination, and the file it replaced.
struct SMove {
  std::vector<std::string> folder;  // below the root, by names
  std::string leaf;
  std::string aside;  // the replaced file's name in the temporary folder, or empty
};

std::string Describe(const TBeneathFolder& f, const std::string& root) {
  const std::string where = root + (f.Where().empty() ? "" : "/" + f.Where());
  if (f.Error() == ELOOP) return where + " is a link, which is not followed";
  return where + ": " + std::strerror(f.Error());
}

// Moves every extracted file into place; on failure undoes the moves made.
bool MoveIn(const std::string& root, const std::vector<SEntry>& entries, const TBeneathFolder& temp, str* failure,
            str* undoFailure) {
  std::vector<SMove> moves;
  std::vector<std::string> made;
  for (size_t i = 0; i < entries.size() && failure->empty(); ++i) {
    const SEntry& e = entries[i];
    SMove m;
    m.folder.assign(e.target.begin(), e.target.end() - 1);
    m.leaf = e.target.back();
    TBeneathFolder dest;
    if (!dest.Open(root, m.folder, true, &made)) {
      *failure = str::getFormatted("\"%s\" cannot be moved into place: %s", e.name.c_str(), Describe(dest, root).c_str());
      break;
    }
    int error = 0;
    if (TUnzipFaultScope* faults = TUnzipFaultScope::Current(); faults && faults->mBeforeMoveIn)
      error = faults->mBeforeMoveIn(e.name);
    struct stat st;
    if (!error && fstatat(dest.Fd(), m.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
      } else {
        // Whatever is there (a link included, which is moved, not followed)
        // waits in the temporary folder until the whole archive is in.
        m.aside = "old-" + std::to_string(i);
        if (renameat(dest.Fd(), m.leaf.c_str(), temp.Fd(), m.aside.c_str()) != 0) error = errno;
      }
    }
    if (!error && renameat(temp.Fd(), std::to_string(i).c_str(), dest.Fd(), m.leaf.c_str()) != 0) {
      error = errno;
      if (!m.aside.empty()) renameat(temp.Fd(), m.aside.c_str(), dest.Fd(), m.leaf.c_str());
    }
    if (error) {
      *failure = str::getFormatted("\"%s\" cannot be moved into place: %s", e.name.c_str(), std::strerror(error));
      break;
    }
    moves.push_back(std::move(m));
  }
  if (failure->empty()) return true;

  // Undo, newest first: take out what was moved in, put back what it
  // replaced, then remove the folders this extraction made.
  std::string undo;
  for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
    TBeneathFolder dest;
    const bool ok = dest.Open(root, m->folder, false) && unlinkat(dest.Fd(), m->leaf.c_str(), 0) == 0 &&
                    (m->aside.empty() || renameat(temp.Fd(), m->aside.c_str(), dest.Fd(), m->leaf.c_str()) == 0);
    if (!ok && undo.empty()) undo = Join(m->folder, m->folder.size()) + (m->folder.empty() ? "" : "/") + m->leaf;
  }
  for (auto f = made.rbegin(); f != made.rend(); ++f) {
    std::vector<std::string> names;
    TBeneathFolder::Split(*f, &names);
    const std::string leaf = names.back();
    names.pop_back();
    TBeneathFolder parent;
    if ((!parent.Open(root, names, false) || unlinkat(parent.Fd(), leaf.c_str(), AT_REMOVEDIR) != 0) && undo.empty())
      undo = *f;
  }
  if (!undo.empty()) *undoFailure = str::getFormatted("%s/%s could not be put back as it was", root.c_str(), undo.c_str());
  return false;
}

int RemoveQuietly(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP || type == FTW_D) rmdir(path);
  else unlink(path);
  return 0;
}

void RemoveTree(const std::string& path) { nftw(path.c_str(), RemoveQuietly, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace

bool TFile::Unzip(const str& zipName, const str& destination) {
  const bool user = destination.find(str("user:"), str::kAnchored, 0) == 0;
  const bool cache = destination.find(str("cache:"), str::kAnchored, 0) == 0;
  if ((!user && !cache) || destination.find(str("..")) >= 0) return false;
  const str& rootDir = user ? mUserDir : mCacheDir;
  if (rootDir.empty()) return false;
  const std::string rest = destination.get_utf8() + (user ? 5 : 6);
  if (!rest.empty() && rest[0] == '/') return false;
  const std::string root = rootDir.get_utf8();

  zlib_filefunc64_def io = {};
  io.zopen64_file = ZipOpen;
  io.zread_file = ZipRead;
  io.zwrite_file = ZipWrite;
  io.ztell64_file = ZipTell;
  io.zseek64_file = ZipSeek;
  io.zclose_file = ZipClose;
  io.zerror_file = ZipError;
  unzFile zip = unzOpen2_64(zipName.get_utf8(), &io);
  if (!zip) {
    jxWriteDbg(str::getFormatted("ERROR TFile::Unzip: %s is not a readable zip archive", zipName));
    return false;
  }

  std::vector<SEntry> entries;
  str failure;
  str undoFailure;
  if (PlanEntries(zip, rest, &entries, &failure) && !entries.empty()) {
    mkdir(root.c_str(), 0700);
    std::string tempPath = root + "/.unzip-XXXXXX";
    TBeneathFolder temp;
    const bool haveTemp = mkdtemp(tempPath.data()) != nullptr;
    if (!haveTemp) {
      failure = str::getFormatted("no temporary folder in %s: %s", rootDir, std::strerror(errno));
    } else if (!temp.Open(root, tempPath.substr(root.size() + 1), false)) {
      failure = str::getFormatted("the temporary folder %s cannot be opened", tempPath.c_str());
    } else {
      std::vector<char> chunk(kChunkBytes);
      for (size_t i = 0; i < entries.size(); ++i)
        if (!ExtractEntry(zip, entries[i], temp, std::to_string(i), chunk, &failure)) break;
      if (failure.empty()) {
        unzClose(zip);
        zip = nullptr;
        MoveIn(root, entries, temp, &failure, &undoFailure);
      }
    }
    temp.Close();
    if (haveTemp) RemoveTree(tempPath);
  }
  if (zip) unzClose(zip);
  if (!undoFailure.empty()) {
    jxWriteDbg(str::getFormatted("ERROR TFile::Unzip: %s: %s; %s", zipName, failure, undoFailure));
    return false;
  }
  if (!failure.empty()) {
    jxWriteDbg(str::getFormatted("ERROR TFile::Unzip: %s: %s; nothing extracted", zipName, failure));
    return false;
  }
  return true;
}

}  // namespace CV52
