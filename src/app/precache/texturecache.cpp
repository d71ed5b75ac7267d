/*
 * Holds shared handles to textures under their file names. The folder walk supplies two names for
 * each file: the extension is tested on the second, and the first is the one loaded and used as
 * the key.
 */
#include "app/precache/texturecache.h"

#include <string_view>

#include "app/precache/resourcewalk.h"
#include "base/debug.h"
#include "core/logonce.h"

using CV52::str;

void TTextureCache::CacheTexture(const str& file) {
  std::shared_ptr<CV52::TTexture> texture = CV52::TTexture::GetIfPresent(file);
  if (!texture) {
    CV52::jxWriteDbgOnce(CV52::TTexture::MissingPictureKey(file),
                         str::getFormatted("TTextureCache: %s has no picture and is not cached",
                                           CV52::jxLogExcerpt(file)));
    // Returns before the map is touched, so a texture already held under this name stays.
    return;
  }
  mTextures[file] = std::move(texture);
}

void TTextureCache::CacheFolder(const str& folder, bool recursive) {
  WalkResources(folder, recursive, [this](const str& name, const str& judged) {
    if (HasTextureFileExtension(judged)) CacheTexture(name);
  });
}

bool TTextureCache::HasTextureFileExtension(const str& file) {
  static constexpr const char* kExtensions[] = {".pvz", ".pvr", ".gif", ".jpg", ".png", ".dds",
                                                ".bmp", ".tga", ".pcx", ".wbp", ".pal"};
  for (const char* extension : kExtensions)
    if (HasFileExtension(file, str(extension))) return true;
  return false;
}

bool TTextureCache::HasFileExtension(const str& file, const str& extension) {
  const std::string_view name = Bytes(file);
  const std::string_view ending = Bytes(extension);
  const size_t at = name.rfind(ending);
  // The npos test must come first: npos plus the 4 bytes of ".png" wraps round to 3, which would
  // make the three-byte name "abc" a match.
  return at != std::string_view::npos && at + ending.size() == name.size();
}
