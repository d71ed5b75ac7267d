// Keeps the promotion content (advertisements, e-mail capture, more-games
// data and their pictures) in step with the promotion server. A manifest
// lists zip packages with their MD5 checksums; the packages whose local copy
// differs are downloaded, every package is unpacked into a staging folder,
// and only when the game says no promotion window uses the files is the
// staging folder swapped in as the live assets folder and registered with
// the file layer, so a window never sees half-replaced files.
//
// Under the root folder: "manifest.json" (the manifest of what is live),
// "download/" (the packages, at their manifest names), "staging/" (unpacked,
// waiting), "obsolete/" (the old assets during a commit) and "assets/".
//
// The manifest and the packages are outside data: only a 2xx answer counts,
// a package name that could leave download/ or staging/ is skipped, a
// package counts as present only once its bytes match its checksum, and the
// manifest is read with a size cap and parsed with a depth limit. Nothing in
// the cache is reached through a link: a package that is a link counts as
// missing (its download replaces the link), and a link among the folders on
// a package's way fails its download, so neither reads nor writes leave the
// cache.
//
// Configuration read: "httpmaxanswerbytes" (through core/net/simplehttp.h).
//
// Main thread only; the HTTP client completes on the main run loop and is
// polled by Update.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/net/simplehttp.h"
#include "base/str.h"

// One package of a manifest.
struct SManifestPackage {
  std::string mFile;
  std::string mChecksum;
  std::string mUrl;
};

class TManifestDownloader {
 public:
  enum EState : uint32_t {
    kIdle = 0,
    kManifestRequested = 1,
    kManifestReceived = 2,
    kNextFile = 3,
    kFileInFlight = 4,
    kAllPresent = 5,
    kStaged = 6,
    kCommitted = 9,
  };

  // The most a manifest (stored or received) may hold.
  static constexpr size_t kMaxManifestBytes = 1u << 20;
  // How deep the manifest's JSON may nest.
  static constexpr int kMaxManifestDepth = 32;

  // With a URL and a manifest of an earlier commit, the committed assets
  // are registered at once.
  TManifestDownloader(const CV52::str& manifestUrl, const CV52::str& rootFolder);
  TManifestDownloader(const TManifestDownloader&) = delete;
  TManifestDownloader& operator=(const TManifestDownloader&) = delete;

  // Requests the manifest (abandoning a synchronisation that runs); false,
  // idle, without a URL.
  bool Start();
  // One step; true while a synchronisation is in progress.
  bool Update();
  // Swaps the staged packages in; only when they are staged.
  bool CommitFiles();
  // Registers the assets folder's files with the file layer.
  void ScanFiles();

  uint32_t GetState() const { return mState; }
  CV52::str ManifestFile() const { return mRootFolder + "manifest.json"; }
  CV52::str DownloadFolder() const { return mRootFolder + "download/"; }
  CV52::str StagingFolder() const { return mRootFolder + "staging/"; }
  CV52::str ObsoleteFolder() const { return mRootFolder + "obsolete/"; }
  CV52::str AssetsFolder() const { return mRootFolder + "assets/"; }

  // The manifest's packages in order; false when the text is not JSON (or
  // too deep). A name that could leave its folder is skipped with one log
  // line; a value that is not a string reads as "".
  static bool ParseManifest(const char* text, size_t length, std::vector<SManifestPackage>* packages);
  // A relative name of non-empty segments without "..", backslash, colon or
  // control character.
  static bool IsSafePackageName(const std::string& name);
  // The name up to and including its last "/", or "".
  static std::string FolderPart(const std::string& name);

 private:
  bool WaitForManifest();
  bool ProcessManifest();
  bool GetNextFile();
  bool WaitForFile();
  bool StageFiles();
  bool CullFiles();
  // Back to idle with one log line: a warning, or detail for a download
  // that could not reach its server (offline, or no server in this build),
  // which the next start tries again and a player cannot mend.
  bool Abandon(const CV52::str& why, bool unreachable = false);

  uint32_t mState = kIdle;
  CV52::TSimpleHttp mRequest;
  CV52::str mManifestUrl;
  CV52::str mRootFolder;
  // URL -> file name, in URL order: the packages still to download.
  std::map<std::string, std::string> mDownloadList;
  // URL -> checksum of the listed packages.
  std::map<std::string, std::string> mChecksums;
  std::vector<SManifestPackage> mNewManifest;
  std::string mNewManifestText;
};
