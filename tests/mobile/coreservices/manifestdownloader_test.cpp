// The promotion downloader against a server on 127.0.0.1 serving manifests
// and zip packages made here with MiniZip, over a scratch cache folder wired
// into the file system.
#include "mobile/coreservices/manifestdownloader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/services.h"
#include "host/httptransport.h"
#include "host/safewrite.h"
#include "host/timesource.h"
#include "mobile/coreservices/md5.h"
#include "support/counted_writes.h"
#include "support/fs_fixture.h"
#include "support/http_server.h"
#include "../../core/net/pump.h"

using namespace CV52;

namespace {

using TEntries = std::vector<std::pair<std::string, std::string>>;

// A zip archive's bytes, made in a scratch file.
std::string MakeZip(const std::string& scratch, const TEntries& entries) {
  // MiniZip writes to a path, so the archive goes through a scratch file that is read back and
  // deleted. An archive that cannot be opened gives an empty string.
  zipFile z = zipOpen64(scratch.c_str(), APPEND_STATUS_CREATE);
  if (!z) return "";
  for (const auto& e : entries) {
    zip_fileinfo info = {};
    // The upper 16 bits of the external attributes carry the Unix mode: 0100644 is 0x81A4, so the
    // field becomes 0x81A40000 and the entry reads as a regular file, not a link or a folder.
    info.external_fa = static_cast<uLong>(S_IFREG | 0644) << 16;
    // The entry name is stored as given, which lets a test build an archive whose names climb out
    // with "..".
    zipOpenNewFileInZip64(z, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
    zipWriteInFileInZip(z, e.second.data(), static_cast<unsigned>(e.second.size()));
    zipCloseFileInZip(z);
  }
  // zipClose writes the central directory, so the bytes are complete only after it.
  zipClose(z, nullptr);
  std::string bytes = jxTestReadFile(scratch);
  std::remove(scratch.c_str());
  return bytes;
}

// A JSON string's inside for any bytes.
std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Md5(const std::string& bytes) {
  MD5 md5;
  md5.Update(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
  md5.Final();
  return md5.Text();
}

// A server whose answers the test changes between synchronisations.
class TPromoServer {
 public:
  // The path is recorded before the reply is looked up, so a request for an unknown path shows in
  // TakePaths although it is answered with 404. The lock covers the handler's use of the map and
  // the list against a test that changes them meanwhile.
  TPromoServer()
      : mServer([this](const THttpCapture& c) {
          std::lock_guard<std::mutex> lock(mMutex);
          mPaths.push_back(c.Path());
          const auto found = mReplies.find(c.Path());
          return found == mReplies.end() ? THttpReply::Text("missing", 404) : found->second;
        }) {}

  void Set(const std::string& path, const std::string& body, int status = 200) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies[path] = THttpReply::Text(body, status);
  }
  void SetReply(const std::string& path, THttpReply reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies[path] = std::move(reply);
  }
  // The paths asked for since the last call.
  std::vector<std::string> TakePaths() {
    std::lock_guard<std::mutex> lock(mMutex);
    return std::exchange(mPaths, {});
  }
  std::string Url(const std::string& path) const { return mServer.Url(path); }
  TTestHttpServer& Server() { return mServer; }

 private:
  std::mutex mMutex;
  std::map<std::string, THttpReply> mReplies;
  std::vector<std::string> mPaths;
  // Declared last, so it is built after the lock, map and list its handler uses and destroyed
  // before them.
  TTestHttpServer mServer;
};

// The file and the path are independent: the first decides where the package is kept and unpacked,
// the second its URL and so its place in the download order.
struct SPackage {
  std::string file;  // the manifest name
  std::string path;  // where the server has it
  std::string bytes;
};

class ManifestDownloaderThreaded : public TFsFixture {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    TFsFixture::SetUp();
    mCache = mRoot + "/home/cache/promo/";
  }
  void TearDown() override {
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    TFsFixture::TearDown();
    TEngineServices::Reset();
  }

  std::string Zip(const TEntries& entries) { return MakeZip(mRoot + "/scratch.zip", entries); }

  // A manifest of the packages, their checksums as given or computed.
  std::string Manifest(const std::vector<SPackage>& packages, bool upperCase = false) {
    std::string text = "{ \"files\": [";
    for (size_t i = 0; i < packages.size(); ++i) {
      // The checksum is taken from the package's own bytes, not from what the server answers, so a
      // test can serve something else under the same manifest.
      std::string sum = Md5(packages[i].bytes);
      if (upperCase)
        for (char& c : sum) c = static_cast<char>(toupper(c));
      text += (i ? ", " : "") + std::string("{ \"file\": \"") + JsonEscaped(packages[i].file) + "\", \"checksum\": \"" + sum +
              "\", \"url\": \"" + mServer.Url(packages[i].path) + "\" }";
    }
    return text + "] }";
  }
  void Serve(const std::vector<SPackage>& packages) {
    for (const SPackage& p : packages) mServer.Set(p.path, p.bytes);
  }

  // Runs Update until it reports no synchronisation or reaches `state`.
  static bool RunUntil(TManifestDownloader& d, uint32_t state) {
    // True means that one of the two came about, not which: a round that fails also gives true,
    // because Update then returns false. Callers therefore look at GetState next.
    return PumpUntil([&] { return !d.Update() || d.GetState() == state; });
  }
  // A whole synchronisation up to staging; false when it went idle first.
  static bool Stage(TManifestDownloader& d) {
    if (!d.Start()) return false;
    if (!RunUntil(d, TManifestDownloader::kStaged)) return false;
    return d.GetState() == TManifestDownloader::kStaged;
  }
  bool Exists(const std::string& rel) const { return jxTestPathExists(mCache + rel); }
  std::string Read(const std::string& rel) const { return jxTestReadFile(mCache + rel); }

  TManifestDownloader Make() { return TManifestDownloader(str(mServer.Url("/manifest.json").c_str()), "cache:promo/"); }

  TPromoServer mServer;
  std::string mCache;
};

TEST_F(ManifestDownloaderThreaded, AFullSynchronisationStagesThenCommitsThenCulls) {
  // The list is out of URL order, c before a before b, so the request order checked below cannot
  // come from the manifest's. An archive is unpacked into the folder of its manifest name:
  // "promo/ads.zip" with the entry "ads/ads.json" gives staging/promo/ads/ads.json.
  const std::vector<SPackage> packages = {
      {"promo/ads.zip", "/p/c.zip", Zip({{"ads/ads.json", "{\"ads\":1}"}, {"ads/pic.png", "PNG"}})},
      {"games.zip", "/p/a.zip", Zip({{"moregames.json", "{}"}})},
      {"deep/er/email.zip", "/p/b.zip", Zip({{"enteremail.json", "[1]"}})},
  };
  Serve(packages);
  const std::string manifest = Manifest(packages);
  mServer.Set("/manifest.json", manifest);
  TManifestDownloader d = Make();
  ASSERT_TRUE(Stage(d));
  // The manifest, then the packages in ascending URL order.
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json", "/p/a.zip", "/p/b.zip", "/p/c.zip"}));
  for (const SPackage& p : packages) EXPECT_EQ(Read("download/" + p.file), p.bytes) << p.file;
  EXPECT_EQ(Read("staging/promo/ads/ads.json"), "{\"ads\":1}");
  EXPECT_EQ(Read("staging/moregames.json"), "{}");
  EXPECT_EQ(Read("staging/deep/er/enteremail.json"), "[1]");
  // Nothing live before the game says it is safe.
  EXPECT_FALSE(Exists("assets"));
  EXPECT_FALSE(Exists("manifest.json"));
  EXPECT_FALSE(TFile::Exists("promo/ads/ads.json"));
  // Staged is a resting state: a further update reports a round under way but does not commit it.
  EXPECT_TRUE(d.Update());
  EXPECT_EQ(d.GetState(), TManifestDownloader::kStaged);

  ASSERT_TRUE(d.CommitFiles());
  // The staged files were used up by the first commit, so a second finds none and returns false.
  EXPECT_FALSE(d.CommitFiles());
  EXPECT_FALSE(Exists("staging"));
  // The manifest is saved at the commit and not earlier, with the exact text served, which later
  // rounds compare with theirs.
  EXPECT_EQ(Read("manifest.json"), manifest);
  // Slurp goes through the engine's file system by resource name, while Read looks at the disk
  // path; this shows that the assets are registered as well as moved.
  EXPECT_EQ(Slurp("promo/ads/ads.json"), "{\"ads\":1}");
  EXPECT_EQ(Slurp("moregames.json"), "{}");
  EXPECT_EQ(Slurp("deep/er/enteremail.json"), "[1]");
  EXPECT_EQ(d.GetState(), TManifestDownloader::kCommitted);

  // A second round replaces the assets; the old ones wait in obsolete/ until
  // the next update.
  const std::vector<SPackage> next = {{"games.zip", "/p/a2.zip", Zip({{"moregames.json", "{\"v\":2}"}})}};
  Serve(next);
  mServer.Set("/manifest.json", Manifest(next));
  EXPECT_FALSE(d.Update());
  ASSERT_TRUE(Stage(d));
  ASSERT_TRUE(d.CommitFiles());
  // The whole assets folder is swapped, so a file missing from the new manifest is gone from
  // assets/ and survives in obsolete/ until culled.
  EXPECT_TRUE(Exists("obsolete/promo/ads/ads.json"));
  EXPECT_FALSE(Exists("assets/promo"));
  EXPECT_EQ(Slurp("moregames.json"), "{\"v\":2}");
  EXPECT_FALSE(d.Update());
  EXPECT_FALSE(Exists("obsolete"));
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
}

TEST_F(ManifestDownloaderThreaded, AnUnchangedManifestStopsAtOnceAndMatchingPackagesAreOnlyRestaged) {
  const std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})},
                                          {"b/b.zip", "/p/b.zip", Zip({{"b.txt", "B"}})}};
  Serve(packages);
  mServer.Set("/manifest.json", Manifest(packages));
  TManifestDownloader d = Make();
  ASSERT_TRUE(Stage(d));
  ASSERT_TRUE(d.CommitFiles());
  d.Update();
  mServer.TakePaths();

  // Byte for byte the same: idle at once, even with assets/ gone.
  jxTestRemoveTree(mCache + "assets");
  ASSERT_TRUE(d.Start());
  ASSERT_TRUE(RunUntil(d, TManifestDownloader::kIdle));
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  // The manifest is still fetched; its text equals the saved one, and that alone ends the round,
  // so the missing assets are not noticed.
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json"}));
  EXPECT_FALSE(Exists("staging"));

  // Another text, every checksum matching (one written in upper case):
  // nothing is downloaded, everything is unpacked again and committed.
  std::string manifest = Manifest(packages, true);
  // The extra newline makes the text differ from the saved one in any case. Both checksums are in
  // upper case here, so matching them shows that the comparison ignores case.
  manifest += "\n";
  mServer.Set("/manifest.json", manifest);
  ASSERT_TRUE(Stage(d));
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json"}));
  EXPECT_EQ(Read("staging/a.txt"), "A");
  EXPECT_EQ(Read("staging/b/b.txt"), "B");
  ASSERT_TRUE(d.CommitFiles());
  EXPECT_EQ(Slurp("b/b.txt"), "B");
  EXPECT_EQ(Read("manifest.json"), manifest);
}

