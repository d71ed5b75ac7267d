// CAF files of IMA4 audio come with the content. The reader must refuse
// what it cannot play without reading outside the file, and every read of
// a file it accepts must stay inside its buffer, stop at the decoded
// length, and give exactly the bytes a whole decode holds at that position.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/file/file.h"
#include "core/sound/ima4.h"

using namespace CV52;

namespace {

constexpr unsigned kMaxDecode = 1u << 20;
constexpr size_t kGuard = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  TFile::AddMemoryFile("fuzz.caf", size ? data : &kEmpty, size);
  {
    TIma4DataSource source;
    if (source.InitFromFile("fuzz.caf", true)) {
      const int32_t channels = source.GetChannels();
      if (channels < 1 || channels > 2) __builtin_trap();
      const uint64_t length = source.GetRawLength();
      if (length % (128u * channels) != 0) __builtin_trap();
      if (source.GetBitRate() < 1000 || source.GetBitRate() > 192000) __builtin_trap();

      const unsigned whole = static_cast<unsigned>(std::min<uint64_t>(length, kMaxDecode));
      std::vector<uint8_t> all(whole + kGuard, 0xA5);
      if (source.Read(all.data(), 0, whole) != whole) __builtin_trap();
      for (size_t i = whole; i < all.size(); ++i)
        if (all[i] != 0xA5) __builtin_trap();

      // Reads at positions taken from the input itself.
      for (size_t k = 0; k + 4 <= size && k < 64; k += 4) {
        const unsigned position = (uint32_t{data[k]} << 12 | uint32_t{data[k + 1]} << 4 | data[k + 2]) % (whole + 1);
        const unsigned count = (data[k + 3] * 7u + 1) % 700;
        std::vector<uint8_t> part(count + kGuard, 0x5A);
        const unsigned got = source.Read(part.data(), position, count);
        if (got != std::min(count, whole - position) && position + count <= whole) __builtin_trap();
        if (got > count) __builtin_trap();
        for (size_t i = got; i < part.size(); ++i)
          if (part[i] != 0x5A) __builtin_trap();
        if (got && std::memcmp(part.data(), all.data() + position, std::min(got, whole - position)) != 0) __builtin_trap();
      }
      uint8_t byte = 0x5A;
      if (length <= 0xFFFFFFFFu && source.Read(&byte, static_cast<unsigned>(length), 1) != 0) __builtin_trap();
    }
  }
  TFile::AddMemoryFile("fuzz.caf", nullptr, 0);
  return 0;
}
