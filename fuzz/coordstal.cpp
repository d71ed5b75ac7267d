// Tile-atlas coordinate files come with content: reading one may fail, but
// must not crash, read out of bounds or allocate more than the file backs.
// A file that reads gives descriptors whose every cell names a page the
// atlas has.
#include <cstddef>
#include <cstdint>

#include "core/file/file.h"
#include "core/texture/tileatlas.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFile::AddMemoryFile("fuzz/a.tal/coords.tal", data, size);
  TTileCoords coords;
  const bool read = readCoords(coords, "fuzz/a.tal/coords.tal");
  if (!read && (coords.mTileCount != 0 || !coords.mGrid.empty())) __builtin_trap();

  std::shared_ptr<TTileAtlas> atlas = TTileAtlas::InternalNew(str("fuzz/a.tal"), true);
  if (atlas->LoadAtlas() != read) __builtin_trap();
  for (const auto& descriptor : atlas->GetDescriptors()) {
    for (int i = 0; i < descriptor->GetTileCount(); ++i)
      if (atlas->GetPageName(static_cast<uint32_t>(descriptor->GetSplit(i).mPage)).empty()) __builtin_trap();
    if (descriptor->GetWidth() < 0 || descriptor->GetHeight() < 0) __builtin_trap();
  }
  atlas.reset();
  TFile::AddMemoryFile("fuzz/a.tal/coords.tal", nullptr, 0);
  return 0;
}
