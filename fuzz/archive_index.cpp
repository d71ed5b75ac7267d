// Archive tables are outside data: any bytes must index safely.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file/file.h"
#include "core/file/flatfile.h"

// Indexes the input as an in-memory archive and traps on an entry that has no key or runs past the
// input's end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CV52::TFile::AddMemoryFile("fuzz.jxp", data, size);
  CV52::TFile file;
  if (file.Open("fuzz.jxp", CV52::kFileRead)) {
    std::vector<CV52::TFlatFile::TEntry> entries;
    CV52::TFlatFile::ReadIndex(file, "fuzz.jxp", &entries);
    // Widening the offset first keeps a 32-bit sum from wrapping to a small value that would pass.
    for (const auto& e : entries)
      if (static_cast<uint64_t>(e.offset) + e.length > size || e.key.empty()) __builtin_trap();
  }
  CV52::TFile::AddMemoryFile("fuzz.jxp", nullptr, 0);
  return 0;
}
