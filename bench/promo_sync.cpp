// A whole promotion synchronisation: 20 packages of 1 MB each (one entry of
// random bytes, so the transfer and the digest do the work) downloaded from
// a loopback server, verified, unpacked into staging and committed. Ours is
// the manifest downloader driven as the game drives it (one Update per turn
// of the run loop); the reference does the same steps in-process with a
// bare libcurl easy handle writing each package to a file, Nettle's MD5 of
// the file and MiniZip extraction, then the same folder rename. Every round
// starts with nothing downloaded.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nettle/md5.h>
#include <sys/stat.h>
#include <unzip.h>
#include <zip.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/http_server.h"
#include "../tests/support/scratch.h"
#include "bench_main.h"
#include "core/file/file.h"
#include "base/str.h"
#include "host/runloop.h"
#include "mobile/coreservices/manifestdownloader.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "a promotion synchronisation of 20 packages of 1 MB (manifest, download, MD5 check, unpacking into staging, "
        "commit) against the same steps with a bare libcurl easy handle, Nettle's MD5 and MiniZip") &&
    jxbench::Sides(
        "PromoSync20x1MB",
        "downloads and unpacks through the crash-safe writes (flushes at every file) over the multi-transfer transport",
        "the same steps with a bare libcurl easy handle, Nettle and MiniZip, writing without any flush") &&
    jxbench::WhyMissed("PromoSync20x1MB",
                       "the downloads and the unpacking go through the crash-safe writes, about 42 flushes a "
                       "synchronisation, none in the reference");

// The name must match the part before the slash in the two registrations at the end,
// PromoSync20x1MB/ours and PromoSync20x1MB/ref.
const bool kGoal = jxbench::Goal("PromoSync20x1MB", 1.2, "per synchronisation");
constexpr int kPackages = 20;
constexpr size_t kPackageBytes = 1 << 20;

// Takes exactly 16 bytes and gives 32 lower-case digits, high half of each byte first: 0xAF
// becomes "af". Both MD5 helpers end here, so their results can be compared as plain strings.
std::string Hex(const uint8_t* digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

std::string Md5(const std::string& bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[16];
  md5_digest(&ctx, sizeof digest, digest);
  return Hex(digest);
}

// Member order matters: the server's handler reads replies, so replies is declared before the
// server and, destruction running in reverse, outlives it.
struct TContent {
  std::string scratch = jxTestMakeTempDir("jxpromo");
  std::map<std::string, std::string> replies;  // path -> body
  std::vector<std::pair<std::string, std::string>> packages;  // url, checksum
  std::string manifest;
  // Looks the path up at request time, so bodies added after the server has started are still
  // served. The constructor depends on this, since it needs the running server's URLs to write the
  // manifest.
  TTestHttpServer server{[this](const THttpCapture& c) {
    const auto found = replies.find(c.Path());
    return found == replies.end() ? THttpReply::Text("", 404) : THttpReply::Text(found->second);
  }};

  TContent() {
    // The fixed seed gives the same packages on every run, while the sequence carries on from one
    // package to the next, so their contents differ.
    std::mt19937 random(7);
    std::string data(kPackageBytes, '\0');
    manifest = "{ \"files\": [";
    for (int i = 0; i < kPackages; ++i) {
      for (char& c : data) c = static_cast<char>(random());
      const std::string zipPath = scratch + "/make.zip";
      zipFile z = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
      zip_fileinfo info = {};
      const std::string entry = "p" + std::to_string(i) + "/data.bin";
      // Deflate at level 1. Random bytes hardly shrink, so each archive stays at about 1 MB.
      zipOpenNewFileInZip64(z, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0);
      zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
      zipCloseFileInZip(z);
      zipClose(z, nullptr);
      const std::string bytes = jxTestReadFile(zipPath);
      std::remove(zipPath.c_str());
      const std::string path = "/pkg/" + std::to_string(100 + i) + ".zip";
      replies[path] = bytes;
      packages.push_back({server.Url(path), Md5(bytes)});
      // The separator is left out before the first entry only. Package 3 is listed as promo/3.zip,
      // is served from /pkg/103.zip and holds p3/data.bin.
      manifest += std::string(i ? ", " : "") + "{ \"file\": \"promo/" + std::to_string(i) + ".zip\", \"checksum\": \"" +
                  packages.back().second + "\", \"url\": \"" + packages.back().first + "\" }";
    }
    manifest += "] }";
    replies["/manifest.json"] = manifest;
    mkdir((scratch + "/cache").c_str(), 0700);
    // From here on "cache:" names resolve inside the scratch folder, which is how "cache:promo/"
    // in OneOurs ends up in the tree that both sides clear.
    TFile::SetUserDataDirs("", "", "", str((scratch + "/cache").c_str()));
  }
  ~TContent() {
    TFile::SetUserDataDirs("", "", "", "");
    jxTestRemoveTree(scratch);
  }
};

// Built on the first call and shared by both benchmarks. They call it ahead of their timed loops,
// so making the packages is not measured.
TContent& Content() {
  static TContent sContent;
  return sContent;
}

// Update returning false only says that the downloader has finished, so success is judged by the
// file that the commit should leave behind.
bool OneOurs(TContent& content) {
  // Without this, data.bin left by an earlier round would satisfy the check at the end even if
  // this round failed.
  jxTestRemoveTree(content.scratch + "/cache/promo");
  TManifestDownloader downloader(str(content.server.Url("/manifest.json").c_str()), "cache:promo/");
  if (!downloader.Start()) return false;
  while (downloader.Update()) {
    // The commit has to be asked for once everything is staged; the loop then goes straight back
    // to Update without a run loop turn.
    if (downloader.GetState() == TManifestDownloader::kStaged) {
      downloader.CommitFiles();
      continue;
    }
    TRunLoop::Main().Run(0.001);
  }
  // p19 is the last package for kPackages = 20 and has to change along with that constant.
  return jxTestPathExists(content.scratch + "/cache/promo/assets/promo/p19/data.bin");
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}
// fwrite counts items, so the product is the bytes written. After a short write it differs from
// what libcurl passed in, and the transfer fails.
size_t ToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// A file that can't be opened gives an empty string, which never equals a 32-digit checksum.
std::string Md5OfFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  md5_ctx ctx;
  md5_init(&ctx);
  uint8_t buffer[1024];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) md5_update(&ctx, n, buffer);
  std::fclose(f);
  uint8_t digest[16];
  md5_digest(&ctx, sizeof digest, digest);
  return Hex(digest);
}

