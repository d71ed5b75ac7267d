#include "core/file/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "base/debug.h"
#include "core/file/assetmap.h"
#include "core/file/beneathfolder.h"
#include "core/file/flatfile.h"
#include "core/config.h"
#include "host/thread.h"

namespace CV52 {

str TFile::mActiveDir;
str TFile::mUserDir;
str TFile::mCommonDir;
str TFile::mDesktopDir;
str TFile::mCacheDir;
bool TFile::mGlimmerly = false;

namespace {

// Exclusion lists this large are not exclusion lists.
constexpr long kMaxExclusionListBytes = 100000;

bool StartsWith(const str& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return static_cast<size_t>(s.bytes()) >= n && std::memcmp(s.get_utf8(), prefix, n) == 0;
}

bool StartsWithStr(const str& s, const str& prefix) {
  return !prefix.empty() && s.bytes() >= prefix.bytes() &&
         std::memcmp(s.get_utf8(), prefix.get_utf8(), static_cast<size_t>(prefix.bytes())) == 0;
}

str ByteTail(const str& s, int bytes) {
  return str(s.get_utf8() + bytes, static_cast<unsigned long>(s.bytes() - bytes));
}

str LowerName(const str& s) {
  str r = s;
  r.downcase();
  return r;
}

// A path below a root may not climb out of it or name another place.
bool StaysInside(const str& rest) {
  const char* p = rest.get_utf8();
  if (p[0] == '/') return false;
  const char* seg = p;
  for (const char* c = p;; ++c) {
    if (*c == '/' || *c == 0) {
      if (c - seg == 2 && seg[0] == '.' && seg[1] == '.') return false;
      if (*c == 0) break;
      seg = c + 1;
    }
  }
  return true;
}

bool IsRegularReadable(const str& path, int how) {
  struct stat st;
  return access(path.get_utf8(), how) == 0 && stat(path.get_utf8(), &st) == 0 && !S_ISDIR(st.st_mode);
}

struct TRoot {
  const char* prefix;
  const str* dir;
};

// Tested in this order.
const TRoot kRoots[] = {
    {"user:", &TFile::mUserDir},
    {"cache:", &TFile::mCacheDir},
    {"common:", &TFile::mCommonDir},
    {"desktop:", &TFile::mDesktopDir},
};

bool IsBelow(const str& path, const str& dir) {
  if (dir.empty() || !StartsWithStr(path, dir)) return false;
  const char next = path.get_utf8()[dir.bytes()];
  return next == '/' || next == 0;
}

bool BelowWritableRoot(const str& path) {
  return IsBelow(path, TFile::mUserDir) || IsBelow(path, TFile::mCacheDir) || IsBelow(path, TFile::mCommonDir) ||
         IsBelow(path, TFile::mDesktopDir);
}

// The writable root a real path lies below (user, common, cache, desktop),
// or empty.
str WritableRootOf(const str& path) {
  for (const str* dir : {&TFile::mUserDir, &TFile::mCommonDir, &TFile::mCacheDir, &TFile::mDesktopDir})
    if (IsBelow(path, *dir)) return *dir;
  return str();
}

// Opens the folder that holds `path` (below a writable root) without
// following any link on the way, and gives the path's last name. A link or a
// ".." on the way is refused with one line naming `what` was asked.
bool OpenParentBelowRoot(const str& path, bool make, const str& what, TBeneathFolder* folder, std::string* leaf) {
  const str root = WritableRootOf(path);
  if (root.empty()) return false;
  std::vector<std::string> names;
  const char* rest = path.get_utf8() + root.bytes();
  if (*rest == '/') ++rest;
  if (!TBeneathFolder::Split(rest, &names) || names.empty()) {
    jxWriteDbg(str::getFormatted("ERROR TFile: %s: %s does not name a file below %s", what, path, root));
    return false;
  }
  *leaf = names.back();
  names.pop_back();
  if (folder->Open(root.get_utf8(), names, make)) return true;
  if (folder->Error() == ELOOP)
    jxWriteDbg(str::getFormatted("ERROR TFile: %s: %s/%s is a link, which is not followed", what, root,
                                 folder->Where().c_str()));
  return false;
}

// Opens a file below a writable root: neither the folders on the way nor the
// file itself may be a link, so nothing placed in the folder can send a
// write elsewhere or pass a file from elsewhere off as its own. For a mode
// other than reading the folders on the way are made.
bool OpenBelowRoot(const str& name, const str& path, _eFileMode mode, TDiskFileData* data) {
  TBeneathFolder folder;
  std::string leaf;
  if (!OpenParentBelowRoot(path, mode != kFileRead, name, &folder, &leaf)) return false;
  int flags = O_RDWR;
  if (mode == kFileRead) flags = O_RDONLY;
  else if (mode == kFileWrite) flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (mode == kFileAppend) flags = O_WRONLY | O_CREAT | O_APPEND;
  // Non-blocking only for the open: a pipe placed there must not stall it.
  const int fd = folder.OpenFile(leaf, flags | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) jxWriteDbg(str::getFormatted("ERROR TFile: %s: %s is a link, which is not followed", name, path));
    errno = error;
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return data->Adopt(fd, mode);
}

// Downloaded files may bring pictures and sounds, never code, configuration
// or texts that decide what the program does.
bool ProtectedFromOverlay(const str& key) {
  static const char* const kEndings[] = {".lua", ".luac", "settings.xml", "final.txt", "glimmerly.txt", "strings.xml", "asset_map.json"};
  const size_t n = static_cast<size_t>(key.bytes());
  for (const char* e : kEndings) {
    const size_t m = std::strlen(e);
    if (n >= m && std::memcmp(key.get_utf8() + n - m, e, m) == 0) return true;
  }
  return false;
}

// Makes every missing folder on the way to `path`, starting below `from`
// (a prefix of path, or empty for the whole path).
void MakeFolders(const str& path, const str& from) {
  std::string p = path.get_utf8();
  size_t start = from.empty() ? 1 : static_cast<size_t>(from.bytes()) + 1;
  for (size_t i = p.find('/', start); i != std::string::npos; i = p.find('/', i + 1)) {
    const std::string folder = p.substr(0, i);
    if (folder.empty() || access(folder.c_str(), R_OK | W_OK) == 0) continue;
    mkdir(folder.c_str(), 0700);
  }
}

// The real on-disk spelling of a path relative to the working directory (or
// absolute) whose case may differ from the disk's; the path itself when no
// spelling matches.
str RealCase(const str& path) {
  if (access(path.get_utf8(), F_OK) == 0) return path;
  std::string p = path.get_utf8();
  std::string done = p[0] == '/' ? "/" : "";
  size_t i = p[0] == '/' ? 1 : 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string seg = p.substr(i, j - i);
    const std::string here = done.empty() ? "." : done;
    std::string match;
    if (DIR* d = opendir(here.c_str())) {
      std::set<std::string> found;
      while (const dirent* e = readdir(d))
        if (strcasecmp(e->d_name, seg.c_str()) == 0) found.insert(e->d_name);
      closedir(d);
      if (!found.empty()) match = *found.begin();
    }
    if (match.empty()) return path;
    done += match;
    if (j < p.size()) done += "/";
    i = j + 1;
  }
  return str(done.c_str());
}

}  // namespace

