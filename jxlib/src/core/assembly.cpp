#include "core/assembly.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/anim/animated_texture.h"
#include "core/asset.h"
#include "core/bootstrapper.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/gameroutines.h"
#include "core/logonce.h"
#include "core/lua/script_code.h"
#include "core/metrics/flurrygamestatehandler.h"
#include "core/metrics/glimmerlyhandler.h"
#include "core/metrics/metrics.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/render/gles/driverheap.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sound/ima4.h"
#include "core/sound/sound.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/text/mini_vec_draw.h"
#include "core/texture/texture.h"
#include "core/texture/tileatlas.h"
#include "core/usagereport.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/xml.h"
#include "host/appfolders.h"
#include "host/bundle.h"
#include "host/device.h"
#include "host/thread.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

// Loads the content's settings file; false when it does not load, with one
// line naming the file on disk (and the line and column of a damaged one).
bool LoadSettingsFile(TXmlDocument* settings) {
  // The name reads the bundle's own file, beside no other location.
  const str path = TBundle::Main().GetAssetsDir() + "/settings.xml";
  struct stat st;
  if (stat(path.get_utf8(), &st) != 0 && errno == ENOENT) {
    jxWriteDbg(str::getFormatted("Settings: %s is missing; running on the defaults", path));
    return false;
  }
  const int fd = open(path.get_utf8(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    if (fd >= 0) close(fd);
    jxWriteDbg(str::getFormatted("Settings: %s cannot be read (%s); running on the defaults", path,
                                 fd >= 0 ? "not a regular file" : std::strerror(error)));
    return false;
  }
  close(fd);
  TFile* file = jx_open("::assets/settings.xml", kFileRead);
  if (!file) {
    jxWriteDbg(str::getFormatted("Settings: %s cannot be opened; running on the defaults", path));
    return false;
  }
  // Log lines about the document name the file on disk.
  settings->SetValue(path.get_utf8());
  const bool loaded = settings->LoadFile(file);
  jx_close(file);
  return loaded;
}

// The string tables: the content's "strings.xml", then the string files the
// player's folders hold ("strings_extra.xml" ...).
void LoadStringTables(TStringTable& table, TWindowManager* windowManager) {
  if (table.LoadStringTable("strings.xml"))
    if (windowManager) windowManager->EnableStringTable(true);
  for (const char* root : {"user:", "common:"}) {
    const str folder(root);
    str cursor;
    std::vector<str> merge;
    while (TFile::GetNextFile(folder, &cursor, true)) {
      const str name = cursor.substr(folder.length_u());
      if (name.find(str("string"), str::kAnchored, 0) == 0 && cursor.find(str(".xml")) >= 0) merge.push_back(cursor);
    }
    for (const str& file : merge) table.MergeStringTable(file);
  }
}

// The engine's start-up steps, once the platform exists: the window script,
// the folders and the file scan, the string tables, the product's name and
// version, and the loaders every content file is read through.
void StartUpSteps(TPlatformData& data) {
  TWindowManager* windowManager = data.GetWindowManager();
  if (windowManager) windowManager->AttachWindowScript(new TWindowScript());
  TConfig::Set(TConfig::kComputerId, jxGetComputerId());
  TFile::SetUserDataDirs(data.GetUserDir(), data.GetCommonDir(), data.GetDesktopDir(), data.GetCacheDir());
  if (TConfig::IsEnabled(TConfig::kGlimmerly)) TFile::mGlimmerly = true;
  // The metrics lines go where the usage report reads them; the folder comes
  // with "userdatadir", set once the platform is assembled.
  if (TConfig::IsEnabled(TConfig::kGlimmerly) || IsPostMetricsEnabled(false))
    TGameState::RegisterHandler(new TGlimmerlyHandler());
  TPlatform::RegisterFiles();
  TFile::ScanForResources();
  TPlatform::ScanLocalizationOverlay();
  if (TStringTable* table = data.GetStringTable()) LoadStringTables(*table, windowManager);
  const str product = data.GetProductName();
  data.Init();
  // A bundle without an Info.plist has neither; the line still reads.
  jxWriteDbgVerbose(str::getFormatted("%s, version %s.", product.empty() ? str("(no product name)") : product,
                                      data.GetVersion().empty() ? str("(none)") : data.GetVersion()));
  TConfig::Set(TConfig::kGameName, product);
  TConfig::Set(TConfig::kGameVersion, data.GetVersion());
  TOggDataSource::Register();
  TIma4DataSource::Register();
  TSound::RegisterLoaders();
  jxRegisterTextureLoaders();
  jxRegisterAnimationLoaders();
  TScriptCode::RegisterLoader();
  if (TAssetManager* assets = data.GetAssetManager()) assets->Idle();
  if (TConfig::IsEnabled(TConfig::kLegacyTextureDrawFlipAroundImageCenter)) TTexture::SetLegacyFlip();
}

// The analytics event descriptions: a game-state handler that knows each
// event's parameter names. Without them no analytics event is sent, which
// one line says (a document that does not load the XML reader names).
void ReadAnalyticsEvents() {
  if (!TFile::Exists(FLURRY_EVENTS_FILE_NAME)) {
    jxWriteDbgOnce(str("analytics:missing"), str::getFormatted("Analytics: %s is missing; no analytics event is sent",
                                                               FLURRY_EVENTS_FILE_NAME));
    return;
  }
  TXmlDocument doc;
  if (!doc.LoadFile(FLURRY_EVENTS_FILE_NAME)) return;
  const TiXmlElement* root = doc.FirstChildElement();
  const TiXmlElement* gameId = root ? root->FirstChildElement("gameid") : nullptr;
  const char* id = gameId ? gameId->GetText() : nullptr;
  if (!id || !*id) {
    jxWriteDbgOnce(str("analytics:nogameid"),
                   str::getFormatted("Analytics: %s names no game id (%s); no analytics event is sent",
                                     FLURRY_EVENTS_FILE_NAME,
                                     !root ? "it has no element" : !gameId ? "no <gameid> under its first element"
                                                                           : "its <gameid> is empty"));
    return;
  }
  auto* handler = new TFlurryGameStateHandler(id);
  TGameState::RegisterHandler(handler);
  for (const TiXmlElement* e = root->FirstChildElement("event"); e; e = e->NextSiblingElement("event")) {
    const char* name = e->Attribute("name");
    if (!name || !*name) continue;
    std::vector<str> parameters;
    for (const TiXmlElement* p = e->FirstChildElement("parameter"); p; p = p->NextSiblingElement("parameter")) {
      const char* pn = p->Attribute("name");
      if (pn && *pn) parameters.push_back(str(pn));
    }
    handler->AddFlurryEventDescriptor(name, parameters);
  }
}

}  // namespace