TEST_F(ManifestDownloaderThreaded, AFailedPackageEndsTheRoundAndTheNextSkipsWhatArrived) {
  const std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})},
                                          {"b.zip", "/p/b.zip", Zip({{"b.txt", "B"}})}};
  mServer.Set("/p/a.zip", packages[0].bytes);
  mServer.Set("/p/b.zip", "not here", 404);
  mServer.Set("/manifest.json", Manifest(packages));
  TManifestDownloader d = Make();
  ASSERT_TRUE(d.Start());
  ASSERT_TRUE(RunUntil(d, TManifestDownloader::kStaged));
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  // a.zip comes first in URL order, so it has arrived by the time b.zip fails, and it stays for
  // the next round.
  EXPECT_EQ(Read("download/a.zip"), packages[0].bytes);
  // An error page is never kept as a package.
  EXPECT_FALSE(Exists("download/b.zip"));
  EXPECT_FALSE(Exists("staging"));
  EXPECT_FALSE(Exists("manifest.json"));
  mServer.TakePaths();

  mServer.Set("/p/b.zip", packages[1].bytes);
  ASSERT_TRUE(Stage(d));
  // The manifest was never saved, so the round runs in full, but a.zip in download/ matches its
  // checksum and is not asked for again.
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json", "/p/b.zip"}));
}

