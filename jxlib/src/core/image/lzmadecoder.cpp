/*
 * Extracts one named file from a 7z archive on disk or in memory. The archive's database is parsed
 * here first, from the 32-byte start header to a main header that may itself be packed and is then
 * unpacked with liblzma. The parse yields blocks and the files laid out in them; the wanted entry
 * is checked against that, and libarchive then decodes its bytes. The parsing helpers share a
 * reader that moves forward through the header, so their calls must follow the byte layout. They
 * fail by throwing TFailure, which jxRead7zDatabase turns into false.
 */
#include "core/image/lzmadecoder.h"

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/debug.h"
#include "core/image/pvr.h"

namespace CV52 {

// ---------------------------------------------------------------------------
// In-memory input stream.

int MemoryInputStream_Look(TMemoryInputStream& s, const void** buffer, size_t* size) {
  // Relies on mPosition never passing mSize, a rule the stream functions below keep; otherwise
  // this subtraction would wrap. The position stays put, so looking twice gives the same bytes,
  // and at the end the size becomes 0 with kSzOk still returned.
  const size_t remaining = s.mSize - s.mPosition;
  if (*size > remaining) *size = remaining;
  *buffer = s.mBytes + s.mPosition;
  return kSzOk;
}

int MemoryInputStream_Skip(TMemoryInputStream& s, uint64_t offset) {
  const size_t remaining = s.mSize - s.mPosition;
  // The comparison is made in 64 bits before the offset is narrowed to size_t. A skip that is too
  // long leaves the stream at its end, unlike a failed seek, which doesn't move.
  if (offset > remaining) {
    s.mPosition = s.mSize;
    return kSzErrorInputEof;
  }
  s.mPosition += static_cast<size_t>(offset);
  return kSzOk;
}

// A short read still delivers what is left and reports the true count in `size`, along with the
// end-of-input error. With 10 bytes left, a request for 32 copies 10, sets `size` to 10 and
// returns kSzErrorInputEof. Asking for 0 bytes succeeds even at the end.
int MemoryInputStream_Read(TMemoryInputStream& s, void* destination, size_t* size) {
  const size_t remaining = s.mSize - s.mPosition;
  const size_t n = *size < remaining ? *size : remaining;
  if (n) std::memcpy(destination, s.mBytes + s.mPosition, n);
  s.mPosition += n;
  const bool all = n == *size;
  *size = n;
  return all ? kSzOk : kSzErrorInputEof;
}

// Works out the target in unsigned 64-bit arithmetic and moves only if it lies within 0 to mSize,
// the end itself included. On failure the stream stays where it was. Either way `position`
// receives the resulting absolute position, so the caller's relative offset is overwritten.
int MemoryInputStream_Seek(TMemoryInputStream& s, int64_t* position, int origin) {
  const int64_t offset = *position;
  const uint64_t size = s.mSize, current = s.mPosition;
  int result = kSzOk;
  uint64_t target = current;
  switch (origin) {
    case kSzSeekSet:
      if (offset < 0)
        result = kSzErrorRead;
      else if (static_cast<uint64_t>(offset) > size)
        result = kSzErrorInputEof;
      else
        target = static_cast<uint64_t>(offset);
      break;
    case kSzSeekCur:
      if (offset < 0) {
        // Negating after the cast to unsigned gives the right distance even for the lowest
        // int64_t, whose negation doesn't fit in a signed value.
        const uint64_t back = 0 - static_cast<uint64_t>(offset);
        if (back > current)
          result = kSzErrorRead;
        else
          target = current - back;
      } else if (static_cast<uint64_t>(offset) > size - current) {
        result = kSzErrorInputEof;
      } else {
        target = current + static_cast<uint64_t>(offset);
      }
      break;
    case kSzSeekEnd:
      if (offset > 0) {
        result = kSzErrorInputEof;
      } else {
        // Offsets from the end are zero or negative here: -32 in a 100-byte stream gives back = 32
        // and target = 68.
        const uint64_t back = 0 - static_cast<uint64_t>(offset);
        if (back > size)
          result = kSzErrorRead;
        else
          target = size - back;
      }
      break;
    default: result = kSzErrorRead; break;
  }
  if (result == kSzOk) s.mPosition = static_cast<size_t>(target);
  *position = static_cast<int64_t>(s.mPosition);
  return result;
}

// ---------------------------------------------------------------------------
// The archive database.

namespace {

constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Six signature bytes, two version bytes, a four-byte checksum and the 20 bytes it covers. Packed
// stream positions in the header are counted from the end of these 32 bytes.
constexpr size_t kSignatureHeaderSize = 32;
// A header describing texture archives is small; a packed one claiming more
// is refused before anything is decoded.
constexpr uint64_t kMaxHeaderBytes = uint64_t{16} << 20;
// No block of a texture archive decodes to more.
constexpr uint64_t kMaxBlockBytes = uint64_t{1} << 31;
constexpr uint64_t kMaxCoders = 32;

// Property ids as they appear in the header. The type is uint64_t because ids are read with
// Number(), which yields 64 bits, and compared without narrowing.
enum : uint64_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kName = 0x11,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
};

// The lengths are spelled out because this id is a single zero byte: built from a plain C string
// it would come out empty and match no stored coder.
const std::string kMethodCopy("\x00", 1);
const std::string kMethodLzma("\x03\x01\x01", 3);
const std::string kMethodLzma2("\x21", 1);
const std::string kMethodPpmd("\x03\x04\x01", 3);
// The largest dictionary or model a block may ask its decoder for.
constexpr uint64_t kMaxCoderMemory = uint64_t{256} << 20;

// Thrown with a string literal, so the pointer stays valid while the stack unwinds and no
// allocation is needed to report a failure.
struct TFailure {
  const char* mWhat;
};

// Reads the header's numbers; any read past the end or bound broken throws
// TFailure, caught once at the top.
class THeaderReader {
 public:
  THeaderReader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}

