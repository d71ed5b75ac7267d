// Entries of 7z archives (".pv7" textures). Before the archive library sees
// an archive, our own reader walks its database: every count and size is
// checked against the bytes present, so a lying header cannot make anything
// allocate what it claims, and the reader knows where each file lies in its
// decoded block, which the library does not tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/str.h"

namespace CV52 {

// Result codes of the 7z input streams.
constexpr int kSzOk = 0;
constexpr int kSzErrorInputEof = 6;
constexpr int kSzErrorRead = 8;

// Seek origins of the input streams.
constexpr int kSzSeekSet = 0;
constexpr int kSzSeekCur = 1;
constexpr int kSzSeekEnd = 2;

// A read-only stream over bytes in memory; the position runs from 0 to size.
struct TMemoryInputStream {
  const uint8_t* mBytes = nullptr;
  size_t mSize = 0;
  size_t mPosition = 0;
};

// Hands out the bytes from the current position; *size becomes what remains
// when that is less.
int MemoryInputStream_Look(TMemoryInputStream& s, const void** buffer, size_t* size);
// Moves forward; past the end it stops at the end and answers kSzErrorInputEof.
int MemoryInputStream_Skip(TMemoryInputStream& s, uint64_t offset);
// Copies up to *size bytes; a short copy lowers *size and answers kSzErrorInputEof.
int MemoryInputStream_Read(TMemoryInputStream& s, void* destination, size_t* size);
// *position is the offset in, the new position out (unchanged on failure).
int MemoryInputStream_Seek(TMemoryInputStream& s, int64_t* position, int origin);

struct T7zFolder {
  uint64_t mPackOffset = 0;  // of its first packed stream, from the start of the archive
  uint64_t mPackSize = 0;
  uint64_t mUnpackSize = 0;  // of the decoded block
  uint32_t mSubstreams = 1;
  std::vector<std::string> mCoders;  // method ids as raw bytes
  std::vector<std::string> mCoderProps;
  uint32_t mPackedStreams = 1;
};

struct T7zFile {
  std::u16string mName;
  bool mHasStream = false;
  bool mIsDir = false;
  uint64_t mSize = 0;
  int mFolder = -1;           // block holding the data, -1 without data
  uint64_t mFolderOffset = 0; // where the data starts in the decoded block
};

struct T7zDatabase {
  std::vector<T7zFolder> mFolders;
  std::vector<T7zFile> mFiles;
};

// Blocks and files of a 7z archive held in memory; on failure `why` says
// what was wrong.
bool jxRead7zDatabase(const uint8_t* bytes, size_t size, T7zDatabase& out, str* why = nullptr);

class TLzmaDecoderUtils {
 public:
  // A real file read whole with the C library; `size` is 0 after any failure.
  static std::vector<uint8_t> GetFileBytes(const char* path, unsigned long& size);
  // NUL-terminated 16-bit text to bytes; fails on any unit above 127.
  static bool Utf16ToUtf8String(const char16_t* text, std::string& out);
};

// 7z entries. The entry must be a file of more than 0 and less than 2^31
// bytes that fills a decoded block by itself. On success `out` holds its bytes.
class TLzmaDecoder {
 public:
  static bool ExtractDiskArchiveEntryToMemory(const char* archive, const char* entry, std::vector<uint8_t>& out);
  static bool ExtractMemoryArchiveEntryToMemory(const void* archiveBytes, size_t archiveSize, const char* entry,
                                                std::vector<uint8_t>& out);
};

}  // namespace CV52