TEST_F(ManifestDownloaderThreaded, AnErrorPageIsNeverAManifest) {
  const std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})}};
  Serve(packages);
  // The body is a valid manifest each time, so the status alone must cause the refusal; the 302 is
  // treated as a failure too.
  for (int status : {404, 500, 302}) {
    mServer.Set("/manifest.json", Manifest(packages), status);
    TManifestDownloader d = Make();
    ASSERT_TRUE(d.Start());
    ASSERT_TRUE(RunUntil(d, TManifestDownloader::kStaged));
    EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle) << status;
    EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json"})) << status;
  }
  // A refused connection and a manifest that is not JSON end the same way.
  TManifestDownloader closed(str(("http://127.0.0.1:" + std::to_string(jxTestClosedPort()) + "/m").c_str()),
                             "cache:promo/");
  ASSERT_TRUE(closed.Start());
  ASSERT_TRUE(RunUntil(closed, TManifestDownloader::kStaged));
  EXPECT_EQ(closed.GetState(), TManifestDownloader::kIdle);
  mServer.Set("/manifest.json", "{ \"files\": [ ");
  TManifestDownloader d = Make();
  ASSERT_TRUE(d.Start());
  ASSERT_TRUE(RunUntil(d, TManifestDownloader::kStaged));
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  EXPECT_FALSE(Exists("download"));

  TManifestDownloader unset(str(), "cache:promo/");
  EXPECT_FALSE(unset.Start());
  EXPECT_EQ(unset.GetState(), TManifestDownloader::kIdle);
}