  // Can't wrap, because mPos moves only in Byte and Take, and both check against the end first.
  size_t Remaining() const { return mSize - mPos; }
  uint8_t Byte() {
    if (mPos >= mSize) throw TFailure{"the header ends early"};
    return mBytes[mPos++];
  }
  // Returns a pointer into the caller's buffer, not a copy, so it is usable only while that buffer
  // lives. The length is compared in 64 bits before it is narrowed, so a huge value can't shrink
  // into an acceptable one.
  const uint8_t* Take(uint64_t n) {
    if (n > Remaining()) throw TFailure{"the header ends early"};
    const uint8_t* p = mBytes + mPos;
    mPos += static_cast<size_t>(n);
    return p;
  }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  // The variable-length number: the leading one bits of the first byte say
  // how many bytes follow.
  uint64_t Number() {
    const uint8_t first = Byte();
    uint8_t mask = 0x80;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      // The first zero bit ends the prefix, and the bits below it become the top of the value. For
      // 0x81 0x02, the leading one bit pulls in 0x02 as the low byte; the next bit is zero, so the
      // remaining 0x01 is shifted by 8 and the result is 258. A first byte of 0xFF is followed by
      // a full eight-byte value.
      if ((first & mask) == 0) return value | (uint64_t{first & (mask - 1u)} << (8 * i));
      value |= uint64_t{Byte()} << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  // A count of things each described by at least one byte still to come.
  size_t Count(uint64_t limit = std::numeric_limits<uint64_t>::max()) {
    const uint64_t n = Number();
    if (n > Remaining() || n > limit) throw TFailure{"a count is larger than the header"};
    return static_cast<size_t>(n);
  }
  void Expect(uint64_t id, const char* what) {
    if (Number() != id) throw TFailure{what};
  }
  // Flags are packed from the highest bit down, padded to a whole byte. Ten flags take two bytes,
  // and flag 9 is bit 6 of the second.
  std::vector<bool> Bits(size_t count) {
    const uint8_t* p = Take((uint64_t{count} + 7) / 8);
    std::vector<bool> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = (p[i / 8] >> (7 - i % 8)) & 1;
    return out;
  }
  // A nonzero first byte means that everything is defined and no bit field follows; zero means
  // that one does.
  std::vector<bool> Defined(size_t count) {
    if (Byte() != 0) return std::vector<bool>(count, true);
    return Bits(count);
  }
  void Digests(size_t count) { DigestsDefined(count); }
  // Only the defined entries have a four-byte checksum stored. The values are read to move past
  // them, and just the flags are handed back.
  std::vector<bool> DigestsDefined(size_t count) {
    std::vector<bool> defined = Defined(count);
    for (bool d : defined)
      if (d) U32();
    return defined;
  }

 private:
  const uint8_t* mBytes;
  size_t mSize;
  size_t mPos = 0;
};

// Header sizes are full 64-bit values, so a wrapped sum could come out small and pass a later
// range check. Testing against the room left above `a` avoids doing the overflowing addition.
uint64_t AddChecked(uint64_t a, uint64_t b) {
  if (b > std::numeric_limits<uint64_t>::max() - a) throw TFailure{"a size overflows"};
  return a + b;
}

struct TStreams {
  std::vector<T7zFolder> mFolders;
  std::vector<bool> mFolderCrc;  // a block's checksum covers its single stream
  std::vector<std::vector<uint64_t>> mSubstreamSizes;  // per folder
};

// Turns the list of packed sizes into absolute archive offsets. The streams lie back to back from
// packPos: with packPos 0 and sizes 100 and 50, the offsets are 32 and 132 and the end is 182.
void ReadPackInfo(THeaderReader& r, uint64_t archiveSize, std::vector<uint64_t>& packOffsets,
                  std::vector<uint64_t>& packSizes) {
  const uint64_t packPos = r.Number();
  const size_t count = r.Count();
  packSizes.assign(count, 0);
  for (uint64_t id = r.Number(); id != kEnd; id = r.Number()) {
    if (id == kSize) {
      for (uint64_t& s : packSizes) s = r.Number();
    } else if (id == kCrc) {
      r.Digests(count);
    } else {
      throw TFailure{"unknown property in the packed streams"};
    }
  }
  // Offsets are computed after the property loop because the sizes arrive as one of its
  // properties; without a size property they stay zero.
  uint64_t offset = AddChecked(kSignatureHeaderSize, packPos);
  packOffsets.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    packOffsets[i] = offset;
    offset = AddChecked(offset, packSizes[i]);
  }
  // The running offset never decreases, so checking the final end covers every stream before it.
  if (offset > archiveSize) throw TFailure{"packed streams lie beyond the end of the archive"};
}

