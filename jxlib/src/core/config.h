// The process-wide configuration: one text value per key, from
// "::assets/settings.xml", the values code sets at start-up, device facts and
// the command line. It is a leaf: every subsystem reads its settings here and
// states, in one comment of its header, the keys it reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "base/str.h"

namespace CV52 {

class TConfig {
 public:
  // The keys the engine itself reads and writes.
  static constexpr const char* kCheatMode = "cheatmode";
  static constexpr const char* kDownloadURL = "downloadurl";
  static constexpr const char* kComputerId = "computerid";
  static constexpr const char* kGlimmerly = "glimmerly";
  static constexpr const char* kPostMetrics = "postmetrics";
  static constexpr const char* kInstallKey = "installkey";
  static constexpr const char* kVirtualVRAM = "virtualvram";
  static constexpr const char* kGameName = "gamename";
  static constexpr const char* kUserInteractionEnabled = "userinteractionenabled";
  static constexpr const char* kGameVersion = "version";
  static constexpr const char* kEncryptionKey = "encryptionkey";
  static constexpr const char* kWindowTitle = "windowtitle";
  static constexpr const char* kHiscoreLocalOnly = "hiscorelocal";
  static constexpr const char* kHiscoreAnonymous = "hiscoreanon";
  static constexpr const char* kVerboseDebug = "verbosedebug";
  static constexpr const char* kJXGameHandle = "jxgamehandle";
  static constexpr const char* kKeepOGGUncompressed = "keepogguncompressed";
  static constexpr const char* kSoftwareTextureCulling = "softwaretextureculling";
  static constexpr const char* kCmdLineApp = "nowindow";
  static constexpr const char* kScriptJITDisable = "nojit";
  static constexpr const char* kLegacyTextureDrawFlipAroundImageCenter = "noflipcenter";
  static constexpr const char* kFixDrawSprite = "fixdrawsprite";
  static constexpr const char* kHudUpdateFreq = "hudupdatefreq";
  static constexpr const char* kHudFormatString = "hudformatstring";
  static constexpr const char* kSystemFontName = "systemfontname";
  static constexpr const char* kUseIPadLayout = "ipad";
  static constexpr const char* kDeviceModel = "device.model";
  static constexpr const char* kDeviceSystemName = "device.systemName";
  static constexpr const char* kDeviceSystemVersion = "device.systemVersion";
  static constexpr const char* kDeviceName = "device.name";
  static constexpr const char* kDeviceSecureUDID = "device.secureUDID";
  static constexpr const char* kDefaultPixelFormat = "DefaultPixelFormat";
  static constexpr const char* kDepthBufferDisable = "DepthBufferDisable";
  static constexpr const char* kUse16bitTextSurfaces = "Use16bitTextSurfaces";
  static constexpr const char* kEnableMetricsLogging = "EnableMetricsLogging";
  static constexpr const char* kHockeyAppLiveAppID = "HockeyAppLiveAppID";
  static constexpr const char* kHockeyAppBetaAppID = "HockeyAppBetaAppID";
  static constexpr const char* kHockeyAppForceLiveAppID = "HockeyAppForceLiveAppID";
  static constexpr const char* kGameLogicalWidth = "GameLogicalWidth";
  static constexpr const char* kGameLogicalHeight = "GameLogicalHeight";
  static constexpr const char* kGameAssetWidth = "GameAssetWidth";
  static constexpr const char* kGameAssetHeight = "GameAssetHeight";
  static constexpr const char* kGameDisplayTechnique = "GameDisplayTechnique";
  static constexpr const char* kHasOffersAdvertiserID = "HasOffersAdvertiserID";
  static constexpr const char* kHasOffersAdvertiserKey = "HasOffersAdvertiserKey";
  static constexpr const char* kHasOffersDebugOutput = "HasOffersDebugOutput";
  static constexpr const char* kFacebookPublishInstall = "FacebookPublishInstall";
  static constexpr const char* kAllowRetinaAndNonRetina = "dualresolution";
  // The cheat code given on the command line; checked against the store key
  // and the computer id whenever one of the three changes.
  static constexpr const char* kCheatCode = "cheatcode";

  // Stores a value, re-runs the cheat check when the value takes part in it,
  // then tells the listener (outside the lock).
  static void Set(const str& key, const str& value);
  // The value, or `fallback` when the key is absent (a present empty value
  // is returned empty).
  static str Get(const str& key, const str& fallback = str());
  // The value read as an integer is not 0: "1" is on, "true" is off. A
  // value that is no whole number is named in one line, once a key and
  // value.
  static bool IsEnabled(const str& key);
  // Removes every value (termination, and tests).
  static void Clear();
  // A number that changes with every Set and Clear: a reader on a hot path
  // keeps a value it read with the number it read it at, and reads again
  // only when the number moved. Inline: it is read for every sprite.
  static uint32_t GetGeneration() { return msGeneration.load(std::memory_order_acquire); }
  // Sets "cheatmode" from the current values.
  static void CheckCheat();

  // One listener sees every Set after it took effect: the platform, which
  // passes some keys on to the machine. Null for none.
  using TListener = void (*)(const str& key, const str& value);
  static void SetListener(TListener listener);

  // Keys compare byte-wise, so they are case-sensitive. Guarded by a lock of
  // its own: written on the main thread at start-up, read from any thread
  // (the sound thread reads its settings). Tests may save and restore it
  // while no other thread runs.
  static std::map<str, str> mConfigMap;

 private:
  static inline std::atomic<uint32_t> msGeneration{1};
};

// A switch read on a hot path (once per sprite, say): the key's value as
// TConfig::IsEnabled reads it, asked again only when the configuration's
// generation moved since the last read. Kept by one thread; constant
// initialised, so a file static needs no guard.
class TConfigSwitch {
 public:
  explicit constexpr TConfigSwitch(const char* key) : mKey(key) {}
  bool IsOn() {
    // Each answer is kept as the generation it holds for, so that the usual
    // case is one compare: a switch read off stays off while the generation
    // equals mOffAt.
    const uint32_t generation = TConfig::GetGeneration();
    if (generation == mOffAt) return false;
    if (generation == mOnAt) return true;
    return Read(generation);
  }

 private:
  [[gnu::noinline, gnu::cold]] bool Read(uint32_t generation) {
    const bool on = TConfig::IsEnabled(str(mKey));
    mOnAt = on ? generation : 0;
    mOffAt = on ? 0 : generation;
    return on;
  }

  const char* mKey;
  // The generation starts at 1: the first use reads.
  uint32_t mOffAt = 0;
  uint32_t mOnAt = 0;
};

}  // namespace CV52
