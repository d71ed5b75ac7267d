#include "core/platformdata.h"

#include <ctime>
#include <cstdlib>
#include <memory>

#include "base/debug.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/gameroutines.h"
#include "core/metrics/metrics.h"
#include "core/net/percentescape.h"
#include "core/net/urlconnection.h"
#include "core/config.h"
#include "core/platform.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "core/sound/soundmanager.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "host/appfolders.h"
#include "host/bundle.h"
#include "host/device.h"
#include "host/runloop.h"
#include "host/thread.h"
#include "host/timesource.h"
#include "host/userdefaults.h"
#include "host/uuid.h"

namespace CV52 {

GameRoutines gGameRoutines;

namespace {

TPlatformServices& Services() { return TEngineServices::Get().GetPlatformServices(); }

// The maker's reverse-domain name the device-identifier generator is asked
// with; its key is a secret that lives in the configuration.
constexpr const char* kDeviceIdDomain = "org.corvane";

// How long interaction stays ignored after the game lets it back in.
constexpr int64_t kIgnoreEndDelayMs = 200;

bool IsUrlScheme(const str& url, const char* scheme) {
  return url.find(str(scheme), str::StrFlag(str::kAnchored, str::kIgnoreCase), 0) == 0;
}

// Escapes what a URL cannot carry (controls, blanks, bytes above 0x7F).
str PercentEscape(const char* url) {
  return jxPercentEscape(str(url), [](unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
           c == '{' || c == '|' || c == '}';
  });
}

}  // namespace

void jxPlatformEarlySetup() {
  const TBundle& bundle = TBundle::Main();
  bundle.MakeResourceDirCurrent();
  const TDeviceProfile device = jxGetDeviceProfile();
  TConfig::Set(TConfig::kDeviceModel, device.mModel);
  TConfig::Set(TConfig::kDeviceSystemName, device.mSystemName);
  TConfig::Set(TConfig::kDeviceSystemVersion, device.mSystemVersion);
  TConfig::Set(TConfig::kDeviceName, device.mName);
  TConfig::Set("application.identifier", bundle.GetIdentifier());
  TConfig::Set(TConfig::kDeviceSecureUDID,
                       jxGetDeviceIdentifier(kDeviceIdDomain, TConfig::Get("deviceidkey")));
  TUserDefaults& defaults = TUserDefaults::Standard();
  str installId = defaults.GetString("JX_INSTALL_ID_KEY");
  if (installId.empty()) {
    installId = jxCreateUUIDString();
    jxWriteDbgVerbose(str::getFormatted("New install identifier %s", installId));
    TConfig::Set("device.installID", installId);
    defaults.SetString("JX_INSTALL_ID_KEY", installId);
    defaults.Synchronize();
  } else {
    jxWriteDbgVerbose(str::getFormatted("Install identifier %s", installId));
    TConfig::Set("device.installID", installId);
  }
}

TPlatformData::TPlatformData(TWindowManager* windowManager, TAssetManager* assetManager, TStringTable* stringTable)
    : mAssetManager(assetManager),
      mStringTable(stringTable),
      mWindowManager(windowManager),
      mGameRoutines(&gGameRoutines) {
  std::srand(static_cast<unsigned>(jxGetWallSeconds()));
  const TBundle& bundle = TBundle::Main();
  bundle.MakeResourceDirCurrent();
  TFile::mActiveDir = bundle.GetAssetsDir();
  TAppFolders folders;
  jxMakeAppFolders(bundle.GetIdentifier(), bundle.GetDisplayName(), &folders);
  mUserDir = folders.mUser;
  mCommonDir = folders.mCommon;
  mCacheDir = folders.mCache;
  mVersion = bundle.GetVersion();
  TEngineServices::Get().mPlatformLink.Lend(this);
}

TPlatformData::~TPlatformData() {
  TEngineServices::Get().mPlatformLink.Forget(this);
  // Interaction this platform had ignored is handed back now: nothing would
  // end it later.
  TRunLoop::Main().Cancel(mIgnoreEnd);
  mIgnoreEnd = 0;
  if (mIgnoringInteraction) Services().EndIgnoringInteraction();
  mIgnoringInteraction = false;
  StopActivityIndicator();
  ActivityIndicator::ReleaseShared();
  mUrlConnection.reset();
  mTaskList.DestroyAll();
}

TMetricsManager* TPlatformData::GetMetricsManager() const { return TMetricsManager::GetInstance(); }

uint32_t TPlatformData::GetTime() const { return jxGetMsSinceStart(); }

void TPlatformData::Sleep(uint32_t ms) { jxSleepMs(ms); }

str TPlatformData::FormatTime(const str& format) {
  const std::time_t now = static_cast<std::time_t>(jxGetWallSeconds());
  std::tm local;
  localtime_r(&now, &local);
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, format.get_utf8(), &local);
  return str(buf, n);
}

void TPlatformData::HandleFrameUpdate(float seconds) {
  if (TSoundManager* sound = TSoundManager::GetInstance()) sound->OnFrameUpdate();
  TGLContextScope context;
  mTaskList.DoAll(TTask::kUpdateContext);
  if (TMetricsManager* metrics = TMetricsManager::GetInstance()) metrics->Idle();
  if (mGameRoutines->update) mGameRoutines->update(seconds);
  if (TDisplay* display = TDisplay::GetInstance()) display->Redraw();
}

void TPlatformData::HandleFrameDraw() {
  TGLContextScope context;
  if (mGameRoutines->draw) mGameRoutines->draw();
}