// What a coder's properties make its decoder allocate, where that is
// written in them: the LZMA and LZMA2 dictionary, the PPMd model.
uint64_t CoderMemory(const std::string& method, const std::string& props) {
  auto u32 = [&](size_t at) {
    const auto* p = reinterpret_cast<const uint8_t*>(props.data()) + at;
    return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
  };
  // The first property byte holds the coding parameters; the dictionary size follows as four
  // little-endian bytes. PPMd has the same shape, with its order first and the model size after
  // it.
  if (method == kMethodLzma && props.size() >= 5) return u32(1);
  if (method == kMethodPpmd && props.size() >= 5) return u32(1);
  if (method == kMethodLzma2 && props.size() >= 1) {
    const unsigned p = static_cast<uint8_t>(props[0]);
    // LZMA2 packs its dictionary size into one byte that steps through 2 and 3 times a power of
    // two. A value of 24 gives 2 << 23, or 16 MiB, and 25 gives 3 << 23, or 24 MiB. The largest
    // value within the limit is 32, exactly 256 MiB.
    return p >= 40 ? uint64_t{0xFFFFFFFF} : (uint64_t{2} | (p & 1)) << (p / 2 + 11);
  }
  return 0;
}

// `outBound` tells, for each output stream, whether another coder reads it.
T7zFolder ReadFolder(THeaderReader& r, std::vector<bool>& outBound) {
  T7zFolder f;
  const size_t coders = r.Count(kMaxCoders);
  if (coders == 0) throw TFailure{"a block without coders"};
  uint64_t totalIn = 0, totalOut = 0;
  for (size_t i = 0; i < coders; ++i) {
    // The low four bits give the length of the method id, 0x10 says that stream counts follow, and
    // 0x20 that properties follow. So 0x23 is a three-byte id with one input, one output and
    // properties, as LZMA has.
    const uint8_t flags = r.Byte();
    if (flags & 0xC0) throw TFailure{"a coder with alternative methods"};
    const uint8_t* id = r.Take(flags & 0x0F);
    f.mCoders.emplace_back(reinterpret_cast<const char*>(id), flags & 0x0F);
    uint64_t in = 1, out = 1;
    if (flags & 0x10) {
      in = r.Number();
      out = r.Number();
      if (in > kMaxCoders || out > kMaxCoders) throw TFailure{"a coder with too many streams"};
    }
    totalIn += in;
    totalOut += out;
    std::string props;
    if (flags & 0x20) {
      const size_t n = r.Count();
      props.assign(reinterpret_cast<const char*>(r.Take(n)), n);
    }
    f.mCoderProps.push_back(std::move(props));
  }
  if (totalOut == 0 || totalIn == 0) throw TFailure{"a block without streams"};
  // All outputs but one feed another coder, and the one left over is the block's result. Inputs
  // not fed that way come from packed streams. Two chained coders of one input and output each
  // have totalIn 2, totalOut 2, one binding and one packed stream.
  const uint64_t bindPairs = totalOut - 1;
  if (bindPairs > totalIn) throw TFailure{"a block binds more streams than it has"};
  std::vector<bool> inBound(totalIn, false);
  outBound.assign(totalOut, false);
  for (uint64_t i = 0; i < bindPairs; ++i) {
    const uint64_t in = r.Number(), out = r.Number();
    // Refusing an index that is already bound makes every binding use up a distinct input and
    // output. That is what leaves exactly one output unbound for ReadUnpackInfo to find.
    if (in >= totalIn || out >= totalOut || inBound[in] || outBound[out]) throw TFailure{"a bad stream binding"};
    inBound[in] = outBound[out] = true;
  }
  const uint64_t packed = totalIn - bindPairs;
  if (packed == 0) throw TFailure{"a block without packed streams"};
  // With a single packed stream its input is implied and no index is stored. Otherwise the indices
  // must be read to keep the reader in step, though only their range is checked.
  if (packed > 1)
    for (uint64_t i = 0; i < packed; ++i)
      if (r.Number() >= totalIn) throw TFailure{"a bad packed stream index"};
  f.mPackedStreams = static_cast<uint32_t>(packed);
  for (size_t i = 0; i < f.mCoders.size(); ++i)
    if (CoderMemory(f.mCoders[i], f.mCoderProps[i]) > kMaxCoderMemory)
      throw TFailure{"a coder asks for more than 256 MiB of memory"};
  return f;
}

