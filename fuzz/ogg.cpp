// Ogg Vorbis sounds come with content. The source must refuse what it
// cannot play, stream a file it accepts without reading outside the file
// or writing outside the caller's buffer, and keep a short sound in memory
// without allocating more than the file really decodes to. The first byte
// chooses streaming or the in-memory kinds, the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/file/file.h"
#include "core/sound/sounddatasource.h"

using namespace CV52;

namespace {

constexpr unsigned kMaxDecode = 1u << 20;
constexpr size_t kGuard = 16;

void Exercise(TSoundDataSource& source, const uint8_t* data, size_t size) {
  const int32_t channels = source.GetChannels();
  if (channels < 1 || channels > 2 || source.GetBitRate() < 1) __builtin_trap();
  const uint64_t length = source.GetRawLength();
  const unsigned whole = static_cast<unsigned>(std::min<uint64_t>(length, kMaxDecode));
  std::vector<uint8_t> all(whole + kGuard, 0xA5);
  const unsigned got = source.Read(all.data(), 0, whole);
  if (got > whole) __builtin_trap();
  for (size_t i = got; i < all.size(); ++i)
    if (all[i] != 0xA5) __builtin_trap();
  // Reads at positions and of sizes taken from the input itself.
  for (size_t k = 0; k + 4 <= size && k < 32; k += 4) {
    const unsigned position = (uint32_t{data[k]} << 12 | uint32_t{data[k + 1]} << 4 | data[k + 2]) % (whole + 2);
    const unsigned count = (data[k + 3] * 7u + 1) % 700;
    std::vector<uint8_t> part(count + kGuard, 0x5A);
    const unsigned n = source.Read(part.data(), position, count);
    if (n > count || (position >= length && n != 0)) __builtin_trap();
    for (size_t i = n; i < part.size(); ++i)
      if (part[i] != 0x5A) __builtin_trap();
  }
  uint8_t byte = 0x5A;
  if (length <= 0xFFFFFFFFu && source.Read(&byte, static_cast<unsigned>(length), 1) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  static const uint8_t kEmpty = 0;
  TFile::AddMemoryFile("fuzz.ogg", size > 1 ? data + 1 : &kEmpty, size - 1);
  if (kind == 2) {
    // Kept in memory: the builder decodes short sounds whole.
    TOggDataSourceBuilder builder;
    if (std::shared_ptr<TSoundDataSource> source = builder.Create("fuzz.ogg", false))
      Exercise(*source, data + 1, size - 1);
  } else {
    // Decoded from the open file, or from its compressed image in memory.
    TOggDataSource source;
    if (source.InitFromFile("fuzz.ogg", kind == 0)) Exercise(source, data + 1, size - 1);
  }
  TFile::AddMemoryFile("fuzz.ogg", nullptr, 0);
  return 0;
}
