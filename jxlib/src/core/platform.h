// The process-wide configuration and the platform object that reads it.
// The configuration exists before the platform object: the entry routine,
// the settings file, the early set-up and the game's pre-init routine all
// write to it first.
#pragma once

#include <map>

#include "core/str.h"

namespace CV52 {

class TConfig {
 public:
  // Keys compare byte-wise, so they are case-sensitive.
  static std::map<str, str> mConfigMap;
};

class TPlatform {
 public:
  // The configuration keys the engine reads and writes.
  static const char* const kCheatMode;
  static const char* const kDownloadURL;
  static const char* const kComputerId;
  static const char* const kGlimmerly;
  static const char* const kPostMetrics;
  static const char* const kInstallKey;
  static const char* const kVirtualVRAM;
  static const char* const kGameName;
  static const char* const kUserInteractionEnabled;
  static const char* const kGameVersion;
  static const char* const kEncryptionKey;
  static const char* const kWindowTitle;
  static const char* const kHiscoreLocalOnly;
  static const char* const kHiscoreAnonymous;
  static const char* const kVerboseDebug;
  static const char* const kJXGameHandle;
  static const char* const kKeepOGGUncompressed;
  static const char* const kSoftwareTextureCulling;
  static const char* const kCmdLineApp;
  static const char* const kScriptJITDisable;
  static const char* const kLegacyTextureDrawFlipAroundImageCenter;
  static const char* const kFixDrawSprite;
  static const char* const kHudUpdateFreq;
  static const char* const kHudFormatString;
  static const char* const kSystemFontName;
  static const char* const kUseIPadLayout;
  static const char* const kDeviceModel;
  static const char* const kDeviceSystemName;
  static const char* const kDeviceSystemVersion;
  static const char* const kDeviceName;
  static const char* const kDeviceSecureUDID;
  static const char* const kDefaultPixelFormat;
  static const char* const kDepthBufferDisable;
  static const char* const kUse16bitTextSurfaces;
  static const char* const kEnableMetricsLogging;
  static const char* const kHockeyAppLiveAppID;
  static const char* const kHockeyAppBetaAppID;
  static const char* const kHockeyAppForceLiveAppID;
  static const char* const kGameLogicalWidth;
  static const char* const kGameLogicalHeight;
  static const char* const kGameAssetWidth;
  static const char* const kGameAssetHeight;
  static const char* const kGameDisplayTechnique;
  static const char* const kHasOffersAdvertiserID;
  static const char* const kHasOffersAdvertiserKey;
  static const char* const kHasOffersDebugOutput;
  static const char* const kFacebookPublishInstall;
  static const char* const kAllowRetinaAndNonRetina;

  static void SetConfig(const str& key, const str& value);
  // The value, or `fallback` when the key is absent (a present empty value
  // is returned empty).
  static str GetConfig(const str& key, const str& fallback = str());
  // The value read as an integer is not 0: "1" is on, "true" is off.
  static bool IsEnabled(const str& key);
};

}  // namespace CV52
