/*
 * Keeps a folder of unpacked packages in step with a manifest fetched from a URL. After Start,
 * repeated calls to Update fetch the manifest, compare it with the stored copy, download missing
 * or changed packages one at a time and unpack the full set into a staging folder. The round then
 * waits until CommitFiles swaps staging with the live folder by renaming, and the next Update
 * deletes the old files. A single request object serves every download, and a failure ends the
 * round until Start is called again.
 */
#include "mobile/coreservices/manifestdownloader.h"

#include <json/json.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "base/debug.h"
#include "core/file/file.h"
#include "host/safewrite.h"
#include "mobile/coreservices/md5.h"
#include "mobile/coreservices/promostr.h"

using namespace CV52;
using promo::Str;

namespace {

// The folder names end in a slash so that file names can be appended; the folder calls get them
// without it. One slash is removed, so "a/b/" becomes "a/b".
str WithoutSlash(const str& folder) {
  const int n = folder.bytes();
  if (n > 0 && folder.get_utf8()[n - 1] == '/') return str(folder.get_utf8(), static_cast<unsigned long>(n - 1));
  return folder;
}

// Letter case is ignored because checksums are hexadecimal text: "AB12" equals "ab12". Texts of
// different length, such as an empty digest against a real one, do not match.
bool SameChecksum(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The MD5 of the file behind a virtual name; "" when there is none. Read
// through the file system, so a link planted in the cache is not followed.
std::string DigestOf(const str& name) {
  TFile file;
  if (!file.Open(name, kFileRead)) return "";
  MD5 md5;
  unsigned char block[16384];
  // Reading in blocks of 16384 bytes keeps memory use constant whatever the package size; a read
  // of 0 bytes ends the loop.
  for (unsigned long n; (n = file.Read(block, sizeof block)) > 0;) md5.Update(block, static_cast<unsigned>(n));
  md5.Final();
  return md5.Text();
}

// A whole file behind a virtual name, at most `cap` bytes; false when it is
// missing, unreadable or larger.
bool ReadCapped(const str& name, size_t cap, std::string* text) {
  text->clear();
  TFile file;
  if (!file.Open(name, kFileRead)) return false;
  const int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > cap) {
    jxWriteDbg(str::getFormatted("ERROR TManifestDownloader: %s of %ld bytes is larger than %ld and is not read", name,
                                 static_cast<long>(size), static_cast<long>(cap)));
    return false;
  }
  text->resize(static_cast<size_t>(size));
  // An empty file succeeds without a read. A read shorter than the reported size counts as a
  // failure.
  return size == 0 || file.Read(text->data(), static_cast<unsigned long>(size)) == static_cast<unsigned long>(size);
}

bool Is2xx(int32_t code) { return code >= 200 && code <= 299; }

}  // namespace

TManifestDownloader::TManifestDownloader(const str& manifestUrl, const str& rootFolder)
    : mManifestUrl(manifestUrl), mRootFolder(rootFolder) {
  // A stored manifest is the mark of an earlier commit, so the files it installed are made
  // available at once, before any download.
  if (!mManifestUrl.empty() && TFile::Exists(ManifestFile())) ScanFiles();
}

bool TManifestDownloader::IsSafePackageName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
  // Starting from '/' and testing the last character makes empty path parts fail: "maps/a.zip"
  // passes, while "maps//a.zip" and "maps/" do not. The name is later appended to local folders,
  // so it must stay a plain relative path.
  char previous = '/';
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
    if (c == '/' && previous == '/') return false;
    previous = c;
  }
  return previous != '/';
}

