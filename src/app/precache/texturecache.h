// Textures kept alive by file name, so that the asset manager's weak
// registry of textures never drops them while the cache lives.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>
#include <memory>

#include "base/str.h"
#include "core/texture/texture.h"

class TTextureCache {
 public:
  using TTextures = std::map<CV52::str, std::shared_ptr<CV52::TTexture>>;

  // Keeps the texture of the file (as TTexture::Get gives it: found, its
  // pixels read when first drawn) under the file name, replacing an older
  // one. A file with no picture is left out.
  void CacheTexture(const CV52::str& file);
  // CacheTexture for every indexed name below `folder` (its subfolders too
  // when `recursive`) whose file name has a picture's extension.
  void CacheFolder(const CV52::str& folder, bool recursive);

  // Whether the name ends in ".pvz", ".pvr", ".gif", ".jpg", ".png", ".dds",
  // ".bmp", ".tga", ".pcx", ".wbp" or ".pal", case counted.
  static bool HasTextureFileExtension(const CV52::str& file);
  // Whether the last occurrence of `extension` in `file` ends at its end.
  static bool HasFileExtension(const CV52::str& file, const CV52::str& extension);

  const TTextures& GetTextures() const { return mTextures; }

 private:
  TTextures mTextures;
};