TResourceMap TFile::mResourceMap;
std::set<str> TFile::mIgnoredFiles;
TMutex* gResourceMapMutex = nullptr;
TMutex* gIgnoredFilesMutex = nullptr;

void CheckMutexes() {
  // Both live for the process: threads may still translate names while
  // static destructors run.
  static std::once_flag sOnce;
  std::call_once(sOnce, [] {
    gResourceMapMutex = new TMutex();
    gIgnoredFilesMutex = new TMutex();
  });
}

// ---------------------------------------------------------------------------
// Members

TFile::TFile() { CheckMutexes(); }
TFile::~TFile() = default;

namespace {
std::atomic<uint64_t> sOpenCount{0};
}  // namespace

uint64_t TFile::GetOpenCount() { return sOpenCount.load(std::memory_order_relaxed); }

bool TFile::Open(const str& name, _eFileMode mode) {
  sOpenCount.fetch_add(1, std::memory_order_relaxed);
  Close();
  if (name == "buffer:") {
    mData = std::make_unique<TStringFileData>();
    return mData->Open(TFileLocation(), mode);
  }
  const TFileLocation loc = TranslateLocation(name, mode == kFileRead);
  std::unique_ptr<TFileData> data;
  switch (loc.mKind) {
    case TFileLocation::kNone:
      // No file of that name anywhere the file layer looks; said so, or a
      // caller would report whatever an earlier call left in errno.
      errno = ENOENT;
      return false;
    case TFileLocation::kArchive: data = std::make_unique<TFlatFile>(); break;
    case TFileLocation::kMemory: data = std::make_unique<TMemoryFile>(); break;
    case TFileLocation::kPath:
      if (!WritableRootOf(loc.mPath).empty()) {
        auto disk = std::make_unique<TDiskFileData>();
        if (!OpenBelowRoot(name, loc.mPath, mode, disk.get())) return false;
        mData = std::move(disk);
        return true;
      }
      if (mode != kFileRead) MakeFolders(loc.mPath, str());
      data = std::make_unique<TDiskFileData>();
      break;
  }
  if (!data->Open(loc, mode)) return false;
  mData = std::move(data);
  return true;
}

