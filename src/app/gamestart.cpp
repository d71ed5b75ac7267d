// The game's pre-initialisation and start: CorvaneInit, CorvaneEnter in its
// thirty steps, the first-launch flag and the launch reports.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/abtest/abtestmanager.h"
#include "app/addons/bellwynpushwooshdelegate.h"
#include "app/addons/devicehelpers.h"
#include "app/addons/tapjoyapplaunched.h"
#include "app/gameluaglobals.h"
#include "app/gameplayboosts/gameplayboostmanager.h"
#include "app/gamemetrics/metricsmanager_bw.h"
#include "app/gameshell.h"
#include "app/gameshellstate.h"
#include "app/gamewindowtypes.h"
#include "app/iplatform.h"
#include "app/precache/precache.h"
#include "app/settings.h"
#include "app/singleton.h"
#include "compat/cv40/shims.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/encrypt.h"
#include "core/eventmanager.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/lua/interrupt.h"
#include "core/net/hasoffers.h"
#include "core/net/notifications.h"
#include "core/platform.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "core/storejudge.h"
#include "core/stringtable.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/launchreporter/chartboostlaunchreporter.h"
#include "mobile/launchreporter/launchreportermanager.h"
#include "mobile/launchreporter/w3ilaunchreporter.h"
#include "mobile/profiles/profilesmodule.h"
#include "mobile/server/serverconnector.h"
#include "mobile/system/prefsholder.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TConfig;

namespace {

constexpr const char* kPrefsFile = "user:prefs.dat";
constexpr const char* kLegacyPrefs = "Library/Preferences/Bellwyn/prefs.dat";
// What the older store is renamed to once copied in.
constexpr const char* kCopiedSuffix = ".copied";
constexpr const char* kStringsToMerge = "non_localized_strings.xml";
constexpr int kFirstOwnableVenue = 6;
constexpr int kLastOwnableVenue = 15;
constexpr float kReferenceWidth = 960.0f;
constexpr float kReferenceHeight = 640.0f;

// The push delegate lives as long as the push wrapper, which is the
// process.
TBellwynPushWooshDelegate* sPushDelegate = nullptr;

void SetStatusBlock(CV52::TGameState* state, const char* name, const std::initializer_list<str>& values) {
  state->SetState(str("begin-status"), str(name));
  for (const str& value : values) state->SetState(str("add-value"), value);
  state->SetState(str("end-status"), str(name));
}

// An unsigned number of the configuration; 0 (with one line) when the
// setting is missing or not a number.
uint32_t ConfigUnsigned(const char* key) {
  const str text = TConfig::Get(str(key));
  const std::string digits(text.get_utf8(), static_cast<size_t>(text.bytes()));
  char* end = nullptr;
  const unsigned long value = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, 10);
  if (digits.empty() || !end || *end != '\0' || value > UINT32_MAX) {
    CV52::jxWriteDbg(str::getFormatted("StartLaunchReporters: \"%s\" is not an unsigned number (%s); 0 is used", key,
                                       CV52::jxLogExcerpt(text)));
    return 0;
  }
  return static_cast<uint32_t>(value);
}

// The preference file the game's earlier versions kept two folders above
// the user folder, when the start would copy it in: only while no store of
// the new kind is there (the store, its backup or a copy of either set
// aside), since a store of the new kind is newer than any older one.
// Empty when there is none to copy.
std::string OlderStoreToCopy() {
  const str translated = CV52::TFile::TranslateResource(str(kPrefsFile), false);
  const std::string path(translated.get_utf8(), static_cast<size_t>(translated.bytes()));
  // The store's files as its judge lists them: beyond the store and its
  // backup, only copies that are there.
  const std::vector<std::string> newer = CV52::jxStoreFilesOf(path, ".bak");
  if (newer.size() > 2 || access(newer[0].c_str(), F_OK) == 0 || access(newer[1].c_str(), F_OK) == 0) return {};
  const size_t p1 = path.rfind('/');
  if (p1 == std::string::npos || p1 < 1) return {};
  const size_t p2 = path.rfind('/', p1 - 1);
  if (p2 == std::string::npos || p2 < 1) return {};
  const std::string legacy = path.substr(0, p2 + 1) + kLegacyPrefs;
  return CV52::TFile::Exists(str("::") + str(legacy.c_str())) ? legacy : std::string();
}

