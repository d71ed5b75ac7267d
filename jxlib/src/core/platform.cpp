#include "core/platform.h"

#include <mutex>

namespace CV52 {

std::map<str, str> TConfig::mConfigMap;

const char* const TPlatform::kCheatMode = "cheatmode";
const char* const TPlatform::kDownloadURL = "downloadurl";
const char* const TPlatform::kComputerId = "computerid";
const char* const TPlatform::kGlimmerly = "glimmerly";
const char* const TPlatform::kPostMetrics = "postmetrics";
const char* const TPlatform::kInstallKey = "installkey";
const char* const TPlatform::kVirtualVRAM = "virtualvram";
const char* const TPlatform::kGameName = "gamename";
const char* const TPlatform::kUserInteractionEnabled = "userinteractionenabled";
const char* const TPlatform::kGameVersion = "version";
const char* const TPlatform::kEncryptionKey = "encryptionkey";
const char* const TPlatform::kWindowTitle = "windowtitle";
const char* const TPlatform::kHiscoreLocalOnly = "hiscorelocal";
const char* const TPlatform::kHiscoreAnonymous = "hiscoreanon";
const char* const TPlatform::kVerboseDebug = "verbosedebug";
const char* const TPlatform::kJXGameHandle = "jxgamehandle";
const char* const TPlatform::kKeepOGGUncompressed = "keepogguncompressed";
const char* const TPlatform::kSoftwareTextureCulling = "softwaretextureculling";
const char* const TPlatform::kCmdLineApp = "nowindow";
const char* const TPlatform::kScriptJITDisable = "nojit";
const char* const TPlatform::kLegacyTextureDrawFlipAroundImageCenter = "noflipcenter";
const char* const TPlatform::kFixDrawSprite = "fixdrawsprite";
const char* const TPlatform::kHudUpdateFreq = "hudupdatefreq";
const char* const TPlatform::kHudFormatString = "hudformatstring";
const char* const TPlatform::kSystemFontName = "systemfontname";
const char* const TPlatform::kUseIPadLayout = "ipad";
const char* const TPlatform::kDeviceModel = "device.model";
const char* const TPlatform::kDeviceSystemName = "device.systemName";
const char* const TPlatform::kDeviceSystemVersion = "device.systemVersion";
const char* const TPlatform::kDeviceName = "device.name";
const char* const TPlatform::kDeviceSecureUDID = "device.secureUDID";
const char* const TPlatform::kDefaultPixelFormat = "DefaultPixelFormat";
const char* const TPlatform::kDepthBufferDisable = "DepthBufferDisable";
const char* const TPlatform::kUse16bitTextSurfaces = "Use16bitTextSurfaces";
const char* const TPlatform::kEnableMetricsLogging = "EnableMetricsLogging";
const char* const TPlatform::kHockeyAppLiveAppID = "HockeyAppLiveAppID";
const char* const TPlatform::kHockeyAppBetaAppID = "HockeyAppBetaAppID";
const char* const TPlatform::kHockeyAppForceLiveAppID = "HockeyAppForceLiveAppID";
const char* const TPlatform::kGameLogicalWidth = "GameLogicalWidth";
const char* const TPlatform::kGameLogicalHeight = "GameLogicalHeight";
const char* const TPlatform::kGameAssetWidth = "GameAssetWidth";
const char* const TPlatform::kGameAssetHeight = "GameAssetHeight";
const char* const TPlatform::kGameDisplayTechnique = "GameDisplayTechnique";
const char* const TPlatform::kHasOffersAdvertiserID = "HasOffersAdvertiserID";
const char* const TPlatform::kHasOffersAdvertiserKey = "HasOffersAdvertiserKey";
const char* const TPlatform::kHasOffersDebugOutput = "HasOffersDebugOutput";
const char* const TPlatform::kFacebookPublishInstall = "FacebookPublishInstall";
const char* const TPlatform::kAllowRetinaAndNonRetina = "dualresolution";

namespace {

// The configuration is written on the main thread at start-up but read from
// any (the sound thread reads its settings), so the map is guarded.
std::recursive_mutex& ConfigLock() {
  static std::recursive_mutex sLock;
  return sLock;
}

uint32_t Fnv1a(const str& text, uint32_t h) {
  for (const char* p = text.get_utf8(); *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

// Developer cheat mode: on when the cheat code is the check value of the
// store key and the computer id, never when either of the first two is empty.
void CheatCheck() {
  auto& map = TConfig::mConfigMap;
  const auto code = map.find(str("cheatcode"));
  const auto key = map.find(str(TPlatform::kEncryptionKey));
  const auto computer = map.find(str(TPlatform::kComputerId));
  bool on = false;
  if (code != map.end() && key != map.end() && !code->second.empty() && !key->second.empty()) {
    const uint32_t h = Fnv1a(computer != map.end() ? computer->second : str(), Fnv1a(key->second, 2166136261u));
    on = code->second == str::getFormatted("%08x", h);
  }
  map[str(TPlatform::kCheatMode)] = on ? "1" : "0";
}

}  // namespace

void TPlatform::SetConfig(const str& key, const str& value) {
  std::lock_guard<std::recursive_mutex> hold(ConfigLock());
  TConfig::mConfigMap[key] = value;
  if (key == "encryptionkey" || key == "cheatcode" || key == "computerid") CheatCheck();
}

str TPlatform::GetConfig(const str& key, const str& fallback) {
  std::lock_guard<std::recursive_mutex> hold(ConfigLock());
  const auto it = TConfig::mConfigMap.find(key);
  return it == TConfig::mConfigMap.end() ? fallback : it->second;
}

bool TPlatform::IsEnabled(const str& key) { return GetConfig(key).to_int(0) != 0; }

}  // namespace CV52