// Keeps the slash so the result can be appended to a folder: "maps/a.zip" gives "maps/", and
// "a.zip" gives an empty text.
std::string TManifestDownloader::FolderPart(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool TManifestDownloader::ParseManifest(const char* text, size_t length, std::vector<SManifestPackage>* packages) {
  packages->clear();
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  builder["stackLimit"] = kMaxManifestDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  try {
    // jsoncpp throws, instead of returning false, when nesting exceeds the stack limit, so both
    // outcomes have to be handled as unreadable text.
    if (!reader->parse(text, text + length, &root, &errors)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!root.isObject()) return true;
  const Json::Value& files = root["files"];
  // Valid JSON without a "files" array is a manifest with no packages, not a failure; false is
  // kept for text that does not parse.
  if (!files.isArray()) return true;
  for (const Json::Value& item : files) {
    SManifestPackage p;
    if (item.isObject()) {
      const Json::Value& file = item["file"];
      const Json::Value& checksum = item["checksum"];
      const Json::Value& url = item["url"];
      // A member that is missing or not text leaves its field empty. An empty file name then fails
      // the name check below and the item is dropped.
      if (file.isString()) p.mFile = file.asString();
      if (checksum.isString()) p.mChecksum = checksum.asString();
      if (url.isString()) p.mUrl = url.asString();
    }
    if (!IsSafePackageName(p.mFile)) {
      jxWriteDbg(str::getFormatted("ERROR TManifestDownloader: the package name %s could leave its folder and is skipped",
                                   Str(jxLogExcerpt(p.mFile.data(), p.mFile.size()))));
      continue;
    }
    packages->push_back(std::move(p));
  }
  return true;
}

bool TManifestDownloader::Start() {
  mState = kIdle;
  mDownloadList.clear();
  mChecksums.clear();
  if (mManifestUrl.empty()) return false;
  mRequest.Init(mManifestUrl, false, str());
  mRequest.DoRequest();
  mState = kManifestRequested;
  return true;
}

bool TManifestDownloader::Update() {
  switch (mState) {
    case kManifestRequested:
      return WaitForManifest();
    case kManifestReceived:
      return ProcessManifest();
    case kNextFile:
      GetNextFile();
      return true;
    case kFileInFlight:
      return WaitForFile();
    case kAllPresent:
      StageFiles();
      return true;
    case kStaged:
      return true;
    case kCommitted:
      // Reached one Update after a successful commit; the false result tells the caller that the
      // round is over.
      CullFiles();
      return false;
    default:
      return false;
  }
}

// The answer is false in every case, so a step can return it directly and end the round through
// Update. Files already downloaded stay on disk for the next round.
bool TManifestDownloader::Abandon(const str& why, bool unreachable) {
  const str line = str::getFormatted("TManifestDownloader %s: %s", mRootFolder, why);
  if (unreachable)
    jxWriteDbgVerbose(line);
  else
    jxWriteDbg(line);
  mState = kIdle;
  return false;
}

bool TManifestDownloader::WaitForManifest() {
  const int32_t status = mRequest.GetStatus();
  // Status 0 means the request is still running, so the state is kept and the next Update asks
  // again; 1 means it finished, and other values end the round.
  if (status == 0) return true;
  if (status != 1) return Abandon(str::getFormatted("the manifest %s could not be fetched", mManifestUrl), true);
  if (!Is2xx(mRequest.GetHttpStatusCode()))
    return Abandon(str::getFormatted("the manifest %s answered %d", mManifestUrl, mRequest.GetHttpStatusCode()));
  const int32_t bytes = mRequest.GetBytesReceived();
  if (bytes < 0 || static_cast<size_t>(bytes) > kMaxManifestBytes)
    return Abandon(str::getFormatted("the manifest %s of %d bytes is too large", mManifestUrl, bytes));
  const char* contents = mRequest.GetContents();
  mNewManifestText.assign(contents ? contents : "", contents ? static_cast<size_t>(bytes) : 0);
  mState = kManifestReceived;
  return ProcessManifest();
}

bool TManifestDownloader::ProcessManifest() {
  std::string stored;
  if (TFile::Exists(ManifestFile())) ReadCapped(ManifestFile(), kMaxManifestBytes, &stored);
  // The stored copy is written only by CommitFiles, so identical text means this manifest is
  // already installed and nothing has to be fetched.
  if (stored == mNewManifestText) {
    mState = kIdle;
    return false;
  }
  if (!ParseManifest(mNewManifestText.data(), mNewManifestText.size(), &mNewManifest))
    return Abandon(str::getFormatted("the manifest %s is not readable JSON", mManifestUrl));
  mDownloadList.clear();
  mChecksums.clear();
  for (const SManifestPackage& p : mNewManifest) {
    // Packages left by an earlier round are reused when their checksum still matches. If one of
    // three differs, only that one is queued; a missing file has an empty digest and is queued
    // too.
    const std::string local = DigestOf(DownloadFolder() + Str(p.mFile));
    if (local.empty() || !SameChecksum(local, p.mChecksum)) {
      mDownloadList[p.mUrl] = p.mFile;
      mChecksums[p.mUrl] = p.mChecksum;
    }
  }
  mState = kNextFile;
  GetNextFile();
  return true;
}

bool TManifestDownloader::GetNextFile() {
  // Also reached straight from ProcessManifest when all packages are already present, in which
  // case staging starts without a download.
  if (mDownloadList.empty()) {
    mState = kAllPresent;
    return StageFiles();
  }
  const auto& first = *mDownloadList.begin();
  mRequest.Init(Str(first.first), false, DownloadFolder() + Str(first.second));
  mRequest.DoRequest();
  mState = kFileInFlight;
  return true;
}

bool TManifestDownloader::WaitForFile() {
  const int32_t status = mRequest.GetStatus();
  if (status == 0) return true;
  const auto first = mDownloadList.begin();
  const str file = DownloadFolder() + Str(first->second);
  if (status != 1) return Abandon(str::getFormatted("the package %s could not be fetched", Str(first->first)), true);
  if (!Is2xx(mRequest.GetHttpStatusCode())) {
    // The body of an error answer may have been saved under the package's name, so the file is
    // removed.
    TFile::DeleteFile(file);
    return Abandon(str::getFormatted("the package %s answered %d", Str(first->first), mRequest.GetHttpStatusCode()));
  }
  const std::string digest = DigestOf(file);
  if (!SameChecksum(digest, mChecksums[first->first])) {
    TFile::DeleteFile(file);
    return Abandon(str::getFormatted("the package %s does not match its checksum and is discarded", file));
  }
  // The checksum goes first because its key is read through the iterator, which is no longer valid
  // once the download entry is erased.
  mChecksums.erase(first->first);
  mDownloadList.erase(first);
  mState = kNextFile;
  GetNextFile();
  return true;
}

bool TManifestDownloader::StageFiles() {
  // Leftovers of an earlier round go first: old staged files would mix with the new ones, and
  // CommitFiles needs the obsolete name free for its rename.
  TFile::DeleteFolder(WithoutSlash(StagingFolder()));
  TFile::DeleteFolder(WithoutSlash(ObsoleteFolder()));
  // All packages of the manifest are unpacked, not just those fetched this time, because staging
  // replaces the whole live folder. "maps/a.zip" unpacks into "maps/" under staging.
  for (const SManifestPackage& p : mNewManifest) {
    const str zip = DownloadFolder() + Str(p.mFile);
    if (!TFile::Unzip(zip, StagingFolder() + Str(FolderPart(p.mFile))))
      jxWriteDbg(str::getFormatted("TManifestDownloader: the package %s could not be unpacked", zip));
  }
  mState = kStaged;
  return true;
}

bool TManifestDownloader::CommitFiles() {
  if (mState != kStaged) return false;
  const str assets = WithoutSlash(AssetsFolder());
  const str obsolete = WithoutSlash(ObsoleteFolder());
  const str staging = WithoutSlash(StagingFolder());
  // On a first installation there is no live folder, so there is nothing to move aside or to bring
  // back.
  const bool hadAssets = TFile::DirectoryExists(assets);
  if (hadAssets && !TFile::Rename(assets, obsolete))
    return Abandon(str::getFormatted("%s could not be moved to %s; the commit is abandoned", assets, obsolete));
  if (!TFile::Rename(staging, assets)) {
    // The live files come back before anything else happens.
    if (hadAssets && !TFile::Rename(obsolete, assets))
      jxWriteDbg(str::getFormatted("ERROR TManifestDownloader: %s could not be moved back to %s", obsolete, assets));
    return Abandon(str::getFormatted("%s could not become %s; the commit is abandoned", staging, assets));
  }
  // The manifest is stored after the swap because ProcessManifest takes a matching copy as proof
  // of installation. If writing fails, the next round finds a difference and stages the files
  // again.
  const str manifestPath = TFile::TranslateResource(ManifestFile(), false);
  TSafeWriteOptions options;
  options.mLogPrefix = str::getFormatted("TManifestDownloader: %s not written", ManifestFile());
  if (manifestPath.empty() || !jxSafeWriteFile(manifestPath, mNewManifestText.data(), mNewManifestText.size(), options))
    jxWriteDbg(str::getFormatted("ERROR TManifestDownloader: %s could not be written", ManifestFile()));
  ScanFiles();
  mState = kCommitted;
  return true;
}

bool TManifestDownloader::CullFiles() {
  TFile::DeleteFolder(WithoutSlash(ObsoleteFolder()));
  mState = kIdle;
  return false;
}

void TManifestDownloader::ScanFiles() {
  const str path = WithoutSlash(TFile::TranslateResource(AssetsFolder(), false));
  // Without a live folder there is nothing to register, which is the normal case before the first
  // commit.
  if (path.empty() || !TFile::DirectoryExists(WithoutSlash(AssetsFolder()))) return;
  TFile::ScanFolderForResources(path, ".");
}