// Step 2 of the start, once the key is known right: the older store is
// copied to the new place, then renamed, so that it is copied once and
// never again over a store of the new kind that went missing later.
void CopyInOlderStore(const std::string& legacy) {
  const str translated = CV52::TFile::TranslateResource(str(kPrefsFile), false);
  // A failed copy leaves the profiles to start from an empty store.
  if (!UIUtilities::CopyFolder(str(legacy.c_str()), translated)) {
    CV52::jxWriteDbg("CorvaneEnter: the earlier version's preference file was not copied; the profiles start empty");
    return;
  }
  const std::string copied = legacy + kCopiedSuffix;
  if (rename(legacy.c_str(), copied.c_str()) != 0)
    CV52::jxWriteDbg(str::getFormatted("CorvaneEnter: the earlier version's preference file %s was copied in but "
                                       "cannot be renamed (%s); it is copied again only while no store is there",
                                       str(legacy.c_str()), str(std::strerror(errno))));
}

void StartMetricsFront() {
  TMetricsManager_BW* metrics = TMetricsManager_BW::GetInstance();
  metrics->Init(str("scripts/metrics.lua"));
  metrics->SetValue(str("SessionTime"), 0.0f, false);
  metrics->SetValue(str("LatestLevelStory"), 0, false);
  metrics->SetValue(str("LatestLevelArcade"), 0, false);
  metrics->SetValue(str("StoryModePlayTime"), 0.0f, false);
  metrics->SetValue(str("ArcadeModePlayTime"), 0.0f, false);
  metrics->SetValue(str("StoryModeSessionTime"), 0.0f, false);
  metrics->SetValue(str("ArcadeModeSessionTime"), 0.0f, false);
  metrics->SetVersionNumber(str("VersionNumber"), TConfig::Get(str(CV52::TPlatform::kGameVersion)));
  metrics->LoadPreviousStats();
  metrics->Start();
}

// "promo_game_version": the version with every lower-case "d" removed.
str PromoVersion() {
  const str version = TConfig::Get(str(CV52::TPlatform::kGameVersion));
  std::string text(version.get_utf8(), static_cast<size_t>(version.bytes()));
  std::string kept;
  for (char c : text)
    if (c != 'd') kept += c;
  return str(kept.c_str());
}

void RecordStartStatusBlocks() {
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  if (!state) {
    CV52::jxWriteDbg("CorvaneEnter: no game state; \"Venues_Owned\" and \"Language\" are not recorded");
    return;
  }
  TSettings* settings = TSettings::GetInstance();
  state->SetState(str("begin-status"), str("Venues_Owned"));
  for (int venue = kFirstOwnableVenue; venue <= kLastOwnableVenue; ++venue)
    state->SetState(str("add-value"), str(settings && settings->GetVenueLocked(venue) == 0 ? "1" : "0"));
  state->SetState(str("end-status"), str("Venues_Owned"));
  SetStatusBlock(state, "Language", {CV52::THandheldPlatform::GetPreferredLocalization()});
}

}  // namespace

bool IsFirstGameLaunch() { return SGameShellState::Get().mFirstLaunch; }

void DetermineIfIsFirstGameLaunch() { SGameShellState::Get().mFirstLaunch = !CV52::TFile::Exists(str(kPrefsFile)); }

void CorvaneInit() {
  DetermineIfIsFirstGameLaunch();
  // The store key and the crash-report identifiers are settings of the
  // build: they come from "settings.xml" as they are.
  using CV52::TPlatform;
  TPlatform::SetConfig(str(TPlatform::kGameDisplayTechnique), str("iPhone5"));
  TPlatform::SetConfig(str(TPlatform::kGameLogicalWidth), str("960"));
  TPlatform::SetConfig(str(TPlatform::kGameLogicalHeight), str("640"));
  TPlatform::SetConfig(str(TPlatform::kGameAssetWidth), str("1280"));
  TPlatform::SetConfig(str(TPlatform::kGameAssetHeight), str("640"));
  TPlatform::SetConfig(str("encryption"), str("nvhvkxsz08"));
  TPlatform::SetConfig(str(TPlatform::kUse16bitTextSurfaces), str("1"));
  const str appCode = TConfig::Get(str(kPushAppCodeKey));
  CV52::TPushWoosh::Create(appCode.get_utf8(), kPushAppName);
  if (!sPushDelegate) sPushDelegate = new TBellwynPushWooshDelegate();
  CV52::TPushWoosh::SetDelegate(sPushDelegate);
}