// The layout is all folders first, then all their output sizes, then optional checksums. The
// binding flags from ReadFolder are therefore kept in `outs` until the sizes arrive.
void ReadUnpackInfo(THeaderReader& r, TStreams& s) {
  r.Expect(kFolder, "the blocks are missing");
  const size_t count = r.Count();
  if (r.Byte() != 0) throw TFailure{"blocks kept outside the header"};
  std::vector<std::vector<bool>> outs(count);
  s.mFolders.clear();
  for (size_t i = 0; i < count; ++i) s.mFolders.push_back(ReadFolder(r, outs[i]));
  r.Expect(kCodersUnpackSize, "the block sizes are missing");
  for (size_t i = 0; i < count; ++i) {
    bool found = false;
    // The block's size is that of its one unbound output.
    for (const bool bound : outs[i]) {
      // A size is stored for every output, bound or not, so each must be read even after the
      // wanted one is found; stopping early would leave the next block reading the wrong numbers.
      const uint64_t size = r.Number();
      if (!bound && !found) {
        s.mFolders[i].mUnpackSize = size;
        found = true;
      }
    }
    if (s.mFolders[i].mUnpackSize > kMaxBlockBytes) throw TFailure{"a block decodes to 2 GiB or more"};
  }
  s.mFolderCrc.assign(count, false);
  for (uint64_t id = r.Number(); id != kEnd; id = r.Number()) {
    if (id != kCrc) throw TFailure{"unknown property in the blocks"};
    s.mFolderCrc = r.DigestsDefined(count);
  }
}

// Splits each block into the streams of its files. Needs mFolders with their unpack sizes already
// filled in. If no stream counts are stored, mSubstreams keeps the value the folder was created
// with.
void ReadSubStreamsInfo(THeaderReader& r, TStreams& s, size_t headerSize) {
  const size_t folders = s.mFolders.size();
  uint64_t id = r.Number();
  if (id == kNumUnpackStream) {
    uint64_t total = 0;
    for (T7zFolder& f : s.mFolders) {
      const uint64_t n = r.Number();
      total += n;
      // Both tests are needed: a huge `n` could wrap `total` back to a small number, but it then
      // fails on its own.
      if (n > headerSize || total > headerSize) throw TFailure{"more streams than the header can name"};
      f.mSubstreams = static_cast<uint32_t>(n);
    }
    id = r.Number();
  }
  const bool sizes = id == kSize;
  s.mSubstreamSizes.assign(folders, {});
  for (size_t i = 0; i < folders; ++i) {
    const T7zFolder& f = s.mFolders[i];
    if (f.mSubstreams == 0) continue;
    std::vector<uint64_t>& out = s.mSubstreamSizes[i];
    uint64_t sum = 0;
    if (sizes) {
      // The last stream's size isn't stored, as it is whatever the block has left. A 100-byte
      // block with three streams stores, say, 30 and 50, and the last gets 20. A block with one
      // stream stores nothing and gets the whole size.
      for (uint32_t k = 1; k < f.mSubstreams; ++k) {
        out.push_back(r.Number());
        sum = AddChecked(sum, out.back());
      }
    } else if (f.mSubstreams > 1) {
      throw TFailure{"the sizes of a block's streams are missing"};
    }
    if (sum > f.mUnpackSize) throw TFailure{"a block's streams are larger than the block"};
    out.push_back(f.mUnpackSize - sum);
  }
  // When sizes were present, `id` still holds kSize and the next id has yet to be read. When they
  // were absent, it already holds the id to handle next.
  if (sizes) id = r.Number();
  while (id != kEnd) {
    if (id != kCrc) throw TFailure{"unknown property in the streams"};
    size_t digests = 0;
    for (size_t i = 0; i < folders; ++i) {
      const uint32_t n = s.mFolders[i].mSubstreams;
      // A block with one stream and a checksum of its own isn't listed again here, because that
      // checksum already covers the stream. Counting it would make the reader take four bytes too
      // many.
      if (n != 1 || i >= s.mFolderCrc.size() || !s.mFolderCrc[i]) digests += n;
    }
    r.Digests(digests);
    id = r.Number();
  }
}

