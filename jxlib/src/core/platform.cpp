#include "core/platform.h"

#include <mutex>
#include <vector>

#include "core/asset.h"
#include "core/debug.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/gameroutines.h"
#include "core/platformdata.h"
#include "core/random.h"
#include "core/render/renderer.h"
#include "core/sound/ima4.h"
#include "core/sound/sound.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "core/texture/tileatlas.h"
#include "core/usagereport.h"
#include "core/window/windowmanager.h"
#include "core/xml.h"
#include "host/device.h"
#include "host/thread.h"

namespace CV52 {

std::map<str, str> TConfig::mConfigMap;
TPlatform* TPlatform::mPlatform = nullptr;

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
void CheatCheck();


}  // namespace

// The built-in cursor image: a 32 by 32 palette PNG of 597 bytes.
extern const unsigned char kSystemCursorPng[597];

namespace {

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
  {
    std::lock_guard<std::recursive_mutex> hold(ConfigLock());
    TConfig::mConfigMap[key] = value;
    if (key == "encryptionkey" || key == "cheatcode" || key == "computerid") CheatCheck();
  }
  if (mPlatform && mPlatform->mData) mPlatform->mData->HandleSetConfig(key, value);
}

str TPlatform::GetConfig(const str& key, const str& fallback) {
  std::lock_guard<std::recursive_mutex> hold(ConfigLock());
  const auto it = TConfig::mConfigMap.find(key);
  return it == TConfig::mConfigMap.end() ? fallback : it->second;
}

bool TPlatform::IsEnabled(const str& key) { return GetConfig(key).to_int(0) != 0; }


void jxCVInit() {
  jxSetThreadId();
  jxPlatformEarlySetup();
  str version("5, 2, 18, 0");
  version.replace(", ", ".", str::kAllMatches);
  jxWriteDbg(str::getFormatted("Corvane build version %s", version));
  TXmlDocument settings;
  if (!settings.LoadFile("::assets/settings.xml")) return;
  {
    std::lock_guard<std::recursive_mutex> hold(ConfigLock());
    CheatCheck();
  }
  if (const TiXmlElement* root = settings.FirstChildElement()) {
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
      const char* text = e->GetText();
      TPlatform::SetConfig(e->Value(), text ? text : "");
    }
  }
  TTexture::ReadTextureFlagsFile();
}

void TPlatform::RegisterFiles() {
  if (!TFile::Exists("__systemcursor__.png")) TFile::AddMemoryFile("__systemcursor__.png", kSystemCursorPng, sizeof kSystemCursorPng);
}

void TPlatform::ScanLocalizationOverlay() {
  const str language = TPlatformData::GetPreferredLocalization();
  if (language != "en") TFile::ScanFolderForResources("localization/" + language, ".");
}

TPlatform::TPlatform(TPlatformData* data) {
  {
    std::lock_guard<std::recursive_mutex> hold(ConfigLock());
    CheatCheck();
  }
  mPlatform = this;
  SetConfig("memorymax", str::getFormatted("%d", 536870912));
  SetConfig(kVirtualVRAM, str::getFormatted("%d", 54525952));
  const str commandLine = gGameRoutines.commandLine;
  const int url = commandLine.find(str("-url="));
  if (url >= 0) {
    str rest = commandLine.substr(url + 5);
    const int blank = rest.find(' ');
    SetConfig(kDownloadURL, blank >= 0 ? rest.substr(0, blank) : rest);
  }
  if (commandLine.find(str("--stringtest")) >= 0) SetConfig("stringtest", "1");
  mData = data;
  {
    unsigned long words[12];
    for (int i = 0; i < 3; ++i) {
      long guid[4];
      jxGenerateGUID(guid);
      for (int k = 0; k < 4; ++k) words[i * 4 + k] = static_cast<unsigned long>(guid[k]);
    }
    mData->GetRandom().SeedArray(words, 12);
  }
  if (TWindowManager* wm = GetWindowManager()) wm->AttachWindowScript(new TWindowScript());
  SetConfig(kComputerId, jxGetComputerId());
  TFile::SetUserDataDirs(mData->GetUserDir(), mData->GetCommonDir(), mData->GetDesktopDir(), mData->GetCacheDir());
  if (IsEnabled(kGlimmerly)) TFile::mGlimmerly = true;
  TFile::ScanForResources();
  ScanLocalizationOverlay();
  if (TStringTable* table = GetStringTable()) {
    if (table->LoadStringTable("strings.xml"))
      if (TWindowManager* wm = GetWindowManager()) wm->EnableStringTable(true);
    // String files the player's folders hold ("strings_extra.xml" ...).
    for (const char* root : {"user:", "common:"}) {
      const str folder(root);
      str cursor;
      std::vector<str> merge;
      while (TFile::GetNextFile(folder, &cursor, true)) {
        const str name = cursor.substr(folder.length_u());
        if (name.find(str("string"), str::kAnchored, 0) == 0 && cursor.find(str(".xml")) >= 0) merge.push_back(cursor);
      }
      for (const str& file : merge) table->MergeStringTable(file);
    }
  }
  const str product = mData->GetProductName();
  mData->Init();
  jxWriteDbg(str::getFormatted("%s, version %s.", product, mData->GetVersion()));
  SetConfig(kGameName, product);
  SetConfig(kGameVersion, mData->GetVersion());
  TOggDataSource::Register();
  TIma4DataSource::Register();
  TSound::RegisterLoaders();
  jxRegisterTextureLoaders();
  if (TAssetManager* assets = GetAssetManager()) assets->Idle();
  if (IsEnabled(kLegacyTextureDrawFlipAroundImageCenter)) TTexture::SetLegacyFlip();
}