TEST_F(ManifestDownloaderThreaded, APackageThatDiffersFromItsChecksumIsDiscarded) {
  std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})},
                                    {"b.zip", "/p/b.zip", Zip({{"b.txt", "B"}})}};
  const std::string manifest = Manifest(packages);
  Serve(packages);
  // Set after Serve, so it replaces the good answer. The manifest keeps the checksum of the
  // original bytes, so this archive arrives whole and fails the comparison.
  mServer.Set("/p/b.zip", Zip({{"b.txt", "tampered"}}));
  mServer.Set("/manifest.json", manifest);
  TManifestDownloader d = Make();
  ASSERT_TRUE(d.Start());
  ASSERT_TRUE(RunUntil(d, TManifestDownloader::kStaged));
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  // The package that matched stays for the next round, while one mismatch is enough to keep the
  // whole round from being staged.
  EXPECT_TRUE(Exists("download/a.zip"));
  EXPECT_FALSE(Exists("download/b.zip"));
  EXPECT_FALSE(Exists("staging"));
  EXPECT_FALSE(Exists("manifest.json"));
}

TEST_F(ManifestDownloaderThreaded, NamesThatCouldLeaveTheirFolderAreSkipped) {
  const std::string bytes = Zip({{"x.txt", "X"}});
  std::vector<SPackage> packages;
  // Parent steps, an absolute path, a backslash, a drive letter, an empty path part, a folder
  // without a file name and a control character. In "t\tab.zip" the escape is a tab.
  const char* kHostile[] = {"../x.zip", "/abs.zip", "a\\b.zip", "C:x.zip", "a//b.zip", "a/../../x.zip", "dir/", "t\tab.zip"};
  for (size_t i = 0; i < std::size(kHostile); ++i)
    packages.push_back({kHostile[i], "/h/" + std::to_string(i) + ".zip", bytes});
  // One good package beside the bad ones shows that a refused name is skipped and does not end the
  // round.
  packages.push_back({"good.zip", "/h/good.zip", bytes});
  Serve(packages);
  std::string manifest = Manifest(packages);
  mServer.Set("/manifest.json", manifest);
  TManifestDownloader d = Make();
  ASSERT_TRUE(Stage(d));
  // A refused name is not even requested, although the server has an archive ready for each.
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json", "/h/good.zip"}));
  EXPECT_EQ(jxTestListFolder(mCache + "download"), (std::set<std::string>{"good.zip"}));
  EXPECT_EQ(jxTestListFolder(mCache + "staging"), (std::set<std::string>{"x.txt"}));
  EXPECT_EQ(jxTestListFolder(mRoot + "/home/cache"), (std::set<std::string>{"promo"}));
  EXPECT_EQ(jxTestListFolder(mRoot + "/home"), (std::set<std::string>{"cache", "common", "user"}));
  EXPECT_FALSE(jxTestPathExists(mRoot + "/abs.zip"));
  EXPECT_FALSE(jxTestPathExists("/abs.zip"));
}

