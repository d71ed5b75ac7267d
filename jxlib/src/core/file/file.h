// The virtual file system: every file is named by a virtual name and opened
// through TFile. Names resolve through one process-wide resource map built
// from the bundle's "assets" folder (its archives, exclusion list and asset
// map) and the user, common and cache folders, later overlaid by further
// folders. Below the user, common, cache and desktop folders nothing is
// opened, read or written, through a link, and scans pass links by: a link
// placed there could lead anywhere.
//
// Configuration read: "activex" ("1": only the bundle is scanned, not the
// user, common and cache folders).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "core/file/filedata.h"
#include "base/str.h"

namespace CV52 {

class TMutex;

using TResourceMap = std::map<str, TFileLocation>;

class TFile {
 public:
  TFile();
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool Open(const str& name, _eFileMode mode);
  void Close();
  bool IsValid() const { return mData != nullptr; }
  unsigned long Read(void* buffer, unsigned long count);
  unsigned long Write(const void* buffer, unsigned long count);
  void Seek(int64_t offset, _eFileSeek origin);
  int64_t Tell();  // -1 when closed
  int64_t Size();  // 0 when closed
  bool AtEOF();    // true when closed
  void Unget();
  const void* GetBase();  // the memory of a "buffer:" file, else null

  // The textual form of the location a name resolves to, or empty. `check`
  // is set for reading and for Exists: the file must then be readable.
  static str TranslateResource(const str& name, bool check);
  // The same, typed.
  static TFileLocation TranslateLocation(const str& name, bool check);
  static bool Exists(const str& name);
  // True when what the name reads comes from the user, common, cache or
  // desktop folder (downloads land there): a name under one of their
  // roots, a file the resource map or an overlay leads into one (links
  // resolved), or an entry of an archive that lies in one. Such files were
  // written by something other than the bundle and are not trusted as
  // much: no compiled chunks, smaller pictures.
  static bool IsFromWritableFolder(const str& name);
  static bool DirectoryExists(const str& name);
  // Walks the keys below a folder in byte order: start with an empty cursor
  // and call until false.
  static bool GetNextFile(const str& folder, str* cursor, bool subfolders);
  // Registers a memory block under a (lower-cased) name; null removes it.
  static void AddMemoryFile(const str& name, const void* address, unsigned long length);
  static void ScanForResources();
  static void ScanFolderForResources(const str& folder, const str& prefix);
  static void ProcessAssetMap(const str& folder);
  static bool FileAllowed(const str& key);
  static bool InternalAddFileMask(const str& text, bool add);
  static void ShutDownFileSystem();
  static bool DeleteFile(const str& name);
  // Removes a folder of "user:" or "cache:" with everything in it, never
  // following a link; one log line says how much went, and one more names
  // each entry that could not be removed.
  static bool DeleteFolder(const str& name);
  static bool Rename(const str& oldName, const str& newName);
  // Makes the missing folders (0700) on the way to a file below a writable
  // root, never through a link. False only when a link lies on the way (one
  // line names it); a folder that cannot be made for another reason is left
  // to the write that follows to report. Names outside the writable roots
  // are left alone.
  static bool MakeFoldersFor(const str& name);
  // The user, common, cache or desktop folder a real path lies in, by its
  // text (the folder itself included), without a final "/"; empty when none.
  static str GetWritableRoot(const str& path);
  static bool Unzip(const str& zipName, const str& destination);
  static void SetUserDataDirs(const str& user, const str& common, const str& desktop, const str& cache);

  // The number of entries of the resource map (tests and benchmarks).
  static size_t GetResourceCount();
  // Opens asked of TFile since the process started, whatever their outcome;
  // tests compare two readings around what they watch.
  static uint64_t GetOpenCount();

  // Every resolved name: key -> location, in byte order of the keys.
  static TResourceMap mResourceMap;
  // Lower-case keys the scans leave out and checked translations refuse.
  static std::set<str> mIgnoredFiles;

  // The bundle's "assets" folder as a real path (set by the platform).
  static str mActiveDir;
  static str mUserDir;
  static str mCommonDir;
  static str mDesktopDir;
  static str mCacheDir;
  static bool mGlimmerly;

 private:
  std::unique_ptr<TFileData> mData;
};

// The two locks of the file system, made on first use by CheckMutexes, which
// every entry point calls first; the ignored-files lock is only ever taken
// inside the resource-map lock.
extern TMutex* gResourceMapMutex;
extern TMutex* gIgnoredFilesMutex;
void CheckMutexes();

}  // namespace CV52

// The flat interface for library adapters (zlib, image and sound decoders,
// the Lua loader). A handle is a TFile; only jx_close accepts null.
CV52::TFile* jx_open(const char* name, CV52::_eFileMode mode);
namespace CV52 {
TFile* jx_open(const str& name, _eFileMode mode);
}
void jx_close(CV52::TFile* file);
unsigned long jx_read(CV52::TFile* file, void* buffer, unsigned long count);
unsigned long jx_write(CV52::TFile* file, const void* buffer, unsigned long count);
void jx_seek(CV52::TFile* file, long offset, CV52::_eFileSeek origin);
long jx_tell(CV52::TFile* file);
int jx_eof(CV52::TFile* file);
int jx_getc(CV52::TFile* file);
void jx_ungetc(CV52::TFile* file);
char* jx_gets(CV52::TFile* file, char* buffer, int size);
int jx_error(CV52::TFile* file);
bool jx_exists(const char* name);