// Gathers the three stream sections, each at most once, then joins them. The substream section is
// accepted only after the blocks, since it is sized by them.
void ReadStreamsInfo(THeaderReader& r, uint64_t archiveSize, size_t headerSize, TStreams& s) {
  std::vector<uint64_t> packOffsets, packSizes;
  bool havePack = false, haveUnpack = false, haveSub = false;
  for (uint64_t id = r.Number(); id != kEnd; id = r.Number()) {
    if (id == kPackInfo && !havePack) {
      ReadPackInfo(r, archiveSize, packOffsets, packSizes);
      havePack = true;
    } else if (id == kUnpackInfo && !haveUnpack) {
      ReadUnpackInfo(r, s);
      haveUnpack = true;
    } else if (id == kSubStreamsInfo && haveUnpack && !haveSub) {
      ReadSubStreamsInfo(r, s, headerSize);
      haveSub = true;
    } else {
      throw TFailure{"unknown or repeated property in the streams"};
    }
  }
  // Blocks take packed streams in order and without gaps. If the first uses one and the second
  // four, the second starts at packOffsets[1] and `next` ends at 5. `next` never exceeds the
  // number of streams, so the subtraction below can't wrap.
  size_t next = 0;
  for (T7zFolder& f : s.mFolders) {
    if (f.mPackedStreams > packSizes.size() - next) throw TFailure{"blocks use more packed streams than exist"};
    f.mPackOffset = packOffsets[next];
    f.mPackSize = 0;
    for (uint32_t k = 0; k < f.mPackedStreams; ++k) f.mPackSize += packSizes[next + k];
    next += f.mPackedStreams;
  }
  // Without a substream section each block counts as one stream of its full size.
  if (!haveSub) {
    s.mSubstreamSizes.assign(s.mFolders.size(), {});
    for (size_t i = 0; i < s.mFolders.size(); ++i) s.mSubstreamSizes[i] = {s.mFolders[i].mUnpackSize};
  }
}

// Reads the per-file properties first and assigns files to streams afterwards, because which files
// have data is itself one of the properties.
void ReadFilesInfo(THeaderReader& r, const TStreams& s, std::vector<T7zFile>& files) {
  const size_t count = r.Count();
  files.assign(count, T7zFile());
  std::vector<bool> emptyStream(count, false), emptyFile, attrDir(count, false);
  size_t empties = 0;
  for (uint64_t id = r.Number(); id != kEnd; id = r.Number()) {
    const size_t size = r.Count();
    // Each property gets a reader limited to its own bytes. The outer reader has already moved
    // past them, so skipped properties and unread trailing bytes don't disturb what follows.
    THeaderReader p(r.Take(size), size);
    switch (id) {
      case kEmptyStream:
        emptyStream = p.Bits(count);
        empties = 0;
        for (bool e : emptyStream) empties += e;
        // The empty-file flags have one bit for each file without a stream, not one for each file,
        // so the number of empties must be known before they can be read.
        emptyFile.assign(empties, false);
        break;
      case kEmptyFile: emptyFile = p.Bits(empties); break;
      case kName: {
        if (p.Byte() != 0) throw TFailure{"names kept outside the header"};
        for (T7zFile& f : files) {
          for (;;) {
            // Names are stored back to back as little-endian UTF-16, each ended by a zero unit, in
            // file order.
            const uint8_t* u = p.Take(2);
            const char16_t c = static_cast<char16_t>(u[0] | u[1] << 8);
            if (c == 0) break;
            f.mName.push_back(c);
          }
        }
        break;
      }
      case kWinAttributes: {
        const std::vector<bool> defined = p.Defined(count);
        if (p.Byte() != 0) throw TFailure{"attributes kept outside the header"};
        for (size_t i = 0; i < count; ++i)
          if (defined[i]) attrDir[i] = (p.U32() & 0x10) != 0;
        break;
      }
      default: break;  // times, comments and padding say nothing we use
    }
  }
  size_t folder = 0, sub = 0, emptyIndex = 0;
  uint64_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    T7zFile& f = files[i];
    if (emptyStream[i]) {
      // A file without a stream is a directory unless its empty-file flag is set. emptyIndex
      // counts just such files, to match how the flags are packed.
      const bool isFile = emptyIndex < emptyFile.size() && emptyFile[emptyIndex];
      ++emptyIndex;
      f.mIsDir = !isFile || attrDir[i];
      continue;
    }
    // Moves to the next block once the current one has given out all its streams, passing over
    // blocks that have none. With blocks of two and one streams, files A, B and C get block 0 at
    // offset 0, block 0 at A's size, and block 1 at offset 0.
    while (folder < s.mFolders.size() && sub >= s.mFolders[folder].mSubstreams) {
      ++folder;
      sub = 0;
      offset = 0;
    }
    if (folder >= s.mFolders.size()) throw TFailure{"more files with data than streams"};
    f.mHasStream = true;
    f.mIsDir = attrDir[i];
    f.mFolder = static_cast<int>(folder);
    f.mFolderOffset = offset;
    f.mSize = s.mSubstreamSizes[folder][sub];
    offset += f.mSize;
    ++sub;
  }
}

