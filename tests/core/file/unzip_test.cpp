#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <vector>

#include "core/debug.h"
#include "core/file/file.h"
#include "support/fs_fixture.h"

using namespace CV52;

namespace {

struct TZipEntry {
  std::string name;
  std::string data;
  bool link = false;
};

void MakeZip(const std::string& path, const std::vector<TZipEntry>& entries) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const TZipEntry& e : entries) {
    zip_fileinfo info = {};
    // Made on a Unix host: the file type sits in the top half of the
    // external attributes.
    info.external_fa = static_cast<uLong>((e.link ? (S_IFLNK | 0777) : (S_IFREG | 0644))) << 16;
    ASSERT_EQ(zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0),
              ZIP_OK);
    zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
}

bool Present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

using Unzip = TFsFixture;

TEST_F(Unzip, ExtractsAWholeArchive) {
  MakeZip("assets/pack.zip", {{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", std::string(70000, 'b')}});
  TFile::ScanForResources();
  ASSERT_TRUE(TFile::Unzip("pack.zip", "cache:promo/pack/"));
  EXPECT_EQ(Slurp("cache:promo/pack/a.txt"), "alpha");
  EXPECT_EQ(Slurp("cache:promo/pack/sub/b.txt"), std::string(70000, 'b'));
  // No temporary folder is left behind.
  std::vector<std::string> names;
  str cursor;
  TFile::ScanFolderForResources(TFile::mCacheDir, "cache:");
  while (TFile::GetNextFile("cache:", &cursor, true)) names.push_back(cursor.get_utf8());
  EXPECT_EQ(names, (std::vector<std::string>{"cache:promo/pack/a.txt", "cache:promo/pack/sub/b.txt"}));
}

TEST_F(Unzip, HostileEntriesWriteNothing) {
  const struct {
    const char* zip;
    std::vector<TZipEntry> entries;
    const char* escape;  // where a careless extractor would have written
  } cases[] = {
      {"assets/up.zip", {{"ok.txt", "fine"}, {"../../escaped.txt", "x"}}, "home/escaped.txt"},
      {"assets/abs.zip", {{"ok.txt", "fine"}, {"/tmp/jxfs-unzip-abs.txt", "x"}}, "/tmp/jxfs-unzip-abs.txt"},
      {"assets/link.zip", {{"ok.txt", "fine"}, {"evil", "/etc/passwd", true}}, "home/cache/dest/evil"},
      {"assets/long.zip", {{"ok.txt", "fine"}, {std::string(1100, 'n'), "x"}}, "home/cache/dest/nnnn"},
  };
  for (const auto& c : cases) MakeZip(c.zip, c.entries);
  TFile::ScanForResources();
  for (const auto& c : cases) {
    TDbgCapture log;
    const std::string name = std::string(c.zip).substr(7);
    EXPECT_FALSE(TFile::Unzip(str(name.c_str()), "cache:dest/")) << c.zip;
    EXPECT_TRUE(log.Contains("nothing extracted")) << c.zip;
    EXPECT_FALSE(Present(c.escape)) << c.zip;
    EXPECT_FALSE(Present("home/cache/dest/ok.txt")) << c.zip;
  }
  EXPECT_FALSE(TFile::Unzip("up.zip", "assets/x/"));
  EXPECT_FALSE(TFile::Unzip("up.zip", "user:../x/"));
  EXPECT_FALSE(TFile::Unzip("missing.zip", "user:x/"));
  Put("assets/garbage.zip", "PK\x03\x04 not really a zip");
  TFile::ScanForResources();
  EXPECT_FALSE(TFile::Unzip("garbage.zip", "user:x/"));
}
