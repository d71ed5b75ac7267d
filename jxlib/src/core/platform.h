// The process-wide configuration and the platform object that reads it.
// The configuration exists before the platform object: the entry routine,
// the settings file, the early set-up and the game's pre-init routine all
// write to it first.
#pragma once

#include <cstdint>
#include <map>

#include "core/math.h"
#include "core/str.h"
#include "core/task.h"

namespace CV52 {

class TAssetManager;
class TMetricsManager;
class TPlatformData;
class TStringTable;
class TWindowManager;

// The engine's first start-up routine: main thread id, early set-up, the
// build version, and "::assets/settings.xml" into the configuration.
void jxCVInit();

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

  // A display mode: the game's size in pixels and the device area it is laid
  // into. Modes compare without their device size.
  struct TDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    bool windowed = false;
    bool second = false;
    uint32_t deviceWidth = 0;
    uint32_t deviceHeight = 0;
    bool operator==(const TDisplayMode& o) const {
      return width == o.width && height == o.height && depth == o.depth && windowed == o.windowed && second == o.second;
    }
    bool operator!=(const TDisplayMode& o) const { return !(*this == o); }
  };

  // Runs the engine's start-up steps (see the constructor in platform.cpp).
  explicit TPlatform(TPlatformData* data);
  ~TPlatform();
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;
  static TPlatform* GetInstance() { return mPlatform; }

  // Services.
  TPlatformData* GetData() const { return mData; }
  TWindowManager* GetWindowManager() const;
  TAssetManager* GetAssetManager() const;
  TStringTable* GetStringTable() const;
  TMetricsManager* GetMetricsManager() const;
  TTaskList* GetTaskList() const;
  void AdoptTask(TTask* task);
  bool OrphanTask(TTask* task);
  void AdoptTextureRefreshListener(TTask* task) { mTextureRefreshListeners.AdoptTask(task); }

  // Time and control.
  uint32_t GetTime() const;
  void Sleep(uint32_t ms);
  // Requests a quit; the frame timer ends the process at its next frame.
  static void Exit(int code);
  void OpenBrowser(const str& url);
  void IgnoreInputEvents(bool on);
  static int GetDeviceType();
  str FormatTime(const str& format);

  // Random numbers on the platform's generator.
  uint32_t Rand();
  int RandRange(int lo, int hi);
  float RandFloat();
  static void GenerateGUID(long* out);

  // Display.
  TDisplayMode GetDisplay() const;
  bool SetDisplay(const TDisplayMode& mode);
  bool SetFullscreen(bool fullscreen);
  void ReportDisplayChange(const TDisplayMode& mode);
  static bool GetDisplayReady() { return true; }
  uint32_t GetCursorMode() const { return 0; }

  // No clipboard on this platform.
  bool StringToClipboard(const str&) { return false; }
  str StringFromClipboard() { return str(); }

  // Registers the built-in cursor image when no such file exists.
  static void RegisterFiles();
  // Scans "localization/<preferred>" over the resources unless it is "en".
  static void ScanLocalizationOverlay();

  static void SetConfig(const str& key, const str& value);
  // The value, or `fallback` when the key is absent (a present empty value
  // is returned empty).
  static str GetConfig(const str& key, const str& fallback = str());
  // The value read as an integer is not 0: "1" is on, "true" is off.
  static bool IsEnabled(const str& key);

 private:
  static TPlatform* mPlatform;
  TPlatformData* mData = nullptr;
  TTaskList mTextureRefreshListeners;
};

}  // namespace CV52
