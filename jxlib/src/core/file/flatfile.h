// Packed archives (".jxp", magic "JXPK"): stored resources indexed into the
// resource map at scan time and read back as files of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "core/file/file.h"
#include "core/file/filedata.h"

namespace CV52 {

class TFlatFile : public TFileData {
 public:
  ~TFlatFile() override { Close(); }

  // Indexes the archives of a real folder (file names containing ".jxp", in
  // byte order) into the map; runs under the resource-map lock.
  static void InitFlatFiles(const str& folder, TResourceMap& map);
  // Registers one archive given by its virtual name; false when it could not
  // be read or is no archive.
  static bool ReadFlatFile(TResourceMap& map, const str& archiveName);

  struct TEntry {
    str key;  // lower-cased name
    uint32_t offset;
    uint32_t length;
  };
  // Reads and checks an archive's table from an open file positioned at its
  // start. Entries whose name or data range is unsafe are left out; answers
  // false (with one log line naming `logName`) when the file is no archive or
  // its table is broken.
  static bool ReadIndex(TFile& archive, const str& logName, std::vector<TEntry>* entries);

  static size_t GetArchiveCount();
  static str GetArchiveName(int32_t index);

  bool Open(const TFileLocation& location, _eFileMode mode) override;
  void Close() override;
  void Unget() override;
  void Seek(int64_t offset, _eFileSeek origin) override;
  int64_t Size() override { return static_cast<int64_t>(mSize); }
  int64_t Tell() override { return static_cast<int64_t>(mPos); }
  unsigned long Read(void* buffer, unsigned long count) override;
  unsigned long Write(const void*, unsigned long) override { return 0; }
  bool AtEOF() override { return mEnd; }

 private:
  // The archive's descriptor, shared by every open entry of it and kept for
  // the life of the process; entries read at their own offsets, so they need
  // no shared position and no open of their own.
  int mArchiveFd = -1;
  int32_t mMode = kFileRead;
  uint64_t mOffset = 0;
  uint64_t mSize = 0;
  uint64_t mPos = 0;
  bool mEnd = true;
};

}  // namespace CV52