namespace {

// Ends the start before any play: the frame, the events and the exit do
// nothing more (mStartCut), and the run ends with status 1.
void CutStart(const char* why) {
  SGameShellState::Get().mStartCut = true;
  CV52::jxWriteDbgVerbose(str::getFormatted("CorvaneEnter: %s; the game ends with status 1", why));
  CV52::TEngineServices::Get().GetPlatformServices().EndRun(1);
}

// A store key that is empty or that the cipher refuses reads no store and
// keeps nothing that is played, and every chunk a store holds would look
// damaged under it: the stores would be set aside as ".corrupt" and the
// player lost when the right key comes back. Known before any store is
// opened, it is a wrong key as a store that proves it is (one line, status
// 1, no file judged, moved or written). The key itself is a secret: the line
// says what is wrong with it, never what it is.
bool StoreKeyUsable() {
  const str key = TConfig::Get(str(TConfig::kEncryptionKey));
  const char* problem = key.empty() ? "is empty" : CV52::TEncrypt::RefusalOf(key);
  if (!problem) return true;
  CV52::jxWriteDbg(str::getFormatted("The setting \"%s\" (assets/settings.xml) %s, which no player store can be "
                                     "read or saved under: none is opened, and the game ends with status 1",
                                     TConfig::kEncryptionKey, problem));
  return false;
}

}  // namespace

void CorvaneEnter(CV52::TPlatform* platform, const char* /*commandLine*/) {
  if (!StoreKeyUsable()) {
    CutStart("the store key cannot key the cipher");
    return;
  }
  TIPlatform::Create();
  // Store files that prove the build's key wrong would be judged as damaged
  // under it, and nothing played could be kept: the start ends before any
  // store is made or any file copied in, with the judge's one line.
  const std::string older = OlderStoreToCopy();
  const CV52::TStoreKeyJudge judge = CV52::jxJudgeStoreFiles(
      CV52::TEncrypt(TConfig::Get(str(TConfig::kEncryptionKey))),
      older.empty() ? std::vector<std::string>() : std::vector<std::string>{older});
  if (judge.Verdict() == CV52::EKeyVerdict::kWrong) {
    CV52::jxWriteDbg(judge.RefusalLine());
    CutStart("the store key is wrong");
    return;
  }
  if (!older.empty() && judge.Verdict() == CV52::EKeyVerdict::kRight) CopyInOlderStore(older);
  TProfilesModule::Create();
  if (platform && platform->GetStringTable()) platform->GetStringTable()->MergeStringTable(str(kStringsToMerge));
  TConfig::Set(str(TServerConnector::kServerTypeKey), str("SERVER_PROD"));
  {
    CV52::TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    CV40::TPlatform_SetWindowTitle(strings ? strings->GetString(str("windowtitle")) : str());
  }
  TSettings::CreateSettings()->InitGameToSettings();
  CV52::TEventManager::Create();
  TPrefsHolder::Create(TSettings::GetInstance()->GetPreferences());
  TServerConnector::Create();
  TGameplayBoostManager::RegisterLuaModule();
  if (TGameplayBoostManager* boosts = TSingleton<TGameplayBoostManager>::CreateInstance()) boosts->LoadBoosts();
  TSingleton<TABTestManager>::CreateInstance();
  StartMetricsFront();
  RegisterGameWindowTypes();
  RegisterGameLuaGlobals();
  SetGameLuaNumbers();
  UIUtilities::RegisterUtilities();
  const bool ipad = DeviceIsIpad();
  TConfig::Set(str(CV52::TPlatform::kUseIPadLayout), str(ipad ? "1" : "0"));
  TConfig::Set(str(TPromotionalNetwork::kGameHandleKey), str(ipad ? "zazedezazevid" : "bellwyn"));
  TConfig::Set(str(TPromotionalNetwork::kGameVersionKey), PromoVersion());
  if (TPromotionalNetwork* promo = TPromotionalNetwork::Create(nullptr, true)) {
    const float scale = CV52::THandheldPlatform::GetDeviceScale();
    promo->mDesignWidth = static_cast<int32_t>(std::lround(scale * kReferenceWidth));
    promo->mDesignHeight = static_cast<int32_t>(std::lround(scale * kReferenceHeight));
  }
  SetCheatsButtonsLuaNumber();
  RecordStartStatusBlocks();
  CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
  // The screen flow says itself why it did not start.
  if (windows) windows->RunScreenFlow(str(kMainLoopScript));
  else CV52::jxWriteDbg("CorvaneEnter: no window manager to run scripts/mainloop.lua; the screen stays empty");
  CV52::TWindowScript* script = windows ? windows->GetScript() : nullptr;
  if (script) {
    SGameShellState::Get().mMainMenuPending = true;
    CheckMainMenuOpened();
  }
  if (script && script->GetGlobalNumber(str("anonymous")) == 1) TSettings::SetAnonymous(true);
  StartLaunchReporters();
  CV52::THandheldPlatform::ClearAllInputEvents();
  TSettings::GetInstance()->UpdateRateTheAppFlag();
  TSingleton<TPrecache>::CreateInstance();
}