void jxCVInit() {
  jxSetMainThreadId();
  // Without a content folder nothing can start: the bundle has said why in
  // one line, and the host refuses to run.
  if (!TBundle::Main().IsOpen()) return;
  jxPlatformEarlySetup();
  // The user's folders are known to the file system before the game's
  // pre-initialisation, which asks whether its store "user:prefs.dat"
  // exists; the platform data hands the same folders over again.
  TAppFolders folders;
  jxMakeAppFolders(TBundle::Main().GetIdentifier(), TBundle::Main().GetDisplayName(), &folders);
  TFile::SetUserDataDirs(folders.mUser, folders.mCommon, str(), folders.mCache);
  jxKeepDriverHeap();
  str version("5, 2, 18, 0");
  version.replace(", ", ".", str::kAllMatches);
  jxWriteDbgVerbose(str::getFormatted("Corvane build version %s", version));
  TXmlDocument settings;
  if (!LoadSettingsFile(&settings)) return;
  TConfig::CheckCheat();
  jxApplySettings(settings);
  // The setting only adds to --verbose: what started verbose stays so.
  if (TConfig::IsEnabled(TConfig::kVerboseDebug)) jxSetDbgVerbose(true);
  TTexture::ReadTextureFlagsFile();
}

void jxApplySettings(const TiXmlDocument& settings) {
  const TiXmlElement* root = settings.FirstChildElement();
  if (!root) return;
  // The document is named after the file on disk when it was loaded from one.
  const str file(settings.Value() && *settings.Value() ? settings.Value() : "settings.xml");
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* text = e->GetText();
    if (!text && e->FirstChildElement())
      jxWriteDbgOnce(str("settings-elements:") + e->Value(),
                     str::getFormatted("Settings: %s: <%s> holds elements, not text; it reads as empty",
                                       jxLogExcerpt(file), jxLogExcerpt(str(e->Value()))));
    TConfig::Set(e->Value(), text ? text : "");
  }
}

