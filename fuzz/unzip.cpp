// A zip archive is outside data (downloaded promotion packages). Whatever its
// bytes, extraction must stay inside its destination, leave no temporary
// folder behind, make no link, and either put every entry in place or leave
// the destination exactly as it was. The folders live in memory (/dev/shm)
// where there is one, so a run costs no disk.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/file/file.h"

using namespace CV52;

namespace {

std::set<std::string> List(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

std::string ReadFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

void WriteFile(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fputs(text, f);
  std::fclose(f);
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
    return (type == FTW_DP || type == FTW_D || type == FTW_DNR) ? rmdir(p) : unlink(p);
  }, 16, FTW_DEPTH | FTW_PHYS);
}

// Every path below a folder with what it holds (a file's bytes, a link's
// target, "<folder>"); links are not followed.
void Tree(const std::string& folder, std::map<std::string, std::string>* out) {
  for (const std::string& name : List(folder)) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(path.c_str(), target, sizeof target);
      (*out)[path] = "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      (*out)[path] = "<folder>";
      Tree(path, out);
    } else {
      (*out)[path] = ReadFile(path);
    }
  }
}

std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  Tree(folder, &out);
  return out;
}

void Link(const char* target, const std::string& path) {
  if (symlink(target, path.c_str()) != 0) std::abort();
}

// The user and cache folders, and a destination that holds a file, a folder,
// a link to a file of its own and a link out of the cache folder, which
// entries may try to replace or to write through.
struct TFolders {
  std::string root;
  TFolders() {
    char shm[] = "/dev/shm/jxfuzz-unzip-XXXXXX";
    char tmp[] = "/tmp/jxfuzz-unzip-XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    root = made;
    for (const char* sub : {"/user", "/cache", "/outside"}) mkdir((root + sub).c_str(), 0700);
    TFile::SetUserDataDirs((root + "/user").c_str(), "", "", (root + "/cache").c_str());
    Reset();
  }
  ~TFolders() { RemoveTree(root); }

  void Reset() {
    RemoveTree(root + "/cache/dest");
    mkdir((root + "/cache/dest").c_str(), 0700);
    mkdir((root + "/cache/dest/sub").c_str(), 0700);
    WriteFile(root + "/cache/dest/keep.txt", "keep");
    WriteFile(root + "/cache/dest/sub/old.txt", "old");
    Link("keep.txt", root + "/cache/dest/ln");
    Link("../../outside", root + "/cache/dest/out");
    baseline = Tree(root);
  }

  std::map<std::string, std::string> baseline;
};

TFolders& Folders() {
  static TFolders sFolders;
  return sFolders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  TFolders& folders = Folders();
  TFile::AddMemoryFile("fuzz.zip", size ? data : &kEmpty, size);
  const bool ok = TFile::Unzip("fuzz.zip", "cache:dest/");
  TFile::AddMemoryFile("fuzz.zip", nullptr, 0);

  const std::map<std::string, std::string> after = Tree(folders.root);
  if (!ok && after != folders.baseline) __builtin_trap();
  // Nothing outside the destination changes: no temporary folder is left,
  // nothing lands in the user folder or through the link.
  if (List(folders.root + "/cache") != std::set<std::string>{"dest"}) __builtin_trap();
  if (!List(folders.root + "/user").empty() || !List(folders.root + "/outside").empty())
    __builtin_trap();
  if (ok) {
    // Extraction makes files and folders only: every link seen is one the
    // destination had (an entry may replace one with a file).
    for (const auto& [path, content] : after)
      if (content.compare(0, 3, "-> ") == 0 && folders.baseline.count(path) == 0) __builtin_trap();
    folders.Reset();
  }
  return 0;
}