bool TPlatformData::SendEvent(const TEvent& event) {
  Services().ObserveEvent(event);
  if (!mGameRoutines->event) return false;
  TGLContextScope context;
  return mGameRoutines->event(event);
}

void TPlatformData::HandleAppStartup() {
  TGLContextScope context;
  mGameStarted = true;
  if (mGameRoutines->init && !mGameRoutines->init(mGameRoutines->commandLine.get_utf8())) {
    jxWriteDbg("jxInit reported failure and requested termination; the program ends with status 255.");
    std::exit(-1);
  }
  if (TConfig::Get(TConfig::kCmdLineApp) == "1") TPlatform::Exit(0);
}

void TPlatformData::HandleAppShutdown() {
  TGLContextScope context;
  if (mWindowManager && mWindowManager->GetScript()) mWindowManager->GetScript()->CloseRequested();
  // The game shuts down only what its init started: a termination between
  // the service assembly and the game's start finds nothing of it to end.
  if (mGameStarted && mGameRoutines->shutdown) mGameRoutines->shutdown();
}

void TPlatformData::HandleSetConfig(const str& key, const str& value) {
  if (key == "windowtitle")
    if (TDisplay* display = TDisplay::GetInstance()) display->SetWindowTitle(value);
}

void TPlatformData::Exit(int) { mQuit = true; }

void TPlatformData::IgnoreInputEvents(bool on) {
  if (on) {
    // An end still pending is dropped: interaction stays ignored.
    TRunLoop::Main().Cancel(mIgnoreEnd);
    mIgnoreEnd = 0;
    if (!mIgnoringInteraction) {
      mIgnoringInteraction = true;
      Services().BeginIgnoringInteraction();
    }
    return;
  }
  if (!mIgnoringInteraction || TRunLoop::Main().IsPending(mIgnoreEnd)) return;
  // A touch that lands just as the game lets input back in would reach a
  // screen still settling: the end comes 0.2 s later.
  mIgnoreEnd = TRunLoop::Main().PerformAfterMs(kIgnoreEndDelayMs, [this] {
    mIgnoreEnd = 0;
    mIgnoringInteraction = false;
    Services().EndIgnoringInteraction();
  });
}

void TPlatformData::OpenBrowser(const char* url) {
  if (!url) return;
  const str escaped = PercentEscape(url);
  jxWriteDbgVerbose(str::getFormatted("TPlatformData::OpenBrowser: URL = %s", escaped));
  OpenBrowserExtended(escaped.get_utf8(), false, false);
}

void TPlatformData::OpenBrowserExtended(const char* url, bool escape, bool follow) {
  if (!url) return;
  const str target = escape ? PercentEscape(url) : str(url);
  // Only web and mail addresses leave the program; anything else (a file, a
  // custom scheme) could start another program.
  const bool allowed = IsUrlScheme(target, "http://") || IsUrlScheme(target, "https://") || IsUrlScheme(target, "mailto:");
  if (follow) {
    // The connection opens the address its redirects end at and sends the
    // event itself; only http and https can be followed.
    if (!mUrlConnection)
      mUrlConnection = std::make_unique<UrlConnection>([](const str& address) { return Services().OpenUrl(address); },
                                                       [this](const TEvent& event) { SendEvent(event); });
    mUrlConnection->OpenURL(target);
    return;
  }
  const bool opened = allowed && Services().OpenUrl(target);
  SendEvent(TEvent(opened ? TEvent::kConnectionDoneEvent : TEvent::kConnectionFailedEvent));
}

void TPlatformData::StartActivityIndicator(int style, TPoint position) {
  Services().StartActivityIndicator(style < 3 ? style : 0, position);
}

void TPlatformData::StopActivityIndicator() { Services().StopActivityIndicator(); }

void TPlatformData::ExposeKeyboard() { Services().KeyboardRequest(TPlatformServices::kKeyboardShow, str(), 0); }

void TPlatformData::HideKeyboard() { Services().KeyboardRequest(TPlatformServices::kKeyboardHide, str(), 0); }

void TPlatformData::SetKeyboardText(const str& text) {
  Services().KeyboardRequest(TPlatformServices::kKeyboardText, text, 0);
}

void TPlatformData::SetKeyboardType(int type) {
  Services().KeyboardRequest(TPlatformServices::kKeyboardSetType, str(), KeyboardTypeValue(type));
}

void TPlatformData::SetKeyboardAutoCapitalization(int type) {
  Services().KeyboardRequest(TPlatformServices::kKeyboardSetCaps, str(), CapitalizationValue(type));
}

str TPlatformData::GetProductName() const {
  str fallback = TBundle::Main().GetDisplayName();
  fallback.downcase();
  return TConfig::Get(TConfig::kGameName, fallback);
}

str TPlatformData::GetPreferredLocalization() { return TBundle::Main().GetPreferredLocalization(); }

namespace {
// Every design-unit conversion of the game asks for the device type, so the
// answer is kept for the configuration's generation (which starts at 1):
// the usual case is one compare, not a string read under the lock.
thread_local uint32_t sDeviceTypeReadAt = 0;
thread_local int sDeviceType = 2;
}  // namespace

int TPlatformData::GetDeviceType() {
  const uint32_t generation = TConfig::GetGeneration();
  if (generation != sDeviceTypeReadAt) {
    const str model = TConfig::Get(TConfig::kDeviceModel);
    sDeviceType = (model == "iPad" || model == "iPad Simulator") ? 3 : 2;
    sDeviceTypeReadAt = generation;
  }
  return sDeviceType;
}

void TPlatformData::Init() { TPlatform::ScanLocalizationOverlay(); }

}  // namespace CV52