// A block of one stored, LZMA or LZMA2 coder, as 7z writes its packed header.
std::vector<uint8_t> DecodeFolder(const uint8_t* archive, uint64_t archiveSize, const T7zFolder& f) {
  if (f.mCoders.size() != 1 || f.mPackedStreams != 1) throw TFailure{"a packed header with several coders"};
  if (f.mUnpackSize > kMaxHeaderBytes) throw TFailure{"a packed header claims more than 16 MiB"};
  if (f.mPackOffset > archiveSize || f.mPackSize > archiveSize - f.mPackOffset)
    throw TFailure{"a packed header lies beyond the end of the archive"};
  const uint8_t* in = archive + f.mPackOffset;
  const size_t inSize = static_cast<size_t>(f.mPackSize);
  std::vector<uint8_t> out(static_cast<size_t>(f.mUnpackSize));
  const std::string& method = f.mCoders[0];
  const std::string& props = f.mCoderProps[0];
  if (method == kMethodCopy) {
    if (inSize < out.size()) throw TFailure{"a stored header is cut short"};
    if (!out.empty()) std::memcpy(out.data(), in, out.size());
    return out;
  }
  lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (method == kMethodLzma)
    filters[0].id = LZMA_FILTER_LZMA1;
  else if (method == kMethodLzma2)
    filters[0].id = LZMA_FILTER_LZMA2;
  else
    throw TFailure{"a packed header with an unknown method"};
  if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const uint8_t*>(props.data()), props.size()) !=
      LZMA_OK)
    throw TFailure{"a packed header with bad coder properties"};
  // The dictionary never needs to exceed what is decoded.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  // A header of 10,000 bytes that declares a 64 MiB dictionary gets one of 10,000 bytes, and very
  // small headers get liblzma's minimum.
  options->dict_size = std::max<uint32_t>(LZMA_DICT_SIZE_MIN, std::min<uint64_t>(options->dict_size, out.size()));
  lzma_stream z = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_decoder(&z, filters);
  // lzma_properties_decode allocated these options with malloc, as it was given no allocator. They
  // are released before `ret` is tested so that both outcomes free them.
  free(filters[0].options);
  if (ret != LZMA_OK) throw TFailure{"a packed header the decoder refuses"};
  z.next_in = in;
  z.avail_in = inSize;
  z.next_out = out.data();
  z.avail_out = out.size();
  // Without progress the decoder answers LZMA_BUF_ERROR, which ends a cut stream.
  do {
    ret = lzma_code(&z, LZMA_FINISH);
  } while (ret == LZMA_OK && z.avail_out > 0);
  // Success is judged by the byte count and not by `ret`, because the loop may stop with the
  // output full before the decoder reports an end. The count is taken before lzma_end, which has
  // to run before anything can throw.
  const size_t got = out.size() - z.avail_out;
  lzma_end(&z);
  if (got != out.size()) throw TFailure{"a packed header is cut short"};
  return out;
}

void ReadHeader(THeaderReader& r, uint64_t archiveSize, size_t headerSize, std::vector<T7zFolder>& folders,
                std::vector<T7zFile>& files) {
  TStreams main;
  for (uint64_t id = r.Number(); id != kEnd; id = r.Number()) {
    if (id == kArchiveProperties) {
      // Each archive property is an id, a length and that many bytes; it is stepped over.
      for (uint64_t p = r.Number(); p != kEnd; p = r.Number()) r.Take(r.Count());
    } else if (id == kAdditionalStreamsInfo) {
      TStreams ignored;
      // Parsed just to move the reader past it; the result is dropped.
      ReadStreamsInfo(r, archiveSize, headerSize, ignored);
    } else if (id == kMainStreamsInfo) {
      ReadStreamsInfo(r, archiveSize, headerSize, main);
    } else if (id == kFilesInfo) {
      // Files with data are matched to the blocks in `main`, so the main streams have to come
      // earlier in the header; without them such a file is refused.
      ReadFilesInfo(r, main, files);
    } else {
      throw TFailure{"unknown property in the header"};
    }
  }
  folders = std::move(main.mFolders);
}

}  // namespace

