// 7z archives of packed textures (".pv7"). The two checksums are set right
// before the archive is read, so the fuzzer reaches the database reader and
// the archive library behind it instead of stopping at a checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/image/lzmadecoder.h"
#include "core/image/pvr.h"

using namespace CV52;

namespace {

uint64_t Le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> archive(data, data + size);
  if (size >= 32) {
    const uint64_t offset = Le(archive.data() + 12, 8), length = Le(archive.data() + 20, 8);
    if (offset <= size - 32 && length <= size - 32 - offset)
      PutLe32(archive.data() + 28, static_cast<uint32_t>(crc32(0, archive.data() + 32 + offset,
                                                               static_cast<uInt>(length))));
    PutLe32(archive.data() + 8, static_cast<uint32_t>(crc32(0, archive.data() + 12, 20)));
  }
  T7zDatabase db;
  if (jxRead7zDatabase(archive.data(), archive.size(), db)) {
    for (const T7zFile& f : db.mFiles)
      if (f.mFolder >= static_cast<int>(db.mFolders.size())) __builtin_trap();
  }
  std::vector<uint8_t> out;
  if (TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), archive.size(), "ui.pvr", out)) {
    if (out.empty() || out.size() > kMaxPvrBytes) __builtin_trap();
    TPvrImage image;
    jxParsePvr("ui.pvr", std::move(out), image);
  }
  return 0;
}