TEST_F(ManifestDownloaderThreaded, APackageNeitherEscapesStagingNorShadowsCode) {
  const std::vector<SPackage> packages = {
      {"evil.zip", "/p/evil.zip", Zip({{"../../escaped.txt", "E"}, {"fine.txt", "F"}})},
      {"code.zip", "/p/code.zip",
       Zip({{"scripts/mainloop.lua", "os.exit()"}, {"settings.xml", "<settings/>"}, {"ok.txt", "OK"}})},
  };
  Serve(packages);
  // The bundle's versions exist before the round, so the checks after the commit can tell which of
  // the two copies a name leads to.
  Put("assets/scripts/mainloop.lua", "-- the bundle's");
  Put("assets/settings.xml", "<settings><bundle/></settings>");
  TFile::ScanForResources();
  mServer.Set("/manifest.json", Manifest(packages));
  TManifestDownloader d = Make();
  ASSERT_TRUE(Stage(d));
  EXPECT_FALSE(jxTestPathExists(mRoot + "/home/escaped.txt"));
  EXPECT_FALSE(jxTestPathExists(mCache + "escaped.txt"));
  EXPECT_FALSE(Exists("staging/fine.txt"));  // the whole archive is refused
  ASSERT_TRUE(d.CommitFiles());
  EXPECT_EQ(Slurp("ok.txt"), "OK");
  // The commit makes ok.txt live, but the script and settings.xml from the package do not take the
  // place of the bundle's.
  EXPECT_EQ(Slurp("scripts/mainloop.lua"), "-- the bundle's");
  EXPECT_EQ(Slurp("settings.xml"), "<settings><bundle/></settings>");
}

TEST_F(ManifestDownloaderThreaded, StartingAgainAbandonsTheRoundInFlight) {
  const std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})},
                                          {"b.zip", "/p/b.zip", Zip({{"b.txt", "B"}})}};
  Serve(packages);
  // The server receives this request but holds its reply, which keeps the round waiting at b.zip.
  mServer.SetReply("/p/b.zip", THttpReply::Silent(packages[1].bytes));
  mServer.Set("/manifest.json", Manifest(packages));
  TManifestDownloader d = Make();
  ASSERT_TRUE(d.Start());
  // Three requests are the manifest, a.zip and b.zip; waiting for the count makes sure b.zip has
  // reached the server before the round is restarted.
  ASSERT_TRUE(PumpUntil([&] {
    d.Update();
    return d.GetState() == TManifestDownloader::kFileInFlight && mServer.Server().RequestCount() == 3;
  }));
  // The held package is dropped; the new round fetches only it.
  mServer.Set("/p/b.zip", packages[1].bytes);
  mServer.TakePaths();
  ASSERT_TRUE(Stage(d));
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json", "/p/b.zip"}));
  // The abandoned reply is let go after the new round has staged, and must leave its result as it
  // is.
  mServer.Server().Release();
  EXPECT_EQ(Read("staging/b.txt"), "B");
}

