/*
 * Plays IMA4 sound from CAF files as 16-bit little-endian samples, decoded on demand. Register
 * ties the builder to the "caf" extension; the builder's Create makes a source and calls
 * InitFromFile, which has jxReadCafInfo check the file's whole structure before any field is kept.
 * Read then turns a byte position in the decoded stream into a packet number, loads packets in
 * batches and decodes them block by block. It relies on the limits checked at opening. A source's
 * mutex guards its file, while the packet buffer belongs to the reading thread.
 */
#include "core/sound/ima4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/debug.h"
#include "core/file/file.h"

namespace CV52 {

namespace {

// Quantiser steps, indexed 0 to 88; the decoder clamps its index to that range before each
// look-up.
const int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// How far a 4-bit code moves the step index: small magnitudes lower it by one, large ones raise it
// by up to eight. Bit 3 is only the sign, so both halves are the same.
const int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// A file with more chunks than this is not a sound file.
constexpr int kMaxChunks = 4096;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Each high byte is widened to unsigned before its shift; as a plain int, a first byte of 0x80 or
// more would run into the sign bit.
uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }
uint64_t Be64(const uint8_t* p) { return (uint64_t{Be32(p)} << 32) | Be32(p + 4); }

double BeF64(const uint8_t* p) {
  const uint64_t bits = Be64(p);
  double value;
  // Copies the bits rather than casting the pointer, which the aliasing rules forbid.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool ReadAt(TFile& file, int64_t offset, void* buffer, unsigned long count) {
  file.Seek(offset, kSeekStart);
  // A short read counts as failure, so callers never look at a partly filled buffer.
  return file.Read(buffer, count) == count;
}

// Always answers false, so a check can store its reason and leave in one statement; `reason` must
// not be null.
bool RefuseCaf(str* reason, const str& text) {
  *reason = text;
  return false;
}

// Packs a tag in the byte order Be32 reads, so "caff" becomes 0x63616666. The array of five is
// four letters and the closing zero.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t{static_cast<uint8_t>(s[0])} << 24) | (uint32_t{static_cast<uint8_t>(s[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[2])} << 8) | static_cast<uint8_t>(s[3]);
}

}  // namespace