// Returns true with the blocks and files in `out`, or false with `out` empty and the reason in
// `why` if that isn't null. An archive with no header at all counts as a valid empty one.
bool jxRead7zDatabase(const uint8_t* bytes, size_t size, T7zDatabase& out, str* why) {
  out = T7zDatabase();
  try {
    TMemoryInputStream stream{bytes, size, 0};
    uint8_t start[kSignatureHeaderSize];
    size_t got = sizeof start;
    if (!bytes || MemoryInputStream_Read(stream, start, &got) != kSzOk) throw TFailure{"shorter than its signature"};
    if (std::memcmp(start, kSignature, sizeof kSignature) != 0) throw TFailure{"no 7z signature"};
    if (start[6] != 0) throw TFailure{"an unknown major version"};
    THeaderReader sh(start + 8, 24);
    const uint32_t startCrc = sh.U32();
    // The checksum covers the 20 bytes that locate the main header, so it is tested before they
    // are used.
    if (crc32(0, start + 12, 20) != startCrc) throw TFailure{"the start header's checksum is wrong"};
    const uint64_t nextOffset = uint64_t{sh.U32()} | uint64_t{sh.U32()} << 32;
    const uint64_t nextSize = uint64_t{sh.U32()} | uint64_t{sh.U32()} << 32;
    const uint32_t nextCrc = sh.U32();
    if (nextSize == 0) return true;  // an empty archive
    const uint64_t rest = size - kSignatureHeaderSize;
    // Written as a subtraction because the sum of the two 64-bit values could wrap. Once it
    // passes, the seek and look below stay within the archive, which is why their results aren't
    // tested.
    if (nextOffset > rest || nextSize > rest - nextOffset) throw TFailure{"the header lies beyond the end"};
    int64_t where = static_cast<int64_t>(kSignatureHeaderSize + nextOffset);
    MemoryInputStream_Seek(stream, &where, kSzSeekSet);
    const void* look = nullptr;
    size_t lookSize = static_cast<size_t>(nextSize);
    MemoryInputStream_Look(stream, &look, &lookSize);
    const uint8_t* header = static_cast<const uint8_t*>(look);
    if (crc32(0, header, static_cast<uInt>(nextSize)) != nextCrc) throw TFailure{"the header's checksum is wrong"};

    std::vector<uint8_t> decoded;
    size_t headerSize = static_cast<size_t>(nextSize);
    // A packed header decodes to another header, which may be packed again. Up to four layers are
    // unwrapped; the limit ends a chain that keeps leading to further packed headers. `decoded`
    // lives outside the loop because `header` points into it on the next round.
    for (int depth = 0;; ++depth) {
      THeaderReader r(header, headerSize);
      const uint64_t id = r.Number();
      if (id == kHeader) {
        ReadHeader(r, size, headerSize, out.mFolders, out.mFiles);
        break;
      }
      if (id != kEncodedHeader || depth == 4) throw TFailure{"no header"};
      TStreams packed;
      ReadStreamsInfo(r, size, headerSize, packed);
      if (packed.mFolders.empty()) throw TFailure{"a packed header without a block"};
      decoded = DecodeFolder(bytes, size, packed.mFolders[0]);
      header = decoded.data();
      headerSize = decoded.size();
    }
    for (const T7zFolder& f : out.mFolders)
      if (f.mPackOffset > size || f.mPackSize > size - f.mPackOffset)
        throw TFailure{"a block lies beyond the end of the archive"};
    return true;
  } catch (const TFailure& failure) {
    if (why) *why = failure.mWhat;
    out = T7zDatabase();
    return false;
  } catch (const std::bad_alloc&) {
    if (why) *why = "out of memory";
    out = T7zDatabase();
    return false;
  }
}

// ---------------------------------------------------------------------------
// Utilities and extraction.