void TFile::Close() { mData.reset(); }

unsigned long TFile::Read(void* buffer, unsigned long count) { return mData ? mData->Read(buffer, count) : 0; }

unsigned long TFile::Write(const void* buffer, unsigned long count) { return mData ? mData->Write(buffer, count) : 0; }

void TFile::Seek(int64_t offset, _eFileSeek origin) {
  if (mData) mData->Seek(offset, origin);
}

int64_t TFile::Tell() { return mData ? mData->Tell() : -1; }

int64_t TFile::Size() { return mData ? mData->Size() : 0; }

bool TFile::AtEOF() { return mData ? mData->AtEOF() : true; }

void TFile::Unget() {
  if (mData) mData->Unget();
}

const void* TFile::GetBase() { return mData ? mData->GetBase() : nullptr; }

// ---------------------------------------------------------------------------
// Translation

TFileLocation TFile::TranslateLocation(const str& name, bool check) {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  TResourceMap& map = mResourceMap;
  const auto it = map.find(name);
  if (it != map.end()) {
    // Files of the writable folders come and go behind the map's back.
    if (check && it->second.mWritableRoot && !IsRegularReadable(it->second.mPath, R_OK)) {
      map.erase(it);
      return TFileLocation();
    }
    return it->second;
  }
  if (StartsWith(name, "::")) {
    const str path = ByteTail(name, 2);
    return IsRegularReadable(path, R_OK) ? TFileLocation::Path(path) : TFileLocation();
  }
  if (check && !FileAllowed(name)) return TFileLocation();
  for (const TRoot& root : kRoots) {
    if (!StartsWith(name, root.prefix)) continue;
    const str rest = ByteTail(name, static_cast<int>(std::strlen(root.prefix)));
    // A root without a folder would turn the name into an absolute path.
    if (root.dir->empty() || !StaysInside(rest)) return TFileLocation();
    const str path = *root.dir + "/" + rest;
    if (check && !IsRegularReadable(path, R_OK | W_OK)) return TFileLocation();
    const TFileLocation loc = TFileLocation::Path(path, true);
    map[name] = loc;
    return loc;
  }
  if (StartsWith(name, "assets/") || StartsWith(name, "assets\\")) return TranslateLocation(ByteTail(name, 7), false);
  return TFileLocation();
}