void TEngineServices::Assemble() {
  if (mPlatform.Get()) {
    jxWriteDbg("TEngineServices::Assemble: the services exist already");
    return;
  }
  TWindowManager* windowManager = mWindowManager.Own(std::make_unique<TWindowManager>());
  TAssetManager* assetManager = mAssetManager.Own(std::make_unique<TAssetManager>());
  TStringTable* stringTable = mStringTable.Own(std::make_unique<TStringTable>());
  // The game's timer counts from its first read.
  jxGetMsSinceStart();
  TPlatformData* data = mPlatformData.Own(std::make_unique<TPlatformData>(windowManager, assetManager, stringTable));
  mPlatform.Own(std::make_unique<TPlatform>(data));
  StartUpSteps(*data);
  if (TGameState* state = TGameState::GetInstance()) {
    state->SetState("commondatadir", data->GetCommonDir());
    state->SetState("userdatadir", data->GetUserDir());
  }
  mMetricsManager.Own(std::make_unique<TMetricsManager>(TConfig::Get("metricsfile", "user:metrics.dat")));
  ReadAnalyticsEvents();
  mSoundManager.Own(std::make_unique<TSoundManager>());
  TRenderer::GetInstance();
}

void TEngineServices::Destroy() {
  const bool hadPlatform = mPlatform.Get() != nullptr;
  // The game's objects go first, while everything they may still use exists.
  mGameServices.Clear();
  // The shutdown phase, while every service still exists: the window manager
  // stops taking work, the game state and its handlers go, the windows (and
  // what they hold of textures and sounds) and the platform's tasks are
  // emptied, all before the renderer and the sound manager they use.
  if (TWindowManager* windowManager = mWindowManager.Get()) windowManager->BeginShutdown();
  TGameState::Delete();
  if (TWindowManager* windowManager = mWindowManager.Get()) windowManager->DestroyWindows();
  if (TPlatformData* data = mPlatformData.Get()) data->GetTaskList().DestroyAll();
  // Then each service in the reverse order of its making.
  TJxMiniVecDraw::DestroyInstance();
  mTextFonts.Destroy();
  TRenderer::ShutDown();
  mSoundManager.Destroy();
  mMetricsManager.Destroy();
  mPlatform.Destroy();
  mPlatformData.Destroy();
  mStringTable.Destroy();
  mAssetManager.Destroy();
  mWindowManager.Destroy();
  // Last, what outlives the services: the usage report posts the metrics,
  // and the configuration and the file system's resource map are emptied.
  if (hadPlatform) {
    if (IsPostMetricsEnabled(true)) PostMetrics();
    TConfig::Clear();
    TFile::ShutDownFileSystem();
  }
  // The bus outlives every handler that could still leave it; the display
  // the shell made before the assembly goes after it.
  mEventManager.Destroy();
  mDisplay.Destroy();
}

void TEngineServices::Reset() {
  TEngineServices& services = Get();
  services.Destroy();
  // Lent instances belong to whoever lent them: they are forgotten, not
  // deleted.
  services.mDisplay.Clear();
  services.mEventManager.Clear();
  services.mWindowManager.Clear();
  services.mAssetManager.Clear();
  services.mStringTable.Clear();
  services.mPlatformData.Clear();
  services.mPlatformLink.Clear();
  services.mPlatform.Clear();
  services.mMetricsManager.Clear();
  services.mSoundManager.Clear();
  services.mRenderer.Clear();
  services.mGameState.Clear();
  services.mMiniVecDraw.Clear();
  services.mTextFonts.Clear();
  services.mTextureDecoders.Clear();
  services.mLuaModules.Clear();
  services.mTypeCatalogue.Clear();
  // The layers' process-wide state (touch routing, scratch buffers,
  // live-object lists, input flags), after the services that leave it.
  services.mProcessState.Clear();
  services.InstallPlatformServices(nullptr);
  services.mLifecycleHooks = TLifecycleHooks();
  TConfig::SetListener(nullptr);
  TConfig::Clear();
  gGameRoutines = GameRoutines();
  jxRestartMsSinceStart();
}

}  // namespace CV52