std::vector<uint8_t> TLzmaDecoderUtils::GetFileBytes(const char* path, unsigned long& size) {
  size = 0;
  std::vector<uint8_t> out;
  if (!path || !*path) return out;
  FILE* f = std::fopen(path, "rb");
  if (!f) return out;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    jxWriteDbg(str::getFormatted("LZMA DECODER UTILS ERROR: Failed to determnine size of file '%s'!", path));
    std::fclose(f);
    return out;
  }
  // Texture archives are read whole; one larger than a block can hold is
  // treated as the allocation failure it would become.
  if (static_cast<uint64_t>(length) > kMaxBlockBytes) {
    jxWriteDbg(str::getFormatted("LZMA DECODER UTILS ERROR: Failed to read file '%s'! Out of memory!", path));
    std::fclose(f);
    return out;
  }
  out.resize(static_cast<size_t>(length));
  if (length > 0 && std::fread(out.data(), 1, out.size(), f) != out.size()) {
    jxWriteDbg(str::getFormatted("LZMA DECODER UTILS ERROR: Failed to read file '%s'! Read error!", path));
    std::fclose(f);
    out.clear();
    return out;
  }
  std::fclose(f);
  size = static_cast<unsigned long>(length);
  return out;
}

// Accepts ASCII alone, where a UTF-16 unit and its UTF-8 byte have the same value. Any other
// character gives false, with `out` holding the part before it.
bool TLzmaDecoderUtils::Utf16ToUtf8String(const char16_t* text, std::string& out) {
  out.clear();
  if (!text) return false;
  for (; *text; ++text) {
    if (*text > 127) return false;
    out.push_back(static_cast<char>(*text));
  }
  return true;
}

bool TLzmaDecoder::ExtractDiskArchiveEntryToMemory(const char* archive, const char* entry,
                                                   std::vector<uint8_t>& out) {
  out.clear();
  if (!archive || !*archive) return false;
  unsigned long size = 0;
  const std::vector<uint8_t> bytes = TLzmaDecoderUtils::GetFileBytes(archive, size);
  if (size == 0) return false;
  // `bytes` owns the archive for the length of this call; the entry is copied into `out`, so
  // nothing refers to it afterwards.
  return ExtractMemoryArchiveEntryToMemory(bytes.data(), bytes.size(), entry, out);
}

bool TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(const void* archiveBytes, size_t archiveSize, const char* entry,
                                                     std::vector<uint8_t>& out) {
  out.clear();
  if (!entry || !*entry || !archiveBytes || archiveSize == 0) return false;
  T7zDatabase db;
  str why;
  if (!jxRead7zDatabase(static_cast<const uint8_t*>(archiveBytes), archiveSize, db, &why)) {
    jxWriteDbg(str::getFormatted("7z archive refused: %s", why));
    return false;
  }
  const T7zFile* found = nullptr;
  for (const T7zFile& f : db.mFiles) {
    std::string name;
    // An empty or non-ASCII name met before the match fails the whole lookup, not just that file.
    // Names after the match aren't looked at, and the first of several equal names wins.
    if (f.mName.empty() || !TLzmaDecoderUtils::Utf16ToUtf8String(f.mName.c_str(), name)) return false;
    if (name == entry) {
      found = &f;
      break;
    }
  }
  // Directories and empty entries count as failure, and the size is bounded before the output
  // buffer is allocated from it.
  if (!found || found->mIsDir || !found->mHasStream || found->mSize == 0 || found->mSize >= kMaxBlockBytes ||
      found->mSize > kMaxPvrBytes)
    return false;
  const T7zFolder& block = db.mFolders[static_cast<size_t>(found->mFolder)];
  // The entry must fill its block alone: a 100-byte file at the start of a 300-byte block is
  // refused.
  if (found->mFolderOffset != 0 || block.mUnpackSize != found->mSize) {
    jxWriteDbg(str::getFormatted("7z entry %s shares its block with other files", entry));
    return false;
  }

  // The database is sound: let the archive library decode the entry.
  archive* a = archive_read_new();
  if (!a) return false;
  archive_read_support_format_7zip(a);
  bool ok = false;
  if (archive_read_open_memory(a, archiveBytes, archiveSize) == ARCHIVE_OK) {
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      const char* name = archive_entry_pathname(e);
      if (!name || std::strcmp(name, entry) != 0) continue;
      // Both parsers must agree on the size, since the buffer is sized from our own database.
      if (archive_entry_size(e) != static_cast<int64_t>(found->mSize)) break;
      out.resize(static_cast<size_t>(found->mSize));
      size_t got = 0;
      while (got < out.size()) {
        // One call may return fewer bytes than asked for, so reading goes on until the buffer is
        // full. Zero means the data ended early and a negative value is an error; both leave `got`
        // short and the result false.
        const la_ssize_t n = archive_read_data(a, out.data() + got, out.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      ok = got == out.size();
      break;
    }
  }
  archive_read_free(a);
  if (!ok) out.clear();
  return ok;
}

}  // namespace CV52
