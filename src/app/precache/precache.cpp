/*
 * Fills a script cache and a texture cache on construction and gives the object to the service
 * registry, from which Destroy takes it back and frees it.
 */
#include "app/precache/precache.h"

#include <memory>

#include "core/services.h"

using CV52::str;

TPrecache* TPrecache::Create() {
  return CV52::TEngineServices::Get().mGameServices.Install(std::make_unique<TPrecache>());
}

TPrecache* TPrecache::GetInstance() { return CV52::TEngineServices::Get().mGameServices.Find<TPrecache>(); }

void TPrecache::Destroy() { CV52::TEngineServices::Get().mGameServices.Remove<TPrecache>().reset(); }

TPrecache::TPrecache() {
  mScripts.CacheFolder(str("fx"), true);
  mScripts.CacheFolder(str("scripts"), true);
  mTextures.CacheFolder(str("fx"), true);
}
