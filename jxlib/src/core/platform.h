// The platform object: the engine's services and the machine's facilities
// as the game reaches them. The configuration (core/config.h) exists before
// it: the entry routine, the settings file, the early set-up and the game's
// pre-init routine all write to it first.
#pragma once

#include <cstdint>

#include "core/assembly.h"
#include "core/config.h"
#include "core/display.h"
#include "base/math.h"
#include "core/services.h"
#include "base/str.h"
#include "core/task.h"

namespace CV52 {

class TAssetManager;
class TMetricsManager;
class TPlatformData;
class TStringTable;
class TWindowManager;

class TPlatform {
 public:
  // The configuration keys, under the names the game knows them by.
  static constexpr const char* kCheatMode = TConfig::kCheatMode;
  static constexpr const char* kDownloadURL = TConfig::kDownloadURL;
  static constexpr const char* kComputerId = TConfig::kComputerId;
  static constexpr const char* kGlimmerly = TConfig::kGlimmerly;
  static constexpr const char* kPostMetrics = TConfig::kPostMetrics;
  static constexpr const char* kInstallKey = TConfig::kInstallKey;
  static constexpr const char* kVirtualVRAM = TConfig::kVirtualVRAM;
  static constexpr const char* kGameName = TConfig::kGameName;
  static constexpr const char* kUserInteractionEnabled = TConfig::kUserInteractionEnabled;
  static constexpr const char* kGameVersion = TConfig::kGameVersion;
  static constexpr const char* kEncryptionKey = TConfig::kEncryptionKey;
  static constexpr const char* kWindowTitle = TConfig::kWindowTitle;
  static constexpr const char* kHiscoreLocalOnly = TConfig::kHiscoreLocalOnly;
  static constexpr const char* kHiscoreAnonymous = TConfig::kHiscoreAnonymous;
  static constexpr const char* kVerboseDebug = TConfig::kVerboseDebug;
  static constexpr const char* kJXGameHandle = TConfig::kJXGameHandle;
  static constexpr const char* kKeepOGGUncompressed = TConfig::kKeepOGGUncompressed;
  static constexpr const char* kSoftwareTextureCulling = TConfig::kSoftwareTextureCulling;
  static constexpr const char* kCmdLineApp = TConfig::kCmdLineApp;
  static constexpr const char* kScriptJITDisable = TConfig::kScriptJITDisable;
  static constexpr const char* kLegacyTextureDrawFlipAroundImageCenter = TConfig::kLegacyTextureDrawFlipAroundImageCenter;
  static constexpr const char* kFixDrawSprite = TConfig::kFixDrawSprite;
  static constexpr const char* kHudUpdateFreq = TConfig::kHudUpdateFreq;
  static constexpr const char* kHudFormatString = TConfig::kHudFormatString;
  static constexpr const char* kSystemFontName = TConfig::kSystemFontName;
  static constexpr const char* kUseIPadLayout = TConfig::kUseIPadLayout;
  static constexpr const char* kDeviceModel = TConfig::kDeviceModel;
  static constexpr const char* kDeviceSystemName = TConfig::kDeviceSystemName;
  static constexpr const char* kDeviceSystemVersion = TConfig::kDeviceSystemVersion;
  static constexpr const char* kDeviceName = TConfig::kDeviceName;
  static constexpr const char* kDeviceSecureUDID = TConfig::kDeviceSecureUDID;
  static constexpr const char* kDefaultPixelFormat = TConfig::kDefaultPixelFormat;
  static constexpr const char* kDepthBufferDisable = TConfig::kDepthBufferDisable;
  static constexpr const char* kUse16bitTextSurfaces = TConfig::kUse16bitTextSurfaces;
  static constexpr const char* kEnableMetricsLogging = TConfig::kEnableMetricsLogging;
  static constexpr const char* kHockeyAppLiveAppID = TConfig::kHockeyAppLiveAppID;
  static constexpr const char* kHockeyAppBetaAppID = TConfig::kHockeyAppBetaAppID;
  static constexpr const char* kHockeyAppForceLiveAppID = TConfig::kHockeyAppForceLiveAppID;
  static constexpr const char* kGameLogicalWidth = TConfig::kGameLogicalWidth;
  static constexpr const char* kGameLogicalHeight = TConfig::kGameLogicalHeight;
  static constexpr const char* kGameAssetWidth = TConfig::kGameAssetWidth;
  static constexpr const char* kGameAssetHeight = TConfig::kGameAssetHeight;
  static constexpr const char* kGameDisplayTechnique = TConfig::kGameDisplayTechnique;
  static constexpr const char* kHasOffersAdvertiserID = TConfig::kHasOffersAdvertiserID;
  static constexpr const char* kHasOffersAdvertiserKey = TConfig::kHasOffersAdvertiserKey;
  static constexpr const char* kHasOffersDebugOutput = TConfig::kHasOffersDebugOutput;
  static constexpr const char* kFacebookPublishInstall = TConfig::kFacebookPublishInstall;
  static constexpr const char* kAllowRetinaAndNonRetina = TConfig::kAllowRetinaAndNonRetina;

  using TDisplayMode = CV52::TDisplayMode;

  // Sets the platform's own settings (memory sizes, the command line's
  // options) and seeds its random generator; the engine's start-up steps
  // follow in the order core/assembly.h states. The services context owns
  // the platform and the services it reaches.
  explicit TPlatform(TPlatformData* data);
  ~TPlatform();
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;
  static TPlatform* GetInstance() { return TEngineServices::Get().mPlatform.Get(); }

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

  // The configuration, as the game calls it.
  static void SetConfig(const str& key, const str& value) { TConfig::Set(key, value); }
  static str GetConfig(const str& key, const str& fallback = str()) { return TConfig::Get(key, fallback); }
  static bool IsEnabled(const str& key) { return TConfig::IsEnabled(key); }

 private:
  TPlatformData* mData = nullptr;
  TTaskList mTextureRefreshListeners;
};

}  // namespace CV52