// Walks all chunks first and judges the description afterwards, so chunks may come in any order.
// `info` is written only after the last check has passed, `reason` only on refusal.
bool jxReadCafInfo(TFile& file, TCafInfo* info, str* reason) {
  const int64_t size = file.Size();
  uint8_t header[8];
  if (size < 8 || !ReadAt(file, 0, header, sizeof header)) return RefuseCaf(reason, "too short for a CAF header");
  if (Be32(header) != FourCC("caff")) return RefuseCaf(reason, "not a CAF file");
  if (Be16(header + 4) != 1) return RefuseCaf(reason, str::getFormatted("CAF version %d", int{Be16(header + 4)}));

  bool haveDesc = false, havePakt = false, haveData = false;
  uint8_t desc[32];
  int64_t paktPackets = 0, dataOffset = 0, dataSize = 0;
  int64_t pos = 8;
  for (int chunks = 0; pos < size; ++chunks) {
    // Even an empty chunk advances by its 12-byte header, so the walk ends anyway; the limit
    // bounds the number of small reads.
    if (chunks == kMaxChunks) return RefuseCaf(reason, str::getFormatted("more than %d chunks", kMaxChunks));
    uint8_t chunk[12];
    if (size - pos < 12 || !ReadAt(file, pos, chunk, sizeof chunk))
      return RefuseCaf(reason, str::getFormatted("truncated chunk header at byte %lld", static_cast<long long>(pos)));
    const uint32_t type = Be32(chunk);
    int64_t chunkSize = static_cast<int64_t>(Be64(chunk + 4));
    const int64_t body = pos + 12;
    // Only the data chunk may leave its size open with -1; a negative size on any other chunk is
    // refused just below.
    if (type == FourCC("data") && chunkSize == -1) chunkSize = size - body;  // runs to the end of the file
    if (chunkSize < 0)
      return RefuseCaf(reason,
                       str::getFormatted("chunk at byte %lld has a negative size", static_cast<long long>(pos)));
    // Compared by subtraction, since body + chunkSize could overflow for a huge claimed size. The
    // header check above ensures that body is at most size.
    if (chunkSize > size - body) {
      if (type == FourCC("data"))
        return RefuseCaf(reason,
                         str::getFormatted("truncated data: the data chunk claims %lld bytes, the file holds %lld",
                                           static_cast<long long>(chunkSize), static_cast<long long>(size - body)));
      return RefuseCaf(reason, str::getFormatted("truncated chunk at byte %lld", static_cast<long long>(pos)));
    }
    if (type == FourCC("desc")) {
      if (haveDesc) return RefuseCaf(reason, "two stream descriptions");
      // A longer description is accepted, and only its first 32 bytes are read.
      if (chunkSize < 32 || !ReadAt(file, body, desc, sizeof desc))
        return RefuseCaf(reason,
                         str::getFormatted("stream description of %lld bytes", static_cast<long long>(chunkSize)));
      haveDesc = true;
    } else if (type == FourCC("pakt")) {
      uint8_t pakt[24];
      if (chunkSize < 24 || !ReadAt(file, body, pakt, sizeof pakt))
        return RefuseCaf(reason, str::getFormatted("packet table of %lld bytes", static_cast<long long>(chunkSize)));
      paktPackets = static_cast<int64_t>(Be64(pakt));
      if (paktPackets < 0) return RefuseCaf(reason, "negative packet count");
      havePakt = true;
    } else if (type == FourCC("data")) {
      if (haveData) return RefuseCaf(reason, "two data chunks");
      if (chunkSize < 4) return RefuseCaf(reason, "data chunk without its edit count");
      // The sound starts after the 4-byte edit count. A chunk size of 3404 leaves 3400 bytes,
      // which is 100 mono packets of 34.
      dataOffset = body + 4;
      dataSize = chunkSize - 4;
      haveData = true;
    }
    // Chunks of other types are stepped over unread.
    pos = body + chunkSize;
  }

  if (!haveDesc) return RefuseCaf(reason, "no stream description");
  const double rate = BeF64(desc);
  const uint32_t format = Be32(desc + 8);
  const uint32_t bytesPerPacket = Be32(desc + 16);
  const uint32_t framesPerPacket = Be32(desc + 20);
  const uint32_t channels = Be32(desc + 24);
  if (format != FourCC("ima4")) return RefuseCaf(reason, str::getFormatted("format 0x%08x is not IMA4", format));
  if (framesPerPacket != kIma4FramesPerPacket)
    return RefuseCaf(reason, str::getFormatted("%u frames per packet, IMA4 has 64", framesPerPacket));
  if (channels < 1 || channels > 2)
    return RefuseCaf(reason, str::getFormatted("%u channels; only mono and stereo play", channels));
  // 34 bytes for mono and 68 for stereo. This also guarantees that the division by bytesPerPacket
  // below is not by zero.
  if (bytesPerPacket != kIma4BlockBytes * channels)
    return RefuseCaf(reason, str::getFormatted("%u bytes per packet, IMA4 with %u channels has %u", bytesPerPacket,
                                               channels, kIma4BlockBytes * channels));
  // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
  if (!(rate >= 1000.0 && rate <= 192000.0)) return RefuseCaf(reason, str::getFormatted("sample rate %f", rate));
  if (!haveData) return RefuseCaf(reason, "no audio data");

  const int64_t available = dataSize / bytesPerPacket;
  if (havePakt && paktPackets > available)
    return RefuseCaf(reason, str::getFormatted("the packet table counts %lld packets, the data holds %lld",
                                               static_cast<long long>(paktPackets), static_cast<long long>(available)));
  // The packet table may count fewer packets than the data holds, and then the surplus is not
  // played. Without a table every whole packet counts.
  const int64_t packets = havePakt ? paktPackets : available;
  // Byte positions of the decoded stream are 32-bit.
  const int64_t maxPackets = 0xFFFFFFFFll / (kIma4FramesPerPacket * 2 * channels);
  // A mono packet decodes to 128 bytes, which allows 33554431 packets; stereo allows half as many.
  // The limit also keeps the narrowing to 32 bits below exact.
  if (packets > maxPackets)
    return RefuseCaf(reason, str::getFormatted("%lld packets are too many", static_cast<long long>(packets)));

  info->mSampleRate = rate;
  info->mChannels = channels;
  info->mBytesPerPacket = bytesPerPacket;
  info->mFramesPerPacket = framesPerPacket;
  info->mPacketCount = static_cast<uint32_t>(packets);
  info->mDataOffset = dataOffset;
  // For example, 1000 packets at 32000 Hz are 64000 frames, or 2 seconds.
  info->mSeconds = static_cast<double>(packets) * kIma4FramesPerPacket / rate;
  return true;
}

