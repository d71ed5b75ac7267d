#include "core/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/anim/animated_texture.h"
#include "core/asset.h"
#include "core/debug.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/gameroutines.h"
#include "core/guid.h"
#include "core/lua/script_code.h"
#include "core/platformdata.h"
#include "core/random.h"
#include "core/render/renderer.h"
#include "core/render/silhouette.h"
#include "core/sound/ima4.h"
#include "core/sound/sound.h"
#include "core/sound/sounddatasource.h"
#include "core/stringtable.h"
#include "core/text/mini_vec_draw.h"
#include "core/texture/texture.h"
#include "core/texture/tileatlas.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/xml.h"
#include "host/bundle.h"
#include "host/device.h"
#include "host/thread.h"

namespace CV52 {

// The built-in cursor image: a 32 by 32 palette PNG of 597 bytes.
extern const unsigned char kSystemCursorPng[597];

namespace {

// Configuration changes the platform passes on to the machine.
void OnConfigSet(const str& key, const str& value) {
  TPlatform* platform = TPlatform::GetInstance();
  if (platform && platform->GetData()) platform->GetData()->HandleSetConfig(key, value);
}

}  // namespace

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

}  // namespace

void jxCVInit() {
  jxSetMainThreadId();
  // Without a content folder nothing can start: the bundle has said why in
  // one line, and the host refuses to run.
  if (!TBundle::Main().IsOpen()) return;
  jxPlatformEarlySetup();
  str version("5, 2, 18, 0");
  version.replace(", ", ".", str::kAllMatches);
  jxWriteDbg(str::getFormatted("Corvane build version %s", version));
  TXmlDocument settings;
  if (!LoadSettingsFile(&settings)) return;
  TConfig::CheckCheat();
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
  TConfig::CheckCheat();
  // Reachable while it starts up: the configuration listener and the
  // start-up steps below ask for it.
  TEngineServices::Get().mPlatform.Lend(this);
  TConfig::SetListener(&OnConfigSet);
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
  RegisterFiles();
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
  // A bundle without an Info.plist has neither; the line still reads.
  jxWriteDbg(str::getFormatted("%s, version %s.", product.empty() ? str("(no product name)") : product,
                               mData->GetVersion().empty() ? str("(none)") : mData->GetVersion()));
  SetConfig(kGameName, product);
  SetConfig(kGameVersion, mData->GetVersion());
  TOggDataSource::Register();
  TIma4DataSource::Register();
  TSound::RegisterLoaders();
  jxRegisterTextureLoaders();
  jxRegisterAnimationLoaders();
  TScriptCode::RegisterLoader();
  if (TAssetManager* assets = GetAssetManager()) assets->Idle();
  if (IsEnabled(kLegacyTextureDrawFlipAroundImageCenter)) TTexture::SetLegacyFlip();
}

// The services it reaches are the services context's to tear down; the
// silhouettes' shared arrays, which no service owns, go with the platform.
TPlatform::~TPlatform() {
  TSilhouette::ReleaseStaticBuffers();
  TConfig::SetListener(nullptr);
  TEngineServices::Get().mPlatform.Forget(this);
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
  TPlatform* platform = GetInstance();
  if (platform && platform->mData) platform->mData->Exit(code);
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
float TPlatform::RandFloat() { return mData->GetRandom().RandFloat(); }
void TPlatform::GenerateGUID(long* out) { jxGenerateGUID(out); }

TDisplayMode TPlatform::GetDisplay() const {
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
  if (TWindowManager* wm = GetWindowManager()) {
    // The root of the window tree appears with the first display mode.
    if (!wm->GetScreen()) wm->SetScreen(new TScreen());
    if (TScreen* screen = wm->GetScreen()) screen->SetWindowSize(mode.deviceWidth, mode.deviceHeight);
  }
  // Before the service assembly made the renderer there is nothing to tell.
  if (TRenderer::Peek()) TRenderer::OnDisplayChange(mode.width, mode.height, mode.deviceWidth, mode.deviceHeight);
  TJxMiniVecDraw::GetInstance();
}

}  // namespace CV52
