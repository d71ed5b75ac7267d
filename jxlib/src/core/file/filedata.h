// File back ends: where a resolved virtual name is read from or written to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/str.h"

namespace CV52 {

// Open modes. Numbers are stored and passed around; keep them.
enum _eFileMode : int32_t {
  kFileRead = 0,
  kFileWrite = 1,   // create or truncate
  kFileAppend = 2,
  kFileUpdate = 3,  // read and update
};

// Seek origins. Unlike the C library (0 start, 1 current), the engine counts
// 0 from the current position and 1 from the start; every caller, library
// adapters included, passes these numbers and adapters translate.
enum _eFileSeek : int32_t {
  kSeekCurrent = 0,
  kSeekStart = 1,
  kSeekEnd = 2,
};

// Where a resolved name lives. Typed, so that no file name can ever be read
// as a memory address or an archive entry; ToText is for logs and for the
// callers that ask for the textual form.
struct TFileLocation {
  enum EKind { kNone, kPath, kArchive, kMemory };
  EKind mKind = kNone;
  str mPath;                       // kPath: a real path
  int32_t mArchive = -1;           // kArchive: index in the archive list
  uint64_t mOffset = 0;            // kArchive: offset of the entry's data
  uint64_t mLength = 0;            // kArchive, kMemory: length in bytes
  const void* mAddress = nullptr;  // kMemory: the block
  bool mWritableRoot = false;      // kPath below "user:", "cache:", "common:" or "desktop:"

  static TFileLocation Path(const str& path, bool writableRoot = false) {
    TFileLocation l;
    l.mKind = kPath;
    l.mPath = path;
    l.mWritableRoot = writableRoot;
    return l;
  }
  static TFileLocation Archive(int32_t index, uint64_t offset, uint64_t length) {
    TFileLocation l;
    l.mKind = kArchive;
    l.mArchive = index;
    l.mOffset = offset;
    l.mLength = length;
    return l;
  }
  static TFileLocation Memory(const void* address, uint64_t length) {
    TFileLocation l;
    l.mKind = kMemory;
    l.mAddress = address;
    l.mLength = length;
    return l;
  }
  bool IsValid() const { return mKind != kNone; }
  // "@index:offset,length", "&address,length" or the path.
  str ToText() const;
};

// The interface every back end implements. Positions and sizes are 64-bit.
class TFileData {
 public:
  virtual ~TFileData() = default;
  virtual bool Open(const TFileLocation& location, _eFileMode mode) = 0;
  virtual void Close() = 0;
  virtual void Unget() = 0;
  virtual void Seek(int64_t offset, _eFileSeek origin) = 0;
  virtual int64_t Size() = 0;
  virtual int64_t Tell() = 0;
  virtual unsigned long Read(void* buffer, unsigned long count) = 0;
  virtual unsigned long Write(const void* buffer, unsigned long count) = 0;
  virtual bool AtEOF() = 0;
  virtual const void* GetBase() { return nullptr; }
};

// A file on disk, through a buffered C stream.
class TDiskFileData : public TFileData {
 public:
  ~TDiskFileData() override { Close(); }
  bool Open(const TFileLocation& location, _eFileMode mode) override;
  void Close() override;
  void Unget() override;
  void Seek(int64_t offset, _eFileSeek origin) override;
  int64_t Size() override;
  int64_t Tell() override;
  unsigned long Read(void* buffer, unsigned long count) override;
  unsigned long Write(const void* buffer, unsigned long count) override;
  bool AtEOF() override;
  // Takes an open descriptor of a regular file (opened by the caller for
  // `mode`) as this back end's stream; the descriptor is closed on failure.
  bool Adopt(int fd, _eFileMode mode);

 private:
  FILE* mFile = nullptr;
  int32_t mLastByte = -1;
};

// A registered block of memory, read-only; the block is not owned.
class TMemoryFile : public TFileData {
 public:
  bool Open(const TFileLocation& location, _eFileMode mode) override;
  void Close() override;
  void Unget() override { Seek(-1, kSeekCurrent); }
  void Seek(int64_t offset, _eFileSeek origin) override;
  int64_t Size() override { return static_cast<int64_t>(mSize); }
  int64_t Tell() override { return static_cast<int64_t>(mPos); }
  unsigned long Read(void* buffer, unsigned long count) override;
  unsigned long Write(const void*, unsigned long) override { return 0; }
  bool AtEOF() override { return mPos == mSize; }

 private:
  const uint8_t* mBase = nullptr;
  uint64_t mPos = 0;
  uint64_t mSize = 0;
  int32_t mMode = kFileRead;
};

// "buffer:": a growable memory file.
class TStringFileData : public TFileData {
 public:
  bool Open(const TFileLocation& location, _eFileMode mode) override;
  void Close() override;
  void Unget() override;
  void Seek(int64_t offset, _eFileSeek origin) override;
  int64_t Size() override { return static_cast<int64_t>(mSize); }
  int64_t Tell() override { return static_cast<int64_t>(mPos); }
  unsigned long Read(void* buffer, unsigned long count) override;
  unsigned long Write(const void* buffer, unsigned long count) override;
  bool AtEOF() override { return mEnd; }
  // The bytes written so far; null before the first write.
  const void* GetBase() override { return mBuffer.empty() ? nullptr : mBuffer.data(); }

 private:
  int32_t mMode = kFileRead;
  std::vector<uint8_t> mBuffer;  // capacity is the vector's size
  uint64_t mSize = 0;
  uint64_t mPos = 0;
  bool mEnd = true;
};

// The entries of a real folder, in byte order of their names ("." and ".."
// never appear).
class TDirectorySearch {
 public:
  explicit TDirectorySearch(const str& folder);
  // The next entry's name and true, or false once the listing is exhausted.
  // With a null flag pointer sub-folders are skipped; otherwise the flag says
  // whether the entry is a folder (a link to a folder counts as one). When
  // `isLink` is given it says whether the entry itself is a symbolic link.
  bool GetNextFile(str* name, bool* isFolder, bool* isLink = nullptr);
  bool IsOpen() const { return mOpened; }

 private:
  struct TEntry {
    str name;
    bool folder;
    bool link;
  };
  std::vector<TEntry> mEntries;
  size_t mNext = 0;
  bool mOpened = false;
};

// Moves a memory back end's position by the shared rules: origin 0 adds,
// 1 sets, 2 counts from the end; a position past the end (a negative one
// included) becomes the end. Answers false when it was clamped.
bool jxSeekMemoryPosition(uint64_t* pos, uint64_t size, int64_t offset, _eFileSeek origin);

}  // namespace CV52
