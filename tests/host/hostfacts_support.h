// Helpers for the host-facts tests: a temporary folder removed afterwards,
// environment variables set for one scope, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "support/scratch.h"

// A fresh folder under /tmp, removed with everything in it.
class TTempDir {
 public:
  TTempDir() : mPath(jxTestMakeTempDir("jxhost")) {}
  // Folders a test made unreadable are emptied too.
  ~TTempDir() { jxTestRemoveTree(mPath); }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return mPath; }
  std::string operator/(const std::string& sub) const { return mPath + "/" + sub; }

 private:
  std::string mPath;
};

// Sets (or, with nullopt, removes) environment variables and puts the old
// values back when it goes.
class TEnvGuard {
 public:
  TEnvGuard() = default;
  TEnvGuard(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) Set(name, value);
  }
  ~TEnvGuard() {
    for (const auto& [name, old] : mSaved) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!mSaved.count(name)) {
      const char* old = std::getenv(name.c_str());
      mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> mSaved;
};

// Writes a file, making its folders.
inline void PutFile(const std::string& path, const std::string& bytes) { jxTestWriteFile(path, bytes); }

// The whole file, or nullopt when it cannot be opened.
inline std::optional<std::string> ReadFile(const std::string& path) { return jxTestReadFileIfAny(path); }

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The permission bits of a path, or -1.
inline int ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// True for the UUID text form: upper-case hex 8-4-4-4-12 with dashes; with
// `random`, also the version-4 nibble and the standard variant.
inline bool IsUuidText(const std::string& s, bool random) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return !random || (s[14] == '4' && (s[19] == '8' || s[19] == '9' || s[19] == 'A' || s[19] == 'B'));
}
