// Builds the engine's services in their fixed order at start-up and tears
// them down at termination. The record only remembers the pointers: the
// platform object and its data own the services.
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
