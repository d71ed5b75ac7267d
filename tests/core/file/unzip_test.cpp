/*
 * Builds zip archives on the spot and runs TFile::Unzip on them, checking what reaches the disk
 * and, on a refusal, that nothing does. Ordinary archives are compressed by minizip; raw ones take
 * a ready deflate stream with a size and checksum of the test's choosing, so an archive can
 * declare what it does not hold. Archives go into the assets folder and must exist before
 * ScanForResources runs, since Unzip is then given their scanned names. Refusals are judged by the
 * logged message and by folder snapshots, bytes written or peak memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/file/unzipfaultscope.h"
#include "support/fs_fixture.h"
#include "support/peak_memory.h"

using namespace CV52;

namespace {

// With `link` set, `data` is the link's target instead of file content. A name ending in a slash,
// such as "sub/", stands for a folder.
struct TZipEntry {
  std::string name;
  std::string data;
  bool link = false;
};

// Has to return void for the ASSERT macros, and a failed one leaves only this helper: the calling
// test goes on. Names are written as given, repeated or climbing ones included.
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

// lstat looks at the path itself, so a link counts as present even when its target does not exist.
bool Present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// An entry written as given: `deflated` is a raw deflate stream, and the
// central directory declares `size` and `crc` whatever the stream holds.
struct TRawEntry {
  std::string name;
  std::string deflated;
  uint64_t size;
  unsigned long crc;
};

void MakeRawZip(const std::string& path, const std::vector<TRawEntry>& entries) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const TRawEntry& e : entries) {
    zip_fileinfo info = {};
    info.external_fa = static_cast<uLong>(S_IFREG | 0644) << 16;
    // The argument after the compression level is 1 here and 0 in MakeZip: minizip then stores the
    // bytes untouched and works out neither size nor checksum, so the closing call has to supply
    // both.
    ASSERT_EQ(zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0),
              ZIP_OK);
    zipWriteInFileInZip(z, e.deflated.data(), static_cast<unsigned>(e.deflated.size()));
    zipCloseFileInZipRaw64(z, e.size, e.crc);
  }
  zipClose(z, nullptr);
}

// `size` zero bytes as a raw deflate stream, made a megabyte at a time, and
// their checksum.
TRawEntry Zeros(const std::string& name, uint64_t size) {
  TRawEntry e{name, "", size, crc32(0, nullptr, 0)};
  // Zeroed fields leave the allocator pointers null, which makes zlib use its own.
  z_stream zs = {};
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> in(1 << 20, 0), out(1 << 16);
  // The end is tested at the bottom so that even a size of 0 gets one round with Z_FINISH, which
  // ends the stream. Size 5 takes a single round; 255 MiB takes 255, all fed from the same
  // unchanged buffer.
  for (uint64_t left = size;;) {
    const uInt n = static_cast<uInt>(std::min<uint64_t>(left, in.size()));
    left -= n;
    e.crc = crc32(e.crc, in.data(), n);
    zs.next_in = in.data();
    zs.avail_in = n;
    const int flush = left ? Z_NO_FLUSH : Z_FINISH;
    int r;
    // A full output buffer means deflate may have more to give, so it is called again. In the last
    // round it must also reach Z_STREAM_END, or the stream would be cut short.
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      r = deflate(&zs, flush);
      e.deflated.append(reinterpret_cast<char*>(out.data()), out.size() - zs.avail_out);
    } while (zs.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    if (!left) break;
  }
  deflateEnd(&zs);
  return e;
}

// The bytes the process handed to write(2) during a piece of work.
template <class F>
long long BytesWritten(F work) {
  // The counter only grows, so data written to a file that is deleted again still counts, which a
  // folder snapshot would miss. It covers the whole process, other output included, so callers
  // compare against a limit and not against zero.
  const long long before = jxTestProcValue("/proc/self/io", "wchar");
  work();
  return jxTestProcValue("/proc/self/io", "wchar") - before;
}

// Every path below a folder with what it holds: a file's bytes, a link's
// target, or "<folder>"; links are not followed.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const std::string& name : jxTestListFolder(folder)) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    // Tested before the folder case, so a link to a folder is recorded and never entered; a link
    // loop cannot make the recursion endless.
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(path.c_str(), target, sizeof target);
      // readlink adds no terminating zero, so the length must come from its result; a failure
      // gives an empty target.
      out[path] = "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      out[path] = "<folder>";
      // Keys carry the full path, so entries from a subfolder cannot clash with those already
      // collected.
      for (const auto& [p, v] : Tree(path)) out[p] = v;
    } else {
      out[path] = jxTestReadFile(path);
    }
  }
  return out;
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
  // Scanning the whole cache folder, not just the destination, brings up leftovers beside it as
  // extra names.
  TFile::ScanFolderForResources(TFile::mCacheDir, "cache:");
  while (TFile::GetNextFile("cache:", &cursor, true)) names.push_back(cursor.get_utf8());
  EXPECT_EQ(names, (std::vector<std::string>{"cache:promo/pack/a.txt", "cache:promo/pack/sub/b.txt"}));
}

// Every archive in the table starts with a harmless "ok.txt", which must not appear either: one
// bad entry refuses the whole archive.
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
    // Drops the seven characters of "assets/": "assets/up.zip" is known to Unzip as "up.zip".
    const std::string name = std::string(c.zip).substr(7);
    EXPECT_FALSE(TFile::Unzip(str(name.c_str()), "cache:dest/")) << c.zip;
    EXPECT_TRUE(log.Contains("nothing extracted")) << c.zip;
    EXPECT_FALSE(Present(c.escape)) << c.zip;
    EXPECT_FALSE(Present("home/cache/dest/ok.txt")) << c.zip;
  }
  // The destination itself is checked too: one outside the user and cache folders is refused, and
  // so is one that climbs out with "..".
  EXPECT_FALSE(TFile::Unzip("up.zip", "assets/x/"));
  EXPECT_FALSE(TFile::Unzip("up.zip", "user:../x/"));
  EXPECT_FALSE(TFile::Unzip("missing.zip", "user:x/"));
  // Starts with a zip entry's signature but has no central directory. The scan after it lists the
  // file, so the refusal concerns its content and not a missing name.
  Put("assets/garbage.zip", "PK\x03\x04 not really a zip");
  TFile::ScanForResources();
  EXPECT_FALSE(TFile::Unzip("garbage.zip", "user:x/"));
}

TEST_F(Unzip, RepeatedNamesAreRefusedBeforeAnythingIsWritten) {
  const std::string big(200000, 'd');
  const std::vector<std::vector<std::string>> cases = {
      {"a.txt", "b.txt", "a.txt"},  // the same name twice
      {"a.txt", "./a.txt"},         // the same file by another spelling
      {"sub/x", "sub//x"},
      {"x", "x/y"},                 // a file where a folder is needed
      {"x/y", "x"},
  };
  Put("home/cache/dest/keep.txt", "keep");
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<TZipEntry> entries;
    for (const std::string& name : cases[i]) entries.push_back({name, big});
    MakeZip("assets/twice" + std::to_string(i) + ".zip", entries);
  }
  TFile::ScanForResources();
  // One snapshot serves all the cases, as each refusal must leave the cache just as the next case
  // expects it.
  const auto before = Tree("home/cache");
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string zip = "twice" + std::to_string(i) + ".zip";
    TDbgCapture log;
    // Starts as true so that only a refusal by Unzip can turn it false.
    bool ok = true;
    // Each entry holds 200 kB: extracting even one would write that much.
    const long long written = BytesWritten([&] { ok = TFile::Unzip(zip.c_str(), "cache:dest/"); });
    EXPECT_FALSE(ok) << zip;
    EXPECT_LT(written, 20000) << zip;
    EXPECT_TRUE(log.Contains("names a file another entry names too; nothing extracted")) << zip;
    EXPECT_EQ(Tree("home/cache"), before) << zip;
  }
}

// "z.txt" is the archive's last entry, so when it fails, earlier ones may already be in place and
// must be undone: "a.txt" gets its old bytes back, "ln" is a link again, and "sub" and "new" are
// gone.
TEST_F(Unzip, AFailedMoveLeavesTheDestinationAsItWas) {
  Put("home/cache/dest/a.txt", "previous a");
  Put("home/cache/dest/keep.txt", "keep");
  ASSERT_EQ(symlink("keep.txt", "home/cache/dest/ln"), 0);
  MakeZip("assets/pack.zip",
          {{"a.txt", "new a"}, {"sub/deep/c.txt", "c"}, {"ln", "new ln"}, {"new/n.txt", "n"}, {"z.txt", "z"}});
  TFile::ScanForResources();
  const auto before = Tree("home/cache");
  const struct {
    const char* what;
    bool inject;  // else a folder stands where the last file goes
  } cases[] = {{"rename fails", true}, {"folder in the way", false}};
  for (const auto& c : cases) {
    // Made afresh in each round, so the hook set for the first case is not set for the second.
    TUnzipFaultScope faults;
    if (c.inject) faults.mBeforeMoveIn = [](const std::string& entry) { return entry == "z.txt" ? EIO : 0; };
    else Put("home/cache/dest/z.txt/inside", "in the way");
    // Taken after the obstacle is placed, since that changes the tree; `before` would not match in
    // the second case.
    const auto start = Tree("home/cache");
    TDbgCapture log;
    EXPECT_FALSE(TFile::Unzip("pack.zip", "cache:dest/")) << c.what;
    EXPECT_TRUE(log.Contains("\"z.txt\" cannot be moved into place")) << c.what;
    EXPECT_TRUE(log.Contains("nothing extracted")) << c.what;
    EXPECT_EQ(Tree("home/cache"), start) << c.what;
    if (!c.inject) jxTestRemoveTree("home/cache/dest/z.txt");
  }
  ASSERT_EQ(Tree("home/cache"), before);
  // Without the fault the same archive goes in whole; the link it replaces
  // is replaced, not followed.
  ASSERT_TRUE(TFile::Unzip("pack.zip", "cache:dest/"));
  // Only the differences are listed. "keep.txt" stays as it was, which shows that "new ln" was not
  // written through the old link.
  auto after = before;
  after["home/cache/dest/a.txt"] = "new a";
  after["home/cache/dest/ln"] = "new ln";
  after["home/cache/dest/sub"] = after["home/cache/dest/sub/deep"] = after["home/cache/dest/new"] = "<folder>";
  after["home/cache/dest/sub/deep/c.txt"] = "c";
  after["home/cache/dest/new/n.txt"] = "n";
  after["home/cache/dest/z.txt"] = "z";
  EXPECT_EQ(Tree("home/cache"), after);
}

TEST_F(Unzip, DeclaredSizesAreCheckedBeforeMemoryOrDiskIsUsed) {
  // A few bytes that claim 255 MiB: within the cap for one entry, so the
  // entry is read, and found short, with no buffer of the claimed size.
  TRawEntry liar = Zeros("liar.bin", 5);
  // Only the declared size changes; the stream still yields 5 bytes.
  liar.size = 255ull << 20;
  MakeRawZip("assets/liar.zip", {liar});
  struct stat st;
  ASSERT_EQ(stat("assets/liar.zip", &st), 0);
  EXPECT_LT(st.st_size, 160);
  // Five entries that really hold 255 MiB each: more than the 1 GiB cap for
  // the archive, so nothing may be written at all.
  const TRawEntry zeros = Zeros("", 255ull << 20);
  std::vector<TRawEntry> bomb;
  for (int i = 0; i < 5; ++i) bomb.push_back({"part" + std::to_string(i), zeros.deflated, zeros.size, zeros.crc});
  MakeRawZip("assets/bomb.zip", bomb);
  // Within the caps, a 48 MiB entry goes to disk in small pieces.
  MakeRawZip("assets/big.zip", {Zeros("big.bin", 48ull << 20)});
  TFile::ScanForResources();

  TDbgCapture log;
  bool ok = true;
  long long written = 0;
  // The limit is 16 MiB in kB, far below the 255 MiB claimed here and a third of the 48 MiB entry
  // extracted last.
  EXPECT_LT(jxTestPeakGrowthKb([&] { ok = TFile::Unzip("liar.zip", "cache:liar/"); }), 16 * 1024);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Contains("the entry \"liar.bin\" is damaged; nothing extracted"));

  EXPECT_LT(jxTestPeakGrowthKb([&] { written = BytesWritten([&] { ok = TFile::Unzip("bomb.zip", "cache:bomb/"); }); }),
            16 * 1024);
  EXPECT_FALSE(ok);
  EXPECT_LT(written, 100000);
  EXPECT_TRUE(log.Contains("with the entry \"part4\" the archive declares more than the limit of 1073741824 bytes"));

  // `ok` is still false from the refused archive, so a true afterwards comes from this call.
  EXPECT_LT(jxTestPeakGrowthKb([&] { ok = TFile::Unzip("big.zip", "cache:big/"); }), 16 * 1024);
  EXPECT_TRUE(ok);
  ASSERT_EQ(stat("home/cache/big/big.bin", &st), 0);
  EXPECT_EQ(st.st_size, 48 << 20);
  // The refused archives leave no "liar" or "bomb" folder, and no temporary folder remains.
  EXPECT_EQ(jxTestListFolder("home/cache"), (std::set<std::string>{"big"}));
}

TEST_F(Unzip, DestinationsFollowNoLink) {
  mkdir("outside", 0700);
  Put("outside/victim.txt", "victim");
  ASSERT_EQ(symlink("../../outside", "home/cache/out"), 0);
  mkdir("home/cache/promo", 0700);
  // A relative target is resolved from the link's own folder, so this link, one level deeper than
  // "out", needs one more "..".
  ASSERT_EQ(symlink("../../../outside", "home/cache/promo/sub"), 0);
  MakeZip("assets/pack.zip", {{"a.txt", "a"}, {"victim.txt", "replaced"}});
  MakeZip("assets/deep.zip", {{"a.txt", "a"}, {"sub/victim.txt", "replaced"}, {"sub/new.txt", "new"}});
  TFile::ScanForResources();
  const auto outside = Tree("outside");
  const auto cache = Tree("home/cache");
  // The link is in turn the destination itself, a folder on an entry's path below the destination,
  // and the last part of a deeper destination. In the second case "a.txt" meets no link, yet it
  // must not be written either.
  const struct {
    const char* zip;
    const char* destination;
  } cases[] = {{"pack.zip", "cache:out/"}, {"deep.zip", "cache:promo/"}, {"pack.zip", "cache:promo/sub/"}};
  for (const auto& c : cases) {
    TDbgCapture log;
    EXPECT_FALSE(TFile::Unzip(c.zip, c.destination)) << c.destination;
    EXPECT_TRUE(log.Contains("is a link, which is not followed; nothing extracted")) << c.destination;
    EXPECT_EQ(Tree("outside"), outside) << c.destination;
    EXPECT_EQ(Tree("home/cache"), cache) << c.destination;
  }
}
