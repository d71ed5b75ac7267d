// Packed PVR files: a zlib or gzip stream (".pvz"). Unpacking must stop at
// its cap, refuse truncated or corrupt streams, and what it hands on must be
// parsed as safely as a plain file. (".pv7" has its own target.)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file/file.h"
#include "core/image/pvr.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  for (const char* name : {"fuzz.pvz"}) {
    TFile::AddMemoryFile(name, size ? data : &kEmpty, size);
    std::vector<uint8_t> bytes;
    if (GetPvrDataFromFile(name, bytes)) {
      if (bytes.size() > kMaxPvrBytes) __builtin_trap();
      TPvrImage image;
      jxParsePvr(name, std::move(bytes), image);
    }
    TFile::AddMemoryFile(name, nullptr, 0);
  }
  std::vector<uint8_t> out;
  if (DecompressZip(data, size, 1 << 16, out) && out.size() > (1u << 16)) __builtin_trap();
  return 0;
}