// Decodes one channel's block into 64 samples written `stride` apart. The block's first two bytes
// set the starting state, so nothing carries over from the block before and Read can begin at any
// packet.
void jxDecodeIma4Block(const uint8_t* block, int16_t* out, int stride) {
  // The top nine bits are the predictor and the low seven the step index: bytes 0x12 0x9A give
  // predictor 0x1280 (4736) and index 26. The cast restores the sign.
  int predictor = static_cast<int16_t>((block[0] << 8) | (block[1] & 0x80));
  // Seven bits reach 127, past the end of the step table.
  int index = std::min(block[1] & 0x7F, 88);
  int step = kStepTable[index];
  for (uint32_t i = 2; i < kIma4BlockBytes; ++i) {
    // The low half of each byte is the earlier sample.
    for (int nibble : {block[i] & 0x0F, block[i] >> 4}) {
      // Builds about (magnitude + 1/2) * step / 4 from shifts, each rounded down on its own. Code
      // 5 at step 16 gives 2 + 16 + 4 = 22; the index then rises by 4, from 8 to 12, and the next
      // step is 23.
      int diff = step >> 3;
      if (nibble & 4) diff += step;
      if (nibble & 2) diff += step >> 1;
      if (nibble & 1) diff += step >> 2;
      // Saturates at the 16-bit limits; wrapping round would turn a loud peak into a click.
      predictor = std::clamp((nibble & 8) ? predictor - diff : predictor + diff, -32768, 32767);
      index = std::clamp(index + kIndexTable[nibble], 0, 88);
      step = kStepTable[index];
      *out = static_cast<int16_t>(predictor);
      out += stride;
    }
  }
}

}  // namespace CV52

using CV52::str;
using CV52::TMutexHold;

namespace {

// Packets read from the file in one go; bounds the shared buffer whatever
// a caller asks for.
constexpr uint32_t kChunkPackets = 1024;

// The packets read from the file, one buffer per thread that reads (only
// ever grown): a read of one sound never waits for a read of another.
struct TPacketBuffer {
  std::unique_ptr<uint8_t[]> mBytes;
  // Bytes allocated; 0 after a failed allocation, so the next read tries again.
  uint32_t mSize = 0;
};
thread_local TPacketBuffer sPackets;

}  // namespace

TIma4DataSource::~TIma4DataSource() {
  TMutexHold hold(mMutex);
  mFile.reset();
}

bool TIma4DataSource::InitFromFile(const str& name, bool) {
  TMutexHold hold(mMutex);
  mName = name;
  mFile = std::make_unique<CV52::TFile>();
  if (!mFile->Open(name, CV52::kFileRead)) {
    // On either failure mFile is dropped, and Read on such a source answers 0.
    CV52::jxWriteDbg(str::getFormatted("Error opening audio TFile : %s", jxLogExcerpt(name)));
    mFile.reset();
    return false;
  }
  CV52::TCafInfo info;
  str reason;
  if (!CV52::jxReadCafInfo(*mFile, &info, &reason)) {
    CV52::jxWriteDbg(str::getFormatted("Error opening .ima4 file: %s (%s)", jxLogExcerpt(name), reason));
    mFile.reset();
    return false;
  }
  // Drops any fraction of the rate, while mSeconds was worked out from the full value.
  mSampleRate = static_cast<int32_t>(info.mSampleRate);
  mChannels = static_cast<int32_t>(info.mChannels);
  mSeconds = info.mSeconds;
  mPacketCount = info.mPacketCount;
  mBytesPerPacket = info.mBytesPerPacket;
  mFramesPerPacket = info.mFramesPerPacket;
  mDataOffset = info.mDataOffset;
  return true;
}

uint64_t TIma4DataSource::GetRawLength() {
  // Widened to 64 bits before multiplying.
  return uint64_t{mPacketCount} * CV52::kIma4FramesPerPacket * 2 * static_cast<uint32_t>(mChannels);
}

