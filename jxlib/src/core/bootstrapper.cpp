/*
 * Copies six service pointers out of the services context once it has assembled them, and nulls
 * the copies after it has destroyed the services. The copies own nothing and are meant for use
 * between the two calls.
 */
#include "core/bootstrapper.h"

#include "core/services.h"

namespace CV52 {

const char* const FLURRY_EVENTS_FILE_NAME = "flurryevents.xml";

void TBootstrapper::AssembleServices() {
  TEngineServices& services = TEngineServices::Get();
  services.Assemble();
  mWindowManager = services.mWindowManager.Get();
  mAssetManager = services.mAssetManager.Get();
  mStringTable = services.mStringTable.Get();
  mPlatformData = services.mPlatformData.Get();
  mPlatform = services.mPlatform.Get();
  mSoundManager = services.mSoundManager.Get();
}

void TBootstrapper::DestroyServices() {
  TEngineServices::Get().Destroy();
  mWindowManager = nullptr;
  mAssetManager = nullptr;
  mStringTable = nullptr;
  mPlatformData = nullptr;
  mPlatform = nullptr;
  mSoundManager = nullptr;
}

}  // namespace CV52