// A package larger than the download cap (a stand-in for a 200 MB body,
// with the cap set low) is refused while it streams: the bytes written stop
// at the cap, and nothing of it stays in the cache.
TEST_F(ManifestDownloaderThreaded, APackageLargerThanTheCapIsRefusedWhileItStreams) {
  // 65,536 bytes against a package of 2 << 20, or 2,097,152, which is 32 times the cap.
  constexpr size_t kCap = 64 * 1024;
  TConfig::Set(TSimpleHttp::kMaxDownloadKey, std::to_string(kCap).c_str());
  const std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})},
                                          {"huge.zip", "/p/huge.zip", std::string(2 << 20, 'h')}};
  Serve(packages);
  THttpReply huge = THttpReply::Text(packages[1].bytes);
  // Without a length in the headers the size cannot be refused up front, so the cap has to act on
  // the bytes as they come in.
  huge.announceLength = false;
  mServer.SetReply("/p/huge.zip", huge);
  mServer.Set("/manifest.json", Manifest(packages));
  TCountedWrites written;
  TDbgCapture log;
  TManifestDownloader d = Make();
  ASSERT_TRUE(d.Start());
  ASSERT_TRUE(RunUntil(d, TManifestDownloader::kStaged));
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  EXPECT_EQ(log.Count("refused: it brings at least"), 1u) << testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.Contains("HTTP download to cache:promo/download/huge.zip refused: ")) << testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.Contains("\"httpmaxdownloadbytes\""));
  // a.zip comes first in URL order and is written whole; the large one may add up to the cap, so
  // the bound is the size of a.zip plus 65,536.
  EXPECT_LE(written.Bytes(), packages[0].bytes.size() + kCap);
  EXPECT_EQ(jxTestListFolder(mCache + "download"), (std::set<std::string>{"a.zip"}));
  EXPECT_FALSE(Exists("staging"));
  EXPECT_FALSE(Exists("manifest.json"));
}

// A package that trickles in a byte at a time ends at the whole-request
// limit (on the engine's clock), and the round with it.
TEST_F(ManifestDownloaderThreaded, ATricklingPackageEndsAtTheWholeRequestLimit) {
  TManualTimeScope clock(1000);
  TConfig::Set(TSimpleHttp::kMaxRequestSecondsKey, "60");
  const std::vector<SPackage> packages = {{"slow.zip", "/p/slow.zip", std::string(100000, 's')}};
  THttpReply slow = THttpReply::Text(packages[0].bytes);
  slow.trickle = 1;
  mServer.SetReply("/p/slow.zip", slow);
  mServer.Set("/manifest.json", Manifest(packages));
  // The bytes of the package written so far (its temporary file).
  auto written = [&]() -> size_t {
    // With one package the folder holds a single file, whatever its temporary name; no file or
    // several count as no bytes.
    const std::set<std::string> names = jxTestListFolder(mCache + "download");
    return names.size() == 1 ? jxTestReadFile(mCache + "download/" + *names.begin()).size() : 0;
  };
  TDbgCapture log;
  TManifestDownloader d = Make();
  ASSERT_TRUE(d.Start());
  ASSERT_TRUE(PumpUntil([&] {
    d.Update();
    return written() > 0;
  }));
  // Ten seconds at a time, each bringing bytes: neither stall rule fires.
  for (int seconds = 10; seconds < 60; seconds += 10) {
    // Five turns take the clock to 50 of the 60 seconds; each must bring new bytes, so the
    // download is slow but not stalled.
    clock.AdvanceMs(10000);
    const size_t before = written();
    ASSERT_TRUE(PumpUntil([&] {
      d.Update();
      return written() > before;
    })) << seconds;
    EXPECT_EQ(d.GetState(), TManifestDownloader::kFileInFlight) << seconds;
  }
  // The sixth step reaches 60 seconds, and a single update is then enough to end the round.
  clock.AdvanceMs(10000);
  d.Update();
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  EXPECT_EQ(log.Count("HTTP request for cache:promo/download/slow.zip stopped: it ran for the 60 seconds"), 1u)
      << testing::PrintToString(log.Lines());
  EXPECT_TRUE(jxTestListFolder(mCache + "download").empty());
  EXPECT_FALSE(Exists("staging"));
}

