// Extraction of zip archives (downloaded promotion packages) into "user:" or
// "cache:". The archive is outside data: entry names may not leave the
// destination, links are refused, sizes are capped, and nothing reaches the
// destination unless every entry was extracted.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/file/file.h"

namespace CV52 {

namespace {

constexpr uint64_t kMaxEntryBytes = 256ull << 20;
constexpr uint64_t kMaxTotalBytes = 1ull << 30;
constexpr size_t kNameBuffer = 1024;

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

bool SafeEntryName(const std::string& name) {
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

void MakeParents(const std::string& path, size_t from) {
  for (size_t i = path.find('/', from); i != std::string::npos; i = path.find('/', i + 1))
    mkdir(path.substr(0, i).c_str(), 0700);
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
  const std::string destPath = root + "/" + rest;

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

  mkdir(root.c_str(), 0700);
  std::string temp = root + "/.unzip-XXXXXX";
  if (!mkdtemp(temp.data())) {
    unzClose(zip);
    jxWriteDbg(str::getFormatted("ERROR TFile::Unzip: no temporary folder in %s", rootDir));
    return false;
  }

  std::vector<std::string> extracted;
  std::vector<char> data;
  uint64_t total = 0;
  str failure;
  for (int r = unzGoToFirstFile(zip); failure.empty(); r = unzGoToNextFile(zip)) {
    if (r == UNZ_END_OF_LIST_OF_FILE) break;
    if (r != UNZ_OK) {
      failure = "the entry list is damaged";
      break;
    }
    unz_file_info64 info;
    char nameBuf[kNameBuffer];
    if (unzGetCurrentFileInfo64(zip, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK) {
      failure = "an entry header is damaged";
      break;
    }
    if (info.size_filename >= sizeof nameBuf) {
      failure = "an entry name is too long";
      break;
    }
    const std::string name(nameBuf, info.size_filename);
    if (!SafeEntryName(name) || name.find('\0') != std::string::npos) {
      failure = str::getFormatted("the entry name \"%s\" leaves the destination", name.c_str());
      break;
    }
    if (IsLink(info)) {
      failure = str::getFormatted("the entry \"%s\" is a link", name.c_str());
      break;
    }
    if (name.back() == '/') continue;
    if (info.uncompressed_size > kMaxEntryBytes || total + info.uncompressed_size > kMaxTotalBytes) {
      failure = str::getFormatted("the entry \"%s\" is too large", name.c_str());
      break;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
      failure = str::getFormatted("the entry \"%s\" cannot be read", name.c_str());
      break;
    }
    // The header's size may lie: read one byte more than it claims to notice.
    data.resize(static_cast<size_t>(info.uncompressed_size) + 1);
    const int got = unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
    const int closed = unzCloseCurrentFile(zip);
    if (got < 0 || static_cast<uint64_t>(got) != info.uncompressed_size || closed != UNZ_OK) {
      failure = str::getFormatted("the entry \"%s\" is damaged", name.c_str());
      break;
    }
    total += info.uncompressed_size;
    const std::string target = temp + "/" + name;
    MakeParents(target, temp.size() + 1);
    FILE* out = std::fopen(target.c_str(), "wb");
    const bool written = out && std::fwrite(data.data(), 1, static_cast<size_t>(got), out) == static_cast<size_t>(got);
    if (out && std::fclose(out) != 0) failure = "a write failed";
    if (!written) failure = str::getFormatted("\"%s\" cannot be written", name.c_str());
    extracted.push_back(name);
  }
  unzClose(zip);

  if (failure.empty()) {
    for (const std::string& name : extracted) {
      const std::string target = destPath + name;
      MakeParents(target, root.size() + 1);
      if (std::rename((temp + "/" + name).c_str(), target.c_str()) != 0) {
        failure = str::getFormatted("\"%s\" cannot be moved into place", name.c_str());
        break;
      }
    }
  }
  RemoveTree(temp);
  if (!failure.empty()) {
    jxWriteDbg(str::getFormatted("ERROR TFile::Unzip: %s: %s; nothing extracted", zipName, failure));
    return false;
  }
  return true;
}

}  // namespace CV52
