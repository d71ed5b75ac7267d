// Scratch folders and files for tests: a fresh folder under /tmp, files
// written with their folders made, and the whole tree removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

// Writes `bytes` to `path`, making the folders on the way.
inline void jxTestWriteFile(const std::string& path, const std::string& bytes) {
  for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1))
    mkdir(path.substr(0, i).c_str(), 0700);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Removes a tree, folders a test made unreadable included; links are not
// followed.
inline void jxTestRemoveTree(const std::string& path) {
  if (path.empty()) return;
  nftw(path.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR) chmod(p, 0700);
    return 0;
  }, 16, FTW_PHYS);
  nftw(path.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
    return (type == FTW_DP || type == FTW_D || type == FTW_DNR) ? rmdir(p) : unlink(p);
  }, 16, FTW_DEPTH | FTW_PHYS);
}

// A fresh folder "/tmp/<prefix>-XXXXXX", or "" when none can be made.
inline std::string jxTestMakeTempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// The working directory, to come back to after a test moved into its folder.
inline std::string jxTestCurrentDir() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

// The names in a folder, sorted ("." and ".." left out).
inline std::set<std::string> jxTestListFolder(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

inline bool jxTestPathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The whole file, or nullopt when it cannot be opened.
inline std::optional<std::string> jxTestReadFileIfAny(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

// The whole file, or "<missing>".
inline std::string jxTestReadFile(const std::string& path) {
  return jxTestReadFileIfAny(path).value_or("<missing>");
}