namespace {

// `path` lies in a writable folder by its text or once links and ".." are
// resolved on both sides.
bool ResolvesBelowWritableRoot(const str& path) {
  if (BelowWritableRoot(path)) return true;
  char resolvedPath[PATH_MAX];
  if (!realpath(path.get_utf8(), resolvedPath)) return false;
  for (const str* dir : {&TFile::mUserDir, &TFile::mCommonDir, &TFile::mCacheDir, &TFile::mDesktopDir}) {
    char resolvedDir[PATH_MAX];
    if (dir->empty() || !realpath(dir->get_utf8(), resolvedDir)) continue;
    const size_t n = std::strlen(resolvedDir);
    if (std::strncmp(resolvedPath, resolvedDir, n) == 0 && (resolvedPath[n] == '/' || resolvedPath[n] == 0))
      return true;
  }
  return false;
}

}  // namespace

bool TFile::IsFromWritableFolder(const str& name) {
  for (const TRoot& root : kRoots)
    if (StartsWith(name, root.prefix)) return true;
  const TFileLocation location = TranslateLocation(name, true);
  switch (location.mKind) {
    case TFileLocation::kPath: return location.mWritableRoot || ResolvesBelowWritableRoot(location.mPath);
    case TFileLocation::kArchive: {
      // Archives are registered by the "::" name of the file they were found as.
      const str archive = TFlatFile::GetArchiveName(location.mArchive);
      return StartsWith(archive, "::") && ResolvesBelowWritableRoot(ByteTail(archive, 2));
    }
    // Memory blocks are the engine's own registrations.
    case TFileLocation::kMemory:
    case TFileLocation::kNone: break;
  }
  return false;
}

str TFile::TranslateResource(const str& name, bool check) { return TranslateLocation(name, check).ToText(); }

bool TFile::Exists(const str& name) { return TranslateLocation(name, true).IsValid(); }

bool TFile::DirectoryExists(const str& name) {
  str path = name;
  for (const TRoot& root : {kRoots[0], kRoots[1]}) {
    if (StartsWith(name, root.prefix)) {
      const str rest = ByteTail(name, static_cast<int>(std::strlen(root.prefix)));
      if (root.dir->empty() || !StaysInside(rest)) return false;
      path = *root.dir + "/" + rest;
      break;
    }
  }
  if (path.bytes() > 1 && path.get_utf8()[path.bytes() - 1] == '/') path = str(path.get_utf8(), static_cast<unsigned long>(path.bytes() - 1));
  DIR* d = opendir(path.get_utf8());
  if (!d) return false;
  closedir(d);
  return true;
}

bool TFile::GetNextFile(const str& folder, str* cursor, bool subfolders) {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  const TResourceMap& map = mResourceMap;
  auto it = map.lower_bound(cursor->empty() ? folder : *cursor);
  if (it != map.end() && !cursor->empty() && it->first == *cursor) ++it;
  const int skip = folder.bytes() + 1;
  for (; it != map.end(); ++it) {
    if (!StartsWithStr(it->first, folder) && !folder.empty()) return false;
    if (!subfolders && it->first.bytes() > skip && std::strchr(it->first.get_utf8() + skip, '/')) continue;
    *cursor = it->first;
    return true;
  }
  return false;
}

void TFile::AddMemoryFile(const str& name, const void* address, unsigned long length) {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  if (!address) {
    mResourceMap.erase(name);
    return;
  }
  mResourceMap[LowerName(name)] = TFileLocation::Memory(address, length);
}

// ---------------------------------------------------------------------------
// Scans

size_t TFile::GetResourceCount() {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  return mResourceMap.size();
}

void TFile::ScanForResources() {
  const char* listName = mGlimmerly ? "glimmerly.txt" : "final.txt";
  if (FILE* f = std::fopen(listName, "rb")) {
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size >= kMaxExclusionListBytes) {
      jxWriteDbg(str::getFormatted("ERROR TFile: exclusion list %s has %ld bytes (the limit is %ld) and is ignored",
                                   listName, size, kMaxExclusionListBytes - 1));
    } else if (size > 0) {
      std::string text(static_cast<size_t>(size), '\0');
      if (std::fread(text.data(), 1, text.size(), f) == text.size()) InternalAddFileMask(str(text.c_str()), true);
    }
    std::fclose(f);
  }
  ScanFolderForResources("assets", "");
  if (TConfig::Get("activex") == "1") return;
  if (!mUserDir.empty()) ScanFolderForResources(mUserDir, "user:");
  if (!mCommonDir.empty()) ScanFolderForResources(mCommonDir, "common:");
  if (!mCacheDir.empty()) ScanFolderForResources(mCacheDir, "cache:");
}