// Links planted in download/ lead out of the cache: one in a package's place
// is not read as the package (which would stage whatever it points at), and
// one among a package's folders is not written through.
TEST_F(ManifestDownloaderThreaded, ALinkPlantedInTheDownloadFolderIsNeverFollowed) {
  const std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})}};
  Serve(packages);
  mServer.Set("/manifest.json", Manifest(packages));
  // The link's target holds the very bytes of the package: followed, it
  // would pass as downloaded.
  Put("outside/a.zip", packages[0].bytes);
  mkdir((mCache).c_str(), 0700);
  mkdir((mCache + "download").c_str(), 0700);
  ASSERT_EQ(symlink((mRoot + "/outside/a.zip").c_str(), (mCache + "download/a.zip").c_str()), 0);
  TManifestDownloader d = Make();
  ASSERT_TRUE(Stage(d));
  // The package is fetched although the link's target would match the checksum, so the link was
  // not read.
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json", "/p/a.zip"}));
  struct stat st;
  // lstat reports on the name itself; stat would follow a link and call its target a regular file.
  ASSERT_EQ(lstat((mCache + "download/a.zip").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the download replaces the link";
  EXPECT_EQ(Read("download/a.zip"), packages[0].bytes);
  EXPECT_EQ(jxTestReadFile(mRoot + "/outside/a.zip"), packages[0].bytes);
  EXPECT_EQ(Read("staging/a.txt"), "A");

  // A folder of the way that is a link: the package is not written there.
  mkdir((mRoot + "/elsewhere").c_str(), 0700);
  ASSERT_EQ(symlink((mRoot + "/elsewhere").c_str(), (mCache + "download/sub").c_str()), 0);
  const std::vector<SPackage> next = {{"sub/b.zip", "/p/b.zip", Zip({{"b.txt", "B"}})}};
  Serve(next);
  mServer.Set("/manifest.json", Manifest(next));
  TDbgCapture log;
  ASSERT_TRUE(d.Start());
  ASSERT_TRUE(RunUntil(d, TManifestDownloader::kStaged));
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  EXPECT_EQ(log.Count("is a link, which is not followed"), 1u) << testing::PrintToString(log.Lines());
  EXPECT_TRUE(jxTestListFolder(mRoot + "/elsewhere").empty());
  EXPECT_EQ(mServer.TakePaths(), (std::vector<std::string>{"/manifest.json"}));
}

TEST_F(ManifestDownloaderThreaded, AFailedCommitKeepsTheLiveAssets) {
  std::vector<SPackage> packages = {{"a.zip", "/p/a.zip", Zip({{"a.txt", "old"}})}};
  Serve(packages);
  const std::string first = Manifest(packages);
  mServer.Set("/manifest.json", first);
  TManifestDownloader d = Make();
  ASSERT_TRUE(Stage(d));
  ASSERT_TRUE(d.CommitFiles());
  d.Update();

  packages = {{"a.zip", "/p/a2.zip", Zip({{"a.txt", "new"}})}};
  Serve(packages);
  mServer.Set("/manifest.json", Manifest(packages));
  ASSERT_TRUE(Stage(d));
  // Staging goes missing under the commit: it cannot become assets/.
  jxTestRemoveTree(mCache + "staging");
  EXPECT_FALSE(d.CommitFiles());
  EXPECT_EQ(d.GetState(), TManifestDownloader::kIdle);
  // After the failure the old files are live both on disk and through the file system, and nothing
  // is left in obsolete/ for a later update to delete.
  EXPECT_EQ(Read("assets/a.txt"), "old");
  EXPECT_FALSE(Exists("obsolete"));
  EXPECT_EQ(Slurp("a.txt"), "old");
  // The saved manifest still belongs to the live assets, so the failed round is not mistaken for a
  // finished one when the same manifest comes again.
  EXPECT_EQ(Read("manifest.json"), first);
}

TEST_F(ManifestDownloaderThreaded, ANewProcessFindsTheCommittedFiles) {
  const std::vector<SPackage> packages = {{"p/a.zip", "/p/a.zip", Zip({{"a.txt", "A"}})}};
  Serve(packages);
  mServer.Set("/manifest.json", Manifest(packages));
  {
    TManifestDownloader d = Make();
    ASSERT_TRUE(Stage(d));
    ASSERT_TRUE(d.CommitFiles());
  }
  TFile::ShutDownFileSystem();
  EXPECT_FALSE(TFile::Exists("p/a.txt"));
  // Without a URL nothing is registered.
  TManifestDownloader unset(str(), "cache:promo/");
  EXPECT_FALSE(TFile::Exists("p/a.txt"));
  // The constructor registers the assets already committed in the cache; no Start or Update is
  // called.
  TManifestDownloader again = Make();
  EXPECT_EQ(Slurp("p/a.txt"), "A");
  EXPECT_EQ(mServer.TakePaths().size(), 2u);  // nothing fetched at construction
}

TEST(ManifestNames, OnlyNamesThatStayInsideTheirFolderPass) {
  // The folder is compared for accepted names alone; it is the part up to and including the last
  // slash, so "x/y/z.zip" gives "x/y/" and "a.zip" gives nothing. "x..y.zip" is refused though it
  // climbs nowhere: two dots in a row are enough.
  const struct {
    const char* name;
    bool ok;
    const char* folder;
  } kCases[] = {
      {"a.zip", true, ""},         {"promo/a.zip", true, "promo/"}, {"x/y/z.zip", true, "x/y/"},
      {"", false, ""},             {"../x.zip", false, ""},         {"a/../x.zip", false, ""},
      {"x..y.zip", false, ""},     {"/abs.zip", false, ""},         {"a\\b.zip", false, ""},
      {"C:x.zip", false, ""},      {"a//b.zip", false, ""},         {"a/", false, ""},
      {"a\nb.zip", false, ""},     {"a\x7f.zip", false, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TManifestDownloader::IsSafePackageName(c.name), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(TManifestDownloader::FolderPart(c.name), c.folder) << c.name;
    }
  }
  std::vector<SManifestPackage> packages;
  const std::string text =
      "// comments are allowed\n{ \"files\": [ {\"file\": \"a.zip\", \"checksum\": 7, \"url\": [\"u\"]},"
      " {\"file\": \"../b.zip\", \"checksum\": \"c\", \"url\": \"u\"}, 3, {\"file\": \"c.zip\", \"url\": \"v\"} ] }";
  ASSERT_TRUE(TManifestDownloader::ParseManifest(text.data(), text.size(), &packages));
  // Of the four entries two remain: "../b.zip" is dropped for its name and the bare 3 for not
  // being an object. A checksum or URL that is missing or not a string becomes empty, and the
  // entry stays.
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(packages[0].mFile, "a.zip");
  EXPECT_EQ(packages[0].mChecksum, "");
  EXPECT_EQ(packages[0].mUrl, "");
  EXPECT_EQ(packages[1].mUrl, "v");
  // 200 nested arrays are well-formed JSON, so the refusal is one of depth.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_FALSE(TManifestDownloader::ParseManifest(deep.data(), deep.size(), &packages));
}

}  // namespace
