/*
 * Checks how resource names resolve to bytes and what the file system refuses to resolve. Most
 * cases lay out files on disk with Put, run a scan that builds the name table, then open names and
 * compare the contents; the string "<missing>" stands for a name that does not open. Scans share
 * static state, so files, exclusion lists and flags must be in place before the scan that is to
 * see them, and a later scan layers over an earlier one. The back ends for disk, archive, memory
 * and buffer are also driven directly, because they differ in when they report the end of data.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/file/filedata.h"
#include "core/file/flatfile.h"
#include "core/platform.h"
#include "support/fs_fixture.h"

using namespace CV52;

using FileSystem = TFsFixture;

// The name both.txt lies in an archive, as a loose file and in the overlay, so reading it after
// each scan shows which layer wins. The names arch.txt and mapped.txt isolate the other layers.
TEST_F(FileSystem, PrecedenceArchiveLooseAssetMapOverlay) {
  Put("assets/a.jxp", Archive({{"both.txt", "archive-a"}, {"arch.txt", "only-archive"}, {"twice.txt", "from-a"}}));
  Put("assets/b.jxp", Archive({{"twice.txt", "from-b"}}));
  Put("assets/both.txt", "loose");
  Put("assets/mapped.txt", "loose-mapped");
  Put("elsewhere/real.txt", "from-asset-map");
  // Only the first entry is usable. The others have a destination with nothing after "assets/", a
  // destination that is no string, and one outside "assets/"; they are skipped without spoiling
  // the good entry, and none of them yields the key "x".
  Put("assets/asset_map.json", R"({ // comments are allowed
    "asset": [ {"dest": "assets/mapped.txt", "src": "elsewhere/real.txt"},
               {"dest": "assets/", "src": "x"}, {"dest": 5, "src": "y"}, {"dest": "other/x", "src": "z"} ] })");
  Put("overlay/both.txt", "overlay");
  // Archives stay registered for the life of the process: this scan's come
  // after those of the tests that ran before.
  const int32_t first = static_cast<int32_t>(TFlatFile::GetArchiveCount());
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("arch.txt"), "only-archive");
  EXPECT_EQ(Slurp("twice.txt"), "from-b");  // the archive sorting last wins
  EXPECT_EQ(Slurp("both.txt"), "loose");
  EXPECT_EQ(Slurp("mapped.txt"), "from-asset-map");
  EXPECT_EQ(Slurp("x"), "<missing>");
  // The overlay is scanned last because a later scan replaces keys already in the table: both.txt
  // goes from "loose" to "overlay".
  TFile::ScanFolderForResources("overlay", ".");
  EXPECT_EQ(Slurp("both.txt"), "overlay");
  // A location starting with '@' is an archive entry, which shows that the name did not resolve to
  // a loose file.
  EXPECT_EQ(TFile::TranslateResource("arch.txt", true).get_utf8()[0], '@');
  EXPECT_EQ(TFlatFile::GetArchiveName(first), str(("::assets/a.jxp")));
}

TEST_F(FileSystem, KeysAreLowerCaseLocationsKeepTheDiskName) {
  Put("assets/Img/Foo.PNG", "loose-png");
  Put("art/Bar.PNG", "mapped-png");
  // The source is spelled "ART/bar.png" while the disk has "art/Bar.PNG". The match ignores case,
  // and the stored location takes the spelling of the disk, which a case-sensitive system needs to
  // open the file.
  Put("assets/asset_map.json", R"({"asset": [{"dest": "assets/bar.png", "src": "ART/bar.png"}]})");
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("img/foo.png"), "loose-png");
  EXPECT_EQ(Slurp("Img/Foo.PNG"), "<missing>");  // names are matched as given
  // A leading "assets/" is dropped before the lookup, with either kind of slash, so these two
  // names reach the same key as "img/foo.png".
  EXPECT_EQ(Slurp("assets/img/foo.png"), "loose-png");
  EXPECT_EQ(Slurp("assets\\img/foo.png"), "loose-png");
  EXPECT_EQ(Slurp("bar.png"), "mapped-png");
  EXPECT_EQ(std::string(TFile::TranslateResource("bar.png", true).get_utf8()), "art/Bar.PNG");
}

TEST_F(FileSystem, NamesDifferingOnlyInCaseAreLoggedAndResolveTheSameEveryRun) {
  // This needs a case-sensitive disk; otherwise the second Put would overwrite the first and no
  // two names would collide.
  Put("assets/Dup.txt", "upper");
  Put("assets/dup.txt", "lower");
  TDbgCapture log;
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("dup.txt"), "lower");  // byte order: "Dup" before "dup"
  EXPECT_TRUE(log.Contains("share the key dup.txt"));
  // Shutting down first makes the second scan start afresh, so the same winner comes from the scan
  // order and not from an entry left in the table.
  TFile::ShutDownFileSystem();
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("dup.txt"), "lower");
}

TEST_F(FileSystem, ExclusionLists) {
  Put("assets/keep.txt", "k");
  Put("assets/drop.txt", "d");
  Put("assets/debug/deep/x.txt", "x");
  Put("assets/other.txt", "o");
  // Names after "-*" are hidden, those before it are not. The list mixes a space, a CRLF and a tab
  // as separators, and "debug" names a folder without a slash.
  Put("final.txt", "OTHER.txt -* drop.txt\r\n debug\tnothing");
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("keep.txt"), "k");
  EXPECT_EQ(Slurp("drop.txt"), "<missing>");
  EXPECT_EQ(Slurp("debug/deep/x.txt"), "<missing>");  // a folder key hides its subtree
  EXPECT_EQ(Slurp("other.txt"), "o");                 // listed before "-*"
  EXPECT_FALSE(TFile::FileAllowed("drop.txt"));
  // The result tells whether the text held the "-*" switch: true here, false for the plain "c"
  // below.
  EXPECT_TRUE(TFile::InternalAddFileMask("a -* b", true));
  EXPECT_FALSE(TFile::InternalAddFileMask("c", true));
  EXPECT_TRUE(TFile::FileAllowed("a"));
  EXPECT_FALSE(TFile::FileAllowed("b"));
  // Passing false makes b allowed again, although the earlier list had excluded it.
  TFile::InternalAddFileMask("b", false);
  EXPECT_TRUE(TFile::FileAllowed("b"));
}

TEST_F(FileSystem, OversizedExclusionListIsIgnoredWithALogLine) {
  Put("assets/drop.txt", "d");
  Put("assets/glim.txt", "g");
  // "drop.txt " takes 9 bytes, so the padding brings the file to exactly 100000, the size named in
  // the log line. The whole list is dropped rather than cut short, hence drop.txt stays readable.
  Put("final.txt", "drop.txt " + std::string(100000 - 9, ' '));
  Put("glimmerly.txt", "glim.txt");
  TDbgCapture log;
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("drop.txt"), "d");
  EXPECT_EQ(Slurp("glim.txt"), "g");
  EXPECT_TRUE(log.Contains("final.txt has 100000 bytes"));
  TFile::ShutDownFileSystem();
  // The second list was on disk during the first scan too, but glim.txt was still readable then;
  // it counts only when this flag is set before the scan.
  TFile::mGlimmerly = true;
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("glim.txt"), "<missing>");
}

TEST(FileBackEnds, MemoryAndBuffer) {
  const char block[] = "0123456789";
  TMemoryFile mem;
  EXPECT_FALSE(mem.Open(TFileLocation::Memory(block, 10), kFileWrite));
  ASSERT_TRUE(mem.Open(TFileLocation::Memory(block, 10), kFileRead));
  char buf[32] = {};
  // A memory file reports its end as soon as the last byte is read, unlike a disk file, which
  // needs one more read.
  EXPECT_EQ(mem.Read(buf, 16), 10u);
  EXPECT_TRUE(mem.AtEOF());
  EXPECT_EQ(mem.Read(buf, 16), 0u);
  mem.Seek(-1, kSeekStart);  // unsigned comparison: before the start is the end
  EXPECT_EQ(mem.Tell(), 10);
  // Three before the end of 10 is position 7; reading two bytes gives "78" and leaves 9, and Unget
  // steps back to 8.
  mem.Seek(-3, kSeekEnd);
  EXPECT_EQ(mem.Read(buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "78");
  mem.Unget();
  EXPECT_EQ(mem.Tell(), 8);
  EXPECT_EQ(mem.Write("x", 1), 0u);

  TFile buffer;
  ASSERT_TRUE(buffer.Open("buffer:", kFileWrite));
  // A new buffer has no storage until the first write, so callers must expect null here.
  EXPECT_EQ(buffer.GetBase(), nullptr);
  EXPECT_EQ(buffer.Write("abc", 3), 3u);
  EXPECT_EQ(buffer.Write("0123456789", 10), 10u);
  EXPECT_EQ(buffer.Size(), 13);
  EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetBase()), 13), "abc0123456789");
  buffer.Seek(0, kSeekStart);
  EXPECT_FALSE(buffer.AtEOF());
  EXPECT_EQ(buffer.Read(buf, 20), 13u);
  EXPECT_TRUE(buffer.AtEOF());
  buffer.Unget();
  EXPECT_FALSE(buffer.AtEOF());
  EXPECT_EQ(buffer.Tell(), 12);
  // Seeking past the end stops at the size, 13, and does not grow the buffer.
  buffer.Seek(100, kSeekStart);
  EXPECT_EQ(buffer.Tell(), 13);

  // A file that was never opened answers every query harmlessly: it reports the end at once, so a
  // read loop over it stops.
  TFile closed;
  EXPECT_EQ(closed.Tell(), -1);
  EXPECT_EQ(closed.Size(), 0);
  EXPECT_TRUE(closed.AtEOF());
  EXPECT_EQ(closed.Read(buf, 1), 0u);
}

TEST_F(FileSystem, DiskEndOfFileAndFlatFunctions) {
  Put("assets/lines.txt", "one\r\ntwo\rthree\nlast");
  TFile::ScanForResources();
  TFile* f = jx_open("lines.txt", kFileRead);
  ASSERT_NE(f, nullptr);
  // The lines take 5, 4, 6 and 4 bytes with their endings, 19 in all; the CRLF counts as two
  // because Size reports raw bytes.
  EXPECT_EQ(f->Size(), 19);
  char buf[64];
  EXPECT_EQ(jx_read(f, buf, 19), 19ul);
  EXPECT_EQ(jx_eof(f), 0);  // the end is known only after a read hits it
  EXPECT_EQ(jx_getc(f), -1);
  EXPECT_NE(jx_eof(f), 0);
  // Seeking also clears the end-of-file state that the failed jx_getc set, so reading works again.
  jx_seek(f, 0, kSeekStart);  // origin 1 is the start
  EXPECT_EQ(jx_tell(f), 0);
  EXPECT_EQ(jx_getc(f), 'o');
  jx_ungetc(f);
  EXPECT_EQ(jx_getc(f), 'o');
  jx_seek(f, 0, kSeekStart);
  std::vector<std::string> lines;
  while (jx_gets(f, buf, sizeof buf)) lines.push_back(buf);
  // A CRLF pair is folded into "\n", while a lone "\r" ends a line and is kept. The last line
  // comes back without an ending.
  EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\r", "three\n", "last"}));
  EXPECT_EQ(jx_error(f), 0);
  jx_close(f);
  jx_close(nullptr);
  EXPECT_EQ(jx_open("missing.txt", kFileRead), nullptr);
  EXPECT_TRUE(jx_exists("lines.txt"));
  // The last line without a newline reads from every back end.
  TFile buffer;
  buffer.Open("buffer:", kFileWrite);
  buffer.Write("a\nb", 3);
  buffer.Seek(0, kSeekStart);
  std::vector<std::string> fromBuffer;
  while (jx_gets(&buffer, buf, sizeof buf)) fromBuffer.push_back(buf);
  EXPECT_EQ(fromBuffer, (std::vector<std::string>{"a\n", "b"}));
}

TEST_F(FileSystem, ArchiveEntriesReadLikeFiles) {
  Put("assets/p.jxp", Archive({{"Dir/Forty.BIN", std::string(40, 'z')}, {"ten.txt", "0123456789"}}));
  TFile::ScanForResources();
  TFile f;
  EXPECT_FALSE(f.Open("ten.txt", kFileWrite));  // archives are read-only
  ASSERT_TRUE(f.Open("dir/forty.bin", kFileRead));
  EXPECT_EQ(f.Size(), 40);
  char buf[128];
  // Ten of the 40 bytes remain. The read of 100 must stop at the end of the entry and not run on
  // into other data of the archive.
  f.Seek(30, kSeekStart);
  EXPECT_EQ(f.Read(buf, 100), 10u);
  EXPECT_TRUE(f.AtEOF());
  f.Seek(0, kSeekStart);
  EXPECT_FALSE(f.AtEOF());
  // Seeking beyond the entry is held at its size, 40, as for a buffer.
  f.Seek(50, kSeekStart);
  EXPECT_EQ(f.Tell(), 40);
  EXPECT_EQ(Slurp("ten.txt"), "0123456789");
  TFile t;
  ASSERT_TRUE(t.Open("ten.txt", kFileRead));
  t.Seek(5, kSeekStart);
  EXPECT_EQ(jx_getc(&t), '5');
  t.Unget();
  EXPECT_EQ(jx_getc(&t), '5');
}

TEST_F(FileSystem, MalformedArchivesRegisterNothingUnsafe) {
  const std::string good = Archive({{"ok.txt", "fine"}});
  // Overwrites the four count bytes at offset 4, lowest byte first. The archive is taken by value,
  // so the good one stays intact for the other rows.
  auto withCount = [](std::string a, uint32_t count) {
    for (int i = 0; i < 4; ++i) a[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    return a;
  };
  std::string pastEnd = Archive({{"past.txt", "abcd"}});
  // Index 17 skips the 8 header bytes, one byte before the name and the eight letters of
  // "past.txt".
  pastEnd[8 + 1 + 8] = static_cast<char>(0x7F);  // offset's low byte pushed far out
  const struct {
    const char* file;
    std::string bytes;
  } archives[] = {
      {"assets/a1.jxp", good.substr(0, good.size() - 2)},  // data cut short
      {"assets/a2.jxp", withCount(good, 0x7FFFFFFF)},
      {"assets/a3.jxp", withCount(good, 0xFFFFFFFF)},
      {"assets/a4.jxp", pastEnd},
      {"assets/a5.jxp", Archive({{"../x", "up"}, {"user:prefs.dat", "shadow"}, {"", "empty"}, {"/abs", "abs"}, {"fine.txt", "ok"}})},
      {"assets/a6.jxp", "JXPK"},
      {"assets/a7.jxp", "NOPE" + good.substr(4)},
      {"assets/a8.jxp", good.substr(0, 12)},  // table cut inside the first entry
  };
  for (const auto& a : archives) Put(a.file, a.bytes);
  TDbgCapture log;
  // All eight archives are scanned together, so a bad one must not stop the scan: fine.txt, in the
  // same archive as four refused names, still has to resolve.
  TFile::ScanForResources();
  EXPECT_EQ(Slurp("past.txt"), "<missing>");
  EXPECT_EQ(Slurp("../x"), "<missing>");
  EXPECT_EQ(Slurp("user:prefs.dat"), "<missing>");
  EXPECT_EQ(Slurp("/abs"), "<missing>");
  EXPECT_EQ(Slurp("fine.txt"), "ok");
  EXPECT_TRUE(log.Contains("claims 2147483647 entries"));
  // The count is read as signed: 0xFFFFFFFF becomes -1, so a check against an upper limit alone
  // would let it through.
  EXPECT_TRUE(log.Contains("claims -1 entries"));
  EXPECT_TRUE(log.Contains("a5.jxp: 4 entries with unsafe names"));
  // The truncated archive's entry points past its end and is refused too.
  EXPECT_EQ(Slurp("ok.txt"), "<missing>");
}

TEST_F(FileSystem, RootNamesStayInsideTheirFolders) {
  // The target really exists one level above the user and cache folders, so a refused read is due
  // to the name and not to an absent file.
  Put("home/secret.txt", "outside");
  Put("/tmp/jxfs-abs-probe.txt", "abs");
  for (const char* name : {"user:../secret.txt", "cache:../secret.txt", "user:/tmp/jxfs-abs-probe.txt",
                           "user:a/../../secret.txt", "desktop:x.txt"}) {
    // The writing modes matter as much as reading, since they could create or change a file
    // outside the root.
    for (_eFileMode mode : {kFileRead, kFileWrite, kFileAppend, kFileUpdate}) {
      TFile f;
      EXPECT_FALSE(f.Open(name, mode)) << name << " mode " << mode;
    }
    EXPECT_FALSE(TFile::Exists(name)) << name;
  }
  EXPECT_EQ(Slurp("::home/secret.txt"), "outside");        // "::" is for real paths
  // This probe lies at an absolute path outside the test's own folders, so it is removed by hand.
  std::remove("/tmp/jxfs-abs-probe.txt");
  // A real file whose name looks like a memory block or archive entry is
  // only ever a file.
  Put("&12345,10", "amp");
  Put("@0:0,4", "at");
  EXPECT_EQ(Slurp("::&12345,10"), "amp");
  EXPECT_EQ(Slurp("::@0:0,4"), "at");
}

TEST_F(FileSystem, UserFilesComeAndGo) {
  TFile::ScanForResources();
  EXPECT_FALSE(TFile::Exists("user:save/game.dat"));
  TFile f;
  EXPECT_FALSE(f.Open("user:save/game.dat", kFileRead));
  EXPECT_FALSE(TFile::Exists("user:save/game.dat"));  // the failed read left nothing behind
  // Opening for writing also creates the absent folder "save"; the mode check below requires that
  // only its owner can enter it.
  ASSERT_TRUE(f.Open("user:save/game.dat", kFileWrite));
  EXPECT_EQ(f.Write("data", 4), 4u);
  f.Close();
  struct stat st;
  ASSERT_EQ(stat("home/user/save", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Slurp("user:save/game.dat"), "data");
  EXPECT_TRUE(TFile::Exists("user:save/game.dat"));
  // Opened for writing but never written: no file, so it does not exist.
  TFile w;
  ASSERT_TRUE(w.Open("user:never.dat", kFileWrite));
  w.Close();
  // The file is removed without telling the file system, so Exists has to look at the disk and not
  // trust a name remembered from the open.
  std::remove("home/user/never.dat");
  EXPECT_FALSE(TFile::Exists("user:never.dat"));
  EXPECT_TRUE(TFile::DeleteFile("user:save/game.dat"));
  EXPECT_FALSE(TFile::Exists("user:save/game.dat"));
  EXPECT_FALSE(TFile::DeleteFile("user:save/game.dat"));
  TFile a;
  ASSERT_TRUE(a.Open("cache:x.txt", kFileAppend));
  a.Write("1", 1);
  a.Close();
  // Appending again must keep the earlier "1", which is why the file reads "12" afterwards.
  ASSERT_TRUE(a.Open("cache:x.txt", kFileAppend));
  a.Write("2", 1);
  a.Close();
  EXPECT_EQ(Slurp("cache:x.txt"), "12");
}

TEST_F(FileSystem, RenameDeleteAndFolders) {
  Put("home/user/a.txt", "A");
  Put("home/cache/promo/one/x.png", "x");
  Put("home/cache/promo/two.png", "t");
  TFile::ScanForResources();
  // A rename may not leave its root, neither through a real path nor by climbing with "..". The
  // read that follows proves that the refused calls left the source alone.
  EXPECT_FALSE(TFile::Rename("user:a.txt", "::moved.txt"));
  EXPECT_FALSE(TFile::Rename("user:a.txt", "user:../moved.txt"));
  EXPECT_EQ(Slurp("user:a.txt"), "A");
  EXPECT_TRUE(TFile::Rename("user:a.txt", "user:b.txt"));
  EXPECT_EQ(Slurp("user:b.txt"), "A");
  EXPECT_FALSE(TFile::Exists("user:a.txt"));

  EXPECT_TRUE(TFile::DirectoryExists("cache:promo/"));
  EXPECT_TRUE(TFile::DirectoryExists("cache:promo"));  // only a trailing slash is dropped
  EXPECT_FALSE(TFile::DirectoryExists("cache:promox/"));
  EXPECT_TRUE(TFile::DirectoryExists("assets/"));
  EXPECT_FALSE(TFile::DirectoryExists("cache:../"));

  // Enumeration: keys in byte order, with or without sub-folders.
  std::vector<std::string> flat, deep;
  str cursor;
  while (TFile::GetNextFile("cache:promo", &cursor, false)) flat.push_back(cursor.get_utf8());
  // The cursor holds the last key returned and the walk continues after it, so it must be emptied
  // before a second walk.
  cursor = str();
  while (TFile::GetNextFile("cache:promo", &cursor, true)) deep.push_back(cursor.get_utf8());
  EXPECT_EQ(flat, (std::vector<std::string>{"cache:promo/two.png"}));
  EXPECT_EQ(deep, (std::vector<std::string>{"cache:promo/one/x.png", "cache:promo/two.png"}));

  // Bundle folders and paths that climb out of the cache are refused; only the folder inside the
  // cache is deleted below.
  EXPECT_FALSE(TFile::DeleteFolder("assets/"));
  EXPECT_FALSE(TFile::DeleteFolder("cache:../home"));
  // What goes is counted in the debug log, in one line; nothing reaches
  // standard output.
  TDbgCapture log;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(TFile::DeleteFolder("cache:promo"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The four are the files x.png and two.png plus the folders "one" and "promo" itself.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"TFile: DeleteFolder cache:promo: 4 files and folders removed"}));
  EXPECT_FALSE(TFile::DirectoryExists("cache:promo/"));
  EXPECT_FALSE(TFile::Exists("cache:promo/two.png"));
}

TEST_F(FileSystem, MemoryFilesAndEnumeration) {
  static const char kBlock[] = "memory!";
  // The length 7 leaves out the terminating zero, and the name is stored in lower case like those
  // from a scan.
  TFile::AddMemoryFile("Mem/Block.bin", kBlock, 7);
  EXPECT_EQ(Slurp("mem/block.bin"), "memory!");
  EXPECT_TRUE(TFile::Exists("mem/block.bin"));
  TFile f;
  EXPECT_FALSE(f.Open("mem/block.bin", kFileWrite));
  EXPECT_EQ(TFile::TranslateResource("mem/block.bin", false).get_utf8()[0], '&');
  EXPECT_TRUE(TFile::DeleteFile("mem/block.bin"));
  EXPECT_FALSE(TFile::Exists("mem/block.bin"));
  TFile::AddMemoryFile("again", kBlock, 7);
  // A null block of size zero takes the name out of the table instead of adding an empty file.
  TFile::AddMemoryFile("again", nullptr, 0);
  EXPECT_FALSE(TFile::Exists("again"));
}

TEST_F(FileSystem, DownloadOverlayCannotReplaceCodeOrConfiguration) {
  Put("assets/scripts/main.lua", "bundle code");
  Put("assets/strings.xml", "bundle strings");
  Put("assets/pic.png", "bundle pic");
  Put("home/cache/promo/scripts/main.lua", "downloaded code");
  Put("home/cache/promo/strings.xml", "downloaded strings");
  Put("home/cache/promo/settings.xml", "downloaded settings");
  Put("home/cache/promo/pic.png", "downloaded pic");
  TFile::ScanForResources();
  TDbgCapture log;
  // The folder lies under the cache directory, and that place decides what it may replace:
  // pictures yes, scripts and these XML files no.
  TFile::ScanFolderForResources(TFile::mCacheDir + "/promo", ".");
  EXPECT_EQ(Slurp("pic.png"), "downloaded pic");
  EXPECT_EQ(Slurp("scripts/main.lua"), "bundle code");
  EXPECT_EQ(Slurp("strings.xml"), "bundle strings");
  // Refused even though the bundle has no settings.xml, so a download cannot introduce such a file
  // either.
  EXPECT_EQ(Slurp("settings.xml"), "<missing>");
  EXPECT_EQ(log.Count("may not replace"), 3u);
  // A localisation folder of the bundle may replace the texts.
  Put("localization/de/strings.xml", "deutsch");
  TFile::ScanFolderForResources("localization/de", ".");
  EXPECT_EQ(Slurp("strings.xml"), "deutsch");
}

// The platform registers its built-in files before it scans; a scan keeps them.
TEST_F(FileSystem, ScanKeepsTheBuiltInCursorAndHonoursActivex) {
  Put("home/user/u.txt", "u");
  // The setting is read during the scan, so it must come first: with "1" the user folder is left
  // out, with "0" the next scan includes it.
  TPlatform::SetConfig("activex", "1");
  TPlatform::RegisterFiles();
  TFile::ScanForResources();
  TFile cursorFile;
  ASSERT_TRUE(cursorFile.Open("__systemcursor__.png", kFileRead));
  EXPECT_EQ(cursorFile.Size(), 597);
  str cursor;
  EXPECT_FALSE(TFile::GetNextFile("user:", &cursor, true));  // the user folder was not scanned
  TPlatform::SetConfig("activex", "0");
  TFile::ScanForResources();
  EXPECT_TRUE(TFile::GetNextFile("user:", &cursor, true));
  EXPECT_EQ(cursor, str("user:u.txt"));
}

TEST_F(FileSystem, ThreadedScanWhileEntriesAreRead) {
  Put("assets/music.jxp", Archive({{"track.ogg", std::string(4096, 'm')}}));
  for (int i = 0; i < 50; ++i) Put("assets/f" + std::to_string(i) + ".txt", "x");
  TFile::ScanForResources();
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, failures{0};
  std::thread reader([&] {
    char buf[512];
    while (!stop.load()) {
      TFile f;
      // A failed open is not counted as a failure; only an opened entry that yields other than
      // 4096 bytes is.
      if (!f.Open("track.ogg", kFileRead)) continue;  // between a shutdown and a rescan
      unsigned long total = 0;
      for (unsigned long n; (n = f.Read(buf, sizeof buf)) > 0;) total += n;
      if (total != 4096) ++failures;
      ++reads;
    }
  });
  // Rescanning while the other thread opens and reads exercises the locking of the name table and
  // the archive list.
  for (int i = 0; i < 20; ++i) TFile::ScanFolderForResources("assets", "");
  // Waits for 20 complete reads, but the spin limit keeps a stuck reader from hanging the test;
  // the last check then reports it.
  for (long spins = 0; reads.load() < 20 && spins < 100000000; ++spins) std::this_thread::yield();
  // Must be set before the join, since the reader leaves its loop only on this flag. The counters
  // are checked after the join, when they can no longer change.
  stop = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(reads.load(), 20);
}