namespace {

// The folders one scan has entered, by device and inode: a link back to one
// of them would otherwise make the scan go round until the path is too long,
// doubling its work at each level when two such links sit side by side.
using TSeenFolders = std::set<std::pair<dev_t, ino_t>>;

void ScanFolder(const str& folder, const str& prefix, TSeenFolders* seen);

}  // namespace

void TFile::ScanFolderForResources(const str& folder, const str& prefix) {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  TSeenFolders seen;
  ScanFolder(folder, prefix, &seen);
}

namespace {

void ScanFolder(const str& folder, const str& prefix, TSeenFolders* seen) {
  struct stat st;
  if (stat(folder.get_utf8(), &st) == 0 && !seen->insert({st.st_dev, st.st_ino}).second) {
    jxWriteDbg(str::getFormatted("ERROR TFile: %s leads back to a folder already scanned and is skipped", folder));
    return;
  }
  TResourceMap& map = TFile::mResourceMap;
  TFlatFile::InitFlatFiles(folder, map);

  const bool rootRelative = prefix.empty();
  str keyPrefix;
  if (rootRelative) {
    str sub = folder;
    for (const char* root : {"assets_lowres", "assets_highres", "assets"}) {
      if (StartsWith(folder, root)) {
        const int cut = static_cast<int>(std::strlen(root)) + 1;
        sub = folder.bytes() > cut ? ByteTail(folder, cut) : str();
        break;
      }
    }
    keyPrefix = sub.empty() ? str() : LowerName(sub) + "/";
  } else if (prefix != ".") {
    keyPrefix = LowerName(prefix);
  }
  const bool writable = BelowWritableRoot(folder);
  // Keys registered without a root prefix from a writable folder would
  // replace bundle resources.
  bool rootKeys = false;
  for (const TRoot& root : kRoots) rootKeys = rootKeys || StartsWith(keyPrefix, root.prefix);
  const bool overlayFromWritable = writable && !rootKeys;

  TDirectorySearch search(folder);
  std::map<str, str> seenHere;  // key -> real name, for names differing only in case
  str entry;
  bool isFolder = false;
  bool isLink = false;
  while (search.GetNextFile(&entry, &isFolder, &isLink)) {
    const str lower = LowerName(entry);
    const str key = keyPrefix + lower;
    if (!TFile::FileAllowed(key)) continue;
    // Anything in a writable folder may have been put there to point
    // elsewhere; the bundle's own links are followed.
    if (isLink && writable) {
      jxWriteDbg(str::getFormatted("ERROR TFile: %s/%s is a link, which is not followed", folder, entry));
      continue;
    }
    if (isFolder) {
      if (lower == ".svn" || lower == ".cvs") continue;
      ScanFolder(folder + "/" + entry, rootRelative ? str() : keyPrefix + lower + "/", seen);
      continue;
    }
    if (overlayFromWritable && ProtectedFromOverlay(key)) {
      jxWriteDbg(str::getFormatted("ERROR TFile: %s/%s may not replace %s and is ignored", folder, entry, key));
      continue;
    }
    const auto seen = seenHere.find(key);
    if (seen != seenHere.end())
      jxWriteDbg(str::getFormatted("ERROR TFile: %s/%s and %s/%s share the key %s; the last in byte order is used",
                                   folder, seen->second, folder, entry, key));
    seenHere[key] = entry;
    map[key] = TFileLocation::Path(folder + "/" + entry, writable);
  }
  TFile::ProcessAssetMap(folder);
}

}  // namespace