TPlatform::~TPlatform() {
  if (mData) {
    delete mData->GetWindowManager();
    mData->SetWindowManager(nullptr);
    mData->GetTaskList().DestroyAll();
  }
  TRenderer::ShutDown();
  delete TSoundManager::GetInstance();
  mPlatform = nullptr;
  if (mData) {
    delete mData->GetStringTable();
    delete mData->GetAssetManager();
    delete mData;
    mData = nullptr;
  }
  if (IsPostMetricsEnabled(true)) PostMetrics();
  {
    std::lock_guard<std::recursive_mutex> hold(ConfigLock());
    TConfig::mConfigMap.clear();
  }
  TFile::ShutDownFileSystem();
  mTextureRefreshListeners.DestroyAll();
}

TWindowManager* TPlatform::GetWindowManager() const { return mData ? mData->GetWindowManager() : nullptr; }
TAssetManager* TPlatform::GetAssetManager() const { return mData ? mData->GetAssetManager() : nullptr; }
TStringTable* TPlatform::GetStringTable() const { return mData ? mData->GetStringTable() : nullptr; }
TMetricsManager* TPlatform::GetMetricsManager() const { return mData ? mData->GetMetricsManager() : nullptr; }
TTaskList* TPlatform::GetTaskList() const { return mData ? &mData->GetTaskList() : nullptr; }
void TPlatform::AdoptTask(TTask* task) {
  if (mData) mData->GetTaskList().AdoptTask(task);
}
bool TPlatform::OrphanTask(TTask* task) { return mData && mData->GetTaskList().OrphanTask(task); }

uint32_t TPlatform::GetTime() const { return TPlatformData::GetMsSinceStart(); }
void TPlatform::Sleep(uint32_t ms) {
  if (mData) mData->Sleep(ms);
}
void TPlatform::Exit(int code) {
  if (mPlatform && mPlatform->mData) mPlatform->mData->Exit(code);
}
void TPlatform::OpenBrowser(const str& url) {
  if (mData) mData->OpenBrowser(url.get_utf8());
}
void TPlatform::IgnoreInputEvents(bool on) {
  if (mData) mData->IgnoreInputEvents(on);
}
int TPlatform::GetDeviceType() { return TPlatformData::GetDeviceType(); }
str TPlatform::FormatTime(const str& format) { return mData ? mData->FormatTime(format) : str(); }

uint32_t TPlatform::Rand() { return mData->GetRandom().Rand32(); }
int TPlatform::RandRange(int lo, int hi) { return mData->GetRandom().RandRange(lo, hi); }
float TPlatform::RandFloat() {
  return static_cast<float>(static_cast<double>(mData->GetRandom().Rand32()) * 2.3283063671497593e-10);
}
void TPlatform::GenerateGUID(long* out) { jxGenerateGUID(out); }

TPlatform::TDisplayMode TPlatform::GetDisplay() const {
  TDisplay* display = TDisplay::GetInstance();
  return display ? display->GetDisplayMode() : TDisplayMode();
}

bool TPlatform::SetDisplay(const TDisplayMode& mode) {
  TDisplay* display = TDisplay::GetInstance();
  if (!display || !display->SetDisplayMode(mode)) return false;
  ReportDisplayChange(mode);
  return true;
}

bool TPlatform::SetFullscreen(bool fullscreen) {
  TDisplayMode mode = GetDisplay();
  mode.windowed = !fullscreen;
  return SetDisplay(mode);
}

void TPlatform::ReportDisplayChange(const TDisplayMode& mode) {
  if (TWindowManager* wm = GetWindowManager())
    wm->SetScreenSize(static_cast<int>(mode.deviceWidth), static_cast<int>(mode.deviceHeight));
  // Before the service assembly made the renderer there is nothing to tell.
  if (TRenderer::Peek()) TRenderer::OnDisplayChange(mode.width, mode.height, mode.deviceWidth, mode.deviceHeight);
}

}  // namespace CV52
