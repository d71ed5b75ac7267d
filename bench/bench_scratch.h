// A scratch folder for a benchmark's input files, made once and removed with
// everything in it at exit.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace jxbench {

// Makes "/tmp/<prefix>-XXXXXX" and makes it the working directory.
inline std::string EnterScratchFolder(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
  return tmpl;
}

inline void RemoveTree(const std::string& root) {
  nftw(root.c_str(), [](const char* p, const struct stat*, int t, struct FTW*) {
    return (t == FTW_DP || t == FTW_D) ? rmdir(p) : unlink(p);
  }, 16, FTW_DEPTH | FTW_PHYS);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace jxbench
