// Builds the engine's services at start-up and tears them down at
// termination, in the order the start-up unit states (core/assembly.h),
// through the services context (core/services.h), which owns them. The
// record only remembers the pointers, for whoever reads them.
#pragma once

namespace CV52 {

class TAssetManager;
class TPlatform;
class TPlatformData;
class TSoundManager;
class TStringTable;
class TWindowManager;

// The analytics event descriptions read at assembly.
extern const char* const FLURRY_EVENTS_FILE_NAME;

class TBootstrapper {
 public:
  void AssembleServices();
  void DestroyServices();

  TWindowManager* mWindowManager = nullptr;
  TAssetManager* mAssetManager = nullptr;
  TStringTable* mStringTable = nullptr;
  TPlatformData* mPlatformData = nullptr;
  TPlatform* mPlatform = nullptr;
  TSoundManager* mSoundManager = nullptr;
};

}  // namespace CV52
