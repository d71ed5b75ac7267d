// The asset manager's loaders for pictures and tile atlases.
#include "core/asset.h"
#include "core/texture/texture.h"
#include "core/texture/tileatlas.h"

namespace CV52 {

void jxRegisterTextureLoaders() {
  // Atlases hand out no textures by name (TTileAtlas::GetTextureRef), so a
  // picture is always the ordinary texture of its name.
  TAssetManager::TLoader picture;
  picture.mCreate = [](const str& name) -> std::shared_ptr<TAsset> { return TTexture::Get(name); };
  for (const char* extension : {"jpg", "png", "jp2", "pvr", "pvz", "pv7", "wbp"})
    TAssetManager::RegisterLoader(str(extension), picture);

  TAssetManager::TLoader atlas;
  atlas.mCreate = [](const str& name) -> std::shared_ptr<TAsset> { return TTileAtlas::Get(name, true); };
  TAssetManager::RegisterLoader(str("tal"), atlas);
}

}  // namespace CV52