// Answers the bytes written, which are fewer than asked at the end of the stream, when the file
// comes up short or when memory runs out. The lock spans the whole call because seeking and
// reading share the file's position.
unsigned TIma4DataSource::Read(void* buffer, unsigned position, unsigned count) {
  TMutexHold hold(mMutex);
  if (!mFile || count == 0) return 0;
  const uint32_t channels = static_cast<uint32_t>(mChannels);
  // The file's own value, which the reader checked to be the 64 the packet
  // layout below holds.
  const uint32_t outPerPacket = mFramesPerPacket * 2 * channels;
  const uint64_t total = GetRawLength();
  // Also keeps the subtraction below from wrapping round.
  if (position >= total) return 0;
  count = static_cast<unsigned>(std::min<uint64_t>(count, total - position));

  uint8_t* out = static_cast<uint8_t*>(buffer);
  // In mono a packet decodes to 128 bytes, so position 300 is packet 2 with 44 bytes to skip.
  uint32_t packet = position / outPerPacket;
  uint32_t skip = position % outPerPacket;  // bytes of the first packet's output before the position
  unsigned written = 0;
  // Both arrays are sized for stereo; mono fills half of each.
  int16_t frames[CV52::kIma4FramesPerPacket * 2];
  uint8_t bytes[CV52::kIma4FramesPerPacket * 2 * 2];

  TPacketBuffer& packets = sPackets;
  while (written < count) {
    // Rounds up to whole packets: with 44 to skip and 200 wanted, (44 + 200 + 127) / 128 is 2.
    const uint64_t needed = (uint64_t{skip} + (count - written) + outPerPacket - 1) / outPerPacket;
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(needed, kChunkPackets));
    const uint32_t chunkBytes = chunk * mBytesPerPacket;
    if (packets.mSize < chunkBytes) {
      // The old contents are not copied, as each round reads its packets afresh. If memory runs
      // out, the bytes written so far are still answered.
      packets.mBytes.reset(new (std::nothrow) uint8_t[chunkBytes]);
      packets.mSize = packets.mBytes ? chunkBytes : 0;
      if (!packets.mBytes) break;
    }
    // Sought in every round from the packet number, so the position an earlier call left behind
    // does not matter.
    mFile->Seek(mDataOffset + int64_t{packet} * mBytesPerPacket, CV52::kSeekStart);
    // A file that shrank since it was opened yields only the packets still there.
    const uint32_t whole = static_cast<uint32_t>(mFile->Read(packets.mBytes.get(), chunkBytes) / mBytesPerPacket);
    for (uint32_t p = 0; p < whole && written < count; ++p) {
      const uint8_t* packetBytes = packets.mBytes.get() + p * mBytesPerPacket;
      // A stereo packet holds one full block after the other; starting at frames + c with a stride
      // of two interleaves them.
      for (uint32_t c = 0; c < channels; ++c)
        CV52::jxDecodeIma4Block(packetBytes + c * CV52::kIma4BlockBytes, frames + c, static_cast<int>(channels));
      // Splits samples by value, so the output is little-endian on any host.
      for (uint32_t i = 0; i < CV52::kIma4FramesPerPacket * channels; ++i) {
        const uint16_t v = static_cast<uint16_t>(frames[i]);
        bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
      }
      // In the example above, the first packet gives 84 bytes and the second the remaining 116.
      const uint32_t n = std::min<uint32_t>(outPerPacket - skip, count - written);
      std::memcpy(out + written, bytes + skip, n);
      written += n;
      skip = 0;
    }
    packet += whole;
    // A short read means the file has ended; going on could repeat an empty read for ever.
    if (whole < chunk) break;
  }
  return written;
}

void TIma4DataSource::Register() {
  // Static because the factory is given its address, which has to stay valid after this call.
  static TIma4DataSourceBuilder sBuilder;
  CV52::TSoundDataSourceFactory::Register("caf", &sBuilder);
}

std::shared_ptr<CV52::TSoundDataSource> TIma4DataSourceBuilder::Create(const str& name, bool) {
  auto source = std::make_shared<TIma4DataSource>();
  // A file that cannot be opened or is refused gives null, never a half-initialised source.
  if (!source->InitFromFile(name, true)) return nullptr;
  return source;
}
