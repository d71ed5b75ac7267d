// "asset_map.json" may come from content of any quality.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file/assetmap.h"

// Parses the input as an asset map and, whether or not parsing succeeded, traps on an entry with
// an empty key or source.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<CV52::TAssetMapEntry> entries;
  CV52::jxParseAssetMap(reinterpret_cast<const char*>(data), size, "assets", &entries);
  for (const auto& e : entries)
    if (e.key.empty() || e.source.empty()) __builtin_trap();
  return 0;
}