namespace {

// Whether `window` or a window below it is of the class `classId`.
bool HoldsWindowOfClass(CV52::TWindow* window, int classId) {
  if (!window) return false;
  if (window->IsKindOf(classId)) return true;
  for (int i = 0; i < window->GetChildCount(); ++i)
    if (HoldsWindowOfClass(window->GetChild(i), classId)) return true;
  return false;
}

}  // namespace

void CheckMainMenuOpened() {
  SGameShellState& state = SGameShellState::Get();
  if (!state.mMainMenuPending) return;
  CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
  CV52::TWindowScript* script = windows ? windows->GetScript() : nullptr;
  if (!script) return;
  const int menuClass = script->GetWindowType(str(kMainMenuTypeName));
  if (menuClass && HoldsWindowOfClass(windows->GetScreen(), menuClass)) {
    state.mMainMenuPending = false;
    return;
  }
  // The flow may still build the menu after a wait of its own.
  if (script->GetThread()) return;
  state.mMainMenuPending = false;
  // A termination signal ended the flow: the run ends as it ends for one.
  if (CV52::jxLuaInterrupted()) return;
  // What failed in the screen's file has its line already; this one says
  // what it means. The run ends through its usual exit steps, after this
  // frame.
  CV52::jxWriteDbg(str::getFormatted("CorvaneEnter: the screen flow (%s) ended without a main menu, the only way "
                                     "into the game; the game ends with status 1",
                                     kMainLoopScript));
  CV52::TEngineServices::Get().GetPlatformServices().EndRun(1);
}

void StartLaunchReporters() {
  TLaunchReporterManager::Create();
  TChartBoostLaunchReporter::ReportLaunchDirectlyWithSDK(TConfig::Get(str(TChartBoostLaunchReporter::kAppIdKey)),
                                                         TConfig::Get(str(TChartBoostLaunchReporter::kAppSignatureKey)));
  TLaunchReporterManager* manager = TLaunchReporterManager::GetInstance();
  // The manager does not own its reporters: the offer network's is a game
  // service of its own, made after the manager and so destroyed before it.
  TW3iLaunchReporter* w3i = CV52::TEngineServices::Get().mGameServices.Install(
      std::make_unique<TW3iLaunchReporter>(ConfigUnsigned(TW3iLaunchReporter::kAppIdKey)));
  if (manager) manager->AddReporter(w3i);
  TapjoyAppLaunched(TConfig::Get(str(kTapjoyApplicationIdKey)), TConfig::Get(str(kTapjoySecretKeyKey)));
  if (manager) manager->StartAll();
  if (!CV52::THasOffers::IsEnabled()) return;
  if (IsFirstGameLaunch()) {
    CV52::THasOffers::TrackEventByID(TConfig::Get(str(kInstallEventIdKey)));
    CV52::THasOffers::TrackLaunchAsInstall(true);
  } else {
    CV52::THasOffers::TrackLaunchAsInstall(false);
  }
}