// Makes each parent but not the last component: "/a/b/c.zip" creates "/a", then "/a/b". Starting
// at 1 skips the leading slash, and mkdir failing on a folder that already exists is ignored.
void MakeFolders(const std::string& path) {
  for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) mkdir(path.substr(0, at).c_str(), 0700);
}

// The entry name is appended directly to the target, so the target must end in a slash. An archive
// without a first entry counts as a failure.
bool Extract(const std::string& zipPath, const std::string& into) {
  unzFile zip = unzOpen64(zipPath.c_str());
  if (!zip) return false;
  std::vector<char> buffer(64 << 10);
  bool ok = unzGoToFirstFile(zip) == UNZ_OK;
  while (ok) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      ok = false;
      break;
    }
    const std::string out = into + name;
    MakeFolders(out);
    FILE* f = std::fopen(out.c_str(), "wb");
    for (int n; f && (n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;)
      std::fwrite(buffer.data(), 1, static_cast<size_t>(n), f);
    if (f) std::fclose(f);
    unzCloseCurrentFile(zip);
    // Running out of entries is the normal way out and leaves ok true.
    if (unzGoToNextFile(zip) != UNZ_OK) break;
  }
  unzClose(zip);
  return ok;
}

// The reference: the same steps with the libraries called directly.
bool OneRef(TContent& content, CURL* easy) {
  const std::string root = content.scratch + "/cache/promo/";
  jxTestRemoveTree(root);
  std::string manifest;
  curl_easy_setopt(easy, CURLOPT_URL, content.server.Url("/manifest.json").c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &manifest);
  // The manifest is compared, not parsed; the URLs and checksums used below come from the content
  // itself.
  if (curl_easy_perform(easy) != CURLE_OK || manifest != content.manifest) return false;
  for (int i = 0; i < kPackages; ++i) {
    const std::string file = root + "download/promo/" + std::to_string(i) + ".zip";
    MakeFolders(file);
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    curl_easy_setopt(easy, CURLOPT_URL, content.packages[i].first.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, f);
    const bool fetched = curl_easy_perform(easy) == CURLE_OK;
    // Closed before the digest, because bytes still in the stdio buffer would be missing when the
    // file is read back.
    std::fclose(f);
    if (!fetched || Md5OfFile(file) != content.packages[i].second) return false;
  }
  // Unpacking starts only after all packages have passed their checksum.
  for (int i = 0; i < kPackages; ++i)
    if (!Extract(root + "download/promo/" + std::to_string(i) + ".zip", root + "staging/promo/")) return false;
  // A rename onto a non-empty folder fails, so this relies on the root having been removed at the
  // start.
  if (std::rename((root + "staging").c_str(), (root + "assets").c_str()) != 0) return false;
  return jxTestPathExists(root + "assets/promo/p19/data.bin");
}

void PromoSyncOurs(benchmark::State& state) {
  TContent& content = Content();
  for (auto _ : state) {
    if (!OneOurs(content)) {
      state.SkipWithError("synchronisation failed");
      break;
    }
  }
}

void PromoSyncRef(benchmark::State& state) {
  TContent& content = Content();
  // One handle serves all rounds, which lets libcurl reuse its connection to the server.
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Keeps proxy settings in the environment from diverting the loopback requests.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  for (auto _ : state) {
    if (!OneRef(content, easy)) {
      state.SkipWithError("synchronisation failed");
      break;
    }
  }
  curl_easy_cleanup(easy);
}

// Runs during static initialisation, before main. Wall time is what counts here, as much of a
// synchronisation is spent waiting for transfers and files.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("PromoSync20x1MB/ours", PromoSyncOurs)
      ->Iterations(8)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("PromoSync20x1MB/ref", PromoSyncRef)
      ->Iterations(8)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return kGoal;
}();

}  // namespace