void TFile::ProcessAssetMap(const str& folder) {
  if (folder != "assets_lowres" && folder != "assets_highres" && folder != "assets") return;
  TFile file;
  if (!file.Open("asset_map.json", kFileRead)) return;
  const int64_t size = file.Size();
  if (size <= 0 || size > kMaxAssetMapBytes) {
    if (size > 0) jxWriteDbg(str::getFormatted("ERROR TFile: asset_map.json of %ld bytes is too large", static_cast<long>(size)));
    return;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (file.Read(text.data(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) return;
  std::vector<TAssetMapEntry> entries;
  if (!jxParseAssetMap(text.data(), text.size(), folder, &entries)) {
    jxWriteDbg("ERROR TFile: asset_map.json could not be read");
    return;
  }
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  for (const TAssetMapEntry& e : entries) mResourceMap[e.key] = TFileLocation::Path(RealCase(e.source));
}

bool TFile::FileAllowed(const str& key) {
  CheckMutexes();
  TMutexHold hold(*gIgnoredFilesMutex);
  return mIgnoredFiles.count(key) == 0;
}

bool TFile::InternalAddFileMask(const str& text, bool add) {
  CheckMutexes();
  TMutexHold hold(*gIgnoredFilesMutex);
  std::set<str>& ignored = mIgnoredFiles;
  bool sawReset = false;
  const char* p = text.get_utf8();
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    if (p == start) break;
    const str token = LowerName(str(start, static_cast<unsigned long>(p - start)));
    if (token == "-*") {
      ignored.clear();
      sawReset = true;
    } else if (add) {
      ignored.insert(token);
    } else {
      ignored.erase(token);
    }
  }
  return sawReset;
}

void TFile::ShutDownFileSystem() {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  mResourceMap.clear();
}

// ---------------------------------------------------------------------------
// Deleting and renaming

namespace {

bool UserOrCache(const str& name) {
  return (StartsWith(name, "user:") || StartsWith(name, "cache:")) && name.find(str("..")) < 0;
}

// What one DeleteFolder walk removed; nftw's callback has no argument of
// its own to carry it.
thread_local int sFolderEntriesRemoved = 0;

int RemoveOne(const char* path, const struct stat*, int type, struct FTW*) {
  const int r = (type == FTW_DP || type == FTW_D) ? rmdir(path) : unlink(path);
  if (r == 0)
    ++sFolderEntriesRemoved;
  else
    jxWriteDbg(str::getFormatted("ERROR TFile: DeleteFolder: %s not removed (%s)", path, str(std::strerror(errno))));
  return 0;
}

}  // namespace

bool TFile::DeleteFile(const str& name) {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  const TFileLocation loc = TranslateLocation(name, true);
  if (loc.mKind == TFileLocation::kMemory) {
    mResourceMap.erase(name);
    return true;
  }
  if (loc.mKind != TFileLocation::kPath || !UserOrCache(name)) return false;
  TBeneathFolder folder;
  std::string leaf;
  if (!OpenParentBelowRoot(loc.mPath, false, name, &folder, &leaf)) return false;
  if (unlinkat(folder.Fd(), leaf.c_str(), 0) != 0) return false;
  mResourceMap.erase(name);
  return true;
}

bool TFile::DeleteFolder(const str& name) {
  if (!UserOrCache(name)) return false;
  const char* rootPrefix = StartsWith(name, "user:") ? "user:" : "cache:";
  const str& dir = StartsWith(name, "user:") ? mUserDir : mCacheDir;
  const str rest = ByteTail(name, static_cast<int>(std::strlen(rootPrefix)));
  if (dir.empty() || !StaysInside(rest)) return false;
  const str path = dir + "/" + rest;
  TBeneathFolder parent;
  std::string leaf;
  if (!OpenParentBelowRoot(path, false, name, &parent, &leaf)) return false;
  struct stat st;
  if (fstatat(parent.Fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
      faccessat(parent.Fd(), leaf.c_str(), R_OK | W_OK, 0) != 0)
    return false;
  // Depth first, never following links out of the tree. The log gets the
  // count, not a line per file: the promotional network clears its old
  // folder at every start.
  sFolderEntriesRemoved = 0;
  nftw(path.get_utf8(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  jxWriteDbgVerbose(str::getFormatted("TFile: DeleteFolder %s: %d files and folders removed", name, sFolderEntriesRemoved));
  return true;
}

bool TFile::Rename(const str& oldName, const str& newName) {
  if (!UserOrCache(oldName) || !UserOrCache(newName)) return false;
  const TFileLocation from = TranslateLocation(oldName, false);
  const TFileLocation to = TranslateLocation(newName, false);
  if (from.mKind != TFileLocation::kPath || to.mKind != TFileLocation::kPath) return false;
  TBeneathFolder fromFolder, toFolder;
  std::string fromLeaf, toLeaf;
  if (!OpenParentBelowRoot(from.mPath, false, oldName, &fromFolder, &fromLeaf) ||
      !OpenParentBelowRoot(to.mPath, false, newName, &toFolder, &toLeaf))
    return false;
  return renameat(fromFolder.Fd(), fromLeaf.c_str(), toFolder.Fd(), toLeaf.c_str()) == 0;
}

str TFile::GetWritableRoot(const str& path) {
  for (const str* dir : {&mUserDir, &mCommonDir, &mCacheDir, &mDesktopDir}) {
    // The platform may give a folder with its final "/".
    std::string folder = dir->get_utf8();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const str root(folder.c_str());
    if (IsBelow(path, root)) return root;
  }
  return str();
}

bool TFile::MakeFoldersFor(const str& name) {
  const TFileLocation loc = TranslateLocation(name, false);
  if (loc.mKind != TFileLocation::kPath || WritableRootOf(loc.mPath).empty()) return true;
  TBeneathFolder folder;
  std::string leaf;
  return OpenParentBelowRoot(loc.mPath, true, name, &folder, &leaf) || folder.Error() != ELOOP;
}

void TFile::SetUserDataDirs(const str& user, const str& common, const str& desktop, const str& cache) {
  CheckMutexes();
  TMutexHold hold(*gResourceMapMutex);
  mUserDir = user;
  mCommonDir = common;
  mDesktopDir = desktop;
  mCacheDir = cache;
}

TFile* jx_open(const str& name, _eFileMode mode) {
  TFile* f = new TFile();
  if (f->Open(name, mode)) return f;
  delete f;
  return nullptr;
}

}  // namespace CV52

// ---------------------------------------------------------------------------
// Flat interface

using CV52::TFile;

TFile* jx_open(const char* name, CV52::_eFileMode mode) { return CV52::jx_open(CV52::str(name), mode); }

void jx_close(TFile* file) { delete file; }

unsigned long jx_read(TFile* file, void* buffer, unsigned long count) { return file->Read(buffer, count); }

unsigned long jx_write(TFile* file, const void* buffer, unsigned long count) { return file->Write(buffer, count); }

void jx_seek(TFile* file, long offset, CV52::_eFileSeek origin) { file->Seek(offset, origin); }

long jx_tell(TFile* file) { return static_cast<long>(file->Tell()); }

int jx_eof(TFile* file) { return file->AtEOF() ? 1 : 0; }

int jx_getc(TFile* file) {
  unsigned char c;
  return file->Read(&c, 1) == 1 ? c : -1;
}

void jx_ungetc(TFile* file) { file->Unget(); }

char* jx_gets(TFile* file, char* buffer, int size) {
  if (!file->IsValid() || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    unsigned char c;
    if (file->Read(&c, 1) != 1) break;
    if (c == '\r') {
      unsigned char next;
      if (file->Read(&next, 1) == 1) {
        if (next == '\n') {
          buffer[n++] = '\n';
          break;
        }
        file->Unget();
      }
      buffer[n++] = '\r';
      break;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  // A last line without a newline is still a line.
  return n > 0 ? buffer : nullptr;
}

int jx_error(TFile* file) { return file->IsValid() ? 0 : 1; }

bool jx_exists(const char* name) { return TFile::Exists(CV52::str(name)); }
