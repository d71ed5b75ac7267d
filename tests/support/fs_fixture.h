// A fresh working directory with a bundle "assets" folder and the user,
// common and cache folders, wired into the file system for one test; the
// folder is the process's bundle too (support/own_bundle.h).
#pragma once

#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/file/file.h"
#include "support/own_bundle.h"
#include "support/scratch.h"

class TFsFixture : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = jxTestMakeTempDir("jxfs");
    ASSERT_FALSE(mRoot.empty());
    mOldCwd = jxTestCurrentDir();
    ASSERT_EQ(chdir(mRoot.c_str()), 0);
    for (const char* d : {"assets", "home", "home/user", "home/common", "home/cache"}) mkdir(d, 0700);
    ASSERT_TRUE(jxTestUseOwnBundle(mRoot));
    CV52::TFile::SetUserDataDirs((mRoot + "/home/user").c_str(), (mRoot + "/home/common").c_str(), "",
                                 (mRoot + "/home/cache").c_str());
  }

  void TearDown() override {
    CV52::TFile::ShutDownFileSystem();
    CV52::TFile::InternalAddFileMask("-*", true);
    CV52::TFile::mGlimmerly = false;
    CV52::TFile::SetUserDataDirs("", "", "", "");
    jxTestForgetOwnBundle();
    if (!mOldCwd.empty()) (void)chdir(mOldCwd.c_str());
    jxTestRemoveTree(mRoot);
  }

  // Writes a file (relative to the working directory), making its folders.
  static void Put(const std::string& path, const std::string& bytes) { jxTestWriteFile(path, bytes); }

  // The whole content of a virtual name, or "<missing>".
  static std::string Slurp(const CV52::str& name) {
    CV52::TFile f;
    if (!f.Open(name, CV52::kFileRead)) return "<missing>";
    std::string out;
    char buf[256];
    for (unsigned long n; (n = f.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  }

  // An archive image: magic, count, table, then the entries' data.
  static std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string table, data;
    uint32_t offset = 8;
    for (const auto& e : entries) offset += 9 + static_cast<uint32_t>(e.first.size());
    auto u32 = [](std::string& s, uint32_t v) {
      for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    for (const auto& e : entries) {
      table.push_back(static_cast<char>(e.first.size()));
      table += e.first;
      u32(table, offset + static_cast<uint32_t>(data.size()));
      u32(table, static_cast<uint32_t>(e.second.size()));
      data += e.second;
    }
    std::string out = "JXPK";
    u32(out, static_cast<uint32_t>(entries.size()));
    return out + table + data;
  }

  std::string mRoot;
  std::string mOldCwd;
};
