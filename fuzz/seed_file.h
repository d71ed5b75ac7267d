// Writes one seed file of a fuzz target, making its folder when missing; the
// seed writers share it.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace jxfuzz {

inline bool WriteSeedFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace jxfuzz
