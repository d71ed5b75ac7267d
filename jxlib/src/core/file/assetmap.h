// "asset_map.json": keys of the resource root mapped to real paths.
#pragma once

#include <cstddef>
#include <vector>

#include "base/str.h"

namespace CV52 {

// A map larger than this is not read.
constexpr long kMaxAssetMapBytes = 16 * 1024 * 1024;

struct TAssetMapEntry {
  str key;     // lower-cased, below the resource root
  str source;  // the real path, as written
};

// Parses the text of an asset map for the resource root `folder`: every
// element of the "asset" array whose "dest" and "src" are non-empty strings
// and whose dest lies below the folder gives one entry. False when the text
// is not JSON (comments allowed) or has no "asset" array.
bool jxParseAssetMap(const char* text, size_t length, const str& folder, std::vector<TAssetMapEntry>* entries);

}  // namespace CV52
