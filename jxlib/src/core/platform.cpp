/*
 * Gives the engine one front for the machine's data object, the display and the start-up
 * configuration. Most calls pass straight to mData, and those that test it first answer null,
 * false or an empty value without it. The constructor makes the platform reachable, sets
 * configuration, and only then stores the data object and seeds its random generator. A display
 * change goes to TDisplay first and, once accepted, on to the window tree and the renderer.
 */
#include "core/platform.h"

#include "core/display.h"
#include "core/file/file.h"
#include "core/gameroutines.h"
#include "core/guid.h"
#include "core/platformdata.h"
#include "base/random.h"
#include "core/render/renderer.h"
#include "core/render/silhouette.h"
#include "core/text/mini_vec_draw.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "host/timesource.h"

namespace CV52 {

// The built-in cursor image: a 32 by 32 palette PNG of 597 bytes.
extern const unsigned char kSystemCursorPng[597];

namespace {

// Configuration changes the platform passes on to the machine.
void OnConfigSet(const str& key, const str& value) {
  // Both tests matter: the constructor installs this listener and sets its first values before it
  // assigns mData, so a change can arrive while there is no data object to take it.
  TPlatform* platform = TPlatform::GetInstance();
  if (platform && platform->GetData()) platform->GetData()->HandleSetConfig(key, value);
}

}  // namespace

void TPlatform::RegisterFiles() {
  // A file already found under this name is kept in place of the built-in image, and a repeated
  // call adds no second copy. sizeof gives 597 only because the extern declaration states the
  // array's bound.
  if (!TFile::Exists("__systemcursor__.png")) TFile::AddMemoryFile("__systemcursor__.png", kSystemCursorPng, sizeof kSystemCursorPng);
}

void TPlatform::ScanLocalizationOverlay() {
  const str language = TPlatformData::GetPreferredLocalization();
  // English gets no overlay scan; for "de" the folder scanned is "localization/de".
  if (language != "en") TFile::ScanFolderForResources("localization/" + language, ".");
}

TPlatform::TPlatform(TPlatformData* data) {
  TConfig::CheckCheat();
  // Reachable while it starts up: the configuration listener asks for it,
  // and the start-up steps that follow its making (core/assembly.cpp).
  TEngineServices::Get().mPlatform.Lend(this);
  TConfig::SetListener(&OnConfigSet);
  SetConfig("memorymax", str::getFormatted("%d", 536870912));
  SetConfig(kVirtualVRAM, str::getFormatted("%d", 54525952));
  const str commandLine = gGameRoutines.commandLine;
  const int url = commandLine.find(str("-url="));
  if (url >= 0) {
    // Skips the five characters of "-url=" and takes the text up to the next blank or the end:
    // "-url=abc --stringtest" gives "abc". Quotes are not interpreted, so a value cannot contain a
    // blank.
    str rest = commandLine.substr(url + 5);
    const int blank = rest.find(' ');
    SetConfig(kDownloadURL, blank >= 0 ? rest.substr(0, blank) : rest);
  }
  if (commandLine.find(str("--stringtest")) >= 0) SetConfig("stringtest", "1");
  mData = data;
  {
    // Three GUIDs of four words each fill the twelve seed words, the last (i = 2, k = 3) landing
    // at index 11. This must follow the assignment of mData, which is used here untested: the
    // constructor needs a non-null data object.
    unsigned long words[12];
    for (int i = 0; i < 3; ++i) {
      long guid[4];
      jxGenerateGUID(guid);
      for (int k = 0; k < 4; ++k) words[i * 4 + k] = static_cast<unsigned long>(guid[k]);
    }
    mData->GetRandom().SeedArray(words, 12);
  }
}

// The services it reaches are the services context's to tear down; the
// silhouettes' shared arrays, which no service owns, go with the platform.
TPlatform::~TPlatform() {
  TSilhouette::ReleaseStaticBuffers();
  // The listener goes before the platform is forgotten, the reverse of the constructor's order, so
  // no configuration change is passed on while the platform is being taken down.
  TConfig::SetListener(nullptr);
  TEngineServices::Get().mPlatform.Forget(this);
  mTextureRefreshListeners.DestroyAll();
}

// This getter and the four after it answer null without a data object, so callers have to test the
// result.
TWindowManager* TPlatform::GetWindowManager() const { return mData ? mData->GetWindowManager() : nullptr; }
TAssetManager* TPlatform::GetAssetManager() const { return mData ? mData->GetAssetManager() : nullptr; }
TStringTable* TPlatform::GetStringTable() const { return mData ? mData->GetStringTable() : nullptr; }
TMetricsManager* TPlatform::GetMetricsManager() const { return mData ? mData->GetMetricsManager() : nullptr; }
TTaskList* TPlatform::GetTaskList() const { return mData ? &mData->GetTaskList() : nullptr; }
void TPlatform::AdoptTask(TTask* task) {
  // Without a data object the task is not taken over and stays with the caller.
  if (mData) mData->GetTaskList().AdoptTask(task);
}
bool TPlatform::OrphanTask(TTask* task) { return mData && mData->GetTaskList().OrphanTask(task); }

uint32_t TPlatform::GetTime() const { return jxGetMsSinceStart(); }
void TPlatform::Sleep(uint32_t ms) {
  if (mData) mData->Sleep(ms);
}
void TPlatform::Exit(int code) {
  TPlatform* platform = GetInstance();
  // Works on the registered platform rather than on this object; with no platform or no data
  // object the call simply returns.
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

// These three draw from the one generator seeded in the constructor, so each call moves the
// sequence for the others. Unlike the getters above, they need mData to be set.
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
  // Screen and renderer hear of a mode only after the display has accepted it; a refused mode
  // changes nothing for them.
  if (!display || !display->SetDisplayMode(mode)) return false;
  ReportDisplayChange(mode);
  return true;
}

bool TPlatform::SetFullscreen(bool fullscreen) {
  // Starts from the current mode so that only the windowed flag changes and the sizes are kept.
  // Without a display this is a default mode, which SetDisplay then answers with false.
  TDisplayMode mode = GetDisplay();
  mode.windowed = !fullscreen;
  return SetDisplay(mode);
}

void TPlatform::ReportDisplayChange(const TDisplayMode& mode) {
  if (TWindowManager* wm = GetWindowManager()) {
    // The root of the window tree appears with the first display mode.
    if (!wm->GetScreen()) wm->SetScreen(new TScreen());
    // The window tree is given the device size only, while the renderer below gets both the mode's
    // own size and the device size.
    if (TScreen* screen = wm->GetScreen()) screen->SetWindowSize(mode.deviceWidth, mode.deviceHeight);
  }
  // Before the service assembly made the renderer there is nothing to tell.
  if (TRenderer::Peek()) TRenderer::OnDisplayChange(mode.width, mode.height, mode.deviceWidth, mode.deviceHeight);
  TJxMiniVecDraw::GetInstance();
}

}  // namespace CV52
